// The state answer of the scripted host: the panel's readable fields, its controls, the destination list and
// the address-book picker, all read by key-value from the panel, never through its class.
#pragma once

#include <string>
#include <vector>

#include "host/HostLineWriter.h"
#include "platform/NSObject.h"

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
    /// Names of the panel's keys that have held a control, in the order first seen.
    std::vector<std::string> controlKeys_;
};
