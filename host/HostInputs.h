// The files a host session opens on: the printer's PPD and the print settings the dialog starts from.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "host/HostPPD.h"
#include "platform/PMPrintSettings.h"

struct HostInputs {
    std::unique_ptr<HostPPD> ppd;
    PMPrintSettings settings;  ///< empty when no settings file was given
};

/// The name this program's messages begin with: the name it was started as ("pdehost", "sendfax-dialog").
const char* HostProgramName();

/// Opens the PPD at `ppdPath` and, when `settingsPath` is given, reads the print settings; on failure writes one
/// message naming the file (and line) to `err` and returns nothing.
std::optional<HostInputs> HostOpenInputs(const std::string& ppdPath, const std::optional<std::string>& settingsPath,
                                         std::ostream& err);
