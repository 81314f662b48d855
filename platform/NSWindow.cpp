// Windows, the field editor and window controllers.
#include "platform/NSWindow.h"

#include <algorithm>

#include "platform/NSBundle.h"
#include "platform/NSNotificationCenter.h"

// Handles text editing, visibility and window loading. A window makes one NSText on demand and
// lends it to its text fields in turn; the editor holds the edited field weakly and cuts each new
// selection to that field's text. State is stored before observers are told, so a callback reads
// the new values. Closing a window ends editing before hiding it, and a window controller loads
// its window on the first request.
NSRange NSText::cutToText(NSRange range) const {
    auto field = field_.lock();
    const std::size_t n = field ? NSStringLength(field->stringValue()) : 0;
    range.location = std::min(range.location, n);
    // The location must be cut first, or the unsigned n - location could wrap round. With 5 units
    // of text, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
    range.length = std::min(range.length, n - range.location);
    return range;
}

void NSText::tellSelection() const {
    notify({.kind = NSChangeKind::Selection});
    if (auto field = field_.lock()) field->editorSelectionDidChange();
}

void NSText::setSelectedRange(NSRange range) {
    selection_ = cutToText(range);
    tellSelection();
}

void NSText::keepSelectionInText() {
    const NSRange cut = cutToText(selection_);
    if (cut == selection_) return;
    selection_ = cut;
    tellSelection();
}

void NSText::beginEditing(const std::shared_ptr<NSTextField>& field, NSRange selection) {
    if (!field) {
        endEditing();
        return;
    }
    auto previous = field_.lock();
    if (previous != field) {
        field_ = field;
        notifyProperty(NSProperty::editedField);
        // The previous field is told only after field_ has moved on, so its observers no longer
        // find it being edited.
        if (previous) previous->editorSelectionDidChange();
    }
    // Runs after field_ is set because the cut measures the new field's text.
    setSelectedRange(selection);
}

void NSText::endEditing() {
    auto previous = field_.lock();
    if (!previous) return;
    field_.reset();
    notifyProperty(NSProperty::editedField);
    previous->editorSelectionDidChange();
}

NSWindow::NSWindow() : NSObservable(this) {}

void NSWindow::setTitle(const std::string& title) { assignProperty(title_, title, NSProperty::title); }

void NSWindow::setContentView(const std::shared_ptr<NSView>& view) {
    if (contentView_) contentView_->setWindow(nullptr);
    contentView_ = view;
    if (view) view->setWindow(std::static_pointer_cast<NSWindow>(self()));
    notifyProperty(NSProperty::contentView);
}

std::shared_ptr<NSText> NSWindow::fieldEditor(bool create, const NSObject* object) {
    // Asking with create for a field not being edited still returns the shared editor, which may
    // be editing another field until beginEditing moves it.
    if (fieldEditor_ && object && fieldEditor_->editedField().get() == object) return fieldEditor_;
    if (!create) return fieldEditor_ && fieldEditor_->editedField() ? fieldEditor_ : nullptr;
    if (!fieldEditor_) fieldEditor_ = std::make_shared<NSText>();
    return fieldEditor_;
}

void NSWindow::setVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    notify({.kind = visible ? NSChangeKind::WindowOpened : NSChangeKind::WindowClosed});
}

void NSWindow::makeKeyAndOrderFront(const id&) { setVisible(true); }

void NSWindow::orderOut(const id&) { setVisible(false); }

void NSWindow::close() {
    if (id d = delegate()) {
        auto notification = std::make_shared<NSNotification>("NSWindowWillCloseNotification", self());
        d->performSelector("windowWillClose:", notification);
    }
    if (fieldEditor_) fieldEditor_->endEditing();
    setVisible(false);
}

NSWindowController::NSWindowController(std::string nibName, std::shared_ptr<NSBundle> bundle)
    : NSObservable(this), nibName_(std::move(nibName)), bundle_(std::move(bundle)) {}

const NSClassNames& NSWindowController::classNames() {
    static const NSClassNames names = NSClassNamesOf<NSWindowController>(NSObject::classNames())
                                          .outlet("window", [](NSWindowController& controller, const id& value) {
                                              controller.window_ = as<NSWindow>(value);
                                          });
    return names;
}

std::shared_ptr<NSWindow> NSWindowController::window() {
    if (window_) return window_;
    if (!bundle_) return nullptr;
    std::vector<id> objects;
    if (!bundle_->loadNibNamed(nibName_, self(), &objects)) {
        // The outlet may have been connected before the load failed; clearing it makes the next
        // request load again instead of returning that window.
        window_ = nullptr;
        return nullptr;
    }
    // Loading fills window_ through the "window" outlet, so a resource that connects none ends
    // here and windowDidLoad does not run.
    if (!window_) return nullptr;
    topLevelObjects_ = std::move(objects);
    windowDidLoad();
    notifyProperty(NSProperty::window);
    return window_;
}
