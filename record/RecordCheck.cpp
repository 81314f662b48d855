// Reads the driver's keys of a fax job record, judges the record's invariants and makes the job's plan.
#include "record/RecordCheck.h"

#include "record/MessageValue.h"
#include "record/RecordKeys.h"

namespace jobrecord {

namespace {

// Turns print settings into a checked fax record and then into a job plan. readFaxJobRecord copies
// the driver's values into optionals and collects shape problems as text instead of stopping at
// the first. recordViolations starts from those problems and adds the rules that tie values
// together, so one pass reports them together. The reader leaves outputChoice unset; a caller that
// knows the job's choice must set it before recordViolations, or mode and choice are not compared.
// faxPlan judges nothing and only falls back to empty values.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// A verify number as the verify field holds it: empty, or digits and the six dial symbols, at most 20.
bool isVerifyNumber(const std::string& text) {
    // An empty text skips the loop and passes, so dial restriction may be on without a number. The
    // sentinel "NULL" fails at its first letter.
    if (text.size() > kFaxMaxNumberLength) return false;
    for (char c : text) {
        bool symbol = c == '#' || c == '(' || c == ')' || c == '*' || c == ',' || c == '-';
        if (!isDigit(c) && !symbol) return false;
    }
    return true;
}

/// The count as written by the panel: decimal digits without sign, blanks or leading zeros.
std::optional<std::size_t> parseCount(const std::string& text) {
    // The four-character cap keeps the sum at 9999 or less, so it cannot overflow. "050" is
    // refused for its leading zero, while "0" parses and is left to the caller's range check.
    if (text.empty() || text.size() > 4 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::size_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

/// What a value is, for messages: "a string", "a list" or the other kind ("a number", "a dictionary", ...).
std::string kindOf(const PMValue& value) {
    if (std::holds_alternative<std::string>(value)) return "a string";
    if (std::holds_alternative<std::vector<std::string>>(value)) return "a list";
    return std::get<PMOtherValue>(value).kind();
}

// T comes from the optional passed in and decides which shape is accepted. A key that is absent
// leaves `out` empty and adds no problem, which recordViolations later reports as missing; a key
// of the wrong shape also leaves it empty but is listed in `misshapen`.
template <class T>
void readKey(const PMPrintSettings& record, const char* key, std::optional<T>& out, std::vector<std::string>& problems,
             std::vector<std::string>& misshapen) {
    if (!record) return;
    PMValue value;
    if (record->getValue(key, value) != noErr) return;
    if (const T* typed = std::get_if<T>(&value)) {
        out = *typed;
    } else {
        misshapen.push_back(key);
        problems.push_back(std::string(key) + " holds " + kindOf(value) + ", expected " +
                           (std::is_same_v<T, std::string> ? "a string" : "a list of strings"));
    }
}

/// The keys readFaxJobRecord reads with a shape of their own.
const char* const kDriverKeys[] = {kFaxKeyOutputMenu,         kFaxKeyCount,
                                   kFaxKeyPrintFaxArray,      kFaxKeyNameArray,
                                   kFaxKeyDialStrictCheckBox, kFaxKeyDialStrictFaxNum};

}  // namespace

bool FaxJobRecord::isFax() const { return mode && *mode == kFaxOutputFacsimile; }

FaxJobRecord readFaxJobRecord(const PMPrintSettings& record) {
    FaxJobRecord r;
    if (record) {
        for (const auto& [key, value] : record->values()) {
            if (!isRecordKey(key)) continue;
            if (const auto* text = std::get_if<std::string>(&value)) {
                // A text that breaks the rule is only noted here. readKey below still loads it, so
                // the same value can also fail a later check.
                if (std::string problem = recordTextProblem(*text); !problem.empty())
                    r.shapeProblems.push_back(key + " " + problem);
            } else if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
                for (std::size_t i = 0; i < list->size(); ++i)
                    if (std::string problem = recordTextProblem((*list)[i]); !problem.empty())
                        r.shapeProblems.push_back(key + " element " + std::to_string(i + 1) + " " + problem);
            } else {
                // readKey reports the driver's keys when their kind is wrong, so naming them here
                // too would give the same problem twice.
                bool driverKey = false;
                for (const char* k : kDriverKeys) driverKey = driverKey || key == k;
                if (!driverKey)
                    r.shapeProblems.push_back(key + " holds " + kindOf(value) +
                                              ", expected a string or a list of strings");
            }
        }
    }
    readKey(record, kFaxKeyOutputMenu, r.mode, r.shapeProblems, r.misshapenKeys);
    readKey(record, kFaxKeyCount, r.count, r.shapeProblems, r.misshapenKeys);
    readKey(record, kFaxKeyPrintFaxArray, r.dialing, r.shapeProblems, r.misshapenKeys);
    readKey(record, kFaxKeyNameArray, r.names, r.shapeProblems, r.misshapenKeys);
    // Problems with the entered numbers go into throwaway lists, so a plain string under this key
    // is no violation. A number or dictionary there is still reported by the loop above, because
    // the key is not in kDriverKeys.
    std::vector<std::string> ignored, ignoredKeys;
    readKey(record, kFaxKeyPresetFaxArray, r.entered, ignored, ignoredKeys);
    readKey(record, kFaxKeyDialStrictCheckBox, r.dialRestriction, r.shapeProblems, r.misshapenKeys);
    readKey(record, kFaxKeyDialStrictFaxNum, r.verify, r.shapeProblems, r.misshapenKeys);
    return r;
}

bool isDialingForm(const std::string& number) {
    bool digit = false;
    for (char c : number) {
        if (isDigit(c))
            digit = true;
        else if (c != '#' && c != '*' && c != '-')
            return false;
    }
    // Symbols alone are not enough: "*-#" gives false, as does an empty string. "NULL" fails at
    // its first letter, so a sentinel list never passes as a destination.
    return digit;
}

std::vector<std::string> recordViolations(const FaxJobRecord& r) {
    std::vector<std::string> out = r.shapeProblems;
    // A key holding the other shape is already named among the shape problems, not again as missing.
    auto missing = [&](const char* key) {
        for (const std::string& misshapen : r.misshapenKeys)
            if (misshapen == key) return;
        out.push_back(std::string(key) + " is missing");
    };

    // The branches run from missing to unknown to contradictory, so the mode gives at most one
    // message here. With choice "FAX" and mode "Printer" the comparison is true against false, and
    // the message says the choice faxes.
    if (!r.mode)
        missing(kFaxKeyOutputMenu);
    else if (*r.mode != kFaxOutputFacsimile && *r.mode != kFaxOutputPrinter)
        out.push_back(std::string(kFaxKeyOutputMenu) + " is " + quotedMessageValue(*r.mode) +
                      ", expected \"Facsimile\" or \"Printer\"");
    else if (r.outputChoice && (*r.outputChoice == kQVOutputFaxChoice) != r.isFax())
        out.push_back(std::string(kFaxKeyOutputMenu) + " is " + quotedMessageValue(*r.mode) + " but the job's " +
                      kQVOutputKeyword + " choice " + quotedMessageValue(*r.outputChoice) +
                      (r.isFax() ? " prints" : " faxes") + ": the record and the job disagree on the output");

    if (!r.dialRestriction) missing(kFaxKeyDialStrictCheckBox);
    if (!r.verify) missing(kFaxKeyDialStrictFaxNum);
    // Dial restriction is judged before the fax test, so it binds printer jobs too. The pair is
    // compared only when both values were read; otherwise the missing or misshapen one is already
    // named.
    if (r.dialRestriction && r.verify) {
        if (*r.dialRestriction == kFaxOn) {
            if (!isVerifyNumber(*r.verify))
                out.push_back(
                    std::string(kFaxKeyDialStrictFaxNum) + " is " + quotedMessageValue(*r.verify) +
                    ", expected a verify number (digits and # ( ) * , -, at most 20) with dial restriction ON");
        } else if (*r.dialRestriction == kFaxOff) {
            if (*r.verify != kFaxOff)
                out.push_back(std::string(kFaxKeyDialStrictFaxNum) + " is " + quotedMessageValue(*r.verify) +
                              ", expected \"OFF\" with dial restriction OFF");
        } else {
            out.push_back(std::string(kFaxKeyDialStrictCheckBox) + " is " + quotedMessageValue(*r.dialRestriction) +
                          ", expected \"ON\" or \"OFF\"");
        }
    }

    // A missing or unknown mode also leaves here, so the list and count rules apply only to an
    // exact "Facsimile".
    if (!r.isFax()) return out;
    if (!r.dialing) missing(kFaxKeyPrintFaxArray);
    if (!r.names) missing(kFaxKeyNameArray);
    std::optional<std::size_t> count;
    if (!r.count) {
        missing(kFaxKeyCount);
    } else {
        count = parseCount(*r.count);
        // An accepted count is at most four digits, so later messages show it as it stands. A
        // refused one may hold anything of any length and goes through quotedMessageValue.
        if (!count)
            out.push_back(std::string(kFaxKeyCount) + " is " + quotedMessageValue(*r.count) +
                          ", expected a number in decimal");
        else if (*count < 1 || *count > kFaxMaxDestinations)
            out.push_back(std::string(kFaxKeyCount) + " is " + *r.count + ", expected 1 to 50 destinations for a fax");
    }
    if (r.dialing) {
        // A fax record with count "0" and the list "NULL" gets three messages: 0 is outside 1 to
        // 50, 0 differs from the list's 1 element, and "NULL" is no dialing form.
        if (count && *count != r.dialing->size())
            out.push_back(std::string(kFaxKeyCount) + " is " + *r.count + " but " + kFaxKeyPrintFaxArray + " holds " +
                          std::to_string(r.dialing->size()) + " numbers");
        for (std::size_t i = 0; i < r.dialing->size(); ++i) {
            const std::string& number = (*r.dialing)[i];
            // An overlong number is reported by its length alone, and its characters are not
            // judged as well.
            if (number.size() > kFaxMaxNumberLength)
                out.push_back(std::string(kFaxKeyPrintFaxArray) + " number " + std::to_string(i + 1) + " holds " +
                              std::to_string(number.size()) + " characters, expected at most " +
                              std::to_string(kFaxMaxNumberLength));
            else if (!isDialingForm(number))
                out.push_back(std::string(kFaxKeyPrintFaxArray) + " number " + std::to_string(i + 1) + " is " +
                              quotedMessageValue(number) + ", expected digits, #, * and - with at least one digit");
        }
        if (r.names && r.names->size() != r.dialing->size())
            out.push_back(std::string(kFaxKeyNameArray) + " holds " + std::to_string(r.names->size()) + " names for " +
                          std::to_string(r.dialing->size()) + " numbers");
    }
    return out;
}

nlohmann::ordered_json faxPlan(const FaxJobRecord& r, long job) {
    nlohmann::ordered_json plan;
    plan["job"] = job;
    plan["mode"] = r.mode.value_or("");
    // This flag also guards the loop below, which must not touch `dialing` when it is empty.
    bool fax = r.isFax() && r.dialing;
    // The count comes from the list and not from the record's count text, so it always matches the
    // destinations written.
    plan["count"] = fax ? r.dialing->size() : 0;
    bool on = r.dialRestriction && *r.dialRestriction == kFaxOn;
    plan["dialRestriction"] = {{"on", on}, {"verify", on ? r.verify.value_or("") : ""}};
    // Setting the array first makes a printer job carry an empty list instead of lacking the key.
    plan["destinations"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; fax && i < r.dialing->size(); ++i) {
        // A names list shorter than the numbers gives empty names instead of reading past its end.
        std::string name = r.names && i < r.names->size() ? (*r.names)[i] : "";
        plan["destinations"].push_back({{"number", (*r.dialing)[i]}, {"name", name}});
    }
    return plan;
}

}  // namespace jobrecord
