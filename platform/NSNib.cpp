// The loading of interface resources ("<name>.nib.json", format in NibFormat.md): every object is built and
// every connection checked first, and only a resource without fault is connected to its owner.
#include <cstddef>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/FileAccess.h"
#include "platform/NSArrayController.h"
#include "platform/NSBundle.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"
#include "platform/PlistSupport.h"

namespace {

using nlohmann::json;

// References use this id for the owner. build() refuses it as an object's id, so a reference to
// "owner" has one meaning.
constexpr const char* kOwnerId = "owner";
// A "comment" may stand in the resource, its objects and connections; it is ignored. Any other unknown key is
// refused, so that a misspelt property does not silently go missing.
constexpr const char* kComment = "comment";
// Deeper nesting than any layout needs is refused, so a hostile resource cannot exhaust the stack.
constexpr int kMaxDepth = 64;

/// The line (counted from 1) of the byte that a JSON parse error names: nlohmann counts `byte` from 1 as the
/// number of bytes read, the last of them the offending one.
std::size_t lineOfByte(const std::string& text, std::size_t byte) {
    // The offending byte itself is left out, so a newline that causes the error is not counted.
    // For "{\n?" the error is at byte 3, end is 2, one newline is counted and the line is 2. Byte
    // 0 is handled apart because the subtraction would wrap, and the clamp covers an error
    // reported past the end of the text.
    std::size_t end = byte == 0 ? 0 : std::min(byte - 1, text.size());
    std::size_t line = 1;
    for (std::size_t k = 0; k < end; ++k) {
        if (text[k] == '\n') ++line;
    }
    return line;
}

/// The reason of a JSON parse error without the library's prefix and its own position.
std::string reasonOf(const json::exception& error) {
    std::string what = error.what();
    std::size_t column = what.find("column ");
    std::size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    if (colon != std::string::npos) return what.substr(colon + 2);
    std::size_t bracket = what.find("] ");
    return bracket == std::string::npos ? what : what.substr(bracket + 2);
}

/// A value as messages show it: a string in quotes, anything else by its kind (never dumped whole, since a
/// deeply nested value would exhaust the stack).
std::string shown(const json& value) {
    if (value.is_string()) return "\"" + value.get<std::string>() + "\"";
    return std::string("a JSON ") + value.type_name();
}

/// Builds and checks one resource; connect() is only called after load() succeeded.
class NibLoader {
public:
    // The owner may be empty: a resource that never refers to it still loads, and planOutlets()
    // and resolve() refuse the first reference that needs it.
    NibLoader(std::string path, id owner, std::string format)
        : path_(std::move(path)), owner_(std::move(owner)), format_(std::move(format)) {}

    /// Parses, builds every object and checks every connection; false with the message in error().
    bool load(const std::string& text);
    /// Makes the checked connections: outlets, actions, delegates, then table contents.
    void connect() const;

    const std::string& error() const { return error_; }
    const std::vector<id>& topLevelObjects() const { return topLevel_; }

private:
    // The four structs below are the plan: load() fills them with references already resolved and
    // checked, so connect() can run through them without a failure path of its own.
    struct Outlet {
        std::string key;
        id object;
    };
    struct Action {
        std::shared_ptr<NSControl> control;
        SEL selector;
        id target;
    };
    // `from` stays a plain id because it may be a control or a window; connect() casts it again to
    // find out which.
    struct Delegate {
        id from;
        id to;
    };
    struct Content {
        std::shared_ptr<NSTableView> table;
        std::shared_ptr<NSArrayController> controller;
    };

    // Returns false so that a check can report and leave in one statement, `return fail(...)`.
    bool fail(const std::string& what) {
        error_ = path_ + ": " + what;
        return false;
    }
    bool build(const json& entry, int depth, id& made);
    bool applyProperties(const json& entry, const std::string& name, const id& object, int depth);
    bool resolve(const json& reference, const std::string& where, id& object);
    bool planOutlets(const json& outlets);
    bool planConnection(const json& connection, std::size_t number);

    std::string path_;
    id owner_;
    std::string format_;  ///< the "format" the bundle names for its resources
    std::string error_;
    // Every object built so far by its id, nested ones included; ids are therefore unique over the
    // whole resource, not just among siblings.
    std::map<std::string, id> objects_;
    // Just the entries of "objects", in their order; subviews and content views are reached
    // through their parents.
    std::vector<id> topLevel_;
    std::vector<Outlet> outlets_;
    std::vector<Action> actions_;
    std::vector<Delegate> delegates_;
    std::vector<Content> contents_;
};

// The order matters: all objects are built before outlets and connections are planned, because
// resolve() looks ids up in objects_. A connection can thus name an object at any depth. Nothing
// here clears the members, so a loader serves for one load() call.
bool NibLoader::load(const std::string& text) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        // Written without fail() so that the line number follows the path directly, as in
        // "path:12: reason".
        error_ = path_ + ":" + std::to_string(lineOfByte(text, error.byte)) + ": " + reasonOf(error);
        return false;
    } catch (const json::exception& error) {
        return fail(reasonOf(error));
    }
    if (!document.is_object()) return fail("the resource is not a JSON object");
    for (const auto& [key, value] : document.items()) {
        if (key != "format" && key != "objects" && key != "outlets" && key != "connections" && key != kComment) {
            return fail("unknown key \"" + key + "\"");
        }
    }
    auto format = document.find("format");
    // The type is tested before get<std::string>(), which throws for any other type; past the
    // parsing step above, nothing in this method catches that. The checks further down keep the
    // same order for the same reason.
    if (format == document.end() || !format->is_string() || format->get<std::string>() != format_) {
        return fail("\"format\" is not \"" + format_ + "\"");
    }
    auto objects = document.find("objects");
    if (objects == document.end() || !objects->is_array()) return fail("\"objects\" is not a list of objects");
    for (const json& entry : *objects) {
        id made;
        if (!build(entry, 0, made)) return false;
        topLevel_.push_back(made);
    }
    // "outlets" and "connections" are both optional; "format" and "objects" are not.
    if (auto outlets = document.find("outlets"); outlets != document.end() && !planOutlets(*outlets)) return false;
    if (auto connections = document.find("connections"); connections != document.end()) {
        if (!connections->is_array()) return fail("\"connections\" is not a list");
        for (std::size_t k = 0; k < connections->size(); ++k) {
            // Connections have no id, so messages name them by position, counted from 1.
            if (!planConnection((*connections)[k], k + 1)) return false;
        }
    }
    return true;
}

// Makes one object and, through applyProperties(), the objects nested in it, which come back here
// with depth + 1. Top-level objects have depth 0, so depth 64 is the last one accepted. `made` is
// set only on success; on failure the message is in error_.
bool NibLoader::build(const json& entry, int depth, id& made) {
    if (depth > kMaxDepth) return fail("objects nested more than " + std::to_string(kMaxDepth) + " deep");
    if (!entry.is_object()) return fail("an object is " + shown(entry) + ", expected a JSON object");
    auto idField = entry.find("id");
    if (idField == entry.end() || !idField->is_string() || idField->get<std::string>().empty()) {
        return fail("an object has no \"id\"");
    }
    const std::string name = idField->get<std::string>();
    if (name == kOwnerId) return fail("object \"owner\": the id is reserved for the owner");
    if (objects_.count(name) != 0) return fail("duplicate id \"" + name + "\"");
    auto classField = entry.find("class");
    if (classField == entry.end() || !classField->is_string()) return fail("object \"" + name + "\" has no \"class\"");
    const std::string className = classField->get<std::string>();
    NSClassFactory factory = NSClassFromString(className);
    if (!factory) return fail("object \"" + name + "\": unknown class \"" + className + "\"");
    id object;
    try {
        // An exception from the class's factory becomes an ordinary load error that names the
        // object and class.
        object = factory();
    } catch (const std::exception& error) {
        return fail("object \"" + name + "\": class \"" + className + "\" failed: " + error.what());
    }
    if (!object) return fail("object \"" + name + "\": class \"" + className + "\" made no object");
    // Entered before the properties are applied, so a nested object that repeats the id of its
    // parent is found as a duplicate: a subview "box" inside a view "box" is refused.
    objects_[name] = object;
    if (auto view = as<NSView>(object)) view->setIdentifier(name);
    if (!applyProperties(entry, name, object, depth)) return false;
    made = object;
    return true;
}

// Each property passes the same steps: the object's class must have it (notFor), the value must
// fit (wrongType), and only then is it set. A failure can leave earlier properties set on the
// object, but load() then fails as a whole and connect() is not reached.
bool NibLoader::applyProperties(const json& entry, const std::string& name, const id& object, int depth) {
    // A key missing from this list is an "unknown property"; a listed key on an object of the
    // wrong class gets the "has no property" message below. A new property needs an entry here as
    // well as its own branch.
    static const char* const known[] = {"id",       "class",      "frame",    "hidden",      "enabled",
                                        "editable", "buttonType", "title",    "text",        "state",
                                        "items",    "columns",    "subviews", "contentView", kComment};
    for (const auto& [key, value] : entry.items()) {
        bool isKnown = false;
        for (const char* property : known) isKnown = isKnown || key == property;
        if (!isKnown) return fail("object \"" + name + "\": unknown property \"" + key + "\"");
    }
    // Each cast is empty when the object is not of that class, and one object can match several,
    // so the branches test just the pointers they need.
    auto view = as<NSView>(object);
    auto control = as<NSControl>(object);
    auto field = as<NSTextField>(object);
    auto button = as<NSButton>(object);
    auto popup = as<NSPopUpButton>(object);
    auto table = as<NSTableView>(object);
    auto window = as<NSWindow>(object);
    const std::string where = "object \"" + name + "\" (" + object->className() + ")";
    auto notFor = [&](const char* property) { return fail(where + " has no property \"" + property + "\""); };
    auto wrongType = [&](const char* property, const char* expected) {
        return fail(where + ": \"" + property + "\" must be " + expected);
    };

    // Applied in this order whatever the order in the resource: the frame first, contents last.
    if (auto it = entry.find("frame"); it != entry.end()) {
        if (!view && !window) return notFor("frame");
        if (!it->is_array() || it->size() != 4) return wrongType("frame", "[x, y, width, height]");
        for (const json& number : *it) {
            if (!number.is_number()) return wrongType("frame", "[x, y, width, height]");
        }
        NSRect rect =
            NSMakeRect((*it)[0].get<double>(), (*it)[1].get<double>(), (*it)[2].get<double>(), (*it)[3].get<double>());
        // Only the size is restricted; a negative x or y is accepted.
        if (rect.size.width < 0 || rect.size.height < 0) return wrongType("frame", "of non-negative size");
        if (view) view->setFrame(rect);
        if (window) window->setFrame(rect);
    }
    if (auto it = entry.find("hidden"); it != entry.end()) {
        if (!view) return notFor("hidden");
        if (!it->is_boolean()) return wrongType("hidden", "true or false");
        view->setHidden(it->get<bool>());
    }
    if (auto it = entry.find("enabled"); it != entry.end()) {
        if (!control) return notFor("enabled");
        if (!it->is_boolean()) return wrongType("enabled", "true or false");
        control->setEnabled(it->get<bool>());
    }
    if (auto it = entry.find("editable"); it != entry.end()) {
        if (!field) return notFor("editable");
        if (!it->is_boolean()) return wrongType("editable", "true or false");
        field->setEditable(it->get<bool>());
    }
    if (auto it = entry.find("buttonType"); it != entry.end()) {
        if (!button) return notFor("buttonType");
        // Comparing a JSON value with a string is simply false for other types, so a number or
        // null ends in the wrongType branch without a separate type test.
        if (*it == "push") {
            button->setButtonType(NSButtonTypeMomentaryPushIn);
        } else if (*it == "switch") {
            button->setButtonType(NSButtonTypeSwitch);
        } else {
            return wrongType("buttonType", "\"push\" or \"switch\"");
        }
    }
    if (auto it = entry.find("title"); it != entry.end()) {
        if (!button && !window) return notFor("title");
        if (!it->is_string()) return wrongType("title", "a string");
        if (button) button->setTitle(it->get<std::string>());
        if (window) window->setTitle(it->get<std::string>());
    }
    if (auto it = entry.find("text"); it != entry.end()) {
        if (!control) return notFor("text");
        if (!it->is_string()) return wrongType("text", "a string");
        control->setStringValue(it->get<std::string>());
    }
    if (auto it = entry.find("state"); it != entry.end()) {
        if (!button) return notFor("state");
        // The integer test keeps out 1.0 and true, so only the integers 0 and 1 reach setState().
        if (!it->is_number_integer() || (*it != 0 && *it != 1)) return wrongType("state", "0 or 1");
        button->setState(it->get<long>());
    }
    if (auto it = entry.find("items"); it != entry.end()) {
        if (!popup) return notFor("items");
        if (!it->is_array()) return wrongType("items", "a list of strings");
        // The whole list is checked before the first item is added, so a wrong entry does not
        // leave the menu half filled.
        for (const json& item : *it) {
            if (!item.is_string()) return wrongType("items", "a list of strings");
        }
        for (const json& item : *it) popup->addItemWithTitle(item.get<std::string>());
    }
    if (auto it = entry.find("columns"); it != entry.end()) {
        if (!table) return notFor("columns");
        if (!it->is_array()) return wrongType("columns", "a list of {\"id\", \"key\", \"header\"}");
        for (const json& column : *it) {
            // The order of the && terms matters: operator[] on a const object requires the key to
            // exist, so contains() has to come first.
            bool good = column.is_object() && column.contains("id") && column["id"].is_string();
            // `good` can only turn false in this loop, so an entry that is not an object stays
            // refused whatever the loop meets. Columns take no "comment" key: {"id": "n",
            // "comment": "x"} is refused.
            for (const auto& [key, value] : column.items()) {
                good = good && (key == "id" || key == "key" || key == "header") && value.is_string();
            }
            if (!good) return wrongType("columns", "a list of {\"id\", \"key\", \"header\"} strings");
        }
        for (const json& column : *it) {
            // Only "id" is required; without "key" or "header" the column keeps what its
            // constructor gave it.
            auto made = std::make_shared<NSTableColumn>(column["id"].get<std::string>());
            if (column.contains("key")) made->setValueKey(column["key"].get<std::string>());
            if (column.contains("header")) made->headerCell()->setStringValue(column["header"].get<std::string>());
            table->addTableColumn(made);
        }
    }
    if (auto it = entry.find("subviews"); it != entry.end()) {
        if (!view) return notFor("subviews");
        if (!it->is_array()) return wrongType("subviews", "a list of objects");
        for (const json& child : *it) {
            id made;
            // The child is built completely, with its own subviews, before its class is checked
            // and it is added; list order is the order of the addSubview() calls.
            if (!build(child, depth + 1, made)) return false;
            auto subview = as<NSView>(made);
            if (!subview) return fail(where + ": subview of class " + made->className() + " is not a view");
            view->addSubview(subview);
        }
    }
    // A single object rather than a list, but built by the same recursion and under the same depth
    // limit as a subview.
    if (auto it = entry.find("contentView"); it != entry.end()) {
        if (!window) return notFor("contentView");
        id made;
        if (!build(*it, depth + 1, made)) return false;
        auto content = as<NSView>(made);
        if (!content) return fail(where + ": content view of class " + made->className() + " is not a view");
        window->setContentView(content);
    }
    return true;
}

// Turns an id from the resource into an object, with `where` as the start of any message. `object`
// is left untouched on failure.
bool NibLoader::resolve(const json& reference, const std::string& where, id& object) {
    if (!reference.is_string()) return fail(where + ": the object reference is not a string");
    const std::string name = reference.get<std::string>();
    if (name == kOwnerId) {
        if (!owner_) return fail(where + ": refers to the owner, but no owner was given");
        object = owner_;
        return true;
    }
    auto it = objects_.find(name);
    if (it == objects_.end()) return fail(where + ": unknown id \"" + name + "\"");
    object = it->second;
    return true;
}

// Checks the outlets and notes them in outlets_ without touching the owner. Every key is taken as
// an outlet's name, "comment" included.
bool NibLoader::planOutlets(const json& outlets) {
    if (!outlets.is_object()) return fail("\"outlets\" is not a JSON object");
    for (const auto& [key, reference] : outlets.items()) {
        const std::string where = "outlet \"" + key + "\"";
        // Tested inside the loop, so an empty "outlets" object is accepted without an owner.
        if (!owner_) return fail(where + ": no owner was given");
        // The owner is asked now because connect() sets the value without a further check.
        if (!owner_->hasOutlet(key))
            return fail(where + ": the owner (" + owner_->className() + ") has no such outlet");
        id object;
        if (!resolve(reference, where, object)) return false;
        outlets_.push_back({key, object});
    }
    return true;
}

// Checks one connection and adds it to the list for its type. `where` starts as "connection 2" and
// later gains the type and source, so messages grow more exact as more of the entry is known to be
// valid.
bool NibLoader::planConnection(const json& connection, std::size_t number) {
    std::string where = "connection " + std::to_string(number);
    if (!connection.is_object()) return fail(where + " is not a JSON object");
    auto typeField = connection.find("type");
    if (typeField == connection.end() || !typeField->is_string()) return fail(where + " has no \"type\"");
    const std::string type = typeField->get<std::string>();
    for (const auto& [key, value] : connection.items()) {
        // "selector" belongs to actions alone; in a "delegate" or "content" connection it is
        // reported as an unknown key.
        bool allowed =
            key == "type" || key == "from" || key == "to" || key == kComment || (key == "selector" && type == "action");
        if (!allowed) return fail(where + " (" + type + "): unknown key \"" + key + "\"");
    }
    // Both keys must be known to exist before the const operator[] calls below.
    if (!connection.contains("from") || !connection.contains("to")) {
        return fail(where + " (" + type + "): needs \"from\" and \"to\"");
    }
    where += " (" + type + " from " + shown(connection["from"]) + ")";
    id from;
    id to;
    // The || stops at the first reference that fails, so error_ keeps that reference's message.
    if (!resolve(connection["from"], where, from) || !resolve(connection["to"], where, to)) return false;

    if (type == "action") {
        auto control = as<NSControl>(from);
        if (!control) return fail(where + ": " + from->className() + " sends no actions");
        auto selector = connection.find("selector");
        if (selector == connection.end() || !selector->is_string() || selector->get<std::string>().empty()) {
            return fail(where + ": no \"selector\"");
        }
        const SEL action = selector->get<std::string>();
        // A misspelt action is thus refused at load time, not when the control sends it.
        if (!to->respondsToSelector(action)) {
            return fail(where + ": the target (" + to->className() + ") does not answer " + action);
        }
        actions_.push_back({control, action, to});
    } else if (type == "delegate") {
        if (!as<NSControl>(from) && !as<NSWindow>(from))
            return fail(where + ": " + from->className() + " has no delegate");
        delegates_.push_back({from, to});
    } else if (type == "content") {
        auto table = as<NSTableView>(from);
        auto controller = as<NSArrayController>(to);
        if (!table) return fail(where + ": " + from->className() + " is not a table view");
        if (!controller) return fail(where + ": " + to->className() + " is not an array controller");
        contents_.push_back({table, controller});
    } else {
        // Reached only after both references are resolved, so an unknown type with a bad id is
        // reported for the id.
        return fail(where + ": unknown type");
    }
    return true;
}

// Carries out the plan in a fixed order. Table contents come last, so outlets, targets and
// delegates are in place when a table is bound to its controller.
void NibLoader::connect() const {
    // owner_ needs no test: planOutlets() adds an entry only when there is an owner.
    for (const Outlet& outlet : outlets_) owner_->setValueForKey(outlet.key, outlet.object);
    for (const Action& action : actions_) {
        action.control->setTarget(action.target);
        action.control->setAction(action.selector);
    }
    for (const Delegate& delegate : delegates_) {
        if (auto control = as<NSControl>(delegate.from)) control->setDelegate(delegate.to);
        if (auto window = as<NSWindow>(delegate.from)) window->setDelegate(delegate.to);
    }
    for (const Content& content : contents_) content.table->bindContent(content.controller);
}

}  // namespace

// Reads the resource file, lets a NibLoader build and check it, and connects only after load() has
// succeeded. The results of an earlier call are cleared first, so after a failure the caller's
// list is empty.
bool NSBundle::loadNibNamed(const std::string& name, const id& owner, std::vector<id>* topLevelObjects,
                            std::string* error) const {
    if (topLevelObjects) topLevelObjects->clear();
    if (error) error->clear();
    const std::string path = resourcePath() + "/" + name + ".nib.json";
    lastNibError_.clear();
    // Each failure goes through here, so `*error` and lastNibLoadError() hold the same message.
    // lastNibError_ is mutable because this method is const.
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        lastNibError_ = message;
        return false;
    };
    // A name with "/" could lead out of the Resources folder. "Main" gives
    // "<bundle>/Contents/Resources/Main.nib.json".
    if (name.empty() || name.find('/') != std::string::npos) return fail(path + ": not a resource name");

    std::string text;
    std::string readError;
    if (!FileAccess::readWholeFile(path, FileAccess::kResourceLimit, text, readError)) return fail(readError);
    // The bundle names the format of its resources; the layer knows no format of its own.
    std::optional<std::string> format = objectForInfoDictionaryKey(kNSBundleInterfaceResourceFormatKey);
    if (!format || format->empty())
        return fail(path + ": the bundle's Info.plist names no " + kNSBundleInterfaceResourceFormatKey);
    NibLoader loader(path, owner, *format);
    if (!loader.load(text)) return fail(loader.error());
    loader.connect();
    // The loader's own references end when this method returns. A caller that passes no list keeps
    // just those objects that something connected, such as an outlet, holds on to.
    if (topLevelObjects) *topLevelObjects = loader.topLevelObjects();
    return true;
}
