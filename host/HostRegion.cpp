// The one check of a --region value: a country of the phone-number library's data.
#include "host/HostRegion.h"

#include "platform/ABContactsModule.h"
#include "platform/NSString.h"

// Upper-cases the value, checks that it is two ASCII letters, then asks the shared phone-number
// module for the country's calling code. A result of 0 or less counts as an unknown country. The
// outputs are written after the last check, so a failed call leaves `*code` and `*callingCode`
// untouched.
bool HostCheckRegion(const std::string& region, std::string* code, int* callingCode, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    std::string upper = region;
    // Plain ASCII arithmetic keeps the result independent of the locale: "jp" becomes "JP", and
    // other bytes stay for the letter check to refuse.
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const bool letters = upper.size() == 2 && upper[0] >= 'A' && upper[0] <= 'Z' && upper[1] >= 'A' && upper[1] <= 'Z';
    if (!letters)
        return fail("--region takes a two-letter country code (DE, US, ...), got \"" +
                    NSStringByEscapingControls(region) + "\"");
    std::string message;
    ABContactsModule* module = ABContactsModuleShared(&message);
    if (!module) return fail("--region " + upper + ": the phone-number data cannot be loaded: " + message);
    const int calling = module->countryCallingCode(upper);
    if (calling <= 0)
        return fail("--region " + upper +
                    " is not a country the phone-number data knows (an ISO 3166-1 code such as DE, GB or JP)");
    if (code) *code = upper;
    if (callingCode) *callingCode = calling;
    return true;
}
