// The panel's address-book button: the picker controller made once and kept, its window run modally.
#include "destinations/AddressPanelController.h"
#include "platform/NSApplication.h"
#include "plugin/SendFaxPDE.h"

// Without a window (the resource cannot be loaded) the button does nothing; otherwise this returns when the
// picker's window has closed, with the window ordered out.
void SendFaxPDE::pushAddressBoookButton(const id&) {
    if (!addressPanelController) addressPanelController = std::make_shared<AddressPanelController>();
    std::shared_ptr<NSWindow> window = addressPanelController->window();
    if (!window) return;
    NSApplication::sharedApplication().runModalForWindow(window);
    window->orderOut(nullptr);
}
