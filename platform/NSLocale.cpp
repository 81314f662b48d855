// Locale names read from the environment and split into language and territory.
#include "platform/NSLocale.h"

#include <cctype>
#include <cstdlib>

namespace {

// isalpha is undefined for negative values, which a non-ASCII byte in a plain char can be, hence
// the cast.
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The language_TERRITORY part of a name: up to the first ".", "@" or ":".
std::string withoutCodesetAndModifier(const std::string& name) {
    // Cutting at ":" as well reduces a list such as "de:fr" to its first entry, "de".
    const std::size_t end = name.find_first_of(".@:");
    return end == std::string::npos ? name : name.substr(0, end);
}

}  // namespace

std::string NSLocaleNameFromEnvironment(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        const char* value = variable ? std::getenv(variable) : nullptr;
        // A variable that is set but empty counts as unset, so the search goes on to the next one.
        if (value && value[0] != '\0') return value;
    }
    return "";
}

std::string NSLocaleTerritory(const std::string& name) {
    const std::string base = withoutCodesetAndModifier(name);
    const std::size_t underscore = base.find('_');
    if (underscore == std::string::npos || underscore == 0) return "";
    const std::string territory = base.substr(underscore + 1);
    // The length test comes first, so both index reads stay in range; "es_419" has a
    // three-character territory and gives "".
    if (territory.size() != 2 || !isLetter(territory[0]) || !isLetter(territory[1])) return "";
    std::string code;
    for (char c : territory) code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

std::string NSLocaleLanguageAndTerritory(const std::string& name) {
    const std::string base = withoutCodesetAndModifier(name);
    // "C.UTF-8" has already been cut to "C" here, so it is refused too.
    if (base.empty() || base == "C" || base == "POSIX") return "";
    const std::size_t underscore = base.find('_');
    const std::string language = base.substr(0, underscore);
    if (language.size() < 2 || language.size() > 3) return "";
    for (char c : language)
        if (!isLetter(c)) return "";
    std::string out;
    for (char c : language) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string territory = NSLocaleTerritory(name);
    // An unusable territory is dropped without losing the language: "es_419" gives "es".
    return territory.empty() ? out : out + "_" + territory;
}
