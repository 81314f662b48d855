// Strings as the platform counts them: UTF-8 storage, lengths and character classes in UTF-16 code units,
// comparison with a case-insensitive option, case-insensitive substring search and the rule for control characters.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

/// The UTF-16 code units of a UTF-8 text; each invalid byte becomes U+FFFD, so bad input never throws.
std::u16string NSStringToUTF16(const std::string& utf8);
/// The UTF-8 text of UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string NSStringFromUTF16(const std::u16string& utf16);
/// The length in bytes of the character of a UTF-8 text that starts at byte `at`: its valid UTF-8 sequence, or 1
/// for a byte that starts none (stray, cut, overlong or out of range); 0 at or past the end.
std::size_t NSStringCharacterLength(const std::string& utf8, std::size_t at);
/// Where the character that ends at `end` in `units` starts: one unit back, or two for a surrogate pair; 0 stays
/// 0 and an `end` past the units counts from their end.
std::size_t NSStringPreviousCharacter(const std::u16string& units, std::size_t end);

/// Length in UTF-16 code units (an emoji counts 2); 0 for the empty string.
std::size_t NSStringLength(const std::string& utf8);

/// A range of UTF-16 code units.
struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

/// The UTF-8 text that replacing the UTF-16 range `range` of `utf8` (cut to the text) by `inserted` gives, exactly as
/// a round trip through UTF-16 would give it (invalid bytes become U+FFFD, and so does each half of a pair the
/// range cuts). `*placed`, when given, receives where the inserted code units now stand. Valid text is spliced
/// without being converted.
std::string NSStringByReplacingUTF16Range(const std::string& utf8, NSRange range, const std::string& inserted,
                                          NSRange* placed = nullptr);

enum CFComparisonResult { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };
enum CFStringCompareFlags : unsigned { kCFCompareDefault = 0, kCFCompareCaseInsensitive = 1 };

/// Compares two strings by UTF-16 code units; with kCFCompareCaseInsensitive ASCII letters compare without case.
CFComparisonResult CFStringCompare(const std::string& a, const std::string& b, unsigned flags);

/// Whether `needle` occurs in `haystack` ignoring the case of ASCII letters; an empty needle occurs everywhere.
bool NSStringContainsCaseInsensitive(const std::string& haystack, const std::string& needle);

/// The text without leading and trailing blanks, tabs, carriage returns and line feeds; "" for a text of only those.
std::string NSStringByTrimmingWhitespace(const std::string& text);

// Control characters: one rule for every value this system reads, writes or shows. A control character is a C0
// control (U+0000-U+001F, TAB, LF and CR included), DEL (U+007F) or a C1 control (U+0080-U+009F, two bytes in
// UTF-8). Bytes that are not valid UTF-8 are never controls here.

/// Whether the code point is a C0 control, DEL or a C1 control.
bool NSStringIsControlCharacter(char32_t c);
/// Whether the UTF-8 text holds a control character; false for the empty string.
bool NSStringHasControlCharacter(const std::string& utf8);
/// The text with each control character replaced by one blank; every other byte, invalid ones included, unchanged.
std::string NSStringByReplacingControlsWithBlank(const std::string& utf8);
/// The text as a terminal may show it: C0 controls and DEL become `\x1b`-style escapes, C1 controls `\u009b`-style
/// ones and bytes that are not valid UTF-8 `\xff`-style ones; everything else, backslashes included, unchanged.
std::string NSStringByEscapingControls(const std::string& utf8);
/// Whether an XML 1.0 document can carry the text: valid UTF-8 (no overlong forms or surrogates), no C0 control but
/// TAB, LF and CR, and neither U+FFFE nor U+FFFF; true for the empty string.
bool NSStringIsXMLCharacterData(const std::string& utf8);
