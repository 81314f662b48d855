// The `run` command of pdehost: a scripted Print dialog that opens the PPD, loads the bundle, asks it for its
// panel and drives the panel line by line, answering each line with JSON Lines.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/HostCallback.h"
#include "host/HostJobOptions.h"
#include "host/HostOptions.h"

/// What `pdehost run` was asked to do.
struct HostRunOptions {
    std::string ppdPath;
    std::string bundlePath;
    std::optional<std::string> settingsPath;    ///< print settings the dialog opens on; none: empty settings
    std::optional<std::string> outPath;         ///< where the settings are written at the end
    std::optional<std::string> paper;           ///< initial PageSize keyword
    std::optional<std::string> contactsPath;    ///< address book for the picker
    std::optional<std::string> region;          ///< dialing region of picked numbers ("none": none); none: the locale's
    std::optional<std::string> scriptPath;      ///< none (or "-"): standard input
    std::optional<std::string> queue;           ///< the CUPS queue a job that may print is submitted to
    std::optional<std::string> documentPath;    ///< the document submitted; none: the sample page
    bool ppdGiven = false;                      ///< --ppd was given; else --queue's PPD comes from the server
    HostJobOptions job;                         ///< --copies and --page-ranges, as HostResolveJobOptions read them
    std::optional<std::string> copiesText;      ///< --copies as given, until HostResolveJobOptions reads it
    std::optional<std::string> pageRangesText;  ///< --page-ranges as given, until HostResolveJobOptions reads it
    std::vector<std::string> faxOptionTexts;    ///< each --fax-option as given, until HostResolveJobOptions reads it
    HostCapabilities capabilities;
};

/// The default PPD and bundle built into the host.
HostRunOptions HostDefaultRunOptions();

/// The options of `run`, in the order --help lists them.
const HostOptionTable<HostRunOptions>& HostRunOptionTable();

/// Parses the arguments after `run`; later options replace earlier ones. False with a message in `*error` for an
/// unknown option, an option without its value, a second script, or --document without --queue.
bool HostParseRunOptions(const std::vector<std::string>& args, HostRunOptions* options, std::string* error);

/// Reads --copies and --page-ranges into `options->job`. False with a message in `*error` for a count that is not
/// 1 to kHostMaxCopies or ranges HostParsePageRanges refuses.
bool HostResolveJobOptions(HostRunOptions* options, std::string* error);

/// Writes the script's verbs, one help line each, grouped by when they may run.
void HostWriteScriptHelp(std::ostream& out);

/// Runs the scripted dialog: answers on `out`, messages on `err`. Returns 1 when the PPD, the bundle, the
/// settings file, the address book, the script or the --out file cannot be read or written (message naming the
/// file), 4 when a job could not be submitted to the --queue, 2 when a script line failed, 0 otherwise. The script is read from `script` unless options name a script file.
int HostRunScript(const HostRunOptions& options, std::istream& script, std::ostream& out, std::ostream& err);

/// Whether `HostRunScript` leaves its session's objects to the end of the process instead of freeing them: set by
/// a program that ends with `_exit` right after the command and checks nothing for leaks at its exit. Off unless
/// set; the session's answers, settings and jobs are all written before the choice matters.
void HostSetRunLeavesSessionToExit(bool leave);
