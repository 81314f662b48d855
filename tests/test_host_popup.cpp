// End-to-end tests of the output popup and the paper checks through the scripted Print dialog (pdehost run):
// switching to fax, a switch the host refuses, paper changes while fax is chosen, and the special PPDs.
#include <gtest/gtest.h>

#include <sstream>

#include "support/HostRunner.h"

namespace {

using nlohmann::json;

/// Runs `script` on the sample PPD `ppd` and checks that every line was taken.
HostRun run(const std::string& script, const std::string& ppd, std::vector<std::string> extra = {}) {
    // The PPD always comes first and the extra options follow it, so a test passes only what
    // differs from a plain run on that PPD.
    std::vector<std::string> args = {"--ppd", samplePath(ppd)};
    args.insert(args.end(), extra.begin(), extra.end());
    HostRun r = runHost(script, args);
    // The checks in this helper are EXPECT ones because the ASSERT macros return without a value
    // and do not compile in a function that returns a HostRun. A failed run is therefore still
    // handed back, and the test goes on with it.
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_TRUE(r.errors().empty()) << "got error lines, expected every line taken:\n" << r.out;
    std::istringstream lines(script);
    std::size_t commands = 0, answered = 0;
    // Counts the lines that should be answered: blank lines and lines with # in the first column
    // are left out. A # after a space would count as a command.
    for (std::string l; std::getline(lines, l);)
        if (!l.empty() && l[0] != '#') ++commands;
    // The output also holds lines that answer no command, such as the host's refusals; only those
    // with a cmd key are counted against the script.
    for (const auto& l : r.lines) {
        if (!l.contains("cmd")) continue;
        ++answered;
        EXPECT_FALSE(l.contains("error")) << l.dump();
    }
    // Catches a line dropped without an error, or a run that stopped early, which the checks for
    // errors alone would pass. For kOpen with "state" added, four commands need four answers.
    EXPECT_EQ(answered, commands) << "got " << answered << " answers, expected one a command in:\n" << r.out;
    return r;
}

/// The `n`th (from 0) run of command `verb`; an empty step, and a failure, when it ran fewer times.
HostStep stepOf(const HostRun& r, const std::string& verb, std::size_t n = 0) {
    // An index past the last run is recorded as a failure and answered with an empty step instead
    // of being read out of bounds. That failure matters: a test that only expects no alerts or no
    // host lines would pass on an empty step.
    const auto steps = r.steps(verb);
    EXPECT_LT(n, steps.size()) << "got " << steps.size() << " runs of " << verb << ", expected at least " << n + 1
                               << " in:\n"
                               << r.out;
    return n < steps.size() ? steps[n] : HostStep{};
}

/// The answer of the `n`th (from 0) run of command `verb`, as stepOf finds it.
json answerOf(const HostRun& r, const std::string& verb, std::size_t n = 0) { return stepOf(r, verb, n).answer; }

// The usual start of a script. It holds one run each of open, view and show and no state or
// output, so a test's own state and output commands count from 0.
const std::string kOpen = "open\nview\nshow\n";

/// The fax controls that follow the popup, each enabled or not, from a state answer.
void expectFaxControls(const json& state, bool on, const std::string& context) {
    // The Add and Delete buttons are left out because the output alone does not decide them:
    // Delete stays off on fax while the list is empty, and Add is checked with a number in the
    // field.
    for (const char* key : {"textBox", "addressBookButton", "tabelView", "dialstrictButton", "dialStrictEditCtrl",
                            "inputNumberTitle", "destinationTitle", "dailaStrictTitle"})
        EXPECT_EQ(state["controls"][key]["enabled"], on) << context << ": " << key;
}

json popupOf(const json& state) { return state["controls"]["outputPopup"]; }

TEST(HostPopup, SwitchToFaxIsMarkedAndEnablesTheFaxControls) {
    auto r = run(kOpen + "state\noutput 1\nstate\nsummary\n", "SendFaxSample.ppd");
    const json before = answerOf(r, "state", 0);
    EXPECT_EQ(before["panel"]["outputBin"], 0);
    expectFaxControls(before, false, "printer at first");
    // Must stay a copy: popupOf returns a temporary, and a reference into it would dangle after
    // this line.
    auto items = popupOf(before)["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["choice"], "Printer");
    EXPECT_EQ(items[1]["choice"], "FAX");

    const HostStep output = stepOf(r, "output");
    EXPECT_EQ(output.answer["taken"], true);
    EXPECT_TRUE(output.alerts.empty());
    // An accepted switch leaves no host line, while a refused one leaves a line with the option
    // and choice, so the tests tell the two apart by this list.
    EXPECT_TRUE(output.hostLines.empty()) << "the host accepted without a word";
    const json after = answerOf(r, "state", 1);
    EXPECT_EQ(after["panel"]["outputBin"], 1);
    EXPECT_EQ(popupOf(after)["selected"], 1);
    expectFaxControls(after, true, "after fax");
    EXPECT_EQ(after["controls"]["deleteButton"]["enabled"], false) << "the list is empty";
    EXPECT_EQ(answerOf(r, "summary")["result"].size(), 1u);
}

TEST(HostPopup, ConstrainedSwitchIsRefusedNamingTheConflict) {
    // The first switch meets the media type the PPD starts with, since nothing is marked before
    // it. Marking Plain removes the conflict, so the same command then goes through. Output 0 and
    // state 0 belong to the refusal, output 1 and state 1 to the retry.
    auto r = run(kOpen + "output 1\nstate\nmark MediaType Plain\noutput 1\nstate\n", "SendFaxConstrained.ppd");
    const HostStep refused = stepOf(r, "output", 0);
    ASSERT_EQ(refused.hostLines.size(), 1u);
    const json& line = refused.hostLines[0];
    EXPECT_EQ(line["host"], "refused");
    EXPECT_EQ(line["option"], "QVOutput");
    EXPECT_EQ(line["choice"], "FAX");
    EXPECT_EQ(line["conflict"]["option"], "MediaType");
    EXPECT_EQ(line["conflict"]["choice"], "Transparency");
    EXPECT_TRUE(refused.alerts.empty()) << "a refusal shows nothing of the panel's own";

    // A refusal has to undo both the panel's own outputBin and the popup's selected item, or the
    // two would disagree about the output.
    const json back = answerOf(r, "state", 0);
    EXPECT_EQ(back["panel"]["outputBin"], 0);
    EXPECT_EQ(popupOf(back)["selected"], 0);
    expectFaxControls(back, false, "back on the printer");

    EXPECT_TRUE(stepOf(r, "output", 1).hostLines.empty()) << "without the conflict the switch goes through";
    EXPECT_EQ(answerOf(r, "state", 1)["panel"]["outputBin"], 1);
    expectFaxControls(answerOf(r, "state", 1), true, "fax after the media change");
}

TEST(HostPopup, RefusingHostKeepsTheLastAcceptedOutput) {
    // The fax switch is accepted before "host refuse" takes effect, so only the way back to the
    // printer is refused. The output to return to is then 1; a panel that fell back to item 0 on
    // each refusal would pass the constrained test but fail here.
    auto r = run(kOpen + "output 1\nhost refuse\noutput 0\nstate\n", "SendFaxSample.ppd");
    const HostStep back = stepOf(r, "output", 1);
    ASSERT_EQ(back.hostLines.size(), 1u);
    EXPECT_EQ(back.hostLines[0]["choice"], "Printer");
    const json state = answerOf(r, "state");
    EXPECT_EQ(state["panel"]["outputBin"], 1);
    EXPECT_EQ(popupOf(state)["selected"], 1);
    expectFaxControls(state, true, "still fax");
}

TEST(HostPopup, RefusedSwitchToPrinterLeavesAddToTheTypedNumber) {
    // The number is typed before the refused switch, so Add must come out of the round trip to the
    // printer and back still enabled.
    auto r = run(kOpen + "output 1\ntype number 0311\nhost refuse\noutput 0\nstate\n", "SendFaxSample.ppd");
    const json state = answerOf(r, "state");
    EXPECT_EQ(state["panel"]["outputBin"], 1);
    EXPECT_EQ(state["controls"]["addButton"]["enabled"], true)
        << "got " << state["controls"]["addButton"].dump() << ", expected Add enabled with 0311 in the field";
}

TEST(HostPopup, ShowingBeforeTheViewStillGivesAWorkingPopup) {
    // Does not use kOpen, as the order is the point: the first show comes before the view is
    // loaded, and the popup has to be filled by the second.
    auto r = run("open\nshow\nview\nshow\noutput 1\nstate\n", "SendFaxSample.ppd");
    EXPECT_EQ(r.steps("show").size(), 2u);
    const json state = answerOf(r, "state");
    auto items = popupOf(state)["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]["choice"], "FAX") << "got " << items[1].dump();
    EXPECT_EQ(state["panel"]["outputBin"], 1) << "the fax pick was submitted and taken";
    expectFaxControls(state, true, "fax after the late view");
}

TEST(HostPopup, PaperChangeWhileFaxIsChosenWarnsAtOnce) {
    // Three papers in turn while fax stays chosen: one too large, one that fits, one too large
    // again. The fitting one in the middle shows that a warning belongs to its own change and does
    // not carry over.
    auto r = run(kOpen + "output 1\npaper Tabloid\npaper Legal\npaper 613 792\nstate\n", "SendFaxSample.ppd");
    const HostStep tabloid = stepOf(r, "paper", 0);
    ASSERT_EQ(tabloid.alerts.size(), 1u) << "Tabloid on a standard model";
    EXPECT_EQ(tabloid.alerts[0]["main"], "PaperSizeMainAlert");
    EXPECT_EQ(tabloid.alerts[0]["sub"], "PaperSizeAlert");
    EXPECT_TRUE(stepOf(r, "paper", 1).alerts.empty()) << "Legal fits";
    // Letter and Legal are 612 points wide, so 613 is one point too many, and the limit is tested
    // right at its edge with a custom size.
    ASSERT_EQ(stepOf(r, "paper", 2).alerts.size(), 1u) << "613 points wide";
    const json state = answerOf(r, "state");
    EXPECT_EQ(state["panel"]["outputBin"], 1) << "the output stays fax";
    EXPECT_EQ(state["panel"]["paperFlag"], 1);
}

TEST(HostPopup, PaperChangeOnPrinterIsSilentButRefusesTheNextSwitch) {
    // The same paper as in the fax test, but chosen first: the check waits until fax is picked,
    // and then the panel's alert comes with the popup put back on the printer.
    auto r = run(kOpen + "paper Tabloid\noutput 1\nstate\n", "SendFaxSample.ppd");
    EXPECT_TRUE(stepOf(r, "paper").alerts.empty());
    const HostStep output = stepOf(r, "output");
    ASSERT_EQ(output.alerts.size(), 1u);
    EXPECT_EQ(output.alerts[0]["sub"], "PaperSizeAlert");
    const json state = answerOf(r, "state");
    EXPECT_EQ(state["panel"]["outputBin"], 0);
    EXPECT_EQ(popupOf(state)["selected"], 0);
    expectFaxControls(state, false, "sent back to the printer");
}

TEST(HostPopup, A3InkModelRefusesFullBleedAndOversizePaper) {
    // A3 is about 842 by 1191 points, so the last paper is one point too wide. Tabloid, 792 by
    // 1224, is taller than A3 and still fits.
    auto r =
        run(kOpen + "output 1\npaper QvA3\npaper A3.Fullbleed\npaper Tabloid\npaper 843 1191\n", "SendFaxA3Ink.ppd");
    EXPECT_TRUE(stepOf(r, "paper", 0).alerts.empty()) << "A3 fits an A3 ink model";
    const HostStep fullBleed = stepOf(r, "paper", 1);
    ASSERT_EQ(fullBleed.alerts.size(), 1u);
    EXPECT_EQ(fullBleed.alerts[0]["sub"], "PaperSizeA3Alert");
    EXPECT_TRUE(stepOf(r, "paper", 2).alerts.empty()) << "Tabloid fits";
    const HostStep oversize = stepOf(r, "paper", 3);
    ASSERT_EQ(oversize.alerts.size(), 1u);
    EXPECT_EQ(oversize.alerts[0]["sub"], "PaperSizeA3Alert");
}

TEST(HostPopup, FaxOnlyPrinterOffersOnlyFax) {
    auto r = run(kOpen + "state\n", "SendFaxOnly.ppd");
    const json state = answerOf(r, "state");
    auto popup = popupOf(state);
    // The printer item is hidden, not removed, so fax keeps index 1 and the popup's selection
    // still equals outputBin. The script has no output command: fax is chosen from the start.
    EXPECT_EQ(popup["items"][0]["hidden"], true);
    EXPECT_EQ(popup["items"][1]["hidden"], false);
    EXPECT_EQ(popup["selected"], 1);
    EXPECT_EQ(state["panel"]["outputBin"], 1);
    expectFaxControls(state, true, "fax only");
}

TEST(HostPopup, OneChoiceFaxItemSubmitsNothing) {
    auto r = run(kOpen + "output 1\nstate\n", "SendFaxOneChoice.ppd");
    EXPECT_TRUE(stepOf(r, "output").hostLines.empty()) << "nothing reached the host";
    const json state = answerOf(r, "state");
    // No host line alone would also fit an accepted switch. The item's null choice and the return
    // to item 0 below show that there was nothing to submit.
    EXPECT_TRUE(popupOf(state)["items"][1]["choice"].is_null());
    EXPECT_EQ(popupOf(state)["selected"], 0);
    EXPECT_EQ(state["panel"]["outputBin"], 0);
    expectFaxControls(state, false, "back on the printer");
}

TEST(HostPopup, ThreeChoicesKeepTwoItems) {
    // The PPD's third choice gets no item of its own, and item 1 still switches to fax.
    auto r = run(kOpen + "state\noutput 1\nstate\n", "SendFaxThreeChoices.ppd");
    EXPECT_EQ(popupOf(answerOf(r, "state", 0))["items"].size(), 2u);
    EXPECT_EQ(answerOf(r, "state", 1)["panel"]["outputBin"], 1);
}

TEST(HostPopup, MarkByAnotherPanelMovesOutputBinAndThePopupOnTheNextShow) {
    // The mark changes the option without going through the popup. State 0 is taken before the
    // panel is shown again and has outputBin at 1 with the popup still on 0; state 1, after hide
    // and show, has both at 1. The fax controls are checked only then.
    auto r = run(kOpen + "mark QVOutput FAX\nstate\nhide\nshow\nstate\n", "SendFaxSample.ppd");
    const json marked = answerOf(r, "state", 0);
    EXPECT_EQ(marked["panel"]["outputBin"], 1);
    EXPECT_EQ(popupOf(marked)["selected"], 0) << "the popup waits for the next update";
    const json shown = answerOf(r, "state", 1);
    EXPECT_EQ(popupOf(shown)["selected"], 1);
    expectFaxControls(shown, true, "shown again on fax");
}

}  // namespace
