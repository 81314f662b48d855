// Bundles: a folder with an information property list, an executable, resources and localized strings read
// through gettext, and the loading of interface resources with an owner.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NSObject.h"

/// The layout of a bundle folder:
///   <bundle>/Contents/Info.plist                       information property list
///   <bundle>/Contents/Linux/<CFBundleExecutable>      the executable (a shared module)
///   <bundle>/Contents/Resources/<name>.<type>          resources; interface resources are "<name>.nib.json"
///   <bundle>/Contents/Resources/locale/<lang>/LC_MESSAGES/<CFBundleIdentifier>.mo   localized strings
/// The key of the information property list that names the "format" of the bundle's interface resources.
inline constexpr const char* kNSBundleInterfaceResourceFormatKey = "InterfaceResourceFormat";

class NSBundle : public NSObject {
public:
    std::string className() const override { return "NSBundle"; }

    /// Opens the bundle at `path`. A missing folder, a missing or unreadable Info.plist, or one without
    /// CFBundleIdentifier gives an empty reference and, when `error` is given, a message naming the file.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path, std::string* error = nullptr);

    /// A value of the information property list, or nothing.
    std::optional<std::string> objectForInfoDictionaryKey(const std::string& key) const;
    std::string bundleIdentifier() const;
    /// The path of the executable, or "" when the Info.plist names none.
    std::string executablePath() const;
    std::string principalClassName() const;
    std::string resourcePath() const;

    /// The text of `key` in the user's language from the bundle's strings (gettext domain = bundle identifier,
    /// bound to the bundle's own locale folder); `value` when there is no entry (the key when `value` is empty);
    /// `table` names a table and must be empty: the default table is the only one.
    std::string localizedStringForKey(const std::string& key, const std::string& value, const std::string& table) const;

    /// Builds the interface resource `name` and connects it to `owner`: outlets set on the owner by name, actions
    /// and delegates to the owner or to objects of the resource. Returns false, with a message naming the file
    /// (and line, for a syntax error) in `*error`, when the resource is missing or malformed; nothing is connected
    /// then. The built objects are returned in `*topLevelObjects` when given.
    bool loadNibNamed(const std::string& name, const id& owner, std::vector<id>* topLevelObjects = nullptr,
                      std::string* error = nullptr) const;

    /// The message of the last interface resource that failed to load (naming its file), "" after a success.
    const std::string& lastNibLoadError() const { return lastNibError_; }

private:
    std::string path_;
    mutable std::string lastNibError_;
    std::map<std::string, std::string> info_;
};

/// Sets the process's messages locale (LC_MESSAGES) from the environment (LC_ALL, LC_MESSAGES, LANG) and, when
/// that locale is not installed or is plain "C", falls back to C.UTF-8 so that LANGUAGE still selects the
/// translations; the other categories are left as they are (translations come as UTF-8 whatever the character
/// set, since every catalog is bound to UTF-8). It sets
/// LANGUAGE to the user's languages (LANGUAGE, else the first of LC_ALL, LC_MESSAGES, LANG) followed by "en", so a
/// language a bundle lacks falls back to English. Hosts call it once at start, before other threads run; calling
/// it again after the environment changed applies the new languages.
void NSBundleSetUpLocale();
