// Views and controls as headless model objects: frames (origin bottom left, y up), hidden, enabled, redisplay
// marks, text fields with colours and delegates, buttons, check boxes, popup buttons with menus, table views and
// colours. Each control has one entry point for what a person does to it, named user...(), and tells its
// observers what changed (NSObservable.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NSObject.h"
#include "platform/NSObservable.h"
#include "platform/NSString.h"

class NSWindow;
class NSText;
class NSArrayController;

struct NSPoint {
    double x = 0;
    double y = 0;
    bool operator==(const NSPoint&) const = default;
};
struct NSSize {
    double width = 0;
    double height = 0;
    bool operator==(const NSSize&) const = default;
};
struct NSRect {
    NSPoint origin;
    NSSize size;
    bool operator==(const NSRect&) const = default;
};
inline NSRect NSMakeRect(double x, double y, double w, double h) { return NSRect{{x, y}, {w, h}}; }

/// A named system colour; controls start with controlTextColor.
struct NSColor {
    std::string name;
    static NSColor controlTextColor() { return {"controlTextColor"}; }
    static NSColor disabledControlTextColor() { return {"disabledControlTextColor"}; }
    static NSColor selectedControlTextColor() { return {"selectedControlTextColor"}; }
    bool operator==(const NSColor&) const = default;
};

class NSView : public NSObject, public NSObservable {
public:
    NSView();
    std::string className() const override { return "NSView"; }

    /// The name the interface resource gave the view ("" for views made in code).
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier);

    NSRect frame() const { return frame_; }
    void setFrame(const NSRect& frame);
    void setFrameOrigin(const NSPoint& origin);
    void setFrameSize(const NSSize& size);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    /// True asks the observers to draw the view (Property needsDisplay, each time); false, the view drawn, tells
    /// nothing.
    void setNeedsDisplay(bool flag);

    /// Adds `view` as the last subview; an absent view does nothing.
    void addSubview(const std::shared_ptr<NSView>& view);
    const std::vector<std::shared_ptr<NSView>>& subviews() const { return subviews_; }
    /// The window of the view or of its nearest ancestor that has one; empty when the view is in no window.
    std::shared_ptr<NSWindow> window() const;
    void setWindow(const std::shared_ptr<NSWindow>& window) { window_ = window; }

private:
    std::string identifier_;
    NSRect frame_;
    bool hidden_ = false;
    std::vector<std::shared_ptr<NSView>> subviews_;
    std::weak_ptr<NSView> superview_;
    std::weak_ptr<NSWindow> window_;
};

class NSControl : public NSView {
public:
    std::string className() const override { return "NSControl"; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    const std::string& stringValue() const { return stringValue_; }
    /// The program sets the text; no delegate is told.
    virtual void setStringValue(const std::string& value);

    id target() const { return target_.lock(); }
    void setTarget(const id& target) { target_ = target; }
    const SEL& action() const { return action_; }
    void setAction(const SEL& action) { action_ = action; }
    /// Sends the action to the target with this control as sender; false when there is no target or action.
    bool sendAction();

    id delegate() const { return delegate_.lock(); }
    void setDelegate(const id& delegate) { delegate_ = delegate; }

private:
    bool enabled_ = true;
    std::string stringValue_;
    std::weak_ptr<NSObject> target_;
    SEL action_;
    std::weak_ptr<NSObject> delegate_;
};

class NSTextField : public NSControl {
public:
    std::string className() const override { return "NSTextField"; }
    const NSColor& textColor() const { return textColor_; }
    void setTextColor(const NSColor& color);
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);

    /// The program sets the text. While the field is being edited the field editor keeps its selection, cut to
    /// the new text.
    void setStringValue(const std::string& value) override;

    /// The field editor while this field is being edited, else empty.
    std::shared_ptr<NSText> currentEditor() const;

    /// A person's edit: the UTF-16 range `replace` of the text (cut to the text) is replaced by `text`, the
    /// insertion point goes after the inserted text (the field starts being edited when it was not), and the
    /// delegate gets controlTextDidChange: with this field as the notification's object. Observers of the field
    /// hear stringValue, then Selection. A field that is disabled, hidden or not editable takes no edit and
    /// returns false.
    bool userReplaceCharacters(NSRange replace, const std::string& text);
    /// The insertion point or selection a person's next edit acts on: the field editor's while editing, else
    /// the empty range at the end of the text.
    NSRange userSelection() const;

private:
    friend class NSText;
    /// The field editor tells the field that its selection changed or that editing began or ended.
    void editorSelectionDidChange() const { notify({.kind = NSChangeKind::Selection}); }

    NSColor textColor_ = NSColor::controlTextColor();
    bool editable_ = true;
    std::shared_ptr<NSText> privateEditor_;  // used when the field is in no window
};

enum NSButtonType { NSButtonTypeMomentaryPushIn = 0, NSButtonTypeSwitch = 1 };
constexpr long NSControlStateValueOff = 0;
constexpr long NSControlStateValueOn = 1;

class NSButton : public NSControl {
public:
    std::string className() const override { return "NSButton"; }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    long state() const { return state_; }
    void setState(long state);
    NSButtonType buttonType() const { return type_; }
    void setButtonType(NSButtonType type);

    /// A person's click: a check box toggles its state, then the action is sent. A disabled or hidden button
    /// takes no click and returns false.
    bool userClick();

private:
    std::string title_;
    long state_ = NSControlStateValueOff;
    NSButtonType type_ = NSButtonTypeMomentaryPushIn;
};

class NSMenuItem : public NSObject, public NSObservable {
public:
    explicit NSMenuItem(std::string title) : NSObservable(this), title_(std::move(title)) {}
    std::string className() const override { return "NSMenuItem"; }
    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { assignProperty(title_, title, NSProperty::title); }
    /// The item's represented object, a string it owns, or nothing.
    const std::optional<std::string>& representedObject() const { return represented_; }
    void setRepresentedObject(std::optional<std::string> object) {
        assignProperty(represented_, std::move(object), NSProperty::representedObject);
    }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { assignProperty(hidden_, hidden, NSProperty::hidden); }

private:
    std::string title_;
    std::optional<std::string> represented_;
    bool hidden_ = false;
};

/// A list of menu items; it tells ItemsInserted, ItemsRemoved and its items' changes as ItemChanged.
class NSMenu : public NSObject, public NSObservable {
public:
    NSMenu() : NSObservable(this) {}
    std::string className() const override { return "NSMenu"; }
    /// The item at `index`, or empty when the index is outside the menu.
    std::shared_ptr<NSMenuItem> itemAtIndex(long index) const;
    long numberOfItems() const { return static_cast<long>(items_.size()); }
    const std::vector<std::shared_ptr<NSMenuItem>>& itemArray() const { return items_; }
    /// Appends `item`; an absent item does nothing.
    void addItem(std::shared_ptr<NSMenuItem> item);
    /// Removes every item; an empty menu does nothing.
    void removeAllItems();

private:
    std::vector<std::shared_ptr<NSMenuItem>> items_;
    std::vector<NSObservation> itemObservations_;  // one per item, in the order of items_
};

/// A popup button over its own menu; it repeats the menu's item changes and tells Selection for its selected item.
class NSPopUpButton : public NSControl {
public:
    NSPopUpButton();
    std::string className() const override { return "NSPopUpButton"; }
    void removeAllItems();
    /// Appends an item; the first item of an empty popup becomes the selected one.
    void addItemWithTitle(const std::string& title);
    /// The popup's menu; items added, removed or edited through it are told as the popup's own changes.
    std::shared_ptr<NSMenu> menu() const { return menu_; }
    long numberOfItems() const { return menu_->numberOfItems(); }
    /// Selects item `index`; -1 or an index outside the menu selects nothing.
    void selectItemAtIndex(long index);
    /// The selected index, -1 when nothing is selected.
    long indexOfSelectedItem() const { return selected_; }

    /// A person's pick: selects the item and sends the action. A disabled or hidden popup, a hidden item or an
    /// index outside the menu takes no pick and returns false.
    bool userSelectItemAtIndex(long index);

private:
    void menuDidChange(const NSChange& change);

    std::shared_ptr<NSMenu> menu_;
    long selected_ = -1;
    NSObservation menuObservation_;
};

class NSCell : public NSObject, public NSObservable {
public:
    NSCell() : NSObservable(this) {}
    std::string className() const override { return "NSCell"; }
    const std::string& stringValue() const { return stringValue_; }
    void setStringValue(const std::string& value) { assignProperty(stringValue_, value, NSProperty::stringValue); }

private:
    std::string stringValue_;
};

/// A table column; it tells its header cell's text as headerTitle and its valueKey.
class NSTableColumn : public NSObject, public NSObservable {
public:
    explicit NSTableColumn(std::string identifier);
    std::string className() const override { return "NSTableColumn"; }
    const std::string& identifier() const { return identifier_; }
    std::shared_ptr<NSCell> headerCell() const { return header_; }
    /// The record key whose value the column shows ("name", "fax").
    const std::string& valueKey() const { return valueKey_; }
    void setValueKey(std::string key) { assignProperty(valueKey_, std::move(key), NSProperty::valueKey); }

private:
    std::string identifier_;
    std::shared_ptr<NSCell> header_;
    std::string valueKey_;
    NSObservation headerObservation_;
};

/// A table showing the arranged objects of a bound array controller; it tells ColumnsInserted and ColumnChanged
/// for its columns and repeats the controller's row and selection changes (RowsReset when it is bound anew).
class NSTableView : public NSControl {
public:
    std::string className() const override { return "NSTableView"; }
    const std::vector<std::shared_ptr<NSTableColumn>>& tableColumns() const { return columns_; }
    /// Appends `column`; an absent column does nothing.
    void addTableColumn(std::shared_ptr<NSTableColumn> column);
    /// The array controller whose arranged objects the table shows and whose selection it shares.
    std::shared_ptr<NSArrayController> contentController() const { return content_.lock(); }
    /// Shows `controller`'s arranged objects (an absent one shows none); binding the same controller does nothing.
    void bindContent(const std::shared_ptr<NSArrayController>& controller);
    /// Number of rows shown: the arranged objects of the bound controller, 0 without one.
    std::size_t numberOfRows() const;
    /// The text of a cell: the record's value for the column's key as a string, "" when absent.
    std::string cellText(std::size_t row, std::size_t column) const;

    /// A person's click in the table selecting these rows (rows outside the table are dropped), which then
    /// sends the table's action. A disabled or hidden table takes no click and returns false.
    bool userSelectRows(const std::vector<std::size_t>& rows);

private:
    std::vector<std::shared_ptr<NSTableColumn>> columns_;
    std::vector<NSObservation> columnObservations_;  // one per column, in the order of columns_
    std::weak_ptr<NSArrayController> content_;
    NSObservation contentObservation_;
};
