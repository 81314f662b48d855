// Makes panels the way the print dialog does: bundle set up, panel constructed, view loaded into a window.
#pragma once

#include <memory>
#include <string>

#include "FakeHost.h"
#include "platform/NSWindow.h"
#include "plugin/SendFaxPDE.h"

/// Sets pluginBundle to the built bundle once per process (English texts unless LANGUAGE says otherwise).
void useBuiltBundle();

struct ShownPanel {
    std::shared_ptr<FakeHost> host;
    std::shared_ptr<SendFaxPDE> panel;
    std::shared_ptr<NSWindow> window;
};

/// A panel on `host`: constructed, its view loaded into a window and, when `show` is true, shown (willShow).
/// Fails the current test (and returns an empty panel) when construction or the view load fails.
ShownPanel makePanel(std::shared_ptr<FakeHost> host, bool show = true);

/// A person types `text` into `field` one character at a time at the insertion point.
void typeInto(const std::shared_ptr<NSTextField>& field, const std::string& text);
/// A person pastes `text` at the insertion point in one edit.
void pasteInto(const std::shared_ptr<NSTextField>& field, const std::string& text);
