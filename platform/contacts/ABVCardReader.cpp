// Reading a vCard stream into people: the stream is split into lines and cards here (binary values skipped
// before they are held), each card's lines are repaired where exporters bend the format, the vCard library
// parses the card, and its names, organisation, phone numbers and show-as mark become a person's properties.
#include <libebook-contacts/libebook-contacts.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/NSString.h"
#include "platform/contacts/ABContactsParts.h"

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kMaxCardBytes = 16u * 1024u * 1024u;  // kept text of one card; a larger card is lost

bool equalsIgnoringCase(const std::string& a, const char* b) { return g_ascii_strcasecmp(a.c_str(), b) == 0; }

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isBlank(const std::string& text) { return NSStringByTrimmingWhitespace(text).empty(); }

// A UTF-8 copy of `text`; invalid sequences become U+FFFD so that no caller ever sees broken UTF-8.
std::string validUtf8(const char* text) {
    if (!text) return "";
    gchar* valid = g_utf8_make_valid(text, -1);
    std::string out = valid ? valid : "";
    g_free(valid);
    return out;
}

// ---- lines ----

struct PhysicalLine {
    std::size_t number = 0;  // 1-based
    std::string text;        // at most ABReadLimits::maxLineBytes of it
    bool overlong = false;   // the line was longer than that
};

// The lines of a byte stream, split at CRLF, LF or CR. A stream that starts with a UTF-16 byte-order mark is
// converted to UTF-8 whole; a UTF-8 byte-order mark at the start of any line is dropped.
class LineReader {
public:
    LineReader(ABByteSource& source, const ABReadLimits& limits) : source_(source), limits_(limits) {}

    // The next line; false after the last.
    bool next(PhysicalLine& line) {
        line.text.clear();
        line.overlong = false;
        bool any = false;
        for (;;) {
            if (pos_ == buffer_.size() && !fill()) {
                if (!any) return false;
                line.number = number_++;
                return true;
            }
            any = true;
            const char* begin = buffer_.data() + pos_;
            const std::size_t left = buffer_.size() - pos_;
            const char* end = static_cast<const char*>(std::memchr(begin, '\n', left));
            const char* cr =
                static_cast<const char*>(std::memchr(begin, '\r', end ? static_cast<std::size_t>(end - begin) : left));
            if (cr) end = cr;
            const std::size_t length = end ? static_cast<std::size_t>(end - begin) : left;
            append(line, begin, length);
            pos_ += length;
            if (!end) continue;
            ++pos_;
            if (*end == '\r') {
                if (pos_ == buffer_.size()) fill();
                if (pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
            }
            if (line.text.compare(0, 3, "\xEF\xBB\xBF") == 0) line.text.erase(0, 3);
            line.number = number_++;
            return true;
        }
    }

    bool stoppedAtLimit() const { return stoppedAtLimit_; }
    const std::string& failure() const { return failure_; }

private:
    void append(PhysicalLine& line, const char* text, std::size_t length) {
        const std::size_t room = limits_.maxLineBytes - std::min(limits_.maxLineBytes, line.text.size());
        if (length > room) line.overlong = true;
        line.text.append(text, std::min(length, room));
    }

    // Reads more of the stream behind what is left unread; false at its end.
    bool fill() {
        if (end_) return false;
        buffer_.erase(0, pos_);
        pos_ = 0;
        const std::size_t kept = buffer_.size();
        buffer_.resize(kept + kReadChunk);
        const ssize_t n = source_.read(buffer_.data() + kept, kReadChunk);
        buffer_.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0) failure_ = source_.what();
        if (n <= 0) {
            end_ = true;
            return buffer_.size() > 0;
        }
        total_ += static_cast<std::size_t>(n);
        if (total_ > limits_.maxTotalBytes) {
            buffer_.resize(buffer_.size() - (total_ - limits_.maxTotalBytes));
            stoppedAtLimit_ = true;
            end_ = true;
        }
        if (first_) {
            first_ = false;
            convertUtf16();
        }
        return buffer_.size() > 0;
    }

    // A stream with a UTF-16 byte-order mark is read whole (within the limit) and converted to UTF-8.
    void convertUtf16() {
        const char* from = nullptr;
        if (buffer_.compare(0, 2, "\xFF\xFE") == 0) from = "UTF-16LE";
        if (buffer_.compare(0, 2, "\xFE\xFF") == 0) from = "UTF-16BE";
        if (!from) return;
        while (!end_) {
            const std::size_t kept = buffer_.size();
            buffer_.resize(kept + kReadChunk);
            const ssize_t n = source_.read(buffer_.data() + kept, kReadChunk);
            buffer_.resize(kept + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
            if (n < 0) failure_ = source_.what();
            if (n <= 0) break;
            total_ += static_cast<std::size_t>(n);
            if (total_ > limits_.maxTotalBytes) {
                buffer_.resize(buffer_.size() - (total_ - limits_.maxTotalBytes));
                stoppedAtLimit_ = true;
                break;
            }
        }
        end_ = true;
        gsize written = 0;
        gchar* converted = g_convert(buffer_.data() + 2, static_cast<gssize>(buffer_.size() - 2), "UTF-8", from,
                                     nullptr, &written, nullptr);
        buffer_ = converted ? std::string(converted, written) : std::string();
        g_free(converted);
    }

    ABByteSource& source_;
    const ABReadLimits& limits_;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t total_ = 0;
    std::size_t number_ = 1;
    bool first_ = true;
    bool end_ = false;
    bool stoppedAtLimit_ = false;
    std::string failure_;
};

// ---- content lines ----

// Where the property's name and parameters end: the first colon outside double quotes, or npos.
std::size_t valueStart(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return i;
    }
    return std::string::npos;
}

bool isNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// The property name of a content line without its group ("item1.TEL;TYPE=x:..." gives "TEL"); "" when the line
// does not start with a name followed by ";" or ":".
std::string propertyName(const std::string& line) {
    std::size_t end = 0;
    while (end < line.size() && (isNameCharacter(line[end]) || line[end] == '.')) ++end;
    if (end == 0 || end == line.size() || (line[end] != ':' && line[end] != ';')) return "";
    const std::string name = line.substr(0, end);
    if (name.front() == '.' || name.back() == '.') return "";
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

bool isContentLine(const std::string& line) {
    return !propertyName(line).empty() && valueStart(line) != std::string::npos;
}

// Whether the property's parameters (before the value) hold `word`, ignoring case.
bool headHolds(const std::string& line, const char* word) {
    const std::size_t colon = valueStart(line);
    std::string head = lowered(line.substr(0, colon == std::string::npos ? line.size() : colon));
    return head.find(lowered(word)) != std::string::npos;
}

// Properties whose values are binary data that the address book never shows.
bool isBinaryProperty(const std::string& name) {
    for (const char* binary : {"PHOTO", "LOGO", "SOUND", "KEY"})
        if (equalsIgnoringCase(name, binary)) return true;
    return false;
}

// ---- cards ----

struct RawCard {
    std::size_t firstLine = 0;  // the BEGIN:VCARD line
    std::vector<PhysicalLine> lines;
    std::size_t bytes = 0;  // text kept in lines
    bool damaged = false;   // a line too long to read, or more text than a card may hold
};

// Splits the stream into cards as it is read and hands each complete card to `onCard`. A card that does not end
// before the next card or the end of the stream is lost, and so is an END:VCARD without its BEGIN:VCARD (their
// first lines go to `lost`). A card nested in an AGENT property is skipped with its outer card kept. The lines
// of binary values (a photo, a logo, a sound, a key) are dropped as they are read.
template <typename OnCard>
void splitCards(LineReader& reader, std::vector<std::size_t>& lost, bool& sawText, OnCard onCard) {
    std::optional<RawCard> open;
    std::size_t strayStart = 0;   // first line of text outside any card; 0 while there is none
    std::size_t nested = 0;       // depth of AGENT cards inside the open card
    bool agentPending = false;    // the last property was an AGENT without a value: its card follows
    bool skipping = false;        // inside a binary value
    bool skippingBase64 = false;  // a 2.1 base64 value: its lines need no indent and end at a blank line
    PhysicalLine line;
    while (reader.next(line)) {
        const std::string trimmed = NSStringByTrimmingWhitespace(line.text);
        if (!trimmed.empty()) sawText = true;
        const bool begin = equalsIgnoringCase(trimmed, "BEGIN:VCARD");
        const bool end = equalsIgnoringCase(trimmed, "END:VCARD");
        if (open && nested > 0) {
            if (begin) ++nested;
            if (end) --nested;
            continue;
        }
        if (begin) {
            if (open && agentPending) {
                nested = 1;
                agentPending = false;
                continue;
            }
            if (open) lost.push_back(open->firstLine);
            open = RawCard{line.number, {}, 0, false};
            strayStart = 0;
            agentPending = skipping = false;
            continue;
        }
        if (end) {
            if (open) {
                onCard(*open);
                open.reset();
            } else {
                lost.push_back(strayStart != 0 ? strayStart : line.number);
            }
            strayStart = 0;
            continue;
        }
        if (!open) {
            if (!trimmed.empty() && strayStart == 0) strayStart = line.number;
            continue;
        }
        const bool continuation = !line.text.empty() && (line.text[0] == ' ' || line.text[0] == '\t');
        if (skipping) {
            if (continuation) continue;
            if (skippingBase64 && trimmed.empty()) {
                skipping = false;
                continue;
            }
            if (skippingBase64 && !isContentLine(line.text)) continue;
            skipping = false;
        }
        if (!continuation) {
            const std::string name = propertyName(line.text);
            if (isBinaryProperty(name)) {
                skipping = true;
                skippingBase64 = headHolds(line.text, "base64");
                continue;
            }
            const std::size_t colon = valueStart(line.text);
            agentPending =
                equalsIgnoringCase(name, "AGENT") && colon != std::string::npos && isBlank(line.text.substr(colon + 1));
            if (agentPending) continue;
        }
        if (open->damaged) continue;
        if (line.overlong || open->bytes + line.text.size() > kMaxCardBytes) {
            open->damaged = true;
            open->lines.clear();
            continue;
        }
        open->bytes += line.text.size();
        open->lines.push_back(std::move(line));
        line = PhysicalLine{};
    }
    if (open) lost.push_back(open->firstLine);
}

// The card's version as its VERSION line gives it, "" when it has none.
std::string cardVersion(const RawCard& card) {
    for (const auto& line : card.lines)
        if (equalsIgnoringCase(propertyName(line.text), "VERSION"))
            return NSStringByTrimmingWhitespace(line.text.substr(valueStart(line.text) + 1));
    return "";
}

// The card's logical lines: folded lines joined (3.0 and 4.0 drop the line break and the blank after it, 2.1
// only the line break) and quoted-printable soft line breaks joined; blank lines and a continuation before any
// property are dropped.
std::vector<std::string> unfolded(const RawCard& card, bool version21) {
    std::vector<std::string> out;
    bool softBreak = false;
    for (const auto& line : card.lines) {
        const std::string& text = line.text;
        if (softBreak) {
            out.back() += text;
        } else if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) {
            if (out.empty()) continue;
            out.back().append(text, version21 ? 0 : 1, std::string::npos);
        } else if (isBlank(text)) {
            continue;
        } else {
            out.push_back(text);
        }
        softBreak = !out.back().empty() && out.back().back() == '=' && headHolds(out.back(), "QUOTED-PRINTABLE");
        if (softBreak) out.back().pop_back();
    }
    return out;
}

// A 3.0 or 4.0 value with the escapes that phones and web mail write beyond the standard ones ("\:" in a URL,
// "\"" in a note) reduced to the character they stand for, so that the vCard library reads them.
std::string withStandardEscapes(const std::string& line) {
    const std::size_t colon = valueStart(line);
    if (colon == std::string::npos || line.find('\\', colon) == std::string::npos) return line;
    std::string out = line.substr(0, colon + 1);
    for (std::size_t i = colon + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && !std::strchr("\\,;nN", line[i + 1])) continue;
        out += line[i];
        if (line[i] == '\\' && i + 1 < line.size()) out += line[++i];
    }
    return out;
}

// A line whose value is 8-bit text in the charset that its CHARSET parameter names, converted to UTF-8 with the
// parameter dropped; quoted-printable values, which the vCard library converts itself, and values that cannot
// be converted stay as they are.
std::string inUtf8(const std::string& line) {
    const std::size_t colon = valueStart(line);
    if (colon == std::string::npos || headHolds(line, "QUOTED-PRINTABLE")) return line;
    const std::string head = line.substr(0, colon);
    const std::string lower = lowered(head);
    const std::size_t at = lower.find(";charset=");
    if (at == std::string::npos) return line;
    const std::size_t from = at + 9;
    const std::size_t to = std::min(head.find(';', from), head.size());
    std::string charset = head.substr(from, to - from);
    if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
        charset = charset.substr(1, charset.size() - 2);
    const std::string value = line.substr(colon + 1);
    const bool eightBit = std::any_of(value.begin(), value.end(), [](char c) { return (c & 0x80) != 0; });
    if (!eightBit || equalsIgnoringCase(charset, "UTF-8") || equalsIgnoringCase(charset, "UTF8")) return line;
    gsize written = 0;
    gchar* converted = g_convert(value.data(), static_cast<gssize>(value.size()), "UTF-8", charset.c_str(), nullptr,
                                 &written, nullptr);
    if (!converted) return line;
    std::string out = head.substr(0, at) + head.substr(to) + ":" + std::string(converted, written);
    g_free(converted);
    return out;
}

// Keeps the vCard library's warnings about what it repairs off the terminal while it lives.
class QuietParser {
public:
    QuietParser() {
        handler_ = g_log_set_handler(
            "libebook-contacts",
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                        G_LOG_LEVEL_DEBUG),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    }
    ~QuietParser() { g_log_remove_handler("libebook-contacts", handler_); }
    QuietParser(const QuietParser&) = delete;
    QuietParser& operator=(const QuietParser&) = delete;

private:
    guint handler_ = 0;
};

std::vector<std::string> valuesOf(EVCardAttribute* attribute) {
    std::vector<std::string> values;
    for (GList* v = e_vcard_attribute_get_values(attribute); v; v = v->next)
        values.push_back(validUtf8(static_cast<const char*>(v->data)));
    return values;
}

std::string firstValue(EVCardAttribute* attribute) {
    GList* v = e_vcard_attribute_get_values(attribute);
    return v ? validUtf8(static_cast<const char*>(v->data)) : "";
}

std::string attributeGroup(EVCardAttribute* attribute) {
    const char* group = e_vcard_attribute_get_group(attribute);
    return group ? lowered(group) : "";
}

// A label as a person reads it: the built-in labels of one desktop exporter ("_$!<WorkFAX>!$_") become words in
// lower case ("work fax"); other labels stay as written.
std::string readableLabel(const std::string& label) {
    const std::string text = NSStringByTrimmingWhitespace(label);
    if (text.size() <= 8 || text.compare(0, 4, "_$!<") != 0 || text.compare(text.size() - 4, 4, ">!$_") != 0)
        return text;
    const std::string inner = text.substr(4, text.size() - 8);
    std::string out;
    std::size_t lowerRun = 0;  // lower-case letters just before this character
    for (char c : inner) {
        const bool upper = std::isupper(static_cast<unsigned char>(c)) != 0;
        if (upper && lowerRun >= 2) out += ' ';
        lowerRun = std::islower(static_cast<unsigned char>(c)) ? lowerRun + 1 : 0;
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The label a phone entry shows: its TYPE values in lower case without "pref", joined by blanks; else the
// custom label of the entry's group; else "".
std::string phoneLabel(EVCardAttribute* attribute, const std::unordered_map<std::string, std::string>& groupLabels) {
    std::vector<std::string> kinds;
    for (GList* v = e_vcard_attribute_get_param(attribute, EVC_TYPE); v; v = v->next) {
        std::string list = validUtf8(static_cast<const char*>(v->data));
        std::size_t start = 0;
        while (start <= list.size()) {
            std::size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            std::string kind = lowered(NSStringByTrimmingWhitespace(list.substr(start, comma - start)));
            if (!kind.empty() && kind != "pref" && std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
                kinds.push_back(kind);
            start = comma + 1;
        }
    }
    std::string label;
    for (const auto& kind : kinds) label += (label.empty() ? "" : " ") + kind;
    if (!label.empty()) return label;
    const std::string group = attributeGroup(attribute);
    if (group.empty()) return "";
    auto found = groupLabels.find(group);
    return found == groupLabels.end() ? "" : found->second;
}

// The number of a phone entry: a tel: URI without its scheme, else the value as written.
std::string phoneNumber(EVCardAttribute* attribute) {
    std::vector<std::string> values = valuesOf(attribute);
    if (values.empty()) return "";
    if (values.front().size() >= 4 && g_ascii_strncasecmp(values.front().c_str(), "tel:", 4) == 0)
        return NSStringByTrimmingWhitespace(values.front().substr(4));
    std::string number;
    for (std::size_t i = 0; i < values.size(); ++i) number += (i == 0 ? "" : ";") + values[i];
    return NSStringByTrimmingWhitespace(number);
}

// A value as the address book keeps it: valid UTF-8, control characters as blanks, trimmed.
std::string cleaned(const std::string& text) {
    return NSStringByTrimmingWhitespace(NSStringByReplacingControlsWithBlank(text));
}
std::string cleaned(const char* text) { return cleaned(validUtf8(text)); }

// One card's person, or nothing when neither a name nor a number can be read from it.
std::shared_ptr<ABPerson> readCard(const RawCard& card) {
    if (card.damaged) return nullptr;
    const std::string version = cardVersion(card);
    const bool version21 = version == "2.1";
    std::string text = "BEGIN:VCARD\r\n";
    for (std::string line : unfolded(card, version21)) {
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (!isContentLine(line)) continue;
        if (!version21) line = withStandardEscapes(line);
        text += inUtf8(line) + "\r\n";
    }
    text += "END:VCARD\r\n";

    EContact* contact = e_contact_new_from_vcard(text.c_str());
    if (!contact) return nullptr;
    GList* attributes = e_vcard_get_attributes(E_VCARD(contact));

    std::string first, last, organisation, fullName;
    if (auto* name = static_cast<EContactName*>(e_contact_get(contact, E_CONTACT_NAME))) {
        first = cleaned(name->given);
        last = cleaned(name->family);
        e_contact_name_free(name);
    }
    if (auto* org = static_cast<gchar*>(e_contact_get(contact, E_CONTACT_ORG))) {
        organisation = cleaned(org);
        g_free(org);
    }
    fullName = cleaned(static_cast<const char*>(e_contact_get_const(contact, E_CONTACT_FULL_NAME)));

    bool company = false;
    std::unordered_map<std::string, std::string> groupLabels;
    for (GList* a = attributes; a; a = a->next) {
        auto* attribute = static_cast<EVCardAttribute*>(a->data);
        const char* name = e_vcard_attribute_get_name(attribute);
        if (!name) continue;
        if (g_ascii_strcasecmp(name, "X-ABLabel") == 0) {
            const std::string group = attributeGroup(attribute);
            if (!group.empty()) groupLabels.emplace(group, cleaned(readableLabel(firstValue(attribute))));
        } else if (g_ascii_strcasecmp(name, "X-ABShowAs") == 0) {
            company = company || equalsIgnoringCase(NSStringByTrimmingWhitespace(firstValue(attribute)), "COMPANY");
        } else if (g_ascii_strcasecmp(name, "KIND") == 0) {
            company = company || equalsIgnoringCase(NSStringByTrimmingWhitespace(firstValue(attribute)), "org");
        }
    }
    ABMultiValue phones;
    for (GList* a = attributes; a; a = a->next) {
        auto* attribute = static_cast<EVCardAttribute*>(a->data);
        const char* name = e_vcard_attribute_get_name(attribute);
        if (!name || g_ascii_strcasecmp(name, EVC_TEL) != 0) continue;
        std::string number = cleaned(phoneNumber(attribute));
        if (!number.empty()) phones.addValue(number, cleaned(phoneLabel(attribute, groupLabels)));
    }
    g_object_unref(contact);

    // A card without a personal name in N names its person in FN; a web mail's company has only its ORG there.
    const bool personalName = !first.empty() || !last.empty() || (!fullName.empty() && fullName != organisation);
    if (!personalName && !organisation.empty()) company = true;
    if (company && organisation.empty()) organisation = fullName;
    if (first.empty() && last.empty() && !fullName.empty() && !company) {
        if (EContactName* parsed = e_contact_name_from_string(fullName.c_str())) {
            first = cleaned(parsed->given);
            last = cleaned(parsed->family);
            e_contact_name_free(parsed);
        }
    }
    if (first.empty() && last.empty() && organisation.empty() && phones.count() == 0) return nullptr;

    auto person = std::make_shared<ABPerson>();
    if (!first.empty()) person->setValueForProperty(kABFirstNameProperty, first);
    if (!last.empty()) person->setValueForProperty(kABLastNameProperty, last);
    if (!organisation.empty()) person->setValueForProperty(kABOrganizationProperty, organisation);
    person->setValueForProperty(kABPersonFlags, company ? kABShowAsCompany : kABShowAsPerson);
    if (phones.count() > 0) person->setValueForProperty(kABPhoneProperty, phones);
    return person;
}

}  // namespace

ABVCardReadResult ABReadVCardStream(ABByteSource& source, const ABReadLimits& limits) {
    ABVCardReadResult result;
    QuietParser quiet;
    LineReader reader(source, limits);
    std::vector<std::size_t> lost;
    splitCards(reader, lost, result.sawText, [&](const RawCard& card) {
        std::shared_ptr<ABPerson> person = readCard(card);
        if (person)
            result.people.push_back(std::move(person));
        else
            lost.push_back(card.firstLine);
    });
    std::sort(lost.begin(), lost.end());
    result.lostCardLines = std::move(lost);
    result.stoppedAtLimit = reader.stoppedAtLimit();
    result.failure = reader.failure();
    return result;
}
