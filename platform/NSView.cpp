// Views and controls as headless model objects, and their registration for interface resources.
#include "platform/NSView.h"

#include <algorithm>

#include "platform/NSArrayController.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSWindow.h"

// ---- NSView ----

NSView::NSView() : NSObservable(this) {}

void NSView::setIdentifier(std::string identifier) {
    assignProperty(identifier_, std::move(identifier), NSProperty::identifier);
}
void NSView::setFrame(const NSRect& frame) { assignProperty(frame_, frame, NSProperty::frame); }
// Keeps the size and goes through setFrame, as setFrameSize does with the origin, so both are
// assigned as NSProperty::frame.
void NSView::setFrameOrigin(const NSPoint& origin) { setFrame(NSRect{origin, frame_.size}); }
void NSView::setFrameSize(const NSSize& size) { setFrame(NSRect{frame_.origin, size}); }
void NSView::setHidden(bool hidden) { assignProperty(hidden_, hidden, NSProperty::hidden); }
// Stores nothing: each call with true notifies, even when repeated, and false does nothing.
void NSView::setNeedsDisplay(bool flag) {
    if (flag) notifyProperty(NSProperty::needsDisplay);
}

void NSView::addSubview(const std::shared_ptr<NSView>& view) {
    if (!view) return;
    // The link upwards is weak while subviews_ holds the child strongly, so parent and child do
    // not keep each other alive. It is set before the notification, so observers already find the
    // child attached.
    view->superview_ = std::static_pointer_cast<NSView>(self());
    subviews_.push_back(view);
    notifyProperty(NSProperty::subviews);
}

// Climbs from this view through its superviews and returns the first live window found. A view
// needs no window link of its own as long as an ancestor has one; the result is null when the
// chain ends without one.
std::shared_ptr<NSWindow> NSView::window() const {
    for (const NSView* v = this; v;) {
        if (auto w = v->window_.lock()) return w;
        auto parent = v->superview_.lock();
        v = parent.get();
        if (!parent) break;
    }
    return nullptr;
}

// ---- NSControl ----

void NSControl::setEnabled(bool enabled) { assignProperty(enabled_, enabled, NSProperty::enabled); }

void NSControl::setStringValue(const std::string& value) {
    assignProperty(stringValue_, value, NSProperty::stringValue);
}

// False means there was no target or no action; otherwise the result is whatever performSelector
// returns. The control passes itself as the sender.
bool NSControl::sendAction() {
    id t = target();
    if (!t || action_.empty()) return false;
    return t->performSelector(action_, self());
}

// ---- NSTextField ----

void NSTextField::setTextColor(const NSColor& color) { assignProperty(textColor_, color, NSProperty::textColor); }
void NSTextField::setEditable(bool editable) { assignProperty(editable_, editable, NSProperty::editable); }

void NSTextField::setStringValue(const std::string& value) {
    // The new value is stored before the editor adjusts its selection, since a shorter text could
    // leave the old selection past its end.
    NSControl::setStringValue(value);
    if (auto editor = currentEditor()) editor->keepSelectionInText();
}

// A window's field editor may be busy with another field, so it counts only if it is editing this
// one. Inside a window the private editor is not consulted; it serves fields without a window.
std::shared_ptr<NSText> NSTextField::currentEditor() const {
    if (auto w = window()) {
        auto editor = w->fieldEditor(false, this);
        if (editor && editor->editedField().get() == this) return editor;
        return nullptr;
    }
    if (privateEditor_ && privateEditor_->editedField().get() == this) return privateEditor_;
    return nullptr;
}

NSRange NSTextField::userSelection() const {
    if (auto editor = currentEditor()) return editor->selectedRange();
    // With no editing under way, the answer is an insertion point at the end, in UTF-16 units: {3,
    // 0} for an "a" followed by an emoji.
    return NSRange{NSStringLength(stringValue()), 0};
}

bool NSTextField::userReplaceCharacters(NSRange replace, const std::string& text) {
    if (!isEnabled() || isHidden() || !editable_) return false;
    auto me = std::static_pointer_cast<NSTextField>(self());
    NSRange placed;
    // Calls the base setter, not this class's own, because the caret is set explicitly below and
    // the old selection need not be fitted first. Replacing {1, 3} of "hello" by "ipp" gives
    // "hippo", `placed` {1, 3} and a caret at 4.
    NSControl::setStringValue(NSStringByReplacingUTF16Range(stringValue(), replace, text, &placed));
    // The insertion point goes after the inserted text; a field not yet edited starts being edited with it.
    const NSRange caret{placed.location + placed.length, 0};
    if (auto editor = currentEditor()) {
        editor->setSelectedRange(caret);
    } else {
        // `editor` is null in this branch and is filled from the window, or from a private editor
        // that is made on first need and then reused.
        if (auto w = window()) {
            editor = w->fieldEditor(true, this);
        } else {
            if (!privateEditor_) privateEditor_ = std::make_shared<NSText>();
            editor = privateEditor_;
        }
        editor->beginEditing(me, caret);
    }
    // Sent last, so the delegate finds the text and the caret already updated. Only this user path
    // sends it; setStringValue does not.
    if (id d = delegate()) {
        auto notification = std::make_shared<NSNotification>("NSControlTextDidChangeNotification", me);
        static const SEL textDidChange = "controlTextDidChange:";
        d->performSelector(textDidChange, notification);
    }
    return true;
}

// ---- NSButton ----

void NSButton::setTitle(const std::string& title) { assignProperty(title_, title, NSProperty::title); }
void NSButton::setState(long state) { assignProperty(state_, state, NSProperty::state); }
void NSButton::setButtonType(NSButtonType type) { assignProperty(type_, type, NSProperty::buttonType); }

bool NSButton::userClick() {
    if (!isEnabled() || isHidden()) return false;
    // The state flips before the action goes out, so the target reads the new one. Any state other
    // than on becomes on; buttons of other types keep theirs.
    if (type_ == NSButtonTypeSwitch)
        setState(state_ == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn);
    // The result is ignored: a click on an enabled, visible button counts even if no target takes
    // the action.
    sendAction();
    return true;
}

// ---- NSMenu ----

std::shared_ptr<NSMenuItem> NSMenu::itemAtIndex(long index) const {
    // The test for negatives has to come before the cast below, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

void NSMenu::addItem(std::shared_ptr<NSMenuItem> item) {
    if (!item) return;
    appendPart(items_, itemObservations_, std::move(item), NSChangeKind::ItemsInserted, NSChangeKind::ItemChanged);
}

void NSMenu::removeAllItems() {
    if (items_.empty()) return;
    // Taken before the clearing, because the notification reports how many items went.
    const std::size_t count = items_.size();
    items_.clear();
    // Cleared together with items_, so that no observation remains for an item the menu has
    // dropped.
    itemObservations_.clear();
    notify({.kind = NSChangeKind::ItemsRemoved, .first = 0, .count = count});
}

// ---- NSPopUpButton ----

NSPopUpButton::NSPopUpButton() : menu_(std::make_shared<NSMenu>()) {
    // Watching the menu, not just this class's own calls, keeps the selection right when items are
    // removed through the menu itself.
    menuObservation_ = menu_->observeChanges([this](const NSChange& change) { menuDidChange(change); });
}

void NSPopUpButton::menuDidChange(const NSChange& change) {
    // Observers hear of the item change first, while selected_ still holds the old index; the
    // Selection notification follows once it is corrected.
    forward(change);
    if (change.kind != NSChangeKind::ItemsRemoved || selected_ < 0) return;
    // Cannot be negative after the test above. If items 1 and 2 are removed (first 1, count 2), a
    // selection of 0 stays, 2 becomes -1 and 5 becomes 3.
    const auto selected = static_cast<std::size_t>(selected_);
    if (selected < change.first) return;
    // The selected item went away (nothing is selected) or moved up with the items after the removed ones.
    selected_ = selected < change.first + change.count ? -1 : static_cast<long>(selected - change.count);
    notify({.kind = NSChangeKind::Selection});
}

// Needs no reset of the selection here: the menu's notification covers all items, so menuDidChange
// sets it to -1.
void NSPopUpButton::removeAllItems() { menu_->removeAllItems(); }

void NSPopUpButton::addItemWithTitle(const std::string& title) {
    menu_->addItem(std::make_shared<NSMenuItem>(title));
    // A pop-up with nothing selected picks its first item as soon as a title is added; an existing
    // selection is left alone.
    if (selected_ < 0) selectItemAtIndex(0);
}

void NSPopUpButton::selectItemAtIndex(long index) {
    // An index out of range means no selection, not an error. The notification goes out even if
    // the index is unchanged, but no action is sent.
    selected_ = (index >= 0 && index < numberOfItems()) ? index : -1;
    notify({.kind = NSChangeKind::Selection});
}

bool NSPopUpButton::userSelectItemAtIndex(long index) {
    if (!isEnabled() || isHidden()) return false;
    auto item = menu_->itemAtIndex(index);
    // itemAtIndex gives null for an index out of range. Hidden items are refused here only;
    // selectItemAtIndex accepts them from code.
    if (!item || item->isHidden()) return false;
    selectItemAtIndex(index);
    sendAction();
    return true;
}

// ---- NSTableColumn / NSTableView ----

NSTableColumn::NSTableColumn(std::string identifier)
    : NSObservable(this), identifier_(std::move(identifier)), header_(std::make_shared<NSCell>()) {
    // Republishes a change of the header cell's text as the column's own headerTitle property;
    // other changes of the cell are not passed on.
    headerObservation_ = header_->observeChanges([this](const NSChange& change) {
        if (change.kind == NSChangeKind::Property && change.property == NSProperty::stringValue)
            notifyProperty(NSProperty::headerTitle);
    });
}

void NSTableView::addTableColumn(std::shared_ptr<NSTableColumn> column) {
    if (!column) return;
    appendPart(columns_, columnObservations_, std::move(column), NSChangeKind::ColumnsInserted,
               NSChangeKind::ColumnChanged);
}

void NSTableView::bindContent(const std::shared_ptr<NSArrayController>& controller) {
    // content_ is weak, so the table does not keep its controller alive, and one that is gone
    // compares equal to null. Binding the same controller again causes no reset.
    if (controller == content_.lock()) return;
    content_ = controller;
    contentObservation_ =
        controller ? controller->observeChanges([this](const NSChange& change) { forward(change); }) : NSObservation{};
    // Comes after the switch, so observers that ask for rows in response already read the new
    // controller.
    notify({.kind = NSChangeKind::RowsReset});
}

std::size_t NSTableView::numberOfRows() const {
    auto controller = contentController();
    return controller ? controller->arrangedObjects().size() : 0;
}

// `row` indexes the controller's arranged objects, as in numberOfRows, and the column supplies the
// key to read. A missing controller, an index out of range, a null object and a value that is not
// a string all give "".
std::string NSTableView::cellText(std::size_t row, std::size_t column) const {
    auto controller = contentController();
    if (!controller || column >= columns_.size()) return "";
    const NSMutableArray& objects = controller->arrangedObjects();
    if (row >= objects.size() || !objects[row]) return "";
    KVValue v = objects[row]->valueForKey(columns_[column]->valueKey());
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return "";
}

bool NSTableView::userSelectRows(const std::vector<std::size_t>& rows) {
    if (!isEnabled() || isHidden()) return false;
    if (auto controller = contentController())
        controller->setSelectionIndexes(std::set<std::size_t>(rows.begin(), rows.end()));
    // Sent after the selection is set, so the target sees the new one, and also when no controller
    // is bound. The set above drops duplicates: {4, 2, 2} selects rows 2 and 4.
    sendAction();
    return true;
}

// ---- registration for interface resources ----

namespace {
// The one static object below runs this constructor during static initialisation, so the names are
// registered without an explicit call.
struct RegisterViewClasses {
    RegisterViewClasses() {
        // The factories pass no arguments, so a class listed here must be default-constructible.
        // The string is the name it is registered under, independent of the C++ type.
        NSRegisterClass("NSView", [] { return std::make_shared<NSView>(); });
        NSRegisterClass("NSControl", [] { return std::make_shared<NSControl>(); });
        NSRegisterClass("NSTextField", [] { return std::make_shared<NSTextField>(); });
        NSRegisterClass("NSButton", [] { return std::make_shared<NSButton>(); });
        NSRegisterClass("NSPopUpButton", [] { return std::make_shared<NSPopUpButton>(); });
        NSRegisterClass("NSTableView", [] { return std::make_shared<NSTableView>(); });
        NSRegisterClass("NSArrayController", [] { return std::make_shared<NSArrayController>(); });
        NSRegisterClass("NSWindow", [] { return std::make_shared<NSWindow>(); });
    }
} registerViewClasses;
}  // namespace
