// The observer lists of model objects and their tokens.
#include "platform/NSObservable.h"

#include <algorithm>

void nsobserving::ObserverList::remove(std::uint64_t serial) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e->serial == serial; });
    if (it == entries.end()) return;
    (*it)->live = false;
    entries.erase(it);
}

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
