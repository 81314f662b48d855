// UTF-8 and UTF-16 conversion, lengths in code units, comparison, case-insensitive search and the control-character rule.
#include "platform/NSString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
// Stands in for whatever cannot be converted. It takes one UTF-16 unit, so an invalid byte still
// counts as exactly one unit in NSStringToUTF16 and NSStringLength.
constexpr char16_t kReplacement = 0xFFFD;

// Encodes without checking: the caller must pass a code point up to U+10FFFF that is no surrogate.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void appendUTF8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The length of the valid UTF-8 sequence at `i` and its code point in `cp`; 0 when the byte there starts none
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate or a value past U+10FFFF).
std::size_t decodeUTF8(const std::string& text, std::size_t i, char32_t& cp) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char c = s[i];
    // The lead byte's top bits give the length. Continuation bytes (0x80-0xBF) and 0xF8 upwards
    // match no pattern and give 0. 0xF5-0xF7 still pass as length 4 and are refused by the range
    // check at the end.
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // Must come before the loop, which reads up to `len - 1` bytes further on.
    if (len == 0 || i + len > n) return 0;
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // `minimum` is indexed by length and catches overlong forms: C0 80 decodes to 0, below the
    // 0x80 that two bytes must reach. `cp` has been written by then, so a caller may use it only
    // when the returned length is not 0.
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c < 0xDC00; }
bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c < 0xE000; }

// Leaves letters outside A-Z alone, so an accented capital and its small letter stay different.
char16_t foldASCII(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }
}  // namespace

// Every character gives at most as many code units as it has bytes, so the result is written in place into a
// string of the input's length and cut to size at the end.
std::u16string NSStringToUTF16(const std::string& utf8) {
    std::u16string out(utf8.size(), u'\0');
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out[n++] = lead;
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = decodeUTF8(utf8, i, cp);
        // Only one byte is skipped, so the bytes after a broken lead are looked at afresh: E2 82
        // 41 gives U+FFFD, U+FFFD, 'A'.
        if (len == 0) {
            out[n++] = kReplacement;
            ++i;
        } else if (cp >= 0x10000) {
            // The 20 bits left after the subtraction are split in two halves of ten. U+1F600
            // becomes 0xF600, whose halves 0x3D and 0x200 give D83D DE00.
            cp -= 0x10000;
            out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            out[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            i += len;
        } else {
            // The cast loses nothing: the value is below 0x10000, and decodeUTF8 has already
            // refused surrogates.
            out[n++] = static_cast<char16_t>(cp);
            i += len;
        }
    }
    out.resize(n);
    return out;
}

std::string NSStringFromUTF16(const std::u16string& utf16) {
    std::string out;
    // A lower bound only, since a unit outside ASCII needs up to three bytes; the string grows
    // when required.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // The bounds test must precede the look at the next unit, because a high surrogate may be
        // the last one.
        if (isHighSurrogate(c) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
            // Reverses the split in NSStringToUTF16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra increment consumes the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = kReplacement;
        }
        appendUTF8(out, c);
    }
    return out;
}

std::size_t NSStringCharacterLength(const std::string& utf8, std::size_t at) {
    if (at >= utf8.size()) return 0;
    char32_t cp = 0;
    // Inside the text the result is at least 1, so a loop that advances by it cannot stall on an
    // invalid byte.
    return std::max<std::size_t>(decodeUTF8(utf8, at, cp), 1);
}

std::size_t NSStringPreviousCharacter(const std::u16string& units, std::size_t end) {
    end = std::min(end, units.size());
    if (end == 0) return 0;
    std::size_t start = end - 1;
    // Steps back a second unit only for a complete pair, so a lone low surrogate counts as one
    // character. With units 'a', D83D, DE00 and `end` 3, the start is 1.
    if (start > 0 && isLowSurrogate(units[start]) && isHighSurrogate(units[start - 1])) --start;
    return start;
}

namespace {
/// The bytes read at a time where text is plain ASCII.
constexpr std::size_t kASCIIBlock = sizeof(std::uint64_t);

/// Whether the kASCIIBlock bytes of `text` from `i` (all of them inside it) are all ASCII: one UTF-16 unit each.
bool isASCIIBlock(const std::string& text, std::size_t i) {
    std::uint64_t block = 0;
    // memcpy allows a read at any alignment. The mask then tests the top bit of each byte, so byte
    // order does not matter.
    std::memcpy(&block, text.data() + i, kASCIIBlock);
    return (block & 0x8080808080808080ULL) == 0;
}
}  // namespace

// Counted as NSStringToUTF16 converts, without building the converted string; runs of ASCII, which restored
// numbers of megabytes are, go a block at a time.
std::size_t NSStringLength(const std::string& utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        // Blocks start wherever `i` stands, not at aligned offsets. One that holds a non-ASCII
        // byte falls through to the single steps below and is tried again at the next position.
        if (i + kASCIIBlock <= utf8.size() && isASCIIBlock(utf8, i)) {
            units += kASCIIBlock;
            i += kASCIIBlock;
            continue;
        }
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++units;
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = decodeUTF8(utf8, i, cp);
        // Must agree with NSStringToUTF16: two units for a pair, one for any other character and
        // one for an invalid byte.
        units += len != 0 && cp >= 0x10000 ? 2 : 1;
        i += len == 0 ? 1 : len;
    }
    return units;
}

namespace {
/// The number of UTF-16 code units of `utf8`, and in `*fromByte` / `*toByte` the byte offsets of the code-unit
/// offsets `from` and `to` (the text's size when past its end); false when the text is not valid UTF-8 or either
/// offset falls between the halves of a pair.
bool measureForSplice(const std::string& utf8, std::size_t from, std::size_t to, std::size_t* units,
                      std::size_t* fromByte, std::size_t* toByte) {
    *units = 0;
    *fromByte = *toByte = utf8.size();
    // These flags keep the first byte offset found for each end. An end that is never reached
    // keeps the text's size set above.
    bool fromSeen = false, toSeen = false;
    for (std::size_t i = 0; i < utf8.size();) {
        // `>=` is met with equality, because neither step below can jump over an offset: a block
        // is taken only if it ends at or before it, and a pair that straddles it returns false.
        if (!fromSeen && *units >= from) fromSeen = (*fromByte = i, true);
        if (!toSeen && *units >= to) toSeen = (*toByte = i, true);
        // A block of ASCII that neither offset falls into is counted whole.
        if ((fromSeen || from >= *units + kASCIIBlock) && (toSeen || to >= *units + kASCIIBlock) &&
            i + kASCIIBlock <= utf8.size() && isASCIIBlock(utf8, i)) {
            *units += kASCIIBlock;
            i += kASCIIBlock;
            continue;
        }
        std::size_t len = 1, width = 1;
        if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
            char32_t cp = 0;
            len = decodeUTF8(utf8, i, cp);
            if (len == 0) return false;
            if (cp >= 0x10000) width = 2;
        }
        // An offset one unit into a pair has no byte position in UTF-8, so the caller has to take
        // the UTF-16 route.
        if (width == 2 && (from == *units + 1 || to == *units + 1)) return false;
        *units += width;
        i += len;
    }
    // The walk goes on to the end even after both offsets are found, since it also proves the
    // whole text valid and completes `*units`.
    return true;
}
}  // namespace

std::string NSStringByReplacingUTF16Range(const std::string& utf8, NSRange range, const std::string& inserted,
                                          NSRange* placed) {
    // Adds without wrapping: location 2 with length SIZE_MAX ends at SIZE_MAX, which
    // measureForSplice turns into the end of the text.
    const std::size_t end = range.location + std::min(range.length, SIZE_MAX - range.location);
    std::size_t units = 0, fromByte = 0, toByte = 0, insertedUnits = 0, ignored = 0;
    // Both texts must be valid for the byte splice, since it would copy invalid bytes unchanged
    // instead of turning them into U+FFFD. For `inserted` only the validity and the unit count
    // matter.
    if (measureForSplice(utf8, range.location, end, &units, &fromByte, &toByte) &&
        measureForSplice(inserted, 0, 0, &insertedUnits, &ignored, &ignored)) {
        if (placed) *placed = NSRange{std::min(range.location, units), insertedUnits};
        std::string out;
        out.reserve(utf8.size() - (toByte - fromByte) + inserted.size());
        // Replacing {1, 1} in "héllo" by "e" has byte offsets 1 and 3, as é takes two bytes, and
        // gives "h" + "e" + "llo".
        out.append(utf8, 0, fromByte).append(inserted).append(utf8, toByte, std::string::npos);
        return out;
    }
    std::u16string text = NSStringToUTF16(utf8);
    // `at` is cut to the text first, so the subtraction on the next line cannot go below zero.
    const std::size_t at = std::min(range.location, text.size());
    const std::size_t length = std::min(range.length, text.size() - at);
    const std::u16string units16 = NSStringToUTF16(inserted);
    text.replace(at, length, units16);
    if (placed) *placed = NSRange{at, units16.size()};
    return NSStringFromUTF16(text);
}

CFComparisonResult CFStringCompare(const std::string& a, const std::string& b, unsigned flags) {
    // Converted first because the two encodings order differently: U+1F600 starts with D83D and
    // sorts before U+FF5E here, but after it by UTF-8 bytes. Different invalid bytes compare
    // equal, both being U+FFFD.
    std::u16string x = NSStringToUTF16(a);
    std::u16string y = NSStringToUTF16(b);
    if (flags & kCFCompareCaseInsensitive) {
        std::transform(x.begin(), x.end(), x.begin(), foldASCII);
        std::transform(y.begin(), y.end(), y.begin(), foldASCII);
    }
    int c = x.compare(y);
    return c < 0 ? kCFCompareLessThan : c > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

bool NSStringContainsCaseInsensitive(const std::string& haystack, const std::string& needle) {
    std::u16string h = NSStringToUTF16(haystack);
    std::u16string n = NSStringToUTF16(needle);
    std::transform(h.begin(), h.end(), h.begin(), foldASCII);
    std::transform(n.begin(), n.end(), n.begin(), foldASCII);
    return h.find(n) != std::u16string::npos;
}

std::string NSStringByTrimmingWhitespace(const std::string& text) {
    const char* blanks = " \t\r\n";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    // Needs no check of its own: a first non-blank exists, so a last one does too. Comparing bytes
    // is enough, as the blanks are ASCII and never occur inside a multi-byte sequence.
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool NSStringIsControlCharacter(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool NSStringHasControlCharacter(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        std::size_t len = decodeUTF8(utf8, i, cp);
        // The length test is needed because a refused sequence can leave a control value in `cp`:
        // C0 80 leaves 0.
        if (len != 0 && NSStringIsControlCharacter(cp)) return true;
        i += len == 0 ? 1 : len;
    }
    return false;
}

std::string NSStringByReplacingControlsWithBlank(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = decodeUTF8(utf8, i, cp);
        // A C1 control is two bytes and shrinks to one blank, so byte offsets may shift while the
        // UTF-16 length stays the same.
        if (len != 0 && NSStringIsControlCharacter(cp))
            out.push_back(' ');
        else
            out.append(utf8, i, len == 0 ? 1 : len);
        i += len == 0 ? 1 : len;
    }
    return out;
}

std::string NSStringByEscapingControls(const std::string& utf8) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = decodeUTF8(utf8, i, cp);
        if (len == 0) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            out += "\\x";
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0xF]);
            ++i;
            continue;
        }
        if (NSStringIsControlCharacter(cp)) {
            out += cp < 0x80 ? "\\x" : "\\u00";
            out.push_back(hex[cp >> 4]);
            out.push_back(hex[cp & 0xF]);
        } else {
            out.append(utf8, i, len);
        }
        i += len;
    }
    return out;
}

bool NSStringIsXMLCharacterData(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = decodeUTF8(utf8, i, cp);
        if (len == 0) return false;
        // Narrower than NSStringIsControlCharacter: DEL and the C1 controls pass here.
        if (cp < 0x20 && cp != U'\t' && cp != U'\n' && cp != U'\r') return false;
        if (cp == 0xFFFE || cp == 0xFFFF) return false;
        i += len;
    }
    return true;
}
