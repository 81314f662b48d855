// Tests of change notification: every kind of change of every model object reaches a listener once, composites
// repeat their parts' changes, and listening ends safely (tokens, removal during a notification, lifetimes).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ABPeoplePickerView.h"
#include "platform/NSApplication.h"
#include "platform/NSArrayController.h"
#include "platform/NSObservable.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"
#include "support/ChangeText.h"
#include "support/PlatformPeers.h"
#include "support/RowNames.h"
#include "support/TempBundle.h"

namespace {

using Changes = std::vector<std::string>;

// Writes a list as one line, so {"a", "b"} becomes "{a, b}" and an empty list becomes "{}".
// Comparing these strings checks the number and the order of the changes as well as their texts.
std::string joined(const Changes& changes) {
    std::string out = "{";
    // The separator goes before each entry but the first, so no trailing comma has to be cut off.
    for (std::size_t i = 0; i < changes.size(); ++i) out += (i ? ", " : "") + changes[i];
    return out + "}";
}

/// Listens to any number of objects and writes down each change it hears, as changeText reads it.
class Recorder {
public:
    // Registers a function that appends to `heard` and keeps the returned token, since dropping
    // the token would end the listening at once. The function holds `this`, so a recorder must not
    // be copied or moved while its tokens live. Several objects may share one recorder, and their
    // changes then land in one list in the order they were told.
    void listen(const NSObservable& object) {
        tokens_.push_back(
            object.observeChanges([this](const NSChange& change) { heard.push_back(changeText(change)); }));
    }
    /// Keeps `object` alive as long as the recorder.
    template <class T>
    std::shared_ptr<T> kept(std::shared_ptr<T> object) {
        // Storing the pointer as shared_ptr<void> lets objects of unrelated classes share one
        // vector. Each still runs the destructor of its real type, because the shared pointer
        // carries its deleter along.
        kept_.push_back(object);
        return object;
    }
    // Declared before the tokens and the kept objects, so it is destroyed last and a change told
    // while those go away would still find a live vector.
    Changes heard;

private:
    std::vector<NSObservation> tokens_;
    std::vector<std::shared_ptr<void>> kept_;  // declared after the tokens, so the objects die first
};

/// A record the array controller and the table show.
class Row : public NSObject {
public:
    explicit Row(std::string name) : name_(std::move(name)) {}
    // Adds one key, "name", to those of NSObject. "fax" is left out on purpose for the tests here:
    // the second column of tableOn asks for it and TableReadsCellsInPlace expects an empty text.
    // Adding that key would break that check.
    static const NSClassNames& classNames() {
        // A function-local static is built on the first call and then shared by every Row, so the
        // reference handed out stays valid.
        static const NSClassNames names =
            NSClassNamesOf<Row>(NSObject::classNames()).key("name", [](const Row& r) -> KVValue { return r.name_; });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }

private:
    std::string name_;
};

// Adds the titles one by one. The first item added to an empty popup becomes selected, so
// popupWith({"a", "b"}) starts at index 0 and the rows that pick index 1 make a real change.
std::shared_ptr<NSPopUpButton> popupWith(std::vector<std::string> titles) {
    auto popup = std::make_shared<NSPopUpButton>();
    for (const auto& title : titles) popup->addItemWithTitle(title);
    return popup;
}

// Builds one Row per name through addObject, in the given order, so the index in `names` is also
// the row index. Adding does not select anything, so rows that need a selection set it themselves.
std::shared_ptr<NSArrayController> controllerWith(std::vector<std::string> names) {
    auto controller = std::make_shared<NSArrayController>();
    for (const auto& name : names) controller->addObject(std::make_shared<Row>(name));
    return controller;
}

// Makes a table with column 0 showing "name" and column 1 showing "fax", then binds it. A null
// controller is allowed and gives a table without rows, which the rows on columns and on binding
// start from.
std::shared_ptr<NSTableView> tableOn(const std::shared_ptr<NSArrayController>& controller) {
    auto table = std::make_shared<NSTableView>();
    for (const char* key : {"name", "fax"}) {
        auto column = std::make_shared<NSTableColumn>(key);
        column->setValueKey(key);
        table->addTableColumn(column);
    }
    // Binding comes last and before any recorder listens, so neither the columns nor the first
    // RowsReset show up in a row's expected changes.
    table->bindContent(controller);
    return table;
}

/// A picker on a book of two people (the shared book is set only while the picker is made).
std::shared_ptr<ABPeoplePickerView> pickerOfTwo() {
    std::vector<std::shared_ptr<ABPerson>> people;
    for (const char* name : {"Ada", "Bo"}) {
        auto person = std::make_shared<ABPerson>();
        person->setValueForProperty(kABFirstNameProperty, std::string(name));
        people.push_back(person);
    }
    // The picker takes no book as an argument, so the shared one must be in place before it is
    // constructed.
    ABAddressBook::setSharedAddressBook(std::make_shared<ABAddressBook>(people));
    auto picker = std::make_shared<ABPeoplePickerView>();
    // The shared book is global state and is cleared so that it does not leak into other tests.
    // The picker rows go on selecting and searching Ada and Bo after this, so the picker must not
    // depend on the shared book any longer.
    ABAddressBook::setSharedAddressBook(nullptr);
    return picker;
}

/// One change made to one object: `act` builds the object, makes `recorder` listen to it and changes it.
struct ChangeRow {
    const char* name;
    // The point where `act` calls listen() divides setup from the change under test: what happens
    // before it is not recorded, and what happens after it must appear in `expected`. Moving that
    // call changes the meaning of a row.
    std::function<void(Recorder& recorder)> act;
    // The texts in the order they must be heard. An empty list is a check too: it says the action
    // must stay silent.
    Changes expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ChangeRow. Without it a failure would print the parameter as raw bytes instead of its name.
void PrintTo(const ChangeRow& row, std::ostream* out) { *out << row.name; }

class EveryChangeIsHeardOnce : public ::testing::TestWithParam<ChangeRow> {};

// Runs one row against a fresh recorder. The lists are compared whole, so a missing change, a
// repeated one, an extra one or a wrong order fails the row.
TEST_P(EveryChangeIsHeardOnce, ByItsListener) {
    Recorder recorder;
    GetParam().act(recorder);
    EXPECT_EQ(joined(recorder.heard), joined(GetParam().expected))
        << "got " << joined(recorder.heard) << ", expected " << joined(GetParam().expected);
}

// Each row adds one test. A text with "first+count" gives the index of the first element touched
// and how many there are: "ItemsRemoved 0+2" means two items starting at index 0. A text such as
// "ItemChanged 1 title" gives the index of the part and then the property that changed.
const ChangeRow kChangeRows[] = {
    // views and controls
    {"ViewFrame",
     [](Recorder& r) {
         auto v = r.kept(std::make_shared<NSView>());
         r.listen(*v);
         v->setFrame(NSMakeRect(1, 2, 3, 4));
     },
     {"Property frame"}},
    {"ViewFrameOrigin",
     [](Recorder& r) {
         auto v = r.kept(std::make_shared<NSView>());
         r.listen(*v);
         // Moving the origin is told as a change of the whole frame, as is setting the size in the
         // next row, so a listener needs to watch just one property.
         v->setFrameOrigin({5, 6});
     },
     {"Property frame"}},
    {"ViewFrameSize",
     [](Recorder& r) {
         auto v = r.kept(std::make_shared<NSView>());
         r.listen(*v);
         v->setFrameSize({5, 6});
     },
     {"Property frame"}},
    {"ViewSameFrameAgain",
     [](Recorder& r) {
         auto v = r.kept(std::make_shared<NSView>());
         r.listen(*v);
         // The setter does not compare with the old value: setting an equal frame is still told. A
         // listener that sets the frame from inside its own notification would therefore be called
         // again.
         v->setFrame(v->frame());
     },
     {"Property frame"}},
    {"ViewHidden",
     [](Recorder& r) {
         auto v = r.kept(std::make_shared<NSView>());
         r.listen(*v);
         v->setHidden(true);
     },
     {"Property hidden"}},
    {"ViewNeedsDisplay",
     [](Recorder& r) {
         auto v = r.kept(std::make_shared<NSView>());
         r.listen(*v);
         v->setNeedsDisplay(true);
     },
     {"Property needsDisplay"}},
    {"ViewDrawn",
     [](Recorder& r) {
         auto v = r.kept(std::make_shared<NSView>());
         r.listen(*v);
         // Clearing the flag is silent, unlike setting it. A listener that draws and then clears
         // the flag does not wake itself up again.
         v->setNeedsDisplay(false);
     },
     {}},
    {"ViewSubview",
     [](Recorder& r) {
         auto v = r.kept(std::make_shared<NSView>());
         r.listen(*v);
         v->addSubview(std::make_shared<NSView>());
         // A null subview is ignored, so two calls give one change.
         v->addSubview(nullptr);
     },
     {"Property subviews"}},
    {"ViewIdentifier",
     [](Recorder& r) {
         auto v = r.kept(std::make_shared<NSView>());
         r.listen(*v);
         v->setIdentifier("box");
     },
     {"Property identifier"}},
    {"ControlEnabled",
     [](Recorder& r) {
         auto c = r.kept(std::make_shared<NSControl>());
         r.listen(*c);
         c->setEnabled(false);
     },
     {"Property enabled"}},
    {"ControlStringValue",
     [](Recorder& r) {
         auto c = r.kept(std::make_shared<NSControl>());
         r.listen(*c);
         c->setStringValue("x");
     },
     {"Property stringValue"}},
    {"ControlWiringIsNotState",
     [](Recorder& r) {
         auto c = r.kept(std::make_shared<NSControl>());
         r.listen(*c);
         // Action, target and delegate say where events go and not what the control shows, so none
         // of the three setters tells anything.
         c->setAction("go:");
         c->setTarget(c);
         c->setDelegate(c);
     },
     {}},
    {"TextFieldColour",
     [](Recorder& r) {
         auto f = r.kept(std::make_shared<NSTextField>());
         r.listen(*f);
         f->setTextColor(NSColor::disabledControlTextColor());
     },
     {"Property textColor"}},
    {"TextFieldEditable",
     [](Recorder& r) {
         auto f = r.kept(std::make_shared<NSTextField>());
         r.listen(*f);
         f->setEditable(false);
     },
     {"Property editable"}},
    {"TextFieldPersonTypes",
     [](Recorder& r) {
         auto f = r.kept(std::make_shared<NSTextField>());
         r.listen(*f);
         // Replaces the empty range at 0 with "12", and the next call inserts "3" at 2, giving
         // "123". Each edit is told as the value first and the selection second, so a listener
         // reading the selection already has the new text.
         f->userReplaceCharacters({0, 0}, "12");
         f->userReplaceCharacters({2, 0}, "3");
     },
     {"Property stringValue", "Selection", "Property stringValue", "Selection"}},
    {"TextFieldRefusesEdit",
     [](Recorder& r) {
         auto f = r.kept(std::make_shared<NSTextField>());
         // Disabled before listening, so "Property enabled" is not recorded. The edit that follows
         // is refused because of it, and nothing is told.
         f->setEnabled(false);
         r.listen(*f);
         f->userReplaceCharacters({0, 0}, "1");
     },
     {}},
    {"TextFieldShortenedWhileEdited",
     [](Recorder& r) {
         auto f = r.kept(std::make_shared<NSTextField>());
         f->userReplaceCharacters({0, 0}, "1234");
         r.listen(*f);
         // The selection left by typing four characters no longer fits a value of one character,
         // so it has to change as well and is told after the value.
         f->setStringValue("1");
     },
     {"Property stringValue", "Selection"}},
    {"TextFieldSetWithinSelection",
     [](Recorder& r) {
         auto f = r.kept(std::make_shared<NSTextField>());
         f->userReplaceCharacters({0, 0}, "1");
         r.listen(*f);
         // The opposite case: the selection left after typing "1" still fits in "1234", so it
         // stays and just the value is told.
         f->setStringValue("1234");
     },
     {"Property stringValue"}},
    {"ButtonTitle",
     [](Recorder& r) {
         auto b = r.kept(std::make_shared<NSButton>());
         r.listen(*b);
         b->setTitle("Add");
     },
     {"Property title"}},
    {"ButtonState",
     [](Recorder& r) {
         auto b = r.kept(std::make_shared<NSButton>());
         r.listen(*b);
         b->setState(NSControlStateValueOn);
     },
     {"Property state"}},
    {"ButtonType",
     [](Recorder& r) {
         auto b = r.kept(std::make_shared<NSButton>());
         r.listen(*b);
         b->setButtonType(NSButtonTypeSwitch);
     },
     {"Property buttonType"}},
    {"CheckBoxClicked",
     [](Recorder& r) {
         auto b = r.kept(std::make_shared<NSButton>());
         b->setButtonType(NSButtonTypeSwitch);
         r.listen(*b);
         // A click turns the switch over, which is a change of state. The button type is set
         // before listening and so is not in the list.
         b->userClick();
     },
     {"Property state"}},
    {"PushButtonClicked",
     [](Recorder& r) {
         auto b = r.kept(std::make_shared<NSButton>());
         r.listen(*b);
         // A button left at its initial type keeps no state from a click, so there is nothing to
         // tell.
         b->userClick();
     },
     {}},
    // menus and popups
    {"MenuItemTitle",
     [](Recorder& r) {
         auto i = r.kept(std::make_shared<NSMenuItem>("a"));
         r.listen(*i);
         i->setTitle("b");
     },
     {"Property title"}},
    {"MenuItemHidden",
     [](Recorder& r) {
         auto i = r.kept(std::make_shared<NSMenuItem>("a"));
         r.listen(*i);
         i->setHidden(true);
     },
     {"Property hidden"}},
    {"MenuItemRepresentedObject",
     [](Recorder& r) {
         auto i = r.kept(std::make_shared<NSMenuItem>("a"));
         r.listen(*i);
         i->setRepresentedObject("A");
     },
     {"Property representedObject"}},
    {"MenuItemAdded",
     [](Recorder& r) {
         auto m = r.kept(std::make_shared<NSMenu>());
         // One item is present before listening, so the next insertion happens at index 1 and a
         // wrong index of 0 would be noticed.
         m->addItem(std::make_shared<NSMenuItem>("a"));
         r.listen(*m);
         m->addItem(std::make_shared<NSMenuItem>("b"));
         m->addItem(nullptr);
     },
     {"ItemsInserted 1+1"}},
    {"MenuEmptied",
     [](Recorder& r) {
         auto m = r.kept(std::make_shared<NSMenu>());
         for (const char* t : {"a", "b"}) m->addItem(std::make_shared<NSMenuItem>(t));
         r.listen(*m);
         m->removeAllItems();
         // Emptying an empty menu is silent, so the removal appears once and no "0+0" follows it.
         m->removeAllItems();
     },
     {"ItemsRemoved 0+2"}},
    {"MenuTellsItsItemsChanges",
     [](Recorder& r) {
         auto m = r.kept(std::make_shared<NSMenu>());
         for (const char* t : {"a", "b"}) m->addItem(std::make_shared<NSMenuItem>(t));
         r.listen(*m);
         // The later item is changed first, so the expected indexes run 1, 0. A menu that merely
         // counted its notifications would fail here.
         m->itemAtIndex(1)->setTitle("B");
         m->itemAtIndex(0)->setHidden(true);
     },
     {"ItemChanged 1 title", "ItemChanged 0 hidden"}},
    {"MenuForgetsRemovedItems",
     [](Recorder& r) {
         auto m = r.kept(std::make_shared<NSMenu>());
         // The recorder holds the item as well as the menu, so it outlives its removal and can
         // still be changed. The menu must have stopped listening to it by then.
         auto item = r.kept(std::make_shared<NSMenuItem>("a"));
         m->addItem(item);
         m->removeAllItems();
         r.listen(*m);
         item->setTitle("b");
     },
     {}},
    {"PopupFirstItemIsSelected",
     [](Recorder& r) {
         auto p = r.kept(popupWith({}));
         r.listen(*p);
         // Adding to an empty popup inserts at 0 and then moves the selection from none to that
         // item, hence "Selection". The second item is inserted at 1 and leaves the selection
         // alone.
         p->addItemWithTitle("a");
         p->addItemWithTitle("b");
     },
     {"ItemsInserted 0+1", "Selection", "ItemsInserted 1+1"}},
    {"PopupSelect",
     [](Recorder& r) {
         auto p = r.kept(popupWith({"a", "b"}));
         r.listen(*p);
         p->selectItemAtIndex(1);
     },
     {"Selection"}},
    {"PopupPersonPicks",
     [](Recorder& r) {
         auto p = r.kept(popupWith({"a", "b"}));
         r.listen(*p);
         p->userSelectItemAtIndex(1);
     },
     {"Selection"}},
    {"PopupRefusesHiddenItem",
     [](Recorder& r) {
         auto p = r.kept(popupWith({"a", "b"}));
         p->menu()->itemAtIndex(1)->setHidden(true);
         r.listen(*p);
         // A person cannot pick a hidden item, so the selection stays on index 0 and nothing is
         // told.
         p->userSelectItemAtIndex(1);
     },
     {}},
    {"PopupEmptied",
     [](Recorder& r) {
         auto p = r.kept(popupWith({"a", "b"}));
         r.listen(*p);
         // The items go first and the selection falls to -1 afterwards. The order matters to a
         // listener that rebuilds its list on the removal and then reads the selection.
         p->removeAllItems();
         EXPECT_EQ(p->indexOfSelectedItem(), -1);
     },
     {"ItemsRemoved 0+2", "Selection"}},
    {"PopupEmptiedThroughItsMenu",
     [](Recorder& r) {
         auto p = r.kept(popupWith({"a", "b"}));
         r.listen(*p);
         // Changing the menu directly must give the same two changes as the popup's own method,
         // because the popup follows its menu.
         p->menu()->removeAllItems();
         EXPECT_EQ(p->indexOfSelectedItem(), -1);
     },
     {"ItemsRemoved 0+2", "Selection"}},
    {"PopupItemEditedThroughItsMenu",
     [](Recorder& r) {
         auto p = r.kept(popupWith({"a", "b"}));
         r.listen(*p);
         p->menu()->itemAtIndex(0)->setHidden(true);
         p->menu()->itemAtIndex(1)->setTitle("B");
         // Three different properties of two items: the popup passes on the index and the property
         // name for each, not a general "something changed".
         p->menu()->itemAtIndex(1)->setRepresentedObject("FAX");
     },
     {"ItemChanged 0 hidden", "ItemChanged 1 title", "ItemChanged 1 representedObject"}},
    {"PopupItemAddedThroughItsMenu",
     [](Recorder& r) {
         auto p = r.kept(popupWith({"a"}));
         r.listen(*p);
         p->menu()->addItem(std::make_shared<NSMenuItem>("b"));
     },
     {"ItemsInserted 1+1"}},
    // tables, columns and the array controller
    {"CellText",
     [](Recorder& r) {
         auto c = r.kept(std::make_shared<NSCell>());
         r.listen(*c);
         c->setStringValue("Name");
     },
     {"Property stringValue"}},
    {"ColumnHeaderText",
     [](Recorder& r) {
         auto c = r.kept(std::make_shared<NSTableColumn>("name"));
         r.listen(*c);
         // The column repeats its header cell's "stringValue" under the name "headerTitle", so
         // listeners of the column can tell the header text from its own properties.
         c->headerCell()->setStringValue("Name");
     },
     {"Property headerTitle"}},
    {"ColumnValueKey",
     [](Recorder& r) {
         auto c = r.kept(std::make_shared<NSTableColumn>("name"));
         r.listen(*c);
         c->setValueKey("fax");
     },
     {"Property valueKey"}},
    {"TableColumnAdded",
     [](Recorder& r) {
         auto t = r.kept(tableOn(nullptr));
         r.listen(*t);
         // tableOn already made two columns, so this one arrives at index 2. The null column after
         // it is ignored.
         t->addTableColumn(std::make_shared<NSTableColumn>("x"));
         t->addTableColumn(nullptr);
     },
     {"ColumnsInserted 2+1"}},
    {"TableTellsItsColumnsChanges",
     [](Recorder& r) {
         auto t = r.kept(tableOn(nullptr));
         r.listen(*t);
         // This change climbs two levels, from the header cell to the column and from there to the
         // table, which adds the column's index.
         t->tableColumns()[1]->headerCell()->setStringValue("Fax");
         t->tableColumns()[0]->setValueKey("fax");
     },
     {"ColumnChanged 1 headerTitle", "ColumnChanged 0 valueKey"}},
    {"TableBound",
     [](Recorder& r) {
         auto c = r.kept(controllerWith({"a"}));
         auto t = r.kept(tableOn(nullptr));
         r.listen(*t);
         t->bindContent(c);
         // Binding the controller that is already bound does nothing. Without that check a
         // listener would rebuild its rows for no change.
         t->bindContent(c);
     },
     {"RowsReset"}},
    {"TableRowAdded",
     [](Recorder& r) {
         auto c = r.kept(controllerWith({"a", "b"}));
         auto t = r.kept(tableOn(c));
         r.listen(*t);
         // The row is added to the controller and heard from the table, with the same index. The
         // null object after it adds no row.
         c->addObject(std::make_shared<Row>("c"));
         c->addObject(nullptr);
     },
     {"RowsInserted 2+1"}},
    {"TableRowRemoved",
     [](Recorder& r) {
         auto c = r.kept(controllerWith({"a", "b", "c"}));
         auto t = r.kept(tableOn(c));
         r.listen(*t);
         c->removeObjectAtArrangedObjectIndex(1);
         // Index 7 lies past the two rows that are left, and is ignored without a change.
         c->removeObjectAtArrangedObjectIndex(7);
     },
     {"RowsRemoved 1+1"}},
    {"TableRowRemovedBeforeSelection",
     [](Recorder& r) {
         auto c = r.kept(controllerWith({"a", "b", "c"}));
         c->setSelectionIndexes({2});
         auto t = r.kept(tableOn(c));
         r.listen(*t);
         // Removing row 0 moves the selected record from index 2 to 1. The record is the same, but
         // the selected indexes differ, so the selection is told after the removal.
         c->removeObjectAtArrangedObjectIndex(0);
     },
     {"RowsRemoved 0+1", "Selection"}},
    {"TableRowRemovedAfterSelection",
     [](Recorder& r) {
         auto c = r.kept(controllerWith({"a", "b", "c"}));
         c->setSelectionIndexes({0});
         auto t = r.kept(tableOn(c));
         r.listen(*t);
         // The removed row lies behind the selected one, so index 0 stays valid and no selection
         // change follows.
         c->removeObjectAtArrangedObjectIndex(2);
     },
     {"RowsRemoved 2+1"}},
    {"TablePersonSelects",
     [](Recorder& r) {
         auto c = r.kept(controllerWith({"a", "b"}));
         auto t = r.kept(tableOn(c));
         r.listen(*t);
         t->userSelectRows({1});
     },
     {"Selection"}},
    {"DeleteSelectedRuns",
     [](Recorder& r) {
         auto c = r.kept(controllerWith({"a", "b", "c", "d", "e"}));
         c->setSelectionIndexes({0, 2, 3});
         auto t = r.kept(tableOn(c));
         r.listen(*t);
         // The selected rows 0, 2 and 3 form two runs, removed from the back: 2+2 first, then 0+1.
         // Going backwards keeps the indexes of the earlier run valid; from the front, rows 2 and
         // 3 would have moved to 1 and 2. "b" and "e" remain, and the selection is told once at
         // the end.
         c->remove(nullptr);
     },
     {"RowsRemoved 2+2", "RowsRemoved 0+1", "Selection"}},
    {"DeleteWithoutSelection",
     [](Recorder& r) {
         auto c = r.kept(controllerWith({"a"}));
         r.listen(*c);
         c->remove(nullptr);
     },
     {}},
    // windows, the field editor, window controllers and the application
    {"WindowTitle",
     [](Recorder& r) {
         auto w = r.kept(std::make_shared<NSWindow>());
         r.listen(*w);
         w->setTitle("Pick");
     },
     {"Property title"}},
    {"WindowFrame",
     [](Recorder& r) {
         auto w = r.kept(std::make_shared<NSWindow>());
         r.listen(*w);
         w->setFrame(NSMakeRect(0, 0, 9, 9));
     },
     {"Property frame"}},
    {"WindowContentView",
     [](Recorder& r) {
         auto w = r.kept(std::make_shared<NSWindow>());
         r.listen(*w);
         w->setContentView(std::make_shared<NSView>());
     },
     {"Property contentView"}},
    {"WindowOpenedOnce",
     [](Recorder& r) {
         auto w = r.kept(std::make_shared<NSWindow>());
         r.listen(*w);
         w->makeKeyAndOrderFront(nullptr);
         // The window is already open, so bringing it to the front again does not count as
         // opening.
         w->makeKeyAndOrderFront(nullptr);
     },
     {"WindowOpened"}},
    {"WindowOrderedOut",
     [](Recorder& r) {
         auto w = r.kept(std::make_shared<NSWindow>());
         w->makeKeyAndOrderFront(nullptr);
         r.listen(*w);
         w->orderOut(nullptr);
         // Ordering out a window that is not on screen is silent, so a listener gets one
         // WindowClosed for each opening.
         w->orderOut(nullptr);
     },
     {"WindowClosed"}},
    {"WindowClosed",
     [](Recorder& r) {
         auto w = r.kept(std::make_shared<NSWindow>());
         w->makeKeyAndOrderFront(nullptr);
         r.listen(*w);
         w->close();
     },
     {"WindowClosed"}},
    {"FieldEditorSelection",
     [](Recorder& r) {
         auto f = r.kept(std::make_shared<NSTextField>());
         f->userReplaceCharacters({0, 0}, "123");
         // The typing above starts an edit, and the editor exists from then on. Asking for it on
         // an untouched field could give null, which listen() would dereference.
         auto editor = f->currentEditor();
         r.listen(*editor);
         editor->setSelectedRange({1, 1});
     },
     {"Selection"}},
    {"FieldEditorMovesToAnotherField",
     [](Recorder& r) {
         auto w = r.kept(std::make_shared<NSWindow>());
         auto view = std::make_shared<NSView>();
         auto first = std::make_shared<NSTextField>();
         auto second = std::make_shared<NSTextField>();
         view->addSubview(first);
         view->addSubview(second);
         w->setContentView(view);
         first->userReplaceCharacters({0, 0}, "1");
         // The false flag asks for the editor without creating one, so `first` must have been
         // typed into before this line. Both fields sit in one window and share this editor.
         r.listen(*w->fieldEditor(false, first.get()));
         r.listen(*first);
         // Typing in the second field takes the editor away from the first, which is what the
         // recorded changes come from. `second` itself is not listened to, so its new value is
         // absent from the list.
         second->userReplaceCharacters({0, 0}, "2");
     },
     // The editor tells that it edits another field; the field left tells that its selection is gone.
     {"Property editedField", "Selection", "Selection"}},
    {"FieldEditorEndsWithTheWindow",
     [](Recorder& r) {
         auto w = r.kept(std::make_shared<NSWindow>());
         auto field = std::make_shared<NSTextField>();
         w->setContentView(field);
         w->makeKeyAndOrderFront(nullptr);
         // Typing gives the field an editor while its window is open. Closing the window must take
         // that editor away, and the field tells this as a lost selection.
         field->userReplaceCharacters({0, 0}, "1");
         r.listen(*field);
         w->close();
         EXPECT_FALSE(field->currentEditor());
     },
     {"Selection"}},
    {"WindowControllerLoadsOnce",
     [](Recorder& r) {
         auto bundle = r.kept(std::make_shared<TempBundle>());
         // The stream is a temporary, so it is flushed and closed at the end of this statement and
         // the file is complete before the controller reads it.
         std::ofstream(bundle->path() + "/Contents/Resources/Pick.nib.json")
             << R"({"format": "sendfax-nib-1", "objects": [{"id": "w", "class": "NSWindow", "title": "Pick"}],)"
             << R"( "outlets": {"window": "w"}})";
         auto controller = r.kept(std::make_shared<NSWindowController>("Pick", bundle->open()));
         r.listen(*controller);
         // The first call to window() loads the nib and is told as "Property window". The second
         // call finds the window already there and tells nothing.
         EXPECT_TRUE(controller->window());
         controller->window();
     },
     {"Property window"}},
    {"ModalRun",
     [](Recorder& r) {
         auto w = r.kept(std::make_shared<NSWindow>());
         // The application is shared by the tests and is not kept by the recorder. The recorder's
         // token ends this listening when the test is over; otherwise later runs would call into a
         // destroyed recorder.
         r.listen(NSApplication::sharedApplication());
         r.listen(*w);
         NSApplication::sharedApplication().runModalForWindow(w);
     },
     // Without a presenter the run gives up at once and closes the window.
     {"ModalRunStarted", "WindowOpened", "WindowClosed", "ModalRunEnded"}},
    // the people picker
    {"PickerProperty",
     [](Recorder& r) {
         auto p = r.kept(pickerOfTwo());
         r.listen(*p);
         p->addProperty(kABPhoneProperty);
         // The property is already shown, so adding it again changes nothing.
         p->addProperty(kABPhoneProperty);
     },
     {"Property properties"}},
    {"PickerSelectionBehavior",
     [](Recorder& r) {
         auto p = r.kept(pickerOfTwo());
         r.listen(*p);
         p->setValueSelectionBehavior(ABSingleValueSelection);
         p->setValueSelectionBehavior(7);
     },
     {"Property valueSelectionBehavior"}},
    {"PickerPersonSelects",
     [](Recorder& r) {
         auto p = r.kept(pickerOfTwo());
         r.listen(*p);
         p->userSelect(1);
         // Index 5 lies outside the two people and is ignored, leaving the selection on index 1.
         p->userSelect(5);
     },
     {"Selection"}},
    {"PickerSelectsNone",
     [](Recorder& r) {
         auto p = r.kept(pickerOfTwo());
         // Someone must be selected before listening, or clearing the selection would change
         // nothing.
         p->userSelect(0);
         r.listen(*p);
         p->userSelectNone();
     },
     {"Selection"}},
    {"PickerSearchKeepsShownSelection",
     [](Recorder& r) {
         auto p = r.kept(pickerOfTwo());
         p->userSelect(0);
         r.listen(*p);
         // The search ignores case: "ada" finds Ada, who is selected and still shown. The rows are
         // reset, but the selection stands and is not told.
         p->userSetSearchString("ada");
     },
     {"Property searchString", "RowsReset"}},
    {"PickerSearchDropsHiddenSelection",
     [](Recorder& r) {
         auto p = r.kept(pickerOfTwo());
         p->userSelect(0);
         r.listen(*p);
         // "bo" hides Ada, the selected person, so the selection is dropped. It is told last, when
         // the new rows are already in place.
         p->userSetSearchString("bo");
     },
     {"Property searchString", "RowsReset", "Selection"}},
};

// GoogleTest needs names made by the generator to be unique within the suite and to hold just
// letters, digits and underscores, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Models, EveryChangeIsHeardOnce, ::testing::ValuesIn(kChangeRows), RowNameOf());

// ---- listening ends safely ----

/// Counts the calls of observers by name.
struct Calls {
    std::vector<std::string> names;
    // Returns an observer that writes down `name` on each call. The name is copied, but the Calls
    // object is held by pointer, so it must outlive the observation. The tests declare it before
    // their tokens, which are then destroyed first.
    std::function<void(const NSChange&)> as(const std::string& name) {
        return [this, name](const NSChange&) { names.push_back(name); };
    }
};

TEST(Observation, EndsWithItsToken) {
    NSButton button;
    Calls calls;
    NSObservation kept = button.observeChanges(calls.as("kept"));
    NSObservation reset = button.observeChanges(calls.as("reset"));
    { NSObservation scoped = button.observeChanges(calls.as("scoped")); }
    NSObservation moved = button.observeChanges(calls.as("moved"));
    // Moving hands the registration over to `target`, and the observer goes on being called under
    // the name "moved".
    NSObservation target = std::move(moved);
    reset.reset();
    // Of the five tokens so far, "scoped" ended with its block, "reset" was reset, and `moved`
    // gave its registration away. That leaves "kept" and "moved", called in the order they were
    // registered.
    button.setTitle("x");
    EXPECT_EQ(joined(calls.names), joined({"kept", "moved"}));
    moved.reset();
    button.setTitle("y");
    EXPECT_EQ(joined(calls.names), joined({"kept", "moved", "kept", "moved"})) << "a moved-from token ends nothing";
    NSObservation none = button.observeChanges(nullptr);
    EXPECT_NO_THROW(button.setTitle("z")) << "an empty function is never called";
    EXPECT_EQ(joined(calls.names), joined({"kept", "moved", "kept", "moved", "kept", "moved"}));
}

TEST(Observation, AnObserverMayRemoveItselfOrAnotherWhileBeingTold) {
    NSButton button;
    Calls calls;
    // Declared before the observers are made, because the first function refers to `first` and
    // `third` and ends them from inside its own call.
    NSObservation first, second, third;
    first = button.observeChanges([&](const NSChange&) {
        calls.names.push_back("first");
        // The function goes on to use its captures after ending its own registration, so the
        // running function must stay alive until it returns, even though its token is gone.
        first.reset();  // itself
        third.reset();  // one whose turn has not come
    });
    second = button.observeChanges(calls.as("second"));
    third = button.observeChanges(calls.as("third"));
    button.setTitle("a");
    // During "a" the first observer ran and ended both itself and the third, and the second still
    // had its turn. During "b" just the second is left, which gives first, second, second.
    button.setTitle("b");
    EXPECT_EQ(joined(calls.names), joined({"first", "second", "second"}));
}

TEST(Observation, AnObserverAddedWhileTellingHearsTheNextChange) {
    NSButton button;
    Calls calls;
    NSObservation late;
    bool added = false;
    NSObservation adder = button.observeChanges([&](const NSChange& change) {
        // The new name is built from the change being told at this moment. The entry "late
        // Property title" therefore shows when the observer was added, although the state change
        // is what calls it. The `added` flag keeps the second change from adding another.
        if (!added) late = button.observeChanges(calls.as("late " + changeText(change)));
        added = true;
    });
    button.setTitle("a");
    button.setState(NSControlStateValueOn);
    EXPECT_EQ(joined(calls.names), joined({"late Property title"}))
        << "added during the title change, it hears the state change only";
}

TEST(Observation, AnObserverMayLetTheObjectGo) {
    auto button = std::make_shared<NSButton>();
    Calls calls;
    NSObservation dropper = button->observeChanges([&](const NSChange&) {
        calls.names.push_back("dropper");
        // This drops the last owner while setTitle is still running on the button. After this
        // function returns, the notifying code must not touch the object or go on to the next
        // observer.
        button.reset();
    });
    NSObservation after = button->observeChanges(calls.as("after"));
    button->setTitle("gone");
    EXPECT_EQ(joined(calls.names), joined({"dropper"})) << "the object is gone before the second observer's turn";
    after.reset();  // a token that outlived its object ends quietly
}

TEST(Observation, PartsOutlivingTheirCompositeCallNothingOfIt) {
    // These outlive the block below, so the menu and the column stay alive after the popup and the
    // table that listened to them are destroyed.
    std::shared_ptr<NSMenu> menu;
    std::shared_ptr<NSTableColumn> column;
    auto controller = controllerWith({"a"});
    {
        auto popup = popupWith({"a"});
        menu = popup->menu();
        auto table = tableOn(controller);
        column = table->tableColumns()[0];
        Recorder recorder;
        recorder.listen(*table);
        // Checks first that the table really follows its controller. Otherwise the zero counts at
        // the end would also hold for a table that never listened.
        controller->addObject(std::make_shared<Row>("a2"));
        EXPECT_EQ(joined(recorder.heard), joined({"RowsInserted 1+1"})) << "the table listens to its controller";
    }
    // With the popup and the table gone, these changes reach no one (an observer left behind would be called
    // on freed memory, which the sanitizer build reports).
    menu->itemAtIndex(0)->setTitle("b");
    column->headerCell()->setStringValue("Name");
    controller->addObject(std::make_shared<Row>("b"));
    // Counting finds an observer left behind even when calling it happens to do no visible harm,
    // so this check works without a sanitizer.
    EXPECT_EQ(NSObservableTestPeer::observerCount(*menu), 0u) << "the popup left an observer on its menu";
    EXPECT_EQ(NSObservableTestPeer::observerCount(*column), 0u) << "the table left an observer on its column";
    EXPECT_EQ(NSObservableTestPeer::observerCount(*controller), 0u) << "the table left an observer on its controller";
}

TEST(Observation, TableReadsCellsInPlace) {
    auto controller = controllerWith({"Ada", "Bo"});
    auto table = tableOn(controller);
    // Compares addresses, not contents: an equal copy would fail. The table can then read a cell
    // without copying the records.
    EXPECT_EQ(&controller->arrangedObjects(), controller->content().get()) << "arranged objects are not a copy";
    EXPECT_EQ(table->cellText(1, 0), "Bo");
    // The row comes first and the column second, so this asks for row 2 of two rows and gets an
    // empty text instead of an error.
    EXPECT_EQ(table->cellText(2, 0), "");
    EXPECT_EQ(table->cellText(0, 1), "") << "a key the record lacks";
}

TEST(Observation, AlertTextsReachThePresenterAndItsAnswerComesBack) {
    /// Answers every alert with its second button and keeps the texts it was shown.
    struct SecondButtonPresenter : NSApplicationPresenter {
        int runCriticalAlert(const NSAlertShown& alert) override {
            shown.push_back(alert.title + "/" + alert.message + "/" + alert.defaultButton);
            return 2;
        }
        void runModal(const std::shared_ptr<NSWindow>&) override {}
        std::vector<std::string> shown;
    };
    auto& app = NSApplication::sharedApplication();
    auto presenter = std::make_shared<SecondButtonPresenter>();
    app.setPresenter(presenter);
    const int pressed = app.runCriticalAlert("Title", "Message", "OK");
    // The application outlives this test, so the presenter has to be taken off again. The ModalRun
    // row above depends on there being none.
    app.setPresenter(nullptr);
    EXPECT_EQ(joined(presenter->shown), joined({"Title/Message/OK"}));
    EXPECT_EQ(pressed, 2) << "the presenter's answer is the caller's";
    EXPECT_EQ(app.runCriticalAlert("Title", "Message", "OK"), NSAlertDefaultReturn) << "without a presenter";
    EXPECT_EQ(presenter->shown.size(), 1u) << "a removed presenter is not asked again";
}

TEST(Observation, ModalRunNamesItsWindow) {
    auto& app = NSApplication::sharedApplication();
    auto window = std::make_shared<NSWindow>();
    std::vector<std::string> seen;
    NSObservation token = app.observeChanges([&](const NSChange& change) {
        // Notes for each change whether its subject is our window and whether the application
        // calls that window modal at that very moment, so the test also checks when the modal
        // window is set and cleared.
        seen.push_back(changeText(change) + (change.subject == window ? " of the window" : " of another") +
                       (app.modalWindow() == window ? ", modal" : ", not modal"));
    });
    // The modal window is set before the start is told and cleared before the end is told. A
    // listener hearing ModalRunEnded must therefore take the window from the change's subject, as
    // modalWindow() no longer gives it.
    app.runModalForWindow(window);
    EXPECT_EQ(joined(seen), joined({"ModalRunStarted of the window, modal", "ModalRunEnded of the window, not modal"}));
}

}  // namespace
