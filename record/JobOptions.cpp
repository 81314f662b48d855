// Encodes the fax job record into job options and decodes it again: escaped UTF-8 in a small alphabet that the
// print system's option parsers, its scheduler and its type guessing all leave alone.
#include "record/JobOptions.h"

#include <cups/cups.h>

#include <map>
#include <set>

namespace jobrecord {

namespace {

constexpr char kStringMark = 's';
constexpr char kListMark = 'l';
constexpr char kElementMark = '.';
const char* const kHexDigits = "0123456789ABCDEF";

/// The bytes that stand for themselves; every other byte is written as "%XX" (upper-case hex).
bool isPlain(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

/// Whether every character of a record key can stand in a job option's name: letters, digits and ". _ -".
bool isOptionName(std::string_view key) {
    for (char c : key)
        if (!isPlain(static_cast<unsigned char>(c)) && c != '.') return false;
    return true;
}

/// Why a key is no job option name, for messages.
std::string notAnOptionName(std::string_view key) {
    return std::string(key) + ": the key cannot be a job option name (only letters, digits and . _ -)";
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower-case hex is never written, so it is never read
}

void appendEscaped(std::string& out, const std::string& text) {
    for (char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        if (isPlain(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 0xF];
        }
    }
}

/// Reverses appendEscaped on `text`; nothing for a byte outside the alphabet or a broken escape.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (isPlain(c)) {
            out += static_cast<char>(c);
            continue;
        }
        if (c != '%' || i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        auto byte = static_cast<unsigned char>(high * 16 + low);
        if (isPlain(byte)) return std::nullopt;  // a plain byte is never escaped: one text, one encoding
        out += static_cast<char>(byte);
        i += 2;
    }
    return out;
}

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

/// The number N of a continuation option's name KEY.partN (N from 2, no leading zero), with KEY in `*key`; 0 for
/// any other name.
std::size_t continuationNumber(std::string_view name, std::string_view* key) {
    std::size_t at = name.rfind(kContinuationMark);
    if (at == std::string_view::npos) return 0;
    std::string_view digits = name.substr(at + kContinuationMark.size());
    if (digits.empty() || digits.size() > 6 || digits[0] == '0') return 0;
    std::size_t n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    if (n < 2) return 0;
    if (key) *key = name.substr(0, at);
    return n;
}

/// Why a record key cannot be sent as a job option, as "KEY: reason", or "" when it can.
std::string recordKeyProblem(const std::string& key) {
    if (!isOptionName(key)) return notAnOptionName(key);
    if (continuationNumber(key, nullptr) != 0)
        return key + ": the key ends like a continuation option (" + std::string(kContinuationMark) + "N)";
    return "";
}

bool isOptionSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

/// The option names of `text` in order, split as cupsParseOptions splits them (a name ends at a blank or "=";
/// a value runs to the next blank outside quotes and braces, a backslash taking the next byte with it; a name
/// without a value is a boolean option, "noNAME" standing for NAME), so that a name given twice can be told.
std::vector<std::string_view> optionNames(std::string_view text) {
    std::vector<std::string_view> names;
    if (text.size() > 1 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
    std::size_t at = 0;
    auto skipSpace = [&] {
        while (at < text.size() && isOptionSpace(text[at])) ++at;
    };
    skipSpace();
    while (at < text.size()) {
        const std::size_t start = at;
        while (at < text.size() && !isOptionSpace(text[at]) && text[at] != '=') ++at;
        if (at == start) break;
        std::string_view name = text.substr(start, at - start);
        skipSpace();
        if (at >= text.size() || text[at] != '=') {
            const bool negated =
                name.size() >= 2 && (name[0] == 'n' || name[0] == 'N') && (name[1] == 'o' || name[1] == 'O');
            names.push_back(negated ? name.substr(2) : name);
            continue;
        }
        ++at;  // the "="
        while (at < text.size() && !isOptionSpace(text[at])) {
            const char c = text[at];
            if (c == '\'' || c == '"') {
                for (++at; at < text.size() && text[at] != c; ++at)
                    if (text[at] == '\\' && at + 1 < text.size()) ++at;
                if (at < text.size()) ++at;
            } else if (c == '{') {
                for (int depth = 0; at < text.size(); ++at) {
                    if (text[at] == '{') {
                        ++depth;
                    } else if (text[at] == '}') {
                        if (--depth == 0) {
                            ++at;
                            break;
                        }
                    } else if (text[at] == '\\' && at + 1 < text.size()) {
                        ++at;
                    }
                }
            } else if (c == ',') {
                ++at;
            } else {
                for (; at < text.size() && !isOptionSpace(text[at]); ++at)
                    if (text[at] == '\\' && at + 1 < text.size()) ++at;
            }
        }
        skipSpace();
        names.push_back(name);
    }
    return names;
}

/// `text` in lower case (ASCII letters only), as libcups compares option names.
std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::optional<std::string> encodeValue(const PMValue& value, std::string* error) {
    std::string text;
    if (const auto* string = std::get_if<std::string>(&value)) {
        std::string problem = recordTextProblem(*string);
        if (!problem.empty()) {
            fail(error, "the value " + problem);
            return std::nullopt;
        }
        text += kStringMark;
        appendEscaped(text, *string);
    } else if (const auto* other = std::get_if<PMOtherValue>(&value)) {
        fail(error, "the value is " + other->kind() + ", not a string or a list of strings");
        return std::nullopt;
    } else {
        const auto& list = std::get<std::vector<std::string>>(value);
        text += kListMark;
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::string problem = recordTextProblem(list[i]);
            if (!problem.empty()) {
                fail(error, "element " + std::to_string(i + 1) + " of the list " + problem);
                return std::nullopt;
            }
            text += kElementMark;
            appendEscaped(text, list[i]);
        }
    }
    return text;
}

std::optional<PMValue> decodeValue(std::string_view encoded, std::string* error) {
    const std::string_view text = encoded;
    if (text.empty() || (text.front() != kStringMark && text.front() != kListMark)) {
        fail(error, "the value is neither an encoded string (\"s...\") nor an encoded list (\"l...\")");
        return std::nullopt;
    }
    auto decodeText = [&](std::string_view part, const std::string& what) -> std::optional<std::string> {
        std::optional<std::string> plain = unescape(part);
        if (!plain) {
            fail(error, what + " holds a character or escape the encoding never writes");
            return std::nullopt;
        }
        std::string problem = recordTextProblem(*plain);
        if (!problem.empty()) {
            fail(error, what + " " + problem);
            return std::nullopt;
        }
        return plain;
    };
    std::string_view body = text.substr(1);
    if (text.front() == kStringMark) {
        std::optional<std::string> plain = decodeText(body, "the string");
        if (!plain) return std::nullopt;
        return PMValue(std::move(*plain));
    }
    std::vector<std::string> list;
    if (body.empty()) return PMValue(std::move(list));
    if (body.front() != kElementMark) {
        fail(error, "the list does not begin with an element mark \".\"");
        return std::nullopt;
    }
    std::size_t at = 1;
    for (;;) {
        std::size_t dot = body.find(kElementMark, at);
        std::string_view part = body.substr(at, dot == std::string_view::npos ? dot : dot - at);
        std::optional<std::string> element = decodeText(part, "element " + std::to_string(list.size() + 1));
        if (!element) return std::nullopt;
        list.push_back(std::move(*element));
        if (dot == std::string_view::npos) break;
        at = dot + 1;
    }
    return PMValue(std::move(list));
}

std::string recordEntryProblem(const std::string& key, const PMValue& value) {
    if (!isRecordKey(key)) return "";
    std::string problem = recordKeyProblem(key);
    if (problem.empty() && !encodeValue(value, &problem)) problem = key + ": " + problem;
    return problem;
}

std::optional<std::vector<JobOption>> encodeRecord(const PMPrintSettings& settings, std::string* error) {
    std::vector<JobOption> options;
    if (!settings) return options;
    for (const auto& [key, value] : settings->values()) {
        if (!isRecordKey(key)) continue;
        std::string problem = recordKeyProblem(key);
        if (!problem.empty()) {
            fail(error, problem);
            return std::nullopt;
        }
        std::optional<std::string> encoded = encodeValue(value, &problem);
        if (!encoded) {
            fail(error, key + ": " + problem);
            return std::nullopt;
        }
        options.push_back({key, encoded->substr(0, kOptionBytes)});
        for (std::size_t at = kOptionBytes, n = 2; at < encoded->size(); at += kOptionBytes, ++n)
            options.push_back(
                {key + std::string(kContinuationMark) + std::to_string(n), encoded->substr(at, kOptionBytes)});
    }
    std::size_t total = 0;
    for (const auto& option : options) total += option.name.size() + option.value.size() + 2;
    if (total > kRecordOptionsBytes) {
        fail(error, "the record needs " + std::to_string(total) + " bytes of job options, more than the " +
                        std::to_string(kRecordOptionsBytes) + " a job can carry to its backend");
        return std::nullopt;
    }
    return options;
}

DecodedRecord decodeOptions(std::string_view options) {
    DecodedRecord result;
    std::string text(options);
    if (text.find('\0') != std::string::npos) {
        result.error = "the job options hold a NUL byte";
        return result;
    }
    // libcups keeps the last of two options with one name: a record option given twice fails the record.
    const std::string prefix = lowered(kRecordKeyPrefix);
    std::set<std::string> seen;
    for (std::string_view name : optionNames(text)) {
        std::string folded = lowered(name);
        if (folded.compare(0, prefix.size(), prefix) != 0) continue;
        if (!seen.insert(std::move(folded)).second) {
            result.error = std::string(name) + ": the option is given more than once";
            return result;
        }
    }
    cups_option_t* parsed = nullptr;
    int count = cupsParseOptions(text.c_str(), 0, &parsed);
    if (const char* choice = cupsGetOption(kQVOutputKeyword, count, parsed)) result.outputChoice = choice;
    // Each key's encoded text: its own option, then its continuations in order.
    std::map<std::string, std::string> encoded;
    std::map<std::string, std::map<std::size_t, std::string>> continued;
    for (int i = 0; i < count; ++i) {
        std::string_view name = parsed[i].name;
        if (!isRecordKey(name)) continue;
        // A key the encoder cannot have sent fails the record as an undecodable value does.
        if (!isOptionName(name)) {
            result.error = notAnOptionName(name);
            break;
        }
        std::string_view key;
        if (std::size_t n = continuationNumber(name, &key))
            continued[std::string(key)][n] = parsed[i].value;
        else
            encoded[std::string(name)] = parsed[i].value;
    }
    cupsFreeOptions(count, parsed);
    if (!result.error.empty()) return result;
    for (auto& [key, parts] : continued) {
        auto it = encoded.find(key);
        if (it == encoded.end()) {
            result.error = key + std::string(kContinuationMark) + std::to_string(parts.begin()->first) +
                           ": a continuation option without the option " + key;
            return result;
        }
        std::size_t expected = 2;
        for (const auto& [n, part] : parts) {
            if (n != expected) {
                result.error = key + ": continuation option " + std::string(kContinuationMark) +
                               std::to_string(expected) + " is missing";
                return result;
            }
            it->second += part;
            ++expected;
        }
    }
    auto record = std::make_shared<PMPrintSettingsObject>();
    for (const auto& [key, value] : encoded) {
        std::string problem;
        std::optional<PMValue> decoded = decodeValue(value, &problem);
        if (!decoded) {
            result.error = key + ": " + problem;
            return result;
        }
        record->setValue(key, *decoded, false);
    }
    result.record = record;
    return result;
}

}  // namespace jobrecord
