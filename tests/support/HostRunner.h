// Runs the built pdehost on a script and parses its JSON Lines, for end-to-end tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

/// One command of a run: its answer line and the alert and host lines written while it ran.
struct HostStep {
    nlohmann::json answer;                  ///< the command's answer line ({"cmd":verb,...})
    std::vector<nlohmann::json> alerts;     ///< the alerts raised while it ran ({"alert":{...}}'s inner object)
    std::vector<nlohmann::json> hostLines;  ///< the host's own lines written while it ran ({"host":...})
};

struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<nlohmann::json> lines;  ///< every stdout line that parsed as JSON, in order
    /// The settings file the session wrote (its --out, or one of the runner's own when the test gave none); ""
    /// when the session wrote none.
    std::string written;
    /// The answer lines of command `verb` ({"cmd":verb,...}), in order.
    std::vector<nlohmann::json> answers(const std::string& verb) const;
    /// The alert lines ({"alert":{...}}), in order.
    std::vector<nlohmann::json> alerts() const;
    /// The commands `verb` ran, in order: each answer line {"cmd":verb,...} with the alert and host lines written
    /// between the previous answer or error line and it.
    std::vector<HostStep> steps(const std::string& verb) const;
    /// The error lines of the script ({"error":...,"line":N} with no "cmd"), in order.
    std::vector<nlohmann::json> errors() const;
};

/// Runs `pdehost run ARGS` with `script` on standard input; ARGS are passed as they stand (no shell). Every
/// session writes its final settings (to the test's --out, else to a file of the runner's own), and a settings
/// file the session wrote is checked with standard readers (xmllint, and libplist for a dictionary at the root):
/// a file they refuse fails the calling test.
HostRun runHost(const std::string& script, const std::vector<std::string>& args = {});
/// Runs `pdehost run ARGS` like runHost, with these variables set in its environment besides the test's own.
HostRun runHostWithEnvironment(const std::string& script, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& environment);
/// Runs `pdehost COMMAND --bundle BUILT ARGS` with nothing on standard input (for commands other than run).
HostRun runHostCommand(const std::string& command, const std::vector<std::string>& args = {});
/// Why standard readers refuse the property-list file at `path`: "" when xmllint finds it well-formed and libplist
/// reads a dictionary at its root, else what they said.
std::string standardReaderProblem(const std::string& path);
/// The path of a file under the source tree's samples/ folder.
std::string samplePath(const std::string& name);
/// In a forked child: replaces the process with `program` given `args` (argv[0] is `program`; looked up on PATH
/// when it holds no '/'); exits with 127 when it cannot start.
[[noreturn]] void execProgramOrExit(const std::string& program, const std::vector<std::string>& args = {});
/// Writes `text` to a new temporary file and returns its path (removed at process exit).
std::string writeTempFile(const std::string& text, const std::string& suffix = "");
