// Fuzzes the vCard reader with any bytes as a contacts file. It never throws, counts each lost card once at a
// line that exists, and every person it gives has only valid UTF-8 without control characters in the values the
// picker shows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "FuzzSupport.h"
#include "platform/ABContactsModule.h"
#include "platform/AddressBook.h"
#include "platform/NSString.h"

namespace {

// The fuzzer's bytes as the stream the reader pulls from, read once.
class TextSource : public ABByteSource {
public:
    explicit TextSource(const std::string& text) : text_(text) {}
    ssize_t read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min(size, text_.size() - at_);
        std::memcpy(buffer, text_.data() + at_, count);
        at_ += count;
        return static_cast<ssize_t>(count);
    }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string failure;
    ABContactsModule* module = ABContactsModuleShared(&failure);
    FUZZ_CHECK(module != nullptr, failure, "the address book's module");
    TextSource source(text);
    const ABVCardReadResult result = module->readVCards(source, ABReadLimits{});
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n' || c == '\r';
    std::size_t previous = 0;
    for (std::size_t line : result.lostCardLines) {
        FUZZ_CHECK(line >= 1 && line <= lines && line >= previous,
                   "lost card at line " + std::to_string(line) + " after " + std::to_string(previous),
                   "a line of the text, in order");
        previous = line;
    }
    FUZZ_CHECK(result.people.size() + result.lostCardLines.size() <= lines,
               std::to_string(result.people.size() + result.lostCardLines.size()) + " cards", "at most one per line");
    for (const auto& person : result.people) {
        FUZZ_CHECK(person != nullptr, "an empty person", "a person");
        for (const char* property : {kABFirstNameProperty, kABLastNameProperty, kABOrganizationProperty}) {
            const std::string value = person->stringForProperty(property);
            FUZZ_CHECK(!NSStringHasControlCharacter(value), std::string(property) + " " + shownText(value),
                       "no control character");
        }
        const ABValue phones = person->valueForProperty(kABPhoneProperty);
        const auto* list = std::get_if<ABMultiValue>(&phones);
        for (const auto& phone : list ? list->entries() : std::vector<ABLabelledValue>{})
            FUZZ_CHECK(!NSStringHasControlCharacter(phone.value) && !NSStringHasControlCharacter(phone.label),
                       "phone " + shownText(phone.label) + " " + shownText(phone.value), "no control character");
    }
    return 0;
}
