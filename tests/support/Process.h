// Runs a program for the tests and benchmarks: its standard input, environment and outputs set, waited for with an
// optional bound, and what it wrote and the resources it used collected.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

/// How a program is started.
struct ProcessOptions {
    std::string input;      ///< the text the program reads on standard input (empty: none)
    std::string inputPath;  ///< a file the program reads as standard input instead of `input` ("": `input`)
    /// Variables set in the program's environment besides the caller's own; one without a value is unset.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    bool errorsIntoOutput = false;  ///< standard error goes into `out` with standard output
    bool discardOutput = false;     ///< both outputs go to /dev/null and none is kept
};

/// How a program ended.
struct ProcessRun {
    /// The exit status; 128 + the signal that ended it; 127 when the program could not be started; -1 when no
    /// process could be made or it was killed at the end of its time.
    int status = -1;
    std::string out;           ///< what it wrote to standard output (and standard error with errorsIntoOutput)
    std::string err;           ///< what it wrote to standard error
    double cpuSeconds = 0;     ///< its user and system time
    long peakResidentKiB = 0;  ///< its largest resident set
};

/// A program running beside the caller (a window a test types into). Killed and waited for when it goes, if it
/// still runs; its output files are removed then.
class Process {
public:
    /// Starts `argv` (argv[0] is looked up on PATH when it holds no '/'); pid() is -1 when no process could be
    /// made, and a program that cannot be started ends at once with status 127.
    explicit Process(const std::vector<std::string>& argv, const ProcessOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    /// The process's id; -1 when none was made or it has been waited for.
    pid_t pid() const { return pid_; }
    /// Waits for the end for at most `seconds` (0: as long as it runs), kills the program when it has not ended
    /// by then, and returns how it ended; a second call returns the first one's answer.
    ProcessRun wait(int seconds = 0);
    /// What the program has written to standard error so far.
    std::string errorsSoFar() const;

private:
    pid_t pid_ = -1;
    bool discard_ = false;
    bool ownInput_ = false;  ///< the input file is the runner's own, removed with it
    std::string inPath_, outPath_, errPath_;
    std::optional<ProcessRun> run_;
};

/// Runs `argv` as Process does and waits for its end for at most `seconds` (0: as long as it runs).
ProcessRun runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {}, int seconds = 0);
