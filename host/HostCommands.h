// pdehost's commands (run, inspect): one table drives the command line's dispatch, its usage errors and --help.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

/// One command of pdehost, as the table lists it.
struct HostCommand {
    const char* name;       ///< the first word of the command line: "run"
    const char* arguments;  ///< what follows the required options in the synopsis: "[OPTIONS] [SCRIPT]"
    const char* help;       ///< the paragraph --help shows under the command
    /// The required options for the synopsis ("--ppd FILE "); empty when none is required.
    std::string (*required)();
    /// Writes the command's option lines (and, for run, its verbs and exit status) for --help.
    void (*writeDetails)(std::ostream& out);
    /// Runs the command on the arguments after its name; returns the exit status.
    int (*run)(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
};

/// Every command, in the order --help lists them.
const std::vector<HostCommand>& HostCommands();

/// Writes the synopsis of every command and, unless `brief`, each command's help and options.
void HostWriteUsage(std::ostream& out, bool brief = false);

/// Writes the one line that points at --help, after a usage error.
void HostWriteUsageHint(std::ostream& out);

/// Writes "PROGRAM (SendFax) VERSION", what --version shows.
void HostWriteVersion(std::ostream& out, const char* program);

/// Runs pdehost on its arguments (without the program name): dispatches to the command named first, or writes
/// the usage. "--help" anywhere before "--" (or "help", "-h" first) writes the usage on `out` and returns 0,
/// "--version" first the version; no arguments write the synopsis on `err`, an unknown command or option one line
/// and the hint, both returning 1; otherwise the command's status.
int HostMain(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
