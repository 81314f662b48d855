// Opening the PPD and the print settings a host session starts from.
#include "host/HostInputs.h"

#include <cerrno>

// Loads the PPD first and then the optional settings, writing messages that begin with the
// program's name. Either failure returns nothing, so a caller that gets inputs has an open PPD.
const char* HostProgramName() { return program_invocation_short_name; }

std::optional<HostInputs> HostOpenInputs(const std::string& ppdPath, const std::optional<std::string>& settingsPath,
                                         std::ostream& err) {
    HostInputs inputs;
    std::string error;
    inputs.ppd = HostPPD::open(ppdPath, &error);
    if (!inputs.ppd) {
        err << HostProgramName() << ": cannot read the PPD: " << error << "\n";
        return std::nullopt;
    }
    if (settingsPath) {
        PMFileResult read = PMPrintSettingsReadFile(*settingsPath, &inputs.settings);
        // A read that reports success but leaves no settings object also fails, so a given path
        // guarantees non-null settings to the caller.
        if (!read.ok || !inputs.settings) {
            err << HostProgramName()
                << ": cannot read the print settings: " << (read.message.empty() ? *settingsPath : read.message)
                << "\n";
            return std::nullopt;
        }
        for (const std::string& warning : read.warnings) err << HostProgramName() << ": " << warning << "\n";
    }
    return inputs;
}
