// Starts a program with fork and execvpe, its standard streams on files, and collects it with wait4.
#include "Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "FileText.h"

// Runs a child program with its standard streams on files, so no pipe has to be drained while it
// runs. The constructor prepares the files, arguments and environment and forks; wait collects the
// child once, turns its status and usage into a ProcessRun and keeps that for later calls. A pid_
// above zero means a child not yet collected, and the destructor relies on this to decide whether
// to kill.
extern char** environ;

namespace {

/// A new empty temporary file's path; "" when none can be made.
std::string newTempFile(const char* suffix) {
    // mkstemps replaces the six X's in place and needs the suffix length to find them: 3 for
    // ".in".
    std::string pattern = std::string("/tmp/sf-process-XXXXXX") + suffix;
    const int fd = mkstemps(pattern.data(), static_cast<int>(std::strlen(suffix)));
    if (fd < 0) return "";
    close(fd);
    return pattern;
}

/// Writes `text` to the file at `path`; false when it cannot be written whole.
bool writeAll(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from what is done; an error leaves
    // done short and the result false.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    return done == text.size();
}

/// The caller's environment with `changes` made: "NAME=value" entries.
std::vector<std::string> changedEnvironment(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    std::vector<std::string> entries;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const auto& change : changes) changed = changed || change.first == name;
        // Changed names are dropped here and appended below, so none appears twice. A change of
        // LANG to "C" replaces the entry; one without a value just removes it.
        if (!changed) entries.push_back(entry);
    }
    for (const auto& [name, value] : changes)
        if (value) entries.push_back(name + "=" + *value);
    return entries;
}

// The pointers borrow the strings' storage, so `texts` must outlive them and stay unmodified. The
// closing null ends the list for execvpe.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

// Each early return leaves pid_ at -1, which wait reports as status -1.
Process::Process(const std::vector<std::string>& argv, const ProcessOptions& options)
    : discard_(options.discardOutput) {
    if (argv.empty()) return;
    inPath_ = options.inputPath;
    if (inPath_.empty()) {
        inPath_ = newTempFile(".in");
        ownInput_ = true;
        if (inPath_.empty() || !writeAll(inPath_, options.input)) return;
    }
    if (!discard_) {
        outPath_ = newTempFile(".out");
        // Equal paths mark merged output; wait then leaves err empty instead of reading the file
        // twice.
        errPath_ = options.errorsIntoOutput ? outPath_ : newTempFile(".err");
        if (outPath_.empty() || errPath_.empty()) return;
    }
    // Everything the child needs is made before the fork: after it, only system calls run.
    std::vector<std::string> args = argv;
    std::vector<char*> argp = pointersTo(args);
    std::vector<std::string> env = changedEnvironment(options.environment);
    std::vector<char*> envp = pointersTo(env);
    const std::string outPath = discard_ ? "/dev/null" : outPath_;
    const std::string errPath = discard_ ? "/dev/null" : errPath_;
    const bool errorsIntoOutput = options.errorsIntoOutput;

    pid_ = fork();
    if (pid_ == 0) {
        const int in = open(inPath_.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_APPEND);
        // Merged streams share one open file, so their text lands in the order it is written.
        const int err = errorsIntoOutput ? out : open(errPath.c_str(), O_WRONLY | O_APPEND);
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execvpe(argp[0], argp.data(), envp.data());
        // Reached only when execvpe fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, which exit would run and flush a second time.
        _exit(127);
    }
}

Process::~Process() {
    // The test matters: kill with -1 would signal every process the caller may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    for (const std::string* path : {&outPath_, &errPath_})
        if (!path->empty()) unlink(path->c_str());
    if (ownInput_ && !inPath_.empty()) unlink(inPath_.c_str());
}

ProcessRun Process::wait(int seconds) {
    // A child can be collected only once, so later calls answer from the stored run.
    if (run_) return *run_;
    ProcessRun run;
    if (pid_ <= 0) return *(run_ = run);
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    bool killed = false;
    if (seconds <= 0) {
        // A signal handled by the caller can interrupt the wait, which is then simply repeated.
        while ((ended = wait4(pid_, &status, 0, &usage)) < 0 && errno == EINTR) {}
    } else {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // With WNOHANG, wait4 gives 0 while the child still runs, so it is polled every 10 ms
        // until the deadline.
        while ((ended = wait4(pid_, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            kill(pid_, SIGKILL);
            // SIGKILL cannot be caught, so this wait needs no bound; it also fills in the usage.
            ended = wait4(pid_, &status, 0, &usage);
            killed = true;
        }
    }
    // An exit with 3 gives 3, an end by SIGTERM (15) gives 143, and a kill at the deadline keeps
    // -1.
    if (ended == pid_ && !killed) run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The system may reuse a collected id, so it is forgotten before the destructor could signal
    // it.
    pid_ = -1;
    // User time of 1 s 500000 µs and system time of 250000 µs give 1.75.
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakResidentKiB = usage.ru_maxrss;
    if (!discard_) {
        run.out = fileText(outPath_);
        if (errPath_ != outPath_) run.err = fileText(errPath_);
    }
    return *(run_ = run);
}

std::string Process::errorsSoFar() const { return discard_ ? "" : fileText(errPath_); }

ProcessRun runProcess(const std::vector<std::string>& argv, const ProcessOptions& options, int seconds) {
    // The result is taken before the temporary Process goes and removes its files.
    return Process(argv, options).wait(seconds);
}
