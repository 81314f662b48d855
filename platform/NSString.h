// Strings as the platform counts them: UTF-8 storage, lengths and character classes in UTF-16 code units,
// comparison with a case-insensitive option and case-insensitive substring search.
#pragma once

#include <cstddef>
#include <string>

/// The UTF-16 code units of a UTF-8 text; each invalid byte becomes U+FFFD, so bad input never throws.
std::u16string NSStringToUTF16(const std::string& utf8);
/// The UTF-8 text of UTF-16 code units; an unpaired surrogate becomes U+FFFD.
std::string NSStringFromUTF16(const std::u16string& utf16);
/// Length in UTF-16 code units (an emoji counts 2); 0 for the empty string.
std::size_t NSStringLength(const std::string& utf8);

/// A range of UTF-16 code units.
struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const NSRange&) const = default;
};

enum CFComparisonResult { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };
enum CFStringCompareFlags : unsigned { kCFCompareDefault = 0, kCFCompareCaseInsensitive = 1 };

/// Compares two strings by UTF-16 code units; with kCFCompareCaseInsensitive ASCII letters compare without case.
CFComparisonResult CFStringCompare(const std::string& a, const std::string& b, unsigned flags);

/// Whether `needle` occurs in `haystack` ignoring the case of ASCII letters; an empty needle occurs everywhere.
bool NSStringContainsCaseInsensitive(const std::string& haystack, const std::string& needle);

/// The text without leading and trailing blanks, tabs, carriage returns and line feeds; "" for a text of only those.
std::string NSStringByTrimmingWhitespace(const std::string& text);
