// Fuzzes the print path's job-option decoder with any bytes as a backend's option string. A record it decodes is
// encoded again and decodes back to the same values, and an error always says why.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "record/JobOptions.h"

namespace {

std::string describeValues(const PMPrintSettings& settings) {
    std::string out;
    for (const auto& [key, value] : settings->values()) {
        out += key + "=";
        if (const auto* s = std::get_if<std::string>(&value)) {
            out += shownText(*s);
        } else {
            out += "[";
            for (const auto& e : std::get<std::vector<std::string>>(value)) out += shownText(e) + ",";
            out += "]";
        }
        out += " ";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view options(reinterpret_cast<const char*>(data), size);
    const jobrecord::DecodedRecord decoded = jobrecord::decodeOptions(options);
    if (!decoded.record) {
        FUZZ_CHECK(!decoded.error.empty(), "a refusal without a reason", "a reason naming the option");
        return 0;
    }
    std::string error;
    const auto encoded = jobrecord::encodeRecord(decoded.record, &error);
    FUZZ_CHECK(encoded.has_value(), "a decoded record the encoder refuses: " + error, "encodable");
    // As the scheduler hands options to a backend: blanks, quotes and backslashes inside a value escaped.
    std::string again;
    for (const auto& option : *encoded) {
        if (!again.empty()) again += ' ';
        again += option.name + '=';
        for (char c : option.value) {
            if (c == ' ' || c == '"' || c == '\'' || c == '\\') again += '\\';
            again += c;
        }
    }
    const jobrecord::DecodedRecord round = jobrecord::decodeOptions(again);
    FUZZ_CHECK(round.record, "the re-encoded record fails to decode: " + round.error, "the same record");
    FUZZ_CHECK(round.record->values() == decoded.record->values(), describeValues(round.record),
               describeValues(decoded.record));
    return 0;
}
