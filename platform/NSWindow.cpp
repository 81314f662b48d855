// Windows, the field editor and window controllers.
#include "platform/NSWindow.h"

#include <algorithm>

#include "platform/NSBundle.h"
#include "platform/NSNotificationCenter.h"

void NSText::setSelectedRange(NSRange range) {
    std::size_t n = 0;
    if (auto f = field_.lock()) n = NSStringLength(f->stringValue());
    range.location = std::min(range.location, n);
    range.length = std::min(range.length, n - range.location);
    selection_ = range;
}

void NSText::beginEditing(const std::shared_ptr<NSTextField>& field, NSRange selection) {
    field_ = field;
    setSelectedRange(selection);
}

NSWindow::NSWindow() = default;

void NSWindow::setTitle(const std::string& title) {
    title_ = title;
    didChange();
}

void NSWindow::setContentView(const std::shared_ptr<NSView>& view) {
    if (contentView_) contentView_->setWindow(nullptr);
    contentView_ = view;
    if (view) view->setWindow(std::static_pointer_cast<NSWindow>(self()));
    didChange();
}

std::shared_ptr<NSText> NSWindow::fieldEditor(bool create, const NSObject* object) {
    if (fieldEditor_ && object && fieldEditor_->editedField().get() == object) return fieldEditor_;
    if (!create) return fieldEditor_ && fieldEditor_->editedField() ? fieldEditor_ : nullptr;
    if (!fieldEditor_) fieldEditor_ = std::make_shared<NSText>();
    return fieldEditor_;
}

void NSWindow::makeKeyAndOrderFront(const id&) {
    visible_ = true;
    didChange();
}

void NSWindow::orderOut(const id&) {
    visible_ = false;
    didChange();
}

void NSWindow::close() {
    if (id d = delegate()) {
        auto notification = std::make_shared<NSNotification>("NSWindowWillCloseNotification", self());
        d->performSelector("windowWillClose:", notification);
    }
    if (fieldEditor_) fieldEditor_->endEditing();
    visible_ = false;
    didChange();
}

NSWindowController::NSWindowController(std::string nibName, std::shared_ptr<NSBundle> bundle)
    : nibName_(std::move(nibName)), bundle_(std::move(bundle)) {
    registerOutlet("window", [this](const id& value) { window_ = as<NSWindow>(value); });
}

std::shared_ptr<NSWindow> NSWindowController::window() {
    if (window_) return window_;
    if (!bundle_) {
        loadError_ = "no bundle to load the window resource \"" + nibName_ + "\" from";
        return nullptr;
    }
    std::vector<id> objects;
    std::string error;
    if (!bundle_->loadNibNamed(nibName_, self(), &objects, &error)) {
        loadError_ = error;
        window_ = nullptr;
        return nullptr;
    }
    if (!window_) {
        loadError_ = "the window resource \"" + nibName_ + "\" connects no window";
        return nullptr;
    }
    loadError_.clear();
    topLevelObjects_ = std::move(objects);
    windowDidLoad();
    return window_;
}
