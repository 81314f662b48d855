// Names of the rows of parameterised tests: each row's own phrase becomes its test name, so CTest and the
// failure lines name the row instead of a number.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

/// `phrase` as a test-name identifier: letters and digits kept, every run of other characters one "_", no "_" at
/// either end; an empty phrase gives "row".
inline std::string rowTestName(std::string_view phrase) {
    std::string out;
    bool gap = false;
    for (char c : phrase) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!word) {
            gap = !out.empty();
            continue;
        }
        if (gap) out += '_';
        gap = false;
        out += c;
    }
    return out.empty() ? "row" : out;
}

/// The name generator of INSTANTIATE_TEST_SUITE_P for rows that carry their phrase in a member `name`.
struct RowNameOf {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return rowTestName(info.param.name);
    }
};
