// The IPP FaxOut job attributes a fax job record maps to, so a queue that speaks IPP FaxOut can be given the job:
// the destination-uris collection of PWG 5100.15, each member a tel: URI of RFC 3966.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "record/RecordCheck.h"

namespace jobrecord {

/// The most octets an IPP uri value holds (RFC 8011), so the longest destination-uri.
inline constexpr std::size_t kIPPURIOctets = 1023;

/// One member of `destination-uris`. Only destination-uri is set: the collection defines no member for a
/// destination's name (the record's names are left out of the export), and a number with a pause is refused
/// rather than split into pre-dial-string and post-dial-string, since the record does not say which part is which.
struct FaxOutDestination {
    std::string uri;  ///< destination-uri: an RFC 3966 tel: URI, global where the number's region is known
};

/// The export of a record: its destination-uris in the record's order, or why it cannot be exported.
struct FaxOutExport {
    std::vector<FaxOutDestination> destinations;  ///< empty for a printer-mode record
    std::string error;  ///< why no destination-uris can be made, naming the number and the limit; "" when they can
};

/// Gives the global tel: URI of a number in dialing form ("tel:+81-3-5555-0100"), or "" when it has none.
using GlobalTelURI = std::function<std::string(const std::string& number)>;

/// The country calling code in `text` ("81" or "+81": 1 to 3 digits, no leading zero) as "+81"; nothing else.
std::optional<std::string> phoneContextOfRegion(const std::string& text);

/// The local tel: URI of a number in dialing form in the context `phoneContext` ("+81"): "#" is written "%23",
/// "*", "-" and the digits stand as they are. Nothing for a number that is not in dialing form.
std::optional<std::string> telURIOfDialingForm(const std::string& number, const std::string& phoneContext);

/// The destination-uris of a record without violations: for each number its global URI when `global` gives one
/// (absent: none does), else its local URI in `phoneContext`. Refused, with a message naming the number: a
/// number entered with a pause ("," in PresetSettings.faxarray; the dialing form writes it "-"), a record whose
/// entered numbers do not stand position by position for its dialing forms (a pause cannot then be told from a
/// separator), and a URI over kIPPURIOctets.
FaxOutExport faxOutDestinations(const FaxJobRecord& record, const std::string& phoneContext,
                                const GlobalTelURI& global = nullptr);

}  // namespace jobrecord
