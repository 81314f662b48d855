// The table of pdehost's commands and the dispatch of its command line.
#include "host/HostCommands.h"
#include "host/HostInputs.h"
#include "host/HostTextFilter.h"

#include <istream>
#include <ostream>

#include "host/HostInspect.h"
#include "host/HostLocations.h"
#include "host/HostOptions.h"
#include "host/HostRecord.h"
#include "host/HostScript.h"
#include "record/FaxStatus.h"

namespace {

// Parsing writes over the defaults, so an option not given keeps its default value. A parse error
// ends with 1 before any script line is read; otherwise the script's own status is the exit
// status.
int runCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    HostRunOptions options = HostDefaultRunOptions();
    std::string error;
    if (!HostParseRunOptions(args, &options, &error)) {
        err << "pdehost run: " << error << "\n";
        HostWriteUsageHint(err);
        return 1;
    }
    return HostRunScript(options, in, out, err);
}

int inspectCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
    HostInspectOptions options;
    // Only the bundle path is borrowed from the run defaults, so that both commands use the same
    // bundle when none is named.
    options.bundlePath = HostDefaultRunOptions().bundlePath;
    std::string error;
    if (!HostParseInspectOptions(args, &options, &error)) {
        err << "pdehost inspect: " << error << "\n";
        HostWriteUsageHint(err);
        return 1;
    }
    return HostInspect(options, out, err);
}

int recordCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
    HostRecordOptions options;
    std::string error;
    if (!HostParseRecordOptions(args, &options, &error)) {
        err << "pdehost record: " << error << "\n";
        HostWriteUsageHint(err);
        return 1;
    }
    return HostShowRecord(options, out, err);
}

// Reads its arguments itself instead of through an option table. The flag may stand before or
// after the path, and every usage error returns the same status as an unreadable entry, leaving
// the other codes to tell how the fax went.
int statusCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err) {
    std::string path;
    bool json = false;
    bool optionsEnded = false;
    for (const auto& a : args) {
        // After "--" a leading dash no longer makes an option: in "status -- -box" the path is
        // "-box". A second "--" is then taken as a path as well.
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--json") {
            json = true;
        } else if (a.empty() || (!optionsEnded && a[0] == '-') || !path.empty()) {
            // An empty argument is refused along with stray options, since an empty path means
            // that none was given yet. A second path also ends here: "status a b" stops at b.
            err << "pdehost status: " << (a.empty() || a[0] == '-' ? "unknown option " : "only one path, got ") << a
                << "\n";
            HostWriteUsageHint(err);
            return jobrecord::kStatusUnreadable;
        } else {
            path = a;
        }
    }
    // Reached when there were no arguments at all, or just "--json" or "--".
    if (path.empty()) {
        err << "pdehost status: an outbox entry or an outbox is needed\n";
        HostWriteUsageHint(err);
        return jobrecord::kStatusUnreadable;
    }
    return jobrecord::showFaxStatus(path, json, out, err);
}

void runDetails(std::ostream& out) {
    HostWriteOptionHelp(HostRunOptionTable(), out);
    HostWriteScriptHelp(out);
    HostWriteWrapped(out,
                     "exit status: 0 done, 1 a usage error or a file that could not be read or written, 2 a script "
                     "line failed, 4 a job could not be submitted to the --queue (the print answer says why in "
                     "\"submitError\") or the server has no such queue (said before the first line runs)");
}

}  // namespace

// One row per command feeds the usage lines, the long help and the dispatch in HostMain, so a new
// command needs a row here and nothing else in this file but its function. Row order is the order
// shown. A row holds name, arguments, help, required options, details writer and function; the
// required options come from a function so that they follow the option table. The status row has
// no such table, so its synopsis is empty and it writes no details.
const std::vector<HostCommand>& HostCommands() {
    static const std::vector<HostCommand> table = {
        {"run", "[OPTIONS] [SCRIPT]",
         "a scripted Print dialog. SCRIPT (standard input when absent or \"-\") holds one command "
         "per line; each is answered by one JSON line on standard output, alerts by lines of their own "
         "before it.",
         [] { return HostRequiredOptionsSynopsis(HostRunOptionTable()); }, runDetails, runCommand},
        {"inspect", "[OPTIONS]", "tells, without changing anything, what the panel would do on that printer.",
         [] { return HostRequiredOptionsSynopsis(HostInspectOptionTable()); },
         [](std::ostream& out) { HostWriteOptionHelp(HostInspectOptionTable(), out); }, inspectCommand},
        {"record", "[OPTIONS] FILE",
         "shows the fax job record of a print-settings file (or an outbox's record.plist) and "
         "lists every invariant it breaks. Exit status: 0 valid, 1 the file cannot be read (or a usage "
         "error), 3 an invariant is broken, 5 --ipp cannot map the valid record (a number with a pause, "
         "or one over IPP's limits).",
         [] { return HostRequiredOptionsSynopsis(HostRecordOptionTable()); },
         [](std::ostream& out) { HostWriteOptionHelp(HostRecordOptionTable(), out); }, recordCommand},
        {"status", "OUTBOX-ENTRY|OUTBOX [--json]",
         "shows how a fax job sent through a fax server went, one row per destination (name, "
         "number, state, pages, tries, reason), for one outbox entry or every entry of an outbox; --json "
         "prints each entry's status.json as one line. Exit status: 0 every destination sent, 1 nothing "
         "could be read (or a usage error), 3 a destination failed or was cancelled, 5 a destination is "
         "still pending, sending or retrying.",
         [] { return std::string(); }, [](std::ostream&) {}, statusCommand},
    };
    return table;
}

// The brief form stops after the synopsis lines and is what a call without arguments gets; the
// full form adds each command's help and details, then how the bundle is searched for.
void HostWriteUsage(std::ostream& out, bool brief) {
    const char* lead = "usage: ";
    for (const auto& command : HostCommands()) {
        // No space is written between the required options and the arguments, so a synopsis that
        // is not empty has to end with its own. For status it is empty, giving "pdehost status
        // OUTBOX-ENTRY|OUTBOX [--json]".
        out << lead << "pdehost " << command.name << " " << command.required() << command.arguments << "\n";
        // Seven spaces, the width of "usage: ", keep the later lines aligned under the first.
        lead = "       ";
    }
    out << lead << "pdehost --help | --version\n";
    if (brief) return;
    for (const auto& command : HostCommands()) {
        out << "\n";
        HostWriteWrapped(out, std::string(command.name) + ": " + command.help);
        command.writeDetails(out);
    }
    out << "\n";
    HostWriteWrapped(out, HostBundleSearchHelp());
}

void HostWriteUsageHint(std::ostream& out) { out << "Try 'pdehost --help' for more information.\n"; }

void HostWriteVersion(std::ostream& out, const char* program) { out << program << " (SendFax) " << SF_VERSION << "\n"; }

// Handles the empty call, the version and help before looking for a command, and hands the
// escaping streams, not the caller's, to whichever command runs. The command's result is returned
// unchanged as the exit status.
int HostMain(const std::vector<std::string>& args, std::istream& in, std::ostream& shownOut, std::ostream& shownErr) {
    // Every line written from here on is shown with its control characters escaped.
    HostEscapingStream out(shownOut);
    HostEscapingStream err(shownErr);
    // This check must stay first, because front() below needs at least one argument. The usage
    // goes to the error stream here, as the call failed, but to standard output when help was
    // asked for.
    if (args.empty()) {
        HostWriteUsage(err, true);
        return 1;
    }
    const std::string& name = args.front();
    // Recognised only as the first argument; in "run --version" it is left to the run command's
    // own parser.
    if (name == "--version") {
        HostWriteVersion(out, "pdehost");
        return 0;
    }
    // The short forms count only in first place, while "--help" counts anywhere before "--". So
    // "run --help" shows the whole help and returns 0 without running anything, even if other
    // arguments are wrong, but "run -- --help" passes it on to run.
    bool help = name == "--help" || name == "-h" || name == "help";
    for (const auto& a : args) {
        if (a == "--") break;
        help = help || a == "--help";
    }
    if (help) {
        HostWriteUsage(out);
        return 0;
    }
    // The command receives the arguments after its name, so its parser never sees the name itself.
    for (const auto& command : HostCommands())
        if (name == command.name) return command.run({args.begin() + 1, args.end()}, in, out, err);
    // An empty first argument is reported as a command, since reading index 0 of an empty string
    // gives the null character, not a dash.
    err << HostProgramName() << ": unknown " << (name[0] == '-' ? "option " : "command ") << name << "\n";
    HostWriteUsageHint(err);
    return 1;
}
