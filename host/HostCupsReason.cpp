// The reason libcups gives for a failed request, worded in English: libcups translates its own texts and the
// scheduler's into the language of the messages locale, and the system's reasons come from strerror.
#include "host/HostCupsReason.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstring>

#include "platform/FileAccess.h"

namespace {

/// The highest error number looked for in a reason.
constexpr int kLastSystemError = 255;

/// Whether libcups words its texts in English in `language`.
bool isEnglish(const std::string& language) {
    return language.empty() || language == "C" || language == "POSIX" || language.rfind("en", 0) == 0;
}

/// The error number whose strerror text, in the calling thread's locale, is `text`; 0 when none is.
int systemErrorOf(const std::string& text) {
    for (int code = 1; code <= kLastSystemError; ++code)
        if (text == std::strerror(code)) return code;
    return 0;
}

/// The status in words and by its name: "not accepting jobs (client-error-not-accepting-jobs)".
std::string statusInWords(ipp_status_t status) {
    const std::string name = ippErrorString(status);
    std::string words = name;
    for (const char* kind : {"client-error-", "server-error-", "successful-"}) {
        if (words.rfind(kind, 0) == 0) {
            words.erase(0, std::strlen(kind));
            break;
        }
    }
    if (words == name) return name;
    std::replace(words.begin(), words.end(), '-', ' ');
    return words + " (" + name + ")";
}

}  // namespace

std::string HostCupsReason(ipp_status_t status, const std::string& text, const std::string& language) {
    if (text.empty()) return "no reason given";
    if (int code = systemErrorOf(text)) return FileAccess::systemReason(code);
    return isEnglish(language) ? text : statusInWords(status);
}

std::string HostCupsLastReason() {
    const char* text = cupsLastErrorString();
    const cups_lang_t* language = cupsLangDefault();
    return HostCupsReason(cupsLastError(), text ? text : "", language ? language->language : "");
}
