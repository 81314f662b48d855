// Views and controls as headless model objects, and their registration for interface resources.
#include "platform/NSView.h"

#include <algorithm>

#include "platform/NSArrayController.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSWindow.h"

int NSObservable::addChangeObserver(Observer observer) {
    if (!observer) return 0;
    int token = nextToken_++;
    observers_.emplace_back(token, std::move(observer));
    return token;
}

void NSObservable::removeChangeObserver(int token) {
    std::erase_if(observers_, [&](const auto& entry) { return entry.first == token; });
}

void NSObservable::didChange() const {
    auto copy = observers_;
    for (const auto& entry : copy) entry.second();
}

// ---- NSView ----

NSView::NSView() = default;

void NSView::setFrame(const NSRect& frame) {
    frame_ = frame;
    didChange();
}
void NSView::setFrameOrigin(const NSPoint& origin) {
    frame_.origin = origin;
    didChange();
}
void NSView::setFrameSize(const NSSize& size) {
    frame_.size = size;
    didChange();
}
void NSView::setHidden(bool hidden) {
    hidden_ = hidden;
    didChange();
}
void NSView::setNeedsDisplay(bool flag) {
    needsDisplay_ = flag;
    if (flag) didChange();
}

void NSView::addSubview(const std::shared_ptr<NSView>& view) {
    if (!view) return;
    view->superview_ = std::static_pointer_cast<NSView>(self());
    subviews_.push_back(view);
}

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

void NSControl::setEnabled(bool enabled) {
    enabled_ = enabled;
    didChange();
}

void NSControl::setStringValue(const std::string& value) {
    stringValue_ = value;
    didChange();
}

bool NSControl::sendAction() {
    id t = target();
    if (!t || action_.empty()) return false;
    return t->performSelector(action_, self());
}

// ---- NSTextField ----

void NSTextField::setTextColor(const NSColor& color) {
    textColor_ = color;
    didChange();
}

void NSTextField::setStringValue(const std::string& value) {
    NSControl::setStringValue(value);
    if (auto editor = currentEditor()) editor->setSelectedRange(editor->selectedRange());
}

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
    return NSRange{NSStringLength(stringValue()), 0};
}

bool NSTextField::userReplaceCharacters(NSRange replace, const std::string& text) {
    if (!isEnabled() || isHidden() || !editable_) return false;
    auto me = std::static_pointer_cast<NSTextField>(self());
    std::shared_ptr<NSText> editor = currentEditor();
    if (!editor) {
        if (auto w = window()) {
            editor = w->fieldEditor(true, this);
        } else {
            if (!privateEditor_) privateEditor_ = std::make_shared<NSText>();
            editor = privateEditor_;
        }
        editor->beginEditing(me, NSRange{NSStringLength(stringValue()), 0});
    }
    std::u16string units = NSStringToUTF16(stringValue());
    std::size_t at = std::min(replace.location, units.size());
    std::size_t len = std::min(replace.length, units.size() - at);
    std::u16string inserted = NSStringToUTF16(text);
    units.replace(at, len, inserted);
    NSControl::setStringValue(NSStringFromUTF16(units));
    editor->setSelectedRange(NSRange{at + inserted.size(), 0});
    if (id d = delegate()) {
        auto notification = std::make_shared<NSNotification>("NSControlTextDidChangeNotification", me);
        d->performSelector("controlTextDidChange:", notification);
    }
    return true;
}

// ---- NSButton ----

void NSButton::setTitle(const std::string& title) {
    title_ = title;
    didChange();
}
void NSButton::setState(long state) {
    state_ = state;
    didChange();
}
bool NSButton::userClick() {
    if (!isEnabled() || isHidden()) return false;
    if (type_ == NSButtonTypeSwitch)
        setState(state_ == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn);
    sendAction();
    return true;
}

// ---- NSMenu / NSPopUpButton ----

std::shared_ptr<NSMenuItem> NSMenu::itemAtIndex(long index) const {
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

NSPopUpButton::NSPopUpButton() : menu_(std::make_shared<NSMenu>()) {}

void NSPopUpButton::removeAllItems() {
    menu_->removeAllItems();
    selected_ = -1;
    didChange();
}

void NSPopUpButton::addItemWithTitle(const std::string& title) {
    menu_->addItem(std::make_shared<NSMenuItem>(title));
    if (selected_ < 0) selected_ = 0;
    didChange();
}

void NSPopUpButton::selectItemAtIndex(long index) {
    selected_ = (index >= 0 && index < numberOfItems()) ? index : -1;
    didChange();
}

bool NSPopUpButton::userSelectItemAtIndex(long index) {
    if (!isEnabled() || isHidden()) return false;
    auto item = menu_->itemAtIndex(index);
    if (!item || item->isHidden()) return false;
    selectItemAtIndex(index);
    sendAction();
    return true;
}

// ---- NSTableColumn / NSTableView ----

NSTableColumn::NSTableColumn(std::string identifier)
    : identifier_(std::move(identifier)), header_(std::make_shared<NSCell>()) {}

void NSTableView::addTableColumn(std::shared_ptr<NSTableColumn> column) {
    if (!column) return;
    columns_.push_back(std::move(column));
    didChange();
}

std::size_t NSTableView::numberOfRows() const {
    auto controller = contentController();
    return controller ? controller->arrangedObjects().size() : 0;
}

std::string NSTableView::cellText(std::size_t row, std::size_t column) const {
    auto controller = contentController();
    if (!controller || column >= columns_.size()) return "";
    auto objects = controller->arrangedObjects();
    if (row >= objects.size() || !objects[row]) return "";
    KVValue v = objects[row]->valueForKey(columns_[column]->valueKey());
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return "";
}

bool NSTableView::userSelectRows(const std::vector<std::size_t>& rows) {
    if (!isEnabled() || isHidden()) return false;
    if (auto controller = contentController())
        controller->setSelectionIndexes(std::set<std::size_t>(rows.begin(), rows.end()));
    didChange();
    sendAction();
    return true;
}

// ---- registration for interface resources ----

namespace {
struct RegisterViewClasses {
    RegisterViewClasses() {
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
