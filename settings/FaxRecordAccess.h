// The fax job record's contract with the printer driver and the functions that reach it: every print-settings
// key the panel reads or writes, the value texts and sentinels, the typed read and write of a key, and the rules
// that say how many destinations a pair of record lists holds.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PMPrintSettings.h"

class NSArrayController;
class PDEPluginCallback;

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
/// The PPD attribute whose presence means the printer offers secure printing.
inline const char* const kSecureCodeAttribute = "QVSecureCode";

/// The most destinations a record written by this panel ever holds.
constexpr std::size_t kFaxMaxDestinations = 50;

namespace faxrecord {

/// The job's print settings from `host`, asked only when the host answers printSettings; empty for an absent
/// host, a host without the operation, or one that has no settings.
PMPrintSettings hostPrintSettings(const std::shared_ptr<PDEPluginCallback>& host);

/// The string stored under `key`; empty when there are no settings, nothing is stored, the read fails, the
/// stored value is of another shape, or it holds a control character (such a value was never the panel's).
std::optional<std::string> readString(const PMPrintSettings& settings, const std::string& key);

/// The list of strings stored under `key`; empty when there are no settings, nothing is stored, the read fails,
/// the stored value is of another shape, or an element holds a control character.
std::optional<std::vector<std::string>> readList(const PMPrintSettings& settings, const std::string& key);

/// Writes a string (lock flag false) and returns the status; absent settings give kPMInvalidParameter.
OSStatus writeString(const PMPrintSettings& settings, const std::string& key, const std::string& value);
/// Writes a list of strings (lock flag false) and returns the status; absent settings give kPMInvalidParameter.
OSStatus writeList(const PMPrintSettings& settings, const std::string& key, const std::vector<std::string>& value);

/// Whether `element` (the first of a stored numbers list) is the sentinel "NULL", compared without regard to case.
bool isSentinelElement(const std::string& element);
/// Whether a stored number string is the sentinel: exactly "NULL" (case counts here, unlike in the lists).
bool isSentinelNumber(const std::string& number);

/// Brings a numbers list and its names list into the record's shape: the numbers cut to their first 50, the
/// names cut to the numbers' length or filled up with empty names (an absent names list counts as empty).
/// Absent numbers leave both lists as they are.
void shapeWorkingLists(std::optional<std::vector<std::string>>& numbers,
                       std::optional<std::vector<std::string>>& names);

/// How many destinations a numbers list stands for: 0 when it is absent, empty or starts with the sentinel
/// (any case); otherwise its length, at most 50. The print gate and the list writing both count this way.
std::size_t destinationCount(const std::optional<std::vector<std::string>>& numbers);

/// The numbers and names of a destination list, position by position.
struct DestinationLists {
    std::vector<std::string> numbers;
    std::vector<std::string> names;
};

/// The numbers and names of the destination records held by `controller`, in stored order, at most the first
/// 50; objects that are not destination records are passed over. Empty (no lists) when the controller is
/// absent or holds no content.
std::optional<DestinationLists> destinationListOf(const std::shared_ptr<NSArrayController>& controller);

}  // namespace faxrecord
