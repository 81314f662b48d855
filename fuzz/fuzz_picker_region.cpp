// Fuzzes the picker's dialing forms: an international number made of the fuzzer's digits, blanks, dashes and
// parentheses, in an address book of one person, picked from a region of the phone-number library's data the
// bytes choose. The picker lists the number in a form the panel takes, or with the reason it cannot be dialled:
// a pick it lists without a reason never raises the invalid-number alert.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "host/HostScript.h"
#include "platform/ABContactsModule.h"
#include "platform/NSBundle.h"

namespace {

/// Every two-letter region the phone-number library knows, in order.
const std::vector<std::string>& knownRegions() {
    static const std::vector<std::string> regions = [] {
        std::vector<std::string> out;
        ABContactsModule* module = ABContactsModuleShared();
        if (!module) return out;
        for (char first = 'A'; first <= 'Z'; ++first)
            for (char second = 'A'; second <= 'Z'; ++second)
                if (module->countryCallingCode(std::string{first, second}) > 0) out.push_back({first, second});
        return out;
    }();
    return regions;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool localeSet = (NSBundleSetUpLocale(), true);
    (void)localeSet;
    static const std::string contactsPath = fuzzScratchPath("picker-region") + ".vcf";
    const std::vector<std::string>& regions = knownRegions();
    FUZZ_CHECK(!regions.empty(), "no region", "the phone-number library's regions");

    FuzzInput in(data, size);
    const std::string region = regions[((std::size_t{in.byte()} << 8) | in.byte()) % regions.size()];
    static const char kNumberCharacters[] = "0123456789 -()";
    std::string number = "+";
    for (std::size_t k = 0; k < 24 && !in.empty(); ++k) number += kNumberCharacters[in.byte() % 14];
    {
        std::ofstream file(contactsPath, std::ios::binary | std::ios::trunc);
        file << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Fuzz;Ann;;;\r\nFN:Ann Fuzz\r\nTEL;TYPE=FAX:" << number
             << "\r\nEND:VCARD\r\n";
    }

    HostRunOptions options = HostDefaultRunOptions();
    options.contactsPath = contactsPath;
    options.region = region;
    std::istringstream script("open\nview\nshow\noutput 1\naddressbook\npick 0 0\nstate\nto\nclose\n");
    std::ostringstream out, err;
    const int status = HostRunScript(options, script, out, err);
    FUZZ_CHECK(status == 0, "exit status " + std::to_string(status) + ": " + err.str(), "0");

    std::string listed;
    bool invalidAlert = false;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const auto answer = nlohmann::json::parse(line, nullptr, false);
        FUZZ_CHECK(answer.is_object(), "answer line " + shownText(line.substr(0, 200)), "one JSON object");
        if (answer.contains("cmd") && answer["cmd"] == "state" && answer["picker"].is_object()) {
            const auto values = answer["picker"]["values"];
            if (values.is_array() && !values.empty() && values[0].is_string()) listed = values[0];
        }
        if (answer.contains("alert") && answer["alert"].is_object() && answer["alert"]["main"] == "InvalidNumMainAlert")
            invalidAlert = true;
    }
    FUZZ_CHECK(!listed.empty(), "no listed number for " + shownText(number) + " from " + region, "one");
    if (listed.find("(cannot be dialled: ") == std::string::npos)
        FUZZ_CHECK(!invalidAlert,
                   shownText(number) + " from " + region + " listed as " + shownText(listed) +
                       " raised the invalid-number alert",
                   "a listed number the panel takes");
    return 0;
}
