// The IPP FaxOut job attributes a fax job record maps to, so a queue that speaks IPP FaxOut can be given the job.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "record/RecordCheck.h"

namespace jobrecord {

/// One member of `destination-uris`.
struct FaxOutDestination {
    std::string uri;   ///< destination-uri: an RFC 3966 tel: URI
    std::string name;  ///< destination-name
};

/// The country calling code in `text` ("81" or "+81": 1 to 3 digits, no leading zero) as "+81"; nothing else.
std::optional<std::string> phoneContextOfRegion(const std::string& text);

/// The tel: URI of a number in dialing form, a local number in the context `phoneContext` ("+81"): "#" is
/// written "%23", "*", "-" and the digits stand as they are. Nothing for a number that is not in dialing form.
std::optional<std::string> telURIOfDialingForm(const std::string& number, const std::string& phoneContext);

/// The destination-uris of a fax record in the record's order; empty for a printer-mode record. Meant for
/// records without violations (every dialing form valid).
std::vector<FaxOutDestination> faxOutDestinations(const FaxJobRecord& record, const std::string& phoneContext);

}  // namespace jobrecord
