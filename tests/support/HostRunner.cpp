// Runs the built pdehost on a script and parses its JSON Lines.
#include "HostRunner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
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

namespace {
/// The whole text of a regular file at `path`; nothing for a missing file or one of another type.
std::optional<std::string> regularFileText(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs `argv` with its output and errors into a temporary file; the exit status (127 when it cannot start)
/// and what it wrote.
std::pair<int, std::string> runTool(std::vector<std::string> argv) {
    std::string outPath = writeTempFile("", ".tool");
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
        dup2(out, 1);
        dup2(out, 2);
        execProgramOrExit(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), regularFileText(outPath).value_or("")};
}
}  // namespace

std::string standardReaderProblem(const std::string& path) {
    auto [status, said] = runTool({"xmllint", "--noout", "--nonet", path});
    if (status == 127) return "xmllint cannot be run (install libxml2-utils)";
    if (status != 0) return "xmllint: " + said;
    const std::string text = regularFileText(path).value_or("");
    plist_t root = nullptr;
    plist_from_xml(text.data(), static_cast<uint32_t>(text.size()), &root);
    if (!root) return "libplist reads no property list";
    const bool dictionary = plist_get_node_type(root) == PLIST_DICT;
    plist_free(root);
    return dictionary ? "" : "the root is not a dictionary";
}

std::string samplePath(const std::string& name) { return std::string(SF_TEST_SOURCE_DIR) + "/samples/" + name; }

namespace {
/// Runs the built pdehost with `args` (after the program name), `script` on standard input and `environment`
/// added to the test's own.
HostRun execHost(const std::vector<std::string>& args, const std::string& script,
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
        execProgramOrExit(SF_TEST_PDEHOST, args);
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
}  // namespace

HostRun runHost(const std::string& script, const std::vector<std::string>& args) {
    return runHostWithEnvironment(script, args, {});
}

HostRun runHostWithEnvironment(const std::string& script, const std::vector<std::string>& givenArgs,
                               const std::vector<std::pair<std::string, std::string>>& environment) {
    std::vector<std::string> args = {"run", "--bundle", SF_TEST_BUNDLE_DIR};
    args.insert(args.end(), givenArgs.begin(), givenArgs.end());
    std::string settingsOut;
    for (std::size_t i = 0; i + 1 < givenArgs.size(); ++i)
        if (givenArgs[i] == "--out") settingsOut = givenArgs[i + 1];
    if (settingsOut.empty()) {
        settingsOut = writeTempFile("", ".plist");
        unlink(settingsOut.c_str());  // the session makes it
        args.push_back("--out");
        args.push_back(settingsOut);
    }
    const std::optional<std::string> before = regularFileText(settingsOut);
    HostRun run = execHost(args, script, environment);
    const std::optional<std::string> after = regularFileText(settingsOut);
    if (after && after != before) {
        run.written = settingsOut;
        const std::string problem = standardReaderProblem(settingsOut);
        if (!problem.empty())
            ADD_FAILURE() << "the session wrote settings that standard readers refuse: got \"" << problem
                          << "\", expected none\n"
                          << *after;
    }
    return run;
}

HostRun runHostCommand(const std::string& command, const std::vector<std::string>& givenArgs) {
    std::vector<std::string> args = {command, "--bundle", SF_TEST_BUNDLE_DIR};
    args.insert(args.end(), givenArgs.begin(), givenArgs.end());
    return execHost(args, "", {});
}

void execProgramOrExit(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}
