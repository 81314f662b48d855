// Shows a fax job record as a person or a program reads it: its keys, what the driver would do with it, every
// broken invariant, and the IPP FaxOut attributes it maps to.
#include "host/HostRecord.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include <nlohmann/json.hpp>

#include "host/HostLineWriter.h"
#include "host/HostRegion.h"
#include "platform/ABContactsModule.h"
#include "platform/NSString.h"
#include "platform/PMPrintSettings.h"
#include "record/FaxOutIPP.h"
#include "record/JobOptions.h"
#include "record/RecordCheck.h"

namespace {

using Json = nlohmann::ordered_json;

/// A value as JSON text: strings quoted with every control escaped, bytes that are not UTF-8 replaced.
std::string shown(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

/// A value as the settings answer shows it: a string, a list of strings, or the other value's own JSON.
Json jsonOf(const PMValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* list = std::get_if<std::vector<std::string>>(&value)) return *list;
    // Text that does not parse gives a discarded value instead of an exception.
    return Json::parse(std::get<PMOtherValue>(value).json(), nullptr, false);
}

/// The phone context of `region`: "+81" for "JP" (through the phone-number library) or for "81"; nothing, with
/// the reason in `*error`, for anything else.
std::optional<std::string> phoneContextOf(const std::string& region, std::string* error) {
    // Returns the empty result itself, so a refusal is one return statement; error may be null.
    auto fail = [&](const std::string& message) -> std::optional<std::string> {
        if (error) *error = message;
        return std::nullopt;
    };
    // Exactly two ASCII letters in either case count as a country code, whatever the locale.
    // Everything else, "81" for one, is tried as a calling code.
    bool letters = region.size() == 2 && std::all_of(region.begin(), region.end(), [](char c) {
                       return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                   });
    if (!letters) {
        if (auto context = jobrecord::phoneContextOfRegion(region)) return context;
        return fail("--region \"" + NSStringByEscapingControls(region) +
                    "\" is neither a country (an ISO code such as JP) nor a calling code (1 to 3 digits such as 81)");
    }
    int calling = 0;
    // HostCheckRegion is given error directly, so its own reason reaches the caller without fail.
    if (!HostCheckRegion(region, nullptr, &calling, error)) return std::nullopt;
    return "+" + std::to_string(calling);
}

}  // namespace

const HostOptionTable<HostRecordOptions>& HostRecordOptionTable() {
    // Built once, on the first call. The two flags ignore the string their setter receives;
    // --region stores it unchecked, and HostParseRecordOptions checks it after all the words are
    // read.
    static const HostOptionTable<HostRecordOptions> table = {
        {"--json", nullptr, false, "JSON Lines: the record, one line per broken invariant, the verdict",
         [](HostRecordOptions& o, const std::string&) { o.json = true; }},
        {"--ipp", nullptr, false, "show the IPP FaxOut job attributes (destination-uris) of the record",
         [](HostRecordOptions& o, const std::string&) { o.ipp = true; }},
        {"--region", "CC", false,
         "the country local numbers are dialled in, for --ipp: an ISO code (JP) or its calling code (81)",
         [](HostRecordOptions& o, const std::string& v) { o.region = v; }},
    };
    return table;
}

// Works in two steps: the table and the file callback take in the words, then the rules between
// options are checked. Since those rules wait until the end, the options may come in any order.
// After a failure, options may already be partly filled in.
bool HostParseRecordOptions(const std::vector<std::string>& args, HostRecordOptions* options, std::string* error) {
    if (!options) return false;
    bool haveFile = false;
    auto file = [&](const std::string& word, std::string* message) {
        // A separate flag, not an empty path, marks that a file was given, so even an empty word
        // counts as the one file.
        if (haveFile) {
            *message = "only one file can be read, got " + options->path + " and " + word;
            return false;
        }
        options->path = word;
        haveFile = true;
        return true;
    };
    if (!HostParseOptions(HostRecordOptionTable(), args, options, file, error)) return false;
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    if (!haveFile) return fail("needs the FILE to read");
    if (options->ipp && !options->region)
        return fail("--ipp needs --region CC: the country (JP, or its calling code 81) local numbers are dialled in");
    // A region is checked even without --ipp, so a wrong one is refused although nothing would use
    // it.
    if (!options->region) return true;
    std::optional<std::string> context = phoneContextOf(*options->region, error);
    if (!context) return false;
    options->phoneContext = *context;
    // Only a country code sets regionCode: "jp" becomes "JP", while "81" leaves it empty and
    // HostShowRecord then works from the phone context alone. The letters are appended, so
    // regionCode must be empty on entry. The casts keep isdigit and toupper defined for negative
    // char values.
    if (options->region->size() == 2 && !std::isdigit(static_cast<unsigned char>((*options->region)[0])))
        for (char c : *options->region)
            options->regionCode += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return true;
}

// Reads the file, works out record, violations, plan and IPP export first, and only then prints,
// so the JSON and the text forms show the same results. A file that cannot be read returns 1 and
// writes only to err.
int HostShowRecord(const HostRecordOptions& options, std::ostream& out, std::ostream& err) {
    PMPrintSettings settings;
    PMFileResult read = PMPrintSettingsReadFile(options.path, &settings);
    if (!read.ok) {
        err << "pdehost record: " << (read.message.empty() ? options.path : read.message) << "\n";
        return 1;
    }
    jobrecord::FaxJobRecord record = jobrecord::readFaxJobRecord(settings);
    std::vector<std::string> violations = jobrecord::recordViolations(record);
    Json keys = Json::object();
    // The file may hold other print settings; only the keys of the fax job record are kept for
    // display.
    for (const auto& [key, value] : settings->values())
        if (jobrecord::isRecordKey(key)) keys[key] = jsonOf(value);
    Json plan = jobrecord::faxPlan(record, 0);
    // The plan's job entry is left out of what is shown, as the record comes from a file.
    plan.erase("job");
    jobrecord::FaxOutExport ipp;
    // A broken record is not exported. ipp then keeps its empty error, and the later tests on it
    // stay quiet.
    if (options.ipp && violations.empty()) {
        jobrecord::GlobalTelURI global;
        // With a calling code only, global stays an empty function. With a country code it asks
        // the contacts module for each number and answers "" when there is no module; the reason
        // in message is not passed on.
        if (!options.regionCode.empty())
            global = [&options](const std::string& number) -> std::string {
                std::string message;
                ABContactsModule* module = ABContactsModuleShared(&message);
                return module ? module->globalTelURI(number, options.regionCode) : "";
            };
        ipp = jobrecord::faxOutDestinations(record, options.phoneContext, global);
    }
    // Broken invariants outrank a failed export, and 0 means that neither occurred.
    const int status = !violations.empty() ? kHostRecordInvalidStatus : !ipp.error.empty() ? kHostRecordNoIPPStatus : 0;

    if (options.json) {
        // The host's JSON Lines writer: DEL and the C1 controls leave as \u escapes, which every JSON reader takes.
        HostLineWriter lines(out);
        lines.line({{"file", options.path}, {"record", keys}, {"plan", plan}});
        for (const auto& v : violations) lines.line({{"violation", v}});
        // With violations there is no IPP line at all, even under --ipp. For a valid record there
        // is exactly one: the error or the list.
        if (options.ipp && violations.empty() && !ipp.error.empty()) {
            lines.line({{"ippError", ipp.error}});
        } else if (options.ipp && violations.empty()) {
            Json uris = Json::array();
            for (const auto& d : ipp.destinations) uris.push_back({{"destination-uri", d.uri}});
            lines.line({{"ipp", {{"destination-uris", uris}}}});
        }
        // The verdict comes last and speaks of the record alone: it is true even after an ippError
        // line, when the status is not 0.
        lines.line({{"valid", violations.empty()}});
        return status;
    }

    out << shown(options.path) << "\n";
    // Values line up two spaces after the longest key: with keys of 4 and 9 characters the width
    // is 9, so the short one gets 9 + 2 - 4 = 7 spaces and the long one 2.
    std::size_t width = 0;
    for (const auto& [key, value] : keys.items()) width = std::max(width, key.size());
    if (keys.empty()) out << "  (no key of the fax job record)\n";
    for (const auto& [key, value] : keys.items())
        out << "  " << key << std::string(width + 2 - key.size(), ' ') << shown(value) << "\n";
    // The plan is put into words only for a valid record; a broken one goes straight to its list
    // of violations.
    if (violations.empty()) {
        const Json& restriction = plan["dialRestriction"];
        std::string dial = restriction["on"].get<bool>()
                               ? "dial restriction on, verify number " + shown(restriction["verify"])
                               : "dial restriction off";
        if (record.isFax()) {
            out << "a fax to " << plan["count"].get<std::size_t>() << " destination(s), " << dial << ":\n";
            std::size_t n = 0;
            for (const auto& d : plan["destinations"])
                out << "  " << ++n << ". " << d["number"].get<std::string>() << "  " << shown(d["name"]) << "\n";
        } else {
            out << "a print job, " << dial << "\n";
        }
        if (options.ipp) {
            out << "IPP FaxOut job attributes:\n";
            if (!ipp.error.empty())
                out << "  none can be made: " << ipp.error << "\n";
            else if (ipp.destinations.empty())
                out << "  (none: a print job has no destination-uris)\n";
            else
                out << "  (the names stay out: destination-uris has no member for a destination's name)\n";
            std::size_t n = 0;
            for (const auto& d : ipp.destinations)
                out << "  destination-uris[" << ++n << "]: destination-uri=" << d.uri << "\n";
        }
        out << "valid: the record keeps every invariant\n";
        return status;
    }
    out << "not valid: " << violations.size()
        << (violations.size() == 1 ? " broken invariant\n" : " broken invariants\n");
    for (const auto& v : violations) out << "  - " << v << "\n";
    // Equal to status here, since this point is reached only with violations.
    return kHostRecordInvalidStatus;
}
