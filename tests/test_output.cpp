// Tests of the output popup: captions and items, the marked choice, the fax controls, a person's pick with the
// host's answer and the paper bits, the panel update, the list click and the host's change notice.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include "SendFaxPDETestPeer.h"
#include "plugin/SendFaxStrings.h"
#include "settings/FaxRecordAccess.h"
#include "support/ControlledPanel.h"
#include "support/FakeHost.h"
#include "support/SettingsFixture.h"
#include "support/TestPPD.h"

namespace {

// Builds a PPD in which only the QVOutput option departs from the test defaults. The choices are
// separated by blanks and their order sets their index, so in "Printer FAX" the fax is 1. The
// default may be empty or name no choice, which the tests use to start with nothing marked.
std::string ppdWith(const std::string& choices, const std::string& defaultChoice) {
    TestPPDOptions o;
    o.outputChoices = choices;
    o.outputDefault = defaultChoice;
    return makeTestPPD(o);
}

// The mode decides how the host answers a submitted choice: Accept and Refuse give a fixed answer,
// ByConstraints judges by the PPD's conflicts. Tests that need both answers change choiceMode on
// the returned host between picks.
std::shared_ptr<FakeHost> hostOn(const std::string& ppdText,
                                 FakeHost::ChoiceMode mode = FakeHost::ChoiceMode::ByConstraints) {
    auto host = std::make_shared<FakeHost>(ppdText);
    host->choiceMode = mode;
    return host;
}

/// The enabled state of every fax control (labels included), by name, for readable failures.
std::string faxControls(const SendFaxPDE& p) {
    // Dereferences the control without a test, so this helper is meant for a panel whose controls
    // exist. The panel made without controls in AbsentControlsAreSkipped must not be passed
    // through it.
    auto state = [](const std::shared_ptr<NSControl>& c) { return c->isEnabled() ? "on" : "off"; };
    return std::string("add=") + state(fieldsOf(p).addButton) + " number=" + state(fieldsOf(p).textBox) +
           " book=" + state(fieldsOf(p).addressBookButton) + " table=" + state(fieldsOf(p).tabelView) +
           " delete=" + state(fieldsOf(p).deleteButton) + " destLabel=" + state(fieldsOf(p).destinationTitle) +
           " verifyLabel=" + state(fieldsOf(p).dailaStrictTitle) +
           " numberLabel=" + state(fieldsOf(p).inputNumberTitle) + " restrict=" + state(fieldsOf(p).dialstrictButton) +
           " verify=" + state(fieldsOf(p).dialStrictEditCtrl);
}

/// Checks that the fax controls other than Add and Delete are all in state `on`, labels coloured to match.
void expectFaxControls(const ControlledPanel& shown, bool on, const std::string& context) {
    // Add and Delete stay out of this list because they follow more than the output: Add depends
    // on the typed numbers and Delete on the destination list. Tests that care about them check
    // them separately.
    const SendFaxPDE& p = *shown.panel;
    const std::shared_ptr<NSControl> controls[] = {fieldsOf(p).textBox,          fieldsOf(p).addressBookButton,
                                                   fieldsOf(p).tabelView,        fieldsOf(p).destinationTitle,
                                                   fieldsOf(p).dailaStrictTitle, fieldsOf(p).inputNumberTitle,
                                                   fieldsOf(p).dialstrictButton, fieldsOf(p).dialStrictEditCtrl};
    for (const auto& c : controls)
        EXPECT_EQ(c->isEnabled(), on) << context << ": got " << faxControls(p) << ", expected all "
                                      << (on ? "on" : "off");
    // The labels show their state by colour as well as by the enabled flag, so the two have to
    // change together; an enabled label in the disabled colour would mislead the person.
    const NSColor colour = on ? NSColor::selectedControlTextColor() : NSColor::disabledControlTextColor();
    for (const auto& label :
         {fieldsOf(p).destinationTitle, fieldsOf(p).dailaStrictTitle, fieldsOf(p).inputNumberTitle}) {
        EXPECT_EQ(label->textColor(), colour)
            << context << ": got " << label->textColor().name << ", expected " << colour.name;
        // Setting the colour alone does not put it on screen, so the label must also have been
        // asked to draw after the change.
        EXPECT_TRUE(shown.drawnAfterColourChange(label))
            << context << ": the label was not asked to draw its new colour";
    }
}

// ---- Captions and items ----

TEST(InitializePopup, SetsEveryCaptionAndBindsChoicesToItems) {
    // The first choice is called Normal here, not Printer, to show that the item's keyword is
    // taken from the PPD while its caption comes from the string table.
    ControlledPanel p(hostOn(ppdWith("Normal FAX", "Normal")));
    const SendFaxPDE& s = *p.panel;
    // The lookup keys are used letter for letter, with the leading blank and the spelling as they
    // stand, because a lookup with a tidied key would no longer be for the same entry. Only this
    // title gets a colon added.
    EXPECT_EQ(fieldsOf(s).outputTitle->stringValue(), SFLocalizedString(" QVOutput") + ":");
    EXPECT_EQ(fieldsOf(s).inputNumberTitle->stringValue(), SFLocalizedString(" Input Number"));
    EXPECT_EQ(fieldsOf(s).addButton->title(), SFLocalizedString(" Add Button"));
    EXPECT_EQ(fieldsOf(s).deleteButton->title(), SFLocalizedString(" Delete Button"));
    EXPECT_EQ(fieldsOf(s).addressBookButton->title(), SFLocalizedString(" Address Book Button"));
    EXPECT_EQ(fieldsOf(s).destinationTitle->stringValue(), SFLocalizedString(" Desination"));
    EXPECT_EQ(fieldsOf(s).dialstrictButton->title(), SFLocalizedString(" Dial_Restriction"));
    EXPECT_EQ(fieldsOf(s).dailaStrictTitle->stringValue(), SFLocalizedString(" Verify_Number"));
    EXPECT_EQ(fieldsOf(s).tabelView->tableColumns()[0]->headerCell()->stringValue(), SFLocalizedString(" Name Colum"));
    EXPECT_EQ(fieldsOf(s).tabelView->tableColumns()[1]->headerCell()->stringValue(), SFLocalizedString(" FAX Colum"));

    auto menu = fieldsOf(s).outputPopup->menu();
    ASSERT_EQ(menu->numberOfItems(), 2);
    EXPECT_EQ(menu->itemAtIndex(0)->title(), SFLocalizedString(" Printer"));
    EXPECT_EQ(menu->itemAtIndex(1)->title(), SFLocalizedString(" FAX"));
    // The keyword bound to the item, not its localized title, is what a later pick submits to the
    // host, so the popup works in any language.
    EXPECT_EQ(menu->itemAtIndex(0)->representedObject(), std::optional<std::string>("Normal"))
        << "the printer item carries whatever keyword the PPD gives its first choice";
    EXPECT_EQ(menu->itemAtIndex(1)->representedObject(), std::optional<std::string>("FAX"));
    EXPECT_TRUE(fieldsOf(s).popupInited);
}

// The panel has already been set up when ControlledPanel hands it over. The test then alters a
// caption, a bound keyword and the selection, three things a second set-up would overwrite, and
// expects the repeated call to leave them as they are.
TEST(InitializePopup, SecondCallChangesNothing) {
    ControlledPanel p(hostOn(makeTestPPD()));
    auto& s = *p.panel;
    fieldsOf(s).outputTitle->setStringValue("edited");
    fieldsOf(s).outputPopup->menu()->itemAtIndex(1)->setRepresentedObject("edited");
    fieldsOf(s).outputPopup->selectItemAtIndex(1);
    s.initializePopup();
    EXPECT_EQ(fieldsOf(s).outputTitle->stringValue(), "edited");
    EXPECT_EQ(fieldsOf(s).outputPopup->menu()->itemAtIndex(1)->representedObject(),
              std::optional<std::string>("edited"));
    EXPECT_EQ(fieldsOf(s).outputPopup->indexOfSelectedItem(), 1) << "the items were not rebuilt";
}

// The menu has two items however many choices the PPD offers. With one choice the second item
// carries no keyword, and a third choice gets no item. PickOneChoice and PickThreeChoices show
// what this means for a pick.
TEST(InitializePopup, OtherChoiceCountsKeepTwoItems) {
    struct Row {
        std::string choices;
        std::optional<std::string> item0, item1;
    };
    const Row rows[] = {
        {"Printer", "Printer", std::nullopt},
        {"Printer FAX Archive", "Printer", "FAX"},
    };
    for (const auto& row : rows) {
        ControlledPanel p(hostOn(ppdWith(row.choices, "Printer")));
        auto menu = fieldsOf(p.panel).outputPopup->menu();
        ASSERT_EQ(menu->numberOfItems(), 2) << row.choices;
        EXPECT_EQ(menu->itemAtIndex(0)->representedObject(), row.item0) << row.choices;
        EXPECT_EQ(menu->itemAtIndex(1)->representedObject(), row.item1) << row.choices;
    }
}

// ---- The marked choice ----

TEST(IndexOfMarkedOption, MarkedThenDefaultElseMinusOne) {
    // The method looks for the marked choice first, then for the PPD's default choice, and gives
    // -1 when neither leads to a position. With "Printer FAX", default Printer and FAX marked, the
    // answer is 1 and not 0, so the marking outranks the default.
    struct Row {
        const char* what;
        std::string choices, defaultChoice;
        const char* markFirst;  // choice marked before asking, or nullptr
        std::int32_t expected;
        // A host normally marks the defaults, which makes the default and the marking agree and
        // hides the fallback. Rows with false take that marking away, so a right answer can only
        // come from the default keyword.
        bool hostMarksDefaults = true;  // false: nothing is marked, so the default choice is the fallback
    };
    const Row rows[] = {
        {"default printer", "Printer FAX", "Printer", nullptr, 0},
        {"default fax", "Printer FAX", "FAX", nullptr, 1},
        {"fax marked over a printer default", "Printer FAX", "Printer", "FAX", 1},
        {"third choice marked", "Printer FAX Archive", "Printer", "Archive", 2},
        {"no default, nothing marked", "Printer FAX", "", nullptr, -1},
        {"default names no choice", "Printer FAX", "Missing", nullptr, -1},
        {"nothing marked: the default printer", "Printer FAX", "Printer", nullptr, 0, false},
        {"nothing marked: the default fax", "Printer FAX", "FAX", nullptr, 1, false},
        {"nothing marked: the default third choice", "Printer FAX Archive", "Archive", nullptr, 2, false},
        {"nothing marked, no default", "Printer FAX", "", nullptr, -1, false},
    };
    for (const auto& row : rows) {
        const std::string ppdText = ppdWith(row.choices, row.defaultChoice);
        ControlledPanel p(row.hostMarksDefaults ? hostOn(ppdText) : HostThatMarksNoDefaults(ppdText));
        if (!row.hostMarksDefaults) {
            // Proves the precondition of the fallback rows: if a choice were marked after all,
            // they would pass without reaching the fallback.
            ASSERT_EQ(p.host->markedChoice("QVOutput"), "") << row.what << ": the fixture marked a choice";
        }
        // QVOutput takes one choice at a time, so marking this one also unmarks the default the
        // host had marked.
        if (row.markFirst) ppdMarkOption(fieldsOf(p.panel).ppd, kQVOutputKeyword, row.markFirst);
        const std::int32_t got = p.panel->indexOfMarkedOption(fieldsOf(p.panel).outputOptions, kQVOutputKeyword);
        EXPECT_EQ(got, row.expected) << row.what << ": got " << got << ", expected " << row.expected;
    }
}

// A missing option, keyword or PPD gives -1, the same answer as nothing marked, so callers need no
// separate error case.
TEST(IndexOfMarkedOption, AbsentInputsGiveMinusOne) {
    ControlledPanel p(hostOn(makeTestPPD()));
    auto& s = *p.panel;
    EXPECT_EQ(s.indexOfMarkedOption(nullptr, kQVOutputKeyword), -1);
    EXPECT_EQ(s.indexOfMarkedOption(fieldsOf(s).outputOptions, nullptr), -1);
    // The keyword finds the marked output choice, but the option passed in is PageSize, whose list
    // does not hold that choice. The method must not answer with an index that belongs to another
    // list.
    EXPECT_EQ(s.indexOfMarkedOption(ppdFindOption(fieldsOf(s).ppd, "PageSize"), kQVOutputKeyword), -1)
        << "a marked choice of another option has no position in this one";
    // Cleared last, because the calls above still need the PPD to find their options.
    fieldsOf(s).ppd = nullptr;
    EXPECT_EQ(s.indexOfMarkedOption(fieldsOf(s).outputOptions, kQVOutputKeyword), -1);
}

// Only outputBin follows the marking here: it becomes 1 while the popup still shows item 0. Moving
// the popup is left to updateUI, so code that calls this alone must expect the two to differ until
// then.
TEST(SetPopupSetting, ReadsTheMarkingButLeavesThePopup) {
    ControlledPanel p(hostOn(makeTestPPD()));
    auto& s = *p.panel;
    ppdMarkOption(fieldsOf(s).ppd, kQVOutputKeyword, "FAX");
    s.setPopupSetting();
    EXPECT_EQ(fieldsOf(s).outputBin, 1);
    EXPECT_EQ(fieldsOf(s).outputPopup->indexOfSelectedItem(), 0);
}

// ---- The fax controls ----

TEST(EventFromPopup, PrinterDisablesEverything) {
    // The two records matter: with the fax output they would enable Delete, so Delete being off
    // here comes from the printer output and not from an empty list.
    ControlledPanel p(hostOn(makeTestPPD()));
    p.addRecords(2);
    p.panel->eventfromPopup(0);
    expectFaxControls(p, false, "index 0");
    EXPECT_FALSE(fieldsOf(p.panel).addButton->isEnabled());
    EXPECT_FALSE(fieldsOf(p.panel).deleteButton->isEnabled()) << "even with records";
}

// An index other than 0 enables the fax controls, and -1 counts as fax too. Delete is set from the
// list whatever it was before, so {1, 0, true, true, false} turns it off because there are no
// records. Add keeps the state it had, since only the text fields can tell whether it may be used.
TEST(EventFromPopup, OtherIndexesEnableAndLeaveAddAlone) {
    struct Row {
        std::int32_t index;
        int records;
        bool addBefore, deleteBefore;
        bool deleteAfter;
    };
    const Row rows[] = {
        {1, 0, false, false, false},  {1, 0, true, true, false},   // empty list: Delete off
        {1, 3, false, false, true},   {-1, 1, true, false, true},  // -1 acts like fax
        {-1, 0, false, false, false},
    };
    for (const auto& row : rows) {
        ControlledPanel p(hostOn(makeTestPPD()));
        auto& s = *p.panel;
        p.addRecords(row.records);
        // Starts with the controls off, so the call under test has to turn them on. Add and Delete
        // are set by hand afterwards because this call switches both off.
        s.eventfromPopup(0);
        fieldsOf(s).addButton->setEnabled(row.addBefore);
        fieldsOf(s).deleteButton->setEnabled(row.deleteBefore);
        s.eventfromPopup(row.index);
        std::string ctx = "index " + std::to_string(row.index) + " with " + std::to_string(row.records) + " records";
        expectFaxControls(p, true, ctx);
        EXPECT_EQ(fieldsOf(s).addButton->isEnabled(), row.addBefore) << ctx << ": Add is left to the number field";
        EXPECT_EQ(fieldsOf(s).deleteButton->isEnabled(), row.deleteAfter) << ctx;
    }
}

// This panel was created without its controls. The calls must pass over the missing ones without
// failing. That outputBin is still 0 after eventfromPopup(1) also shows that the method sets
// controls only and does not record the output.
TEST(EventFromPopup, AbsentControlsAreSkipped) {
    auto panel = std::make_shared<SendFaxPDE>();
    panel->eventfromPopup(0);
    panel->eventfromPopup(1);
    panel->textEnable(nullptr);
    panel->textDeEnable(nullptr);
    EXPECT_EQ(fieldsOf(panel).outputBin, 0);
}

// ---- A person picks an output ----

class Pick : public ::testing::Test {
protected:
    SendFaxPDE& s() { return *p.panel; }
    // Declared before the panel, so it is constructed first and destroyed last, and stays in place
    // for the panel's whole life. Swapping the two members would change that order.
    ScopedPresenter presenter;
    // The host accepts whatever is submitted, so these tests see the panel's own decisions. A test
    // that needs a refusal changes the mode on p.host.
    ControlledPanel p{hostOn(makeTestPPD(), FakeHost::ChoiceMode::Accept)};
};

// Follows an accepted pick through its stages: the bound keyword is submitted once, the host marks
// it, outputBin takes the new index and the controls change with it. Add is switched off
// beforehand so that any attempt to enable it would be seen.
TEST_F(Pick, FaxWithFaxablePaperIsSubmittedAndEnablesTheControls) {
    fieldsOf(s()).addButton->setEnabled(false);
    p.pick(1);
    ASSERT_EQ(p.host->submittedChoices.size(), 1u);
    EXPECT_EQ(p.host->submittedChoices[0], std::make_pair(std::string("QVOutput"), std::string("FAX")));
    EXPECT_EQ(fieldsOf(s()).outputBin, 1);
    EXPECT_EQ(p.host->markedChoice("QVOutput"), "FAX");
    expectFaxControls(p, true, "after fax");
    EXPECT_FALSE(fieldsOf(s()).addButton->isEnabled()) << "Add keeps its state";
    EXPECT_FALSE(fieldsOf(s()).deleteButton->isEnabled()) << "empty list";
    EXPECT_TRUE(presenter->alerts.empty());
}

TEST_F(Pick, FaxWithRecordsEnablesDelete) {
    // Added before the pick, because Delete is judged from the list at the moment the output
    // changes.
    p.addRecords(1);
    p.pick(1);
    EXPECT_TRUE(fieldsOf(s()).deleteButton->isEnabled());
}

// Add is turned on by hand after the fax pick, since picking the fax leaves it alone. The printer
// pick then has to switch off two buttons that were both usable.
TEST_F(Pick, PrinterDisablesAddAndDeleteEvenWithRecords) {
    p.addRecords(2);
    p.pick(1);
    fieldsOf(s()).addButton->setEnabled(true);
    p.pick(0);
    EXPECT_EQ(fieldsOf(s()).outputBin, 0);
    EXPECT_FALSE(fieldsOf(s()).addButton->isEnabled());
    EXPECT_FALSE(fieldsOf(s()).deleteButton->isEnabled());
    expectFaxControls(p, false, "after printer");
    EXPECT_EQ(p.host->submittedChoices.back().second, "Printer");
}

// Unfaxable paper turns a fax pick into a printer pick, with one alert saying why.
// paperFlagA3Model alone is no error and lets the fax through; together with paperFlagA3SizeError
// it gives the A3 message. When both size errors are set, the general message wins and only one
// alert appears.
TEST_F(Pick, PaperBitsSendTheOutputBackToThePrinter) {
    struct Row {
        std::int16_t flag;
        const char* message;  // expected sub key, nullptr for no alert
    };
    const Row rows[] = {
        {paperFlagSizeError, "PaperSizeAlert"},
        {paperFlagA3Model | paperFlagA3SizeError, "PaperSizeA3Alert"},
        {paperFlagSizeError | paperFlagA3SizeError, "PaperSizeAlert"},  // the size error is tested first
        {paperFlagA3Model, nullptr},
    };
    for (const auto& row : rows) {
        // Each row gets a fresh panel with an empty submission record. The presenter is shared by
        // the rows, so its alerts have to be cleared by hand on the next line.
        ControlledPanel q(hostOn(makeTestPPD(), FakeHost::ChoiceMode::Accept));
        presenter->alerts.clear();
        fieldsOf(q.panel).paperFlag = row.flag;
        q.addRecords(1);
        q.pick(1);
        std::string ctx = "paperFlag " + std::to_string(row.flag);
        // One submission, not two: the paper is judged before the host is asked, so on an error
        // the only choice the host sees is Printer and the fax is never submitted.
        ASSERT_EQ(q.host->submittedChoices.size(), 1u) << ctx;
        if (!row.message) {
            EXPECT_TRUE(presenter->alerts.empty()) << ctx;
            EXPECT_EQ(q.host->submittedChoices[0].second, "FAX") << ctx;
            EXPECT_EQ(fieldsOf(q.panel).outputBin, 1) << ctx;
            continue;
        }
        ASSERT_EQ(presenter->alerts.size(), 1u) << ctx;
        EXPECT_EQ(presenter->alerts[0].title, SFLocalizedString("PaperSizeMainAlert")) << ctx;
        EXPECT_EQ(presenter->alerts[0].message, SFLocalizedString(row.message)) << ctx;
        EXPECT_EQ(q.host->submittedChoices[0].second, "Printer") << ctx << ": the printer choice is submitted again";
        EXPECT_EQ(fieldsOf(q.panel).outputPopup->indexOfSelectedItem(), 0) << ctx;
        EXPECT_EQ(fieldsOf(q.panel).outputBin, 0) << ctx;
        expectFaxControls(q, false, ctx);
        EXPECT_FALSE(fieldsOf(q.panel).addButton->isEnabled()) << ctx;
        EXPECT_FALSE(fieldsOf(q.panel).deleteButton->isEnabled()) << ctx;
    }
}

// Picking the item that is already selected is not filtered out. Anything that counts submissions
// has to expect a repeat.
TEST_F(Pick, SameItemTwiceSubmitsTwice) {
    p.pick(1);
    p.pick(1);
    ASSERT_EQ(p.host->submittedChoices.size(), 2u);
    EXPECT_EQ(p.host->submittedChoices[1].second, "FAX");
    EXPECT_EQ(fieldsOf(s()).outputBin, 1);
}

// outputBin holds the last output the host accepted, and a refusal uses it to restore the popup
// and the controls. Both directions are tried on one panel: the printer refused while on fax
// returns to 1, then, after an accepted printer pick, the fax refused returns to 0.
TEST_F(Pick, RefusedChoiceReturnsPopupAndControlsToTheLastAcceptedOutput) {
    p.pick(1);
    ASSERT_EQ(fieldsOf(s()).outputBin, 1);
    p.host->choiceMode = FakeHost::ChoiceMode::Refuse;

    p.pick(0);
    EXPECT_EQ(fieldsOf(s()).outputBin, 1);
    EXPECT_EQ(fieldsOf(s()).outputPopup->indexOfSelectedItem(), 1);
    expectFaxControls(p, true, "printer refused, back on fax");
    EXPECT_EQ(p.host->markedChoice("QVOutput"), "FAX");

    p.host->choiceMode = FakeHost::ChoiceMode::Accept;
    p.pick(0);
    p.host->choiceMode = FakeHost::ChoiceMode::Refuse;
    p.pick(1);
    EXPECT_EQ(fieldsOf(s()).outputBin, 0);
    EXPECT_EQ(fieldsOf(s()).outputPopup->indexOfSelectedItem(), 0);
    expectFaxControls(p, false, "fax refused, back on printer");
    EXPECT_TRUE(presenter->alerts.empty()) << "a refusal shows nothing of the panel's own";
}

// eventfromPopup(0) switches Add off, while eventfromPopup(1) leaves it alone, so returning to the
// fax after a refused printer pick needs Add judged again from the fields. The restricted row with
// an empty verify field shows that it is a fresh judgement and not simply turned on.
TEST(PickRefused, AddFollowsTheFieldsAgainOnTheOutputKept) {
    struct Row {
        const char* name;
        bool restricted;
        const char* number;
        const char* verify;
        bool addAfter;
    };
    const Row rows[] = {
        {"number typed", false, "0311", "", true},
        {"field empty", false, "", "", false},
        {"restricted, both typed", true, "0311", "0311", true},
        {"restricted, verify empty", true, "0311", "", false},
    };
    for (const auto& row : rows) {
        ControlledPanel p(hostOn(makeTestPPD(), FakeHost::ChoiceMode::Accept));
        auto& s = *p.panel;
        p.pick(1);
        fieldsOf(s).dialstrictButton->setState(row.restricted ? NSControlStateValueOn : NSControlStateValueOff);
        fieldsOf(s).textBox->setStringValue(row.number);
        fieldsOf(s).dialStrictEditCtrl->setStringValue(row.verify);
        // Setting the fields from code does not go through the typing path, so Add is brought into
        // step here before the pick.
        s.controlAddButton();
        p.host->choiceMode = FakeHost::ChoiceMode::Refuse;
        p.pick(0);
        ASSERT_EQ(fieldsOf(s).outputBin, 1) << row.name;
        EXPECT_EQ(fieldsOf(s).addButton->isEnabled(), row.addAfter)
            << row.name << ": got Add " << (fieldsOf(s).addButton->isEnabled() ? "on" : "off") << ", expected "
            << (row.addAfter ? "on" : "off");
    }
}

TEST(PickByConstraints, ConflictingFaxIsRefusedAndThePPDKeepsItsMarking) {
    TestPPDOptions o;
    // Legal paper is in force from the start, so the constraint between it and the fax takes
    // effect as soon as FAX is picked. It is written in both orders, so it can be found from
    // either option.
    o.defaultPageSize = "Legal";
    o.extra = "*UIConstraints: *QVOutput FAX *PageSize Legal\n*UIConstraints: *PageSize Legal *QVOutput FAX\n";
    ControlledPanel p(hostOn(makeTestPPD(o)));
    p.pick(1);
    EXPECT_EQ(p.host->submittedChoices.size(), 1u);
    EXPECT_EQ(fieldsOf(p.panel).outputBin, 0);
    EXPECT_EQ(fieldsOf(p.panel).outputPopup->indexOfSelectedItem(), 0);
    // The host has to try the fax choice to find the conflict. Afterwards the earlier marking must
    // be back, or later reads of the PPD would report an output that was refused.
    EXPECT_EQ(p.host->markedChoice("QVOutput"), "Printer");
    expectFaxControls(p, false, "refused by the constraints");

    // The refused fax leaves no trace in the job: the output written is the printer's.
    ASSERT_TRUE(p.panel->saveValuesAndReturnError(nullptr));
    // Reads the output from the saved settings and not from the panel, because this is the value
    // that goes along with the job.
    const auto written = faxrecord::readString(p.host->settings, kFaxKeyOutputMenu);
    EXPECT_EQ(written, std::optional<std::string>(kFaxOutputPrinter))
        << "output written: got " << written.value_or("(nothing)") << ", expected " << kFaxOutputPrinter;
}

// Duplex and PageSize already conflict before the pick, so the number of conflicts in the PPD is
// not zero whatever the person chooses. The answer has to depend on whether the fax choice itself
// takes part in a conflict; refusing on any conflict at all would make the fax unreachable here.
TEST(PickByConstraints, OlderConflictBetweenOtherOptionsDoesNotBlockTheFax) {
    TestPPDOptions o;
    o.defaultPageSize = "Legal";
    o.extra =
        "*OpenUI *Duplex: PickOne\n*DefaultDuplex: DuplexNoTumble\n*Duplex None: \"\"\n"
        "*Duplex DuplexNoTumble: \"\"\n*CloseUI: *Duplex\n"
        "*UIConstraints: *Duplex DuplexNoTumble *PageSize Legal\n*UIConstraints: *PageSize Legal *Duplex "
        "DuplexNoTumble\n";
    ControlledPanel p(hostOn(makeTestPPD(o)));
    ASSERT_GT(ppdConflicts(fieldsOf(p.panel).ppd), 0)
        << "the fixture starts with a conflict between Duplex and PageSize";
    p.pick(1);
    EXPECT_EQ(fieldsOf(p.panel).outputBin, 1) << "the fax output is free of the older conflict";
    EXPECT_EQ(p.host->markedChoice("QVOutput"), "FAX");
    expectFaxControls(p, true, "fax taken beside an older conflict");
}

// The default names no choice, so nothing is marked and outputBin starts at -1. A refusal goes
// back to exactly that: no item selected, even if the printer was picked, and the fax controls on,
// because -1 acts like fax. An accepted pick leaves this state with index 0 or 1.
TEST(PickWithNothingMarked, ARefusalReturnsToNoItemAndTheControlsActAsForFax) {
    struct Row {
        const char* what;
        FakeHost::ChoiceMode mode;
        long picked;
        std::int32_t outputBin;  // afterwards; the popup shows the same item
        bool faxControls;
    };
    const Row rows[] = {
        {"fax accepted", FakeHost::ChoiceMode::Accept, 1, 1, true},
        {"printer accepted", FakeHost::ChoiceMode::Accept, 0, 0, false},
        {"fax refused", FakeHost::ChoiceMode::Refuse, 1, -1, true},
        {"printer refused", FakeHost::ChoiceMode::Refuse, 0, -1, true},
    };
    for (const auto& row : rows) {
        ControlledPanel p(hostOn(ppdWith("Printer FAX", "Missing"), row.mode));
        ASSERT_EQ(fieldsOf(p.panel).outputBin, -1) << row.what << ": the fixture marks no output choice";
        p.pick(row.picked);
        EXPECT_EQ(fieldsOf(p.panel).outputBin, row.outputBin)
            << row.what << ": outputBin got " << fieldsOf(p.panel).outputBin << ", expected " << row.outputBin;
        const long shown = fieldsOf(p.panel).outputPopup->indexOfSelectedItem();
        EXPECT_EQ(shown, row.outputBin) << row.what << ": popup item got " << shown << ", expected " << row.outputBin;
        expectFaxControls(p, row.faxControls, row.what);
    }
}

// The PPD has a single choice, so the fax item carries no keyword. There is nothing to send even
// to a host that would accept it, and the panel returns to the printer as if the pick had been
// refused.
TEST(PickOneChoice, FaxItemWithoutKeywordSubmitsNothing) {
    ControlledPanel p(hostOn(ppdWith("Printer", "Printer"), FakeHost::ChoiceMode::Accept));
    p.pick(1);
    EXPECT_TRUE(p.host->submittedChoices.empty());
    EXPECT_EQ(fieldsOf(p.panel).outputBin, 0);
    EXPECT_EQ(fieldsOf(p.panel).outputPopup->indexOfSelectedItem(), 0);
    expectFaxControls(p, false, "fax item without a choice");
}

// The third choice has no menu item, so a person cannot reach it here, though indexOfMarkedOption
// can still report index 2 when something else marks it.
TEST(PickThreeChoices, OnlyTheTwoItemsAreEverSubmitted) {
    ControlledPanel p(hostOn(ppdWith("Printer FAX Archive", "Printer"), FakeHost::ChoiceMode::Accept));
    p.pick(1);
    p.pick(0);
    ASSERT_EQ(p.host->submittedChoices.size(), 2u);
    EXPECT_EQ(p.host->submittedChoices[0].second, "FAX");
    EXPECT_EQ(p.host->submittedChoices[1].second, "Printer");
}

// The paper is checked when it changes, but with the printer selected the result is only
// remembered. The alert comes later, at the fax pick, with no further paper check in between. The
// size is 792 by 1224 points, which is 11 by 17 inches.
TEST(PickAfterPaperChange, UnfaxablePaperSeenEarlierRefusesFaxAtOnce) {
    ScopedPresenter presenter;
    ControlledPanel p(hostOn(makeTestPPD(), FakeHost::ChoiceMode::Accept));
    p.host->setPaper(792, 1224, "Tabloid");
    p.panel->checkPageSizeChange(nullptr);
    EXPECT_TRUE(presenter->alerts.empty()) << "printer selected: no alert on the change";
    p.pick(1);
    ASSERT_EQ(presenter->alerts.size(), 1u);
    EXPECT_EQ(presenter->alerts[0].message, SFLocalizedString("PaperSizeAlert"));
    EXPECT_EQ(fieldsOf(p.panel).outputBin, 0);
}

// ---- Updating the panel ----

class Update : public ::testing::Test {
protected:
    SendFaxPDE& s() { return *p.panel; }
    ScopedPresenter presenter;
    // Unlike Pick, this host answers by the PPD's constraints. For most of these tests the mode
    // hardly matters, because an ordinary update submits nothing.
    ControlledPanel p{hostOn(makeTestPPD())};
};

// An update warns about unfaxable paper but does not change the output, whereas a fax pick with
// the same bits goes back to the printer. One panel runs through the rows, so the alerts are
// cleared and the three inputs set again each time.
TEST_F(Update, OnScreenWithFaxAlertsOnceAndKeepsFax) {
    struct Row {
        std::int16_t flag;
        const char* message;
    };
    const Row rows[] = {{paperFlagSizeError, "PaperSizeAlert"},
                        {paperFlagA3Model | paperFlagA3SizeError, "PaperSizeA3Alert"},
                        {paperFlagA3Model, nullptr}};
    for (const auto& row : rows) {
        presenter->alerts.clear();
        fieldsOf(s()).isOpenVal = true;
        fieldsOf(s()).outputBin = 1;
        fieldsOf(s()).paperFlag = row.flag;
        s().updateUI();
        std::string ctx = "paperFlag " + std::to_string(row.flag);
        if (row.message) {
            ASSERT_EQ(presenter->alerts.size(), 1u) << ctx;
            EXPECT_EQ(presenter->alerts[0].message, SFLocalizedString(row.message)) << ctx;
        } else {
            EXPECT_TRUE(presenter->alerts.empty()) << ctx;
        }
        EXPECT_EQ(fieldsOf(s()).outputBin, 1) << ctx;
        EXPECT_EQ(fieldsOf(s()).outputPopup->indexOfSelectedItem(), 1) << ctx;
        expectFaxControls(p, true, ctx);
    }
    EXPECT_TRUE(p.host->submittedChoices.empty()) << "updating asks the host nothing";
}

// The alert needs both an open panel and the fax output. The size error stays set throughout, and
// each of the two calls removes one of the conditions: first the panel is closed with fax, then it
// is open with the printer.
TEST_F(Update, NoAlertOffScreenOrOnPrinter) {
    fieldsOf(s()).paperFlag = paperFlagSizeError;
    fieldsOf(s()).isOpenVal = false;
    fieldsOf(s()).outputBin = 1;
    s().updateUI();
    fieldsOf(s()).isOpenVal = true;
    fieldsOf(s()).outputBin = 0;
    s().updateUI();
    EXPECT_TRUE(presenter->alerts.empty());
    EXPECT_EQ(fieldsOf(s()).outputPopup->indexOfSelectedItem(), 0);
    expectFaxControls(p, false, "printer");
}

// The field is rewritten from inputString at each update, so text placed in the field alone would
// not last. An absent string clears the field and does not leave the old number standing.
TEST_F(Update, NumberFieldShowsInputString) {
    fieldsOf(s()).inputString = "0311-555";
    s().updateUI();
    EXPECT_EQ(fieldsOf(s()).textBox->stringValue(), "0311-555");
    fieldsOf(s()).inputString.reset();
    s().updateUI();
    EXPECT_EQ(fieldsOf(s()).textBox->stringValue(), "");
}

// Index -1 is passed on to the popup as no selection. The controls still come on, in line with
// eventfromPopup(-1).
TEST_F(Update, NoChoiceSelectsNoItemAndActsLikeFax) {
    fieldsOf(s()).outputBin = -1;
    s().updateUI();
    EXPECT_EQ(fieldsOf(s()).outputPopup->indexOfSelectedItem(), -1);
    expectFaxControls(p, true, "outputBin -1");
}

// Numbers and names are two lists paired by position, so one without the other cannot form
// records. With the names missing, the one existing record stays; with both set, the list is
// replaced and holds two records, not three.
TEST_F(Update, RefillsTheListOnlyWhenBothWorkingListsAreSet) {
    p.addRecords(1);
    fieldsOf(s()).anArrayFax = std::vector<std::string>{"0311", "0422"};
    fieldsOf(s()).anArrayName.reset();
    s().updateUI();
    EXPECT_EQ(fieldsOf(s())._numArrayCtrl->arrangedObjects().size(), 1u) << "names missing: the list is left alone";

    fieldsOf(s()).anArrayName = std::vector<std::string>{"Ann", "Bob"};
    fieldsOf(s()).outputBin = 1;
    s().updateUI();
    ASSERT_EQ(fieldsOf(s())._numArrayCtrl->arrangedObjects().size(), 2u);
    EXPECT_EQ(fieldsOf(s()).tabelView->cellText(1, 1), "0422");
    EXPECT_TRUE(fieldsOf(s()).deleteButton->isEnabled()) << "the controls are set after the list was refilled";
}

// When the PPD's default output is FAX, the printer item is hidden and an update forces the fax
// whatever outputBin held before. The starting values 1, 0 and -1 cover the outputs a panel with
// two items can hold. The printer item is hidden, not removed, so the fax keeps index 1.
TEST(UpdateFaxOnly, EveryUpdateEndsOnFaxWithThePrinterItemHidden) {
    ControlledPanel p(hostOn(ppdWith("Printer FAX", "FAX")));
    auto& s = *p.panel;
    EXPECT_EQ(fieldsOf(s).outputBin, 1) << "the default choice is marked";
    for (std::int32_t before : {1, 0, -1}) {
        fieldsOf(s).outputBin = before;
        s.updateUI();
        std::string ctx = "outputBin before " + std::to_string(before);
        EXPECT_TRUE(fieldsOf(s).outputPopup->menu()->itemAtIndex(0)->isHidden()) << ctx;
        EXPECT_FALSE(fieldsOf(s).outputPopup->menu()->itemAtIndex(1)->isHidden()) << ctx;
        EXPECT_EQ(fieldsOf(s).outputPopup->indexOfSelectedItem(), 1) << ctx;
        EXPECT_EQ(fieldsOf(s).outputBin, 1) << ctx;
        expectFaxControls(p, true, ctx + ": the controls follow the popup");
    }
}

// One answer of the host to the fax choice that the update submits by itself, with the marking and
// the print decision that follow.
struct FaxOnlyMarkRow {
    const char* situation;
    FakeHost::ChoiceMode mode;
    std::string markedAfter;  // QVOutput's marked choice after updateUI
    bool printAnswer;
};

// On a fax-only printer a marking other than FAX makes updateUI submit FAX itself. If the host
// refuses, the popup and outputBin still show fax while the PPD stays on Printer. shouldPrint then
// has to say no, since the job would otherwise go out on paper although the panel shows fax.
TEST(UpdateFaxOnly, SubmitsFaxWhenTheMarkingIsNotFaxAndNeverPrintsOtherwise) {
    const std::vector<FaxOnlyMarkRow> rows = {
        {"host accepts FAX", FakeHost::ChoiceMode::Accept, "FAX", true},
        {"host refuses FAX", FakeHost::ChoiceMode::Refuse, "Printer", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        auto host = hostOn(ppdWith("Printer FAX", "FAX"));
        host->choiceMode = row.mode;
        ControlledPanel p(host);
        auto& s = *p.panel;
        // A destination is in the list in both rows, so the two print answers differ only through
        // the host's reply.
        addDestination(s, "", "123");
        ppdMarkOption(fieldsOf(s).ppd, "QVOutput", "Printer");
        // Drops whatever was submitted while the panel was set up, so the comparison sees the
        // update's submission alone.
        host->submittedChoices.clear();
        s.updateUI();
        const std::vector<std::pair<std::string, std::string>> expected = {{"QVOutput", "FAX"}};
        EXPECT_EQ(host->submittedChoices, expected) << "got " << host->submittedChoices.size() << " submissions";
        EXPECT_EQ(host->markedChoice("QVOutput"), row.markedAfter);
        EXPECT_EQ(fieldsOf(s).outputPopup->indexOfSelectedItem(), 1);
        EXPECT_EQ(fieldsOf(s).outputBin, 1);
        EXPECT_EQ(s.shouldPrint(), row.printAnswer);
    }
}

// On an ordinary printer this paper sends a fax pick back to item 0. Here that item is not on
// offer, so the popup, outputBin and the marking all stay on fax.
TEST(UpdateFaxOnly, APaperAlertKeepsThePopupAndTheMarkingOnFax) {
    auto host = hostOn(ppdWith("Printer FAX", "FAX"));
    host->setPaper(792, 1224, std::string("Tabloid"));
    ControlledPanel p(host);
    auto& s = *p.panel;
    // The model and the page setup are read before the pick, so that requestNewOutput judges the
    // large paper set on the host above.
    s.getmodelVersion();
    s.readPageSetup();
    fieldsOf(s).outputPopup->selectItemAtIndex(1);
    s.requestNewOutput(nullptr);
    EXPECT_EQ(fieldsOf(s).outputPopup->indexOfSelectedItem(), 1) << "there is no printer item to fall back to";
    EXPECT_EQ(fieldsOf(s).outputBin, 1);
    EXPECT_EQ(host->markedChoice("QVOutput"), "FAX");
}

// The comparison with FAX is case-sensitive. A default spelled "fax" does not make the printer
// fax-only: the printer item stays visible and outputBin 0 is kept.
TEST(UpdateFaxOnly, DefaultComparedExactly) {
    ControlledPanel p(hostOn(ppdWith("Printer fax", "fax")));
    auto& s = *p.panel;
    fieldsOf(s).outputBin = 0;
    s.updateUI();
    EXPECT_FALSE(fieldsOf(s).outputPopup->menu()->itemAtIndex(0)->isHidden());
    EXPECT_EQ(fieldsOf(s).outputBin, 0);
    EXPECT_EQ(fieldsOf(s).outputPopup->indexOfSelectedItem(), 0);
}

// ---- Click in the destination list ----

TEST(ClickDestination, FollowsThePopupWithoutAskingTheHost) {
    ControlledPanel p(hostOn(makeTestPPD()));
    auto& s = *p.panel;
    p.addRecords(1);
    fieldsOf(s).outputPopup->selectItemAtIndex(1);
    fieldsOf(s).deleteButton->setEnabled(true);
    fieldsOf(s).outputBin = 0;
    s.clickDestnation(nullptr);
    EXPECT_EQ(fieldsOf(s).outputBin, 1);
    EXPECT_TRUE(fieldsOf(s).deleteButton->isEnabled()) << "fax selected: Delete untouched";

    fieldsOf(s).outputPopup->selectItemAtIndex(0);
    s.clickDestnation(nullptr);
    EXPECT_EQ(fieldsOf(s).outputBin, 0);
    EXPECT_FALSE(fieldsOf(s).deleteButton->isEnabled());
    EXPECT_TRUE(p.host->submittedChoices.empty());
}

// ---- The host's change notice ----

TEST(PPDOptionChange, OnlyExactlyQVOutputUpdatesOutputBin) {
    struct Row {
        std::optional<std::string> option;
        std::string choiceArgument;
        std::int32_t expected;
    };
    const Row rows[] = {
        {"QVOutput", "FAX", 1}, {"QVOutput", "Printer", 1},  // the marking counts, not the argument
        {"qvoutput", "FAX", 0}, {"PageSize", "FAX", 0},     {std::nullopt, "FAX", 0},
    };
    for (const auto& row : rows) {
        ControlledPanel p(hostOn(makeTestPPD()));
        auto& s = *p.panel;
        ASSERT_EQ(fieldsOf(s).outputBin, 0);
        // Puts the controls into the off state first, so the last check can show that the notice
        // did not turn them on.
        s.eventfromPopup(0);
        // Marks the fax directly in the PPD, past the panel, as the host would have done before
        // sending its notice.
        ppdMarkOption(fieldsOf(s).ppd, kQVOutputKeyword, "FAX");
        s.PPDOptionKeyValueDidChange(row.option, row.choiceArgument);
        std::string ctx = row.option.value_or("(none)") + " / " + row.choiceArgument;
        EXPECT_EQ(fieldsOf(s).outputBin, row.expected) << ctx;
        EXPECT_EQ(fieldsOf(s).outputPopup->indexOfSelectedItem(), 0) << ctx << ": the popup waits for the next update";
        expectFaxControls(p, false, ctx + ": the controls are not touched");
    }
}

}  // namespace
