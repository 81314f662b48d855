// The optional localization keys of the next critical alert, so that presenters can report what was raised.
#include "platform/NSApplication.h"

#include <utility>

namespace {
/// The keys waiting for the next alert; the application object is one per process, and so are they.
std::optional<NSAlertKeys>& pendingAlertKeys() {
    static std::optional<NSAlertKeys> keys;
    return keys;
}
}  // namespace

void NSApplication::setNextAlertKeys(std::string main, std::string sub) {
    pendingAlertKeys() = NSAlertKeys{std::move(main), std::move(sub)};
}

std::optional<NSAlertKeys> NSApplication::takeNextAlertKeys() {
    std::optional<NSAlertKeys> keys = std::move(pendingAlertKeys());
    pendingAlertKeys().reset();
    return keys;
}

void NSApplication::clearNextAlertKeys() { pendingAlertKeys().reset(); }
