// The keys the host drives exist on the panel, its picker's controller and its destination records.
#include <gtest/gtest.h>

#include <algorithm>

#include "destinations/AddressPanelController.h"
#include "destinations/NumController.h"
#include "host/HostPanelKeys.h"
#include "support/PanelFixture.h"
#include "support/TestPPD.h"

namespace {

// Searches the names the object itself lists, an exact match on the whole key. Asking valueForKey
// instead would not do, as the panel also gives values for names it does not list: the test of
// kPanelAnswers relies on that difference.
bool registered(const NSObject& object, const std::string& key) {
    const auto& keys = object.keyValueKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

TEST(HostPanelKeys, EveryKeyTheHostReadsIsRegisteredOnThePanel) {
    auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()), true);
    ASSERT_TRUE(shown.panel);
    for (const char* key : HostPanelKeys::kPanel) {
        EXPECT_TRUE(registered(*shown.panel, key)) << "got no key " << key << " on the panel, expected one";
        // Every control and the list exist once the view is loaded; the picker's controller only once it is used.
        if (std::string(key) == HostPanelKeys::kPickerController) continue;
        // A value comes back as a variant, so nothing can take two forms: a null object pointer,
        // which still holds the id alternative, or monostate. Both count as not held. A number or
        // flag counts as held whatever its value, so 0 passes.
        KVValue value = shown.panel->valueForKey(key);
        auto object = std::get_if<id>(&value);
        bool held = object ? *object != nullptr : !std::holds_alternative<std::monostate>(value);
        EXPECT_TRUE(held) << "got nothing under " << key << " on a shown panel, expected a value";
    }
}

TEST(HostPanelKeys, EveryAnswerTheHostAsksForIsGivenByThePanel) {
    auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()), false);
    ASSERT_TRUE(shown.panel);
    for (const char* key : HostPanelKeys::kPanelAnswers) {
        EXPECT_FALSE(std::holds_alternative<std::monostate>(shown.panel->valueForKey(key)))
            << "got nothing under " << key << " on the panel, expected an answer";
        // Keeps the two key lists apart: a name in kPanelAnswers that became a listed key of the
        // panel fails here even though its value is still given.
        EXPECT_FALSE(registered(*shown.panel, key)) << key << " is an answer, not one of the panel's fields";
    }
}

// Only the names are checked here, on objects made on the spot with no panel around them, so what
// the keys hold plays no part.
TEST(HostPanelKeys, PickerAndRecordKeysAreRegistered) {
    AddressPanelController picker;
    for (const char* key : HostPanelKeys::kPicker)
        EXPECT_TRUE(registered(picker, key)) << "got no key " << key << " on the picker's controller, expected one";
    NumController record;
    for (const char* key : HostPanelKeys::kRecord)
        EXPECT_TRUE(registered(record, key)) << "got no key " << key << " on a destination record, expected one";
}

}  // namespace
