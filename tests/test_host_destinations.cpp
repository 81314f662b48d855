// End-to-end tests of number entry, the destination list and dial restriction, driven through pdehost run
// exactly as a person would work the panel in the print dialog.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/HostRunner.h"

namespace {

using nlohmann::json;

// Scripts are one command per line, so this prefix ends in a newline and tests append commands
// straight to it. Its last command selects output 1, which the tests below treat as the fax; the
// fax-only printer test leaves that command out.
const std::string kOpenFax = "open\nview\nshow\noutput 1\n";

/// Fails the test unless the run ended well and every line it printed is JSON without an error.
void expectCleanRun(const HostRun& run) {
    // The checks here are EXPECTs, so a bad run is reported but the calling test goes on. Callers
    // therefore still assert how many answers came back before indexing them.
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    std::istringstream out(run.out);
    // Raw output lines are counted separately because the parsed list cannot show what is missing
    // from it. If the program printed five lines and one was not JSON, the sizes would differ.
    std::size_t printed = 0;
    for (std::string line; std::getline(out, line);) ++printed;
    EXPECT_EQ(run.lines.size(), printed) << "every output line is JSON:\n" << run.out;
    for (const auto& l : run.lines) EXPECT_FALSE(l.contains("error")) << l.dump();
}

// Lookup goes through at(), which throws on an absent key, so a misspelled or missing control
// fails the test instead of reading something undefined from a const object.
json control(const json& state, const std::string& name) { return state.at("controls").at(name); }

// The JSON value converts implicitly to a string, and a text that is null or a number throws
// instead of comparing as empty.
std::string textOf(const json& state, const std::string& name) { return control(state, name).at("text"); }

// Builds the expected destination list in the shape the state reports: an array of objects with
// name and fax, in order. Numbers typed by hand are expected with an empty name.
json list(std::initializer_list<std::pair<const char*, const char*>> records) {
    json out = json::array();
    for (const auto& [name, fax] : records) out.push_back({{"name", name}, {"fax", fax}});
    return out;
}

// Reduces each alert to "main/sub" in the order raised. Tests compare the whole vector, so an
// extra or repeated alert fails just as a missing one does.
std::vector<std::string> alertKeys(const HostRun& run) {
    std::vector<std::string> out;
    for (const auto& a : run.alerts())
        out.push_back(a.at("main").get<std::string>() + "/" + a.at("sub").get<std::string>());
    return out;
}

TEST(HostNumberEntry, TypingFiltersEachCharacterAndCapsAtTwenty) {
    HostRun run = runHost(kOpenFax +
                          "type number 012a3\nstate\n"
                          "paste number 4 5\nstate\n"
                          "type number 1234567890123456\nstate\n"
                          "type number 9\nstate\n");
    expectCleanRun(run);
    auto states = run.answers("state");
    // This has to be an ASSERT: with fewer answers, the indexing below would run past the end of
    // the vector.
    ASSERT_EQ(states.size(), 4u) << run.out;
    EXPECT_EQ(textOf(states[0], "textBox"), "0123") << "the letter alone is dropped, typing goes on";
    EXPECT_EQ(states[0].at("panel").at("filterString"), "0123");
    EXPECT_EQ(textOf(states[1], "textBox"), "0123") << "a paste holding a blank is refused whole";
    // The four digits already there plus the sixteen typed make exactly twenty, so this entry is
    // still taken in full and the next single digit is the first over the cap.
    EXPECT_EQ(textOf(states[2], "textBox"), "01231234567890123456");
    EXPECT_EQ(textOf(states[3], "textBox"), "01231234567890123456") << "a 21st character is refused";
    // The pair is location and length: the caret sits after the twentieth character with nothing
    // selected, even though the last keystroke was refused.
    EXPECT_EQ(control(states[3], "textBox").at("selection"), json::array({20, 0}));
    EXPECT_TRUE(control(states[3], "addButton").at("enabled"));
    EXPECT_TRUE(run.alerts().empty());
}

TEST(HostNumberEntry, BadInputLeavesTheLastAcceptedText) {
    // After a good 0355 come a paste far over the cap, control characters, a paste of 5 followed
    // by bytes that are not valid UTF-8, an accented letter with a full-width digit one, and an
    // emoji. The valid 5 must not slip in, because a paste is taken whole or not at all, and the
    // full-width digit does not count as a digit.
    HostRun run = runHost(kOpenFax + "type number 0355\n" + "paste number " + std::string(10000, '7') + "\n" +
                          "type number \x01\t\x7f\n" + "paste number 5\xff\xfe\n" +
                          "type number \xc3\xa9\xef\xbc\x91\n" + "type number \xf0\x9f\x98\x80\n" + "state\n");
    expectCleanRun(run);
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 1u) << run.out;
    EXPECT_EQ(textOf(states[0], "textBox"), "0355");
    EXPECT_EQ(states[0].at("panel").at("filterString"), "0355");
}

TEST(HostNumberEntry, ErasingUpdatesFieldMemoryAndAdd) {
    // The first erase removes two characters, 0123 to 01; the second gives no count and is
    // expected to empty the field.
    HostRun run = runHost(kOpenFax + "type number 0123\nerase number 2\nstate\nerase number\nstate\n");
    expectCleanRun(run);
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 2u) << run.out;
    EXPECT_EQ(textOf(states[0], "textBox"), "01");
    // The remembered filterString must shrink along with the field. It matches the last accepted
    // text, so a stale 0123 here would disagree with what the person sees.
    EXPECT_EQ(states[0].at("panel").at("filterString"), "01");
    EXPECT_TRUE(control(states[0], "addButton").at("enabled"));
    EXPECT_EQ(textOf(states[1], "textBox"), "");
    EXPECT_EQ(states[1].at("panel").at("filterString"), "");
    EXPECT_FALSE(control(states[1], "addButton").at("enabled"));
}

TEST(HostDestinations, AddTakesANumberOnceAndSaysWhyNot) {
    HostRun run = runHost(kOpenFax + "type number 03-5566\nadd\nstate\ntype number 03-5566\nadd\nstate\n");
    expectCleanRun(run);
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 2u) << run.out;
    EXPECT_EQ(states[0].at("list"), list({{"", "03-5566"}}));
    EXPECT_EQ(textOf(states[0], "textBox"), "");
    EXPECT_FALSE(control(states[0], "addButton").at("enabled"));
    // Exactly one alert is expected for the whole run, so the first add must have been silent and
    // only the repeat complains.
    EXPECT_EQ(alertKeys(run), std::vector<std::string>{"SameNumberMainAlert/SameNumberAlert"});
    EXPECT_EQ(states[1].at("list").size(), 1u);
    EXPECT_EQ(textOf(states[1], "textBox"), "03-5566") << "the refused number stays for correcting";
    EXPECT_TRUE(control(states[1], "addButton").at("enabled"));
}

TEST(HostDestinations, FiftyIsTheLimit) {
    std::string script = kOpenFax;
    // Adds 1000 to 1050, which is 51 different numbers, so the duplicate check cannot interfere.
    // The first fifty fill the list, and 1050 is refused and stays in the field.
    for (int i = 0; i < 51; ++i) script += "type number " + std::to_string(1000 + i) + "\nadd\n";
    script += "state\n";
    HostRun run = runHost(script);
    expectCleanRun(run);
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].at("list").size(), 50u);
    EXPECT_EQ(alertKeys(run), std::vector<std::string>{"MaxMainAlert/MaxAlert"});
    EXPECT_EQ(textOf(states[0], "textBox"), "1050");
}

TEST(HostDestinations, SelectedRowsAreDeleted) {
    // Destinations just added can be deleted at once, without picking the output again.
    HostRun run = runHost(kOpenFax +
                          "type number 111\nadd\ntype number 222\nadd\ntype number 333\nadd\n"
                          "select 0 2\ndelete\nstate\n");
    expectCleanRun(run);
    auto deletes = run.answers("delete");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_TRUE(deletes[0].at("taken"));
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 1u);
    // The arguments of select are separate zero-based rows, not a range: rows 0 and 2 are 111 and
    // 333, so 222 survives. Read as a range, they would have emptied the list.
    EXPECT_EQ(states[0].at("list"), list({{"", "222"}}));
}

TEST(HostDestinations, DeleteIsOffWhileTheListIsEmpty) {
    // Shown straight on fax (a fax-only printer): nothing was ever switched that could have set Delete.
    HostRun run = runHost("open\nview\nshow\nstate\ntype number 111\nadd\nselect 0\ndelete\nstate\n",
                          {"--ppd", samplePath("SendFaxOnly.ppd")});
    expectCleanRun(run);
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 2u);
    // State 0 is the panel as first shown and state 1 follows deletion of the only row, so both
    // ways of having an empty list are checked.
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(states[i].at("list"), json::array()) << "state " << i;
        EXPECT_EQ(control(states[i], "deleteButton").at("enabled"), false)
            << "state " << i << ": got " << control(states[i], "deleteButton").dump() << ", expected Delete off";
    }
}

TEST(HostDestinations, ListButtonsAreTitledInThePersonsLanguage) {
    struct Row {
        const char* language;
        const char* remove;
        const char* book;
    };
    const Row rows[] = {{"de", "Löschen", "Adressbuch"}, {"ja", "削除", "アドレス帳"}};
    for (const auto& row : rows) {
        // Each language needs a run of its own, since it is passed through that run's environment.
        HostRun run = runHostWithEnvironment("open\nview\nshow\nstate\n", {}, {{"LANGUAGE", row.language}});
        expectCleanRun(run);
        auto states = run.answers("state");
        ASSERT_EQ(states.size(), 1u) << row.language;
        EXPECT_EQ(control(states[0], "deleteButton").at("title"), row.remove)
            << row.language << ": got " << control(states[0], "deleteButton").dump();
        EXPECT_EQ(control(states[0], "addressBookButton").at("title"), row.book)
            << row.language << ": got " << control(states[0], "addressBookButton").dump();
    }
}

// Frames are x, y, width, height, and moving down means a smaller y. The frame is taken by value,
// so the caller's earlier state stays intact for later comparisons.
json movedDown(json frame, double by) {
    frame[1] = frame[1].get<double>() - by;
    return frame;
}

TEST(HostDialRestriction, TheNumberIsTypedTwiceInTheGrownPanel) {
    HostRun run = runHost(kOpenFax +
                          "state\ndialrestrict\nstate\n"
                          "type number 0355\ntype verify 0356\nadd\nstate\n"
                          "erase verify 1\ntype verify 5\nadd\nstate\n"
                          "dialrestrict\nstate\n");
    expectCleanRun(run);
    auto states = run.answers("state");
    // The five states are: before restriction, after switching it on, after a mismatched add,
    // after a matching add, and after switching it off.
    ASSERT_EQ(states.size(), 5u) << run.out;
    const json& before = states[0];
    EXPECT_EQ(control(before, "custompdeView").at("frame")[3], 307.0);
    EXPECT_TRUE(control(before, "dialStrictEditCtrl").at("hidden"));

    const json& grown = states[1];
    json panelFrame = control(before, "custompdeView").at("frame");
    // Only the height changes, from 307 to 347; x, y and width must stay as they were. The Add
    // button moves down by the same 40, while the verify field and its title have larger shifts of
    // their own.
    panelFrame[3] = 347.0;
    EXPECT_EQ(control(grown, "custompdeView").at("frame"), panelFrame);
    EXPECT_FALSE(control(grown, "dialStrictEditCtrl").at("hidden"));
    EXPECT_FALSE(control(grown, "dailaStrictTitle").at("hidden"));
    EXPECT_EQ(control(grown, "dialStrictEditCtrl").at("frame"),
              movedDown(control(before, "dialStrictEditCtrl").at("frame"), 70.0));
    EXPECT_EQ(control(grown, "dailaStrictTitle").at("frame"),
              movedDown(control(before, "dailaStrictTitle").at("frame"), 55.0));
    EXPECT_EQ(control(grown, "addButton").at("frame"), movedDown(control(before, "addButton").at("frame"), 40.0));

    // The script adds twice but only one alert may appear. The first add compares 0355 with 0356
    // and is refused with both fields kept; erasing one character and typing 5 makes 0355, and the
    // second add passes silently.
    EXPECT_EQ(alertKeys(run), std::vector<std::string>{"DIALRESTRICT_MAIN/DIALRESTRICT_SUB"});
    EXPECT_EQ(states[2].at("list"), json::array());
    EXPECT_EQ(textOf(states[2], "textBox"), "0355");
    EXPECT_EQ(textOf(states[2], "dialStrictEditCtrl"), "0356");

    EXPECT_EQ(states[3].at("list"), list({{"", "0355"}}));
    EXPECT_EQ(textOf(states[3], "textBox"), "");
    EXPECT_EQ(textOf(states[3], "dialStrictEditCtrl"), "");

    // Switching off must restore the exact starting frames. Any leftover offset would build up
    // with repeated clicks.
    for (const char* name : {"custompdeView", "dialStrictEditCtrl", "dailaStrictTitle", "addButton"})
        EXPECT_EQ(control(states[4], name).at("frame"), control(before, name).at("frame")) << name;
    EXPECT_TRUE(control(states[4], "dialStrictEditCtrl").at("hidden"));

    std::size_t resizes = 0;
    // Lines without a "host" key are skipped before the lookup, because operator[] on a const
    // object is undefined for a missing key.
    for (const auto& l : run.lines)
        if (l.contains("host") && l["host"] == "resize") ++resizes;
    EXPECT_EQ(resizes, 3u) << "showing and each of the two clicks tell the host";
}

TEST(HostDialRestriction, StoredModeOnThePrinterKeepsTheVerifyFieldOff) {
    HostRun run = runHost(
        "open\nview\n"
        "set com.quorvel.print.PrintSettings.dialstrictCheckBox \"ON\"\n"
        "show\nstate\noutput 1\nstate\n");
    expectCleanRun(run);
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 2u) << run.out;
    // Restriction is stored before the panel is shown, so the verify field is visible in both
    // states. What changes with the output is whether it can be used: disabled in state 0, enabled
    // in state 1 after output 1 is chosen.
    for (std::size_t i = 0; i < states.size(); ++i) {
        const bool fax = i == 1;
        EXPECT_EQ(control(states[i], "dialStrictEditCtrl").at("hidden"), false) << "state " << i;
        for (const char* name : {"textBox", "dialStrictEditCtrl", "dailaStrictTitle"})
            EXPECT_EQ(control(states[i], name).at("enabled"), fax)
                << (fax ? "fax" : "printer") << ": got " << name << " " << control(states[i], name).dump();
    }
}

TEST(HostDialRestriction, ShowingFollowsTheStoredMode) {
    HostRun run = runHost(
        "open\nview\n"
        "set com.quorvel.print.PrintSettings.dialstrictCheckBox \"ON\"\n"
        "set com.quorvel.print.PrintSettings.dialstrictfaxnum \"0123\"\n"
        "show\noutput 1\nstate\ntype verify a\nstate\n"
        "hide\nset com.quorvel.print.PrintSettings.dialstrictCheckBox [\"ON\"]\nshow\nstate\n");
    expectCleanRun(run);
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 3u) << run.out;
    // No dialrestrict command is sent in this test, so the checked button, grown panel and filled
    // verify field come from the stored settings alone.
    EXPECT_EQ(control(states[0], "dialstrictButton").at("state"), 1);
    EXPECT_EQ(control(states[0], "custompdeView").at("frame")[3], 347.0);
    EXPECT_EQ(textOf(states[0], "dialStrictEditCtrl"), "0123");
    EXPECT_EQ(states[0].at("panel").at("dialStrictfilterString"), "0123");
    EXPECT_EQ(textOf(states[1], "dialStrictEditCtrl"), "0123") << "a refused keystroke restores the stored number";
    EXPECT_EQ(control(states[2], "dialstrictButton").at("state"), 0) << "a list is not the text ON";
    EXPECT_EQ(control(states[2], "custompdeView").at("frame")[3], 307.0);
    // The script never clears the stored number, yet the verify field is expected empty once
    // showing finds the mode off.
    EXPECT_EQ(textOf(states[2], "dialStrictEditCtrl"), "");
}

}  // namespace
