// The `record` command of pdehost: reads a print-settings file (or an outbox's record.plist), shows its fax job
// record, lists every invariant it breaks and, with --ipp, the IPP FaxOut attributes it maps to.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/HostOptions.h"

/// What `pdehost record` was asked to do.
struct HostRecordOptions {
    std::string path;                   ///< the settings file
    bool json = false;                  ///< JSON Lines instead of text
    bool ipp = false;                   ///< show the IPP FaxOut attributes
    std::optional<std::string> region;  ///< the country local numbers are dialled in ("JP" or "81"), as given
    std::string phoneContext;           ///< the region's calling code ("+81"), set by HostParseRecordOptions
    /// The region's ISO country code ("JP") when --region named a country, so --ipp can write numbers in global
    /// form; "" for a calling code. Set by HostParseRecordOptions.
    std::string regionCode;
};

/// The exit status of a record that breaks an invariant.
inline constexpr int kHostRecordInvalidStatus = 3;
/// The exit status of a valid record that --ipp cannot map to IPP FaxOut attributes (the message says why).
inline constexpr int kHostRecordNoIPPStatus = 5;

/// The options of `record`, in the order --help lists them.
const HostOptionTable<HostRecordOptions>& HostRecordOptionTable();

/// Parses the arguments after `record`: one FILE and the options. False with a message in `*error` for an unknown
/// option, no file or a second one, --ipp without --region, or a --region that is neither an ISO country code the
/// phone-number data knows nor a calling code.
bool HostParseRecordOptions(const std::vector<std::string>& args, HostRecordOptions* options, std::string* error);

/// Shows the record on `out` (messages on `err`). Returns 0 for a valid record, 1 when the file cannot be read
/// as print settings (message naming the file), 3 when an invariant is broken (each listed), 5 when --ipp was
/// asked for and the valid record cannot be mapped (the reason shown).
int HostShowRecord(const HostRecordOptions& options, std::ostream& out, std::ostream& err);
