// End-to-end tests of the fax job record through pdehost run: a session's --out file reopened by the next
// session with --settings, values written by another part of the print path, the print gate and secure print.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/HostRunner.h"

namespace {

using nlohmann::json;

/// Fails the test unless the run ended well and printed JSON lines without errors.
void expectCleanRun(const HostRun& run) {
    // Both checks are expectations, not assertions, so the test goes on after a failure here and
    // its later checks still report.
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    for (const auto& l : run.lines) EXPECT_FALSE(l.contains("error")) << l.dump();
}

/// The settings of the last `settings` answer, or null.
json lastSettings(const HostRun& run) {
    auto answers = run.answers("settings");
    // The null compares unequal to every record, so a missing answer fails an EXPECT_EQ. Calling
    // value() on it throws instead, because nlohmann's value() needs an object.
    return answers.empty() ? json() : answers.back().at("settings");
}

/// The result of the only answer of `verb`, or null.
json resultOf(const HostRun& run, const std::string& verb) {
    auto answers = run.answers(verb);
    // A verb answered twice gives null just as one never answered does, so a script checked
    // through this helper must run that verb exactly once. Null equals neither true nor false, so
    // either expectation then fails.
    return answers.size() == 1 ? answers.front().value("result", json()) : json();
}

// Joins each alert's two keys as "main/sub", in the order the run reports them. Comparing the
// whole vector therefore also checks how many alerts there were.
std::vector<std::string> alertKeys(const HostRun& run) {
    std::vector<std::string> out;
    for (const auto& a : run.alerts())
        out.push_back(a.at("main").get<std::string>() + "/" + a.at("sub").get<std::string>());
    return out;
}

json records(std::initializer_list<std::pair<const char*, const char*>> list) {
    // Starting from an explicit array makes an empty list compare as [] and not as null. Order
    // counts in the comparison.
    json out = json::array();
    for (const auto& [name, fax] : list) out.push_back({{"name", name}, {"fax", fax}});
    return out;
}

// The first session's script leaves this record. The typed "(03)55,1" stays as typed in the
// PresetSettings list, while the PrintSettings list holds "0355-1": parentheses dropped, comma
// turned into a hyphen. The 99 was typed but never added, so it appears as the pending number and
// the verify number but not in either list, and the count is the string "2". The record is
// compared as a whole, so an extra key fails the test as a missing one does.
const json kSavedRecord = {
    {"com.quorvel.print.PrintSettings.outputmenu", "Facsimile"},
    {"com.quorvel.print.PrintSettings.faxnum", "NULL"},
    {"com.quorvel.print.PresetSettings.faxnum", "99"},
    {"com.quorvel.print.PresetSettings.faxarray", {"0312", "(03)55,1"}},
    {"com.quorvel.print.PrintSettings.faxarray", {"0312", "0355-1"}},
    {"com.quorvel.print.PrintSettings.namearray", {"", ""}},
    {"com.quorvel.print.PrintSettings.count", "2"},
    {"com.quorvel.print.PrintSettings.dialstrictCheckBox", "ON"},
    {"com.quorvel.print.PrintSettings.dialstrictfaxnum", "99"},
};

TEST(HostSettings, RecordOfOneSessionRestoresTheNextOne) {
    const std::string first = writeTempFile("", ".plist");
    HostRun one = runHost(
        "open\nview\nshow\noutput 1\n"
        "type number 0312\nadd\ntype number (03)55,1\nadd\n"
        "dialrestrict\ntype number 99\ntype verify 99\n"
        "save\nprint\nsettings\n",
        {"--out", first});
    expectCleanRun(one);
    EXPECT_EQ(resultOf(one, "save"), true);
    EXPECT_EQ(resultOf(one, "print"), true);
    EXPECT_EQ(lastSettings(one), kSavedRecord) << lastSettings(one).dump(1);

    const std::string second = writeTempFile("", ".plist");
    // The state is taken before "output 1", so it shows what the restore alone produced. The fax
    // output must then be picked again, since the record's "Facsimile" does not bring it back, and
    // the save is expected to match the first one.
    HostRun two =
        runHost("open\nview\nshow\nstate\noutput 1\nsave\nprint\nsettings\n", {"--settings", first, "--out", second});
    expectCleanRun(two);
    auto states = two.answers("state");
    // An assertion, because front() on an empty vector is undefined.
    ASSERT_EQ(states.size(), 1u);
    const json& state = states.front();
    EXPECT_EQ(state.at("list"), records({{"", "0312"}, {"", "(03)55,1"}}));
    EXPECT_EQ(state.at("controls").at("textBox").at("text"), "99");
    // State 1 is the restored form of the record's "ON".
    EXPECT_EQ(state.at("controls").at("dialstrictButton").at("state"), 1);
    EXPECT_EQ(state.at("controls").at("dialStrictEditCtrl").at("text"), "99");
    EXPECT_EQ(state.at("panel").at("outputBin"), 0) << "the output mode comes from the PPD, not the record";
    EXPECT_EQ(resultOf(two, "print"), true);
    EXPECT_TRUE(two.alerts().empty());
    EXPECT_EQ(lastSettings(two), kSavedRecord) << "the reopened panel saves the same record";

    // This session opens no panel, so the settings it prints are those read from the file.
    HostRun three = runHost("settings\n", {"--settings", second});
    EXPECT_EQ(lastSettings(three), kSavedRecord) << "--out wrote what the session ended with";
}

TEST(HostSettings, NumbersWrittenWithoutNamesAreRestoredAndSent) {
    // The set happens after the show, so the restore is what brings the numbers into the list. The
    // script never saves, yet the sent list, the names and the count must be in the settings by
    // the end.
    HostRun run = runHost(
        "open\nview\nshow\n"
        "set com.quorvel.print.PresetSettings.faxarray [\"111\",\"(2)22\"]\n"
        "restore\nstate\noutput 1\nprint\nsettings\n");
    expectCleanRun(run);
    EXPECT_EQ(resultOf(run, "restore"), true);
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states.front().at("list"), records({{"", "111"}, {"", "(2)22"}}));
    EXPECT_EQ(resultOf(run, "print"), true);
    json settings = lastSettings(run);
    // "(2)22" is listed as written but sent as "222". The missing names become one empty string
    // per number, which keeps both arrays the same length.
    EXPECT_EQ(settings.value("com.quorvel.print.PrintSettings.faxarray", json()), json({"111", "222"}));
    EXPECT_EQ(settings.value("com.quorvel.print.PrintSettings.namearray", json()), json({"", ""}));
    EXPECT_EQ(settings.value("com.quorvel.print.PrintSettings.count", json()), "2");
}

TEST(HostSettings, SentinelRecordOpensEmptyAndAFaxIsRefused) {
    const std::string sentinels = writeTempFile(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "<key>com.quorvel.print.PresetSettings.faxnum</key><string>NULL</string>\n"
        "<key>com.quorvel.print.PresetSettings.faxarray</key><array><string>null</string></array>\n"
        "<key>com.quorvel.print.PrintSettings.faxarray</key><array><string>null</string></array>\n"
        "<key>com.quorvel.print.PrintSettings.namearray</key><array><string>null</string></array>\n"
        "<key>com.quorvel.print.PrintSettings.count</key><string>0</string>\n"
        "</dict>\n</plist>\n",
        ".plist");
    HostRun run = runHost("open\nview\nshow\nstate\noutput 1\nprint\nsettings\n", {"--settings", sentinels});
    expectCleanRun(run);
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 1u);
    // The one-element arrays holding "null" must not turn into a destination called "null".
    EXPECT_EQ(states.front().at("list"), json::array());
    EXPECT_EQ(states.front().at("controls").at("textBox").at("text"), "");
    EXPECT_EQ(resultOf(run, "print"), false);
    EXPECT_EQ(alertKeys(run), std::vector<std::string>{"NoNumberMainAlert/NoNumberAlert"});
    EXPECT_EQ(lastSettings(run).value("com.quorvel.print.PrintSettings.count", json()), "0");
}

TEST(HostSettings, PanelNeverShownSendsTheRestoredDestinations) {
    // A fax-only printer: the output is fax from the start, and the gate counts the restored numbers.
    HostRun run = runHost("open\nsave\nprint\nsettings\n", {"--ppd", samplePath("SendFaxOnly.ppd"), "--settings",
                                                            samplePath("settings/SavedFaxJob.plist")});
    // The script has neither view nor show, so the save and the print work from the restored
    // values without a displayed panel.
    expectCleanRun(run);
    EXPECT_EQ(resultOf(run, "save"), true);
    EXPECT_EQ(resultOf(run, "print"), true);
    json settings = lastSettings(run);
    EXPECT_EQ(settings.value("com.quorvel.print.PrintSettings.faxarray", json()),
              json({"035555-0100", "0120-555-0199"}));
    // The second destination has no name, and its empty string holds the place so that names and
    // numbers still pair by index.
    EXPECT_EQ(settings.value("com.quorvel.print.PrintSettings.namearray", json()), json({"Sample Office", ""}));
    EXPECT_EQ(settings.value("com.quorvel.print.PrintSettings.count", json()), "2");
}

TEST(HostSettings, SecurePrintLocksThePopupUntilTheReprintKeySaysOtherwise) {
    // Both states come from one session: the first shows the loaded secure-print settings, the
    // second the same panel after the reprint key is set and restored.
    HostRun run = runHost(
        "open\nview\nshow\nstate\n"
        "set com.quorvel.print.PrintSettings.reprint \"OFF\"\nrestore\nstate\n",
        {"--ppd", samplePath("SendFaxSecure.ppd"), "--settings", samplePath("settings/SecurePrintOn.plist")});
    expectCleanRun(run);
    auto states = run.answers("state");
    // Must stop the test on failure, since both states are indexed below.
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0].at("controls").at("outputPopup").at("enabled"), false);
    EXPECT_EQ(states[0].at("controls").at("textBox").at("enabled"), false);
    EXPECT_EQ(states[1].at("controls").at("outputPopup").at("enabled"), true)
        << "a reprint value decides over the secure-print key";
}

}  // namespace
