// Reading page ranges and copy counts as people type them, and the job attributes they become.
#include "host/HostJobOptions.h"

#include <cctype>
#include <charconv>
#include <climits>

#include "platform/NSString.h"

namespace {
/// The whole of `text` as a positive number; none for anything else (empty, a sign, too large).
std::optional<long> wholeNumber(const std::string& text) {
    long value = 0;
    // from_chars skips no blanks and stops at the first character that does not fit, so comparing
    // `end` with the end of the text rejects "3x". Zero passes, leaving callers to refuse it with
    // their own message.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

std::string withoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t') out += c;
    return out;
}
}  // namespace

// Blanks go first, then the text is cut at commas and rebuilt from the parsed numbers. "1 - 3, 05"
// becomes the parts "1-3" and "05" and returns "1-3,5". Order and overlaps are kept as typed.
std::optional<std::string> HostParsePageRanges(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = "\"" + NSStringByEscapingControls(text) + "\" is not a page range: " + why;
        return std::nullopt;
    };
    const std::string plain = withoutBlanks(text);
    if (plain.empty()) return fail("give pages and ranges such as 1-3,5");
    std::string out;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = plain.find(',', start);
        std::string part = plain.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::size_t dash = part.find('-');
        // Without a dash substr takes the whole part, and the page serves as both ends. An empty
        // part, as after a trailing comma, or a second dash, as in "1-2-3", fails to parse and
        // ends in the error below.
        std::optional<long> first = wholeNumber(part.substr(0, dash));
        std::optional<long> last = dash == std::string::npos ? first : wholeNumber(part.substr(dash + 1));
        // IPP integers are 32 bits wide while long may be wider, so larger pages are refused.
        if (!first || !last || *first > INT_MAX || *last > INT_MAX)
            return fail("\"" + NSStringByEscapingControls(part) + "\" is neither a page nor a range N-M");
        if (*first == 0 || *last == 0) return fail("pages are counted from 1");
        if (*first > *last) return fail("the range " + part + " runs backwards");
        out += (out.empty() ? "" : ",") + std::to_string(*first);
        // Equal ends collapse, so "4-4" is written as "4".
        if (*last != *first) out += "-" + std::to_string(*last);
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::optional<int> HostParseCopies(const std::string& text, std::string* error) {
    std::optional<long> value = wholeNumber(withoutBlanks(text));
    // The range check comes before the cast, so narrowing to int cannot lose digits.
    if (value && *value >= 1 && *value <= kHostMaxCopies) return static_cast<int>(*value);
    if (error)
        *error = "\"" + NSStringByEscapingControls(text) + "\" is not a number of copies from 1 to " +
                 std::to_string(kHostMaxCopies);
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> HostJobAttributes(const HostJobOptions& options) {
    std::vector<std::pair<std::string, std::string>> out;
    // Collation has meaning only between several copies, so a single copy sends neither attribute.
    if (options.copies > 1) {
        out.emplace_back("copies", std::to_string(options.copies));
        out.emplace_back("multiple-document-handling", options.collate ? "separate-documents-collated-copies"
                                                                       : "separate-documents-uncollated-copies");
    }
    if (!options.pageRanges.empty()) out.emplace_back("page-ranges", options.pageRanges);
    // Fax options are appended last, whatever the copies and pages, so one copy of all pages can
    // still yield attributes.
    out.insert(out.end(), options.faxOptions.begin(), options.faxOptions.end());
    return out;
}
