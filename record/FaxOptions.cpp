// The fax options' table: each option's name, the values it takes and the field it sets; the reading of them
// from a job's options, and the rule for a value HylaFAX's client is given.
#include "record/FaxOptions.h"

#include <cups/cups.h>

#include "platform/NSString.h"
#include "record/MessageValue.h"

namespace jobrecord {

namespace {

// Returns false in each case so that a caller can report and give up in one return statement; a
// null `error` just drops the message.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

/// The option table: each option's name and how it sets its field.
struct OptionRule {
    std::string_view name;
    // On refusal it returns false and leaves only the bare cause in `reason`; setFaxOption puts
    // the "NAME=VALUE: " prefix in front. A plain function pointer, so the lambdas below cannot
    // capture anything.
    bool (*set)(FaxOptions& o, std::string_view value, std::string& reason);
};

// Shared by the three cover-page texts. The field is assigned only after both tests pass, and an
// empty value passes them, which clears the field.
bool setText(std::string& field, std::string_view value, std::string& reason) {
    reason = unsafeClientValue(value);
    // Counts bytes, not characters, so accented text reaches the limit sooner: 250 bytes pass, 251
    // are refused. A cause already found by unsafeClientValue is kept.
    if (reason.empty() && value.size() > kFaxTextMaxBytes)
        reason = "longer than " + std::to_string(kFaxTextMaxBytes) + " bytes";
    if (!reason.empty()) return false;
    field = std::string(value);
    return true;
}

// Built on the first call and then shared. The order of the rows matters: it is the order of
// faxOptionNames, of the list in the unknown-name message, and of the checks in readFaxOptions.
const std::vector<OptionRule>& optionRules() {
    static const std::vector<OptionRule> rules = {
        {"number-of-retries",
         [](FaxOptions& o, std::string_view v, std::string& reason) {
             auto n = wholeNumber(v, 0, 20);
             if (!n)
                 reason = "expected a whole number from 0 to 20";
             else
                 o.retries = *n;
             return n.has_value();
         }},
        {"retry-interval",
         [](FaxOptions& o, std::string_view v, std::string& reason) {
             auto n = wholeNumber(v, 0, 86400);
             if (!n)
                 reason = "expected seconds, a whole number from 0 to 86400";
             else
                 o.retryInterval = *n;
             return n.has_value();
         }},
        {"retry-time-out",
         [](FaxOptions& o, std::string_view v, std::string& reason) {
             // The lower bound is 60 here, not 0: "59" is refused and "60" accepted.
             auto n = wholeNumber(v, 60, 86400);
             if (!n)
                 reason = "expected seconds, a whole number from 60 to 86400";
             else
                 o.retryTimeOut = *n;
             return n.has_value();
         }},
        {"fax-resolution",
         [](FaxOptions& o, std::string_view v, std::string& reason) {
             if (v != "fine" && v != "standard") {
                 reason = "expected fine or standard";
                 return false;
             }
             // Only two words get past the test above, so false here can only mean "standard".
             o.fine = v == "fine";
             return true;
         }},
        {"cover-sheet",
         [](FaxOptions& o, std::string_view v, std::string& reason) {
             if (v != "none" && v != "standard") {
                 reason = "expected none or standard";
                 return false;
             }
             o.coverSheet = v == "standard";
             return true;
         }},
        {"cover-sheet-from",
         [](FaxOptions& o, std::string_view v, std::string& reason) {
             // The client reads a name with "<...>" in it as a mail address, where the server's notices go.
             if (v.find_first_of("<>") != std::string_view::npos) {
                 reason = "holds \"<\" or \">\", which the fax server's client reads as a mail address";
                 return false;
             }
             return setText(o.coverFrom, v, reason);
         }},
        {"cover-sheet-subject",
         [](FaxOptions& o, std::string_view v, std::string& reason) { return setText(o.coverSubject, v, reason); }},
        {"cover-sheet-message",
         [](FaxOptions& o, std::string_view v, std::string& reason) { return setText(o.coverMessage, v, reason); }},
    };
    return rules;
}

}  // namespace

std::optional<int> wholeNumber(std::string_view text, int low, int high) {
    // Six digits give at most 999999, so the sum below cannot overflow an int. Leading zeros count
    // towards the length: "000020" reads as 20, while "0000020" is refused.
    if (text.empty() || text.size() > 6) return std::nullopt;
    int value = 0;
    for (char c : text) {
        // Signs, blanks and decimal points end the reading here, so "-5" and "+5" are both
        // refused.
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

const std::vector<std::string_view>& faxOptionNames() {
    static const std::vector<std::string_view> names = [] {
        // The views point at the string literals in the rule table, so they stay valid for the
        // whole run.
        std::vector<std::string_view> list;
        for (const auto& rule : optionRules()) list.push_back(rule.name);
        return list;
    }();
    return names;
}

bool setFaxOption(FaxOptions& options, std::string_view name, std::string_view value, std::string* error) {
    // Built before the lookup because both the refused-value and the unknown-name messages start
    // with it.
    const std::string shown = NSStringByEscapingControls(std::string(name)) + "=" + messageValue(value);
    for (const auto& rule : optionRules()) {
        if (rule.name != name) continue;
        // The rule works on a copy, which replaces `options` only on success; that is how a
        // refused value leaves the caller's options as they were.
        FaxOptions changed = options;
        std::string reason;
        if (!rule.set(changed, value, reason)) return fail(error, shown + ": " + reason);
        options = changed;
        return true;
    }
    return fail(
        error, shown + ": not a fax option (" + [] {
            std::string list;
            for (auto n : faxOptionNames()) list += (list.empty() ? "" : ", ") + std::string(n);
            return list;
        }() + ")");
}

std::optional<FaxOptions> readFaxOptions(std::string_view jobOptions, std::string* error) {
    FaxOptions options;
    cups_option_t* parsed = nullptr;
    // cupsParseOptions needs a terminated C string, which a string_view does not promise.
    const std::string text(jobOptions);
    int count = cupsParseOptions(text.c_str(), 0, &parsed);
    bool ok = true;
    // Walks the rule table rather than the parsed options, so unknown names are simply not looked
    // at. With several bad values, the one earliest in the table is reported.
    for (const auto& rule : optionRules()) {
        const char* value = cupsGetOption(std::string(rule.name).c_str(), count, parsed);
        if (value && !setFaxOption(options, rule.name, value, error)) {
            ok = false;
            // Leaves the loop instead of returning, so that the parsed options are still freed
            // below.
            break;
        }
    }
    // `value` points into this array, so it must be freed only after the last rule has run.
    cupsFreeOptions(count, parsed);
    if (!ok) return std::nullopt;
    return options;
}

std::string unsafeClientValue(std::string_view value) {
    const std::string text(value);
    if (!text.empty() && text[0] == '-') return "begins with \"-\", which the client would read as an option";
    if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
        return "begins or ends with a blank, which the client drops";
    if (NSStringHasControlCharacter(text)) return "holds a control character";
    if (text.find('"') != std::string::npos) return "holds a double quote, which the fax server's protocol quotes with";
    // A length of 0 for text that has bytes is taken as the sign of bad UTF-8; empty text is
    // excluded because 0 is its true length.
    if (NSStringLength(text) == 0 && !text.empty()) return "is not valid UTF-8";
    return "";
}

bool parseFaxOptionArgument(std::string_view argument, std::string* name, std::string* value, std::string* error) {
    std::size_t equals = argument.find('=');
    // Splits at the first "=", so the value may hold more of them: "cover-sheet-subject=a=b" gives
    // the value "a=b". A leading "=" means there is no name.
    if (equals == std::string_view::npos || equals == 0)
        return fail(error, messageValue(argument) + ": expected NAME=VALUE");
    // Used only to run the checks and then discarded; the caller gets the two texts, written only
    // after the option is accepted.
    FaxOptions scratch;
    if (!setFaxOption(scratch, argument.substr(0, equals), argument.substr(equals + 1), error)) return false;
    if (name) *name = std::string(argument.substr(0, equals));
    if (value) *value = std::string(argument.substr(equals + 1));
    return true;
}

}  // namespace jobrecord
