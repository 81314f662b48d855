// Windows, their field editor and window controllers that load a window from an interface resource; each
// tells its observers what changed (NSObservable.h).
#pragma once

#include <memory>
#include <string>

#include "platform/NSObject.h"
#include "platform/NSString.h"
#include "platform/NSView.h"

class NSBundle;

/// The field editor: the one text editor of a window, shared by its text fields in turn. It tells Selection for
/// its range and editedField when editing begins or ends; the edited field repeats both as its own Selection.
class NSText : public NSObject, public NSObservable {
public:
    NSText() : NSObservable(this) {}
    std::string className() const override { return "NSText"; }
    NSRange selectedRange() const { return selection_; }
    /// Sets the selection; it is cut to the edited field's text.
    void setSelectedRange(NSRange range);
    /// The field being edited, or empty.
    std::shared_ptr<NSTextField> editedField() const { return field_.lock(); }
    /// Starts editing `field` (ending the editing of another) with `selection` cut to its text; an absent
    /// field ends the editing.
    void beginEditing(const std::shared_ptr<NSTextField>& field, NSRange selection);
    /// Ends the editing; without an edited field it does nothing.
    void endEditing();

private:
    friend class NSTextField;
    /// Cuts the selection to the edited field's text after the field's text was set; tells Selection only when
    /// the cut changed it.
    void keepSelectionInText();
    NSRange cutToText(NSRange range) const;
    /// Tells Selection to the editor's observers and, as its own, to the edited field's.
    void tellSelection() const;

    NSRange selection_;
    std::weak_ptr<NSTextField> field_;
};

/// Tells Property (title, contentView, frame), WindowOpened and WindowClosed.
class NSWindow : public NSObject, public NSObservable {
public:
    NSWindow();
    std::string className() const override { return "NSWindow"; }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    std::shared_ptr<NSView> contentView() const { return contentView_; }
    /// Makes `view` the window's content; the view (and its subviews) then belong to this window.
    void setContentView(const std::shared_ptr<NSView>& view);
    NSRect frame() const { return frame_; }
    void setFrame(const NSRect& frame) { assignProperty(frame_, frame, NSProperty::frame); }

    id delegate() const { return delegate_.lock(); }
    void setDelegate(const id& delegate) { delegate_ = delegate; }

    /// The window's field editor when `object` is being edited or `create` is true (it is made on first
    /// request); empty when `create` is false and nothing is being edited.
    std::shared_ptr<NSText> fieldEditor(bool create, const NSObject* object);

    /// Shows the window (WindowOpened when it was not visible).
    void makeKeyAndOrderFront(const id& sender);
    /// Hides the window (WindowClosed when it was visible).
    void orderOut(const id& sender);
    /// Closes the window: the delegate hears windowWillClose: (a notification with this window as its
    /// object), editing ends, then the window is no longer visible (WindowClosed when it was).
    void close();

private:
    void setVisible(bool visible);

    std::string title_;
    std::shared_ptr<NSView> contentView_;
    NSRect frame_;
    std::weak_ptr<NSObject> delegate_;
    std::shared_ptr<NSText> fieldEditor_;
    bool visible_ = false;
};

/// Tells Property window when its window has been loaded.
class NSWindowController : public NSObject, public NSObservable {
public:
    /// A controller whose window comes from the interface resource `nibName` of `bundle`, loaded on first request.
    NSWindowController(std::string nibName, std::shared_ptr<NSBundle> bundle);
    std::string className() const override { return "NSWindowController"; }
    /// Its names: the outlet "window".
    static const NSClassNames& classNames();
    const NSClassNames& names() const override { return classNames(); }

    /// The window, loading the resource with this controller as owner on first request (then windowDidLoad
    /// runs once). Empty when the resource cannot be loaded or connects no window; a failed load is tried again
    /// on the next request.
    std::shared_ptr<NSWindow> window();
    bool isWindowLoaded() const { return window_ != nullptr; }

protected:
    /// Called once after the window has been loaded.
    virtual void windowDidLoad() {}
    /// Registers the outlet "window"; subclasses call it from their constructor (done by this constructor).
    void setWindow(const std::shared_ptr<NSWindow>& window) { window_ = window; }

private:
    std::string nibName_;
    std::shared_ptr<NSBundle> bundle_;
    std::shared_ptr<NSWindow> window_;
    std::vector<id> topLevelObjects_;
};
