// The scripted host's presenter: alerts become JSON lines answered with their only button, and a modal window
// (the address-book picker) runs on the next script lines until it closes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/HostLineWriter.h"
#include "platform/NSApplication.h"

class NSWindow;

/// One line of a script with its 1-based number.
struct HostScriptLine {
    int number = 0;
    std::string text;
};

/// Where the next script line comes from; comment and empty lines are never handed out.
class HostLineSource {
public:
    virtual ~HostLineSource() = default;
    /// The next line to run, or nothing at the end of the script.
    virtual std::optional<HostScriptLine> next() = 0;
};

class HostPresenter : public NSApplicationPresenter {
public:
    /// Runs one script line while `window` is the modal window.
    using ModalHandler = std::function<void(const HostScriptLine&, const std::shared_ptr<NSWindow>&)>;

    explicit HostPresenter(HostLineWriter& out) : out_(out) {}

    /// The script lines a modal run reads; without a source a modal window is closed at once.
    void setLineSource(HostLineSource* source) { source_ = source; }
    /// What runs the lines of a modal run; without a handler they are reported as errors.
    void setModalHandler(ModalHandler handler) { handler_ = std::move(handler); }

    /// Writes {"alert":{"main","sub","title","message","button"}} (keys null when the raiser named none) and
    /// presses the default button.
    int runCriticalAlert(const NSAlertShown& alert) override;
    /// Hands script lines to the modal handler while `window` stays the modal window; at the end of the script
    /// the window is closed (and the run ended if closing did not end it). An absent window returns at once.
    void runModal(const std::shared_ptr<NSWindow>& window) override;

private:
    HostLineWriter& out_;
    HostLineSource* source_ = nullptr;
    ModalHandler handler_;
};
