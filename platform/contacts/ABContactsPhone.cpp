// International numbers in the dialing form of the person's region, by the phone-number library's metadata.
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>

#include "platform/NSString.h"
#include "platform/contacts/ABContactsParts.h"

namespace {

constexpr std::size_t kMaxDialledLength = 20;  // the longest fax number the panel takes
constexpr char kDialPause = ',';               // the dial symbol that makes the line pause

}  // namespace

ABDialingForm ABDialingFormFrom(const std::string& number, const std::string& region) {
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    const std::string trimmed = NSStringByTrimmingWhitespace(number);
    if (region.empty() || trimmed.empty() || trimmed.front() != '+') return {number, ""};
    PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    if (util->GetCountryCodeForRegion(region) == 0) return {number, ""};
    // A number with "+" that the library cannot read has no form to dial; as given, the panel refuses it.
    const ABDialingForm unreadable = {number, "the phone-number data cannot read it"};
    PhoneNumber parsed;
    if (util->Parse(trimmed, "ZZ", &parsed) != PhoneNumberUtil::NO_PARSING_ERROR) return unreadable;
    parsed.clear_extension();
    std::string dialled;
    util->FormatOutOfCountryCallingNumber(parsed, region, &dialled);
    if (dialled.empty()) return unreadable;
    // A region whose calls abroad take one of several prefixes (a carrier's) keeps the international form, which
    // no fax line dials: the person is told so.
    if (dialled.front() == '+') return {dialled, "calls abroad from " + region + " take a carrier's prefix"};
    // The library writes a wait for the second dial tone as "~"; a fax line waits with a pause.
    std::replace(dialled.begin(), dialled.end(), '~', kDialPause);
    // Some countries part the groups with "/" (SK) or "." (NC), which the number field refuses: a blank parts them.
    std::replace_if(
        dialled.begin(), dialled.end(), [](char c) { return c == '/' || c == '.'; }, ' ');
    if (dialled.size() > kMaxDialledLength)
        dialled.erase(std::remove(dialled.begin(), dialled.end(), ' '), dialled.end());
    return {dialled, ""};
}

int ABCountryCallingCode(const std::string& region) {
    if (region.empty()) return 0;
    return i18n::phonenumbers::PhoneNumberUtil::GetInstance()->GetCountryCodeForRegion(region);
}

std::string ABGlobalTelURI(const std::string& number, const std::string& region) {
    using i18n::phonenumbers::PhoneNumber;
    using i18n::phonenumbers::PhoneNumberUtil;
    if (region.empty() || number.empty()) return "";
    if (!std::all_of(number.begin(), number.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
        return "";
    PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
    PhoneNumber parsed;
    if (util->Parse(number, region, &parsed) != PhoneNumberUtil::NO_PARSING_ERROR) return "";
    if (!util->IsValidNumberForRegion(parsed, region)) return "";
    std::string uri;
    util->Format(parsed, PhoneNumberUtil::RFC3966, &uri);
    return uri;
}
