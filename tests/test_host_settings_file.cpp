// End-to-end tests of the settings file through pdehost run and inspect: values of every shape from other
// writers, binary lists, repeated keys, control characters in what is read, set and written, and what a person
// is shown of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/PMPrintSettings.h"
#include "record/RecordCheck.h"
#include "settings/FaxRecordAccess.h"
#include "support/FileText.h"
#include "support/HostRunner.h"

namespace {

using nlohmann::json;

const char* const kPresetFaxNum = "com.quorvel.print.PresetSettings.faxnum";

std::string fixture(const std::string& name) { return std::string(SF_TEST_SOURCE_DIR) + "/tests/fixtures/" + name; }
/// The path of a fuzzer's reproducer kept in fuzz/findings/.
std::string finding(const std::string& name) { return std::string(SF_TEST_SOURCE_DIR) + "/fuzz/findings/" + name; }

/// The settings of the last `settings` answer, or null.
json lastSettings(const HostRun& run) {
    auto answers = run.answers("settings");
    return answers.empty() ? json() : answers.back().at("settings");
}

/// The first `state` answer, or null.
json firstState(const HostRun& run) {
    auto answers = run.answers("state");
    return answers.empty() ? json() : answers.front();
}

/// A settings file whose root dictionary holds `body`.
std::string settingsFile(const std::string& body) {
    return writeTempFile(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body + "</dict>\n</plist>\n",
        ".plist");
}

TEST(HostSettingsFile, ValuesOfEveryShapeFromAnotherWriterComeBackTheSame) {
    const json foreign = {
        {"Blob", {{"data", "AAFhYg=="}}},
        {"Collate", true},
        {"Copies", 2},
        {"Created", {{"date", "2026-12-24T09:30:15Z"}}},
        {"Duplex", false},
        {"Empty", json::array()},
        {"Largest", 9223372036854775807LL},
        {"Media", {{"Names", {"a", 2.5}}, {"Tray", 1}}},
        {"Mixed", {1, "two", 3.0, true}},
        {"Negative", -5},
        {"Scale", 0.1},
        {"Tiny", 1e-10},
    };
    for (const char* file : {"OtherWriter.plist", "OtherWriterBinary.plist"}) {
        SCOPED_TRACE(file);
        const std::string out = writeTempFile("", ".plist");
        HostRun first =
            runHost("open\nview\nshow\nstate\nsave\nsettings\n", {"--settings", fixture(file), "--out", out});
        EXPECT_EQ(first.exitCode, 0) << first.err;
        EXPECT_EQ(first.err, "") << "a file without repeated keys gets no message";
        json shown = lastSettings(first);
        for (const auto& [key, value] : foreign.items())
            EXPECT_EQ(shown.value(key, json()), value)
                << key << ": got " << shown.value(key, json()).dump() << ", expected " << value.dump();
        // The panel's own number stored as an integer counts as not stored; the save writes its own form.
        EXPECT_EQ(firstState(first).at("controls").at("textBox").at("text"), "");
        EXPECT_EQ(shown.value(kPresetFaxNum, json()), "NULL");
        EXPECT_EQ(firstState(first).at("list").size(), 2u) << "the numbers stored as strings are restored";

        EXPECT_NE(fileText(out).find("<?xml"), std::string::npos) << "the host writes XML";
        HostRun second = runHost("settings\n", {"--settings", out});
        json again = lastSettings(second);
        for (const auto& [key, value] : foreign.items())
            EXPECT_EQ(again.value(key, json()), value) << "written back, " << key;
    }
}

TEST(HostSettingsFile, ARepeatedKeyKeepsItsLastValueAndTheHostSaysSo) {
    const std::string file = settingsFile(
        "<key>com.quorvel.print.PresetSettings.faxnum</key><string>111</string>\n"
        "<key>com.quorvel.print.PresetSettings.faxnum</key><string>222</string>\n");
    HostRun run = runHost("open\nview\nshow\nstate\n", {"--settings", file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "pdehost: " + file +
                           ":5: key \"com.quorvel.print.PresetSettings.faxnum\" is given again; the "
                           "last value is kept\n");
    EXPECT_EQ(firstState(run).at("controls").at("textBox").at("text"), "222");
}

struct RestoredControlRow {
    const char* name;
    std::string body;
    std::string number;  ///< the number field after the show
    json list;           ///< the destination list after the show
};

/// The stored numbers 111 and 222, and the list they are restored as when their names are not.
const std::string kStoredNumbers =
    "<key>com.quorvel.print.PresetSettings.faxarray</key><array><string>111</string><string>222</string></array>\n";
const json kUnnamedList = json::array({{{"name", ""}, {"fax", "111"}}, {{"name", ""}, {"fax", "222"}}});

/// Checks the number field and the destination list of the first state `run` answered against `row`.
void expectRestored(const HostRun& run, const RestoredControlRow& row) {
    const json state = firstState(run);
    ASSERT_TRUE(state.is_object()) << row.name << "\n" << run.out;
    const json& number = state.at("controls").at("textBox").at("text");
    EXPECT_EQ(number, row.number) << row.name << ": got " << number << ", expected " << row.number;
    EXPECT_EQ(state.at("list"), row.list)
        << row.name << ": got " << state.at("list").dump() << ", expected " << row.list.dump();
}

TEST(HostSettingsFile, RestoredPanelValuesWithControlsCountAsNotStored) {
    const RestoredControlRow rows[] = {
        {"number with a tab", "<key>com.quorvel.print.PresetSettings.faxnum</key><string>12&#9;3</string>\n", "",
         json::array()},
        {"number with a carriage return",
         "<key>com.quorvel.print.PresetSettings.faxnum</key><string>12&#13;</string>\n", "", json::array()},
        {"clean number", "<key>com.quorvel.print.PresetSettings.faxnum</key><string>123</string>\n", "123",
         json::array()},
        {"numbers list with a C1 control",
         "<key>com.quorvel.print.PresetSettings.faxarray</key><array><string>111</string><string>2\xc2\x85"
         "2</string></array>\n",
         "", json::array()},
        {"names list with DEL",
         kStoredNumbers + "<key>com.quorvel.print.PrintSettings.namearray</key><array><string>Ann"
                          "\x7f</string><string>Bob</string></array>\n",
         "", kUnnamedList},
        {"names list with a line feed",
         kStoredNumbers + "<key>com.quorvel.print.PrintSettings.namearray</key><array>"
                          "<string>Ann\n</string><string>Bob</string></array>\n",
         "", kUnnamedList},
        {"clean names",
         kStoredNumbers + "<key>com.quorvel.print.PrintSettings.namearray</key><array><string>Ann</string>"
                          "<string>Bob</string></array>\n",
         "", json::array({{{"name", "Ann"}, {"fax", "111"}}, {{"name", "Bob"}, {"fax", "222"}}})},
    };
    for (const auto& row : rows) {
        HostRun run = runHost("open\nview\nshow\nstate\n", {"--settings", settingsFile(row.body)});
        EXPECT_EQ(run.exitCode, 0) << row.name << ": " << run.err;
        expectRestored(run, row);
    }
}

// A restored value that is not valid UTF-8 counts as not stored, as one with a control character does: the
// print gate judges what the writers can write, so a job it lets go is never refused by the settings file or the
// submission afterwards.
TEST(HostSettingsFile, RestoredPanelValuesWithInvalidUTF8CountAsNotStored) {
    const RestoredControlRow rows[] = {
        {"number", "<key>com.quorvel.print.PresetSettings.faxnum</key><string>12\xc3(3</string>\n", "", json::array()},
        {"names list",
         kStoredNumbers + "<key>com.quorvel.print.PrintSettings.namearray</key><array><string>Ann\xff</string>"
                          "<string>Bob</string></array>\n",
         "", kUnnamedList},
    };
    for (const auto& row : rows) {
        const std::string out = writeTempFile("", ".plist");
        HostRun run = runHost("open\nview\nshow\nstate\noutput 1\nsave\nprint\nsettings\n",
                              {"--settings", settingsFile(row.body), "--out", out});
        expectRestored(run, row);
        // The gate lets a fax with destinations go (and refuses one without), and what it let go the settings
        // file carries.
        auto prints = run.answers("print");
        ASSERT_EQ(prints.size(), 1u) << row.name << "\n" << run.out;
        EXPECT_EQ(prints[0]["result"], !row.list.empty()) << row.name << ": got " << prints[0].dump();
        EXPECT_EQ(run.exitCode, 0) << row.name << ": " << run.err;
        const json saved = lastSettings(run);
        ASSERT_TRUE(saved.contains("com.quorvel.print.PrintSettings.namearray")) << row.name << "\n" << run.out;
        const json written = lastSettings(runHost("settings\n", {"--settings", out}));
        EXPECT_EQ(written, saved) << row.name << ": the file holds " << written.dump();
    }
}

struct SetRow {
    const char* name;
    std::string line;   ///< the set command
    bool taken;         ///< whether it is answered, not refused
    std::string shown;  ///< what the settings answer shows under the key, when taken
};

TEST(HostSettingsFile, SetRefusesWhatThePanelOrTheFileCannotHold) {
    const SetRow rows[] = {
        {"panel number with a tab", "set com.quorvel.print.PresetSettings.faxnum \"12\\t3\"", false, ""},
        {"panel name with a C1 control", "set com.quorvel.print.PrintSettings.namearray [\"Ann\\u0085\"]", false, ""},
        {"panel number with DEL", "set com.quorvel.print.PresetSettings.faxnum \"12\\u007f\"", false, ""},
        {"record key of no family with a tab", "set com.quorvel.print.Note \"a\\tb\"", false, ""},
        {"record key no job option can name", "set com.quorvel.print.PrintSettings.a+b \"x\"", false, ""},
        {"record key named like a continuation", "set com.quorvel.print.PrintSettings.faxarray.part2 \"x\"", false, ""},
        {"other key named like a continuation", "set com.example.title.part2 \"x\"", true, "x"},
        {"other key with an escape", "set com.example.title \"a\\u001bb\"", false, ""},
        {"other key with NUL", "set com.example.title \"a\\u0000b\"", false, ""},
        {"other key with U+FFFF", "set com.example.title \"a\\uffffb\"", false, ""},
        {"other key with tab, line feed, carriage return", "set com.example.note \"a\\tb\\nc\\rd\"", true,
         "a\tb\nc\rd"},
        {"other key with a C1 control", "set com.example.note \"a\\u0085\"", true, "a\xc2\x85"},
    };
    for (const auto& row : rows) {
        const std::string out = writeTempFile("", ".plist");
        HostRun run = runHost("open\n" + row.line + "\nsettings\n", {"--out", out});
        auto sets = run.answers("set");
        const std::string key = row.line.substr(4, row.line.find(' ', 4) - 4);
        if (row.taken) {
            EXPECT_EQ(run.exitCode, 0) << row.name << ": " << run.out << run.err;
            EXPECT_EQ(sets.size(), 1u) << row.name;
            EXPECT_EQ(lastSettings(run).value(key, json()), row.shown) << row.name;
            HostRun again = runHost("settings\n", {"--settings", out});
            EXPECT_EQ(lastSettings(again).value(key, json()), row.shown)
                << row.name << ": read back from the file, got " << lastSettings(again).value(key, json()).dump();
        } else {
            EXPECT_EQ(run.exitCode, 2) << row.name << ": " << run.out;
            EXPECT_TRUE(sets.empty()) << row.name << ": set answered";
            ASSERT_EQ(run.errors().size(), 1u) << row.name << ": " << run.out;
            const json refusal = run.errors()[0];
            EXPECT_EQ(refusal.value("line", 0), 2) << row.name << ": " << refusal.dump();
            EXPECT_EQ(refusal.value("error", "").rfind("set: " + key + ": ", 0), 0u)
                << row.name << ": " << refusal.dump();
            EXPECT_FALSE(lastSettings(run).contains(key)) << row.name << ": stored anyway";
        }
    }
}

TEST(HostSettingsFile, ACarriageReturnIsWrittenAsAReferenceAndReadBackTheSame) {
    const std::string out = writeTempFile("", ".plist");
    HostRun run = runHost("set com.example.note \"line\\r\\nnext\\r\"\n", {"--out", out});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string text = fileText(out);
    EXPECT_NE(text.find("line&#13;\nnext&#13;"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "a raw carriage return reads back as a line feed";
}

TEST(HostSettingsFile, AValueXMLCannotCarryIsNeverWritten) {
    const std::string folder = writeTempFile("", ".d");
    std::filesystem::remove(folder);
    std::filesystem::create_directory(folder);
    const std::string out = folder + "/out.plist";
    HostRun run = runHost("open\nsettings\n", {"--settings", fixture("ControlInBinary.plist"), "--out", out});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_EQ(run.err, "pdehost: cannot write the print settings: " + out +
                           ": the value of \"com.example.title\" holds characters XML cannot carry (controls other "
                           "than tab, line feed and carriage return, U+FFFE, U+FFFF or invalid UTF-8)\n");
    EXPECT_FALSE(std::filesystem::exists(out)) << "a file no reader accepts was written";
    EXPECT_EQ(lastSettings(run).value("com.example.title", json()), "\x1b]0;owned\x07")
        << "the binary list's value is read whole";
    std::filesystem::remove_all(folder);
}

TEST(HostSettingsFile, WhatAPersonReadsShowsControlsEscaped) {
    // A C1 control is carried by XML, so it is stored and written; shown, it is escaped like the C0 ones.
    HostRun run = runHost("set com.example.note \"a\\u009b2J\\u007f\"\nsettings\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("\xc2\x9b"), std::string::npos) << "a raw C1 control reached the terminal";
    EXPECT_EQ(run.out.find('\x7f'), std::string::npos) << "a raw DEL reached the terminal";
    EXPECT_NE(run.out.find(R"("com.example.note":"a\u009b2J\u007f")"), std::string::npos) << run.out;

    HostRun binary = runHost("settings\n", {"--settings", fixture("ControlInBinary.plist")});
    EXPECT_EQ(binary.out.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
    EXPECT_NE(binary.out.find(R"(\u001b]0;owned\u0007)"), std::string::npos) << binary.out;

    const std::string missing = "/nonexistent/\x1b]0;owned\x07.plist";
    HostRun message = runHost("settings\n", {"--settings", missing});
    EXPECT_EQ(message.exitCode, 1);
    EXPECT_EQ(message.err.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
    EXPECT_NE(message.err.find("/nonexistent/\\x1b]0;owned\\x07.plist"), std::string::npos) << message.err;
}

TEST(HostSettingsFile, InspectShowsStoredControlsEscaped) {
    const std::string file = settingsFile(
        "<key>com.quorvel.print.PrintSettings.reprint</key><string>O\xc2\x9b"
        "N</string>\n");
    HostRun run = runHostCommand("inspect", {"--ppd", samplePath("SendFaxSecure.ppd"), "--settings", file});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("\xc2\x9b"), std::string::npos) << "a raw C1 control reached the terminal";
    EXPECT_NE(run.out.find("reprint = \"O\\u009bN\""), std::string::npos) << run.out;
}

}  // namespace

TEST(HostSettingsFile, ARestoredNumberThatCannotBeDialledStopsTheFaxAndStaysListed) {
    const std::string body =
        "<key>com.quorvel.print.PresetSettings.faxarray</key><array><string>111</string>"
        "<string>12a</string></array>\n";
    HostRun run = runHost("open\nview\nshow\noutput 1\nprint\nstate\n", {"--settings", settingsFile(body)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto prints = run.answers("print");
    ASSERT_EQ(prints.size(), 1u) << run.out;
    EXPECT_EQ(prints[0]["result"], false) << "got " << prints[0].dump() << ", expected a refused print";
    auto alerts = run.alerts();
    ASSERT_EQ(alerts.size(), 1u) << run.out;
    EXPECT_EQ(alerts[0]["main"], "InvalidNumMainAlert") << "got " << alerts[0].dump();
    json list = run.answers("state").back().at("list");
    const json expected = json::array({{{"name", ""}, {"fax", "111"}}, {{"name", ""}, {"fax", "12a"}}});
    EXPECT_EQ(list, expected) << "got " << list.dump() << ", expected " << expected.dump();
}

TEST(HostSettingsFile, MoreThanFiftyStoredDestinationsShowTheFirstFiftyWithOneAlert) {
    std::string numbers;
    for (int i = 0; i < 51; ++i) numbers += "<string>" + std::to_string(100 + i) + "</string>";
    const std::string body = "<key>com.quorvel.print.PresetSettings.faxarray</key><array>" + numbers + "</array>\n";
    HostRun run = runHost("open\nview\nshow\nstate\n", {"--settings", settingsFile(body)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto alerts = run.alerts();
    ASSERT_EQ(alerts.size(), 1u) << "got " << alerts.size() << " alerts, expected 1\n" << run.out;
    EXPECT_EQ(alerts[0]["main"], "MaxMainAlert") << "got " << alerts[0].dump();
    json list = firstState(run).at("list");
    ASSERT_EQ(list.size(), 50u) << "got " << list.dump();
    EXPECT_EQ(list.back().at("fax"), "149") << "got " << list.back().dump();
}

TEST(HostSettingsFile, AFaxOnlyPrinterWhoseHostRefusesFaxNeverPrints) {
    const std::string body =
        "<key>com.quorvel.print.PresetSettings.faxarray</key><array><string>0355</string></array>\n";
    HostRun run = runHost("open\nview\nshow\nmark QVOutput Printer\nhost refuse\nrestore\nstate\nprint\n",
                          {"--ppd", samplePath("SendFaxOnly.ppd"), "--settings", settingsFile(body)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    json state = firstState(run);
    ASSERT_TRUE(state.is_object()) << run.out;
    EXPECT_EQ(state.at("controls").at("outputPopup").at("selected"), 1) << "got " << state.dump();
    EXPECT_EQ(state.at("panel").at("outputBin"), 1) << "got " << state.at("panel").dump();
    auto prints = run.answers("print");
    ASSERT_EQ(prints.size(), 1u) << run.out;
    EXPECT_EQ(prints[0]["result"], false) << "got " << prints[0].dump() << ", expected a refused print";
    EXPECT_NE(run.out.find("\"host\":\"refused\""), std::string::npos) << "FAX was never submitted\n" << run.out;
}

// The settings file the restore fuzzer found: a restored list whose numbers the panel could never have taken
// once reached the driver. The print is refused now, so nothing undialable leaves with the job.
TEST(HostSettingsFile, TheRestoreFuzzerFindingIsRefusedAtPrint) {
    const std::string path = finding("restore-unchecked-restored-number.plist");
    HostRun run = runHost("open\nview\nshow\noutput 1\nsave\nprint\n", {"--settings", path});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto prints = run.answers("print");
    ASSERT_EQ(prints.size(), 1u) << run.out;
    EXPECT_EQ(prints[0]["result"], false) << "got " << prints[0].dump() << ", expected a refused print";
    EXPECT_FALSE(run.alerts().empty()) << "got no alert, expected the person to be told why\n" << run.out;
}

// The settings file the restore fuzzer found next: dial restriction on, and a verify number of bytes no typing could
// leave (invalid UTF-8 among them), which the driver's record check refuses. Invalid UTF-8 is read as a control
// character is: the stored verify number is not restored, so what the panel saves keeps the driver's invariants.
TEST(HostSettingsFile, ARestoredVerifyNumberNoTypingCouldLeaveIsNotRestored) {
    const std::string path = finding("restore-verify-number-no-typing-leaves.plist");
    HostRun run = runHost("open\nview\nshow\nstate\noutput 1\nsave\nprint\n", {"--settings", path});
    json state = firstState(run);
    ASSERT_TRUE(state.is_object()) << run.out;
    EXPECT_EQ(state.at("controls").at("dialStrictEditCtrl").at("text"), "")
        << "got " << state.at("controls").at("dialStrictEditCtrl").dump() << ", expected an empty verify field";
    auto prints = run.answers("print");
    ASSERT_EQ(prints.size(), 1u) << run.out;
    EXPECT_EQ(prints[0]["result"], true) << "got " << prints[0].dump() << ", expected the restored list to print";
}

// What the session fuzzer found (reproducer fuzz/findings/session-stale-fax-record-of-a-panel-never-shown.pdescript):
// a fax record saved by one panel stayed in the settings when a second panel, never shown, saved after another pane
// marked the printer; the job printed and the driver read a fax without a destination. The record now says Printer.
TEST(HostSettingsFile, APanelNeverShownTurnsAStaleFaxRecordIntoAPrinterOne) {
    const std::string out = writeTempFile("", ".plist");
    HostRun run =
        runHost("open\nview\nshow\noutput 1\nsave\nopen\nview\nmark QVOutput Printer\nsave\nprint\n", {"--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto prints = run.answers("print");
    ASSERT_EQ(prints.size(), 1u) << run.out;
    EXPECT_EQ(prints[0]["result"], true) << "got " << prints[0].dump() << ", expected the print job to go";
    PMPrintSettings written;
    ASSERT_TRUE(PMPrintSettingsReadFile(out, &written).ok);
    EXPECT_EQ(faxrecord::readString(written, kFaxKeyOutputMenu), std::optional<std::string>(kFaxOutputPrinter));
}

// What the session fuzzer found next (reproducer fuzz/findings/session-list-click-on-a-panel-never-shown.pdescript):
// a panel saved a fax without a destination; a second panel, never shown, took a click in its destination list
// as an output pick from its popup, which was not built yet, so its gate thought the job a print job and let the
// fax go without a destination. A click before the popup is built leaves the output to the PPD's marking.
TEST(HostSettingsFile, AListClickOnAPanelNeverShownLeavesTheOutputAsMarked) {
    const std::string path = finding("session-list-click-on-a-panel-never-shown.pdescript");
    const std::string script = fileText(path);
    ASSERT_FALSE(script.empty()) << "cannot read " << path;
    HostRun run = runHost(script);
    auto prints = run.answers("print");
    ASSERT_EQ(prints.size(), 1u) << run.out;
    EXPECT_EQ(prints[0]["result"], false) << "got " << prints[0].dump() << ", expected the fax without a destination "
                                          << "refused";
    const auto alerts = run.alerts();
    ASSERT_EQ(alerts.size(), 1u) << run.out;
    EXPECT_NE(alerts[0].dump().find("NoNumber"), std::string::npos) << "got " << alerts[0].dump();
}

// The session fuzzer's third finding: a fax save refused by the number test had already written the fax output
// mode; a second panel, never shown, added a destination (which writes the lists), saved (a panel never shown
// leaves the record) and printed, and the driver got a fax record without its dial restriction keys. A refused
// save now leaves the settings as they were, so the job carries no half fax record.
TEST(HostSettingsFile, ARefusedSaveLeavesNoHalfFaxRecord) {
    const std::string path = finding("session-refused-save-half-record.pdescript");
    const std::string script = fileText(path);
    ASSERT_FALSE(script.empty()) << "cannot read " << path;
    HostRun run = runHost(script + "settings\n");
    const auto saves = run.answers("save");
    ASSERT_EQ(saves.size(), 2u) << run.out;
    EXPECT_EQ(saves[0]["result"], false) << "got " << saves[0].dump() << ", expected the symbols-only number refused";
    const json settings = lastSettings(run);
    EXPECT_FALSE(settings.contains(kFaxKeyOutputMenu))
        << "got " << settings.dump() << ", expected no output mode without the rest of a fax record";
}

// The third restore finding: a binary settings file whose key holds a NUL stopped the process inside libplist.
// The file is refused with a message naming it, and the session does not start.
TEST(HostSettingsFile, ABinaryFileWhoseKeyHoldsANulIsRefused) {
    const std::string path = finding("restore-binary-key-with-nul.plist");
    HostRun run = runHost("open\nview\nshow\nsettings\n", {"--settings", path});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "pdehost: cannot read the print settings: " + path + ": a key holds a NUL character\n");
}

// The fifth restore finding: a value kept as it was read (here a list holding a key and a list) whose key held a
// NUL; libplist's copy of it was shorter than its length said, and showing or saving the settings read past the
// copy's end (the characters after it were shown as part of the key). The file is refused with a message naming it.
TEST(HostSettingsFile, AFileWhoseValueHoldsANulInsideIsRefused) {
    const std::string path = finding("restore-value-holding-a-nul-inside.plist");
    HostRun run = runHost("open\nview\nshow\nsettings\n", {"--settings", path});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "pdehost: cannot read the print settings: " + path +
                           ": the value of \"m\" holds a NUL character inside\n");
}

// The fourth restore finding: restored numbers with blanks ("000 1") passed the gate, which looks at numbers
// without their blanks, and were written to the dialing list with them, which the driver refuses. The dialing
// form drops blanks now, so the record the job carries is whole.
TEST(HostSettingsFile, RestoredNumbersWithBlanksAreDialledWithout) {
    const std::string path = finding("restore-dialled-number-with-blanks.plist");
    const std::string out = writeTempFile("", ".plist");
    HostRun run = runHost("open\nview\nshow\noutput 1\nsave\nprint\n", {"--settings", path, "--out", out});
    auto prints = run.answers("print");
    ASSERT_EQ(prints.size(), 1u) << run.out;
    EXPECT_EQ(prints[0]["result"], true) << "got " << prints[0].dump();
    PMPrintSettings written;
    ASSERT_TRUE(PMPrintSettingsReadFile(out, &written).ok);
    const auto broken = jobrecord::recordViolations(jobrecord::readFaxJobRecord(written));
    EXPECT_TRUE(broken.empty()) << "got \"" << broken.front() << "\", expected a whole record";
}
