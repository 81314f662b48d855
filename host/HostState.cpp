// Reads the panel by key-value into the state answer: fields, controls, destination list and picker.
#include "host/HostState.h"

#include <algorithm>

#include "host/HostPanelKeys.h"
#include "platform/NSApplication.h"
#include "platform/NSArrayController.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"

namespace {
// Four numbers in the order x, y, width, height: origin (10, 20) with size 100 by 30 gives [10,
// 20, 100, 30].
HostJSON frameJSON(const NSRect& r) { return HostJSON::array({r.origin.x, r.origin.y, r.size.width, r.size.height}); }

// Array controllers are not views, so they need their own test. A null `object` fails both casts
// and gives false, so callers may pass an absent object unchecked.
bool isControl(const id& object) {
    return std::dynamic_pointer_cast<NSView>(object) || std::dynamic_pointer_cast<NSArrayController>(object);
}

// A value of any other type, a number included, gives null, just as an absent one does.
HostJSON nullableStringKey(const id& object, const std::string& key) {
    KVValue v = object->valueForKey(key);
    if (auto s = std::get_if<std::string>(&v)) return *s;
    return nullptr;
}

// A std::set iterates in ascending order without duplicates, so {4, 1} is written as [1, 4].
HostJSON indexesJSON(const std::set<std::size_t>& indexes) {
    HostJSON out = HostJSON::array();
    for (auto i : indexes) out.push_back(i);
    return out;
}

/// The destination records of `controller` by name and number, in the arranged order.
HostJSON recordsJSON(const NSArrayController& controller) {
    HostJSON list = HostJSON::array();
    for (const auto& record : controller.arrangedObjects()) {
        // A skipped record leaves no gap: with records A, null, B the list is [A, B], so B stands
        // at 1 here while the controller counts it at 2.
        if (!record) continue;
        HostJSON r;
        r["name"] = nullableStringKey(record, HostPanelKeys::kRecordName);
        r["fax"] = nullableStringKey(record, HostPanelKeys::kRecordFax);
        list.push_back(r);
    }
    return list;
}
}  // namespace

HostJSON HostValueJSON(const KVValue& value) {
    return std::visit(
        [](const auto& v) -> HostJSON {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<T, id>) {
                // The variant can hold an object pointer that is itself null; it must be tested
                // before className() is called.
                return v ? HostJSON(v->className()) : HostJSON(nullptr);
            } else {
                return HostJSON(v);
            }
        },
        value);
}

HostJSON HostControlJSON(const id& object) {
    if (!object) return nullptr;
    if (auto controller = std::dynamic_pointer_cast<NSArrayController>(object)) {
        HostJSON out;
        // Only the number of objects goes out here; recordsJSON writes the records themselves.
        out["objects"] = controller->arrangedObjects().size();
        out["selected"] = indexesJSON(controller->selectionIndexes());
        return out;
    }
    auto view = std::dynamic_pointer_cast<NSView>(object);
    if (!view) return object->className();
    HostJSON out;
    auto control = std::dynamic_pointer_cast<NSControl>(view);
    // A view that is no control gets no "enabled" member at all, rather than false or null.
    if (control) out["enabled"] = control->isEnabled();
    out["hidden"] = view->isHidden();
    out["frame"] = frameJSON(view->frame());
    if (auto field = std::dynamic_pointer_cast<NSTextField>(view)) {
        out["text"] = field->stringValue();
        out["color"] = field->textColor().name;
        // "selection" is written only while the field has an editor, as [location, length]: three
        // characters selected from the start give [0, 3].
        if (auto editor = field->currentEditor()) {
            NSRange r = editor->selectedRange();
            out["selection"] = HostJSON::array({r.location, r.length});
        }
    } else if (auto button = std::dynamic_pointer_cast<NSButton>(view)) {
        out["title"] = button->title();
        out["state"] = button->state();
    } else if (auto popup = std::dynamic_pointer_cast<NSPopUpButton>(view)) {
        out["selected"] = popup->indexOfSelectedItem();
        HostJSON items = HostJSON::array();
        for (const auto& item : popup->menu()->itemArray()) {
            HostJSON i;
            i["title"] = item->title();
            i["choice"] = item->representedObject() ? HostJSON(*item->representedObject()) : HostJSON(nullptr);
            i["hidden"] = item->isHidden();
            items.push_back(i);
        }
        out["items"] = items;
    } else if (auto table = std::dynamic_pointer_cast<NSTableView>(view)) {
        HostJSON columns = HostJSON::array();
        // A missing column or header cell still adds an empty string, so the position in "columns"
        // stays the table's column index.
        for (const auto& column : table->tableColumns())
            columns.push_back(column && column->headerCell() ? column->headerCell()->stringValue() : "");
        out["columns"] = columns;
        auto content = table->contentController();
        // These are the indexes of the selected rows, not a row count: the first and third
        // selected give [0, 2]. A table without a content controller gives an empty list.
        out["rows"] = content ? indexesJSON(content->selectionIndexes()) : HostJSON::array();
    }
    return out;
}

// `object` must not be null, since it is dereferenced at once; each caller tests it first.
HostJSON HostStateReader::fieldsJSON(const id& object, bool describeControls) {
    HostJSON out = HostJSON::object();
    for (const auto& key : object->keyValueKeys()) {
        KVValue v = object->valueForKey(key);
        auto obj = std::get_if<id>(&v);
        if (describeControls && obj && isControl(*obj)) {
            out[key] = controlJSON(*obj);
        } else {
            out[key] = HostValueJSON(v);
        }
    }
    return out;
}

HostJSON HostStateReader::controlJSON(const id& object) {
    if (!object) return nullptr;
    // The lambda holds `object` by reference, which is sound because cached() runs it before
    // returning and does not store it.
    return cached(object, Facet::control, [&] { return HostControlJSON(object); });
}

HostJSON HostStateReader::cached(const id& object, Facet facet, const std::function<HostJSON()>& read) {
    auto observable = std::dynamic_pointer_cast<NSObservable>(object);
    if (!observable) return read();
    // A first lookup inserts an empty entry whose weak pointer counts as expired, so it takes the
    // setup branch below. One array controller can own two entries, its counts under `control` and
    // its rows under `records`.
    Described& entry = described_[{object.get(), facet}];
    if (entry.object.expired() || entry.object.lock() != object) {
        // A new object, or a new one at the address of one that is gone: listen afresh.
        entry.object = object;
        // A fresh slot drops whatever was read from an earlier object at this address.
        entry.json = std::make_shared<std::optional<HostJSON>>();
        std::weak_ptr<std::optional<HostJSON>> slot = entry.json;
        // The callback holds the slot weakly, not the map entry, so a notification after the entry
        // is erased finds nothing to empty. The reset clears the optional inside the slot and
        // leaves the pointer in place, so the next call reads again.
        entry.observation = observable->observeChanges([slot](const NSChange&) {
            if (auto json = slot.lock()) json->reset();
        });
    }
    // By here the outer pointer is set; only the optional inside can be empty, on first use or
    // after a change.
    if (!*entry.json) *entry.json = read();
    return **entry.json;
}

void HostStateReader::forgetGoneObjects() {
    // The address in the key may be stale and is not dereferenced; the weak pointer alone decides.
    // Erasing an entry also destroys its observation.
    std::erase_if(described_, [](const auto& item) { return item.second.object.expired(); });
}

void HostStateReader::describe(const id& panel, bool viewLoaded, HostJSON& answer) {
    forgetGoneObjects();
    if (!panel) {
        answer["panel"] = nullptr;
        answer["controls"] = nullptr;
        answer["list"] = nullptr;
        return;
    }
    answer["panel"] = fieldsJSON(panel, false);

    if (!viewLoaded) {
        answer["controls"] = nullptr;
    } else {
        // The first pass only learns key names, and names are never removed. A key that held a
        // button earlier and is null now therefore stays in "controls" as null instead of
        // vanishing.
        for (const auto& key : panel->keyValueKeys()) {
            KVValue v = panel->valueForKey(key);
            auto obj = std::get_if<id>(&v);
            if (obj && isControl(*obj) &&
                std::find(controlKeys_.begin(), controlKeys_.end(), key) == controlKeys_.end())
                controlKeys_.push_back(key);
        }
        HostJSON controls = HostJSON::object();
        for (const auto& key : panel->keyValueKeys()) {
            // Walking the panel's present keys leaves out remembered names that this panel does
            // not have.
            if (std::find(controlKeys_.begin(), controlKeys_.end(), key) == controlKeys_.end()) continue;
            KVValue v = panel->valueForKey(key);
            auto obj = std::get_if<id>(&v);
            controls[key] = controlJSON(obj ? *obj : nullptr);
        }
        answer["controls"] = controls;
    }

    KVValue listValue = panel->valueForKey(HostPanelKeys::kDestinationList);
    auto listObject = std::get_if<id>(&listValue);
    auto controller = listObject ? std::dynamic_pointer_cast<NSArrayController>(*listObject) : nullptr;
    answer["list"] =
        controller ? cached(controller, Facet::records, [&] { return recordsJSON(*controller); }) : nullptr;

    KVValue pickerValue = panel->valueForKey(HostPanelKeys::kPickerController);
    auto pickerObject = std::get_if<id>(&pickerValue);
    id picker = pickerObject ? *pickerObject : nullptr;
    auto modal = NSApplication::sharedApplication().modalWindow();
    if (picker || modal) {
        HostJSON p;
        // "open" tells whether any modal window is up, not whether it belongs to the picker: a
        // picker without one gives false, and a modal window without a picker gives true and its
        // title.
        p["open"] = modal != nullptr;
        if (modal) p["title"] = modal->title();
        if (picker) {
            HostJSON fields = fieldsJSON(picker, true);
            // The picker's fields are copied last, so a key of its own called "open" or "title"
            // replaces the value set above.
            for (auto& [key, value] : fields.items()) p[key] = value;
            // The people picker's own readable keys (people, selection) when it offers any.
            KVValue viewValue = picker->valueForKey(HostPanelKeys::kPeoplePicker);
            // The tests run in order, value is an object, object is present, object has keys,
            // because each later one relies on those before it.
            if (auto view = std::get_if<id>(&viewValue); view && *view && !(*view)->keyValueKeys().empty())
                p["peoplePicker"] = fieldsJSON(*view, false);
        }
        answer["picker"] = p;
    }
}
