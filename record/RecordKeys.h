// The fax job record's contract with the printer driver, in one place: every print-settings key of the record,
// the value texts and sentinels, the rule that says which keys belong to the record and the rule its texts keep.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// ---- Keys (written byte for byte; the driver reads them) ----
inline const char* const kFaxKeyOutputMenu = "com.quorvel.print.PrintSettings.outputmenu";
inline const char* const kFaxKeyPrintFaxNum = "com.quorvel.print.PrintSettings.faxnum";
inline const char* const kFaxKeyPresetFaxNum = "com.quorvel.print.PresetSettings.faxnum";
inline const char* const kFaxKeyPresetFaxArray = "com.quorvel.print.PresetSettings.faxarray";
inline const char* const kFaxKeyPrintFaxArray = "com.quorvel.print.PrintSettings.faxarray";
inline const char* const kFaxKeyNameArray = "com.quorvel.print.PrintSettings.namearray";
inline const char* const kFaxKeyCount = "com.quorvel.print.PrintSettings.count";
inline const char* const kFaxKeyDialStrictCheckBox = "com.quorvel.print.PrintSettings.dialstrictCheckBox";
inline const char* const kFaxKeyDialStrictFaxNum = "com.quorvel.print.PrintSettings.dialstrictfaxnum";
inline const char* const kFaxKeyReprint = "com.quorvel.print.PrintSettings.reprint";
inline const char* const kFaxKeySecurePrint = "com.quorvel.print.PrintSettings.secureprint";

// ---- Value texts and sentinels ----
/// "No number" as a string value, and the one element of the sentinel list ("no destinations").
inline const char* const kFaxSentinel = "NULL";
inline const char* const kFaxOff = "OFF";
inline const char* const kFaxOn = "ON";
inline const char* const kFaxOutputFacsimile = "Facsimile";
inline const char* const kFaxOutputPrinter = "Printer";
/// The count written with the sentinel lists.
inline const char* const kFaxCountNone = "0";

/// The most destinations a record written by this panel ever holds.
constexpr std::size_t kFaxMaxDestinations = 50;
/// The most characters a fax number (and the verify number) holds.
constexpr std::size_t kFaxMaxNumberLength = 20;

// ---- The PPD option that chooses the output ----
/// The option a job's output is marked by: its fax choice faxes, any other choice prints.
inline const char* const kQVOutputKeyword = "QVOutput";
/// The fax choice of kQVOutputKeyword; a record written with it says kFaxOutputFacsimile.
inline const char* const kQVOutputFaxChoice = "FAX";

namespace jobrecord {

/// Every key of the record begins with this; the keys of other owners are never sent.
inline constexpr std::string_view kRecordKeyPrefix = "com.quorvel.print.";

/// Whether `key` belongs to the record: it begins with kRecordKeyPrefix. The panel, the hosts, the record tool,
/// the job-option codec and the backend all decide by this one rule; false for "".
bool isRecordKey(std::string_view key);

/// The dialing form of a number as entered: "(" and ")" dropped, "," (a pause) made "-", blanks dropped (a number
/// restored from settings written elsewhere may hold them; no blank is dialled), every other character kept in
/// order; the empty string gives the empty string.
std::string dialingFormOf(const std::string& number);

/// Why `text` cannot stand in a record value, or "" when it can: a record text is valid UTF-8 that an XML
/// settings file can carry, without a control character. The panel's reads, the print gate, the writers and
/// the job-option codec all judge by this one rule.
std::string recordTextProblem(const std::string& text);

}  // namespace jobrecord
