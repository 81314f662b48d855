// Maps a fax job record's destinations to IPP FaxOut's destination-uris: tel: URIs of local numbers with the
// phone context of the caller's country.
#include "record/FaxOutIPP.h"

namespace jobrecord {

std::optional<std::string> phoneContextOfRegion(const std::string& text) {
    std::string digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 3 || digits[0] == '0') return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return "+" + digits;
}

std::optional<std::string> telURIOfDialingForm(const std::string& number, const std::string& phoneContext) {
    if (!isDialingForm(number)) return std::nullopt;
    std::string uri = "tel:";
    for (char c : number) {
        if (c == '#')
            uri += "%23";
        else
            uri += c;
    }
    return uri + ";phone-context=" + phoneContext;
}

std::vector<FaxOutDestination> faxOutDestinations(const FaxJobRecord& record, const std::string& phoneContext) {
    std::vector<FaxOutDestination> out;
    if (!record.isFax() || !record.dialing) return out;
    for (std::size_t i = 0; i < record.dialing->size(); ++i) {
        std::optional<std::string> uri = telURIOfDialingForm((*record.dialing)[i], phoneContext);
        if (!uri) continue;
        std::string name = record.names && i < record.names->size() ? (*record.names)[i] : "";
        out.push_back({*uri, name});
    }
    return out;
}

}  // namespace jobrecord
