// The observer lists of model objects, their tokens and the names of the change kinds and properties.
#include "platform/NSObservable.h"

#include <algorithm>

namespace nsobserving {
/// One registered observer; `live` turns false when it is removed, so a notification in progress skips it.
struct Entry {
    std::uint64_t serial = 0;
    NSObservable::Observer observer;
    bool live = true;
};

/// The observers of one object, shared with its tokens (weakly) and with notifications in progress.
struct ObserverList {
    std::vector<std::shared_ptr<Entry>> entries;
    std::uint64_t nextSerial = 1;

    void remove(std::uint64_t serial) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->serial == serial; });
        if (it == entries.end()) return;
        (*it)->live = false;
        entries.erase(it);
    }
};
}  // namespace nsobserving

// ---- NSObservation ----

NSObservation::NSObservation(NSObservation&& other) noexcept : list_(std::move(other.list_)), serial_(other.serial_) {
    other.list_.reset();
    other.serial_ = 0;
}

NSObservation& NSObservation::operator=(NSObservation&& other) noexcept {
    if (this != &other) {
        reset();
        list_ = std::move(other.list_);
        serial_ = other.serial_;
        other.list_.reset();
        other.serial_ = 0;
    }
    return *this;
}

void NSObservation::reset() {
    if (auto list = list_.lock()) list->remove(serial_);
    list_.reset();
    serial_ = 0;
}

// ---- NSObservable ----

NSObservable::~NSObservable() {
    // Tokens that outlive the object find the list gone; a notification in progress keeps its own copy.
    if (observers_)
        for (auto& entry : observers_->entries) entry->live = false;
}

NSObservation NSObservable::observeChanges(Observer observer) const {
    if (!observer) return {};
    if (!observers_) observers_ = std::make_shared<nsobserving::ObserverList>();
    auto entry = std::make_shared<nsobserving::Entry>();
    entry->serial = observers_->nextSerial++;
    entry->observer = std::move(observer);
    observers_->entries.push_back(entry);
    return NSObservation(observers_, entry->serial);
}

std::size_t NSObservable::observerCount() const { return observers_ ? observers_->entries.size() : 0; }

void NSObservable::notify(NSChange change) const {
    if (!observers_ || observers_->entries.empty()) return;
    change.sender = sender_;
    // The copy keeps each observer alive while it runs, even when it removes itself or the object goes away.
    const std::vector<std::shared_ptr<nsobserving::Entry>> snapshot = observers_->entries;
    for (const auto& entry : snapshot)
        if (entry->live) entry->observer(change);
}

void NSObservable::notifyProperty(NSProperty property) const {
    NSChange change;
    change.kind = NSChangeKind::Property;
    change.property = property;
    notify(std::move(change));
}

// ---- names ----

const char* NSPropertyName(NSProperty property) {
    switch (property) {
        case NSProperty::none:
            return "none";
        case NSProperty::identifier:
            return "identifier";
        case NSProperty::frame:
            return "frame";
        case NSProperty::hidden:
            return "hidden";
        case NSProperty::needsDisplay:
            return "needsDisplay";
        case NSProperty::subviews:
            return "subviews";
        case NSProperty::enabled:
            return "enabled";
        case NSProperty::stringValue:
            return "stringValue";
        case NSProperty::textColor:
            return "textColor";
        case NSProperty::editable:
            return "editable";
        case NSProperty::title:
            return "title";
        case NSProperty::state:
            return "state";
        case NSProperty::buttonType:
            return "buttonType";
        case NSProperty::representedObject:
            return "representedObject";
        case NSProperty::headerTitle:
            return "headerTitle";
        case NSProperty::valueKey:
            return "valueKey";
        case NSProperty::contentView:
            return "contentView";
        case NSProperty::window:
            return "window";
        case NSProperty::editedField:
            return "editedField";
        case NSProperty::properties:
            return "properties";
        case NSProperty::valueSelectionBehavior:
            return "valueSelectionBehavior";
        case NSProperty::searchString:
            return "searchString";
    }
    return "unknown";
}

const char* NSChangeKindName(NSChangeKind kind) {
    switch (kind) {
        case NSChangeKind::Property:
            return "Property";
        case NSChangeKind::ItemsInserted:
            return "ItemsInserted";
        case NSChangeKind::ItemsRemoved:
            return "ItemsRemoved";
        case NSChangeKind::ItemChanged:
            return "ItemChanged";
        case NSChangeKind::RowsInserted:
            return "RowsInserted";
        case NSChangeKind::RowsRemoved:
            return "RowsRemoved";
        case NSChangeKind::RowsChanged:
            return "RowsChanged";
        case NSChangeKind::RowsReset:
            return "RowsReset";
        case NSChangeKind::ColumnsInserted:
            return "ColumnsInserted";
        case NSChangeKind::ColumnChanged:
            return "ColumnChanged";
        case NSChangeKind::Selection:
            return "Selection";
        case NSChangeKind::WindowOpened:
            return "WindowOpened";
        case NSChangeKind::WindowClosed:
            return "WindowClosed";
        case NSChangeKind::ModalRunStarted:
            return "ModalRunStarted";
        case NSChangeKind::ModalRunEnded:
            return "ModalRunEnded";
    }
    return "unknown";
}

std::string NSChange::description() const {
    std::string out = NSChangeKindName(kind);
    switch (kind) {
        case NSChangeKind::Property:
            return out + " " + NSPropertyName(property);
        case NSChangeKind::ItemChanged:
        case NSChangeKind::ColumnChanged:
            return out + " " + std::to_string(first) + " " + NSPropertyName(property);
        case NSChangeKind::ItemsInserted:
        case NSChangeKind::ItemsRemoved:
        case NSChangeKind::RowsInserted:
        case NSChangeKind::RowsRemoved:
        case NSChangeKind::RowsChanged:
        case NSChangeKind::ColumnsInserted:
            return out + " " + std::to_string(first) + "+" + std::to_string(count);
        default:
            return out;
    }
}
