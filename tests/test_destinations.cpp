// Tests of the destination record and list: the Add button, the add checks in their order, the duplicate test,
// picks arriving from the address book, emptying and refilling the list, the delete button and the archive.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "destinations/AddressPanelController.h"
#include "destinations/DestinationChecks.h"
#include "platform/NSKeyedArchiver.h"
#include "platform/NSNotificationCenter.h"
#include "support/DestinationHelpers.h"
#include "support/TestPPD.h"

namespace {

using List = std::vector<std::pair<std::string, std::string>>;

// Turns a list into one text, so a failed comparison prints the records themselves. Each pair is
// followed by a blank, the last one too: one record gives [("Ada", "1") ], and an empty list gives
// []. Both sides of a comparison must therefore go through this function.
std::string describe(const List& list) {
    std::string out = "[";
    for (const auto& [name, fax] : list) out += "(\"" + name + "\", \"" + fax + "\") ";
    return out + "]";
}

// A list of 50 records. Besides plain numbers it holds, as a restore may bring in, a number too long to be
// typed and a number with a letter, so that one candidate can fail several checks at once.
const std::string kLongStored = "12345678901234567890a";  // 21 characters, with a letter
// At three characters it passes the length check, so as a candidate it can only meet the limit,
// the duplicate check and the character check.
const std::string kLetterStored = "12a";

// Adds 48 plain records, numbered 1000 to 1047, and the two odd ones, 50 in all. They go straight
// into the array controller and not through checkFaxNumber, which would refuse kLongStored for its
// length. The odd records come last, so removing index 0 takes away a plain one and leaves both in
// the list.
void fillFifty(SendFaxPDE& p) {
    for (int i = 0; i < 48; ++i)
        fieldsOf(p)._numArrayCtrl->addObject(makeRecord("n" + std::to_string(i), std::to_string(1000 + i)));
    fieldsOf(p)._numArrayCtrl->addObject(makeRecord("long", kLongStored));
    fieldsOf(p)._numArrayCtrl->addObject(makeRecord("letter", kLetterStored));
}

// The steps share one panel, and each starts from the list the step before it left. The count runs
// 50, 50, then 49 once a record is removed, and back to 50 when the good number is added, so a
// step moved or inserted changes what the later ones test.
TEST(AddChecks, RunInOrderAndStopAtTheFirstFailure) {
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    fillFifty(p);
    ASSERT_EQ(fieldsOf(p)._numArrayCtrl->content()->size(), 50u);

    struct Step {
        const char* what;
        // Drops the record at index 0 before the call. It is set in the third step alone; the
        // 49-record steps after it live off that one free place.
        bool removeFirstBefore;
        std::string number;
        // Empty when the step must show no alert, which covers both the silent refusal and the
        // successful add.
        std::vector<ExpectedAlert> alerts;
        std::size_t countAfter;
    };
    // A candidate with several faults shows the order, because just one alert may appear.
    // kLongStored is 21 characters, is already in the list and holds a letter, so with a place
    // free it fails length, duplicate and characters, and length must win. 12a fails the last two,
    // 12b only the last. The number with a blank in the middle is 10 + 1 + 10 = 21 characters but
    // 20 without the blank, so length is measured before blanks are removed.
    const std::vector<Step> steps = {
        {"50 records: the limit comes before length, duplicate and characters",
         false,
         kLongStored,
         {{"MaxMainAlert", "MaxAlert"}},
         50},
        {"50 records: even a good new number is refused", false, "555", {{"MaxMainAlert", "MaxAlert"}}, 50},
        {"49 records: length comes before duplicate and characters",
         true,
         kLongStored,
         {{"MaximumLenMainAlert", "MaximumLenAlert"}},
         49},
        {"49 records: 21 characters counting blanks",
         false,
         "1234567890 1234567890",
         {{"MaximumLenMainAlert", "MaximumLenAlert"}},
         49},
        {"49 records: duplicate comes before characters",
         false,
         kLetterStored,
         {{"SameNumberMainAlert", "SameNumberAlert"}},
         49},
        {"49 records: a new number with a letter", false, "12b", {{"InvalidNumMainAlert", "InvalidNumAlert"}}, 49},
        {"49 records: an empty number is refused silently", false, "", {}, 49},
        {"49 records: a good number is the 50th", false, "(03) 55-66", {}, 50},
        {"50 records again", false, "777", {{"MaxMainAlert", "MaxAlert"}}, 50},
    };
    for (const auto& s : steps) {
        // Without this the alerts of earlier steps would still be there and the comparison would
        // fail from the second step on.
        presenter->alerts.clear();
        if (s.removeFirstBefore) fieldsOf(p)._numArrayCtrl->removeObjectAtArrangedObjectIndex(0);
        // Called directly, so neither the number field nor the state of the Add button plays a
        // part. The return is not looked at: whether the number was taken shows in the count read
        // afterwards.
        p.checkFaxNumber(fieldsOf(p)._numArrayCtrl->content(), "who", s.number);
        EXPECT_EQ(recordedTexts(*presenter), expectedTexts(s.alerts)) << s.what;
        EXPECT_EQ(fieldsOf(p)._numArrayCtrl->content()->size(), s.countAfter) << s.what;
    }
    // A new record goes to the end of the list, so the one added by the eighth step is the last.
    // The refused 777 must not have followed it.
    const List list = listOf(p);
    ASSERT_EQ(list.size(), 50u);
    EXPECT_EQ(list.back(), (std::pair<std::string, std::string>{"who", "(03)55-66"}))
        << "the record keeps the name given and the number without blanks";
}

// A null list ends the call quietly. The number 123 would pass on an empty list, so the missing
// record is due to the null list and not to a check that refused it.
TEST(AddChecks, AbsentListDoesNothing) {
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    shown.panel->checkFaxNumber(nullptr, "", "123");
    EXPECT_TRUE(presenter->alerts.empty());
    EXPECT_TRUE(listOf(*shown.panel).empty());
}

// The result is true when the number may be added and false when the list already holds it. The
// texts are compared as they stand: 1 23 against a stored 123 gives true, so a caller that stores
// numbers without blanks has to remove them before asking. Punctuation counts as well, which makes
// 0355-66 a different number from (03)55-66.
TEST(SameNumberCheck, ComparesTextsNotDigits) {
    auto list = std::make_shared<NSMutableArray>();
    list->push_back(makeRecord("", "123"));
    list->push_back(makeRecord("", "(03)55-66"));
    // The case without a value stands for no number at all. Like the empty text it matches no
    // record and gives true, so refusing a missing number is left to the caller.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::string("123"), false}, {std::string("(03)55-66"), false}, {std::string("1 23"), true},
        {std::string("1-23"), true}, {std::string("0355-66"), true},    {std::string(""), true},
        {std::nullopt, true},
    };
    for (const auto& [number, expected] : cases)
        EXPECT_EQ(sameNumberCheck(list, number), expected) << "number " << number.value_or("(none)");
    EXPECT_TRUE(sameNumberCheck(std::make_shared<NSMutableArray>(), std::string("123"))) << "empty list";
    EXPECT_TRUE(sameNumberCheck(nullptr, std::string("123"))) << "absent list";
}

// Follows a typed number from the field into the list and the table. After the add, the field, its
// memory and the Add button are all back in their empty state, so the second number has to be
// typed before the button can be used again.
TEST(AddButton, TypedNumberIsAddedAndTheFieldEmptied) {
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    typeInto(fieldsOf(p).textBox, "03-5566");
    ASSERT_TRUE(fieldsOf(p).addButton->userClick());
    EXPECT_EQ(describe(listOf(p)), describe({{"", "03-5566"}})) << "a typed destination has the empty name";
    EXPECT_EQ(fieldsOf(p).textBox->stringValue(), "");
    // filterString is the memory of the number field. The fallback text keeps an absent memory
    // apart from an empty one: only a memory that is present and empty passes.
    EXPECT_EQ(fieldsOf(p).filterString.value_or("(none)"), "");
    EXPECT_FALSE(fieldsOf(p).addButton->isEnabled());
    EXPECT_TRUE(presenter->alerts.empty());
    EXPECT_EQ(fieldsOf(p).tabelView->numberOfRows(), 1u);
    EXPECT_EQ(fieldsOf(p).tabelView->cellText(0, 1), "03-5566") << "the second column shows the number";

    // Ten digits, the six signs # ( ) * , - and four more digits make 20 characters. This is the
    // upper edge of the length check, since 21 are refused in the AddChecks steps, and it shows
    // these signs pass the character check.
    const std::string twenty = "0123456789#()*,-0123";
    typeInto(fieldsOf(p).textBox, twenty);
    ASSERT_TRUE(fieldsOf(p).addButton->userClick());
    EXPECT_EQ(listOf(p).size(), 2u) << "a typed number of exactly 20 characters is added";
}

// The first add succeeds, so the second 123 meets the duplicate check. Afterwards the field and
// its memory differ on purpose: 123 stays on show for correction while the memory is empty. Code
// that takes the two for equal would be wrong after a refusal.
TEST(AddButton, RefusedAddKeepsTheTextButClearsTheMemory) {
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    typeInto(fieldsOf(p).textBox, "123");
    ASSERT_TRUE(fieldsOf(p).addButton->userClick());
    typeInto(fieldsOf(p).textBox, "123");
    ASSERT_TRUE(fieldsOf(p).addButton->userClick());
    EXPECT_EQ(recordedTexts(*presenter), expectedTexts({{"SameNumberMainAlert", "SameNumberAlert"}}));
    EXPECT_EQ(listOf(p).size(), 1u);
    EXPECT_EQ(fieldsOf(p).textBox->stringValue(), "123") << "the refused number stays in the field";
    EXPECT_EQ(fieldsOf(p).filterString.value_or("(none)"), "") << "every attempt clears the memory";
    EXPECT_TRUE(fieldsOf(p).addButton->isEnabled()) << "the field still holds text";
}

TEST(AddButton, WithoutListOrFieldDoesNothing) {
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    typeInto(fieldsOf(p).textBox, "123");
    // The controller is kept aside and put back after the call because listOf needs it to read the
    // records. The handler is called directly, with no sender.
    auto controller = fieldsOf(p)._numArrayCtrl;
    fieldsOf(p)._numArrayCtrl.reset();
    p.pushAddButton(nullptr);
    fieldsOf(p)._numArrayCtrl = controller;
    EXPECT_TRUE(listOf(p).empty());
    // The memory is the telling sign here: a refused add would have emptied it, so 123 shows that
    // the handler stopped before it made an attempt.
    EXPECT_EQ(fieldsOf(p).filterString.value_or("(none)"), "123") << "nothing at all happens without a list";
    EXPECT_TRUE(presenter->alerts.empty());
}

// Picks from the address book, posted as the picker posts them.
class Picks : public ::testing::Test {
protected:
    // The panel takes picks only from the controller in its own addressPanelController and only
    // while openVal is set, so both are arranged here. A failed assertion in SetUp keeps the test
    // body from running, which lets p() dereference the panel.
    void SetUp() override {
        shown = makeFaxPanel();
        ASSERT_TRUE(shown.panel);
        picker = std::make_shared<AddressPanelController>();
        picker->openVal = 1;
        fieldsOf(shown.panel).addressPanelController = picker;
    }
    // Without a sender the fixture's own picker is used. The tests look at the list right after
    // this returns, so they depend on the notification being delivered during the call.
    void post(const NSUserInfo& info, id sender = nullptr) {
        NSNotificationCenter::defaultCenter().postNotificationName(kQVNGetValueNotification,
                                                                   sender ? sender : id(picker), info);
    }
    SendFaxPDE& p() { return *shown.panel; }

    // Declared before the panel and so destroyed after it: alerts are recorded for the panel's
    // whole life.
    ScopedPresenter presenter;
    ShownPanel shown;
    std::shared_ptr<AddressPanelController> picker;
};

// Blanks are removed before the duplicate check but other signs are not, so 1 23 is refused
// against 123 while 1-23 is added as a new number. A pick without FullName gets the empty name, as
// a typed number does.
TEST_F(Picks, AddNamedDestinationsThroughTheChecks) {
    fieldsOf(p())._numArrayCtrl->addObject(makeRecord("", "123"));
    post({{"FullName", "Ada Ng"}, {"Fax Number", "1 23"}});
    post({{"Fax Number", "1-23"}});
    post({{"FullName", "Zoë"}, {"Fax Number", "(03) 55,66"}});
    EXPECT_EQ(presenter->alerts.size(), 1u) << "the same-number alert for 1 23";
    EXPECT_EQ(describe(listOf(p())), describe({{"", "123"}, {"", "1-23"}, {"Zoë", "(03)55,66"}}))
        << "1 23 is stored as 123, so it is the same number as 123";
}

// The list stays empty through all the cases, so the same-number alert in the second one can come
// only from the comparison with the text now in the number field.
TEST_F(Picks, RefusalsShowOneAlertEach) {
    struct Case {
        const char* what;
        NSUserInfo info;
        std::string numberField;
        std::vector<ExpectedAlert> alerts;
        // Tells whether the refusal touched the number field: it keeps its text, or it falls back
        // to the memory, which is 4 in each case.
        std::string numberFieldAfter;
    };
    // The long number has 17 digits and four blanks, 21 characters, and is refused for length
    // although it would fit once stored. Blanks alone give the same alert as a bad character but
    // leave the 9 in the field, where a plus sign or a dot brings back the 4.
    const std::vector<Case> cases = {
        {"no number", {{"FullName", "Ada"}}, "", {{"NoNumberMainAlert", "NoNumberAlert"}}, ""},
        {"the number now in the number field, list empty",
         {{"Fax Number", "555"}},
         "555",
         {{"SameNumberMainAlert", "SameNumberAlert"}},
         "555"},
        {"21 characters counting blanks",
         {{"Fax Number", "0123 4567 8901 2345 6"}},
         "9",
         {{"MaximumLenMainAlert", "MaximumLenAlert"}},
         "9"},
        {"a plus sign resets the number field to its memory",
         {{"Fax Number", "+81 3 5566"}},
         "9",
         {{"InvalidNumMainAlert", "InvalidNumAlert"}},
         "4"},
        {"a dot", {{"Fax Number", "03.5566"}}, "9", {{"InvalidNumMainAlert", "InvalidNumAlert"}}, "4"},
        {"blanks only", {{"Fax Number", "   "}}, "9", {{"InvalidNumMainAlert", "InvalidNumAlert"}}, "9"},
    };
    for (const auto& c : cases) {
        presenter->alerts.clear();
        fieldsOf(p()).textBox->setStringValue(c.numberField);
        // Set again for each case, since a refusal may change it. The value 4 differs from each
        // text put in the field, so a reset cannot be mistaken for an untouched field.
        fieldsOf(p()).filterString = "4";
        post(c.info);
        EXPECT_EQ(recordedTexts(*presenter), expectedTexts(c.alerts)) << c.what;
        EXPECT_EQ(fieldsOf(p()).textBox->stringValue(), c.numberFieldAfter) << c.what;
        EXPECT_TRUE(listOf(p()).empty()) << c.what;
    }
}

// Breaks one condition at a time and restores it before the next, so each silent pick has a single
// cause. Each pick has its own number: if one were wrongly added, a later one could not be hidden
// by the duplicate check.
TEST_F(Picks, OnlyThisPanelsOwnPickerWithItsFlagSetIsHeard) {
    auto otherPicker = std::make_shared<AddressPanelController>();
    otherPicker->openVal = 1;
    post({{"Fax Number", "111"}}, otherPicker);
    post({{"Fax Number", "112"}}, std::make_shared<NSObject>());
    EXPECT_TRUE(listOf(p()).empty()) << "another sender cannot add destinations";

    picker->openVal = 0;
    post({{"Fax Number", "113"}});
    EXPECT_TRUE(listOf(p()).empty()) << "the picker's flag is clear";

    picker->openVal = 1;
    fieldsOf(p()).outputBin = 0;
    post({{"Fax Number", "114"}});
    EXPECT_TRUE(listOf(p()).empty()) << "printer output takes no destinations";

    fieldsOf(p()).outputBin = 1;
    // The mode is switched on while the verify field is still empty. A typed number would be held
    // back in this state, but the pick is added.
    fieldsOf(p()).dialstrictButton->setState(NSControlStateValueOn);
    post({{"Fax Number", "115"}});
    EXPECT_EQ(describe(listOf(p())), describe({{"", "115"}})) << "a pick needs no second entry";

    // Hiding the panel ends its listening. The sender, the flag and the output are still right, so
    // the count staying at 1 comes from the hiding alone.
    p().shouldHide();
    post({{"Fax Number", "116"}});
    EXPECT_EQ(listOf(p()).size(), 1u) << "a hidden panel no longer hears picks";
    EXPECT_TRUE(presenter->alerts.empty());
}

// The fixture still holds the picker with its flag set, and it is the sender. Only the panel's own
// reference is gone, so there is nothing to match the sender with, and the pick is dropped without
// an alert.
TEST_F(Picks, WithoutPickerControllerNothingHappens) {
    fieldsOf(p()).addressPanelController.reset();
    post({{"Fax Number", "111"}});
    EXPECT_TRUE(listOf(p()).empty());
    EXPECT_TRUE(presenter->alerts.empty());
}

// The first call shows that an empty list is accepted. With five records, removal by a rising
// index would skip some, because the rest move up after each removal; the list and the table must
// both end at zero.
TEST(ListOperations, EmptyingRemovesEveryRecord) {
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    p.setDefaultToDestination();
    EXPECT_TRUE(listOf(p).empty());
    for (int i = 0; i < 5; ++i) fieldsOf(p)._numArrayCtrl->addObject(makeRecord("", std::to_string(i)));
    p.setDefaultToDestination();
    EXPECT_TRUE(listOf(p).empty());
    EXPECT_EQ(fieldsOf(p).tabelView->numberOfRows(), 0u);
}

// The names and numbers are parallel lists, matched by position. A list without a value was never
// stored, which is a different input from a stored list with nothing in it.
struct RefillCase {
    const char* what;
    std::optional<std::vector<std::string>> names;
    std::optional<std::vector<std::string>> numbers;
    List expected;
};

// The numbers run from 500 to 559, so the 50 kept are 500 to 549, with empty names because that
// case has no list of names.
TEST(ListOperations, RefillingTakesTheWorkingListsAsStored) {
    std::vector<std::string> sixtyNumbers;
    for (int i = 0; i < 60; ++i) sixtyNumbers.push_back(std::to_string(500 + i));
    List first50;
    for (std::size_t i = 0; i < 50; ++i) first50.emplace_back("", sixtyNumbers[i]);
    // The numbers decide how many records there are: missing names become empty and surplus names
    // are dropped. A first number of NULL, in either case of letters, means no destinations, so
    // null followed by 2 gives an empty list. The stored 12 3 keeps its blank, unlike a number
    // that goes through the add checks.
    const std::vector<RefillCase> cases = {
        {"pairs in order, stored forms kept",
         std::vector<std::string>{"Ada", "Bo"},
         std::vector<std::string>{"(03)55,66", "12 3"},
         {{"Ada", "(03)55,66"}, {"Bo", "12 3"}}},
        {"names shorter than numbers",
         std::vector<std::string>{"Ada"},
         std::vector<std::string>{"1", "2", "3"},
         {{"Ada", "1"}, {"", "2"}, {"", "3"}}},
        {"names longer than numbers",
         std::vector<std::string>{"Ada", "Bo", "Cy"},
         std::vector<std::string>{"1"},
         {{"Ada", "1"}}},
        {"no names", std::nullopt, std::vector<std::string>{"1", "2"}, {{"", "1"}, {"", "2"}}},
        {"the sentinel", std::vector<std::string>{"NULL"}, std::vector<std::string>{"NULL"}, {}},
        {"the sentinel in lower case", std::vector<std::string>{"x"}, std::vector<std::string>{"null", "2"}, {}},
        {"empty numbers", std::vector<std::string>{"Ada"}, std::vector<std::string>{}, {}},
        {"no numbers", std::vector<std::string>{"Ada"}, std::nullopt, {}},
        {"more than 50 stored: the first 50 and the list-limit alert", std::nullopt, sixtyNumbers, first50},
    };
    for (const auto& c : cases) {
        ShownPanel shown = makeFaxPanel();
        ASSERT_TRUE(shown.panel);
        SendFaxPDE& p = *shown.panel;
        p.setDefaultToDestination();
        fieldsOf(p).anArrayName = c.names;
        fieldsOf(p).anArrayFax = c.numbers;
        // Made after the panel is open, so it records the alerts of the refill and none from
        // opening the panel.
        ScopedPresenter alerts;
        p.setUpdateToDestination();
        EXPECT_EQ(describe(listOf(p)), describe(c.expected)) << c.what;
        // Ten numbers too many still give one alert, not ten.
        const std::vector<std::string> expectedAlerts = c.numbers && c.numbers->size() > 50
                                                            ? std::vector<std::string>{"MaxMainAlert/MaxAlert"}
                                                            : std::vector<std::string>{};
        EXPECT_EQ(alerts->keyTexts(), expectedAlerts) << c.what;
    }
}

// Rows 0 and 2 go together. Removing them one by one from the front would take the wrong record:
// once 10 is gone, index 2 is 13 and no longer 12.
TEST(DeleteButton, RemovesTheSelectedRows) {
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    for (const char* n : {"10", "11", "12", "13"})
        fieldsOf(p)._numArrayCtrl->addObject(makeRecord(std::string("to ") + n, n));
    ASSERT_TRUE(fieldsOf(p).tabelView->userSelectRows({0, 2}));
    // The records went straight into the controller and not through the Add button, so the test
    // switches Delete on itself.
    fieldsOf(p).deleteButton->setEnabled(true);
    ASSERT_TRUE(fieldsOf(p).deleteButton->userClick());
    EXPECT_EQ(describe(listOf(p)), describe({{"to 11", "11"}, {"to 13", "13"}}));
    EXPECT_EQ(fieldsOf(p).tabelView->cellText(1, 0), "to 13") << "the first column shows the name";
}

// Each row makes its panel inside the loop, through a function, because the state of the button is
// wanted at three different starting points: loaded but not shown, shown with fax picked, and
// shown with fax as the default output.
TEST(DeleteButton, StartsDisabledOnAnEmptyList) {
    struct Row {
        const char* name;
        std::function<ShownPanel()> make;
    };
    const Row rows[] = {
        {"view loaded, not shown", [] { return makePanel(std::make_shared<FakeHost>(makeTestPPD()), false); }},
        {"shown, fax picked", [] { return makeFaxPanel(); }},
        {"shown on a fax-only printer",
         [] {
             TestPPDOptions o;
             o.outputDefault = "FAX";
             return makePanel(std::make_shared<FakeHost>(makeTestPPD(o)));
         }},
    };
    for (const auto& row : rows) {
        ShownPanel shown = row.make();
        ASSERT_TRUE(shown.panel) << row.name;
        EXPECT_FALSE(fieldsOf(shown.panel).deleteButton->isEnabled()) << row.name << ": got Delete on, expected off";
    }
}

// The records are added with the Add button, and the test never sets the state of Delete, so what
// it reads is the panel's own doing. After the first deletion 222 has moved up to row 0, which is
// why row 0 is selected again.
TEST(DeleteButton, DisabledOnceTheLastRecordIsDeleted) {
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    for (const char* number : {"111", "222"}) {
        typeInto(fieldsOf(p).textBox, number);
        ASSERT_TRUE(fieldsOf(p).addButton->userClick()) << number;
    }
    ASSERT_TRUE(fieldsOf(p).tabelView->userSelectRows({0}));
    ASSERT_TRUE(fieldsOf(p).deleteButton->userClick());
    EXPECT_TRUE(fieldsOf(p).deleteButton->isEnabled()) << "got Delete off, expected on: one record is left";
    ASSERT_TRUE(fieldsOf(p).tabelView->userSelectRows({0}));
    ASSERT_TRUE(fieldsOf(p).deleteButton->userClick());
    EXPECT_EQ(listOf(p).size(), 0u);
    EXPECT_FALSE(fieldsOf(p).deleteButton->isEnabled()) << "got Delete on, expected off: the list is empty";
}

TEST(NumControllerRecord, StartsWithPlaceholderTexts) {
    NumController record;
    EXPECT_EQ(record.name(), "TEST DESU");
    EXPECT_EQ(record.fax(), "Unknown");
    // The lookup is tested before its result is called, so an unregistered name gives null and a
    // failed assertion instead of a call through an empty function.
    auto made = as<NumController>(NSClassFromString("NumController") ? NSClassFromString("NumController")() : nullptr);
    ASSERT_TRUE(made) << "the class registry makes records by name";
    auto named = makeRecord("Ada", "123");
    EXPECT_EQ(std::get<std::string>(named->valueForKey("name")), "Ada");
    EXPECT_EQ(std::get<std::string>(named->valueForKey("fax")), "123");
}

// The two keys are the stored format. Renaming one would make records archived earlier read as if
// that field were missing, and it would come back as its placeholder.
TEST(NumControllerRecord, ArchiveKeepsBothTextsUnderTheirKeys) {
    NSCoder coder;
    makeRecord("Zoë Ünal", "(03)55-66")->encodeWithCoder(coder);
    EXPECT_EQ(coder.decodeObjectForKey("UCBKeyNAME").value_or("(none)"), "Zoë Ünal");
    EXPECT_EQ(coder.decodeObjectForKey("UCBKeyFAX").value_or("(none)"), "(03)55-66");

    const std::string text = NSKeyedArchiver::archivedDataWithRootObject(makeRecord("Zoë Ünal", "(03)55-66"));
    EXPECT_NE(text.find("UCBKeyNAME"), std::string::npos) << text;
    EXPECT_NE(text.find("UCBKeyFAX"), std::string::npos) << text;
    // The cast gives null for an object of another class, so the assertion covers both a failed
    // reading and a wrong class.
    auto back = as<NumController>(NSKeyedUnarchiver::unarchiveObjectWithData(text));
    ASSERT_TRUE(back) << "the archive reads back as a record";
    EXPECT_EQ(back->name(), "Zoë Ünal");
    EXPECT_EQ(back->fax(), "(03)55-66");
}

// Reading overwrites a field only when its key is there, and a missing key is no failure: the call
// still returns true and the number keeps the placeholder from construction.
TEST(NumControllerRecord, MissingArchiveKeyKeepsThatField) {
    NSCoder coder;
    coder.encodeObject(std::string("Ada"), "UCBKeyNAME");
    NumController record;
    EXPECT_TRUE(record.initWithCoder(coder));
    EXPECT_EQ(record.name(), "Ada");
    EXPECT_EQ(record.fax(), "Unknown");
}

}  // namespace
