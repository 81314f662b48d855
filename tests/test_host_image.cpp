// The programs' images: a tuned pdehost holds the platform's code itself (a session maps no platform library, and
// the bundle and the address book's module bind every platform symbol they use to the program's one copy), no
// program looks for its libraries in the folder it is run from, and the code a session runs comes first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "HostRunner.h"
#include "Process.h"

namespace {

/// The names the program's dynamic list lends to the modules it loads, as the build wrote them.
std::set<std::string> lentSymbols() {
    std::set<std::string> names;
    std::ifstream list(std::string(SF_TEST_BUILD_DIR) + "/host/pdehost-exports.list");
    const std::regex quoted("^\\s*\"([^\"]+)\";");
    std::smatch match;
    for (std::string line; std::getline(list, line);)
        if (std::regex_search(line, match, quoted)) names.insert(match[1]);
    return names;
}

/// The last path part of `path`.
std::string fileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

TEST(HostImage, TheModulesBindThePlatformToTheProgramsOneCopy) {
#ifndef SF_TEST_STARTUP_TUNING
    GTEST_SKIP() << "without the start-up tuning pdehost links the platform library";
#endif
    const std::set<std::string> lent = lentSymbols();
    ASSERT_FALSE(lent.empty()) << "the build wrote no list of the platform symbols pdehost lends";
    HostRun run =
        runHostWithEnvironment("open\nview\nshow\noutput 1\naddressbook\nclose\n",
                               {"--contacts", samplePath("contacts/sample.vcf")}, {{"LD_DEBUG", "files,bindings"}});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.err.find("libsfplatform.so"), std::string::npos)
        << "a session mapped the platform library besides the platform code pdehost holds";

    // binding file /path/SendFax.so [0] to /path/pdehost [0]: normal symbol `_ZTV8NSObject'
    const std::regex binding("binding file (\\S+) \\[\\d+\\] to (\\S+) \\[\\d+\\]: normal symbol `([^'@]+)");
    std::map<std::string, int> boundToProgram;  // module file -> platform symbols bound to pdehost
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, binding)) continue;
        const std::string from = fileName(match[1]), to = fileName(match[2]), symbol = match[3];
        if ((from != "SendFax.so" && from != "sfaddressbook.so") || !lent.count(symbol)) continue;
        EXPECT_EQ(to, "pdehost") << from << " bound " << symbol << " to " << match[2] << ", expected pdehost";
        if (to == "pdehost") ++boundToProgram[from];
    }
    for (const char* module : {"SendFax.so", "sfaddressbook.so"})
        EXPECT_GT(boundToProgram[module], 0) << "got no platform symbol of " << module << " bound to pdehost";
}

/// The lines `argv` writes on standard output; none when it cannot be run.
std::vector<std::string> outputLines(const std::vector<std::string>& argv) {
    std::vector<std::string> lines;
    std::istringstream out(runProcess(argv).out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return lines;
}

/// The library search path (DT_RUNPATH or DT_RPATH) of the program `file` as readelf shows it; "" for none.
std::string searchPathOf(const std::string& file) {
    std::string out;
    const std::regex entry("\\((RUNPATH|RPATH)\\).*\\[(.*)\\]");
    std::smatch match;
    for (const std::string& text : outputLines({"readelf", "-d", file}))
        if (std::regex_search(text, match, entry)) out = match[2];
    return out;
}

// An empty entry of a library search path is the current folder to the loader: a program with one would load a
// library planted wherever it is run. CMake pads a build-tree path that an installation rewrites with exactly
// such entries.
TEST(HostImage, NoProgramSearchesTheFolderItIsRunFrom) {
    struct Row {
        std::string program;
        bool hasPath;  ///< it needs one: it links the platform library
    };
#ifdef SF_TEST_STARTUP_TUNING
    const bool hostLinksPlatform = false;
#else
    const bool hostLinksPlatform = true;
#endif
    std::vector<Row> rows = {{SF_TEST_PDEHOST, hostLinksPlatform}, {SF_TEST_BACKEND, false}};
    const std::string window = std::string(SF_TEST_BUILD_DIR) + "/sendfax-dialog";
    if (std::ifstream(window).good()) rows.push_back({window, true});
    for (const Row& row : rows) {
        const std::string& program = row.program;
        const std::string path = searchPathOf(program);
        EXPECT_EQ(!path.empty(), row.hasPath) << program << ": got the library search path \"" << path << "\"";
        if (path.empty()) continue;
        std::vector<std::string> entries;
        for (std::size_t start = 0;;) {
            const std::size_t colon = path.find(':', start);
            entries.push_back(path.substr(start, colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        for (const std::string& entry : entries) {
            EXPECT_TRUE(entry.rfind("$ORIGIN", 0) == 0 || entry.rfind('/', 0) == 0)
                << program << ": search path \"" << path << "\" has the entry \"" << entry
                << "\", expected only absolute ones and ones from $ORIGIN";
        }
    }
}

/// A function of an image as nm shows it.
struct ImageFunction {
    unsigned long address = 0;
    unsigned long size = 0;
    std::string name;
};

/// The functions `file` defines (with a size), in the order of their addresses.
std::vector<ImageFunction> functionsOf(const std::string& file) {
    std::vector<ImageFunction> out;
    for (const std::string& line : outputLines({"nm", "-n", "-S", "--defined-only", file})) {
        std::istringstream fields(line);
        std::string address, size, type, name;
        if (!(fields >> address >> size >> type >> name) || type.size() != 1 || !std::strchr("tTwW", type[0])) continue;
        out.push_back({std::stoul(address, nullptr, 16), std::stoul(size, nullptr, 16), name});
    }
    return out;
}

// The linker puts the functions bench/session/order-functions listed at the front of the code
// (cmake/SessionCodeOrder.cmake). A list gone stale, or a layout the linker did not take, would bring back the
// resident pages the order saves without anything else showing it.
TEST(HostImage, TheCodeASessionRunsComesFirst) {
#ifndef SF_TEST_ORDERED_CODE
    GTEST_SKIP() << "this build does not order the code (only the start-up tuning does)";
#endif
    struct Row {
        std::string image;
        std::string list;
    };
    const std::vector<Row> rows = {
        {SF_TEST_PDEHOST, std::string(SF_TEST_SOURCE_DIR) + "/host/pdehost-session.order"},
    };
    for (const Row& row : rows) {
        std::set<std::string> listed;
        std::ifstream list(row.list);
        for (std::string line; std::getline(list, line);)
            if (!line.empty() && line[0] != '#') listed.insert(line);
        ASSERT_FALSE(listed.empty()) << row.list << " lists no function";
        const std::vector<ImageFunction> functions = functionsOf(row.image);
        ASSERT_FALSE(functions.empty()) << "nm showed no function of " << row.image;

        std::set<std::string> found;
        unsigned long listedEnd = 0, listedBytes = 0;
        for (const ImageFunction& f : functions) {
            if (!listed.count(f.name)) continue;
            found.insert(f.name);
            listedEnd = std::max(listedEnd, f.address + f.size);
            listedBytes += f.size;
        }
        EXPECT_GE(found.size() * 10, listed.size() * 9)
            << row.image << ": got " << found.size() << " of the " << listed.size() << " functions " << row.list
            << " lists, expected at least 90%: the list is stale, bench/session/order-functions writes it anew";
        unsigned long otherBytes = 0;
        for (const ImageFunction& f : functions)
            if (!listed.count(f.name) && f.address < listedEnd) otherBytes += f.size;
        EXPECT_LE(otherBytes * 20, listedBytes)
            << row.image << ": got " << otherBytes << " bytes of unlisted functions among the " << listedBytes
            << " bytes of listed ones, expected at most 5%: the linker did not gather the listed functions";
    }
}

}  // namespace
