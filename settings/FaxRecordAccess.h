// The panel's reach into the fax job record (its keys and value texts are record/RecordKeys.h): the typed read
// and write of a key, and the rules that say how many destinations a pair of record lists holds.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PMPrintSettings.h"
#include "record/RecordKeys.h"

/// The PPD attribute whose presence means the printer offers secure printing.
inline const char* const kSecureCodeAttribute = "QVSecureCode";

class NSArrayController;
class PDEPluginCallback;

namespace faxrecord {

/// The job's print settings from `host`, asked only when the host answers printSettings; empty for an absent
/// host, a host without the operation, or one that has no settings.
PMPrintSettings hostPrintSettings(const std::shared_ptr<PDEPluginCallback>& host);

/// The string stored under `key`; empty when there are no settings, nothing is stored, the read fails, the
/// stored value is of another shape, or it breaks the record's text rule (a control character or invalid UTF-8:
/// such a value was never the panel's).
std::optional<std::string> readString(const PMPrintSettings& settings, const std::string& key);

/// The list of strings stored under `key`; empty when there are no settings, nothing is stored, the read fails,
/// the stored value is of another shape, or an element breaks the record's text rule.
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
