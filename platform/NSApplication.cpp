// The application service: alerts and modal runs through the installed presenter.
#include "platform/NSApplication.h"

#include <utility>

#include "platform/NSWindow.h"

// Runs windows modally and raises critical alerts through one shared application object, leaving
// the display to the installed presenter. A modal run records its window, tells observers, brings
// the window forward and then stays in the presenter until that returns. Both ways of ending a run
// go through one private step, which updates the recorded window before it notifies.
NSApplicationPresenter::~NSApplicationPresenter() = default;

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
    notify({.kind = NSChangeKind::ModalRunStarted, .subject = window});
    window->makeKeyAndOrderFront(nullptr);
    if (presenter_) {
        presenter_->runModal(window);
    }
    if (modalWindow_ == window) window->close();  // a presenter that gave up, or none: the window closes
    // Still recorded means that closing did not end the run through abortModal, so it ends here
    // and the window recorded before this run comes back.
    if (modalWindow_ == window) endModalRun(window, previous);
    return NSModalResponseAbort;
}

void NSApplication::abortModal() {
    // The local copy matters: endModalRun takes a reference and overwrites modalWindow_ before it
    // names the ended window to observers.
    if (auto window = modalWindow_) endModalRun(window, nullptr);
}

void NSApplication::endModalRun(const std::shared_ptr<NSWindow>& window, std::shared_ptr<NSWindow> next) {
    modalWindow_ = std::move(next);
    notify({.kind = NSChangeKind::ModalRunEnded, .subject = window});
}

int NSApplication::runCriticalAlert(const std::string& title, const std::string& message, const std::string& button,
                                    std::optional<NSAlertKeys> keys) {
    if (!presenter_) return NSAlertDefaultReturn;
    return presenter_->runCriticalAlert(NSAlertShown{title, message, button, std::move(keys)});
}

int NSRunCriticalAlertPanel(const std::string& title, const std::string& message, const std::string& defaultButton,
                            const std::optional<std::string>&, const std::optional<std::string>&,
                            const std::optional<NSAlertKeys>& keys) {
    return NSApplication::sharedApplication().runCriticalAlert(title, message, defaultButton, keys);
}
