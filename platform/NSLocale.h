// The user's locale as the environment names it: the first locale variable that is set, and the parts of a
// locale name (language and territory) that the address book's collation and dialing region are chosen by.
#pragma once

#include <initializer_list>
#include <string>

/// The value of the first of `variables` that is set and not empty; "" when none is.
std::string NSLocaleNameFromEnvironment(std::initializer_list<const char*> variables);

/// The territory of a locale name as an upper-case ISO country code ("de_DE.UTF-8@euro" gives "DE"); "" for a
/// name without one ("de", "C.UTF-8", "POSIX", "") or with one that is not two ASCII letters.
std::string NSLocaleTerritory(const std::string& name);

/// The language and territory of a locale name in ICU's form ("de_DE.UTF-8@euro" gives "de_DE", "sv" gives
/// "sv"); "" for the plain C and POSIX locales and for a name that does not start with a language.
std::string NSLocaleLanguageAndTerritory(const std::string& name);
