// Internal helpers of the platform layer's property lists: XML parsing whose messages name the source and, where
// a scan finds it, the line of the first syntax problem.
#include "platform/PlistSupport.h"

#include "platform/FileAccess.h"

#include <algorithm>
#include <cstdint>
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

/// What a scan of a binary property list's object graph found, before libplist builds a tree from it.
enum class BinaryShape { Fits, TooDeep, TooMany, Unreadable };

/// The object graph of a binary property list, read as far as its containers go: the trailer's sizes, and for each
/// object the references it holds. Objects it cannot follow are leaves here and are left for the parser to refuse.
class BinaryGraph {
public:
    explicit BinaryGraph(const std::string& data) : data_(reinterpret_cast<const unsigned char*>(data.data())) {
        size_ = data.size();
        if (size_ < kHeader + kTrailer) return;
        const std::size_t trailer = size_ - kTrailer;
        offsetSize_ = data_[trailer + 6];
        refSize_ = data_[trailer + 7];
        count_ = number(trailer + 8, 8);
        root_ = number(trailer + 16, 8);
        table_ = number(trailer + 24, 8);
        end_ = table_;
        if (offsetSize_ == 0 || refSize_ == 0 || count_ == 0 || root_ >= count_ || table_ < kHeader ||
            table_ >= trailer || count_ > (trailer - table_) / offsetSize_) {
            count_ = 0;
        }
    }

    /// How the tree libplist would build compares with the limits: no deeper than `maxLevels` elements in its XML
    /// form, no more values than `maxValues`.
    BinaryShape shape(std::size_t maxLevels, std::uint64_t maxValues) {
        if (count_ == 0) return BinaryShape::Fits;
        height_.assign(count_, 0);
        values_.assign(count_, 0);
        maxLevels_ = maxLevels;
        maxValues_ = maxValues;
        // The root element <plist> is one level of the XML form.
        return visit(root_, 2);
    }

private:
    static constexpr std::size_t kHeader = 8;    // "bplist00"
    static constexpr std::size_t kTrailer = 32;  // sizes, count, root and table offset
    static constexpr unsigned char kVisiting = 0xFF;

    /// The big-endian number of `width` bytes at `at` (its last eight bytes when wider); 0 past the end.
    std::uint64_t number(std::uint64_t at, std::size_t width) const {
        if (at > size_ || width > size_ - at) return 0;
        std::uint64_t value = 0;
        for (std::size_t k = width > 8 ? width - 8 : 0; k < width; ++k) value = (value << 8) | data_[at + k];
        return value;
    }

    /// The references object `index` holds (an array's or set's items, a dictionary's keys and values) as their
    /// first byte's offset and count; false for any other object or one whose references do not fit.
    bool references(std::uint64_t index, std::uint64_t& at, std::uint64_t& count) const {
        std::uint64_t offset = number(table_ + index * offsetSize_, offsetSize_);
        if (offset < kHeader || offset >= end_) return false;
        const unsigned char marker = data_[offset];
        const unsigned kind = marker >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return false;
        count = marker & 0x0F;
        at = offset + 1;
        if (count == 0x0F) {
            if (at >= end_ || (data_[at] >> 4) != 0x1) return false;
            const std::size_t width = std::size_t{1} << (data_[at] & 0x0F);
            ++at;
            if (width > end_ - at) return false;
            count = number(at, width);
            at += width;
        }
        const std::uint64_t items = kind == 0xD ? 2 : 1;
        if (count > (end_ - at) / refSize_ / items) return false;
        count *= items;
        return true;
    }

    BinaryShape visit(std::uint64_t index, std::size_t level) {
        if (level > maxLevels_) return BinaryShape::TooDeep;
        if (height_[index] == kVisiting) return BinaryShape::Unreadable;  // refers to itself
        if (height_[index] != 0) {
            if (level - 1 + height_[index] > maxLevels_) return BinaryShape::TooDeep;
            return BinaryShape::Fits;
        }
        height_[index] = kVisiting;
        std::uint64_t at = 0;
        std::uint64_t count = 0;
        std::size_t height = 1;
        std::uint64_t values = 1;
        if (references(index, at, count)) {
            for (std::uint64_t k = 0; k < count; ++k) {
                const std::uint64_t child = number(at + k * refSize_, refSize_);
                if (child >= count_) continue;  // the parser refuses it
                BinaryShape shape = visit(child, level + 1);
                if (shape != BinaryShape::Fits) return shape;
                height = std::max<std::size_t>(height, 1 + height_[child]);
                values += values_[child];
                if (values > maxValues_) return BinaryShape::TooMany;
            }
        }
        height_[index] = static_cast<unsigned char>(height);
        values_[index] = static_cast<std::uint32_t>(values);
        return BinaryShape::Fits;
    }

    const unsigned char* data_;
    std::size_t size_ = 0;
    unsigned offsetSize_ = 0;    // width of each offset-table entry
    unsigned refSize_ = 0;       // width of each object reference
    std::uint64_t count_ = 0;    // objects in the offset table; 0 when the trailer does not fit
    std::uint64_t root_ = 0;     // index of the top object
    std::uint64_t table_ = 0;    // offset of the offset table
    std::uint64_t end_ = 0;      // where object data ends (the offset table)
    std::size_t maxLevels_ = 0;  // the limits of the current shape()
    std::uint64_t maxValues_ = 0;
    std::vector<unsigned char> height_;  // per object: levels of its XML form, 0 unknown, kVisiting on the path
    std::vector<std::uint32_t> values_;  // per object: values of the tree it expands to (at most maxValues_)
};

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

PlistPtr parseBinary(const std::string& data, const std::string& name, std::string& error) {
    const std::string invalid = name + ": not a valid binary property list";
    if (data.empty() || data.size() > kMaxFileSize) {
        error = data.empty() ? invalid : name + ": too large for a property list";
        return nullptr;
    }
    // Each value of a list that shares none takes at least a byte of the file; more values than bytes can only come
    // from entries referred to again and again, which would make a tree far larger than the file.
    switch (BinaryGraph(data).shape(kMaxNesting, data.size())) {
        case BinaryShape::TooDeep:
            error = invalid + " (nested more than " + std::to_string(kMaxNesting) + " levels deep)";
            return nullptr;
        case BinaryShape::TooMany:
            error = invalid + " (its shared entries make more values than the file has bytes)";
            return nullptr;
        case BinaryShape::Unreadable:
            error = invalid + " (an entry holds itself)";
            return nullptr;
        case BinaryShape::Fits:
            break;
    }
    plist_t root = nullptr;
    plist_from_bin(data.data(), static_cast<uint32_t>(data.size()), &root);
    if (!root) error = invalid;
    return PlistPtr(root);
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
