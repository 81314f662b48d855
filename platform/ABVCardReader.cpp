// Reading vCard text into people: the file is split into cards here, each card is parsed by libebook-contacts,
// and its names, organisation, phone numbers and show-as mark become a person's properties.
#include <libebook-contacts/libebook-contacts.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/NSString.h"

namespace {

struct PhysicalLine {
    std::size_t number = 0;  // 1-based
    std::string text;
};

struct RawCard {
    std::size_t firstLine = 0;  // the BEGIN:VCARD line
    std::vector<PhysicalLine> lines;
};

bool equalsIgnoringCase(const std::string& a, const char* b) { return g_ascii_strcasecmp(a.c_str(), b) == 0; }

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A UTF-8 copy of `text`; invalid sequences become U+FFFD so that no caller ever sees broken UTF-8.
std::string validUtf8(const char* text) {
    if (!text) return "";
    gchar* valid = g_utf8_make_valid(text, -1);
    std::string out = valid ? valid : "";
    g_free(valid);
    return out;
}

// The text as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 with a byte-order mark is converted (an
// unconvertible UTF-16 text gives "").
std::string decodedText(const std::string& raw) {
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) return raw.substr(3);
    const char* from = nullptr;
    if (raw.size() >= 2 && raw.compare(0, 2, "\xFF\xFE") == 0) from = "UTF-16LE";
    if (raw.size() >= 2 && raw.compare(0, 2, "\xFE\xFF") == 0) from = "UTF-16BE";
    if (!from) return raw;
    gsize written = 0;
    gchar* converted =
        g_convert(raw.data() + 2, static_cast<gssize>(raw.size() - 2), "UTF-8", from, nullptr, &written, nullptr);
    if (!converted) return "";
    std::string out(converted, written);
    g_free(converted);
    return out;
}

// Lines split at CRLF, LF or CR.
std::vector<PhysicalLine> splitLines(const std::string& text) {
    std::vector<PhysicalLine> lines;
    std::size_t number = 1;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back({number++, std::move(current)});
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) lines.push_back({number, std::move(current)});
    return lines;
}

// The cards between BEGIN:VCARD and END:VCARD. A card that does not end before the next BEGIN:VCARD or the end
// of the text, and an END:VCARD without its BEGIN:VCARD, are lost cards (their first line is recorded).
std::vector<RawCard> splitCards(const std::vector<PhysicalLine>& lines, std::vector<std::size_t>& lostLines) {
    std::vector<RawCard> cards;
    std::optional<RawCard> open;
    std::size_t strayStart = 0;  // first line of text outside any card; 0 while there is none
    for (const auto& line : lines) {
        const std::string text = NSStringByTrimmingWhitespace(line.text);
        if (equalsIgnoringCase(text, "BEGIN:VCARD")) {
            if (open) lostLines.push_back(open->firstLine);
            open = RawCard{line.number, {}};
            strayStart = 0;
        } else if (equalsIgnoringCase(text, "END:VCARD")) {
            if (open) {
                cards.push_back(std::move(*open));
                open.reset();
            } else {
                lostLines.push_back(strayStart != 0 ? strayStart : line.number);
            }
            strayStart = 0;
        } else if (open) {
            open->lines.push_back(line);
        } else if (!text.empty() && strayStart == 0) {
            strayStart = line.number;
        }
    }
    if (open) lostLines.push_back(open->firstLine);
    return cards;
}

// Where the property's name and parameters end: the first colon outside double quotes, or npos.
std::size_t valueStart(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return i;
    }
    return std::string::npos;
}

bool isQuotedPrintable(const std::string& line) {
    const std::size_t colon = valueStart(line);
    std::string head = line.substr(0, colon == std::string::npos ? line.size() : colon);
    for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return head.find("QUOTED-PRINTABLE") != std::string::npos;
}

// A content line: [group.]name, optional parameters, a colon, the value.
bool isContentLine(const std::string& line) {
    const std::size_t colon = valueStart(line);
    if (colon == std::string::npos) return false;
    const std::string name = line.substr(0, std::min(colon, line.find(';')));
    if (name.empty() || name.front() == '.' || name.back() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

// The card's content lines, unfolded (a line starting with a blank or tab continues the one before, less that
// character) and with quoted-printable soft line breaks joined; blank lines are skipped. Nothing when a line is
// not a content line.
std::optional<std::vector<std::string>> contentLines(const RawCard& card) {
    std::vector<std::string> out;
    bool softBreak = false;
    for (const auto& line : card.lines) {
        const std::string& text = line.text;
        if (softBreak) {
            out.back() += text;
        } else if (!text.empty() && (text[0] == ' ' || text[0] == '\t')) {
            if (out.empty()) {
                if (NSStringByTrimmingWhitespace(text).empty()) continue;
                return std::nullopt;
            }
            out.back() += text.substr(1);
        } else if (NSStringByTrimmingWhitespace(text).empty()) {
            continue;
        } else {
            out.push_back(text);
        }
        softBreak = !out.back().empty() && out.back().back() == '=' && isQuotedPrintable(out.back());
        if (softBreak) out.back().pop_back();
    }
    for (const auto& line : out)
        if (!isContentLine(line)) return std::nullopt;
    return out;
}

// Counts the warnings and critical messages of libebook-contacts while it lives, and keeps them off the terminal.
class ParserMessages {
public:
    ParserMessages() {
        handler_ =
            g_log_set_handler("libebook-contacts",
                              static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                              &ParserMessages::onMessage, this);
    }
    ~ParserMessages() { g_log_remove_handler("libebook-contacts", handler_); }
    ParserMessages(const ParserMessages&) = delete;
    ParserMessages& operator=(const ParserMessages&) = delete;

    int problems = 0;

private:
    static void onMessage(const gchar*, GLogLevelFlags level, const gchar*, gpointer data) {
        if (level & (G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR))
            ++static_cast<ParserMessages*>(data)->problems;
    }
    guint handler_ = 0;
};

std::vector<std::string> valuesOf(EVCardAttribute* attribute) {
    std::vector<std::string> values;
    for (GList* v = e_vcard_attribute_get_values(attribute); v; v = v->next)
        values.push_back(validUtf8(static_cast<const char*>(v->data)));
    return values;
}

std::string attributeGroup(EVCardAttribute* attribute) {
    const char* group = e_vcard_attribute_get_group(attribute);
    return group ? group : "";
}

// The label a phone entry shows: its TYPE values in lower case without "pref", joined by blanks; else the
// custom label of the entry's group (decoration of built-in labels removed); else "".
std::string phoneLabel(EVCardAttribute* attribute, GList* attributes) {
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
    for (GList* a = attributes; a; a = a->next) {
        auto* other = static_cast<EVCardAttribute*>(a->data);
        const char* name = e_vcard_attribute_get_name(other);
        if (!name || g_ascii_strcasecmp(name, "X-ABLabel") != 0) continue;
        if (g_ascii_strcasecmp(attributeGroup(other).c_str(), group.c_str()) != 0) continue;
        std::vector<std::string> values = valuesOf(other);
        if (values.empty()) return "";
        std::string custom = NSStringByTrimmingWhitespace(values.front());
        if (custom.size() > 8 && custom.compare(0, 4, "_$!<") == 0 && custom.compare(custom.size() - 4, 4, ">!$_") == 0)
            custom = lowered(custom.substr(4, custom.size() - 8));
        return custom;
    }
    return "";
}

// The number of a phone entry: a tel: URI without its scheme and parameters, else the value as written.
std::string phoneNumber(EVCardAttribute* attribute) {
    std::vector<std::string> values = valuesOf(attribute);
    if (values.empty()) return "";
    if (values.front().size() >= 4 && g_ascii_strncasecmp(values.front().c_str(), "tel:", 4) == 0)
        return NSStringByTrimmingWhitespace(values.front().substr(4));
    std::string number;
    for (std::size_t i = 0; i < values.size(); ++i) number += (i == 0 ? "" : ";") + values[i];
    return NSStringByTrimmingWhitespace(number);
}

void setString(ABPerson& person, const char* property, const char* value) {
    std::string text = NSStringByTrimmingWhitespace(validUtf8(value));
    if (!text.empty()) person.setValueForProperty(property, text);
}

// One card's person, or nothing when the parser finds the card damaged or it holds no property.
std::shared_ptr<ABPerson> readCard(const std::vector<std::string>& lines) {
    std::string text = "BEGIN:VCARD\r\n";
    for (const auto& line : lines) text += line + "\r\n";
    text += "END:VCARD\r\n";

    ParserMessages messages;
    EContact* contact = e_contact_new_from_vcard(text.c_str());
    if (!contact) return nullptr;
    GList* attributes = e_vcard_get_attributes(E_VCARD(contact));
    bool hasProperty = false;
    for (GList* a = attributes; a && !hasProperty; a = a->next) {
        const char* name = e_vcard_attribute_get_name(static_cast<EVCardAttribute*>(a->data));
        hasProperty = name && g_ascii_strcasecmp(name, EVC_VERSION) != 0;
    }

    auto person = std::make_shared<ABPerson>();
    long long flags = 0;
    ABMultiValue phones;
    if (auto* name = static_cast<EContactName*>(e_contact_get(contact, E_CONTACT_NAME))) {
        setString(*person, kABFirstNameProperty, name->given);
        setString(*person, kABLastNameProperty, name->family);
        e_contact_name_free(name);
    }
    if (auto* organisation = static_cast<gchar*>(e_contact_get(contact, E_CONTACT_ORG))) {
        setString(*person, kABOrganizationProperty, organisation);
        g_free(organisation);
    }
    for (GList* a = attributes; a; a = a->next) {
        auto* attribute = static_cast<EVCardAttribute*>(a->data);
        const char* name = e_vcard_attribute_get_name(attribute);
        if (!name) continue;
        if (g_ascii_strcasecmp(name, EVC_TEL) == 0) {
            std::string number = phoneNumber(attribute);
            if (!number.empty()) phones.addValue(number, phoneLabel(attribute, attributes));
        } else if (g_ascii_strcasecmp(name, "X-ABShowAs") == 0) {
            std::vector<std::string> values = valuesOf(attribute);
            if (!values.empty() && equalsIgnoringCase(NSStringByTrimmingWhitespace(values.front()), "COMPANY"))
                flags = kABShowAsCompany;
        }
    }
    g_object_unref(contact);

    if (messages.problems > 0 || !hasProperty) return nullptr;
    person->setValueForProperty(kABPersonFlags, flags);
    if (phones.count() > 0) person->setValueForProperty(kABPhoneProperty, phones);
    return person;
}

}  // namespace

ABVCardReadResult ABReadVCardText(const std::string& text) {
    ABVCardReadResult result;
    if (text.empty()) return result;
    std::vector<std::size_t> lost;
    std::vector<RawCard> cards = splitCards(splitLines(decodedText(text)), lost);
    for (const auto& card : cards) {
        std::optional<std::vector<std::string>> lines = contentLines(card);
        std::shared_ptr<ABPerson> person = lines ? readCard(*lines) : nullptr;
        if (person) {
            result.people.push_back(std::move(person));
        } else {
            lost.push_back(card.firstLine);
        }
    }
    std::sort(lost.begin(), lost.end());
    result.lostCardLines = std::move(lost);
    return result;
}
