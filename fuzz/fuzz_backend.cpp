// Fuzzes the sendfax backend's whole run: its arguments, its device URI, the document on standard input or in a
// file, and an outbox that is missing, holds the job already or holds partial folders of killed backends. Every
// outcome is a backend status; a job taken is in the outbox whole with the document as sent, a job refused leaves
// nothing new there, and nothing the backend says carries a control character.
#include <cups/backend.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "driver/Backend.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.insert(it->path().filename().string());
    return names;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool isDecimal(const std::string& text) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

/// Whether `name` is a partial folder's name: "." then digits then ".partial".
bool isPartial(const std::string& name) {
    const std::string suffix = ".partial";
    return name.size() > 1 + suffix.size() && name[0] == '.' &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
           isDecimal(name.substr(1, name.size() - 1 - suffix.size()));
}

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += shownText(name) + " ";
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::size_t count = in.byte() % 8;
    const int uriForm = in.byte() % 6;
    const std::uint8_t state = in.byte();

    // Everything the run may touch lies in the scratch folder, made afresh for each input and removed at the end.
    static const std::string scratch = fuzzScratchPath("backend");
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ignored;
                                          fs::remove_all(scratch, ignored);
                                      }) == 0;
    (void)removedAtExit;
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    const std::string outbox = scratch + "/outbox";
    if (!(state & 1)) fs::create_directory(outbox, ec);

    std::vector<std::string> args;
    // Each argument: its length in two bytes (low first), then its bytes; options can be long.
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t length = in.byte();
        length |= static_cast<std::size_t>(in.byte()) << 8;
        args.push_back(in.bytes(length));
    }
    std::string uri;
    switch (uriForm) {
        case 0:
            uri = "sendfax:" + outbox;
            break;
        case 1:
            uri = "sendfax://" + outbox;
            break;
        case 2:
            break;
        // Fuzzed paths stay inside the scratch folder (".." is refused); another scheme never names an outbox.
        case 3:
            uri = "sendfax:" + scratch + in.bytes(in.byte());
            break;
        case 4:
            uri = "x" + in.bytes(in.byte());
            break;
        default:
            uri = "sendfax:" + scratch + "/document";
            break;
    }
    const std::string document = in.bytes(size);
    const std::string documentFile = scratch + "/document";
    { std::ofstream(documentFile, std::ios::binary) << document; }
    if (args.size() == 6) args[5] = (state & 16) ? documentFile : scratch + "/missing-" + args[5];
    if (!args.empty() && isDecimal(args[0]) && !(state & 1)) {
        if (state & 2) fs::create_directories(outbox + "/." + args[0] + ".partial/x", ec);
        if (state & 8) fs::create_directories(outbox + "/" + args[0] + "/earlier", ec);
    }
    if ((state & 4) && !(state & 1)) fs::create_directories(outbox + "/.999999999.partial/x", ec);
    const std::set<std::string> before = entriesOf(outbox);

    std::istringstream input(document);
    std::ostringstream out, err;
    const int status = jobrecord::runBackend(args, uri, input, out, err);
    const std::set<std::string> after = entriesOf(outbox);
    const std::string said = err.str();

    FUZZ_CHECK(status == CUPS_BACKEND_OK || status == CUPS_BACKEND_FAILED || status == CUPS_BACKEND_CANCEL,
               "status " + std::to_string(status), "OK, FAILED or CANCEL");
    for (unsigned char c : said + out.str())
        FUZZ_CHECK(c >= 0x20 || c == '\n', "a control character in " + shownText(said), "escaped messages");
    if (args.empty()) {
        FUZZ_CHECK(status == CUPS_BACKEND_OK && out.str().rfind("direct sendfax ", 0) == 0, shownText(out.str()),
                   "the discovery line");
        return 0;
    }
    if (status != CUPS_BACKEND_OK) {
        FUZZ_CHECK(said.find("ERROR: ") != std::string::npos || said.rfind("Usage: ", 0) == 0, shownText(said),
                   "an ERROR: or Usage: line");
        for (const auto& name : after)
            FUZZ_CHECK(before.count(name) == 1, "the refused job left " + shownText(name) + " in the outbox",
                       "nothing new");
        return 0;
    }
    // Taken: partial folders were swept, and exactly one job folder is new, holding the document as sent.
    std::set<std::string> expected;
    for (const auto& name : before)
        if (!isPartial(name)) expected.insert(name);
    std::string job;
    for (const auto& name : after)
        if (expected.count(name) == 0) job = name;
    FUZZ_CHECK(isDecimal(job), "outbox " + joined(after) + "after " + joined(before), "one new job folder");
    expected.insert(job);
    FUZZ_CHECK(after == expected, joined(after), joined(expected));
    FUZZ_CHECK(entriesOf(outbox + "/" + job) == (std::set<std::string>{"document", "plan.json", "record.plist"}),
               joined(entriesOf(outbox + "/" + job)), "document plan.json record.plist");
    const std::string filed = readText(outbox + "/" + job + "/document");
    FUZZ_CHECK(filed == document, std::to_string(filed.size()) + " bytes filed",
               std::to_string(document.size()) + " bytes sent");
    return 0;
}
