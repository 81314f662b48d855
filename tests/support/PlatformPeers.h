// The tests' look inside the platform's observer lists, for the faults no behaviour shows: an observer left
// behind by an object that has gone away (the notification centre holds its observers weakly, and a model
// object's observer of a freed composite is only reported by the sanitizer build).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/NSNotificationCenter.h"
#include "platform/NSObservable.h"

struct NSObservableTestPeer {
    /// How many observers `object` holds.
    static std::size_t observerCount(const NSObservable& object) {
        return object.observers_ ? object.observers_->entries.size() : 0;
    }
};

struct NSNotificationCenterTestPeer {
    /// How many observations of `center` are kept for `observer` (a pointer that may have gone away; nullptr: of
    /// any observer), of any name.
    static std::size_t observationCount(const NSNotificationCenter& center, const NSObject* observer) {
        return static_cast<std::size_t>(
            std::count_if(center.observations_.begin(), center.observations_.end(),
                          [&](const auto& o) { return observer == nullptr || o.observerKey == observer; }));
    }
};
