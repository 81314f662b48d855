// Texts the tests and benchmarks make up for their inputs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/NSString.h"

/// The digits 0 to 9 over and over, `length` long ("" for 0).
inline std::string digits(std::size_t length) {
    std::string text(length, '0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('0' + i % 10);
    return text;
}

/// The characters of a UTF-8 text one by one, as typing gives them (each NSStringCharacterLength long); none for
/// the empty string.
inline std::vector<std::string> typedCharacters(const std::string& utf8) {
    std::vector<std::string> out;
    for (std::size_t at = 0, length; (length = NSStringCharacterLength(utf8, at)) > 0; at += length)
        out.push_back(utf8.substr(at, length));
    return out;
}
