// The state answer of the scripted host: the panel's readable fields, its controls, the destination list and
// the address-book picker, all read by key-value from the panel, never through its class. Controls and the list
// are read again only after they told a change (NSObservable.h), as a window on screen redraws.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/HostLineWriter.h"
#include "platform/NSObject.h"
#include "platform/NSObservable.h"

/// A readable field as JSON: absent null, objects by class name, strings, lists, numbers and booleans as they are.
HostJSON HostValueJSON(const KVValue& value);

/// A control (or other view, or array controller) as JSON: enabled, hidden, frame and what its kind shows; an
/// absent object gives null, an object of no such class its class name.
HostJSON HostControlJSON(const id& object);

class HostStateReader {
public:
    /// Adds "panel", "controls", "list" and, when the picker exists or a modal window is open, "picker" for
    /// `panel` to `answer`. `viewLoaded` says whether the host has the panel's view yet (controls are null
    /// before). An absent panel adds null members.
    void describe(const id& panel, bool viewLoaded, HostJSON& answer);

private:
    /// What of an object a description shows: the control itself, or the records an array controller holds.
    enum class Facet { control, records };
    /// A description as last read, kept until the object tells its next change.
    struct Described {
        std::weak_ptr<NSObject> object;                 ///< the described object, to notice it is gone
        std::shared_ptr<std::optional<HostJSON>> json;  ///< the description; emptied by the object's next change
        NSObservation observation;                      ///< the listening that empties `json`
    };

    /// The fields of `object` by its keys; objects by class name, or, when `describeControls`, controls described.
    HostJSON fieldsJSON(const id& object, bool describeControls);
    /// HostControlJSON(object), read again only after the object told a change.
    HostJSON controlJSON(const id& object);
    /// `read()` for `object`'s `facet`, kept until the object tells a change; an object that tells no changes
    /// (not observable) is read each time.
    HostJSON cached(const id& object, Facet facet, const std::function<HostJSON()>& read);
    /// Drops the descriptions of objects that have gone away.
    void forgetGoneObjects();

    /// Names of the panel's keys that have held a control, in the order first seen.
    std::vector<std::string> controlKeys_;
    /// Descriptions by object and facet; the same notifications that a window on screen redraws from empty them.
    std::map<std::pair<const NSObject*, Facet>, Described> described_;
};
