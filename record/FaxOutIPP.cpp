// Maps a fax job record's destinations to IPP FaxOut's destination-uris: global tel: URIs where the number's
// region is known, local ones in the phone context of the caller's country otherwise.
#include "record/FaxOutIPP.h"

#include "record/RecordKeys.h"

namespace jobrecord {

std::optional<std::string> phoneContextOfRegion(const std::string& text) {
    std::string digits = !text.empty() && text[0] == '+' ? text.substr(1) : text;
    // "81" and "+81" both give "+81". A lone "+" leaves nothing to check, and "+0" and "1234" are
    // refused, the first for its zero and the second for its length.
    if (digits.empty() || digits.size() > 3 || digits[0] == '0') return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    return "+" + digits;
}

std::optional<std::string> telURIOfDialingForm(const std::string& number, const std::string& phoneContext) {
    // The loop below escapes nothing but "#", so this check is what keeps other characters out of
    // the URI.
    if (!isDialingForm(number)) return std::nullopt;
    std::string uri = "tel:";
    for (char c : number) {
        // In a URI a bare "#" begins the fragment, so everything after it would be lost from the
        // number.
        if (c == '#')
            uri += "%23";
        else
            uri += c;
    }
    return uri + ";phone-context=" + phoneContext;
}

FaxOutExport faxOutDestinations(const FaxJobRecord& record, const std::string& phoneContext,
                                const GlobalTelURI& global) {
    FaxOutExport out;
    // Both fields stay empty here, so a caller tells this result from a refusal by the empty
    // error.
    if (!record.isFax() || !record.dialing) return out;
    const std::vector<std::string>& dialing = *record.dialing;
    const bool entered = record.entered && record.entered->size() == dialing.size();
    for (std::size_t i = 0; i < dialing.size(); ++i) {
        const std::string which = "number " + std::to_string(i + 1) + " (" + dialing[i] + ")";
        // The order matters: `entered` is false when the list is absent or differs in length,
        // which keeps it from being indexed.
        if (!entered || dialingFormOf((*record.entered)[i]) != dialing[i]) {
            out.error = which + ": its number as entered (" + std::string(kFaxKeyPresetFaxArray) +
                        ") is not there, so a pause cannot be told from a separator";
            break;
        }
        if ((*record.entered)[i].find(',') != std::string::npos) {
            out.error = which +
                        " holds a pause (\",\"), which a tel: URI cannot carry; the record does not say what "
                        "is dialled before the number (pre-dial-string) and what after it (post-dial-string)";
            break;
        }
        // An empty std::function tests false, so without a resolver each number goes straight to
        // the local form.
        std::string uri = global ? global(dialing[i]) : "";
        if (uri.empty()) uri = telURIOfDialingForm(dialing[i], phoneContext).value_or("");
        if (uri.empty()) {
            out.error = which + " is not in dialing form";
            break;
        }
        // This counts the finished URI, so an escaped "#" takes three octets and the phone context
        // counts too; 1023 passes and 1024 does not.
        if (uri.size() > kIPPURIOctets) {
            out.error = which + ": its tel: URI takes " + std::to_string(uri.size()) + " octets, more than the " +
                        std::to_string(kIPPURIOctets) + " of an IPP uri";
            break;
        }
        out.destinations.push_back({uri});
    }
    // All or nothing: if the third number is refused, the two already converted are dropped as
    // well.
    if (!out.error.empty()) out.destinations.clear();
    return out;
}

}  // namespace jobrecord
