// The printing services' print settings: key to string or list of strings, with lock flags, and their XML
// property-list file form.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/NSObject.h"

using OSStatus = int;
constexpr OSStatus noErr = 0;
constexpr OSStatus kPMInvalidParameter = -50;  ///< absent settings, empty key or absent value
constexpr OSStatus kPMKeyNotFound = -9589;     ///< nothing stored under the key
constexpr OSStatus kPMValueLocked = -9590;     ///< the key was stored with the lock flag and cannot change
constexpr OSStatus kPMWriteFailed = -9591;     ///< a store that refuses the write (used by fakes)

/// A print-settings value: a string or a list of strings.
using PMValue = std::variant<std::string, std::vector<std::string>>;

class PMPrintSettingsObject : public NSObject {
public:
    std::string className() const override { return "PMPrintSettings"; }

    /// The value stored under `key`, or kPMKeyNotFound (and no value) when there is none.
    virtual OSStatus getValue(const std::string& key, PMValue& value) const;
    /// Stores `value` under `key`, replacing any earlier value; kPMValueLocked when the key is locked and
    /// kPMInvalidParameter for an empty key (both change nothing). The lock flag locks the key from then on.
    virtual OSStatus setValue(const std::string& key, const PMValue& value, bool locked);

    /// Every stored key with its value, in key order.
    const std::map<std::string, PMValue>& values() const { return values_; }
    bool isLocked(const std::string& key) const { return locked_.count(key) != 0; }

private:
    std::map<std::string, PMValue> values_;
    std::set<std::string> locked_;
};

using PMPrintSettings = std::shared_ptr<PMPrintSettingsObject>;

/// Reads `key`: noErr with the value in `*value`, else a failure status and `*value` reset. Absent settings,
/// an empty key or a null `value` give kPMInvalidParameter.
OSStatus PMPrintSettingsGetValue(const PMPrintSettings& settings, const std::string& key,
                                 std::optional<PMValue>* value);

/// Writes `key` = `value` with the lock flag; absent settings, an empty key or an absent value give
/// kPMInvalidParameter and change nothing.
OSStatus PMPrintSettingsSetValue(const PMPrintSettings& settings, const std::string& key,
                                 const std::optional<PMValue>& value, bool locked);

/// The result of reading or writing a settings file: ok, or a message naming the file (and line where known).
struct PMFileResult {
    bool ok = false;
    std::string message;
};

/// Reads an XML property list whose root is a dictionary of strings and arrays of strings into new settings.
/// A missing or unreadable file, a file that is not such a property list, or any value of another shape gives
/// ok false with a clear message and leaves `*out` empty: a file is read whole or not at all. A null `out` reads
/// nothing and gives ok false. The lock flags are not part of the file.
PMFileResult PMPrintSettingsReadFile(const std::string& path, PMPrintSettings* out);

/// Writes every key of `settings` as an XML property list to `path`; absent settings write an empty dictionary.
/// The file is written under a temporary name next to `path` and renamed, so a failed write (message naming the
/// file and the reason) leaves an earlier file unchanged.
PMFileResult PMPrintSettingsWriteFile(const PMPrintSettings& settings, const std::string& path);

/// Parses XML property-list text as above; `name` is used in messages in place of a file name.
PMFileResult PMPrintSettingsFromXML(const std::string& xml, const std::string& name, PMPrintSettings* out);
/// The settings as XML property-list text.
std::string PMPrintSettingsToXML(const PMPrintSettings& settings);
