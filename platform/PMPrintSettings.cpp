// The print settings: values by key with lock flags, the two printing-services calls on them, and their XML
// property-list file form (read whole or not at all, written through a temporary file).
#include "platform/PMPrintSettings.h"

#include <cstdlib>

#include "platform/FileAccess.h"
#include "platform/PlistSupport.h"

OSStatus PMPrintSettingsObject::getValue(const std::string& key, PMValue& value) const {
    auto it = values_.find(key);
    if (it == values_.end()) return kPMKeyNotFound;
    value = it->second;
    return noErr;
}

OSStatus PMPrintSettingsObject::setValue(const std::string& key, const PMValue& value, bool locked) {
    if (key.empty()) return kPMInvalidParameter;
    if (locked_.count(key) != 0) return kPMValueLocked;
    values_[key] = value;
    if (locked) locked_.insert(key);
    return noErr;
}

OSStatus PMPrintSettingsGetValue(const PMPrintSettings& settings, const std::string& key,
                                 std::optional<PMValue>* value) {
    if (!value) return kPMInvalidParameter;
    value->reset();
    if (!settings || key.empty()) return kPMInvalidParameter;
    PMValue found;
    OSStatus status = settings->getValue(key, found);
    if (status == noErr) *value = std::move(found);
    return status;
}

OSStatus PMPrintSettingsSetValue(const PMPrintSettings& settings, const std::string& key,
                                 const std::optional<PMValue>& value, bool locked) {
    if (!settings || key.empty() || !value) return kPMInvalidParameter;
    return settings->setValue(key, *value, locked);
}

namespace {

/// The settings value of one property-list node: a string or a list of strings; false with the reason in
/// `problem` for any other shape.
bool valueOfNode(plist_t node, PMValue& value, std::string& problem) {
    std::string text;
    if (sfplist::stringValue(node, text)) {
        value = std::move(text);
        return true;
    }
    if (plist_get_node_type(node) != PLIST_ARRAY) {
        problem = "value is " + sfplist::describe(node) + ", expected a string or a list of strings";
        return false;
    }
    std::vector<std::string> items;
    uint32_t count = plist_array_get_size(node);
    items.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        plist_t item = plist_array_get_item(node, index);
        std::string itemText;
        if (!sfplist::stringValue(item, itemText)) {
            problem = "item " + std::to_string(index + 1) + " of the list is " + sfplist::describe(item) +
                      ", expected a string";
            return false;
        }
        items.push_back(std::move(itemText));
    }
    value = std::move(items);
    return true;
}

}  // namespace

PMFileResult PMPrintSettingsFromXML(const std::string& xml, const std::string& name, PMPrintSettings* out) {
    if (!out) return {false, name + ": no settings to read into"};
    out->reset();

    std::string error;
    sfplist::PlistPtr root = sfplist::parseXML(xml, name, error);
    if (!root) return {false, error};
    if (plist_get_node_type(root.get()) != PLIST_DICT) {
        return {false, name + ": the root is " + sfplist::describe(root.get()) + ", expected a dictionary"};
    }

    auto settings = std::make_shared<PMPrintSettingsObject>();
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(root.get(), &iter);
    if (!iter) return {false, name + ": out of memory"};
    for (;;) {
        char* rawKey = nullptr;
        plist_t node = nullptr;
        plist_dict_next_item(root.get(), iter, &rawKey, &node);
        std::string key = rawKey ? rawKey : "";
        std::free(rawKey);
        if (!node) break;
        if (key.empty()) {
            error = name + ": a key is empty";
            break;
        }
        PMValue value;
        std::string problem;
        if (!valueOfNode(node, value, problem)) {
            error = name + ": key \"" + key + "\": " + problem;
            break;
        }
        settings->setValue(key, value, false);
    }
    std::free(iter);
    if (!error.empty()) return {false, error};
    *out = std::move(settings);
    return {true, ""};
}

PMFileResult PMPrintSettingsReadFile(const std::string& path, PMPrintSettings* out) {
    if (!out) return {false, path + ": no settings to read into"};
    out->reset();
    std::string text;
    std::string error;
    if (!FileAccess::readWholeFile(path, FileAccess::kSettingsLimit, text, error)) return {false, error};
    return PMPrintSettingsFromXML(text, path, out);
}

std::string PMPrintSettingsToXML(const PMPrintSettings& settings) {
    sfplist::PlistPtr root(plist_new_dict());
    if (settings) {
        for (const auto& [key, value] : settings->values()) {
            plist_t node = nullptr;
            if (const auto* text = std::get_if<std::string>(&value)) {
                node = plist_new_string(text->c_str());
            } else {
                node = plist_new_array();
                for (const std::string& item : std::get<std::vector<std::string>>(value)) {
                    plist_array_append_item(node, plist_new_string(item.c_str()));
                }
            }
            plist_dict_set_item(root.get(), key.c_str(), node);
        }
    }
    return sfplist::toXML(root.get());
}

PMFileResult PMPrintSettingsWriteFile(const PMPrintSettings& settings, const std::string& path) {
    std::string error;
    if (!FileAccess::writeFileAtomically(path, PMPrintSettingsToXML(settings), error)) return {false, error};
    return {true, ""};
}
