// The root object of the platform layer: counted references, capability tests, actions by selector name,
// outlets set by name and a small key-value reading of an object's fields.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class NSObject;

/// A counted reference to any platform object; empty means "absent".
using id = std::shared_ptr<NSObject>;
/// A selector is the name of an operation with its keyword parts, e.g. "pushAddButton:".
using SEL = std::string;

/// A field read by name: absent (monostate), boolean, integer, real, string, list of strings or an object.
using KVValue = std::variant<std::monostate, bool, long long, double, std::string, std::vector<std::string>, id>;

class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    /// Defined in the platform library: its vtable and type information live there once, so that objects made
    /// in a loaded bundle and cast in the host share them.
    virtual ~NSObject();

    /// The class name as the interface resources and the class registry know it; never empty.
    virtual std::string className() const { return "NSObject"; }

    /// Whether the object answers the named operation; an empty selector answers false.
    bool respondsToSelector(const SEL& selector) const;

    /// Sends the named action with one argument; returns false (and does nothing) when the object has no such
    /// action. Exceptions thrown by the action pass on to the caller.
    bool performSelector(const SEL& selector, const id& argument = nullptr);

    /// Connects the outlet `key` to `value`; returns false when the object has no outlet of that name.
    bool setValueForKey(const std::string& key, const id& value);
    /// Whether the object has an outlet named `key` (what setValueForKey would connect); "" answers false.
    bool hasOutlet(const std::string& key) const { return outlets_.count(key) != 0; }

    /// Reads a field by name; an unknown key reads as absent (monostate).
    KVValue valueForKey(const std::string& key) const;

    /// The readable field names in declaration order; empty for an object that exposes none.
    const std::vector<std::string>& keyValueKeys() const { return keyOrder_; }

    /// The shared reference to this object; empty while it is not held by a shared_ptr.
    id self() { return weak_from_this().lock(); }

protected:
    /// Declares an action that performSelector can send.
    void registerAction(const SEL& selector, std::function<void(const id&)> action);
    /// Declares an operation that respondsToSelector answers true for but that is called directly.
    void registerCapability(const SEL& selector);
    /// Declares an outlet that setValueForKey can connect.
    void registerOutlet(const std::string& key, std::function<void(const id&)> setter);
    /// Declares a field that valueForKey can read; later declarations of the same key replace the getter.
    void registerKey(const std::string& key, std::function<KVValue()> getter);
    /// Declares a value that valueForKey can read but that the object works out instead of storing (an answer,
    /// not a field): keyValueKeys does not list it. An empty key or getter does nothing.
    void registerAnswer(const std::string& key, std::function<KVValue()> getter);

private:
    /// The actions performSelector sends, by selector (registerAction writes them); each is shared, so that one
    /// that runs holds itself even when it replaces or removes its own entry.
    std::map<SEL, std::shared_ptr<const std::function<void(const id&)>>> actions_;
    std::vector<SEL> capabilities_;
    std::map<std::string, std::function<void(const id&)>> outlets_;
    std::map<std::string, std::function<KVValue()>> keys_;
    std::vector<std::string> keyOrder_;
};

/// The object as class T, or empty when it is absent or of another class.
template <class T>
std::shared_ptr<T> as(const id& object) {
    return std::dynamic_pointer_cast<T>(object);
}

/// Factory registry of classes by name, used by the interface-resource loader and the bundle's principal class.
using NSClassFactory = std::function<id()>;
/// Registers a class factory under a name; a later registration of the same name replaces the earlier one.
void NSRegisterClass(const std::string& name, NSClassFactory factory);
/// Removes a class from the registry; an unknown name does nothing.
void NSUnregisterClass(const std::string& name);
/// The factory of a class by name, or an empty function when no such class is registered.
NSClassFactory NSClassFromString(const std::string& name);
