// Makes panels the way the print dialog does, for the panel's tests.
#include "PanelFixture.h"

#include <gtest/gtest.h>

#include "MadeText.h"
#include "platform/NSBundle.h"
#include "platform/NSString.h"
#include "plugin/SendFaxPlugIn.h"
#include "plugin/SendFaxStrings.h"

// Builds a panel in a window for a test and gives helpers to read its keys and edit its fields.
// makePanel calls useBuiltBundle first, which returns at once when pluginBundle is already set.
// The read helpers fetch a KVValue by key and give nothing when it holds another type.
void useBuiltBundle() {
    if (pluginBundle) return;
    NSBundleSetUpLocale();
    std::string error;
    auto bundle = NSBundle::bundleWithPath(SF_TEST_BUNDLE_DIR, &error);
    ASSERT_TRUE(bundle) << error;
    auto plugIn = std::make_shared<SendFaxPDEPlugIn>();
    plugIn->initWithBundle(bundle);
}

ShownPanel makePanel(std::shared_ptr<FakeHost> host, bool show) {
    useBuiltBundle();
    ShownPanel out;
    out.host = host;
    out.panel = SendFaxPDE::initWithCallback(host);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value; the explicit
    // return below stops the work instead.
    EXPECT_TRUE(out.panel) << "the panel was refused";
    if (!out.panel) return out;
    auto view = out.panel->panelView();
    EXPECT_TRUE(view) << "the panel's view did not load";
    if (!view) return out;
    out.window = std::make_shared<NSWindow>();
    out.window->setContentView(view);
    // The view is in its window before willShow runs.
    if (show) out.panel->willShow();
    return out;
}

std::optional<std::string> readText(const NSObject& object, const std::string& key) {
    KVValue value = object.valueForKey(key);
    if (auto text = std::get_if<std::string>(&value)) return *text;
    return std::nullopt;
}

id readObject(const NSObject& object, const std::string& key) {
    KVValue value = object.valueForKey(key);
    if (auto held = std::get_if<id>(&value)) return *held;
    return nullptr;
}

std::optional<bool> readFlag(const NSObject& object, const std::string& key) {
    KVValue value = object.valueForKey(key);
    if (auto flag = std::get_if<bool>(&value)) return *flag;
    return std::nullopt;
}

void typeInto(const std::shared_ptr<NSTextField>& field, const std::string& text) {
    if (!field) return;
    // The selection is read again for every character, so each lands where the previous edit left
    // it; "12" makes two edits here and one in pasteInto.
    for (const auto& character : typedCharacters(text)) field->userReplaceCharacters(field->userSelection(), character);
}

void pasteInto(const std::shared_ptr<NSTextField>& field, const std::string& text) {
    if (field) field->userReplaceCharacters(field->userSelection(), text);
}
