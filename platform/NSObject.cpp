// The root object: selectors, outlets and readable keys looked up in the class's table of names, and the class
// registry.
#include "platform/NSObject.h"

#include <algorithm>

// Answers requests by name through names(), a virtual call, so each lookup uses the table of the
// object's own class. That table holds the actions, outlets and getters shared by the objects of
// the class, while capabilities_ adds selectors for a single object. A separate registry maps
// class names to factories.
NSObject::~NSObject() = default;

const NSClassNames& NSObject::classNames() {
    static const NSClassNames names;
    return names;
}

bool NSObject::respondsToSelector(const SEL& selector) const {
    if (selector.empty()) return false;
    return names().action(selector) != nullptr ||
           std::find(capabilities_.begin(), capabilities_.end(), selector) != capabilities_.end();
}

// A selector declared only through registerCapability returns false here, although
// respondsToSelector answers true for it, because the table has no function to call.
bool NSObject::performSelector(const SEL& selector, const id& argument) {
    const NSClassNames::Action* action = names().action(selector);
    if (!action) return false;
    (*action)(*this, argument);
    return true;
}

bool NSObject::setValueForKey(const std::string& key, const id& value) {
    const NSClassNames::Action* setter = names().outlet(key);
    if (!setter) return false;
    (*setter)(*this, value);
    return true;
}

bool NSObject::hasOutlet(const std::string& key) const { return names().outlet(key) != nullptr; }

KVValue NSObject::valueForKey(const std::string& key) const {
    const NSClassNames::Getter* getter = names().getter(key);
    if (!getter) return std::monostate{};
    return (*getter)(*this);
}

const std::vector<std::string>& NSObject::keyValueKeys() const { return names().keys(); }

void NSObject::registerCapability(const SEL& selector) {
    // A selector that the class table or this object already answers is not stored again.
    if (selector.empty() || respondsToSelector(selector)) return;
    capabilities_.push_back(selector);
}

const NSClassNames::Action* NSClassNames::action(const SEL& selector) const {
    auto it = actions_.find(selector);
    return it == actions_.end() ? nullptr : &it->second;
}

const NSClassNames::Action* NSClassNames::outlet(const std::string& key) const {
    auto it = outlets_.find(key);
    return it == outlets_.end() ? nullptr : &it->second;
}

const NSClassNames::Getter* NSClassNames::getter(const std::string& key) const {
    auto it = getters_.find(key);
    return it == getters_.end() ? nullptr : &it->second;
}

void NSClassNames::addAction(const SEL& selector, Action action) {
    if (selector.empty() || !action) return;
    actions_[selector] = std::move(action);
}

void NSClassNames::addOutlet(const std::string& key, Action setter) {
    if (key.empty() || !setter) return;
    outlets_[key] = std::move(setter);
}

void NSClassNames::addGetter(const std::string& key, Getter getter, bool listed) {
    if (key.empty() || !getter) return;
    // The count must be taken before the assignment below, which creates the key. A field listed
    // second by the base class and declared again keeps its second place; only its getter changes.
    if (listed && getters_.count(key) == 0) keyOrder_.push_back(key);
    getters_[key] = std::move(getter);
}

namespace {
std::map<std::string, NSClassFactory>& classRegistry() {
    // Built on first use, so a registration made during static initialisation finds a ready map.
    static std::map<std::string, NSClassFactory> registry;
    return registry;
}
}  // namespace

void NSRegisterClass(const std::string& name, NSClassFactory factory) {
    if (name.empty() || !factory) return;
    classRegistry()[name] = std::move(factory);
}

void NSUnregisterClass(const std::string& name) { classRegistry().erase(name); }

NSClassFactory NSClassFromString(const std::string& name) {
    auto it = classRegistry().find(name);
    // The caller gets a copy, which stays usable after the name is unregistered or replaced.
    return it == classRegistry().end() ? NSClassFactory{} : it->second;
}
