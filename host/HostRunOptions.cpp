// The options of `pdehost run`: the defaults built into the host, the option table --help lists, and the parsing
// of the arguments after `run`.
#include "host/HostLocations.h"
#include "host/HostOptions.h"
#include "host/HostRegion.h"
#include "host/HostScript.h"
#include "record/FaxOptions.h"

// Turns command-line words into checked run options in two passes. The table's rows first store
// the values, the job's as raw text; HostParseRunOptions then checks the region, and
// HostResolveJobOptions converts copies, page ranges and fax options into `job`. The defaults give
// the PPD and bundle paths and have to be in place before parsing, because a row overwrites them.
// Parsing stops at the first failure and keeps what was stored until then, so options from a
// failed parse are not fit for use.
HostRunOptions HostDefaultRunOptions() {
    HostRunOptions options;
    const std::string program = HostProgramFolder();
    options.ppdPath = HostSampleFile("SendFaxSample.ppd", program);
    options.bundlePath = HostFindBundle(HostProcessEnvironment(), program);
    return options;
}

const HostOptionTable<HostRunOptions>& HostRunOptionTable() {
    static const HostOptionTable<HostRunOptions> table = [] {
        HostOptionTable<HostRunOptions> rows = HostInputOptionRows<HostRunOptions>(false);
        // A PPD named on the command line is the printer's; without one, --queue's comes from the server.
        for (auto& row : rows) {
            // The shared --ppd row is replaced in place, which keeps its position in the list. Its
            // new handler also sets `ppdGiven`, because `ppdPath` already holds a default and so
            // cannot tell whether a path was named.
            if (std::string(row.name) != "--ppd") continue;
            row.help = "the printer's PPD (default: --queue's from the server, else the sample fax printer)";
            row.apply = [](HostRunOptions& o, const std::string& v) {
                o.ppdPath = v;
                o.ppdGiven = true;
            };
        }
        HostOptionTable<HostRunOptions> more = {
            {"--out", "FILE", false, "write the print settings there at the end",
             [](HostRunOptions& o, const std::string& v) { o.outPath = v; }},
            {"--paper", "NAME", false, "the initial PageSize keyword of the PPD",
             [](HostRunOptions& o, const std::string& v) { o.paper = v; }},
            {"--contacts", "FILE", false, "the address book (vCard file) of the picker",
             [](HostRunOptions& o, const std::string& v) { o.contactsPath = v; }},
            {"--region", "CC|none", false,
             "the country the fax line dials from (ISO code; default: the territory of LC_ALL, LC_TELEPHONE or LANG)",
             [](HostRunOptions& o, const std::string& v) { o.region = v; }},
            {"--queue", "NAME", false, "submit the job to this CUPS queue when print answers yes",
             [](HostRunOptions& o, const std::string& v) { o.queue = v; }},
            {"--document", "FILE", false, "the document submitted to --queue (default: the sample page)",
             [](HostRunOptions& o, const std::string& v) { o.documentPath = v; }},
            {"--copies", "N", false, "the number of copies submitted to --queue (1 to 999; default 1), collated",
             [](HostRunOptions& o, const std::string& v) { o.copiesText = v; }},
            {"--page-ranges", "R", false, "the pages submitted to --queue, as 1-3,5 (default: all)",
             [](HostRunOptions& o, const std::string& v) { o.pageRangesText = v; }},
            {"--fax-option", "NAME=VALUE", false,
             "a fax option submitted with the job to --queue, repeatable (number-of-retries, retry-interval, "
             "retry-time-out, fax-resolution, cover-sheet, cover-sheet-from, cover-sheet-subject, "
             "cover-sheet-message; docs/print-path.md)",
             [](HostRunOptions& o, const std::string& v) { o.faxOptionTexts.push_back(v); }},
            {"--no-print-settings", nullptr, false, "the host offers no print settings",
             [](HostRunOptions& o, const std::string&) { o.capabilities.printSettings = false; }},
            {"--no-page-format", nullptr, false, "the host offers no page format",
             [](HostRunOptions& o, const std::string&) { o.capabilities.pageFormat = false; }},
            {"--no-constraint-handling", nullptr, false, "the host offers no PPD-change requests",
             [](HostRunOptions& o, const std::string&) { o.capabilities.constraintHandling = false; }},
        };
        // The rows shared with other commands stay in front and those of `run` follow. The table
        // is built once, at the first call.
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    }();
    return table;
}

bool HostParseRunOptions(const std::vector<std::string>& args, HostRunOptions* options, std::string* error) {
    if (!options) return false;
    // Takes the words that are not options. The first becomes the script path and a second one
    // ends the parse with an error, so a script path already set in `*options` also counts.
    auto script = [options](const std::string& word, std::string* message) {
        if (options->scriptPath) {
            *message = "only one script can be run, got " + *options->scriptPath + " and " + word;
            return false;
        }
        options->scriptPath = word;
        return true;
    };
    if (!HostParseOptions(HostRunOptionTable(), args, options, script, error)) return false;
    // "none" skips the country check and stays as it is, as a value of its own; it differs from no
    // --region at all, which leaves the optional empty.
    if (options->region && *options->region != "none") {
        std::string code;
        if (!HostCheckRegion(*options->region, &code, nullptr, error)) return false;
        // Stores the upper-cased code, so "jp" and "JP" give the same options afterwards.
        options->region = code;
    }
    if (!HostResolveJobOptions(options, error)) return false;
    // Checked after all words are parsed, so --document may stand before --queue.
    if (options->documentPath && !options->queue) {
        if (error) *error = "--document needs --queue NAME: the document is only submitted to a queue";
        return false;
    }
    return true;
}

// Converts the texts kept by the option rows into `job`. A text that was not given leaves its job
// field as it was, so the defaults for copies and page ranges hold. A refusal names the option in
// front of the parser's reason.
bool HostResolveJobOptions(HostRunOptions* options, std::string* error) {
    if (!options) return false;
    std::string why;
    if (options->copiesText) {
        std::optional<int> copies = HostParseCopies(*options->copiesText, &why);
        if (!copies) {
            if (error) *error = "--copies: " + why;
            return false;
        }
        options->job.copies = *copies;
    }
    if (options->pageRangesText) {
        std::optional<std::string> ranges = HostParsePageRanges(*options->pageRangesText, &why);
        if (!ranges) {
            if (error) *error = "--page-ranges: " + why;
            return false;
        }
        options->job.pageRanges = *ranges;
    }
    // The list is rebuilt from the texts, so calling this again on the same options does not add
    // the fax options twice. Repeated options keep their command-line order, and a repeated name
    // is passed on as often as it was given.
    options->job.faxOptions.clear();
    for (const auto& text : options->faxOptionTexts) {
        std::string name, value;
        if (!jobrecord::parseFaxOptionArgument(text, &name, &value, &why)) {
            if (error) *error = "--fax-option: " + why;
            return false;
        }
        options->job.faxOptions.emplace_back(name, value);
    }
    return true;
}
