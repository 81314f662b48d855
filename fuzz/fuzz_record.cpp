// Fuzzes `pdehost record` whole: the first byte picks --json, --ipp and a --region, the rest is the settings file
// it reads. Every run ends with a documented status; --json gives only lines a JSON reader takes, the last one
// the verdict; every destination-uri --ipp writes is a tel: URI within IPP's limit and carries no name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "host/HostCommands.h"
#include "host/HostRecord.h"
#include "record/FaxOutIPP.h"

namespace {

/// The regions a run may name: countries, calling codes, and what the option refuses.
const char* const kRegions[] = {"JP", "jp", "81", "+81", "US", "DE", "RU", "GB", "UK", "XQ", "0"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::uint8_t flags = input.byte();
    const std::string file = input.bytes(size);
    // The file the runs read, removed when the fuzzer ends.
    static const struct Scratch {
        std::string path = fuzzScratchPath("record.plist");
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
    }
    const bool json = flags & 1;
    const bool ipp = flags & 2;
    const unsigned region = (flags >> 2) % (sizeof kRegions / sizeof kRegions[0] + 1);  // the last: no --region
    std::vector<std::string> args = {"record"};
    if (json) args.push_back("--json");
    if (ipp) args.push_back("--ipp");
    if (region < sizeof kRegions / sizeof kRegions[0]) {
        args.push_back("--region");
        args.push_back(kRegions[region]);
    }
    args.push_back(path);

    std::istringstream in;
    std::ostringstream out, err;
    const int status = HostMain(args, in, out, err);
    FUZZ_CHECK(status == 0 || status == 1 || status == kHostRecordInvalidStatus || status == kHostRecordNoIPPStatus,
               std::to_string(status), "0, 1, 3 or 5");
    if (status == 1) {
        FUZZ_CHECK(!err.str().empty(), "exit 1 without a message", "the reason on stderr");
        return 0;
    }
    if (!json) return 0;
    std::istringstream lines(out.str());
    nlohmann::json last;
    for (std::string line; std::getline(lines, line);) {
        last = nlohmann::json::parse(line, nullptr, false);
        FUZZ_CHECK(!last.is_discarded(), shownText(line), "a JSON line");
        if (!last.contains("ipp")) continue;
        for (const auto& member : last["ipp"]["destination-uris"]) {
            const std::string uri = member.value("destination-uri", "");
            FUZZ_CHECK(uri.rfind("tel:", 0) == 0 && uri.size() <= jobrecord::kIPPURIOctets, shownText(uri),
                       "a tel: URI of at most 1023 octets");
            FUZZ_CHECK(member.size() == 1, member.dump(), "destination-uri alone");
        }
    }
    FUZZ_CHECK(last.is_object() && last.contains("valid"), last.dump(), "the verdict last");
    FUZZ_CHECK(last["valid"] == (status != kHostRecordInvalidStatus), last.dump(),
               "valid exactly when no invariant is broken");
    return 0;
}
