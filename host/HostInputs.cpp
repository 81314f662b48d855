// Opening the PPD and the print settings a host session starts from.
#include "host/HostInputs.h"

std::optional<HostInputs> HostOpenInputs(const std::string& ppdPath, const std::optional<std::string>& settingsPath,
                                         std::ostream& err) {
    HostInputs inputs;
    std::string error;
    inputs.ppd = HostPPD::open(ppdPath, &error);
    if (!inputs.ppd) {
        err << "pdehost: cannot read the PPD: " << error << "\n";
        return std::nullopt;
    }
    if (settingsPath) {
        PMFileResult read = PMPrintSettingsReadFile(*settingsPath, &inputs.settings);
        if (!read.ok || !inputs.settings) {
            err << "pdehost: cannot read the print settings: " << (read.message.empty() ? *settingsPath : read.message)
                << "\n";
            return std::nullopt;
        }
        for (const std::string& warning : read.warnings) err << "pdehost: " << warning << "\n";
    }
    return inputs;
}
