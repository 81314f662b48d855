// Fuzzes the reading of binary settings lists past the fuzzer's input size: the bytes describe a list's objects,
// and a chain of nested lists (each holding the one before once or twice) of up to 65,535 levels is put on top,
// so that a few bytes make a file of hundreds of kilobytes, deep or shared far more than a stack or the memory
// holds; with the first byte even, the bytes are read as a file themselves. Reading never crashes, and settings
// that are read write out as XML that reads back with the same keys.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/PMPrintSettings.h"

namespace {

std::string bigEndian(std::uint64_t value, int width) {
    std::string out;
    for (int k = width - 1; k >= 0; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
}

/// A container's marker and count (a count past 14 as a following 4-byte integer).
std::string marker(unsigned kind, std::size_t count) {
    if (count < 15) return std::string(1, static_cast<char>(kind | count));
    return std::string(1, static_cast<char>(kind | 0x0F)) + '\x12' + bigEndian(count, 4);
}

/// The binary list the bytes describe: objects of one of five kinds with references (4 bytes wide) to any object,
/// then the chain, then a root dictionary {"a": the chain's top}.
std::string listFrom(FuzzInput& in) {
    std::vector<std::string> objects;
    const std::size_t described = 1 + in.byte() % 32;
    const auto ref = [&] { return bigEndian(in.byte(), 4); };
    for (std::size_t i = 0; i < described; ++i) {
        switch (in.byte() % 5) {
            case 0: {
                const std::string text = in.bytes(in.byte() % 16);
                objects.push_back(marker(0x50, text.size()) + text);
                break;
            }
            case 1: {
                const std::size_t count = in.byte() % 4;
                std::string object = marker(0xA0, count);
                for (std::size_t k = 0; k < count; ++k) object += ref();
                objects.push_back(object);
                break;
            }
            case 2: {
                const std::size_t count = in.byte() % 4;
                std::string object = marker(0xD0, count);
                for (std::size_t k = 0; k < 2 * count; ++k) object += ref();
                objects.push_back(object);
                break;
            }
            case 3:
                objects.push_back(std::string(1, static_cast<char>(in.byte())));  // any one-byte marker
                break;
            default:
                objects.push_back("\x09");  // true
                break;
        }
    }
    const std::size_t levels = (std::size_t{in.byte()} << 8) | in.byte();
    const bool twice = in.byte() & 1;
    for (std::size_t level = 0; level < levels; ++level) {
        const std::string below = bigEndian(level == 0 ? 0 : objects.size() - 1, 4);
        objects.push_back(marker(0xA0, twice ? 2 : 1) + below + (twice ? below : ""));
    }
    const std::size_t top = objects.size() - 1;
    objects.push_back(
        "\x51"
        "a");
    objects.push_back(marker(0xD0, 1) + bigEndian(objects.size() - 1, 4) + bigEndian(top, 4));

    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::uint64_t table = out.size();
    for (std::uint64_t offset : offsets) out += bigEndian(offset, 4);
    out += std::string(6, '\0') + '\4' + '\4';
    return out + bigEndian(objects.size(), 8) + bigEndian(objects.size() - 1, 8) + bigEndian(table, 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const bool raw = (in.byte() & 1) == 0;
    const std::string bytes = raw ? in.bytes(size) : listFrom(in);
    PMPrintSettings read;
    const PMFileResult result = PMPrintSettingsFromXML(bytes, "fuzz.plist", &read);
    if (!result.ok) {
        FUZZ_CHECK(!read, "settings kept with the refusal " + shownText(result.message), "none");
        FUZZ_CHECK(result.message.rfind("fuzz.plist", 0) == 0, "refused with " + shownText(result.message),
                   "a message naming the file");
        return 0;
    }
    FUZZ_CHECK(read, "no settings", "the settings read");
    PMPrintSettings again;
    const PMFileResult back = PMPrintSettingsFromXML(PMPrintSettingsToXML(read), "written.plist", &again);
    FUZZ_CHECK(back.ok, "the settings written do not read back: " + back.message, "readable");
    FUZZ_CHECK(again->values().size() == read->values().size(), std::to_string(again->values().size()) + " keys",
               std::to_string(read->values().size()));
    return 0;
}
