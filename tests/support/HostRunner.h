// Runs the built pdehost on a script and parses its JSON Lines, for end-to-end tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

struct HostRun {
    int exitCode = -1;
    std::string out;
    std::string err;
    std::vector<nlohmann::json> lines;  ///< every stdout line that parsed as JSON, in order
    /// The answer lines of command `verb` ({"cmd":verb,...}), in order.
    std::vector<nlohmann::json> answers(const std::string& verb) const;
    /// The alert lines ({"alert":{...}}), in order.
    std::vector<nlohmann::json> alerts() const;
};

/// Runs `pdehost run ARGS` with `script` on standard input; ARGS are passed as they stand (no shell).
HostRun runHost(const std::string& script, const std::vector<std::string>& args = {});
/// Runs `pdehost run ARGS` like runHost, with these variables set in its environment besides the test's own.
HostRun runHostWithEnvironment(const std::string& script, const std::vector<std::string>& args,
                               const std::vector<std::pair<std::string, std::string>>& environment);
/// The path of a file under the source tree's samples/ folder.
std::string samplePath(const std::string& name);
/// Writes `text` to a new temporary file and returns its path (removed at process exit).
std::string writeTempFile(const std::string& text, const std::string& suffix = "");
