// Change notification of the model objects: what a change was (NSChange), how to listen (observeChanges) and
// the token that ends a listening (NSObservation).
//
// Every model object of this layer tells its own observers what changed, synchronously, after the change is
// made, so that whatever shows the objects (the scripted host's state answer, a window on screen) reads the new
// state in the handler. Nobody has to remember to announce a change made through an object's own operations.
//
// How to listen:
//
//     NSObservation token = popup->observeChanges([](const NSChange& change) {
//         if (change.kind == NSChangeKind::ItemsInserted) { /* read items [first, first + count) */ }
//     });
//     // ... token.reset() or the token's end of life stops the listening.
//
// The kinds of change and who sends them:
//
//   Property        a property named by `property` changed (frame, hidden, enabled, stringValue, textColor,
//                   title, state, ...). Every view and control, menu items, header cells, table columns, windows,
//                   window controllers, the people picker. The object's getter has the new value.
//   ItemsInserted   menu items [first, first + count) were inserted (NSMenu, and its NSPopUpButton).
//   ItemsRemoved    menu items [first, first + count) were removed; indexes are those before the removal.
//   ItemChanged     menu item `first` changed its `property` (title, hidden, representedObject).
//   RowsInserted    rows [first, first + count) were inserted (NSArrayController, and the NSTableView bound to it).
//   RowsRemoved     rows [first, first + count) were removed; indexes are those before the removal.
//   RowsChanged     rows [first, first + count) hold other objects now.
//   RowsReset       the rows may all differ (new content, a new binding, the picker's other book or search text):
//                   read them all again.
//   ColumnsInserted table columns [first, first + count) were added (NSTableView).
//   ColumnChanged   table column `first` changed its `property` (headerTitle, valueKey).
//   Selection       the selection changed: a popup's selected item, an array controller's (and its table's)
//                   selected rows, the field editor's range (and that of the text field it edits, also when
//                   editing begins or ends), the people picker's person and value.
//   WindowOpened    a window became visible (NSWindow::makeKeyAndOrderFront).
//   WindowClosed    a window stopped being visible (orderOut, close).
//   ModalRunStarted NSApplication began running `subject` (a window) modally; modalWindow() is it now.
//   ModalRunEnded   the modal run of `subject` ended (abortModal or the presenter gave up).
//
// Rules every sender keeps:
// - One change, one notification, to each observer once. Every call of a setter (setFrame, setStringValue,
//   selectItemAtIndex, setSelectionIndexes, ...) is told, also when it sets the value the object already has: a
//   program that sets a value wants it shown. setNeedsDisplay tells only when it asks for drawing (true).
//   Events are told only when they happen: items or rows inserted or removed, a window opened or closed (not
//   when it was already visible or hidden), a modal run or an alert.
// - A composite forwards what its parts say as its own change: a popup repeats its menu's item changes, a menu
//   its items' (as ItemChanged with the item's index), a table its columns' and its bound controller's rows and
//   selection; a text field repeats its field editor's selection. Listening to the popup, the table or the field
//   is enough to show it. When a change moves a selection (items or rows removed), the item or row change comes
//   first, then Selection.
// - Wiring (target, action, delegate, outlets) is not state and sends nothing.
// - Observers run in the order they were added. One added during a notification hears the next one, not this
//   one; one removed during a notification (itself or another) is not called again, not even for the change in
//   progress. An observer may change the model; the notifications of that change are delivered at once (nested).
//   Exceptions from an observer pass on to whoever made the change.
// - Senders hold their observers' functions, never the observers: capture weak references (or keep the token
//   in the listening object) so that no cycle keeps a model or a listener alive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/NSObject.h"

/// What kind of change a notification tells; see the file comment for who sends which.
enum class NSChangeKind {
    Property,
    ItemsInserted,
    ItemsRemoved,
    ItemChanged,
    RowsInserted,
    RowsRemoved,
    RowsChanged,
    RowsReset,
    ColumnsInserted,
    ColumnChanged,
    Selection,
    WindowOpened,
    WindowClosed,
    ModalRunStarted,
    ModalRunEnded,
};

/// The property a Property, ItemChanged or ColumnChanged notification names; none for the other kinds. The names
/// are those of the getters that read the new value.
enum class NSProperty {
    none,
    // views
    identifier,
    frame,
    hidden,
    needsDisplay,
    subviews,
    // controls
    enabled,
    stringValue,
    textColor,
    editable,
    title,
    state,
    buttonType,
    // menu items
    representedObject,
    // table columns
    headerTitle,
    valueKey,
    // windows and their controllers
    contentView,
    window,
    // the field editor
    editedField,
    // the people picker
    properties,
    valueSelectionBehavior,
    searchString,
};

/// One change of one model object.
struct NSChange {
    /// What changed.
    NSChangeKind kind = NSChangeKind::Property;
    /// The property for Property, ItemChanged and ColumnChanged; none otherwise.
    NSProperty property = NSProperty::none;
    /// The first index of the items, rows or columns concerned; 0 for kinds without indexes.
    std::size_t first = 0;
    /// How many items, rows or columns from `first`; 0 for kinds without indexes.
    std::size_t count = 0;
    /// The object that sent the change (a forwarded change names the forwarder); empty for the application.
    const NSObject* sender = nullptr;
    /// The object the change is about when it is not the sender: the window of a modal run; empty otherwise.
    id subject = nullptr;
};

namespace nsobserving {
/// One registered observer; `live` turns false when it is removed, so a notification in progress skips it.
struct Entry {
    std::uint64_t serial = 0;
    std::function<void(const NSChange&)> observer;
    bool live = true;
};

/// The observers of one object, shared with its tokens (weakly) and with notifications in progress.
struct ObserverList {
    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t nextSerial = 1;

    /// Removes the observer `serial` and marks it dead; an unknown serial does nothing.
    void remove(std::uint64_t serial);
};
}  // namespace nsobserving

/// A listening that lasts as long as the token: destroying or resetting it removes the observer. Move-only; a
/// default token listens to nothing. It may outlive the object it listens to.
class [[nodiscard]] NSObservation {
public:
    NSObservation() = default;
    NSObservation(NSObservation&& other) noexcept;
    NSObservation& operator=(NSObservation&& other) noexcept;
    NSObservation(const NSObservation&) = delete;
    NSObservation& operator=(const NSObservation&) = delete;
    ~NSObservation() { reset(); }

    /// Stops the listening; a token that listens to nothing (or whose object is gone) does nothing.
    void reset();

private:
    friend class NSObservable;
    NSObservation(std::weak_ptr<nsobserving::ObserverList> list, std::uint64_t serial)
        : list_(std::move(list)), serial_(serial) {}

    std::weak_ptr<nsobserving::ObserverList> list_;
    std::uint64_t serial_ = 0;
};

/// The observer side of a model object; model classes derive from it next to NSObject.
class NSObservable {
public:
    using Observer = std::function<void(const NSChange&)>;

    /// `sender` is the object that changes name as their sender (usually `this`); empty for non-objects.
    explicit NSObservable(const NSObject* sender = nullptr) : sender_(sender) {}
    NSObservable(const NSObservable&) = delete;
    NSObservable& operator=(const NSObservable&) = delete;
    virtual ~NSObservable();

    /// Calls `observer` with every change of this object from now until the returned token ends; an empty
    /// function registers nothing and returns an inactive token.
    NSObservation observeChanges(Observer observer) const;

protected:
    /// Tells every observer about `change`; its sender is filled in with this object's.
    void notify(NSChange change) const;
    /// Tells every observer that `property` changed.
    void notifyProperty(NSProperty property) const;
    /// Sets `field` to `value` and tells the observers that `property` changed (also when the value is equal).
    template <class T, class U>
    void assignProperty(T& field, U&& value, NSProperty property) {
        field = std::forward<U>(value);
        notifyProperty(property);
    }
    /// Repeats `change` of a part of this object as this object's own.
    void forward(const NSChange& change) const { notify(change); }
    /// Appends `part` (an observable object) to this object's `parts`, tells `inserted` for its position, and
    /// from then on tells each Property change of the part as `changed` at the part's position, until the token
    /// kept in `observations` ends (the owner keeps `parts` and `observations` together).
    template <class Part>
    void appendPart(std::vector<std::shared_ptr<Part>>& parts, std::vector<NSObservation>& observations,
                    std::shared_ptr<Part> part, NSChangeKind inserted, NSChangeKind changed) {
        const Part* raw = part.get();
        observations.push_back(part->observeChanges([this, &parts, raw, changed](const NSChange& change) {
            if (change.kind != NSChangeKind::Property) return;
            for (std::size_t i = 0; i < parts.size(); ++i)
                if (parts[i].get() == raw) {
                    notify({.kind = changed, .property = change.property, .first = i, .count = 1});
                    return;
                }
        }));
        parts.push_back(std::move(part));
        notify({.kind = inserted, .first = parts.size() - 1, .count = 1});
    }

private:
    friend struct NSObservableTestPeer;  // tests/support/PlatformPeers.h: how many observers an object holds
    const NSObject* sender_;
    mutable std::shared_ptr<nsobserving::ObserverList> observers_;
};
