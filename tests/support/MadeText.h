// Texts the tests and benchmarks make up for their inputs.
#pragma once

#include <cstddef>
#include <string>

/// The digits 0 to 9 over and over, `length` long ("" for 0).
inline std::string digits(std::size_t length) {
    std::string text(length, '0');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('0' + i % 10);
    return text;
}
