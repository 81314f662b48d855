// The reason libcups gives for a failed request, worded in English as every message of the hosts is.
#pragma once

#include <cups/ipp.h>

#include <string>

/// The reason of libcups's last failure on the calling thread, in English whatever the messages locale (see
/// HostCupsReason); "no reason given" when libcups has none.
std::string HostCupsLastReason();

/// The English wording of libcups's reason `text` for the IPP status `status`, libcups wording its own texts in
/// `language` (as cupsLangDefault names it): a system error's text (strerror's in the calling thread's locale, as
/// libcups words a failed connection) becomes the system's English one; another text is kept when that language
/// is English ("C", "POSIX", "en..."), else the status is said in words with its name ("not found
/// (client-error-not-found)"); an empty text gives "no reason given".
std::string HostCupsReason(ipp_status_t status, const std::string& text, const std::string& language);
