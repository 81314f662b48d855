// A fax job's options as CUPS job options (the calls, their pacing, the resolution and the cover page): their
// names, defaults and the values each takes, shared by the hosts that pass them and the backend that reads them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jobrecord {

/// The most bytes a cover page's text or a destination's name given to the fax server may hold.
inline constexpr std::size_t kFaxTextMaxBytes = 250;

/// A job's fax options; each field holds its documented default until an option sets it.
struct FaxOptions {
    int retries = 2;           ///< number-of-retries: calls after the first, 0..20
    int retryInterval = 300;   ///< retry-interval: seconds between calls to one number, 0..86400
    int retryTimeOut = 3600;   ///< retry-time-out: seconds after which the fax server gives a number up, 60..86400
    bool fine = true;          ///< fax-resolution: "fine" (196 lines/inch) or "standard" (98)
    bool coverSheet = false;   ///< cover-sheet: "standard" (a cover page per destination) or "none"
    std::string coverFrom;     ///< cover-sheet-from: the sender shown on the cover page
    std::string coverSubject;  ///< cover-sheet-subject: its "Re:" line
    std::string coverMessage;  ///< cover-sheet-message: its comments
};

/// The names of the fax options, in the order the documentation lists them.
const std::vector<std::string_view>& faxOptionNames();

/// A whole decimal number of at most six digits in [low, high]; nothing for any other text.
std::optional<int> wholeNumber(std::string_view text, int low, int high);

/// Sets the option `name` to `value` in `options`. False, with "NAME=VALUE: reason" in `*error`, for a name that
/// is no fax option or a value it does not take (a number out of range, an unknown word, a text unsafeClientValue
/// refuses or longer than 250 bytes, a sender holding "<" or ">"); `options` is then unchanged.
bool setFaxOption(FaxOptions& options, std::string_view name, std::string_view value, std::string* error);

/// Reads "NAME=VALUE" as a person gives it on a command line and checks it with setFaxOption. False, with the
/// reason in `*error`, for text without "=" or a refused option.
bool parseFaxOptionArgument(std::string_view argument, std::string* name, std::string* value, std::string* error);

/// The fax options of a job's options as a backend receives them (argv[5], parsed by libcups); options that are no
/// fax options are ignored, absent ones keep their defaults. Nothing, with the reason in `*error`, when one of
/// them holds a value setFaxOption refuses.
std::optional<FaxOptions> readFaxOptions(std::string_view jobOptions, std::string* error);

/// Why `value` cannot be given to the fax server's client as one argument: it begins with "-" (the client would
/// read an option), begins or ends with a blank (the client and its protocol trim them), holds a control
/// character (the protocol is line based) or a double quote (the protocol's quoting), or is not valid UTF-8.
/// Empty when it can.
std::string unsafeClientValue(std::string_view value);

}  // namespace jobrecord
