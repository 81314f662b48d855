// Keyed archiving: objects that adopt NSCoding written to and read from a property list by key.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/NSObject.h"

class NSCoder;

/// The keyed archiving protocol. A class that adopts it is registered with NSRegisterClass under its className().
class NSCoding {
public:
    virtual ~NSCoding() = default;
    virtual void encodeWithCoder(NSCoder& coder) const = 0;
    /// Reads the object's fields back; returns false when the archive cannot make a valid object.
    virtual bool initWithCoder(const NSCoder& coder) = 0;
};

/// One keyed archive level: string values by key, written by encodeObject and read by decodeObjectForKey.
class NSCoder {
public:
    /// Stores `value` under `key`; an absent value stores nothing (and removes what the key held), an empty key
    /// stores nothing.
    void encodeObject(const std::optional<std::string>& value, const std::string& key);
    /// The string stored under `key`, or nothing when the key is missing.
    std::optional<std::string> decodeObjectForKey(const std::string& key) const;
    const std::map<std::string, std::string>& values() const { return values_; }

private:
    friend class NSKeyedArchiver;
    friend class NSKeyedUnarchiver;
    std::map<std::string, std::string> values_;
};

/// The archiver name an archive carries when its writer gives none.
inline constexpr const char* kNSKeyedArchiverDefaultName = "NSKeyedArchiver";

class NSKeyedArchiver {
public:
    /// The XML property list of `root`, which must adopt NSCoding, naming `archiver` as its writer; an absent or
    /// non-coding object gives "".
    static std::string archivedDataWithRootObject(const id& root,
                                                  const std::string& archiver = kNSKeyedArchiverDefaultName);
};

class NSKeyedUnarchiver {
public:
    /// The object of an archive made by NSKeyedArchiver: its class looked up with NSClassFromString, made and given
    /// initWithCoder. Empty data, a malformed archive or an unknown class give an empty reference.
    /// An archive that names another writer than `archiver` gives an empty reference too.
    static id unarchiveObjectWithData(const std::string& data,
                                      const std::string& archiver = kNSKeyedArchiverDefaultName);
};
