// Fuzzes the session-script parser: any bytes as the script of a whole `pdehost run` session, run in process on
// the sample fax printer with the built bundle and the settings written to a file at the end. The session ends
// with one of its exit statuses, every line it answers is one JSON object, the settings it writes read back, and
// when it ends with a save and a print the gate let pass, the fax record keeps every invariant the driver checks.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "host/HostScript.h"
#include "platform/NSBundle.h"
#include "platform/PMPrintSettings.h"
#include "record/RecordCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool localeSet = (NSBundleSetUpLocale(), true);
    (void)localeSet;
    static const std::string outPath = fuzzScratchPath("session") + ".plist";
    std::remove(outPath.c_str());

    HostRunOptions options = HostDefaultRunOptions();
    options.outPath = outPath;
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    const int status = HostRunScript(options, script, out, err);
    FUZZ_CHECK(status >= 0 && status <= 2, "exit status " + std::to_string(status), "0, 1 or 2");

    // The record is judged when the session ends as a host ends a job: a save that answered yes, then a print the
    // gate let pass, with only reading commands between them (the settings file holds the last save, so a print
    // without a save before it says nothing about them); and the script never wrote a settings key itself (`set`
    // may store anything, as a host may).
    static const std::set<std::string> reading = {"name", "kind", "options", "summary", "state", "settings"};
    bool saved = false, savedThenPrinted = false;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool hostWrote = text.rfind("set ", 0) == 0 || text.find("\nset ") != std::string::npos ||
                           text.find("\rset ") != std::string::npos;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        const auto answer = nlohmann::json::parse(line, nullptr, false);
        FUZZ_CHECK(!answer.is_discarded() && answer.is_object(), "answer line " + shownText(line.substr(0, 200)),
                   "one JSON object");
        if (!answer.contains("cmd") || !answer["cmd"].is_string()) continue;  // host notices, alerts, errors
        const std::string command = answer["cmd"];
        if (reading.count(command)) continue;
        const bool yes = answer.contains("result") && answer["result"] == true;
        savedThenPrinted = command == "print" && yes && saved;
        saved = command == "save" && yes;
    }
    PMPrintSettings written;
    const PMFileResult read = PMPrintSettingsReadFile(outPath, &written);
    if (status != 1) FUZZ_CHECK(read.ok, "the written settings do not read back: " + read.message, "readable");
    const auto record = jobrecord::readFaxJobRecord(written);
    if (savedThenPrinted && !hostWrote && read.ok && record.isFax()) {
        const auto broken = jobrecord::recordViolations(record);
        FUZZ_CHECK(broken.empty(), "a printed record that breaks: " + broken.front(), "no violation");
    }
    return 0;
}
