// The application service: critical alerts and modal runs of windows, shown through a pluggable presenter
// (tests record and answer them; the hosts write them as JSON lines).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/NSObservable.h"

class NSWindow;

/// The localization keys an alert's title and message were looked up from, for presenters that report them.
struct NSAlertKeys {
    std::string main;
    std::string sub;
    bool operator==(const NSAlertKeys&) const = default;
};

/// One critical alert as raised: its texts, and the localization keys they were looked up from.
struct NSAlertShown {
    std::string title;
    std::string message;
    std::string defaultButton;
    /// The localization keys the texts came from; absent when the raiser named none.
    std::optional<NSAlertKeys> keys;
};

/// What shows alerts and runs modal windows. runModal returns when the modal run has been ended
/// (NSApplication::abortModal, usually from the window's closing) or when the presenter gives up, in which case
/// it closes the window itself first.
class NSApplicationPresenter {
public:
    /// Defined in the platform library, so that the vtable is one for the host and the bundle.
    virtual ~NSApplicationPresenter();
    /// Shows one critical alert (texts and keys together) and returns the index of the pressed button (1 for the
    /// default button).
    virtual int runCriticalAlert(const NSAlertShown& alert) = 0;
    virtual void runModal(const std::shared_ptr<NSWindow>& window) = 0;
};

constexpr long NSModalResponseAbort = -1001;
constexpr long NSAlertDefaultReturn = 1;

/// Tells ModalRunStarted and ModalRunEnded (the window as the change's subject).
class NSApplication : public NSObservable {
public:
    static NSApplication& sharedApplication();

    /// Installs the presenter; an empty one restores the default, which answers alerts with their default button
    /// and closes modal windows at once.
    void setPresenter(std::shared_ptr<NSApplicationPresenter> presenter);
    std::shared_ptr<NSApplicationPresenter> presenter() const { return presenter_; }

    /// Runs `window` modally until abortModal; an absent window returns NSModalResponseAbort at once.
    long runModalForWindow(const std::shared_ptr<NSWindow>& window);
    /// Ends the current modal run; without one it does nothing.
    void abortModal();
    /// The window of the modal run in progress, or empty.
    std::shared_ptr<NSWindow> modalWindow() const { return modalWindow_; }

    /// Shows a critical alert through the presenter, with the localization keys its texts came from when the
    /// raiser names them, and returns the pressed button (the default one without a presenter).
    int runCriticalAlert(const std::string& title, const std::string& message, const std::string& button,
                         std::optional<NSAlertKeys> keys = std::nullopt);

private:
    /// Ends the modal run of `window` (modalWindow() becomes `next`) and tells ModalRunEnded.
    void endModalRun(const std::shared_ptr<NSWindow>& window, std::shared_ptr<NSWindow> next);

    std::shared_ptr<NSApplicationPresenter> presenter_;
    std::shared_ptr<NSWindow> modalWindow_;
};

/// Shows a critical alert with a default button and optional alternate and other buttons, carrying the
/// localization keys of its texts when the raiser gives them (absent: none named); returns the pressed button's
/// index (NSAlertDefaultReturn for the default one).
int NSRunCriticalAlertPanel(const std::string& title, const std::string& message, const std::string& defaultButton,
                            const std::optional<std::string>& alternateButton = std::nullopt,
                            const std::optional<std::string>& otherButton = std::nullopt,
                            const std::optional<NSAlertKeys>& keys = std::nullopt);
