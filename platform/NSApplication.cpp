// The application service: alerts and modal runs through the installed presenter.
#include "platform/NSApplication.h"

#include "platform/NSWindow.h"

NSApplication& NSApplication::sharedApplication() {
    static NSApplication app;
    return app;
}

void NSApplication::setPresenter(std::shared_ptr<NSApplicationPresenter> presenter) {
    presenter_ = std::move(presenter);
}

long NSApplication::runModalForWindow(const std::shared_ptr<NSWindow>& window) {
    if (!window) return NSModalResponseAbort;
    auto previous = modalWindow_;
    modalWindow_ = window;
    window->makeKeyAndOrderFront(nullptr);
    if (presenter_) {
        presenter_->runModal(window);
    }
    if (modalWindow_ == window) window->close();  // a presenter that gave up, or none: the window closes
    if (modalWindow_ == window) modalWindow_ = previous;
    return NSModalResponseAbort;
}

void NSApplication::abortModal() { modalWindow_.reset(); }

int NSApplication::runCriticalAlert(const std::string& title, const std::string& message, const std::string& button) {
    std::optional<NSAlertKeys> keys = takeNextAlertKeys();
    if (!presenter_) return NSAlertDefaultReturn;
    return presenter_->runCriticalAlertWithKeys(keys, title, message, button);
}

int NSRunCriticalAlertPanel(const std::string& title, const std::string& message, const std::string& defaultButton,
                            const std::optional<std::string>&, const std::optional<std::string>&) {
    return NSApplication::sharedApplication().runCriticalAlert(title, message, defaultButton);
}
