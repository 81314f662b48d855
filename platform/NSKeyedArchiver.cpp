// Keyed archiving of one NSCoding object as an XML property list:
//   {"$archiver": <the writer's name>, "$version": 1, "$class": <class name>, "$objects": {key: string, ...}}
// and its reading back through the class registry, which refuses anything else without failing hard.
#include "platform/NSKeyedArchiver.h"

#include <cstdlib>
#include <exception>

#include "platform/PlistSupport.h"

namespace {
constexpr uint64_t kArchiveVersion = 1;
}  // namespace

void NSCoder::encodeObject(const std::optional<std::string>& value, const std::string& key) {
    if (key.empty()) return;
    if (!value) {
        values_.erase(key);
        return;
    }
    values_[key] = *value;
}

std::optional<std::string> NSCoder::decodeObjectForKey(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string NSKeyedArchiver::archivedDataWithRootObject(const id& root, const std::string& archiver) {
    const auto* coding = dynamic_cast<const NSCoding*>(root.get());
    if (!coding) return "";
    NSCoder coder;
    coding->encodeWithCoder(coder);

    sfplist::PlistPtr archive(plist_new_dict());
    plist_dict_set_item(archive.get(), "$archiver", plist_new_string(archiver.c_str()));
    plist_dict_set_item(archive.get(), "$version", plist_new_uint(kArchiveVersion));
    plist_dict_set_item(archive.get(), "$class", plist_new_string(root->className().c_str()));
    plist_t objects = plist_new_dict();
    for (const auto& [key, value] : coder.values_) {
        plist_dict_set_item(objects, key.c_str(), plist_new_string(value.c_str()));
    }
    plist_dict_set_item(archive.get(), "$objects", objects);
    return sfplist::toXML(archive.get());
}

namespace {

/// The string under `key` of dictionary `dict`; false when it is missing or not a string.
bool stringEntry(plist_t dict, const char* key, std::string& out) {
    return sfplist::stringValue(plist_dict_get_item(dict, key), out);
}

/// The values of an archive's "$objects" dictionary; false when it is not a dictionary of strings by non-empty keys.
bool readObjects(plist_t objects, std::map<std::string, std::string>& values) {
    return sfplist::forEachEntry(objects, [&](const std::string& key, void* node) {
        std::string value;
        if (key.empty() || !sfplist::stringValue(node, value)) return false;
        values[key] = std::move(value);
        return true;
    });
}

}  // namespace

id NSKeyedUnarchiver::unarchiveObjectWithData(const std::string& data, const std::string& archiver) {
    if (data.empty()) return nullptr;
    std::string error;
    sfplist::PlistPtr archive = sfplist::parseXML(data, "archive", error);
    if (!archive || plist_get_node_type(archive.get()) != PLIST_DICT) return nullptr;

    std::string writer;
    std::string className;
    plist_t version = plist_dict_get_item(archive.get(), "$version");
    uint64_t versionValue = 0;
    if (version && plist_get_node_type(version) == PLIST_UINT) plist_get_uint_val(version, &versionValue);
    if (!stringEntry(archive.get(), "$archiver", writer) || writer != archiver || versionValue != kArchiveVersion ||
        !stringEntry(archive.get(), "$class", className) || className.empty()) {
        return nullptr;
    }
    NSCoder coder;
    if (!readObjects(plist_dict_get_item(archive.get(), "$objects"), coder.values_)) return nullptr;

    NSClassFactory factory = NSClassFromString(className);
    if (!factory) return nullptr;
    // A registered class that cannot be made or read back from this archive is refused like a malformed one.
    try {
        id object = factory();
        auto* coding = dynamic_cast<NSCoding*>(object.get());
        if (!coding || !coding->initWithCoder(coder)) return nullptr;
        return object;
    } catch (const std::exception&) {
        return nullptr;
    }
}
