// Runs the built pdehost on a script and parses its JSON Lines.
#include "HostRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace {
std::vector<std::string>& tempFiles() {
    static std::vector<std::string> files;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit([] {
            for (const auto& f : tempFiles()) unlink(f.c_str());
        });
    }
    return files;
}

std::string slurp(int fd) {
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
}
}  // namespace

std::vector<nlohmann::json> HostRun::answers(const std::string& verb) const {
    std::vector<nlohmann::json> out;
    for (const auto& l : lines)
        if (l.is_object() && l.contains("cmd") && l["cmd"] == verb) out.push_back(l);
    return out;
}

std::vector<nlohmann::json> HostRun::alerts() const {
    std::vector<nlohmann::json> out;
    for (const auto& l : lines)
        if (l.is_object() && l.contains("alert")) out.push_back(l["alert"]);
    return out;
}

std::string writeTempFile(const std::string& text, const std::string& suffix) {
    std::string pattern = "/tmp/sf-host-XXXXXX" + suffix;
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return "";
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    tempFiles().push_back(path.data());
    return path.data();
}

std::string samplePath(const std::string& name) { return std::string(SF_TEST_SOURCE_DIR) + "/samples/" + name; }

HostRun runHost(const std::string& script, const std::vector<std::string>& args) {
    return runHostWithEnvironment(script, args, {});
}

HostRun runHostWithEnvironment(const std::string& script, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& environment) {
    HostRun run;
    std::string scriptPath = writeTempFile(script, ".pdescript");
    std::string outPath = writeTempFile("", ".out");
    std::string errPath = writeTempFile("", ".err");
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(scriptPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
        int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<std::string> all = {SF_TEST_PDEHOST, "run", "--bundle", SF_TEST_BUNDLE_DIR};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    int o = open(outPath.c_str(), O_RDONLY);
    run.out = slurp(o);
    close(o);
    int e = open(errPath.c_str(), O_RDONLY);
    run.err = slurp(e);
    close(e);
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded()) run.lines.push_back(j);
    }
    return run;
}
