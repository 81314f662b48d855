// Bundles: opening a bundle folder by its Info.plist, the paths of its executable and resources, its localized
// strings through gettext, and the process's locale set-up that decides the user's language.
//
// How the language is chosen (checked against glibc 2.36 with catalogs built by msgfmt):
// - gettext honours LANGUAGE when the messages locale is C.UTF-8, but ignores it in the plain "C"/"POSIX"
//   locale, and a program that never calls setlocale is in "C": there LANGUAGE=de gives no German.
// - When LANG (or LC_ALL, LC_MESSAGES) names a locale that is not installed, setlocale(LC_MESSAGES, "") fails
//   and the messages locale stays "C"; falling back to C.UTF-8 makes LANGUAGE work again, but the language that LANG named
//   is then lost, because gettext takes the language from LANGUAGE or the locale's name ("C.UTF-8").
// - gettext looks only at the languages it is given: with LANGUAGE=fr and no French catalog it answers the
//   key; it does not go on to English by itself.
// - Translations once found are cached; a change of LANGUAGE is seen only once gettext's catalog counter
//   moves. setlocale moves it only when the locale really changes (not for the same name again, not when it
//   fails), so the set-up moves it itself, as the gettext manual shows for changing the language at run time.
// So NSBundleSetUpLocale makes the choice explicit: it falls back to C.UTF-8 where needed (for LC_MESSAGES also
// when the locale is "C"), and sets LANGUAGE to the user's languages (LANGUAGE, else the first of LC_ALL,
// LC_MESSAGES, LANG) followed by "en", the development language. A language the bundle lacks then falls back
// to the "en" catalog, and without one to the caller's fallback text. Calling it again after changing the
// environment applies the new languages.
#include "platform/NSBundle.h"
#include "platform/FileAccess.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <libintl.h>
#include <sys/stat.h>

#include "platform/PlistSupport.h"

extern "C" int _nl_msg_cat_cntr;  // gettext's catalog counter; cached translations of older values are dropped

namespace {

/// Binds `domain` to `directory` (UTF-8 output) unless it is bound there already; bundles of the same
/// identifier at another place bind it anew.
void bindDomain(const std::string& domain, const std::string& directory) {
    static std::mutex mutex;
    static std::map<std::string, std::string> bound;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = bound.find(domain);
    if (it != bound.end() && it->second == directory) return;
    bindtextdomain(domain.c_str(), directory.c_str());
    bind_textdomain_codeset(domain.c_str(), "UTF-8");
    bound[domain] = directory;
}

bool isPlainCLocale(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("C@", 0) == 0;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

/// The user's languages as a LANGUAGE list, ending with the development language "en".
std::string userLanguages() {
    std::vector<std::string> languages;
    std::string list = environment("LANGUAGE");
    if (list.empty()) {
        for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            std::string value = environment(variable);
            if (value.empty()) continue;
            if (!isPlainCLocale(value)) list = value;
            break;
        }
    }
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        std::string language = list.substr(start, colon - start);
        if (!language.empty()) languages.push_back(language);
        start = colon + 1;
    }
    bool hasEnglish = false;
    for (const std::string& language : languages) hasEnglish = hasEnglish || language == "en";
    if (!hasEnglish) languages.push_back("en");
    std::string joined;
    for (const std::string& language : languages) joined += (joined.empty() ? "" : ":") + language;
    return joined;
}

}  // namespace

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path, std::string* error) {
    if (error) error->clear();
    auto fail = [&](const std::string& message) -> std::shared_ptr<NSBundle> {
        if (error) *error = message;
        return nullptr;
    };
    if (path.empty()) return fail("(no path): no bundle folder given");
    std::string root = path;
    while (root.size() > 1 && root.back() == '/') root.pop_back();

    struct stat info {};
    if (::stat(root.c_str(), &info) != 0) return fail(root + ": " + FileAccess::systemReason(errno));
    if (!S_ISDIR(info.st_mode)) return fail(root + ": not a folder");

    const std::string infoPath = root + "/Contents/Info.plist";
    std::string text;
    std::string message;
    if (!FileAccess::readWholeFile(infoPath, FileAccess::kSettingsLimit, text, message)) return fail(message);
    sfplist::PlistPtr plist = sfplist::parseXML(text, infoPath, message);
    if (!plist) return fail(message);
    if (plist_get_node_type(plist.get()) != PLIST_DICT) {
        return fail(infoPath + ": the root is " + sfplist::describe(plist.get()) + ", expected a dictionary");
    }

    auto bundle = std::make_shared<NSBundle>();
    bundle->path_ = root;
    sfplist::forEachEntry(plist.get(), [&](const std::string& key, void* node) {
        std::string value;
        if (!key.empty() && sfplist::stringValue(node, value)) bundle->info_[key] = std::move(value);
        return true;
    });
    if (bundle->bundleIdentifier().empty()) return fail(infoPath + ": no CFBundleIdentifier");
    return bundle;
}

std::optional<std::string> NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    auto it = info_.find(key);
    if (it == info_.end()) return std::nullopt;
    return it->second;
}

std::string NSBundle::bundleIdentifier() const { return objectForInfoDictionaryKey("CFBundleIdentifier").value_or(""); }

std::string NSBundle::executablePath() const {
    std::string executable = objectForInfoDictionaryKey("CFBundleExecutable").value_or("");
    if (executable.empty()) return "";
    return path_ + "/Contents/Linux/" + executable;
}

std::string NSBundle::principalClassName() const { return objectForInfoDictionaryKey("NSPrincipalClass").value_or(""); }

std::string NSBundle::resourcePath() const { return path_ + "/Contents/Resources"; }

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& table) const {
    // gettext("") would answer the catalog's header, so an empty key is never looked up.
    if (key.empty()) return value;
    const std::string fallback = value.empty() ? key : value;
    if (!table.empty()) return fallback;
    const std::string domain = bundleIdentifier();
    if (domain.empty()) return fallback;
    bindDomain(domain, resourcePath() + "/locale");
    const char* text = dgettext(domain.c_str(), key.c_str());
    if (!text || text == key.c_str()) return fallback;
    return text;
}

void NSBundleSetUpLocale() {
    ::setenv("LANGUAGE", userLanguages().c_str(), 1);
    // Only the category the system reads comes from the environment: LC_MESSAGES (the language). gettext answers
    // in UTF-8 whatever LC_CTYPE says, because every catalog is bound to UTF-8 (bindDomain), and nothing else
    // here depends on the character set; so start-up loads no locale data that nothing reads (the character
    // set's tables alone are 128 KB). A host that wants the other categories, as GTK does, sets them itself.
    const char* messages = std::setlocale(LC_MESSAGES, "");
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0) {
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
    // Numbers in PPDs, property lists and JSON lines are always written and read with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    ++_nl_msg_cat_cntr;
}
