// End-to-end tests of the output popup and the paper checks through the scripted Print dialog (pdehost run):
// switching to fax, a switch the host refuses, paper changes while fax is chosen, and the special PPDs.
#include <gtest/gtest.h>

#include <sstream>

#include "support/HostRunner.h"

namespace {

using nlohmann::json;

/// One command of a run: its answer line and the alert and host lines written while it ran.
struct Step {
    json answer;
    std::vector<json> alerts;
    std::vector<json> hostLines;
};

/// The run's lines grouped by command, in script order.
std::vector<Step> stepsOf(const HostRun& run) {
    std::vector<Step> steps;
    Step pending;
    for (const auto& line : run.lines) {
        if (line.contains("alert")) {
            pending.alerts.push_back(line["alert"]);
        } else if (line.contains("host")) {
            pending.hostLines.push_back(line);
        } else {
            pending.answer = line;
            steps.push_back(pending);
            pending = Step{};
        }
    }
    return steps;
}

/// Runs `script` on the sample PPD `ppd` and checks that every line was taken.
std::vector<Step> run(const std::string& script, const std::string& ppd, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--ppd", samplePath(ppd)};
    args.insert(args.end(), extra.begin(), extra.end());
    HostRun r = runHost(script, args);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    auto steps = stepsOf(r);
    std::istringstream lines(script);
    std::size_t commands = 0;
    for (std::string l; std::getline(lines, l);)
        if (!l.empty() && l[0] != '#') ++commands;
    EXPECT_EQ(steps.size(), commands) << r.out;
    for (const auto& s : steps) EXPECT_FALSE(s.answer.contains("error")) << s.answer.dump();
    return steps;
}

const std::string kOpen = "open\nview\nshow\n";
constexpr std::size_t kOpened = 3;  // steps taken by kOpen

/// The fax controls that follow the popup, each enabled or not, from a state answer.
void expectFaxControls(const json& state, bool on, const std::string& context) {
    for (const char* key : {"textBox", "addressBookButton", "tabelView", "dialstrictButton", "dialStrictEditCtrl",
                            "inputNumberTitle", "destinationTitle", "dailaStrictTitle"})
        EXPECT_EQ(state["controls"][key]["enabled"], on) << context << ": " << key;
}

json popupOf(const json& state) { return state["controls"]["outputPopup"]; }

TEST(HostPopup, SwitchToFaxIsMarkedAndEnablesTheFaxControls) {
    auto s = run(kOpen + "state\noutput 1\nstate\nsummary\n", "SendFaxSample.ppd");
    ASSERT_EQ(s.size(), kOpened + 4);
    const json& before = s[kOpened].answer;
    EXPECT_EQ(before["panel"]["outputBin"], 0);
    expectFaxControls(before, false, "printer at first");
    auto items = popupOf(before)["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]["choice"], "Printer");
    EXPECT_EQ(items[1]["choice"], "FAX");

    EXPECT_EQ(s[kOpened + 1].answer["taken"], true);
    EXPECT_TRUE(s[kOpened + 1].alerts.empty());
    EXPECT_TRUE(s[kOpened + 1].hostLines.empty()) << "the host accepted without a word";
    const json& after = s[kOpened + 2].answer;
    EXPECT_EQ(after["panel"]["outputBin"], 1);
    EXPECT_EQ(popupOf(after)["selected"], 1);
    expectFaxControls(after, true, "after fax");
    EXPECT_EQ(after["controls"]["deleteButton"]["enabled"], false) << "the list is empty";
    EXPECT_EQ(s[kOpened + 3].answer["result"].size(), 1u);
}

TEST(HostPopup, ConstrainedSwitchIsRefusedNamingTheConflict) {
    auto s = run(kOpen + "output 1\nstate\nmark MediaType Plain\noutput 1\nstate\n", "SendFaxConstrained.ppd");
    ASSERT_EQ(s.size(), kOpened + 5);
    const Step& refused = s[kOpened];
    ASSERT_EQ(refused.hostLines.size(), 1u);
    const json& line = refused.hostLines[0];
    EXPECT_EQ(line["host"], "refused");
    EXPECT_EQ(line["option"], "QVOutput");
    EXPECT_EQ(line["choice"], "FAX");
    EXPECT_EQ(line["conflict"]["option"], "MediaType");
    EXPECT_EQ(line["conflict"]["choice"], "Transparency");
    EXPECT_TRUE(refused.alerts.empty()) << "a refusal shows nothing of the panel's own";

    const json& back = s[kOpened + 1].answer;
    EXPECT_EQ(back["panel"]["outputBin"], 0);
    EXPECT_EQ(popupOf(back)["selected"], 0);
    expectFaxControls(back, false, "back on the printer");

    EXPECT_TRUE(s[kOpened + 3].hostLines.empty()) << "without the conflict the switch goes through";
    EXPECT_EQ(s[kOpened + 4].answer["panel"]["outputBin"], 1);
    expectFaxControls(s[kOpened + 4].answer, true, "fax after the media change");
}

TEST(HostPopup, RefusingHostKeepsTheLastAcceptedOutput) {
    auto s = run(kOpen + "output 1\nhost refuse\noutput 0\nstate\n", "SendFaxSample.ppd");
    ASSERT_EQ(s.size(), kOpened + 4);
    ASSERT_EQ(s[kOpened + 2].hostLines.size(), 1u);
    EXPECT_EQ(s[kOpened + 2].hostLines[0]["choice"], "Printer");
    const json& state = s[kOpened + 3].answer;
    EXPECT_EQ(state["panel"]["outputBin"], 1);
    EXPECT_EQ(popupOf(state)["selected"], 1);
    expectFaxControls(state, true, "still fax");
}

TEST(HostPopup, RefusedSwitchToPrinterLeavesAddToTheTypedNumber) {
    auto s = run(kOpen + "output 1\ntype number 0311\nhost refuse\noutput 0\nstate\n", "SendFaxSample.ppd");
    ASSERT_EQ(s.size(), kOpened + 5);
    const json& state = s[kOpened + 4].answer;
    EXPECT_EQ(state["panel"]["outputBin"], 1);
    EXPECT_EQ(state["controls"]["addButton"]["enabled"], true)
        << "got " << state["controls"]["addButton"].dump() << ", expected Add enabled with 0311 in the field";
}

TEST(HostPopup, ShowingBeforeTheViewStillGivesAWorkingPopup) {
    auto s = run("open\nshow\nview\nshow\noutput 1\nstate\n", "SendFaxSample.ppd");
    ASSERT_EQ(s.size(), 6u);
    const json& state = s[5].answer;
    auto items = popupOf(state)["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]["choice"], "FAX") << "got " << items[1].dump();
    EXPECT_EQ(state["panel"]["outputBin"], 1) << "the fax pick was submitted and taken";
    expectFaxControls(state, true, "fax after the late view");
}

TEST(HostPopup, PaperChangeWhileFaxIsChosenWarnsAtOnce) {
    auto s = run(kOpen + "output 1\npaper Tabloid\npaper Legal\npaper 613 792\nstate\n", "SendFaxSample.ppd");
    ASSERT_EQ(s.size(), kOpened + 5);
    ASSERT_EQ(s[kOpened + 1].alerts.size(), 1u) << "Tabloid on a standard model";
    EXPECT_EQ(s[kOpened + 1].alerts[0]["main"], "PaperSizeMainAlert");
    EXPECT_EQ(s[kOpened + 1].alerts[0]["sub"], "PaperSizeAlert");
    EXPECT_TRUE(s[kOpened + 2].alerts.empty()) << "Legal fits";
    ASSERT_EQ(s[kOpened + 3].alerts.size(), 1u) << "613 points wide";
    const json& state = s[kOpened + 4].answer;
    EXPECT_EQ(state["panel"]["outputBin"], 1) << "the output stays fax";
    EXPECT_EQ(state["panel"]["paperFlag"], 1);
}

TEST(HostPopup, PaperChangeOnPrinterIsSilentButRefusesTheNextSwitch) {
    auto s = run(kOpen + "paper Tabloid\noutput 1\nstate\n", "SendFaxSample.ppd");
    ASSERT_EQ(s.size(), kOpened + 3);
    EXPECT_TRUE(s[kOpened].alerts.empty());
    ASSERT_EQ(s[kOpened + 1].alerts.size(), 1u);
    EXPECT_EQ(s[kOpened + 1].alerts[0]["sub"], "PaperSizeAlert");
    const json& state = s[kOpened + 2].answer;
    EXPECT_EQ(state["panel"]["outputBin"], 0);
    EXPECT_EQ(popupOf(state)["selected"], 0);
    expectFaxControls(state, false, "sent back to the printer");
}

TEST(HostPopup, A3InkModelRefusesFullBleedAndOversizePaper) {
    auto s =
        run(kOpen + "output 1\npaper QvA3\npaper A3.Fullbleed\npaper Tabloid\npaper 843 1191\n", "SendFaxA3Ink.ppd");
    ASSERT_EQ(s.size(), kOpened + 5);
    EXPECT_TRUE(s[kOpened + 1].alerts.empty()) << "A3 fits an A3 ink model";
    ASSERT_EQ(s[kOpened + 2].alerts.size(), 1u);
    EXPECT_EQ(s[kOpened + 2].alerts[0]["sub"], "PaperSizeA3Alert");
    EXPECT_TRUE(s[kOpened + 3].alerts.empty()) << "Tabloid fits";
    ASSERT_EQ(s[kOpened + 4].alerts.size(), 1u);
    EXPECT_EQ(s[kOpened + 4].alerts[0]["sub"], "PaperSizeA3Alert");
}

TEST(HostPopup, FaxOnlyPrinterOffersOnlyFax) {
    auto s = run(kOpen + "state\n", "SendFaxOnly.ppd");
    ASSERT_EQ(s.size(), kOpened + 1);
    const json& state = s[kOpened].answer;
    auto popup = popupOf(state);
    EXPECT_EQ(popup["items"][0]["hidden"], true);
    EXPECT_EQ(popup["items"][1]["hidden"], false);
    EXPECT_EQ(popup["selected"], 1);
    EXPECT_EQ(state["panel"]["outputBin"], 1);
    expectFaxControls(state, true, "fax only");
}

TEST(HostPopup, OneChoiceFaxItemSubmitsNothing) {
    auto s = run(kOpen + "output 1\nstate\n", "SendFaxOneChoice.ppd");
    ASSERT_EQ(s.size(), kOpened + 2);
    EXPECT_TRUE(s[kOpened].hostLines.empty()) << "nothing reached the host";
    const json& state = s[kOpened + 1].answer;
    EXPECT_TRUE(popupOf(state)["items"][1]["choice"].is_null());
    EXPECT_EQ(popupOf(state)["selected"], 0);
    EXPECT_EQ(state["panel"]["outputBin"], 0);
    expectFaxControls(state, false, "back on the printer");
}

TEST(HostPopup, ThreeChoicesKeepTwoItems) {
    auto s = run(kOpen + "state\noutput 1\nstate\n", "SendFaxThreeChoices.ppd");
    ASSERT_EQ(s.size(), kOpened + 3);
    EXPECT_EQ(popupOf(s[kOpened].answer)["items"].size(), 2u);
    EXPECT_EQ(s[kOpened + 2].answer["panel"]["outputBin"], 1);
}

TEST(HostPopup, MarkByAnotherPanelMovesOutputBinAndThePopupOnTheNextShow) {
    auto s = run(kOpen + "mark QVOutput FAX\nstate\nhide\nshow\nstate\n", "SendFaxSample.ppd");
    ASSERT_EQ(s.size(), kOpened + 5);
    const json& marked = s[kOpened + 1].answer;
    EXPECT_EQ(marked["panel"]["outputBin"], 1);
    EXPECT_EQ(popupOf(marked)["selected"], 0) << "the popup waits for the next update";
    const json& shown = s[kOpened + 4].answer;
    EXPECT_EQ(popupOf(shown)["selected"], 1);
    expectFaxControls(shown, true, "shown again on fax");
}

}  // namespace
