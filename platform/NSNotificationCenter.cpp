// The default notification centre: observations by name and sender, synchronous delivery.
#include "platform/NSNotificationCenter.h"

#include <algorithm>

// Keeps one flat list of observations and delivers a post by calling performSelector on the
// matching observers before the post returns. Posting first collects the serials of the matches,
// then looks each one up again at its turn, so handlers may add, remove or post in the meantime.
// Observers are held weakly; an expired entry stays until a matching post or a removal erases it.
NSNotification::NSNotification(std::string name, id object, NSUserInfo userInfo)
    : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

NSNotificationCenter& NSNotificationCenter::defaultCenter() {
    static NSNotificationCenter center;
    return center;
}

void NSNotificationCenter::addObserver(const id& observer, const SEL& selector, const std::string& name,
                                       const NSObject* sender) {
    if (!observer || name.empty() || selector.empty()) return;
    // The raw address is kept beside the weak reference so that removal can still match after the
    // reference has expired. Adding the same observation twice gives two entries and two
    // deliveries.
    observations_.push_back({nextSerial_++, observer.get(), observer, selector, name, sender});
}

void NSNotificationCenter::removeObserver(const NSObject* observer) {
    if (!observer) return;
    std::erase_if(observations_, [&](const Observation& o) { return o.observerKey == observer; });
}

void NSNotificationCenter::removeObserver(const NSObject* observer, const std::string& name, const NSObject* sender) {
    if (!observer) return;
    std::erase_if(observations_, [&](const Observation& o) {
        return o.observerKey == observer && o.name == name && (sender == nullptr || o.sender == sender);
    });
}

void NSNotificationCenter::postNotificationName(const std::string& name, const id& object, const NSUserInfo& userInfo) {
    if (name.empty()) return;
    auto notification = std::make_shared<NSNotification>(name, object, userInfo);
    std::vector<std::uint64_t> due;
    for (const auto& o : observations_)
        if (o.name == name && (o.sender == nullptr || o.sender == object.get())) due.push_back(o.serial);
    for (std::uint64_t serial : due) {
        auto it = std::find_if(observations_.begin(), observations_.end(),
                               [&](const Observation& o) { return o.serial == serial; });
        if (it == observations_.end()) continue;  // removed by an earlier handler
        id observer = it->observer.lock();
        if (!observer) {
            observations_.erase(it);
            continue;
        }
        // Copied because the handler may remove this observation or grow the vector, which would
        // invalidate the iterator.
        SEL selector = it->selector;
        observer->performSelector(selector, notification);
    }
}
