// The bundle's principal class: keeps the plug-in's bundle and makes one send-fax panel per Print dialog.
#pragma once

#include <memory>
#include <string>

#include "platform/PDEPlugIn.h"

/// The folder of the per-user data folder ($XDG_DATA_HOME) that holds the person's contacts file.
inline constexpr const char* kSendFaxDataFolder = "sendfax";

class SendFaxPDEPlugIn : public PDEPlugIn {
public:
    std::string className() const override { return "SendFaxPDEPlugIn"; }

    /// Keeps `bundle` in pluginBundle when that is still empty (an absent bundle is not kept); always YES.
    bool initWithBundle(const std::shared_ptr<NSBundle>& bundle) override;

    /// One panel for the Print dialog's type (exact comparison), the empty list for any other type, and no list
    /// at all when the panel refuses the host or its printer.
    PDEPanelList PDEPanelsForType(const std::string& type, const id& hostInfo) override;
};
