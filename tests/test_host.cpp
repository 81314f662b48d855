// End-to-end tests of the scripted Print dialog pdehost: the panel's host protocol as its answer lines show it,
// the host's own answers (constraints, resize), script errors and exit codes, files in and out, and inspect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/HostJobOptions.h"
#include "platform/PMPrintSettings.h"
#include "support/FileText.h"
#include "support/HostRunner.h"
#include "support/Process.h"
#include "support/TempBundle.h"
#include "support/TestPPD.h"

namespace {

using nlohmann::json;

const std::string kOpen = "open\nview\nshow\n";

/// The only answer line of `verb`; fails the test when there is not exactly one.
json onlyAnswer(const HostRun& run, const std::string& verb) {
    // The check is EXPECT because gtest's ASSERT macros return without a value and cannot stand in
    // a function that returns json. With no answer the caller gets a null json, and subscripting
    // that with a key gives null again, so the caller's comparison fails instead of reading past
    // an empty vector.
    auto answers = run.answers(verb);
    EXPECT_EQ(answers.size(), 1u) << "answers of " << verb << " in:\n" << run.out;
    return answers.empty() ? json() : answers.front();
}

/// The host event lines of kind `kind` ({"host":kind,...}), in order.
std::vector<json> hostLines(const HostRun& run, const std::string& kind) {
    std::vector<json> out;
    // The is_object test has to come first, because value() throws on a JSON line that is not an
    // object. Lines without a "host" key give "" and match no kind.
    for (const auto& l : run.lines)
        if (l.is_object() && l.value("host", "") == kind) out.push_back(l);
    return out;
}

/// Every stdout line is one JSON object: nothing else is written there.
void expectOnlyJSONLines(const HostRun& run) {
    // Counts the raw lines again and compares them with the ones held in run.lines. A stray
    // message or a blank line on stdout raises the count and fails the check, while the final
    // newline adds no extra line.
    std::istringstream in(run.out);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    EXPECT_EQ(count, run.lines.size()) << "lines that are not JSON in:\n" << run.out;
}

/// Runs pdehost with exactly these arguments (no script), returning exit code and both outputs.
HostRun runRaw(const std::vector<std::string>& args) {
    // The program's path goes first, as argv[0], and the caller's arguments follow unchanged. Only
    // the exit code and the two texts are filled in; lines stays empty, so callers search out and
    // err as plain text.
    std::vector<std::string> argv = {SF_TEST_PDEHOST};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessRun ran = runProcess(argv);
    HostRun run;
    run.exitCode = ran.status;
    run.out = ran.out;
    run.err = ran.err;
    return run;
}

// ---- The panel's host protocol ----

struct OpenRow {
    const char* what;
    std::string script;
    std::vector<std::string> args;
    // Three outcomes are told apart: 1 when a panel is made, 0 when the dialog type asked for has
    // none, and JSON null when the printer or the host does not meet the panel's needs.
    json panels;  // expected value of "panels" in the open answer
};

TEST(HostOpen, PanelListAnswersByPrinterHostAndDialogType) {
    const std::vector<OpenRow> rows = {
        {"sample fax printer", "open\n", {}, 1},
        {"sample fax printer, explicit Print dialog type", "open BDB091F4-E57F-11D3-B5CC-0050E4603277\n", {}, 1},
        {"foreign dialog type", "open 00000000-0000-0000-0000-000000000000\n", {}, 0},
        {"Print dialog type in other letter case", "open bdb091f4-e57f-11d3-b5cc-0050e4603277\n", {}, 0},
        {"printer without QVOutput", "open\n", {"--ppd", samplePath("NoFaxPrinter.ppd")}, nullptr},
        {"host without PPD-change requests", "open\n", {"--no-constraint-handling"}, nullptr},
        {"host without print settings still gets a panel", "open\n", {"--no-print-settings"}, 1},
        {"host without page format still gets a panel", "open\n", {"--no-page-format"}, 1},
    };
    for (const auto& row : rows) {
        // A refusal is a normal answer of "open" and not a script error, which is why exit code 0
        // is expected on every row, including those with 0 or null.
        HostRun run = runHost(row.script, row.args);
        EXPECT_EQ(run.exitCode, 0) << row.what << "\n" << run.err;
        json open = onlyAnswer(run, "open");
        // The fallback text "missing" keeps an answer without the key apart from one whose value
        // is null. With a null fallback, the rows that expect nullptr would also pass when
        // "panels" was left out.
        EXPECT_EQ(open.value("panels", json("missing")), row.panels)
            << row.what << ": got " << open.dump() << ", expected panels " << row.panels.dump();
    }
}

TEST(HostOpen, CommandsOnARefusedPanelAreErrorLines) {
    HostRun run = runHost("open\nview\nname\n", {"--ppd", samplePath("NoFaxPrinter.ppd")});
    EXPECT_EQ(run.exitCode, 2) << run.out;
    auto errors = run.errors();
    ASSERT_EQ(errors.size(), 2u) << run.out;
    EXPECT_EQ(errors[0]["line"], 2);
    EXPECT_EQ(errors[1]["line"], 3);
}

TEST(HostProtocol, AnswersOfTheShownPanel) {
    // "name" and "hide" are sent twice on purpose: the title has to stay the same between
    // requests, and hiding a panel that is already hidden still has to answer true. Their answers
    // are therefore read with answers() and not with onlyAnswer().
    HostRun run = runHost(kOpen + "name\nname\nkind\noptions\nsummary\nstate\nhide\nhide\n");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    expectOnlyJSONLines(run);
    EXPECT_EQ(onlyAnswer(run, "view")["view"], true);

    auto names = run.answers("name");
    // Fatal, because the lines below index both entries and would read past the end if one were
    // missing.
    ASSERT_EQ(names.size(), 2u);
    ASSERT_TRUE(names[0]["result"].is_string());
    EXPECT_FALSE(names[0]["result"].get<std::string>().empty());
    EXPECT_EQ(names[0]["result"], names[1]["result"]) << "the panel's title changed between two requests";

    EXPECT_EQ(onlyAnswer(run, "kind")["result"], "com.quorvel.print.pde.CocoaSendFaxKind");
    EXPECT_EQ(onlyAnswer(run, "options")["result"], json::array({"QVOutput"}));

    // The summary's one entry uses the same texts as the panel's own controls.
    json summary = onlyAnswer(run, "summary")["result"];
    json controls = onlyAnswer(run, "state")["controls"];
    ASSERT_TRUE(summary.is_object());
    ASSERT_EQ(summary.size(), 1u) << summary.dump();
    // The summary key has no colon but the control's title does, so one is added before comparing.
    // Comparing the two texts with each other, and not with a fixed string, keeps the test
    // independent of the language the bundle's texts are shown in.
    EXPECT_EQ(summary.begin().key() + ":", controls["outputTitle"]["text"]) << summary.dump();
    // No output was picked in this script, so the value has to be the title of item 0, the
    // printer.
    EXPECT_EQ(summary.begin().value(), controls["outputPopup"]["items"][0]["title"])
        << "printer output: got " << summary.dump();

    for (const auto& hide : run.answers("hide")) EXPECT_EQ(hide["result"], true) << hide.dump();
}

TEST(HostProtocol, SummaryFollowsTheOutputTheHostMarked) {
    struct Row {
        const char* what;
        std::string ppd;
        std::string steps;
        int item;  // popup item whose title the summary shows
    };
    // The rows reach the same two items by different ways: the PPD's default, a pick in the panel,
    // and a marking made by the host. In the last row the PPD starts on fax, and only "mark" moves
    // it to Printer, so the summary has to follow a change the panel did not make itself.
    const std::vector<Row> rows = {
        {"printer default", "SendFaxSample.ppd", "", 0},
        {"fax picked", "SendFaxSample.ppd", "output 1\n", 1},
        {"fax-only printer", "SendFaxOnly.ppd", "", 1},
        {"host marks the printer choice itself", "SendFaxOnly.ppd", "mark QVOutput Printer\n", 0},
    };
    for (const auto& row : rows) {
        HostRun run = runHost(kOpen + row.steps + "summary\nstate\n", {"--ppd", samplePath(row.ppd)});
        EXPECT_EQ(run.exitCode, 0) << row.what << "\n" << run.out;
        json summary = onlyAnswer(run, "summary")["result"];
        json items = onlyAnswer(run, "state")["controls"]["outputPopup"]["items"];
        ASSERT_EQ(items.size(), 2u) << row.what;
        ASSERT_EQ(summary.size(), 1u) << row.what;
        // The expected title is taken from the same run's popup, so item 1 means "whatever the
        // popup calls fax" and no text is written into the test.
        EXPECT_EQ(summary.begin().value(), items[row.item]["title"])
            << row.what << ": got " << summary.dump() << ", expected the title of item " << row.item;
    }
}

TEST(HostState, ControlsAppearWithTheViewAndPopupItemsCarryThePPDChoices) {
    // "state" is asked once before and once after "view", and "show" is left out, so what appears
    // in between is owed to loading the view alone.
    HostRun run = runHost("open\nstate\nview\nstate\n");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_TRUE(states[0]["controls"].is_null()) << "controls before the view: " << states[0]["controls"].dump();
    EXPECT_TRUE(states[0]["list"].is_null()) << states[0]["list"].dump();
    // A subscript on a key that is not there yields null as well, so this passes both for an
    // outlet reported as null and for one left out of the answer.
    EXPECT_EQ(states[0]["panel"]["textBox"], nullptr) << "outlets are absent before the view is loaded";

    json controls = states[1]["controls"];
    // These are the outlet keys exactly as the answer spells them, odd spellings included. Tidying
    // one here without changing the interface resource and the panel would make the lookup fail.
    for (const char* outlet : {"outputPopup", "addButton", "addressBookButton", "deleteButton", "textBox", "tabelView",
                               "custompdeView", "_numArrayCtrl", "outputTitle", "inputNumberTitle", "destinationTitle",
                               "dialstrictButton", "dialStrictEditCtrl", "dailaStrictTitle"})
        EXPECT_TRUE(controls.contains(outlet) && controls[outlet].is_object()) << outlet << " in " << controls.dump();
    // An empty array and not null: once the view is loaded the list exists and has no entries,
    // whereas before the view it was null.
    EXPECT_EQ(states[1]["list"], json::array());
    EXPECT_EQ(states[1]["panel"]["textBox"], "NSTextField");
}

// Checks the choice keywords bound to the items, which are what gets marked in the PPD, and not
// the titles the user sees. The order matters, because "output 0" and "output 1" in the other
// scripts pick by this index.
TEST(HostState, PopupChoicesAfterShowComeFromThePPD) {
    HostRun run = runHost(kOpen + "state\n");
    json items = onlyAnswer(run, "state")["controls"]["outputPopup"]["items"];
    ASSERT_EQ(items.size(), 2u) << items.dump();
    EXPECT_EQ(items[0]["choice"], "Printer");
    EXPECT_EQ(items[1]["choice"], "FAX");
}

TEST(HostState, DestinationListOfAStoredJobIsShown) {
    HostRun run = runHost(kOpen + "state\n", {"--settings", samplePath("settings/SavedFaxJob.plist")});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The second entry has an empty name and commas inside its number. Both have to come through
    // as stored: the commas must not split the number into several destinations, and the missing
    // name must not drop the entry.
    json expected =
        json::array({{{"name", "Sample Office"}, {"fax", "(03)5555-0100"}}, {{"name", ""}, {"fax", "0120,555,0199"}}});
    EXPECT_EQ(onlyAnswer(run, "state")["list"], expected);
}

// ---- The host's own answers ----

TEST(HostCallback, ConstraintConflictIsRefusedAndReported) {
    // Picking fax in this PPD collides with its MediaType Transparency. The host answers with one
    // "refused" line that names both sides of the conflict, and the panel has to go back to the
    // printer, outputBin 0, by itself.
    HostRun run = runHost(kOpen + "output 1\nsummary\nstate\n", {"--ppd", samplePath("SendFaxConstrained.ppd")});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    auto refused = hostLines(run, "refused");
    ASSERT_EQ(refused.size(), 1u) << run.out;
    EXPECT_EQ(refused[0]["option"], "QVOutput");
    EXPECT_EQ(refused[0]["choice"], "FAX");
    // The extra parentheses are needed: the preprocessor does not see braces as grouping, so the
    // commas between them would otherwise split the macro's arguments.
    EXPECT_EQ(refused[0]["conflict"], (json{{"option", "MediaType"}, {"choice", "Transparency"}})) << refused[0].dump();
    EXPECT_EQ(onlyAnswer(run, "state")["panel"]["outputBin"], 0) << "a refused choice left the panel on fax";
}

TEST(HostCallback, RefusalWithoutAnEarlierMarkingLeavesTheOptionUnmarked) {
    // The default line is cut out of the PPD text so that no choice of QVOutput is marked when fax
    // is refused. The host then has no earlier choice to restore and has to clear the marking
    // instead.
    std::string ppd = fileText(samplePath("SendFaxConstrained.ppd"));
    const std::string line = "*DefaultQVOutput: Printer\n";
    auto at = ppd.find(line);
    // Stops the test if the sample no longer holds this exact line. Without the check erase()
    // would throw on npos, and an unedited PPD would only repeat the ordinary refusal case.
    ASSERT_NE(at, std::string::npos);
    ppd.erase(at, line.size());
    std::string path = writeTempFile(ppd, ".ppd");
    HostRun run = runHost(kOpen + "output 1\nsave\nsettings\n", {"--ppd", path});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_EQ(hostLines(run, "refused").size(), 1u) << run.out;
    // Save reads the output back from the PPD's marking: still fax would mean the refused choice stayed marked.
    EXPECT_EQ(onlyAnswer(run, "settings")["settings"]["com.quorvel.print.PrintSettings.outputmenu"], "Printer")
        << run.out;
}

TEST(HostCallback, ModesDecideTheAnswer) {
    struct Row {
        const char* what;
        std::string ppd;
        std::string steps;
        // Number of "refused" event lines the whole script should produce.
        std::size_t refusedLines;
        // The panel's output after the pick: 0 is the printer, 1 is fax. A refused pick leaves 0
        // and an accepted one gives 1, so each row checks that event line and panel state agree.
        int outputBin;
    };
    // "host accept" and "host refuse" answer without regard to the PPD, and "host ppd" goes back
    // to checking its constraints, which is also how a run starts. The row that marks MediaType
    // Plain stays in the starting mode: the conflict is gone because the other option changed, not
    // because checking was turned off.
    const std::vector<Row> rows = {
        {"constraints, no conflict", "SendFaxSample.ppd", "output 1\n", 0, 1},
        {"accept ignores the conflict", "SendFaxConstrained.ppd", "host accept\noutput 1\n", 0, 1},
        {"refuse refuses a free choice", "SendFaxSample.ppd", "host refuse\noutput 1\n", 1, 0},
        {"conflict lifted by a marking", "SendFaxConstrained.ppd", "mark MediaType Plain\noutput 1\n", 0, 1},
        {"back to constraints", "SendFaxConstrained.ppd", "host accept\nhost ppd\noutput 1\n", 1, 0},
    };
    for (const auto& row : rows) {
        HostRun run = runHost(kOpen + row.steps + "state\n", {"--ppd", samplePath(row.ppd)});
        EXPECT_EQ(run.exitCode, 0) << row.what << "\n" << run.out;
        EXPECT_EQ(hostLines(run, "refused").size(), row.refusedLines) << row.what << "\n" << run.out;
        EXPECT_EQ(onlyAnswer(run, "state")["panel"]["outputBin"], row.outputBin) << row.what;
    }
}

TEST(HostCallback, ResizeIsReportedWithThePanelFrame) {
    HostRun run = runHost(kOpen + "output 1\ndialrestrict\ndialrestrict\n");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    auto resizes = hostLines(run, "resize");
    // At least two and not exactly two, because picking fax may resize the panel as well. The size
    // is checked before the subtraction below, which would wrap around on a shorter list.
    ASSERT_GE(resizes.size(), 2u) << run.out;
    // The last two come from the two clicks: expanded, then collapsed again.
    EXPECT_EQ(resizes[resizes.size() - 2]["frame"][3], 347.0) << resizes[resizes.size() - 2].dump();
    // The two clicks differ by 40 in the fourth number of the frame, 347 against 307. Ending on
    // the smaller value shows that the second click undoes the first instead of adding to it.
    EXPECT_EQ(resizes.back()["frame"][3], 307.0) << resizes.back().dump();
}

TEST(HostCallback, AlertLineComesBeforeTheAnswerOfItsCommand) {
    // Fax is chosen but no number was added, so printing is refused: the panel raises the alert
    // and the command answers false. That is still an orderly answer, so the exit code stays 0.
    HostRun run = runHost(kOpen + "output 1\nprint\n");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    auto alerts = run.alerts();
    ASSERT_EQ(alerts.size(), 1u) << run.out;
    EXPECT_EQ(alerts[0]["main"], "NoNumberMainAlert");
    EXPECT_EQ(alerts[0]["sub"], "NoNumberAlert");
    for (const char* key : {"title", "message", "button"}) EXPECT_TRUE(alerts[0][key].is_string()) << key;
    // Guards the index below, since size() - 2 on an unsigned size would wrap around to a huge
    // number. The last two lines together show the order: the alert is written while the command
    // runs, and its answer follows.
    ASSERT_GE(run.lines.size(), 2u);
    EXPECT_TRUE(run.lines[run.lines.size() - 2].contains("alert")) << run.out;
    EXPECT_EQ(run.lines.back()["cmd"], "print");
    EXPECT_EQ(run.lines.back()["result"], false);
}

TEST(HostCallback, PaperCommandChangesTheJobsPaper) {
    struct Row {
        std::string steps;
        // Number of alerts after the whole script; choosing fax on the starting paper is expected
        // to raise none.
        std::size_t alerts;
    };
    // With fax chosen, every change to a paper that cannot be faxed is warned about.
    const std::vector<Row> rows = {
        {"paper Legal\n", 0},
        {"paper Tabloid\n", 1},
        {"paper 613 792\n", 1},
        {"paper 612.9 1008 Letter\n", 0},
        {"paper Tabloid\npaper Tabloid\n", 2},
    };
    for (const auto& row : rows) {
        // Fax has to be chosen before the paper changes, since the warnings depend on it. The next
        // test takes the opposite order: the paper is set first and then fax is picked.
        HostRun run = runHost(kOpen + "output 1\n" + row.steps);
        EXPECT_EQ(run.exitCode, 0) << row.steps << run.out;
        EXPECT_EQ(run.alerts().size(), row.alerts) << row.steps << run.out;
    }
}

TEST(HostCallback, InitialPaperComesFromThePPD) {
    // Tabloid is in force before the panel opens, so the pick of fax itself is turned down: one
    // paper alert, and the output stays on the printer.
    HostRun run = runHost(kOpen + "output 1\nstate\n", {"--paper", "Tabloid"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    auto alerts = run.alerts();
    ASSERT_EQ(alerts.size(), 1u) << run.out;
    EXPECT_EQ(alerts[0]["sub"], "PaperSizeAlert");
    EXPECT_EQ(onlyAnswer(run, "state")["panel"]["outputBin"], 0) << "fax was taken on Tabloid paper";
}

// ---- Script errors ----

TEST(HostScript, ErrorLinesNameTheLineAndTheRunGoesOn) {
    struct Row {
        const char* what;
        std::string script;
        int line;  // the line the error names
    };
    const std::vector<Row> rows = {
        {"unknown command", kOpen + "frobnicate\n", 4},
        {"command before open", "show\n", 1},
        {"view command before view", "open\nadd\n", 2},
        {"comments and empty lines count", "# a comment\n\nopen\n\nbogus\n", 5},
        {"extra argument", kOpen + "hide now\n", 4},
        {"two blanks make an empty word", kOpen + "output  1\n", 4},
        {"output without index", kOpen + "output\n", 4},
        {"negative index", kOpen + "output -1\n", 4},
        {"unknown field", kOpen + "type fax 12\n", 4},
        {"erase count not a number", kOpen + "erase number x\n", 4},
        {"set with a number", "set com.example.key 3\n", 1},
        {"set with a mixed list", "set com.example.key [\"a\",1]\n", 1},
        {"set with bad JSON", "set com.example.key [\n", 1},
        {"unknown host mode", "host maybe\n", 1},
        {"unknown paper", "paper Postcard\n", 1},
        {"picker command without picker", kOpen + "to\n", 4},
    };
    for (const auto& row : rows) {
        // "settings" is added because it needs no open panel, so it can answer after every row,
        // even those that never open one. Its single answer proves that the failed line did not
        // end the run.
        HostRun run = runHost(row.script + "settings\n");
        // One failed line is enough for exit code 2, even though the commands after it succeed.
        EXPECT_EQ(run.exitCode, 2) << row.what << "\n" << run.out;
        auto errors = run.errors();
        ASSERT_EQ(errors.size(), 1u) << row.what << "\n" << run.out;
        EXPECT_EQ(errors[0]["line"], row.line) << row.what << ": " << errors[0].dump();
        EXPECT_TRUE(errors[0]["error"].is_string()) << row.what;
        EXPECT_EQ(run.answers("settings").size(), 1u) << row.what << ": the run did not go on";
    }
}

TEST(HostScript, InvalidUTF8StaysValidJSON) {
    // The literal is broken after \xff because a hex escape takes in every hex digit that follows:
    // written together with the 2 it would be one out-of-range escape. The text typed is "1", the
    // byte FF and "2", and the field keeps "12".
    HostRun run = runHost(kOpen +
                          "output 1\ntype number 1\xff"
                          "2\nstate\nbad\xfe\n");
    EXPECT_EQ(run.exitCode, 2) << run.out;
    expectOnlyJSONLines(run);
    EXPECT_EQ(onlyAnswer(run, "state")["controls"]["textBox"]["text"], "12")
        << "each invalid byte is one refused character";
    // The one error comes from the last line, an unknown command holding the byte FE. An error
    // that quotes it still has to be valid JSON, which the check of all lines above covers.
    ASSERT_EQ(run.errors().size(), 1u) << run.out;
}

TEST(HostScript, ScriptFileAndStandardInputRunAlike) {
    std::string script = kOpen + "kind\nsummary\n";
    std::string path = writeTempFile(script, ".pdescript");
    // Standard input carries a line that would be an error. Exit code 0 therefore shows that it is
    // not run once a script file is named.
    HostRun fromFile = runHost("this would fail\n", {path});
    HostRun fromStdin = runHost(script);
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.out << fromFile.err;
    // Compares the whole output byte for byte, so an added line or a changed order in either way
    // of running is noticed as well as a different answer.
    EXPECT_EQ(fromFile.out, fromStdin.out);
}

TEST(HostScript, TheDemoRunsCleanly) {
    HostRun run = runHost("", {samplePath("demo.pdescript")});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    expectOnlyJSONLines(run);
    EXPECT_TRUE(run.errors().empty()) << run.out;
    EXPECT_EQ(onlyAnswer(run, "print")["result"], true) << run.out;
}

TEST(HostScript, TheSampleScriptsRunCleanly) {
    struct Row {
        const char* script;
        std::vector<std::string> args;
        std::size_t destinations;  // in the dialing list the print answer lets go
    };
    const std::vector<Row> rows = {
        {"scripts/addressbook.pdescript", {"--contacts", samplePath("contacts/sample.vcf")}, 2},
        {"scripts/dial-restriction.pdescript", {}, 1},
    };
    for (const auto& row : rows) {
        // The row is const, so its arguments are copied before the script path is put behind them.
        std::vector<std::string> args = row.args;
        args.push_back(samplePath(row.script));
        HostRun run = runHost("", args);
        EXPECT_EQ(run.exitCode, 0) << row.script << "\n" << run.out << run.err;
        EXPECT_TRUE(run.errors().empty()) << row.script << ": got error lines\n" << run.out;
        EXPECT_EQ(onlyAnswer(run, "print")["result"], true) << row.script << "\n" << run.out;
        auto states = run.answers("state");
        // A script without a "state" command has no list to look at, and then only its error-free
        // run and the print answer are checked. With several, the last one counts, as it shows the
        // list after the earlier commands.
        if (!states.empty()) {
            EXPECT_EQ(states.back()["list"].size(), row.destinations)
                << row.script << ": got " << states.back()["list"];
        }
    }
}

TEST(HostScript, ScriptEndingInsideThePickerClosesIt) {
    HostRun run =
        runHost(kOpen + "output 1\naddressbook\noutput 0\n", {"--contacts", samplePath("contacts/sample.vcf")});
    EXPECT_EQ(run.exitCode, 2) << run.out;
    auto errors = run.errors();
    ASSERT_EQ(errors.size(), 1u) << "a panel command while the picker runs: " << run.out;
    EXPECT_EQ(errors[0]["line"], 6);
    EXPECT_EQ(onlyAnswer(run, "addressbook")["taken"], true);
    // "addressbook" is answered when the picker ends and not when it opens, so its answer comes
    // after the error of the line in between and is the last line of output.
    EXPECT_EQ(run.lines.back()["cmd"], "addressbook") << "the picker's run ends with the script";
}

TEST(HostScript, UnreadableContactsAreAnEmptyOrPartialAddressBookWithOneMessage) {
    // The first card is complete and the second has no END:VCARD. The reader has to keep the
    // first, drop the second and say so, instead of giving up on the whole file.
    std::string partly = writeTempFile(
        "BEGIN:VCARD\nVERSION:3.0\nN:Sample;Ada;;;\nTEL;TYPE=FAX:0311112222\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:Broken;Card;;;\nTEL;TYPE=FAX:0399998888\n",
        ".vcf");
    struct Row {
        const char* what;
        std::string path;
        std::size_t people;
        std::string mention;
    };
    // The temporary file is made only to get an unused name. It is removed and replaced by a link
    // that points to itself, so the path exists but opening it fails with the system's "too many
    // levels of symbolic links" error, a different case from a missing file.
    const std::string loop = writeTempFile("", ".vcf");
    std::filesystem::remove(loop);
    std::filesystem::create_symlink(loop, loop);
    const Row rows[] = {
        {"missing file", "/nonexistent/contacts.vcf", 0, "no contacts file at /nonexistent/contacts.vcf"},
        {"a link to itself", loop, 0,
         "cannot read the contacts file " + loop + ": Too many levels of symbolic links; the address book is empty"},
        {"one card of two unreadable", partly, 1, "1"},
    };
    for (const auto& row : rows) {
        // "state" is asked while the picker is open, because the people are read from the picker's
        // part of the answer. The exit code stays 0: bad contacts make the address book smaller
        // but are not a script error.
        HostRun run = runHost(kOpen + "output 1\naddressbook\nstate\nclose\n", {"--contacts", row.path});
        EXPECT_EQ(run.exitCode, 0) << row.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(row.mention), std::string::npos) << row.what << ": message \"" << run.err << "\"";
        // Counting line ends is how "one message" is checked, so a message that spread over two
        // lines would fail too.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << row.what << ": one message, got " << run.err;
        auto states = run.answers("state");
        ASSERT_EQ(states.size(), 1u) << row.what << run.out;
        auto people = states[0]["picker"]["peoplePicker"]["people"];
        EXPECT_EQ(people.size(), row.people) << row.what << ": " << people.dump();
    }
}

TEST(HostScript, MissingDefaultContactsAreSaidOnceWhenThePickerOpens) {
    // Points the default contacts path into a folder that does not exist. The object has to live
    // to the end of the test, because the second run below relies on the same setting.
    ScopedEnv dataHome("XDG_DATA_HOME", "/nonexistent/data-home");
    // The picker is opened twice in one run, and the message still has to come only once.
    HostRun run = runHost(kOpen + "output 1\naddressbook\nclose\naddressbook\nclose\n");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.err.find("/nonexistent/data-home/sendfax/contacts.vcf"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one message, got " << run.err;
    // The same missing file without opening the picker must give no message: the contacts are
    // looked for when the picker needs them, not at the start.
    HostRun quiet = runHost(kOpen + "output 1\n");
    EXPECT_TRUE(quiet.err.empty()) << "no picker, no message: " << quiet.err;
}

// ---- Files in and out, exit codes ----

TEST(HostFiles, UnreadableInputsExitOneWithAMessageNamingTheFile) {
    // The line without an asterisk is the fourth, which is the number the message has to give
    // after the path.
    std::string badLine = writeTempFile(
        "*PPD-Adobe: \"4.3\"\n*% Broken test PPD: it describes no real printer.\n*FormatVersion: \"4.3\"\n"
        "this line has no asterisk\n",
        ".ppd");
    std::string badSettings = writeTempFile(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>a</key>\n<string>x</strin>\n"
        "</dict>\n</plist>\n",
        ".plist");
    // Well-formed XML and a valid property list, but with an array at the root where print
    // settings need a dictionary. It is refused by content and not by syntax, so no line number is
    // expected.
    std::string listSettings = writeTempFile(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><string>a</string></array>"
        "</plist>\n",
        ".plist");
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::string mention;  // what the message must name
    };
    // A folder as script is a case of its own: on Linux it can be opened for reading and fails
    // only at the read, so a check of the open alone would take it for an empty script.
    const std::vector<Row> rows = {
        {"PPD with a bad line", {"--ppd", badLine}, badLine + ":4:"},
        {"missing PPD", {"--ppd", "/nonexistent/printer.ppd"}, "/nonexistent/printer.ppd"},
        {"missing bundle", {"--bundle", "/nonexistent/Some.plugin"}, "/nonexistent/Some.plugin"},
        {"malformed settings", {"--settings", badSettings}, badSettings + ":5"},
        {"settings whose root is a list", {"--settings", listSettings}, listSettings},
        {"missing settings", {"--settings", "/nonexistent/job.plist"}, "/nonexistent/job.plist"},
        {"missing script",
         {"/nonexistent/script.pdescript"},
         "cannot read the script: /nonexistent/script.pdescript: No such file or directory"},
        {"script that is a folder", {"/tmp"}, "cannot read the script: /tmp: Is a directory"},
        {"page size the PPD lacks", {"--paper", "Postcard"}, "Postcard"},
        {"unknown option", {"--frobnicate"}, "--frobnicate"},
    };
    for (const auto& row : rows) {
        HostRun run = runHost("open\nsettings\n", row.args);
        // Exit code 1 stands for inputs or options that cannot be used, in contrast to 2 for
        // script lines that failed.
        EXPECT_EQ(run.exitCode, 1) << row.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(row.mention), std::string::npos)
            << row.what << ": message " << run.err << " does not name " << row.mention;
        // The script itself is valid and would answer both lines, so an empty list shows that the
        // inputs are checked before the first command runs.
        EXPECT_TRUE(run.lines.empty()) << row.what << ": the dialog ran anyway:\n" << run.out;
    }
}

/// A copy of the built bundle with one text replaced in one of its files; removed when the object goes away.
class EditedBundleCopy {
public:
    // Replaces only the first occurrence of the text. A text that is not found is reported with
    // EXPECT, as gtest's fatal checks cannot be used in a constructor, and the copy is then left
    // as it was. If no folder can be made, both paths stay empty.
    EditedBundleCopy(const std::string& file, const std::string& from, const std::string& to) {
        // A writable array and not a string constant, because mkdtemp puts the chosen name in
        // place of the X characters.
        char pattern[] = "/tmp/sf-host-bundle-XXXXXX";
        if (!mkdtemp(pattern)) return;
        root_ = pattern;
        path_ = root_ + "/SendFax.plugin";
        std::filesystem::copy(SF_TEST_BUNDLE_DIR, path_, std::filesystem::copy_options::recursive);
        std::string text = fileText(path_ + "/" + file);
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from << " not in " << file;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the program started later reads the full text.
        std::ofstream(path_ + "/" + file, std::ios::binary | std::ios::trunc) << text;
    }
    ~EditedBundleCopy() {
        // The overload with an error code does not throw for a file system error, which matters in
        // a destructor. A failed removal is ignored.
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    // Valid as long as the object lives; the bundle is deleted with it, so the object has to
    // outlast the runs that use the path.
    const std::string& path() const { return path_; }

private:
    // The temporary folder that is removed at the end; empty when it could not be made, and then
    // nothing is removed.
    std::string root_;
    std::string path_;
};

TEST(HostFiles, BundlesThatMakeNoPlugInExitOneNamingTheFile) {
    TempBundle withoutExecutable;  // its Info.plist names an executable that is not there
    // Only the class name in Info.plist changes. The executable is there and can be loaded, so the
    // failure comes at the later step, where the named class is looked up. The message has to give
    // both the bundle and the class.
    EditedBundleCopy foreignClass("Contents/Info.plist", "<string>SendFaxPDEPlugIn</string>",
                                  "<string>NoSuchPlugInClass</string>");
    struct Row {
        const char* what;
        std::string bundle;
        std::vector<std::string> mentions;
    };
    const std::vector<Row> rows = {
        {"executable missing", withoutExecutable.path(), {withoutExecutable.path() + "/Contents/Linux/none.so"}},
        {"principal class not registered", foreignClass.path(), {foreignClass.path(), "NoSuchPlugInClass"}},
    };
    for (const auto& row : rows) {
        HostRun run = runHost("open\n", {"--bundle", row.bundle});
        EXPECT_EQ(run.exitCode, 1) << row.what << "\n" << run.out << run.err;
        for (const auto& m : row.mentions)
            EXPECT_NE(run.err.find(m), std::string::npos) << row.what << ": message " << run.err << " lacks " << m;
        EXPECT_TRUE(run.lines.empty()) << row.what << "\n" << run.out;
    }
}

TEST(HostFiles, BrokenInterfaceResourceIsReportedWithItsFileAndExitsOne) {
    const std::string nib = "Contents/Resources/SendFaxPDE.nib.json";
    EditedBundleCopy unknownClass(nib, "\"class\": \"NSTableView\"", "\"class\": \"NSNoSuchView\"");
    EditedBundleCopy syntaxError(nib, "\"format\":", "\"format\" ");
    struct Row {
        const char* what;
        std::string bundle;
        std::string mention;
    };
    const Row rows[] = {
        {"unknown class", unknownClass.path(), "NSNoSuchView"},
        {"syntax error", syntaxError.path(), "SendFaxPDE.nib.json:2"},
    };
    for (const auto& row : rows) {
        // Unlike a bundle that makes no plug-in, this damage shows up only when "view" loads the
        // interface. The command then answers false, and the later "save" is still answered, so
        // the panel has to work without its controls. The exit code still ends as 1.
        HostRun run = runHost("open\nview\nshow\nsave\n", {"--bundle", row.bundle});
        EXPECT_EQ(run.exitCode, 1) << row.what << "\n" << run.out << run.err;
        EXPECT_NE(run.err.find(row.mention), std::string::npos) << row.what << ": message " << run.err;
        auto views = run.answers("view");
        ASSERT_EQ(views.size(), 1u) << row.what;
        EXPECT_EQ(views[0]["view"], false) << row.what;
        EXPECT_EQ(run.answers("save").size(), 1u) << row.what << ": the session went on without a view";
    }
}

TEST(HostFiles, OutWritesTheFinalSettingsAsAReadablePlist) {
    std::string out = writeTempFile("", ".plist");
    // "settings" is the last command, so what it shows is the state that --out writes when the run
    // ends, and the two can be compared.
    HostRun run =
        runHost(kOpen + "output 1\ntype number 0355550100\nadd\nsave\nset com.example.note \"kept\"\nsettings\n",
                {"--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    PMPrintSettings written;
    PMFileResult read = PMPrintSettingsReadFile(out, &written);
    ASSERT_TRUE(read.ok) << read.message;
    json shown = onlyAnswer(run, "settings")["settings"];
    // Equal sizes together with the loop over every written key make this a comparison in both
    // directions: neither side can hold a key the other lacks.
    ASSERT_EQ(written->values().size(), shown.size()) << fileText(out);
    for (const auto& [key, value] : written->values()) {
        // A value is either one string or a list of strings. Each becomes the matching JSON kind,
        // so a one-entry list such as the fax numbers does not compare equal to a plain string.
        json v = std::holds_alternative<std::string>(value) ? json(std::get<std::string>(value))
                                                            : json(std::get<std::vector<std::string>>(value));
        EXPECT_EQ(v, shown[key]) << key;
    }
    EXPECT_EQ(shown["com.quorvel.print.PrintSettings.faxarray"], json::array({"0355550100"}));
    // The saved output is the word "Facsimile", not the PPD's choice keyword "FAX"; code that
    // reads the setting must not mix up the two.
    EXPECT_EQ(shown["com.quorvel.print.PrintSettings.outputmenu"], "Facsimile");
}

TEST(HostFiles, OutIsWrittenEvenWhenALineFailed) {
    std::string out = writeTempFile("", ".plist");
    // The first line succeeds and the second fails. The exit code has to tell of the failure, and
    // the file still has to hold what the first line set.
    HostRun run = runHost("set com.example.a [\"x\",\"y\"]\nbogus\n", {"--out", out});
    EXPECT_EQ(run.exitCode, 2);
    PMPrintSettings written;
    ASSERT_TRUE(PMPrintSettingsReadFile(out, &written).ok);
    PMValue value;
    ASSERT_EQ(written->getValue("com.example.a", value), noErr);
    EXPECT_EQ(value, PMValue(std::vector<std::string>{"x", "y"}));
}

TEST(HostFiles, OutThatCannotBeWrittenExitsOne) {
    // The script has no fault, so the exit code 1 comes from the output file alone, whose folder
    // does not exist.
    HostRun run = runHost("settings\n", {"--out", "/nonexistent/dir/job.plist"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("/nonexistent/dir/job.plist"), std::string::npos) << run.err;
}

TEST(HostFiles, SetAndSettingsShowWhatThePrintPathWrote) {
    // No panel is opened: "set" and "settings" work on the job directly. Setting secureprint to
    // the value it already has adds no key, and the second list replaces the first, so two keys
    // remain at the end. The first list also shows that a blank within an entry and an empty entry
    // are accepted.
    HostRun run = runHost(
        "settings\nset com.quorvel.print.PrintSettings.secureprint \"ON\"\n"
        "set com.example.list [\"a b\",\"\"]\nset com.example.list [\"c\"]\nsettings\n",
        {"--settings", samplePath("settings/SecurePrintOn.plist")});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    auto shown = run.answers("settings");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]["settings"], (json{{"com.quorvel.print.PrintSettings.secureprint", "ON"}}));
    EXPECT_EQ(shown[1]["settings"]["com.example.list"], json::array({"c"})) << "a later set replaces the value";
    EXPECT_EQ(shown[1]["settings"].size(), 2u) << shown[1].dump();
}

TEST(HostFiles, SecurePrintSettingsLockTheOutputPopup) {
    struct Row {
        std::string ppd;
        bool enabled;
    };
    // Both rows load the same settings with secure print on, and only the PPD differs. The popup
    // is locked just for the secure PPD, so the setting alone is not enough.
    for (const auto& row : std::vector<Row>{{"SendFaxSecure.ppd", false}, {"SendFaxSample.ppd", true}}) {
        HostRun run = runHost(kOpen + "state\n",
                              {"--ppd", samplePath(row.ppd), "--settings", samplePath("settings/SecurePrintOn.plist")});
        EXPECT_EQ(onlyAnswer(run, "state")["controls"]["outputPopup"]["enabled"], row.enabled) << row.ppd;
    }
}

TEST(HostProtocol, DestructionReleasesThePanelWhateverWasDone) {
    // The uses go from a panel that was only opened to one that went through the dialing list,
    // printing and the address book. Each of these could leave a reference behind, such as a
    // control's target or the picker's link to its owner, that would keep the panel alive after
    // "destroy".
    const std::vector<std::string> uses = {
        "open\n",
        kOpen,
        kOpen + "output 1\ntype number 0355\nadd\ndialrestrict\nselect 0\nsave\nprint\nhide\n",
        kOpen + "output 1\naddressbook\npick 0 0\nto\nclose\n",
    };
    for (const auto& use : uses) {
        HostRun run = runHost(use + "destroy\n", {"--contacts", samplePath("contacts/sample.vcf")});
        EXPECT_EQ(run.exitCode, 0) << use << run.out;
        EXPECT_EQ(onlyAnswer(run, "destroy")["released"], true) << "something still holds the panel after:\n" << use;
    }
}

TEST(HostProtocol, DestroyLetsThePanelGoAndOpenMakesANewOne) {
    HostRun run = runHost(kOpen + "destroy\nsummary\nopen\nsummary\n");
    EXPECT_EQ(run.exitCode, 2) << run.out;
    ASSERT_EQ(run.errors().size(), 1u) << run.out;
    EXPECT_EQ(run.errors()[0]["line"], 5);
    EXPECT_EQ(run.answers("summary").size(), 1u) << "a second open makes a new panel";
}

// ---- Other modes ----

TEST(HostInspect, TellsWhatThePanelWouldDoWithoutChangingTheSettings) {
    struct Row {
        std::string ppd;
        std::vector<std::string> mentions;
    };
    const std::vector<Row> rows = {
        {"SendFaxSample.ppd", {"Panel: made", "standard model", "Letter, 612 x 792 points: can be faxed"}},
        {"SendFaxA3Ink.ppd", {"A3 ink model", "model number: 11", "842 x 1224"}},
        {"NoFaxPrinter.ppd", {"Panel: none made", "QVOutput: none"}},
        {"SendFaxOnly.ppd", {"fax only (default FAX): yes"}},
        {"SendFaxSecure.ppd", {"QVSecureCode present", "output popup locked: yes"}},
    };
    std::string settings = samplePath("settings/SecurePrintOn.plist");
    // The file's text is taken before the runs and compared after all of them, so a change made by
    // any row is noticed.
    std::string before = fileText(settings);
    for (const auto& row : rows) {
        // The mode is given as the first argument and no script is involved. The answer is text
        // for people and not JSON lines, which is why the rows look for phrases in it.
        HostRun run =
            runRaw({"inspect", "--ppd", samplePath(row.ppd), "--settings", settings, "--bundle", SF_TEST_BUNDLE_DIR});
        EXPECT_EQ(run.exitCode, 0) << row.ppd << "\n" << run.err;
        for (const auto& m : row.mentions)
            EXPECT_NE(run.out.find(m), std::string::npos) << row.ppd << ": no \"" << m << "\" in\n" << run.out;
    }
    EXPECT_EQ(fileText(settings), before) << "inspect changed the settings file";
}

// The panel is made for every PPD with the output option, also one that gives it no choice or one: what inspect
// says of the option agrees with the panel it reports.
TEST(HostInspect, AnOutputOptionOfFewChoicesIsDescribedAsThePanelSeesIt) {
    // Builds a PPD whose QVOutput block holds exactly the lines passed in. Each line has to end
    // with a line break, because the closing *CloseUI line is joined on directly.
    const auto ppdWith = [](const std::string& choices) {
        TestPPDOptions ppd;
        ppd.outputChoices = "";
        ppd.extra = "*OpenUI *QVOutput/Output: PickOne\n*OrderDependency: 10 AnySetup *QVOutput\n" + choices +
                    "*CloseUI: *QVOutput\n";
        return writeTempFile(makeTestPPD(ppd), ".ppd");
    };
    struct Row {
        const char* name;
        std::string ppd;
        std::vector<std::string> mentions;
        // Phrases that must not appear, so that the report cannot claim both a made panel and a
        // refused one. "Panel: made" is not contained in "Panel: none made", so the two can be
        // told apart by a plain search.
        std::vector<std::string> absent;
    };
    // The popup has two items whatever the PPD offers, so with no choice or one choice the note
    // has to give the number bound, 0 or 1. The line breaks inside some phrases pin the end of the
    // line: nothing may follow "none" or the single choice.
    const std::vector<Row> rows = {
        {"no choices",
         ppdWith(""),
         {"Panel: made", "QVOutput choices: none\n", "note: the popup has two items; 0 choice(s) are bound"},
         {"refuses", "none made"}},
        {"one choice",
         ppdWith("*DefaultQVOutput: FAX\n*QVOutput FAX/Fax: \"\"\n"),
         {"Panel: made", "QVOutput choices: 0 FAX (\"Fax\")\n", "1 choice(s) are bound"},
         {"refuses", "none made"}},
        {"no option",
         samplePath("NoFaxPrinter.ppd"),
         {"Panel: none made (the PPD has no QVOutput option)", "QVOutput: none (the panel refuses this printer)"},
         {"Panel: made"}},
    };
    for (const Row& row : rows) {
        HostRun run = runRaw({"inspect", "--ppd", row.ppd, "--bundle", SF_TEST_BUNDLE_DIR});
        EXPECT_EQ(run.exitCode, 0) << row.name << "\n" << run.err;
        for (const auto& m : row.mentions)
            EXPECT_NE(run.out.find(m), std::string::npos) << row.name << ": no \"" << m << "\" in\n" << run.out;
        for (const auto& a : row.absent)
            EXPECT_EQ(run.out.find(a), std::string::npos) << row.name << ": \"" << a << "\" in\n" << run.out;
    }
}

TEST(HostInspect, ArgumentsAndHelp) {
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        // True when the usage text belongs on stdout, which is only when help was asked for. For
        // wrong arguments it must not be there, as stdout is the program's result.
        bool usageOnStdout;
    };
    const std::vector<Row> rows = {
        {{"--help"}, 0, true},   {{"run", "--help"}, 0, true},
        {{}, 1, false},          {{"frobnicate"}, 1, false},
        {{"inspect"}, 1, false}, {{"inspect", "--ppd", "/nonexistent/printer.ppd"}, 1, false},
    };
    for (const auto& row : rows) {
        HostRun run = runRaw(row.args);
        // A label for failure messages only; it shows at most the first two arguments.
        std::string shown = row.args.empty() ? "(none)" : row.args[0] + (row.args.size() > 1 ? " " + row.args[1] : "");
        EXPECT_EQ(run.exitCode, row.exitCode) << shown << "\n" << run.err;
        // Compares two truth values, so the check also fails when the usage text turns up on
        // stdout where it should not.
        EXPECT_EQ(run.out.find("usage: pdehost") != std::string::npos, row.usageOnStdout) << shown << "\n" << run.out;
    }
}

TEST(HostInspect, OptionErrorsNameTheOption) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string message;  // expected on stderr
    };
    const std::string ppd = samplePath("SendFaxSample.ppd");
    // The copies rows test just outside both ends of 1 to 999, and "2x" shows that the whole word
    // has to be a number. In "1,,3" the empty middle part is quoted as "" in the message. A fax
    // option's value may not begin with "-", so that it cannot be taken for an option later.
    const std::vector<Row> rows = {
        {"value missing at the end", {"run", "--ppd"}, "option --ppd needs a value"},
        {"flag given a value", {"run", "--no-page-format=yes"}, "option --no-page-format takes no value"},
        {"unknown option", {"run", "--frobnicate"}, "unknown option --frobnicate"},
        {"second script", {"run", "a.pdescript", "b.pdescript"}, "only one script can be run"},
        {"inspect without its PPD", {"inspect", "--settings", "x.plist"}, "needs --ppd FILE"},
        {"inspect given a script", {"inspect", "--ppd", ppd, "a.pdescript"}, "unexpected argument a.pdescript"},
        {"no copies", {"run", "--copies", "0"}, "--copies: \"0\" is not a number of copies from 1 to 999"},
        {"too many copies", {"run", "--copies=1000"}, "--copies: \"1000\" is not a number of copies"},
        {"copies not a number", {"run", "--copies", "2x"}, "--copies: \"2x\" is not a number of copies"},
        {"range backwards", {"run", "--page-ranges", "5-2"}, "--page-ranges: \"5-2\" is not a page range: the range"},
        {"page zero", {"run", "--page-ranges", "0-3"}, "pages are counted from 1"},
        {"range with a word", {"run", "--page-ranges", "1,two"}, "\"two\" is neither a page nor a range N-M"},
        {"empty range part", {"run", "--page-ranges", "1,,3"}, "\"\" is neither a page nor a range N-M"},
        {"open range", {"run", "--page-ranges", "3-"}, "\"3-\" is neither a page nor a range N-M"},
        {"fax option without a value",
         {"run", "--fax-option", "cover-sheet"},
         "--fax-option: cover-sheet: expected NAME=VALUE"},
        {"unknown fax option", {"run", "--fax-option", "retries=2"}, "--fax-option: retries=2: not a fax option"},
        {"fax option out of range",
         {"run", "--fax-option", "number-of-retries=99"},
         "--fax-option: number-of-retries=99: expected a whole number from 0 to 20"},
        {"fax option read as an option",
         {"run", "--fax-option", "cover-sheet-from=-oroot"},
         "--fax-option: cover-sheet-from=-oroot: begins with \"-\""},
    };
    for (const auto& row : rows) {
        HostRun run = runRaw(row.args);
        EXPECT_EQ(run.exitCode, 1) << row.name << "\n" << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos)
            << row.name << ": got\n"
            << run.err << "expected a line with \"" << row.message << "\"";
    }
}

TEST(HostInspect, InlineOptionValuesAreRead) {
    // The second argument joins two string literals, so SF_TEST_BUNDLE_DIR has to be a literal
    // itself. Both options are given as --name=value, and finding the A3 ink model in the report
    // proves that the PPD after the equals sign was really read.
    HostRun run = runRaw({"inspect", "--ppd=" + samplePath("SendFaxA3Ink.ppd"), "--bundle=" SF_TEST_BUNDLE_DIR});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("A3 ink model"), std::string::npos) << "got\n" << run.out << "expected the A3 ink PPD read";
}

// Pages as people type them come out written plainly; each refusal says why.
TEST(HostJobOptions, PageRangesAreReadAsTyped) {
    struct Row {
        const char* typed;
        std::optional<std::string> read;  ///< none: refused
    };
    // Blanks are dropped and a range of one page shrinks to that page, so "3-3" reads as "3". One
    // bad part refuses the whole text, as in "4,3-1". A sign is not part of a page number, and
    // 99999999999 is refused as it is larger than a 32-bit number can hold.
    const Row rows[] = {
        {"1-3,5", "1-3,5"},
        {" 2 - 4 , 7 ", "2-4,7"},
        {"3-3", "3"},
        {"10", "10"},
        {"", std::nullopt},
        {"-3", std::nullopt},
        {"1-2-3", std::nullopt},
        {"4,3-1", std::nullopt},
        {"+2", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const Row& row : rows) {
        // New for each row, so that a message left by one refusal cannot be mistaken for an error
        // of the next row.
        std::string error;
        std::optional<std::string> read = HostParsePageRanges(row.typed, &error);
        EXPECT_EQ(read, row.read) << "typed \"" << row.typed << "\"; the error was " << error;
        // The message and the result must agree: a text that was read leaves the error empty, and
        // a refused one always gives a reason.
        EXPECT_EQ(error.empty(), row.read.has_value()) << "typed \"" << row.typed << "\": " << error;
    }
}

}  // namespace
