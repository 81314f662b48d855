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

class NSClassNames;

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
    bool hasOutlet(const std::string& key) const;

    /// Reads a field by name; an unknown key reads as absent (monostate).
    KVValue valueForKey(const std::string& key) const;

    /// The readable field names in declaration order; empty for an object that exposes none.
    const std::vector<std::string>& keyValueKeys() const;

    /// The shared reference to this object; empty while it is not held by a shared_ptr.
    id self() { return weak_from_this().lock(); }

    /// NSObject's names: none. A class that declares names of its own hides this with its own table, made once
    /// from its base class's (see NSClassNamesOf).
    static const NSClassNames& classNames();
    /// The names of the object's class: a class with a table of its own returns it here.
    virtual const NSClassNames& names() const { return classNames(); }

protected:
    /// Declares, for this object alone, an operation that respondsToSelector answers true for but that is called
    /// directly (what a host callback offers depends on the host). An empty selector does nothing.
    void registerCapability(const SEL& selector);

private:
    /// The capabilities registerCapability declared, in order.
    std::vector<SEL> capabilities_;
};

/// The names the objects of one class answer by: the actions performSelector sends, the outlets setValueForKey
/// connects, the fields valueForKey reads (keyValueKeys lists them in declaration order) and the answers it
/// reads without listing them (values the object works out instead of storing). Made once per class and shared
/// by all its objects; a class's table starts as a copy of its base class's, and a later row for a name replaces
/// the earlier getter or function (a field keeps its place in the list).
class NSClassNames {
public:
    using Action = std::function<void(NSObject& self, const id& argument)>;
    using Getter = std::function<KVValue(const NSObject& self)>;

    /// The action sent for `selector`; null when the class has none.
    const Action* action(const SEL& selector) const;
    /// The setter of the outlet `key`; null when the class has none.
    const Action* outlet(const std::string& key) const;
    /// The getter of the field or answer `key`; null when the class has none.
    const Getter* getter(const std::string& key) const;
    /// The fields in declaration order (answers left out).
    const std::vector<std::string>& keys() const { return keyOrder_; }

protected:
    /// An empty key, selector or function does nothing.
    void addAction(const SEL& selector, Action action);
    void addOutlet(const std::string& key, Action setter);
    void addGetter(const std::string& key, Getter getter, bool listed);

private:
    std::map<SEL, Action> actions_;
    std::map<std::string, Action> outlets_;
    std::map<std::string, Getter> getters_;
    std::vector<std::string> keyOrder_;
};

/// The table of class T, written row by row from its base class's table:
///     static const NSClassNamesOf<Panel> names = NSClassNamesOf<Panel>(PDEPanel::classNames())
///         .action("pushAddButton:", &Panel::pushAddButton)
///         .key("name", [](const Panel& p) -> KVValue { return p.name; });
/// A function is a member of T or anything callable with a T (and the argument); it runs on the object itself.
template <class T>
class NSClassNamesOf : public NSClassNames {
public:
    explicit NSClassNamesOf(const NSClassNames& base) : NSClassNames(base) {}

    /// An action that performSelector can send: `f(object, argument)`.
    template <class F>
    NSClassNamesOf& action(const SEL& selector, F f) {
        addAction(selector,
                  [f](NSObject& self, const id& argument) { std::invoke(f, static_cast<T&>(self), argument); });
        return *this;
    }
    /// An outlet that setValueForKey can connect: `f(object, value)`.
    template <class F>
    NSClassNamesOf& outlet(const std::string& key, F f) {
        addOutlet(key, [f](NSObject& self, const id& value) { std::invoke(f, static_cast<T&>(self), value); });
        return *this;
    }
    /// A field that valueForKey reads and keyValueKeys lists: `f(object)`.
    template <class F>
    NSClassNamesOf& key(const std::string& key, F f) {
        addGetter(key, getterOf(f), true);
        return *this;
    }
    /// A value that valueForKey reads but keyValueKeys does not list: `f(object)`.
    template <class F>
    NSClassNamesOf& answer(const std::string& key, F f) {
        addGetter(key, getterOf(f), false);
        return *this;
    }

private:
    template <class F>
    static Getter getterOf(F f) {
        return [f](const NSObject& self) { return KVValue(std::invoke(f, static_cast<const T&>(self))); };
    }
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
