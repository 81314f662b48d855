// Internal helpers of the platform layer's property lists: XML parsing whose messages name the source and, where
// a scan finds it, the line of the first syntax problem.
#include "platform/PlistSupport.h"

#include "platform/FileAccess.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace sfplist {
namespace {

// Longer texts are refused unparsed: the property-list parser takes lengths of 32 bits, and no settings file,
// information list or archive comes near what a file of those kinds may hold.
constexpr std::size_t kMaxFileSize = FileAccess::kSettingsLimit;

bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isPlistElement(const std::string& name) {
    static const char* const names[] = {"plist", "dict", "key",   "string", "array", "integer",
                                        "real",  "true", "false", "date",   "data"};
    for (const char* known : names) {
        if (name == known) return true;
    }
    return false;
}

bool isKnownEntity(const std::string& entity) {
    if (entity == "amp" || entity == "lt" || entity == "gt" || entity == "quot" || entity == "apos") return true;
    if (entity.size() < 2 || entity[0] != '#') return false;
    bool hex = entity[1] == 'x';
    std::size_t start = hex ? 2 : 1;
    if (start >= entity.size()) return false;
    for (std::size_t k = start; k < entity.size(); ++k) {
        char c = entity[k];
        bool digit = c >= '0' && c <= '9';
        bool hexDigit = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!(hex ? hexDigit : digit)) return false;
    }
    return true;
}

// The property-list parser and its tree release recurse once per nesting level and overflow the stack on
// deep enough input; no file of ours nests more than a few levels, so deeper markup is refused unparsed.
constexpr std::size_t kMaxNesting = 128;

/// Whether the elements of `xml` nest deeper than kMaxNesting (comments, character data, processing
/// instructions and declarations are skipped; malformed markup is left for the parser to refuse).
bool nestsTooDeep(const std::string& xml) {
    std::size_t depth = 0;
    std::size_t i = xml.find('<');
    while (i != std::string::npos) {
        std::size_t next = std::string::npos;
        if (xml.compare(i, 4, "<!--") == 0) {
            next = xml.find("-->", i + 4);
        } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
            next = xml.find("]]>", i + 9);
        } else if (xml.compare(i, 2, "<?") == 0 || xml.compare(i, 2, "<!") == 0) {
            next = xml.find('>', i + 2);
        } else if (xml.compare(i, 2, "</") == 0) {
            if (depth > 0) --depth;
            next = xml.find('>', i + 2);
        } else {
            char quote = 0;
            std::size_t j = i + 1;
            for (; j < xml.size(); ++j) {
                char c = xml[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= xml.size()) return false;
            if (xml[j - 1] != '/' && ++depth > kMaxNesting) return true;
            next = j;
        }
        if (next == std::string::npos) return false;
        i = xml.find('<', next);
    }
    return false;
}

}  // namespace

std::size_t firstMarkupProblem(const std::string& x, std::string& problem) {
    struct Open {
        std::string name;
        std::size_t line;
    };
    std::vector<Open> open;
    bool rootSeen = false;
    bool rootClosed = false;
    std::size_t line = 1;
    std::size_t i = 0;
    const std::size_t n = x.size();

    auto startsAt = [&](std::size_t at, const char* text) { return x.compare(at, std::strlen(text), text) == 0; };
    auto advanceTo = [&](std::size_t to) {
        for (; i < to && i < n; ++i) {
            if (x[i] == '\n') ++line;
        }
    };
    auto fail = [&](std::string what) {
        problem = std::move(what);
        return line;
    };
    auto readName = [&](std::size_t& at) {
        std::size_t start = at;
        if (at < n && isNameStart(x[at])) {
            ++at;
            while (at < n && isNameChar(x[at])) ++at;
        }
        return x.substr(start, at - start);
    };
    auto skipBlanks = [&](std::size_t& at) {
        while (at < n && isBlank(x[at])) ++at;
    };

    if (startsAt(0, "\xEF\xBB\xBF")) i = 3;
    while (i < n) {
        char c = x[i];
        if (c == '<') {
            if (startsAt(i, "<?")) {
                std::size_t end = x.find("?>", i + 2);
                if (end == std::string::npos) return fail("unterminated processing instruction");
                advanceTo(end + 2);
                continue;
            }
            if (startsAt(i, "<!--")) {
                std::size_t end = x.find("-->", i + 4);
                if (end == std::string::npos) return fail("unterminated comment");
                advanceTo(end + 3);
                continue;
            }
            if (startsAt(i, "<![CDATA[")) {
                if (open.empty()) return fail("character data outside the root element");
                std::size_t end = x.find("]]>", i + 9);
                if (end == std::string::npos) return fail("unterminated CDATA section");
                advanceTo(end + 3);
                continue;
            }
            if (startsAt(i, "<!")) {
                if (rootSeen) return fail("a declaration after the root element began");
                std::size_t j = i + 2;
                int depth = 0;
                char quote = 0;
                for (; j < n; ++j) {
                    char d = x[j];
                    if (quote) {
                        if (d == quote) quote = 0;
                    } else if (d == '"' || d == '\'') {
                        quote = d;
                    } else if (d == '[') {
                        ++depth;
                    } else if (d == ']') {
                        --depth;
                    } else if (d == '>' && depth <= 0) {
                        break;
                    }
                }
                if (j >= n) return fail("unterminated declaration");
                advanceTo(j + 1);
                continue;
            }
            if (startsAt(i, "</")) {
                std::size_t j = i + 2;
                std::string name = readName(j);
                if (name.empty()) return fail("malformed end tag");
                skipBlanks(j);
                if (j >= n || x[j] != '>') return fail("malformed end tag </" + name + ">");
                if (open.empty()) return fail("end tag </" + name + "> without a start tag");
                if (open.back().name != name) {
                    return fail("end tag </" + name + "> does not match <" + open.back().name + "> of line " +
                                std::to_string(open.back().line));
                }
                open.pop_back();
                if (open.empty()) rootClosed = true;
                advanceTo(j + 1);
                continue;
            }
            std::size_t j = i + 1;
            std::string name = readName(j);
            if (name.empty()) return fail("'<' not followed by a tag name");
            if (rootClosed) return fail("a second root element <" + name + ">");
            if (!isPlistElement(name)) return fail("unknown element <" + name + ">");
            bool empty = false;
            for (;;) {
                skipBlanks(j);
                if (j >= n) return fail("unterminated tag <" + name + ">");
                if (x[j] == '>') {
                    ++j;
                    break;
                }
                if (startsAt(j, "/>")) {
                    j += 2;
                    empty = true;
                    break;
                }
                std::string attribute = readName(j);
                if (attribute.empty()) return fail("malformed tag <" + name + ">");
                skipBlanks(j);
                if (j >= n || x[j] != '=') return fail("attribute " + attribute + " of <" + name + "> has no value");
                ++j;
                skipBlanks(j);
                if (j >= n || (x[j] != '"' && x[j] != '\'')) {
                    return fail("attribute " + attribute + " of <" + name + "> has an unquoted value");
                }
                std::size_t close = x.find(x[j], j + 1);
                if (close == std::string::npos) return fail("unterminated attribute value in <" + name + ">");
                j = close + 1;
            }
            rootSeen = true;
            if (empty) {
                if (open.empty()) rootClosed = true;
            } else {
                open.push_back({name, line});
            }
            advanceTo(j);
            continue;
        }
        if (c == '&') {
            if (open.empty()) return fail("text outside the root element");
            std::size_t semicolon = x.find(';', i + 1);
            std::string entity = semicolon == std::string::npos || semicolon - i > 12
                                     ? std::string()
                                     : x.substr(i + 1, semicolon - i - 1);
            if (!isKnownEntity(entity)) {
                return fail("unknown or unterminated entity \"" + x.substr(i, std::min<std::size_t>(12, n - i)) + "\"");
            }
            advanceTo(semicolon + 1);
            continue;
        }
        if (open.empty() && !isBlank(c)) return fail("text outside the root element");
        advanceTo(i + 1);
    }
    if (!open.empty()) {
        return fail("the text ends inside <" + open.back().name + "> of line " + std::to_string(open.back().line));
    }
    if (!rootSeen) return fail("no root element");
    return 0;
}

PlistPtr parseXML(const std::string& xml, const std::string& name, std::string& error) {
    if (nestsTooDeep(xml)) {
        error =
            name + ": not a valid XML property list (nested more than " + std::to_string(kMaxNesting) + " levels deep)";
        return nullptr;
    }
    plist_t root = nullptr;
    if (!xml.empty() && xml.size() <= kMaxFileSize) {
        plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    }
    if (root) return PlistPtr(root);
    if (xml.size() > kMaxFileSize) {
        error = name + ": too large for a property list";
        return nullptr;
    }
    std::string problem;
    std::size_t line = firstMarkupProblem(xml, problem);
    if (line != 0) {
        error = name + ":" + std::to_string(line) + ": not a valid XML property list (" + problem + ")";
    } else {
        error = name + ": not a valid XML property list";
    }
    return nullptr;
}

std::string toXML(const void* node) {
    if (!node) return "";
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(const_cast<void*>(node), &text, &length);
    if (!text) return "";
    std::string xml(text, length);
    plist_to_xml_free(text);
    // The writer adds a document-type line naming an outside DTD; no reader of these files fetches or needs it.
    std::size_t doctype = xml.find("<!DOCTYPE");
    if (doctype != std::string::npos) {
        std::size_t end = xml.find('>', doctype);
        if (end != std::string::npos) {
            if (end + 1 < xml.size() && xml[end + 1] == '\n') ++end;
            xml.erase(doctype, end + 1 - doctype);
        }
    }
    return xml;
}

std::string describe(const void* node) {
    if (!node) return "nothing";
    switch (plist_get_node_type(const_cast<void*>(node))) {
        case PLIST_BOOLEAN:
            return "a boolean";
        case PLIST_UINT:
        case PLIST_REAL:
            return "a number";
        case PLIST_STRING:
            return "a string";
        case PLIST_ARRAY:
            return "a list";
        case PLIST_DICT:
            return "a dictionary";
        case PLIST_DATE:
            return "a date";
        case PLIST_DATA:
            return "data";
        case PLIST_KEY:
            return "a key";
        case PLIST_UID:
            return "a UID";
        default:
            return "an unknown value";
    }
}

bool anyKeyHoldsNul(const void* root) {
    // Looked for in the tree's XML form, which writes every key whole; there keys are the only <key> elements,
    // since the writer escapes each "<" of a text.
    const std::string xml = toXML(root);
    static const std::string kOpen = "<key>", kClose = "</key>";
    for (std::size_t at = xml.find(kOpen); at != std::string::npos; at = xml.find(kOpen, at)) {
        const std::size_t end = xml.find(kClose, at);
        if (end == std::string::npos) return false;
        if (std::memchr(xml.data() + at, '\0', end - at)) return true;
        at = end;
    }
    return false;
}

bool forEachEntry(const void* dict, const std::function<bool(const std::string& key, void* value)>& visit) {
    plist_t node = const_cast<void*>(dict);
    if (!node || plist_get_node_type(node) != PLIST_DICT) return false;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node, &iter);
    if (!iter) return false;
    bool completed = true;
    for (;;) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &item);
        const std::string key = rawKey ? rawKey : "";
        std::free(rawKey);
        if (!item) break;
        if (!visit(key, item)) {
            completed = false;
            break;
        }
    }
    std::free(iter);
    return completed;
}

bool stringValue(const void* node, std::string& out) {
    if (!node || plist_get_node_type(const_cast<void*>(node)) != PLIST_STRING) return false;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(const_cast<void*>(node), &length);
    out.assign(text ? text : "", text ? static_cast<std::size_t>(length) : 0);
    return true;
}

}  // namespace sfplist
