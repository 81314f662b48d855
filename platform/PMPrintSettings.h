// The printing services' print settings: key to string, list of strings or any other property-list value, with
// lock flags, and their property-list file form (read from XML or binary, written as XML).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/NSObject.h"

using OSStatus = int;
constexpr OSStatus noErr = 0;
constexpr OSStatus kPMInvalidParameter = -50;  ///< absent settings, empty key or absent value
constexpr OSStatus kPMKeyNotFound = -9589;     ///< nothing stored under the key
constexpr OSStatus kPMValueLocked = -9590;     ///< the key was stored with the lock flag and cannot change
constexpr OSStatus kPMWriteFailed = -9591;     ///< a store that refuses the write (used by fakes)

/// A property-list value of another shape than a string or a list of strings (an integer, a real, a boolean, a
/// date, data, a dictionary or a list holding any of these), kept as it was read so that it is written back the
/// same. Immutable; copies share the value.
class PMOtherValue {
public:
    /// A copy of the property-list node `node` (a libplist node); an absent node makes an empty value.
    explicit PMOtherValue(const void* node);
    /// The kept node; null for an empty value. Owned by this value; never changed.
    const void* node() const { return node_.get(); }
    /// Equal when both are empty or both write the same property-list text.
    bool operator==(const PMOtherValue& other) const;
    /// The value as JSON: integers and reals as numbers, booleans, {"date":"YYYY-MM-DDTHH:MM:SSZ"},
    /// {"data":BASE64}, strings, lists and objects; null for an empty value.
    nlohmann::json jsonValue() const;
    /// jsonValue() as compact text, invalid UTF-8 in its strings replaced; "null" for an empty value.
    std::string json() const;
    /// What kind of value this is, for messages: "a number", "a boolean", "a date", "data", "a dictionary", "a list".
    std::string kind() const;

private:
    std::shared_ptr<void> node_;
};

/// A print-settings value: a string, a list of strings, or a value of another shape kept for other readers.
using PMValue = std::variant<std::string, std::vector<std::string>, PMOtherValue>;

class PMPrintSettingsObject : public NSObject {
public:
    std::string className() const override { return "PMPrintSettings"; }

    /// The value stored under `key`, or kPMKeyNotFound (and no value) when there is none.
    virtual OSStatus getValue(const std::string& key, PMValue& value) const;
    /// Stores `value` under `key`, replacing any earlier value; kPMValueLocked when the key is locked and
    /// kPMInvalidParameter for an empty key (both change nothing). The lock flag locks the key from then on.
    virtual OSStatus setValue(const std::string& key, const PMValue& value, bool locked);
    /// Removes `key` and its value: noErr, also when nothing was stored; kPMValueLocked when the key is locked and
    /// kPMInvalidParameter for an empty key (both change nothing).
    virtual OSStatus removeValue(const std::string& key);

    /// Every stored key with its value, in key order.
    const std::map<std::string, PMValue>& values() const { return values_; }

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

/// Removes `key` (see PMPrintSettingsObject::removeValue); absent settings or an empty key give
/// kPMInvalidParameter and change nothing.
OSStatus PMPrintSettingsRemoveValue(const PMPrintSettings& settings, const std::string& key);

/// The result of reading or writing a settings file: ok, or a message naming the file (and line where known);
/// `warnings` holds what a successful read passed over (a key given twice), one message each, naming the file.
struct PMFileResult {
    bool ok = false;
    std::string message;
    std::vector<std::string> warnings;
};

/// Reads a property list, XML or binary, whose root is a dictionary into new settings; every value is kept, of
/// whatever shape. A missing or unreadable file, a file that is neither form, or a root of another shape gives ok
/// false with a clear message and leaves `*out` empty: a file is read whole or not at all. A key given twice in an
/// XML file keeps its last value and adds a warning. A null `out` reads nothing and gives ok false. The lock flags
/// are not part of the file.
PMFileResult PMPrintSettingsReadFile(const std::string& path, PMPrintSettings* out);

/// Writes every key of `settings` as an XML property list to `path`; absent settings write an empty dictionary.
/// A key or string that XML cannot carry (see PMPrintSettingsCheckXML) is refused before anything is written.
/// The file is written under a temporary name next to `path` and renamed, so a failed write (message naming the
/// file and the reason) leaves an earlier file unchanged.
PMFileResult PMPrintSettingsWriteFile(const PMPrintSettings& settings, const std::string& path);

/// Parses property-list text, XML or binary, as above; `name` is used in messages in place of a file name.
PMFileResult PMPrintSettingsFromXML(const std::string& xml, const std::string& name, PMPrintSettings* out);
/// The settings as XML property-list text; a carriage return is written as a character reference so that it reads
/// back as itself. Text XML cannot carry is written as it stands: check it first with PMPrintSettingsCheckXML.
std::string PMPrintSettingsToXML(const PMPrintSettings& settings);
/// Whether every key and string of `settings`, nested ones included, can be carried by XML 1.0; ok false with a
/// message naming the key (controls shown escaped) for the first that cannot. Absent settings are ok.
PMFileResult PMPrintSettingsCheckXML(const PMPrintSettings& settings);
