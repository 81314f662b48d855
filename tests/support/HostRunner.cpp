// Runs the built pdehost on a script and parses its JSON Lines.
#include "HostRunner.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <sstream>

#include "FileText.h"
#include "Process.h"

namespace {
// Runs the built host program on a script, parses each line it prints as JSON, and lets tests ask
// for answers, alerts, steps or errors. runHost goes through runHostWithEnvironment, which settles
// where the settings are written, to execHost, which starts the process; afterwards the settings
// file is compared with its earlier content and checked by standardReaderProblem. Files made by
// writeTempFile are listed here and removed when the test program exits.
std::vector<std::string>& tempFiles() {
    static std::vector<std::string> files;
    static bool registered = false;
    if (!registered) {
        registered = true;
        // Registered after the list was constructed, so at exit it runs before the list is
        // destroyed.
        std::atexit([] {
            for (const auto& f : tempFiles()) unlink(f.c_str());
        });
    }
    return files;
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

// Groups the lines by answer: alerts and host lines collect in pending until a line with "cmd" or
// "error" closes the step. An alert, a host line and then the answer to `verb` give one step with
// one of each. Lines after the last answer belong to no step.
std::vector<HostStep> HostRun::steps(const std::string& verb) const {
    std::vector<HostStep> out;
    HostStep pending;
    for (const auto& l : lines) {
        if (!l.is_object()) continue;
        if (l.contains("alert")) {
            pending.alerts.push_back(l["alert"]);
        } else if (l.contains("host")) {
            pending.hostLines.push_back(l);
        } else if (l.contains("cmd") || l.contains("error")) {
            pending.answer = l;
            if (l.contains("cmd") && l["cmd"] == verb) out.push_back(pending);
            // Reset after every answer, also that of another verb, so its alerts do not slip into
            // the next step.
            pending = HostStep{};
        }
    }
    return out;
}

std::vector<nlohmann::json> HostRun::errors() const {
    std::vector<nlohmann::json> out;
    // An error that names its command is left to answers(), which finds it by verb.
    for (const auto& l : lines)
        if (l.is_object() && l.contains("error") && !l.contains("cmd")) out.push_back(l);
    return out;
}

std::string writeTempFile(const std::string& text, const std::string& suffix) {
    std::string pattern = "/tmp/sf-host-XXXXXX" + suffix;
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    // mkstemps needs the suffix's length to find the X characters in front of it, so ".plist"
    // passes 6.
    int fd = mkstemps(path.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return "";
    std::size_t done = 0;
    // write may take only part of the text, so the loop goes on from where it stopped.
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    tempFiles().push_back(path.data());
    return path.data();
}

std::string standardReaderProblem(const std::string& path) {
    const ProcessRun xmllint = runProcess({"xmllint", "--noout", "--nonet", path}, {.errorsIntoOutput = true});
    // 127 is the status for a program that could not be started, kept apart from a file that
    // xmllint refuses.
    if (xmllint.status == 127) return "xmllint cannot be run (install libxml2-utils)";
    if (xmllint.status != 0) return "xmllint: " + xmllint.out;
    const std::string text = fileText(path);
    // Starts as null and stays so when the text cannot be parsed, which is how failure is told
    // below.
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
    std::vector<std::string> argv = {SF_TEST_PDEHOST};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options{.input = script};
    options.environment.assign(environment.begin(), environment.end());
    const ProcessRun ran = runProcess(argv, options);
    HostRun run;
    run.exitCode = ran.status;
    run.out = ran.out;
    run.err = ran.err;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // Parsing without exceptions gives a discarded value for a line that is not JSON. Such a
        // line is left out of lines but can still be read in out.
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
    // Stops one short of the end, so an "--out" without a value is not read past the list. If the
    // option is given twice, the last one counts.
    for (std::size_t i = 0; i + 1 < givenArgs.size(); ++i)
        if (givenArgs[i] == "--out") settingsOut = givenArgs[i + 1];
    if (settingsOut.empty()) {
        settingsOut = writeTempFile("", ".plist");
        // Only the name is wanted: with the file gone, "before" is empty and whatever the session
        // writes counts as new. The name stays in the temporary list, so the session's file is
        // removed at exit too.
        unlink(settingsOut.c_str());  // the session makes it
        args.push_back("--out");
        args.push_back(settingsOut);
    }
    const std::optional<std::string> before = readWholeFile(settingsOut);
    HostRun run = execHost(args, script, environment);
    const std::optional<std::string> after = readWholeFile(settingsOut);
    // A file that existed before and has the same bytes afterwards does not count as written, so
    // neither the path is reported nor the reader check run.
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
    // No "--out" is added and no settings are checked, as that belongs to the "run" command's
    // path.
    std::vector<std::string> args = {command, "--bundle", SF_TEST_BUNDLE_DIR};
    args.insert(args.end(), givenArgs.begin(), givenArgs.end());
    return execHost(args, "", {});
}

void execProgramOrExit(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `all`, which must not be changed between here and
    // execvp.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed, with the same status that standardReaderProblem reads as
    // "cannot be run". _exit skips the exit handlers, so a forked child does not delete its
    // parent's temporary files.
    _exit(127);
}
