// The print settings: values by key with lock flags, the two printing-services calls on them, and their
// property-list file form (XML or binary read whole or not at all, XML written through a temporary file).
#include "platform/PMPrintSettings.h"

#include <cstdlib>
#include <ctime>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/FileAccess.h"
#include "platform/NSString.h"
#include "platform/PlistSupport.h"

namespace {

/// Seconds from 1970-01-01 to 2001-01-01, where property-list dates count from.
constexpr long long kPlistEpoch = 978307200;

std::string base64(const char* data, std::size_t length) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    for (std::size_t i = 0; i < length; i += 3) {
        const unsigned a = static_cast<unsigned char>(data[i]);
        const unsigned b = i + 1 < length ? static_cast<unsigned char>(data[i + 1]) : 0;
        const unsigned c = i + 2 < length ? static_cast<unsigned char>(data[i + 2]) : 0;
        out.push_back(digits[a >> 2]);
        out.push_back(digits[((a & 3) << 4) | (b >> 4)]);
        out.push_back(i + 1 < length ? digits[((b & 15) << 2) | (c >> 6)] : '=');
        out.push_back(i + 2 < length ? digits[c & 63] : '=');
    }
    return out;
}

/// The JSON form of a property-list node (see PMOtherValue::jsonValue).
nlohmann::json jsonOfNode(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            std::string text;
            sfplist::stringValue(node, text);
            return text;
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value != 0;
        }
        case PLIST_UINT: {
            // The written form tells a negative integer from a large unsigned one; the node's value does not.
            const std::string xml = sfplist::toXML(node);
            const auto start = xml.find("<integer>");
            const auto end = xml.find("</integer>");
            if (start != std::string::npos && end != std::string::npos) {
                auto number = nlohmann::json::parse(xml.substr(start + 9, end - start - 9), nullptr, false);
                if (number.is_number()) return number;
            }
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return value;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_DATE: {
            int32_t seconds = 0, micro = 0;
            plist_get_date_val(node, &seconds, &micro);
            const std::time_t when = static_cast<std::time_t>(kPlistEpoch + seconds);
            std::tm parts{};
            char text[64] = "";
            if (gmtime_r(&when, &parts)) std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
            return nlohmann::json{{"date", text}};
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return nlohmann::json{{"data", base64(bytes ? bytes : "", bytes ? static_cast<std::size_t>(length) : 0)}};
        }
        case PLIST_ARRAY: {
            nlohmann::json list = nlohmann::json::array();
            const uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) list.push_back(jsonOfNode(plist_array_get_item(node, i)));
            return list;
        }
        case PLIST_DICT: {
            nlohmann::json object = nlohmann::json::object();
            sfplist::forEachEntry(node, [&](const std::string& key, void* item) {
                object[key] = jsonOfNode(item);
                return true;
            });
            return object;
        }
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            return nlohmann::json{{"uid", value}};
        }
        default:
            return nullptr;
    }
}

}  // namespace

PMOtherValue::PMOtherValue(const void* node) {
    if (node) node_ = std::shared_ptr<void>(plist_copy(const_cast<void*>(node)), sfplist::PlistFree());
}

bool PMOtherValue::operator==(const PMOtherValue& other) const {
    if (!node_ || !other.node_) return !node_ && !other.node_;
    return sfplist::toXML(node_.get()) == sfplist::toXML(other.node_.get());
}

nlohmann::json PMOtherValue::jsonValue() const { return node_ ? jsonOfNode(node_.get()) : nlohmann::json(); }

std::string PMOtherValue::json() const {
    return jsonValue().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string PMOtherValue::kind() const { return sfplist::describe(node_.get()); }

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

OSStatus PMPrintSettingsObject::removeValue(const std::string& key) {
    if (key.empty()) return kPMInvalidParameter;
    if (locked_.count(key) != 0) return kPMValueLocked;
    values_.erase(key);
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

OSStatus PMPrintSettingsRemoveValue(const PMPrintSettings& settings, const std::string& key) {
    if (!settings || key.empty()) return kPMInvalidParameter;
    return settings->removeValue(key);
}

namespace {

/// `node` kept as it was read; none when a key or a text inside it holds a NUL. libplist copies a key or a text
/// as a C string, so the copy of such a node would be shorter than its length says, and writing, showing or
/// comparing it would read past its end. The node's XML form, which writes every key and text as long as it is
/// (data as base64), shows it.
std::optional<PMValue> keptAsRead(plist_t node) {
    if (sfplist::toXML(node).find('\0') != std::string::npos) return std::nullopt;
    return PMOtherValue(node);
}

/// The value of `node`: its text, the texts of a list of texts, or else the node itself; none for a node that
/// cannot be kept (keptAsRead).
std::optional<PMValue> valueOfNode(plist_t node) {
    std::string text;
    if (sfplist::stringValue(node, text)) return text;
    if (plist_get_node_type(node) == PLIST_ARRAY) {
        std::vector<std::string> items;
        const uint32_t count = plist_array_get_size(node);
        items.reserve(count);
        for (uint32_t index = 0; index < count; ++index) {
            std::string itemText;
            if (!sfplist::stringValue(plist_array_get_item(node, index), itemText)) return keptAsRead(node);
            items.push_back(std::move(itemText));
        }
        return items;
    }
    return keptAsRead(node);
}

/// Appends code point `cp` to `out` as UTF-8 (nothing for a value past U+10FFFF).
void appendCodePoint(std::string& out, unsigned long cp) {
    if (cp > 0x10FFFF) return;
    std::u16string units;
    if (cp >= 0x10000) {
        units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        units.push_back(static_cast<char16_t>(cp));
    }
    out += NSStringFromUTF16(units);
}

/// The character data of a key element with its entity and character references resolved.
std::string resolveReferences(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string::npos;
        if (semicolon == std::string::npos) {
            out.push_back(text[i]);
            continue;
        }
        const std::string entity = text.substr(i + 1, semicolon - i - 1);
        static const std::pair<const char*, char> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool known = false;
        for (const auto& [word, c] : named) {
            if (entity == word) out.push_back(c), known = true;
        }
        if (!known && entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x';
            appendCodePoint(out, std::strtoul(entity.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10));
            known = true;
        }
        if (!known) {
            out.push_back(text[i]);
            continue;
        }
        i = semicolon;
    }
    return out;
}

/// One message for each key that a dictionary of the XML text gives again (the parser keeps the last), naming
/// `name`, the line and, for a nested dictionary, the top-level key it is under. Markup the parser refused never
/// gets here; comments, declarations and character data are passed over.
std::vector<std::string> repeatedKeys(const std::string& xml, const std::string& name) {
    struct Frame {
        std::string element;
        std::set<std::string> keys;
    };
    std::vector<Frame> open;
    std::vector<std::string> messages;
    std::string topKey;
    std::size_t line = 1;
    std::size_t counted = 0;
    auto lineAt = [&](std::size_t at) {
        for (; counted < at && counted < xml.size(); ++counted)
            if (xml[counted] == '\n') ++line;
        return line;
    };
    for (std::size_t i = xml.find('<'); i != std::string::npos; i = xml.find('<', i + 1)) {
        const char* closer = xml.compare(i, 4, "<!--") == 0        ? "-->"
                             : xml.compare(i, 9, "<![CDATA[") == 0 ? "]]>"
                             : xml.compare(i, 2, "<?") == 0        ? "?>"
                                                                   : ">";
        const std::size_t end = xml.find(closer, i + 1);
        if (end == std::string::npos) break;
        if (xml[i + 1] == '!' || xml[i + 1] == '?') {
            i = end;
            continue;
        }
        if (xml[i + 1] == '/') {
            if (!open.empty()) open.pop_back();
            i = end;
            continue;
        }
        std::size_t nameEnd = i + 1;
        while (nameEnd < end && xml[nameEnd] != ' ' && xml[nameEnd] != '\t' && xml[nameEnd] != '\n' &&
               xml[nameEnd] != '\r' && xml[nameEnd] != '/')
            ++nameEnd;
        const std::string element = xml.substr(i + 1, nameEnd - i - 1);
        const bool empty = xml[end - 1] == '/';
        if (element == "key" && !open.empty() && open.back().element == "dict") {
            std::string key;
            std::size_t after = end;
            if (!empty) {
                const std::size_t close = xml.find("</key>", end);
                if (close == std::string::npos) break;
                key = resolveReferences(xml.substr(end + 1, close - end - 1));
                after = close + 5;
            }
            const bool topLevel = open.size() == 2;
            if (topLevel) topKey = key;
            if (!open.back().keys.insert(key).second) {
                std::string message = name + ":" + std::to_string(lineAt(i)) + ": key \"" +
                                      NSStringByEscapingControls(key) + "\" is given again";
                if (!topLevel) message += " in a dictionary under \"" + NSStringByEscapingControls(topKey) + "\"";
                messages.push_back(message + "; the last value is kept");
            }
            i = after;
            continue;
        }
        if (!empty) open.push_back({element, {}});
        i = end;
    }
    return messages;
}

/// The first key or string under `node` that XML cannot carry, described for a message naming `path`; "" when
/// every one can.
std::string firstUnwritable(plist_t node, const std::string& path) {
    switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            std::string text;
            sfplist::stringValue(node, text);
            return NSStringIsXMLCharacterData(text) ? "" : "the value of \"" + path + "\"";
        }
        case PLIST_ARRAY: {
            const uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) {
                std::string found = firstUnwritable(plist_array_get_item(node, i), path);
                if (!found.empty()) return found;
            }
            return "";
        }
        case PLIST_DICT: {
            std::string found;
            sfplist::forEachEntry(node, [&](const std::string& text, void* item) {
                const std::string inner = (path.empty() ? "" : path + "/") + NSStringByEscapingControls(text);
                found = NSStringIsXMLCharacterData(text) ? firstUnwritable(item, inner) : "the key \"" + inner + "\"";
                return found.empty();
            });
            return found;
        }
        default:
            return "";
    }
}

}  // namespace

PMFileResult PMPrintSettingsFromXML(const std::string& xml, const std::string& name, PMPrintSettings* out) {
    if (!out) return {false, name + ": no settings to read into", {}};
    out->reset();

    std::string error;
    sfplist::PlistPtr root;
    const bool binary = xml.size() >= 8 && plist_is_binary(xml.data(), static_cast<uint32_t>(xml.size()));
    if (binary) {
        root = sfplist::parseBinary(xml, name, error);
        if (!root) return {false, error, {}};
        if (sfplist::anyKeyHoldsNul(root.get())) return {false, name + ": a key holds a NUL character", {}};
    } else {
        root = sfplist::parseXML(xml, name, error);
        if (!root) return {false, error, {}};
    }
    if (plist_get_node_type(root.get()) != PLIST_DICT) {
        return {false, name + ": the root is " + sfplist::describe(root.get()) + ", expected a dictionary", {}};
    }

    auto settings = std::make_shared<PMPrintSettingsObject>();
    sfplist::forEachEntry(root.get(), [&](const std::string& key, void* node) {
        if (key.empty()) {
            error = name + ": a key is empty";
            return false;
        }
        std::optional<PMValue> value = valueOfNode(node);
        if (!value) {
            error = name + ": the value of \"" + NSStringByEscapingControls(key) + "\" holds a NUL character inside";
            return false;
        }
        settings->setValue(key, std::move(*value), false);
        return true;
    });
    if (!error.empty()) return {false, error, {}};
    *out = std::move(settings);
    // The binary form gives no way to see a repeated key; only the XML text is looked at.
    return {true, "", binary ? std::vector<std::string>{} : repeatedKeys(xml, name)};
}

PMFileResult PMPrintSettingsReadFile(const std::string& path, PMPrintSettings* out) {
    if (!out) return {false, path + ": no settings to read into", {}};
    out->reset();
    std::string text;
    std::string error;
    if (!FileAccess::readWholeFile(path, FileAccess::kSettingsLimit, text, error)) return {false, error, {}};
    return PMPrintSettingsFromXML(text, path, out);
}

namespace {

/// The settings as one property-list dictionary.
sfplist::PlistPtr rootOf(const PMPrintSettings& settings) {
    sfplist::PlistPtr root(plist_new_dict());
    if (!settings) return root;
    for (const auto& [key, value] : settings->values()) {
        plist_t node = nullptr;
        if (const auto* text = std::get_if<std::string>(&value)) {
            node = plist_new_string(text->c_str());
        } else if (const auto* list = std::get_if<std::vector<std::string>>(&value)) {
            node = plist_new_array();
            for (const std::string& item : *list) plist_array_append_item(node, plist_new_string(item.c_str()));
        } else {
            const auto& other = std::get<PMOtherValue>(value);
            node = other.node() ? plist_copy(const_cast<void*>(other.node())) : plist_new_string("");
        }
        plist_dict_set_item(root.get(), key.c_str(), node);
    }
    return root;
}

}  // namespace

std::string PMPrintSettingsToXML(const PMPrintSettings& settings) {
    sfplist::PlistPtr root = rootOf(settings);
    std::string xml = sfplist::toXML(root.get());
    // The writer puts a carriage return into the text as it stands, and every XML reader turns that into a line
    // feed; a character reference reads back as the carriage return itself. The writer's own layout has none.
    std::string out;
    out.reserve(xml.size());
    for (char c : xml) {
        if (c == '\r')
            out += "&#13;";
        else
            out.push_back(c);
    }
    return out;
}

PMFileResult PMPrintSettingsCheckXML(const PMPrintSettings& settings) {
    if (!settings) return {true, "", {}};
    // A string holding NUL cannot even reach the property-list writer whole; it is refused here the same way.
    for (const auto& [key, value] : settings->values()) {
        bool whole = key.find('\0') == std::string::npos;
        if (const auto* text = std::get_if<std::string>(&value)) whole = whole && text->find('\0') == std::string::npos;
        if (const auto* list = std::get_if<std::vector<std::string>>(&value))
            for (const auto& item : *list) whole = whole && item.find('\0') == std::string::npos;
        if (!whole)
            return {false,
                    "the value of \"" + NSStringByEscapingControls(key) + "\" holds a NUL, which XML cannot carry",
                    {}};
    }
    sfplist::PlistPtr root = rootOf(settings);
    const std::string found = firstUnwritable(root.get(), "");
    if (found.empty()) return {true, "", {}};
    return {false,
            found +
                " holds characters XML cannot carry (controls other than tab, line feed and carriage return, "
                "U+FFFE, U+FFFF or invalid UTF-8)",
            {}};
}

PMFileResult PMPrintSettingsWriteFile(const PMPrintSettings& settings, const std::string& path) {
    PMFileResult writable = PMPrintSettingsCheckXML(settings);
    if (!writable.ok) return {false, path + ": " + writable.message, {}};
    std::string error;
    if (!FileAccess::writeFileAtomically(path, PMPrintSettingsToXML(settings), error)) return {false, error, {}};
    return {true, "", {}};
}
