// Fuzzes the PPD's output option: any bytes as the lines of the QVOutput option of a fax printer's PPD (its
// choices, default, texts; more OpenUI or CloseUI lines, constraints, whatever the bytes say). `inspect` on the
// PPD never crashes, ends with 0 or 1, and never both reports a panel and says the panel refuses the printer; a
// session that picks each output item and prints ends with one of its exit statuses, one JSON object a line.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "TestPPD.h"
#include "host/HostInspect.h"
#include "host/HostScript.h"
#include "platform/NSBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool localeSet = (NSBundleSetUpLocale(), true);
    (void)localeSet;
    static const std::string ppdPath = fuzzScratchPath("ppd-output") + ".ppd";
    TestPPDOptions ppd;
    ppd.outputChoices = "";
    ppd.extra = "*OpenUI *QVOutput/Output: PickOne\n*OrderDependency: 10 AnySetup *QVOutput\n" +
                std::string(reinterpret_cast<const char*>(data), size) + "\n*CloseUI: *QVOutput\n";
    {
        std::ofstream file(ppdPath, std::ios::binary | std::ios::trunc);
        file << makeTestPPD(ppd);
    }

    HostInspectOptions inspect;
    inspect.ppdPath = ppdPath;
    inspect.bundlePath = HostDefaultRunOptions().bundlePath;
    std::ostringstream said, errors;
    const int inspected = HostInspect(inspect, said, errors);
    FUZZ_CHECK(inspected == 0 || inspected == 1, "inspect ended with " + std::to_string(inspected), "0 or 1");
    const std::string text = said.str();
    FUZZ_CHECK(text.find("the bundle cannot be loaded") == std::string::npos, shownText(errors.str()),
               "the built bundle loaded");
    const bool made = text.find("\nPanel: made") != std::string::npos;
    FUZZ_CHECK(!(made && text.find("the panel refuses this printer") != std::string::npos),
               "inspect said " + shownText(text.substr(0, 400)), "a panel or a refusal, not both");
    if (inspected == 1) return 0;  // libcups refused the PPD: the session would refuse it too

    HostRunOptions options = HostDefaultRunOptions();
    options.ppdPath = ppdPath;
    std::istringstream script("open\nview\nshow\noutput 1\nstate\noutput 0\noutput 1\nsave\nprint\nsettings\n");
    std::ostringstream out, err;
    const int status = HostRunScript(options, script, out, err);
    FUZZ_CHECK(status >= 0 && status <= 2, "exit status " + std::to_string(status), "0, 1 or 2");
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const auto answer = nlohmann::json::parse(line, nullptr, false);
        FUZZ_CHECK(!answer.is_discarded() && answer.is_object(), "answer line " + shownText(line.substr(0, 200)),
                   "one JSON object");
    }
    return 0;
}
