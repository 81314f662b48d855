// Prints alerts as JSON lines and runs modal windows on the script's next lines.
#include "host/HostPresenter.h"

#include "platform/NSWindow.h"

int HostPresenter::runCriticalAlert(const std::string& title, const std::string& message,
                                    const std::string& defaultButton) {
    return runCriticalAlertWithKeys(NSApplication::sharedApplication().takeNextAlertKeys(), title, message,
                                    defaultButton);
}

int HostPresenter::runCriticalAlertWithKeys(const std::optional<NSAlertKeys>& keys, const std::string& title,
                                            const std::string& message, const std::string& defaultButton) {
    HostJSON alert;
    alert["main"] = keys ? HostJSON(keys->main) : HostJSON(nullptr);
    alert["sub"] = keys ? HostJSON(keys->sub) : HostJSON(nullptr);
    alert["title"] = title;
    alert["message"] = message;
    alert["button"] = defaultButton;
    HostJSON line;
    line["alert"] = alert;
    out_.line(line);
    return NSAlertDefaultReturn;
}

void HostPresenter::runModal(const std::shared_ptr<NSWindow>& window) {
    if (!window) return;
    auto& app = NSApplication::sharedApplication();
    while (app.modalWindow() == window) {
        std::optional<HostScriptLine> line = source_ ? source_->next() : std::nullopt;
        if (!line) {
            window->close();
            if (app.modalWindow() == window) app.abortModal();
            break;
        }
        if (handler_) {
            handler_(*line, window);
        } else {
            out_.error("no modal window commands", line->number);
        }
    }
}
