// Prints alerts as JSON lines and runs modal windows on the script's next lines.
#include "host/HostPresenter.h"

#include "platform/NSWindow.h"

// Answers an alert at once, without waiting for a script line, and runs a modal window as a nested
// loop that takes lines from source_ itself.
int HostPresenter::runCriticalAlert(const NSAlertShown& alert) {
    HostJSON fields;
    fields["main"] = alert.keys ? HostJSON(alert.keys->main) : HostJSON(nullptr);
    fields["sub"] = alert.keys ? HostJSON(alert.keys->sub) : HostJSON(nullptr);
    fields["title"] = alert.title;
    fields["message"] = alert.message;
    fields["button"] = alert.defaultButton;
    HostJSON line;
    line["alert"] = fields;
    out_.line(line);
    return NSAlertDefaultReturn;
}

void HostPresenter::runModal(const std::shared_ptr<NSWindow>& window) {
    if (!window) return;
    auto& app = NSApplication::sharedApplication();
    // Tested again before each line, because the line just handled may have closed the window, as
    // the close verb does; the next line is then left in the source.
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
