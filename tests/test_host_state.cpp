// Tests of the host's state reader: the state it answers follows every change its controls tell, although it
// reads a control again only after that control told a change.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "host/HostPanelKeys.h"
#include "host/HostState.h"
#include "platform/NSArrayController.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"
#include "support/RowNames.h"

namespace {

/// A destination record as the list shows it.
class Record : public NSObject {
public:
    Record(std::string name, std::string fax) : name_(std::move(name)), fax_(std::move(fax)) {}
    // The key table is built once, on the first call, as a function-local static, and chained to
    // NSObject's own table. The lambdas may read the private name_ and fax_ because they are
    // written inside a member function.
    static const NSClassNames& classNames() {
        static const NSClassNames names =
            NSClassNamesOf<Record>(NSObject::classNames())
                .key(HostPanelKeys::kRecordName, [](const Record& r) -> KVValue { return r.name_; })
                .key(HostPanelKeys::kRecordFax, [](const Record& r) -> KVValue { return r.fax_; });
        return names;
    }
    // Hands out the static table through the virtual call, so code holding a plain NSObject still
    // finds the keys of a Record.
    const NSClassNames& names() const override { return classNames(); }

private:
    std::string name_, fax_;
};

/// A panel of one control of each kind, in a window, read by key like the real one.
class SmallPanel : public NSObject {
public:
    // The rows of kStateRows count on what is set up here: popup item 0 is "Printer" and item 1
    // "FAX", table column 0 shows the record name, and the list starts with two records, at
    // indexes 0 and 1. Changing the order or number of these shifts what those rows act on.
    SmallPanel() {
        popup->addItemWithTitle("Printer");
        popup->addItemWithTitle("FAX");
        auto column = std::make_shared<NSTableColumn>("name");
        // The column reads its cells by this key, so it has to be one that Record::classNames()
        // registers.
        column->setValueKey(HostPanelKeys::kRecordName);
        table->addTableColumn(column);
        list->addObject(std::make_shared<Record>("Ada", "11"));
        list->addObject(std::make_shared<Record>("Bo", "12"));
        table->bindContent(list);
        box->setButtonType(NSButtonTypeSwitch);
        // The list controller is left out because it is no view; it is reached through its key and
        // through the table bound to it.
        for (const auto& v : std::initializer_list<std::shared_ptr<NSView>>{field, box, popup, table})
            view->addSubview(v);
    }
    static const NSClassNames& classNames() {
        // Each lambda returns the member as it stands when the key is read. A test can therefore
        // put another control into `field` and the next read by key gives the new one, which the
        // successor test below relies on.
        static const NSClassNames names =
            NSClassNamesOf<SmallPanel>(NSObject::classNames())
                .key(HostPanelKeys::kNumberField, [](const SmallPanel& p) -> KVValue { return p.field; })
                .key(HostPanelKeys::kDialRestrictButton, [](const SmallPanel& p) -> KVValue { return p.box; })
                .key(HostPanelKeys::kOutputPopup, [](const SmallPanel& p) -> KVValue { return p.popup; })
                .key(HostPanelKeys::kDestinationTable, [](const SmallPanel& p) -> KVValue { return p.table; })
                .key(HostPanelKeys::kDestinationList, [](const SmallPanel& p) -> KVValue { return p.list; });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }
    /// Puts the view in a window; call once the panel is held by a shared pointer.
    void show() {
        window->setContentView(view);
        window->makeKeyAndOrderFront(nullptr);
    }

    // Members are initialized in this order before the constructor body runs, so the body can use
    // each of them without a null check.
    std::shared_ptr<NSWindow> window = std::make_shared<NSWindow>();
    std::shared_ptr<NSView> view = std::make_shared<NSView>();
    std::shared_ptr<NSTextField> field = std::make_shared<NSTextField>();
    std::shared_ptr<NSButton> box = std::make_shared<NSButton>();
    std::shared_ptr<NSPopUpButton> popup = std::make_shared<NSPopUpButton>();
    std::shared_ptr<NSTableView> table = std::make_shared<NSTableView>();
    std::shared_ptr<NSArrayController> list = std::make_shared<NSArrayController>();
};

// One change to a panel and the part of the answer in which it must show. The same change is
// judged twice: against a reader that starts afresh and against the answer from before it.
struct StateRow {
    const char* name;
    /// The member of the answer that must change: "controls" or "list".
    const char* member;
    std::function<void(SmallPanel&)> change;
    /// What is done before the state is read the first time; nothing when empty.
    std::function<void(SmallPanel&)> before = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StateRow. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const StateRow& row, std::ostream* out) { *out << row.name; }

class StateFollowsChanges : public ::testing::TestWithParam<StateRow> {};

// One reader describes the panel before and after the change, while a second reader, which has
// read nothing yet, describes it only afterwards. If the first reader missed a notice, it answers
// from what it kept and its text differs from the second one's.
TEST_P(StateFollowsChanges, ReadAfterTheChangeAsFromScratch) {
    const StateRow& row = GetParam();
    auto panel = std::make_shared<SmallPanel>();
    panel->show();
    // Runs ahead of the first read, so that its effect is already in `before` and the difference
    // between the two answers comes from `change` alone.
    if (row.before) row.before(*panel);
    HostStateReader reader;
    HostJSON before;
    reader.describe(panel, true, before);

    row.change(*panel);
    HostJSON after;
    reader.describe(panel, true, after);
    HostJSON fresh;
    // A temporary reader has no earlier answer to reuse, so what it writes is the panel's present
    // state.
    HostStateReader{}.describe(panel, true, fresh);

    EXPECT_EQ(after.dump(), fresh.dump()) << "got " << after.dump() << ", expected " << fresh.dump();
    // Guards the check above: if a change left the answer as it was, a reader that never read
    // again would also match the fresh one, and the row would prove nothing.
    EXPECT_NE(after[row.member].dump(), before[row.member].dump()) << "the row changes nothing the state shows";
}

// The third value of a row is the change and the optional fourth is the preparation. The table
// must stand above the instantiation below, since both are set up at run time, in the order they
// are written in this file.
const StateRow kStateRows[] = {
    {"FieldText", "controls", [](SmallPanel& p) { p.field->setStringValue("0123"); }},
    {"FieldColour", "controls", [](SmallPanel& p) { p.field->setTextColor(NSColor::disabledControlTextColor()); }},
    {"FieldTyped", "controls",
     [](SmallPanel& p) {
         // Range {0, 0} replaces nothing at the start of the empty field, so the typed "5" is
         // inserted.
         p.field->userReplaceCharacters({0, 0}, "5");
     }},
    {"FieldEditorSelection", "controls",
     [](SmallPanel& p) {
         // Selects the first of the two characters that the preparation below typed; the range {0,
         // 1} needs at least one character in the field.
         p.field->currentEditor()->setSelectedRange({0, 1});
     },
     [](SmallPanel& p) {
         // Typing comes first because the change goes through currentEditor(), which needs a field
         // that is being edited.
         p.field->userReplaceCharacters({0, 0}, "55");
     }},
    {"FieldEditingEnds", "controls", [](SmallPanel& p) { p.field->currentEditor()->endEditing(); },
     [](SmallPanel& p) {
         // Starts the editing that the change then ends, so the end of editing is what separates
         // the two answers, not the typed text.
         p.field->userReplaceCharacters({0, 0}, "55");
     }},
    {"FieldHidden", "controls", [](SmallPanel& p) { p.field->setHidden(true); }},
    {"FieldMoved", "controls",
     [](SmallPanel& p) {
         p.field->setFrameOrigin({4, 40});
     }},
    {"BoxState", "controls", [](SmallPanel& p) { p.box->userClick(); }},
    {"BoxTitle", "controls", [](SmallPanel& p) { p.box->setTitle("Dial restriction"); }},
    {"BoxDisabled", "controls", [](SmallPanel& p) { p.box->setEnabled(false); }},
    {"PopupPick", "controls", [](SmallPanel& p) { p.popup->userSelectItemAtIndex(1); }},
    {"PopupItemHiddenThroughMenu", "controls", [](SmallPanel& p) { p.popup->menu()->itemAtIndex(0)->setHidden(true); }},
    {"PopupChoiceThroughMenu", "controls",
     [](SmallPanel& p) { p.popup->menu()->itemAtIndex(1)->setRepresentedObject("FAX"); }},
    {"PopupItemTitleThroughMenu", "controls", [](SmallPanel& p) { p.popup->menu()->itemAtIndex(1)->setTitle("Fax"); }},
    {"PopupItemAdded", "controls", [](SmallPanel& p) { p.popup->addItemWithTitle("Both"); }},
    {"PopupEmptied", "controls", [](SmallPanel& p) { p.popup->removeAllItems(); }},
    {"TableHeaderThroughColumn", "controls",
     [](SmallPanel& p) { p.table->tableColumns()[0]->headerCell()->setStringValue("Name"); }},
    {"TableColumnAdded", "controls",
     [](SmallPanel& p) { p.table->addTableColumn(std::make_shared<NSTableColumn>("fax")); }},
    {"TableRowsPicked", "controls", [](SmallPanel& p) { p.table->userSelectRows({1}); }},
    {"ListSelectionThroughController", "controls", [](SmallPanel& p) { p.list->setSelectionIndexes({0}); }},
    {"ListRowAdded", "list", [](SmallPanel& p) { p.list->addObject(std::make_shared<Record>("Cy", "13")); }},
    {"ListRowRemoved", "list", [](SmallPanel& p) { p.list->removeObjectAtArrangedObjectIndex(0); }},
    {"ListSelectedDeleted", "list", [](SmallPanel& p) { p.list->remove(nullptr); },
     [](SmallPanel& p) { p.list->setSelectionIndexes({1}); }},
};

INSTANTIATE_TEST_SUITE_P(Controls, StateFollowsChanges, ::testing::ValuesIn(kStateRows), RowNameOf());

// The reader first proves that it follows the original field, then the panel gets another field
// object. The two later reads check separately that the new object is read and that its own
// changes are heard.
TEST(HostStateReader, ForgetsControlsThatAreGoneAndListensToTheirSuccessors) {
    auto panel = std::make_shared<SmallPanel>();
    panel->show();
    HostStateReader reader;
    HostJSON before;
    reader.describe(panel, true, before);
    panel->field->setStringValue("changed");
    reader.describe(panel, true, before);
    EXPECT_EQ(before["controls"][HostPanelKeys::kNumberField]["text"], "changed") << "the reader listens to the field";

    panel->field = std::make_shared<NSTextField>();
    // The text is set before the reader has met this field, so no notice of it can have reached
    // the reader. It has to see that the key now gives another object; keeping the old answer
    // would leave "changed" here.
    panel->field->setStringValue("new");
    HostJSON after;
    reader.describe(panel, true, after);
    EXPECT_EQ(after["controls"][HostPanelKeys::kNumberField]["text"], "new");
    // Finding "new" shows only that the field was read once. This second change reaches the answer
    // only if the reader also began to listen to the new field.
    panel->field->setStringValue("newer");
    reader.describe(panel, true, after);
    EXPECT_EQ(after["controls"][HostPanelKeys::kNumberField]["text"], "newer");
}

}  // namespace
