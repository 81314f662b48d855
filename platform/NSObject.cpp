// The root object: selectors, outlets and readable keys declared by name, and the class registry.
#include "platform/NSObject.h"

#include <algorithm>

NSObject::~NSObject() = default;

bool NSObject::respondsToSelector(const SEL& selector) const {
    if (selector.empty()) return false;
    return actions_.count(selector) != 0 ||
           std::find(capabilities_.begin(), capabilities_.end(), selector) != capabilities_.end();
}

bool NSObject::performSelector(const SEL& selector, const id& argument) {
    auto it = actions_.find(selector);
    if (it == actions_.end()) return false;
    const auto action = it->second;  // held while it runs: the action may change the table
    (*action)(argument);
    return true;
}

bool NSObject::setValueForKey(const std::string& key, const id& value) {
    auto it = outlets_.find(key);
    if (it == outlets_.end()) return false;
    it->second(value);
    return true;
}

KVValue NSObject::valueForKey(const std::string& key) const {
    auto it = keys_.find(key);
    if (it == keys_.end()) return std::monostate{};
    return it->second();
}

void NSObject::registerAction(const SEL& selector, std::function<void(const id&)> action) {
    if (selector.empty() || !action) return;
    actions_[selector] = std::make_shared<const std::function<void(const id&)>>(std::move(action));
}

void NSObject::registerCapability(const SEL& selector) {
    if (selector.empty() || respondsToSelector(selector)) return;
    capabilities_.push_back(selector);
}

void NSObject::registerOutlet(const std::string& key, std::function<void(const id&)> setter) {
    if (key.empty() || !setter) return;
    outlets_[key] = std::move(setter);
}

void NSObject::registerKey(const std::string& key, std::function<KVValue()> getter) {
    if (key.empty() || !getter) return;
    if (keys_.count(key) == 0) keyOrder_.push_back(key);
    keys_[key] = std::move(getter);
}

void NSObject::registerAnswer(const std::string& key, std::function<KVValue()> getter) {
    if (key.empty() || !getter) return;
    keys_[key] = std::move(getter);
}

namespace {
std::map<std::string, NSClassFactory>& classRegistry() {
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
    return it == classRegistry().end() ? NSClassFactory{} : it->second;
}
