// Makes panels the way the print dialog does: bundle set up, panel constructed, view loaded into a window.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "FakeHost.h"
#include "SendFaxPDETestPeer.h"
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

/// The text field `key` of `object`, read by name; nothing when it is absent or not a text.
std::optional<std::string> readText(const NSObject& object, const std::string& key);
/// The object field `key` of `object`, read by name; empty when it is absent or not an object.
id readObject(const NSObject& object, const std::string& key);
/// The yes-or-no field `key` of `object`, read by name; nothing when it is absent or not a flag.
std::optional<bool> readFlag(const NSObject& object, const std::string& key);

/// A person types `text` into `field` one character at a time at the insertion point.
void typeInto(const std::shared_ptr<NSTextField>& field, const std::string& text);
/// A person pastes `text` at the insertion point in one edit.
void pasteInto(const std::shared_ptr<NSTextField>& field, const std::string& text);
