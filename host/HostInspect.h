// The `inspect` command of pdehost: a read-only, human-readable account of what the panel would do on a printer.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/HostOptions.h"

struct HostInspectOptions {
    std::string ppdPath;
    std::string bundlePath;
    std::optional<std::string> settingsPath;
};

/// The options of `inspect`, in the order --help lists them.
const HostOptionTable<HostInspectOptions>& HostInspectOptionTable();

/// Parses the arguments after `inspect` (--ppd FILE required, --settings FILE, --bundle DIR); false with a
/// message in `*error` for an unknown or incomplete option or a missing --ppd.
bool HostParseInspectOptions(const std::vector<std::string>& args, HostInspectOptions* options, std::string* error);

/// Prints on `out` whether a panel is made and why not, the QVOutput choices, the model class, the paper limits
/// of the marked page size, the secure-print state and the settings' fax record. Writes no file. Returns 1 (with
/// a message naming the file on `err`) when the PPD, the settings file or the bundle cannot be read, else 0.
int HostInspect(const HostInspectOptions& options, std::ostream& out, std::ostream& err);
