// The bundle's principal class and its registration when the bundle's executable is loaded.
#include "plugin/SendFaxPlugIn.h"

#include "platform/AddressBook.h"
#include "plugin/SendFaxPDE.h"
#include "plugin/SendFaxStrings.h"

bool SendFaxPDEPlugIn::initWithBundle(const std::shared_ptr<NSBundle>& bundle) {
    if (!pluginBundle && bundle) pluginBundle = bundle;
    // The person's contacts file lives in the product's own per-user data folder.
    ABAddressBook::setUserFolderName(kSendFaxDataFolder);
    return true;
}

PDEPanelList SendFaxPDEPlugIn::PDEPanelsForType(const std::string& type, const id& hostInfo) {
    std::vector<std::shared_ptr<PDEPanel>> panels;
    if (type != kPrintDialogPDEType) return panels;
    auto panel = SendFaxPDE::initWithCallback(as<PDEPluginCallback>(hostInfo));
    if (!panel) return std::nullopt;
    panels.push_back(panel);
    return panels;
}

namespace {
// Makes the principal class known by name while the executable is loaded.
struct RegisterPlugInClass {
    RegisterPlugInClass() {
        NSRegisterClass("SendFaxPDEPlugIn", [] { return std::make_shared<SendFaxPDEPlugIn>(); });
    }
    ~RegisterPlugInClass() { NSUnregisterClass("SendFaxPDEPlugIn"); }
} registerPlugInClass;
}  // namespace
