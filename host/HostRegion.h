// The one check of a --region value, for every program that takes one: a country of the phone-number library's
// data, by its ISO 3166-1 alpha-2 code.
#pragma once

#include <string>

/// Checks `region` as a --region value: two ASCII letters (any case) that name a country of the phone-number
/// library's data. True with the code upper-cased in `*code` and the country's calling code in `*callingCode`
/// (either may be null); false with a message that names the value in `*error` for anything else ("UK" included:
/// the code is "GB"), also when the library's module cannot be loaded.
bool HostCheckRegion(const std::string& region, std::string* code, int* callingCode, std::string* error);
