// End-to-end tests of the files pdehost is given that are not regular files: a FIFO, a device node or a folder
// as --ppd, --settings, --contacts or --out is refused at once with a message naming it, and --out through a
// symbolic link writes the file the link points to and keeps the link.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "support/FileText.h"
#include "support/HostRunner.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

const std::string kScript = "open\nview\nshow\noutput 1\naddressbook\nstate\nclose\nsettings\n";

/// A special file in the test's folder: how to make it, its name there and its kind afterwards.
struct Special {
    const char* name;
    std::function<std::string(const TempDir&)> make;  ///< its path; empty when it cannot be made here
    const char* kind;                                 ///< what fileKind says of it, before and after
};

const std::vector<Special>& specials() {
    static const std::vector<Special> rows = {
        {"FIFO", [](const TempDir& d) { return d.makeFifo("special"); }, "fifo"},
        {"device", [](const TempDir& d) { return d.makeCharDevice("special"); }, "char device"},
        {"folder",
         [](const TempDir& d) {
             d.write("special/keep", "");
             return d.path("special");
         },
         "folder"},
    };
    return rows;
}

/// One option given a special file, and how the host must answer.
struct Row {
    const char* option;
    int exitCode;     ///< the run's exit status
    bool dialogRuns;  ///< whether the script runs at all (a refused address book is not fatal)
};

void PrintTo(const std::tuple<Row, Special>& row, std::ostream* out) {
    *out << std::get<0>(row).option << " on a " << std::get<1>(row).name;
}

class HostSpecialFiles : public ::testing::TestWithParam<std::tuple<Row, Special>> {};

TEST_P(HostSpecialFiles, AreRefusedAtOnceNamingTheFile) {
    const auto& [row, special] = GetParam();
    TempDir dir;
    std::string path = special.make(dir);
    if (path.empty()) GTEST_SKIP() << "a " << special.name << " cannot be made here (only root can make a device)";
    HostRun run = runHost(kScript, {row.option, path});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    EXPECT_NE(run.err.find(path), std::string::npos)
        << "got message \"" << run.err << "\", expected it to name " << path;
    EXPECT_EQ(!run.lines.empty(), row.dialogRuns) << "got output\n" << run.out;
    EXPECT_EQ(fileKind(path), special.kind) << "got the " << special.name << " replaced";
    if (row.dialogRuns) {
        auto states = run.answers("state");
        ASSERT_EQ(states.size(), 1u) << run.out;
        EXPECT_EQ(states[0]["picker"]["peoplePicker"]["people"].size(), 0u) << "got people from a " << special.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Options, HostSpecialFiles,
                         ::testing::Combine(::testing::Values(Row{"--ppd", 1, false}, Row{"--settings", 1, false},
                                                              Row{"--contacts", 0, true}, Row{"--out", 1, false}),
                                            ::testing::ValuesIn(specials())),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).option).substr(2) + "On" +
                                                std::get<1>(info.param).name;
                             return name;
                         });

TEST(HostOutFile, ThroughALinkWritesItsTargetAndKeepsTheLink) {
    TempDir dir;
    dir.write("job.plist", "old");
    std::string link = dir.makeLink("link.plist", "job.plist");
    HostRun run = runHost("set a \"b\"\n", {"--out", link});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fileKind(link), "link") << "got the link replaced";
    EXPECT_NE(fileText(dir.path("job.plist")).find("<key>a</key>"), std::string::npos)
        << "got\n"
        << fileText(dir.path("job.plist")) << "expected the settings written into the link's target";
}

}  // namespace

// A message and the system's reason in it come in one language, English, under a German locale too: the reasons
// are the system's untranslated ones whatever the messages locale (installed or not) and LANGUAGE say.
TEST(HostMessages, TheSystemsReasonIsInTheLanguageOfTheMessage) {
    const std::vector<std::pair<std::string, std::string>> german = {
        {"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANGUAGE", ""}};
    // Without the system's German texts there is nothing to mix in.
    ProcessOptions germanLibc;
    germanLibc.environment = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", "de"}};
    ProcessRun shown = runProcess({"ls", "/nonexistent-folder-of-the-test"}, germanLibc);
    if (shown.err.find("Datei oder Verzeichnis nicht gefunden") == std::string::npos)
        GTEST_SKIP() << "the system has no German messages (libc-l10n): " << shown.err;

    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string message;  // expected on stderr
    };
    const std::vector<Row> rows = {
        {"a PPD that is not there",
         {"--ppd", "/nonexistent/printer.ppd"},
         "cannot read the PPD: /nonexistent/printer.ppd: No such file or directory"},
        {"a settings file that is not there",
         {"--settings", "/nonexistent/job.plist"},
         "/nonexistent/job.plist: No such file or directory"},
        {"a script that is not there",
         {"/nonexistent/session.pdescript"},
         "cannot read the script: /nonexistent/session.pdescript: No such file or directory"},
    };
    for (const Row& row : rows) {
        HostRun run = runHostWithEnvironment("", row.args, german);
        EXPECT_EQ(run.exitCode, 1) << row.name << ": " << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos)
            << row.name << ": got \"" << run.err << "\", expected \"" << row.message << "\" in it";
    }
}
