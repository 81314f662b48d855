// The address-book picker: the people picker's model, the name and number a pick sends, and the picker window
// run from the panel's address-book button with picks landing in the destination list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "HostRunner.h"
#include "PanelFixture.h"
#include "TempBundle.h"
#include "TestPPD.h"
#include "destinations/AddressPanelController.h"
#include "destinations/NumController.h"
#include "platform/ABContactsModule.h"
#include "platform/ABPeoplePickerView.h"
#include "platform/AddressBook.h"
#include "platform/NSApplication.h"
#include "platform/NSNotificationCenter.h"
#include "plugin/SendFaxStrings.h"

namespace {

// One row of a test address book. A field left empty stays unset on the person, which differs from
// an empty string or a flags value of 0, and the name tests depend on that difference. Rows are
// written as brace lists, so the order of the fields is part of how they are used.
struct PersonFields {
    std::optional<long long> flags;
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> organisation;
    std::vector<ABLabelledValue> phones;
};

// Sets just the properties the row holds, so that a test can tell a person without flags from one
// whose flags are 0.
std::shared_ptr<ABPerson> makePerson(const PersonFields& fields) {
    auto person = std::make_shared<ABPerson>();
    if (fields.flags) person->setValueForProperty(kABPersonFlags, *fields.flags);
    if (fields.first) person->setValueForProperty(kABFirstNameProperty, *fields.first);
    if (fields.last) person->setValueForProperty(kABLastNameProperty, *fields.last);
    if (fields.organisation) person->setValueForProperty(kABOrganizationProperty, *fields.organisation);
    // An empty list of phones leaves the property off the person altogether instead of storing an
    // empty multi-value.
    if (!fields.phones.empty()) person->setValueForProperty(kABPhoneProperty, ABMultiValue(fields.phones));
    return person;
}

// The people keep the order of the rows, so people()[0] is the first row. That is not the order
// userSelect counts in: it indexes the displayed list, which is sorted and may be narrowed by a
// search.
std::shared_ptr<ABAddressBook> makeBook(const std::vector<PersonFields>& rows) {
    std::vector<std::shared_ptr<ABPerson>> people;
    for (const auto& fields : rows) people.push_back(makePerson(fields));
    return std::make_shared<ABAddressBook>(people);
}

std::string describe(const NSUserInfo& info) {
    std::string out = "{";
    // The text starts as "{" with length 1, so a comma goes in just from the second entry on: two
    // entries give {a='1', b='2'} and an empty map gives {}.
    for (const auto& [key, value] : info) out += (out.size() > 1 ? ", " : "") + key + "='" + value + "'";
    return out + "}";
}

/// Hears "QVNGetValue" from one sender.
class NotificationRecorder : public NSObject {
public:
    // Registers "heard:" by name on top of what NSObject offers, because the notification center
    // is given the method as a string and has to find it in this table.
    static const NSClassNames& classNames() {
        static const NSClassNames names = NSClassNamesOf<NotificationRecorder>(NSObject::classNames())
                                              .action("heard:", [](NotificationRecorder& r, const id& n) {
                                                  // The cast gives null for an object of another type.
                                                  // The null is still stored, so the count stays right
                                                  // and pressAdd can reject it.
                                                  r.heard.push_back(as<NSNotification>(n));
                                              });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }
    // Grows with each notification heard until pressAdd clears it.
    std::vector<std::shared_ptr<NSNotification>> heard;
};

// A controller with a picker set up as its window would set it, without a window.
class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The controller has to come first: listBook hands it the picker, and the observer below
        // is registered for notifications posted with this very object.
        controller = std::make_shared<AddressPanelController>();
        listBook(std::make_shared<ABAddressBook>());
        recorder = std::make_shared<NotificationRecorder>();
        // The last argument limits the recorder to notifications whose object is this controller.
        // A post with another object would not be heard, and pressAdd would then report that
        // nothing arrived.
        NSNotificationCenter::defaultCenter().addObserver(recorder, "heard:", kQVNGetValueNotification,
                                                          controller.get());
    }
    // The notification center and the shared address book outlive the test, so both are put back
    // here. Otherwise a later test could reach this recorder or list these people.
    void TearDown() override {
        NSNotificationCenter::defaultCenter().removeObserver(recorder.get());
        ABAddressBook::setSharedAddressBook(nullptr);
    }
    /// Gives the controller a new picker, set up as the window resource sets it, on `book` as the shared book.
    void listBook(std::shared_ptr<ABAddressBook> book) {
        // The book is in place before the picker is made, so the new picker cannot start on the
        // people of the previous row. The old picker goes away together with its search and
        // selection.
        ABAddressBook::setSharedAddressBook(std::move(book));
        picker = std::make_shared<ABPeoplePickerView>();
        // A number can be picked only after both calls. Without the phone property a person offers
        // no values, and under ABNoValueSelection a click on a value is refused.
        picker->addProperty(kABPhoneProperty);
        picker->setValueSelectionBehavior(ABSingleValueSelection);
        controller->peoplePickerView = picker;
    }
    /// The user info of the one notification the add button posts.
    std::optional<NSUserInfo> pressAdd() {
        // Clearing first makes the count below cover this press alone. The result is empty when
        // the press posted nothing, posted more than once or posted something that is no
        // notification. A notification with empty user info is a different outcome and comes back
        // as an empty map.
        recorder->heard.clear();
        controller->addFAXNumber(nullptr);
        if (recorder->heard.size() != 1 || !recorder->heard[0]) return std::nullopt;
        EXPECT_EQ(recorder->heard[0]->object(), controller) << "posted with another object";
        return recorder->heard[0]->userInfo();
    }

    std::shared_ptr<AddressPanelController> controller;
    std::shared_ptr<ABPeoplePickerView> picker;
    std::shared_ptr<NotificationRecorder> recorder;
};

// One case of name composing: the person's fields and the "FullName" that should be sent. An empty
// string in name expects the key with an empty value, while nothing expects the key to be missing.
struct NameRow {
    std::optional<long long> flags;
    std::optional<std::string> first, last, organisation;
    std::optional<std::string> name;  // nothing: no name is composed
};

// Two groups of bits decide the name. With a bit of the lowest three set, the organisation is used
// and the order bits no longer matter, so 6 | kABLastNameFirst gives "Orrin Tools". Otherwise the
// next three are compared as one group: 010, 030 and 070 match no known order, and no name is
// composed.
TEST_F(ControllerFixture, ComposesTheNameFromTheFlags) {
    const std::string F = "Fenna", L = "Lukas", O = "Orrin Tools";
    // The blank between the names is added even when one is missing. Last name first without a
    // last name gives " Fenna", and with neither name the result is a single blank. A company
    // without an organisation gives an empty string and does not fall back on the person's names.
    const std::vector<NameRow> rows = {
        {std::nullopt, F, L, O, "Fenna Lukas"},
        {0, F, L, O, "Fenna Lukas"},
        {kABFirstNameFirst, F, L, O, "Fenna Lukas"},
        {kABLastNameFirst, F, L, O, "Lukas Fenna"},
        {kABLastNameFirst, F, std::nullopt, O, " Fenna"},
        {0, std::nullopt, std::nullopt, std::nullopt, " "},
        {kABShowAsCompany, F, L, O, "Orrin Tools"},
        {kABShowAsCompany, F, L, std::nullopt, ""},
        {5, F, L, O, "Orrin Tools"},
        {2, F, L, O, "Orrin Tools"},  // show-as values without the lowest bit are organisations too
        {4, F, L, O, "Orrin Tools"},
        {6 | kABLastNameFirst, F, L, O, "Orrin Tools"},
        {kABShowAsCompany | kABLastNameFirst, F, L, O, "Orrin Tools"},
        {010, F, L, O, std::nullopt},
        {030, F, L, O, std::nullopt},
        {070, F, L, O, std::nullopt},
        {0100, F, L, O, "Fenna Lukas"},  // a bit outside both groups changes nothing
    };
    for (const auto& row : rows) {
        // The book holds one person with one number, so index 0 is right for both whatever name is
        // shown and however it sorts.
        listBook(makeBook({{row.flags, row.first, row.last, row.organisation, {{"fax", "555 010 0100"}}}}));
        ASSERT_TRUE(picker->userSelect(0, 0));
        std::optional<NSUserInfo> info = pressAdd();
        ASSERT_TRUE(info) << "no single notification";
        // Stays empty when the key is missing, so that a name that was not sent cannot pass for
        // one sent as "".
        std::optional<std::string> name;
        if (auto it = info->find("FullName"); it != info->end()) name = it->second;
        std::string rowText = "flags " + (row.flags ? std::to_string(*row.flags) : std::string("absent"));
        EXPECT_EQ(name, row.name) << rowText << ": got " << name.value_or("(none)") << ", expected "
                                  << row.name.value_or("(none)");
        // The number has to go out even where no name could be composed, since a destination can
        // be added without a name.
        EXPECT_EQ(info->count("Fax Number"), 1u) << rowText << ": the number was not sent";
    }
}

// Runs all rows on one picker, so each row replaces the selection left by the one before. Ines is
// the first row of the book but has index 1, because the empty name of the other person sorts
// ahead of hers.
TEST_F(ControllerFixture, TheUserInfoCarriesWhatWasPicked) {
    listBook(makeBook({{0, "Ines", "Varga", std::nullopt, {{"work fax", "555 010 0200"}, {"cell", "555 010 0201"}}},
                       {070, "Nameless", "Order", std::nullopt, {{"fax", "555 010 0300"}}}}));
    struct Row {
        const char* what;
        std::optional<std::size_t> person, value;
        NSUserInfo expected;
    };
    // A part that was not picked is left out of the map and not sent empty. With person 1 and
    // value 1 both keys arrive, the number being "555 010 0201", the second one of Ines. Without a
    // selection the map is empty, yet a notification is still posted.
    const std::vector<Row> rows = {
        {"no selection", std::nullopt, std::nullopt, {}},
        // The person whose name cannot be composed shows an empty name and is listed first.
        {"a person without a chosen number", 1, std::nullopt, {{"FullName", "Ines Varga"}}},
        {"a full pick", 1, 1, {{"FullName", "Ines Varga"}, {"Fax Number", "555 010 0201"}}},
        {"a number of a person whose name cannot be composed", 0, 0, {{"Fax Number", "555 010 0300"}}},
    };
    for (const auto& row : rows) {
        if (row.person)
            ASSERT_TRUE(picker->userSelect(*row.person, row.value)) << row.what;
        else
            ASSERT_TRUE(picker->userSelectNone());
        std::optional<NSUserInfo> info = pressAdd();
        ASSERT_TRUE(info) << row.what << ": no single notification";
        EXPECT_EQ(*info, row.expected) << row.what << ": got " << describe(*info) << ", expected "
                                       << describe(row.expected);
        // The flag goes up even for the row that picked nothing: pressing the button is what
        // counts, not what was sent.
        EXPECT_EQ(controller->getdata(), 1) << row.what;
    }
}

// getdata is a flag and not a counter: it reads 1 after the first add and still 1 after the
// second. Closing the window brings it back to 0.
TEST_F(ControllerFixture, TheFlagRisesWithTheFirstAddAndFallsWhenTheWindowCloses) {
    EXPECT_EQ(controller->getdata(), 0);
    pressAdd();
    EXPECT_EQ(controller->getdata(), 1);
    pressAdd();
    EXPECT_EQ(controller->getdata(), 1);
    // The message goes in by its selector name, the way a window reaches its delegate, so this
    // also checks that the controller answers to "windowWillClose:". No window is needed, and the
    // notification carries a null object.
    controller->performSelector("windowWillClose:",
                                std::make_shared<NSNotification>("NSWindowWillCloseNotification", nullptr));
    EXPECT_EQ(controller->getdata(), 0);
}

// A missing picker must not silence the button. One notification still goes out, with an empty
// map, just as when nobody is selected.
TEST_F(ControllerFixture, WithoutAPickerTheAddButtonSendsNothingPicked) {
    controller->peoplePickerView = nullptr;
    std::optional<NSUserInfo> info = pressAdd();
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->empty()) << describe(*info);
}

// ---- the people picker's model ----

class PickerModel : public ::testing::Test {
protected:
    // The rows are out of alphabetical order on purpose for the index checks. They are displayed
    // as Jürgen Müller, Koch Ana, Larkspur Freight and Mila Larsen, so index 3 is Mila with two
    // numbers and index 1 is Ana with none. Adding or renaming a person here shifts the indexes
    // used in the tests below.
    void SetUp() override {
        ABAddressBook::setSharedAddressBook(makeBook({
            {0, "Jürgen", "Müller", std::nullopt, {{"work fax", "030 5550 1234"}}},
            {kABShowAsCompany, std::nullopt, std::nullopt, "Larkspur Freight", {{"fax", "555 010 7700"}}},
            {kABLastNameFirst, "Ana", "Koch", std::nullopt, {}},
            {0, "Mila", "Larsen", std::nullopt, {{"home", "555 010 1111"}, {"cell", "555 010 2222"}}},
        }));
        picker = std::make_shared<ABPeoplePickerView>();
        picker->addProperty(kABPhoneProperty);
        picker->setValueSelectionBehavior(ABSingleValueSelection);
    }
    // The book and the dialing region are shared by the whole process. Passing no region hands the
    // choice back to the locale variables, whereas an empty string would keep it switched off for
    // later tests.
    void TearDown() override {
        ABAddressBook::setSharedAddressBook(nullptr);
        ABAddressBook::setDialingRegion(std::nullopt);
    }
    /// A new picker, set up as in SetUp, on `book` as the shared book.
    void listBook(std::shared_ptr<ABAddressBook> book) {
        ABAddressBook::setSharedAddressBook(std::move(book));
        picker = std::make_shared<ABPeoplePickerView>();
        picker->addProperty(kABPhoneProperty);
        picker->setValueSelectionBehavior(ABSingleValueSelection);
    }
    // Names in the order shown, so a position in this list is also the index that userSelect
    // takes.
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (const auto& p : picker->displayedPeople()) names.push_back(p->displayName());
        return names;
    }
    std::shared_ptr<ABPeoplePickerView> picker;
};

// The search is matched against the name in its displayed form, so word order counts: "koch ana"
// finds "Koch Ana" but "ana koch" finds nobody. It need not match from the first letter of the
// whole name, as "lar" finds "Mila Larsen" through her last name.
TEST_F(PickerModel, TheSearchNarrowsPeopleByTheirNamesIgnoringCaseAndAccents) {
    struct Row {
        std::string search;
        std::vector<std::string> names;
    };
    const std::vector<Row> rows = {
        {"", {"Jürgen Müller", "Koch Ana", "Larkspur Freight", "Mila Larsen"}},
        {"lar", {"Larkspur Freight", "Mila Larsen"}},
        {"MÜLLER", {"Jürgen Müller"}},
        {"muller", {"Jürgen Müller"}},
        {"JURG", {"Jürgen Müller"}},
        {"koch ana", {"Koch Ana"}},
        {"ana koch", {}},
        {"zz", {}},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(picker->userSetSearchString(row.search));
        EXPECT_EQ(shownNames(), row.names) << "search '" << row.search << "'";
    }
}

// Under "lar" the list is Larkspur Freight, Mila Larsen, so a click on person 1 and value 1 means
// Mila and her second number, "555 010 2222". The same click in the full list would aim at Koch
// Ana.
TEST_F(PickerModel, ClicksIndexTheShownPeopleAndASelectionNoLongerShownIsDropped) {
    ASSERT_TRUE(picker->userSetSearchString("lar"));
    ASSERT_TRUE(picker->userSelect(1, 1));
    ASSERT_EQ(picker->selectedRecords().size(), 1u);
    EXPECT_EQ(picker->selectedRecords()[0]->displayName(), "Mila Larsen");
    EXPECT_EQ(picker->selectedValues(), std::vector<std::string>{"555 010 2222"});

    // The selection belongs to the person, not to the position. "mila" moves her from index 1 to 0
    // and she stays selected, while "freight" hides her and the selection goes with her.
    ASSERT_TRUE(picker->userSetSearchString("mila"));
    EXPECT_EQ(picker->selectedPersonIndex(), std::optional<std::size_t>(0)) << "a shown selection was dropped";
    ASSERT_TRUE(picker->userSetSearchString("freight"));
    EXPECT_TRUE(picker->selectedRecords().empty());
    EXPECT_TRUE(picker->selectedValues().empty());
}

// Starts from a valid pick of Mila's first number, so that a refused click which cleared or moved
// the selection would show up.
TEST_F(PickerModel, AClickThatCannotBeTakenChangesNothing) {
    ASSERT_TRUE(picker->userSelect(3, 0));
    struct Row {
        const char* what;
        std::size_t person;
        std::optional<std::size_t> value;
    };
    // The valid people are 0 to 3, so 4 is the first index past the end. Jürgen has one number,
    // which makes value 1 the first past his, and Ana has none, so even value 0 is refused.
    const std::vector<Row> rows = {
        {"a person past the end", 4, std::nullopt},
        {"a value past the person's numbers", 0, 1},
        {"a value of a person without numbers", 1, 0},
    };
    for (const auto& row : rows) {
        EXPECT_FALSE(picker->userSelect(row.person, row.value)) << row.what;
        EXPECT_EQ(picker->selectedValues(), std::vector<std::string>{"555 010 1111"}) << row.what;
    }
    // Changing the behaviour drops the selected value but not the person: the index checked at the
    // end of the test is still 3.
    picker->setValueSelectionBehavior(ABNoValueSelection);
    EXPECT_TRUE(picker->selectedValues().empty()) << "a value stayed selected where values cannot be";
    EXPECT_FALSE(picker->userSelect(0, 0)) << "a value was taken where values cannot be selected";
    // A hidden picker takes no clicks, not even one that deselects. The click below names no
    // value, so the rule about values just tested cannot be the reason for its refusal.
    picker->setHidden(true);
    EXPECT_FALSE(picker->userSelect(0));
    EXPECT_FALSE(picker->userSelectNone());
    EXPECT_EQ(picker->selectedPersonIndex(), std::optional<std::size_t>(3));
}

// Uses a picker of its own without the phone property. It can list people, but there are no values
// to offer, so a click on value 0 fails until the property has been added.
TEST_F(PickerModel, ValuesAreOfferedOnlyOnceThePhoneNumbersAreShown) {
    auto bare = std::make_shared<ABPeoplePickerView>();
    bare->setValueSelectionBehavior(ABSingleValueSelection);
    EXPECT_TRUE(bare->valuesOf(bare->people()[0]).empty());
    EXPECT_FALSE(bare->userSelect(0, 0));
    // Counts just the changes of the properties list, so other changes the picker reports do not
    // disturb the result. The comparison adds 1 or 0.
    std::size_t told = 0;
    NSObservation token = bare->observeChanges([&](const NSChange& change) {
        told += change.kind == NSChangeKind::Property && change.property == NSProperty::properties;
    });
    // Added twice on purpose: the second call finds the property already there and must not notify
    // again.
    bare->addProperty(kABPhoneProperty);
    bare->addProperty(kABPhoneProperty);
    EXPECT_EQ(told, 1u) << "a property already shown is not added again";
    EXPECT_TRUE(bare->userSelect(0, 0));
}

// The shown list is kept between fetches; each change of what it is made of shows in the next fetch, the search
// typed before the change and the selected person's place included.
TEST_F(PickerModel, TheListFollowsEveryChangeOfThePeopleItIsMadeOf) {
    // Looks a person up by the present display name among all people, not just those the search
    // shows. The rows therefore depend on their order: after the second one, Mila is found as
    // "Anja Larsen". A failed lookup is reported and returns a person outside the book, so the
    // calling change still has an object to work on.
    auto person = [&](const std::string& name) {
        for (const auto& p : picker->people())
            if (p->displayName() == name) return p;
        ADD_FAILURE() << "no person " << name;
        return std::make_shared<ABPerson>();
    };
    ASSERT_TRUE(picker->userSetSearchString("lar"));
    ASSERT_EQ(shownNames(), (std::vector<std::string>{"Larkspur Freight", "Mila Larsen"}));
    // Mila is at index 1 under "lar". The rows below follow her place through the changes.
    ASSERT_TRUE(picker->userSelect(1));
    struct Row {
        const char* what;
        std::function<void()> change;
        std::string search;
        std::vector<std::string> names;
        std::optional<std::size_t> selected;  // Mila's place
    };
    // Each row builds on the state the one before left. Renaming Mila to Anja moves her to the
    // front, index 0. Koch Ana without a first name becomes "Koch", so "ana" finds nobody and
    // Anja's selection is dropped. It does not come back in the last row, although she is shown
    // again.
    const std::vector<Row> rows = {
        {"a renamed organisation leaves the search it no longer matches",
         [&] { person("Larkspur Freight")->setValueForProperty(kABOrganizationProperty, "Zephyr Freight"); },
         "lar",
         {"Mila Larsen"},
         0},
        {"a new first name moves the person to her new place",
         [&] { person("Mila Larsen")->setValueForProperty(kABFirstNameProperty, "Anja"); },
         "",
         {"Anja Larsen", "Jürgen Müller", "Koch Ana", "Zephyr Freight"},
         0},
        {"the new name is searched", [] {}, "anja", {"Anja Larsen"}, 0},
        {"a name removed is no longer searched",
         [&] { person("Koch Ana")->setValueForProperty(kABFirstNameProperty, std::monostate{}); },
         "ana",
         {},
         std::nullopt},
        {"a person shown as an organisation is listed by it",
         [&] {
             ABPerson& anja = *person("Anja Larsen");
             anja.setValueForProperty(kABOrganizationProperty, "Aalto Shipping");
             anja.setValueForProperty(kABPersonFlags, kABShowAsCompany);
         },
         "",
         {"Aalto Shipping", "Jürgen Müller", "Koch", "Zephyr Freight"},
         std::nullopt},
    };
    for (const auto& row : rows) {
        row.change();
        // In the first row this sets the "lar" that is already there, so the changed person is the
        // one thing that can make the kept list out of date.
        ASSERT_TRUE(picker->userSetSearchString(row.search)) << row.what;
        EXPECT_EQ(shownNames(), row.names) << row.what;
        EXPECT_EQ(picker->selectedPersonIndex(), row.selected) << row.what;
    }
}

// ---- dialing region, listing order ----

TEST(DialingForm, InternationalNumbersAreOfferedAsDialledFromTheRegion) {
    // Receives the reason when the module cannot be loaded, and the assertion below prints it.
    std::string message;
    ABContactsModule* module = ABContactsModuleShared(&message);
    ASSERT_TRUE(module) << message;
    // The problem defaults to empty, so rows for numbers that can be dialled leave it out.
    struct Row {
        const char* what;
        std::string number, region, expected;
        std::string problem = "";
    };
    // With the US prefix, "011 49 30 12345678901" has 21 characters, one over 20, so its blanks
    // are dropped and 18 remain. A number that cannot be converted comes back as stored. A problem
    // is given for unreadable text and for a needed carrier's prefix, but not for an empty or
    // unknown region.
    const std::vector<Row> rows = {
        {"a German number from Germany", "+49 30 1234567", "DE", "030 1234567"},
        {"a US number from Germany", "+1 555-010-7700", "DE", "00 1 555-010-7700"},
        {"a German number from the US", "+49 30 1234567", "US", "011 49 30 1234567"},
        {"a US number from the US", "+1 555-010-7700", "US", "1 (555) 010-7700"},
        {"a Japanese number from Japan", "+81 3-1234-5678", "JP", "03-1234-5678"},
        {"a German number from Japan", "+49 30 1234567", "JP", "010 49 30 1234567"},
        {"without a region", "+49 30 1234567", "", "+49 30 1234567"},
        {"a number already national", "030 1234567", "DE", "030 1234567"},
        {"a number that cannot be parsed", "+ call the front desk", "DE", "+ call the front desk",
         "the phone-number data cannot read it"},
        {"a region the library does not know", "+49 30 1234567", "XQ", "+49 30 1234567"},
        {"the extension is dropped", "+49 30 1234567 ext. 12", "DE", "030 1234567"},
        {"longer than 20 characters: without blanks", "+49 30 12345678901", "US", "011493012345678901"},
        {"the wait for a second dial tone as a pause", "+49 30 1234567", "RU", "8,10 49 30 1234567"},
        {"a wait inside the prefix", "+49 30 1234567", "UA", "0,0 49 30 1234567"},
        {"a Slovak number's groups parted by \"/\"", "+421 42 744 2337", "DE", "00 421 42 744 23 37"},
        {"a New Caledonian number's groups parted by \".\"", "+687 20 12 34", "DE", "00 687 20 12 34"},
        {"a carrier's prefix to choose", "+49 30 1234567", "BR", "+49 30 1234567",
         "calls abroad from BR take a carrier's prefix"},
    };
    for (const auto& row : rows) {
        const ABDialingForm got = module->dialingForm(row.number, row.region);
        EXPECT_EQ(got.number, row.expected) << row.what << ": " << row.number << " from '" << row.region << "': got '"
                                            << got.number << "', expected '" << row.expected << "'";
        EXPECT_EQ(got.problem, row.problem) << row.what;
    }
}

// Every region of the phone-number library's data offers an international number in a form the panel's number
// check takes (digits, the six dial symbols and blanks, at most 20 characters once blanks are dropped), or with
// the problem that keeps it from being dialled.
TEST(DialingForm, EveryRegionOffersADialableFormOrSaysWhyNot) {
    std::string message;
    ABContactsModule* module = ABContactsModuleShared(&message);
    ASSERT_TRUE(module) << message;
    // Repeats the panel's rule for numbers. Blanks do not count towards the 20, so "00 1
    // 555-010-7700" counts as 15, while a letter or a plus sign refuses the number at once.
    const auto taken = [](const std::string& number) {
        std::size_t kept = 0;
        for (char c : number) {
            if (c == ' ') continue;
            // isdigit is defined only for values an unsigned char can hold, and a plain char may
            // be negative, hence the cast.
            if (!std::isdigit(static_cast<unsigned char>(c)) && std::string("#()*,-").find(c) == std::string::npos)
                return false;
            ++kept;
        }
        // At least one character must remain, so a text of nothing but blanks is refused too.
        return kept > 0 && kept <= 20;
    };
    std::size_t regions = 0, unusable = 0;
    for (char first = 'A'; first <= 'Z'; ++first) {
        for (char second = 'A'; second <= 'Z'; ++second) {
            const std::string region{first, second};
            // A calling code of 0 marks a pair of letters that is no region in the data. Most of
            // the 676 pairs tried are skipped here.
            if (module->countryCallingCode(region) == 0) continue;
            ++regions;
            for (const char* number : {"+49 30 1234567", "+1 555-010-7700", "+81 3-1234-5678", "+44 20 7946 0018",
                                       "+421 2 212 345 67", "+687 20 12 34"}) {
                const ABDialingForm form = module->dialingForm(number, region);
                // A number that cannot be dialled must come back with its plus sign, so that it
                // cannot be mistaken for a converted one. It is counted and left out of the check
                // below.
                if (!form.problem.empty()) {
                    ++unusable;
                    EXPECT_EQ(form.number.front(), '+') << region << ": " << form.number;
                    continue;
                }
                EXPECT_TRUE(taken(form.number))
                    << number << " from " << region << ": got '" << form.number << "', which the number check refuses";
            }
        }
    }
    // These two checks guard the sweep itself. With no regions found the loops would pass without
    // testing anything, and with no unusable number the branch for problems would never have run.
    EXPECT_GT(regions, 200u) << "the sweep found too few regions";
    EXPECT_GT(unusable, 0u) << "no region needs a carrier's prefix";
}

// The host's choice wins, then LC_ALL, LC_TELEPHONE and LANG in that order. The region is the
// territory part of the locale, so "sr_RS.UTF-8@latin" gives RS and "C.UTF-8" gives none.
TEST(DialingRegion, ComesFromTheHostElseFromTheLocaleVariables) {
    struct Row {
        const char* what;
        std::string lcAll, lcTelephone, lang;  // "" unsets
        // Nothing means the host made no choice and the locale decides. An empty string is a
        // choice of no region, which keeps even a set LC_ALL from being used.
        std::optional<std::string> chosen;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"LC_ALL first", "ja_JP.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", std::nullopt, "JP"},
        {"then LC_TELEPHONE", "", "de_DE.UTF-8", "en_US.UTF-8", std::nullopt, "DE"},
        {"then LANG, with a modifier", "", "", "sr_RS.UTF-8@latin", std::nullopt, "RS"},
        {"a locale without a territory", "", "", "C.UTF-8", std::nullopt, ""},
        {"nothing set", "", "", "", std::nullopt, ""},
        {"the host's choice, upper-cased", "ja_JP.UTF-8", "", "", "us", "US"},
        {"the host's choice of none", "ja_JP.UTF-8", "", "", "", ""},
    };
    for (const auto& row : rows) {
        // All three variables are handled in each row, the empty ones included, so that the locale
        // of the machine running the tests cannot show through.
        ScopedEnv all("LC_ALL", row.lcAll), telephone("LC_TELEPHONE", row.lcTelephone), lang("LANG", row.lang);
        // Passing the empty option also takes back the choice of the row before.
        ABAddressBook::setDialingRegion(row.chosen);
        EXPECT_EQ(ABAddressBook::dialingRegion(), row.expected) << row.what;
    }
    ABAddressBook::setDialingRegion(std::nullopt);
}

// The same three people are listed under three locales. Swedish places Ö after Z, while German
// keeps it beside O. The C locale is expected to give the German order, not byte order, which
// would put Ö last.
TEST(PickerOrder, PeopleAreListedInTheCollationOfTheUsersLanguage) {
    struct Row {
        std::string locale;
        std::vector<std::string> names;
    };
    // The literals are split after \x96 because a hex escape takes in all hex digits that follow:
    // the "be" of "berg" would become part of the number.
    const std::vector<Row> rows = {
        {"sv_SE.UTF-8",
         {"Oberg Olle", "Zander Zoe",
          "\xC3\x96"
          "berg \xC3\x96sten"}},
        {"de_DE.UTF-8",
         {"Oberg Olle",
          "\xC3\x96"
          "berg \xC3\x96sten",
          "Zander Zoe"}},
        {"C.UTF-8",
         {"Oberg Olle",
          "\xC3\x96"
          "berg \xC3\x96sten",
          "Zander Zoe"}},
    };
    for (const auto& row : rows) {
        ScopedEnv all("LC_ALL", row.locale);
        // The book's order, Zander, Öberg, Oberg, matches none of the expected ones, so a list
        // that was not sorted at all fails in each row.
        ABAddressBook::setSharedAddressBook(makeBook({{kABLastNameFirst, "Zoe", "Zander", std::nullopt, {}},
                                                      {kABLastNameFirst,
                                                       "\xC3\x96sten",
                                                       "\xC3\x96"
                                                       "berg",
                                                       std::nullopt,
                                                       {}},
                                                      {kABLastNameFirst, "Olle", "Oberg", std::nullopt, {}}}));
        auto picker = std::make_shared<ABPeoplePickerView>();
        std::vector<std::string> names;
        for (const auto& person : picker->displayedPeople()) names.push_back(person->displayName());
        EXPECT_EQ(names, row.names) << "LC_ALL=" << row.locale;
    }
    // One picker open while the language changes lists in the new one at its next fetch.
    auto picker = std::make_shared<ABPeoplePickerView>();
    // The first locale is Swedish and the second German, which expect different orders, so a list
    // kept from the first fetch would fail in the second round.
    for (const auto& row : rows) {
        ScopedEnv all("LC_ALL", row.locale);
        std::vector<std::string> names;
        for (const auto& person : picker->displayedPeople()) names.push_back(person->displayName());
        EXPECT_EQ(names, row.names) << "the same picker, then LC_ALL=" << row.locale;
    }
    ABAddressBook::setSharedAddressBook(nullptr);
}

// Numbers are stored as typed and converted when they are read. From DE, "+49 30 1234567" is
// offered as "030 1234567" and the US number gets the prefix 00, while "030 7654321" is already
// national and stays as it is.
TEST_F(PickerModel, NumbersInInternationalFormAreOfferedInTheRegionsDialingForm) {
    listBook(makeBook({{0,
                        "Ada",
                        "Okonkwo",
                        std::nullopt,
                        {{"cell", "+49 30 1234567"}, {"fax", "030 7654321"}, {"work", "+1 555-010-7700"}}}}));
    ABAddressBook::setDialingRegion("DE");
    ASSERT_TRUE(picker->userSelect(0, 2));
    EXPECT_EQ(
        picker->valuesOf(picker->displayedPeople()[0]),
        (std::vector<ABLabelledValue>{{"cell", "030 1234567"}, {"fax", "030 7654321"}, {"work", "00 1 555-010-7700"}}));
    EXPECT_EQ(picker->selectedValues(), std::vector<std::string>{"00 1 555-010-7700"});
    // The region changes while the third number is selected. The selection has to hold its place
    // rather than its text, so the same number now reads in its stored form.
    ABAddressBook::setDialingRegion("");
    EXPECT_EQ(picker->selectedValues(), std::vector<std::string>{"+1 555-010-7700"}) << "no region: as stored";
    ABAddressBook::setDialingRegion(std::nullopt);
}

// ---- the picker window run from the panel ----

template <class View>
std::shared_ptr<View> findView(const std::shared_ptr<NSView>& root, const std::string& identifier = "") {
    // Also covers a window without a content view: the search then ends with nothing found.
    if (!root) return nullptr;
    // The root is tested before its subviews and the first match wins, depth first. With an empty
    // identifier the type alone decides.
    if (auto view = as<View>(root); view && (identifier.empty() || view->identifier() == identifier)) return view;
    for (const auto& sub : root->subviews())
        if (auto found = findView<View>(sub, identifier)) return found;
    return nullptr;
}

// Either pointer may be null when the view was not found, so callers check both before use.
struct PickerWindow {
    std::shared_ptr<ABPeoplePickerView> picker;
    std::shared_ptr<NSButton> add;
};

// Finds the picker and its add button the way a host does: through the modal window's content view.
PickerWindow inModalWindow(const std::shared_ptr<NSWindow>& window) {
    PickerWindow found;
    if (!window) return found;
    found.picker = findView<ABPeoplePickerView>(window->contentView());
    found.add = findView<NSButton>(window->contentView(), "addButton");
    return found;
}

// A destination reduced to what the tests compare, so that an expected list can be written as
// plain text.
struct ListEntry {
    std::string name, fax;
    bool operator==(const ListEntry&) const = default;
};

// Lets the test library print an entry as text when two lists differ.
std::ostream& operator<<(std::ostream& out, const ListEntry& e) {
    return out << "{'" << e.name << "', '" << e.fax << "'}";
}

// Runs the real panel with a fake host and a scripted presenter. The people are displayed as "",
// "Larkspur Freight", "Quill & Co" and "Rowan Hollis", which gives the indexes 0 to 3 in the
// tests. In the book itself Rowan comes first, so people()[0] is Rowan.
class PanelPicker : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundle has to be in place before the panel is made and the picker opened, as the
        // picker's window is loaded from it.
        useBuiltBundle();
        ABAddressBook::setSharedAddressBook(makeBook({
            {0,
             "Rowan",
             "Hollis",
             std::nullopt,
             {{"work fax", "(555) 010-2233"}, {"cell", "555-010-4411"}, {"other", "+1 555 010 9999"}}},
            {kABShowAsCompany, std::nullopt, std::nullopt, "Larkspur Freight", {{"fax", "555-010-7700"}}},
            {kABShowAsCompany | 070, std::nullopt, std::nullopt, "Quill & Co", {}},
            {070, "No", "Name", std::nullopt, {{"fax", "555-010-8800"}}},
        }));
        shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()));
        ASSERT_TRUE(shown.panel);
        fieldsOf(shown.panel).outputBin = 1;  // fax output chosen
    }
    void TearDown() override {
        ABAddressBook::setSharedAddressBook(nullptr);
        // Only one test sets a contacts file, but the setting is shared by the process, so it is
        // taken back after each.
        ABAddressBook::setDefaultFile("");
    }
    // Reads the destinations through the array controller in the order it arranges them. A panel
    // that has no array controller yet counts as an empty list.
    std::vector<ListEntry> list() const {
        std::vector<ListEntry> out;
        if (!fieldsOf(shown.panel)._numArrayCtrl) return out;
        for (const auto& object : fieldsOf(shown.panel)._numArrayCtrl->arrangedObjects())
            if (auto record = as<NumController>(object)) out.push_back({record->name(), record->fax()});
        return out;
    }
    std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (const auto& a : presenter->alerts) titles.push_back(a.title);
        return titles;
    }
    /// Presses the panel's address-book button with `act` run while the picker window is modal.
    void pressAddressBook(std::function<void(const PickerWindow&, const std::shared_ptr<NSWindow>&)> act) {
        // The presenter calls this while the window is modal, so act runs inside the button press
        // and can see picks arrive before the press returns.
        presenter->onModal = [act](const std::shared_ptr<NSWindow>& window) {
            EXPECT_EQ(NSApplication::sharedApplication().modalWindow(), window);
            PickerWindow w = inModalWindow(window);
            // A failed assertion leaves just this lambda: act is skipped, but the press goes on
            // and the test continues after it. The same holds for assertions inside act.
            ASSERT_TRUE(w.picker) << "the window holds no people picker";
            ASSERT_TRUE(w.add) << "the window holds no button \"addButton\"";
            act(w, window);
        };
        shown.panel->pushAddressBoookButton(fieldsOf(shown.panel).addressBookButton);
        // Cleared so that a later modal run cannot call an act whose captured variables are gone.
        presenter->onModal = nullptr;
    }

    ScopedPresenter presenter;
    ShownPanel shown;
};

TEST_F(PanelPicker, ThreePicksInARowWhileThePickerStaysOpen) {
    pressAddressBook([this](const PickerWindow& w, const std::shared_ptr<NSWindow>& window) {
        // Listed as "" (no name can be composed), "Larkspur Freight", "Quill & Co", "Rowan Hollis".
        const std::vector<std::pair<std::size_t, std::size_t>> picks = {{3, 0}, {3, 1}, {1, 0}};
        for (const auto& [person, value] : picks) {
            ASSERT_TRUE(w.picker->userSelect(person, value));
            ASSERT_TRUE(w.add->userClick());
            EXPECT_EQ(NSApplication::sharedApplication().modalWindow(), window) << "the picker closed after a pick";
        }
        EXPECT_EQ(list().size(), 3u) << "the picks did not arrive while the picker was open";
    });
    EXPECT_EQ(list(), (std::vector<ListEntry>{{"Rowan Hollis", "(555)010-2233"},
                                              {"Rowan Hollis", "555-010-4411"},
                                              {"Larkspur Freight", "555-010-7700"}}));
    EXPECT_TRUE(presenter->alerts.empty());
    ASSERT_TRUE(fieldsOf(shown.panel).addressPanelController);
    EXPECT_EQ(fieldsOf(shown.panel).addressPanelController->getdata(), 0);
    EXPECT_FALSE(NSApplication::sharedApplication().modalWindow());
}

// Each row makes one pick and expects either one new destination or one alert, never both. A
// missing name is accepted and listed as "", whereas a missing number is not.
TEST_F(PanelPicker, EachPickEndsInOneDestinationOrOneAlert) {
    struct Row {
        const char* what;
        std::optional<std::size_t> person, value;
        std::string numberField;
        std::vector<ListEntry> list;
        std::vector<std::string> alertKeys;  // main keys, in order
    };
    const std::vector<Row> rows = {
        {"no selection", std::nullopt, std::nullopt, "", {}, {"NoNumberMainAlert"}},
        {"a person without a chosen number", 3, std::nullopt, "", {}, {"NoNumberMainAlert"}},
        {"a company without numbers", 2, std::nullopt, "", {}, {"NoNumberMainAlert"}},
        {"a number with a plus sign and no dialing region", 3, 2, "", {}, {"InvalidNumMainAlert"}},
        {"the number already in the number field", 3, 1, "555-010-4411", {}, {"SameNumberMainAlert"}},
        {"a person whose name cannot be composed", 0, 0, "", {{"", "555-010-8800"}}, {}},
    };
    for (const auto& row : rows) {
        // The rows share one panel, so the destination, the number field and the alerts are set
        // anew before each pick.
        shown.panel->setDefaultToDestination();
        fieldsOf(shown.panel).textBox->setStringValue(row.numberField);
        presenter->alerts.clear();
        pressAddressBook([&](const PickerWindow& w, const std::shared_ptr<NSWindow>&) {
            if (row.person)
                ASSERT_TRUE(w.picker->userSelect(*row.person, row.value)) << row.what;
            else
                ASSERT_TRUE(w.picker->userSelectNone());
            // The result of the click is not checked, because the list and the alerts decide
            // whether the row passes.
            w.add->userClick();
        });
        EXPECT_EQ(list(), row.list) << row.what;
        std::vector<std::string> expected;
        // The presenter records titles as shown to the user, so the keys are translated the same
        // way before comparing.
        for (const auto& key : row.alertKeys) expected.push_back(SFLocalizedString(key));
        EXPECT_EQ(alertTitles(), expected) << row.what;
    }
}

// The stranger posts once before and once after the real pick, so a panel that checked the sender
// just at first would be caught as well.
TEST_F(PanelPicker, NotificationsFromOtherObjectsOrAfterTheWindowClosedAreIgnored) {
    const NSUserInfo pick = {{"FullName", "Sneaky Sender"}, {"Fax Number", "555-010-6666"}};
    auto stranger = std::make_shared<NSObject>();
    pressAddressBook([&](const PickerWindow& w, const std::shared_ptr<NSWindow>&) {
        NSNotificationCenter::defaultCenter().postNotificationName(kQVNGetValueNotification, stranger, pick);
        ASSERT_TRUE(w.picker->userSelect(1, 0));
        w.add->userClick();
        NSNotificationCenter::defaultCenter().postNotificationName(kQVNGetValueNotification, stranger, pick);
    });
    EXPECT_EQ(list(), (std::vector<ListEntry>{{"Larkspur Freight", "555-010-7700"}}));

    auto controller = fieldsOf(shown.panel).addressPanelController;
    ASSERT_TRUE(controller);
    // This time the sender is the right one and only the moment is wrong: the panel must stop
    // listening once the modal run has ended.
    NSNotificationCenter::defaultCenter().postNotificationName(kQVNGetValueNotification, controller, pick);
    NSNotificationCenter::defaultCenter().postNotificationName(kQVNGetValueNotification, stranger, pick);
    EXPECT_EQ(list().size(), 1u) << "a notification after the window closed was taken";
    EXPECT_TRUE(presenter->alerts.empty());
}

TEST_F(PanelPicker, TheSecondPressReusesTheControllerAndItsWindow) {
    std::shared_ptr<NSWindow> firstWindow;
    // Keeps the window of the first press for the comparison with the second.
    pressAddressBook([&](const PickerWindow&, const std::shared_ptr<NSWindow>& window) { firstWindow = window; });
    auto controller = fieldsOf(shown.panel).addressPanelController;
    ASSERT_TRUE(controller);
    ASSERT_TRUE(firstWindow);
    EXPECT_EQ(firstWindow->title(), SFLocalizedString(" Addresses"));
    ASSERT_TRUE(controller->addButton);
    EXPECT_EQ(controller->addButton->title(), SFLocalizedString(" To"));
    // Were the set-up to run again, it would put these titles back.
    firstWindow->setTitle("renamed window");
    controller->addButton->setTitle("renamed button");

    std::shared_ptr<NSWindow> secondWindow;
    // The picker must also come back ready for use: Rowan, first in the book, still offers all
    // three numbers.
    pressAddressBook([&](const PickerWindow& w, const std::shared_ptr<NSWindow>& window) {
        secondWindow = window;
        EXPECT_EQ(w.picker->valuesOf(w.picker->people()[0]).size(), 3u) << "the phone numbers are still shown";
    });
    EXPECT_EQ(fieldsOf(shown.panel).addressPanelController, controller);
    EXPECT_EQ(secondWindow, firstWindow);
    EXPECT_EQ(firstWindow->title(), "renamed window") << "the window was set up again";
    EXPECT_EQ(controller->addButton->title(), "renamed button") << "the window was set up again";
}

// Loads the window through a controller of its own, without a panel or a modal run, and checks
// each connection the resource is meant to make. A missing one would leave the button or the
// closing of the window without effect.
TEST_F(PanelPicker, TheWindowResourceConnectsThePickerTheButtonAndTheDelegate) {
    auto controller = std::make_shared<AddressPanelController>();
    auto window = controller->window();
    ASSERT_TRUE(window) << "the window resource did not load";
    EXPECT_EQ(window->delegate(), controller);
    PickerWindow w = inModalWindow(window);
    ASSERT_TRUE(w.picker);
    ASSERT_TRUE(w.add);
    EXPECT_EQ(controller->peoplePickerView, w.picker);
    EXPECT_EQ(controller->addButton, w.add);
    EXPECT_EQ(w.add->target(), controller);
    EXPECT_EQ(w.add->action(), "addFAXNumber:");
    // The picker shows the phone numbers and lets one of them be chosen.
    const auto& listed = w.picker->displayedPeople();
    // The same person objects appear in both lists, so Rowan can be found by pointer. The distance
    // from the start is then the index userSelect needs, and the test does not rely on the sort
    // order.
    const auto rowan = std::find(listed.begin(), listed.end(), w.picker->people()[0]);
    ASSERT_NE(rowan, listed.end());
    EXPECT_EQ(w.picker->valuesOf(*rowan).size(), 3u) << "the phone numbers are shown";
    EXPECT_TRUE(w.picker->userSelect(static_cast<std::size_t>(rowan - listed.begin()), 1)) << "a number is chosen";
    EXPECT_EQ(w.picker->selectedValues().size(), 1u);
}

TEST_F(PanelPicker, WithoutAWindowTheButtonDoesNothing) {
    auto saved = pluginBundle;
    pluginBundle = nullptr;  // the controller then has no resource to load
    bool ran = false;
    presenter->onModal = [&](const std::shared_ptr<NSWindow>&) { ran = true; };
    shown.panel->pushAddressBoookButton(nullptr);
    // Put back before the checks, with no assertion in between that could leave the test early and
    // keep the bundle away from later ones.
    pluginBundle = saved;
    EXPECT_FALSE(ran) << "a modal run without a window";
    EXPECT_TRUE(list().empty());
    EXPECT_TRUE(presenter->alerts.empty());
}

TEST_F(PanelPicker, PicksFromAContactsFile) {
    // The file takes the place of the book that SetUp installed, as the names expected below show:
    // "Larkspur Freight Ltd." is not in that book.
    ABAddressBook::setDefaultFile(samplePath("contacts/sample.vcf"));
    pressAddressBook([](const PickerWindow& w, const std::shared_ptr<NSWindow>&) {
        ASSERT_TRUE(w.picker->userSetSearchString("m\xC3\x9CLLER"));
        ASSERT_TRUE(w.picker->userSelect(0, 0));
        w.add->userClick();
        ASSERT_TRUE(w.picker->userSetSearchString("larkspur"));
        ASSERT_TRUE(w.picker->userSelect(0, 0));
        w.add->userClick();
    });
    EXPECT_EQ(list(), (std::vector<ListEntry>{{"J\xC3\xBCrgen M\xC3\xBC"
                                               "ller-Sch\xC3\xB6nfeld",
                                               "03055501234"},
                                              {"Larkspur Freight Ltd.", "555-010-7700"}}));
    EXPECT_TRUE(presenter->alerts.empty());
}

// A script for the host program with the destinations and the main alert keys it should end with.
struct RepeatedPickRow {
    const char* name;
    std::string script;
    nlohmann::json list;
    std::vector<std::string> alerts;
};

// A panel that registered for picks again at each showing would hear one pick twice. The list
// could still look right, since a repeated number is not added, but the second hearing would raise
// "SameNumberMainAlert". That is why the alerts are compared too.
TEST(HostPicker, APickIsHeardOnceHoweverOftenThePanelIsShownAndTheSameNumberOnlyOnce) {
    // array() is spelled out because the JSON library may otherwise read nested brace lists of
    // names and values as an object.
    const nlohmann::json once = nlohmann::json::array({{{"name", "Rowan Hollis"}, {"fax", "(555)010-2233"}}});
    const RepeatedPickRow rows[] = {
        {"shown twice, picked once",
         "open\nview\nshow\nshow\noutput 1\naddressbook\npick 4 0\nto\nclose\nstate\n",
         once,
         {}},
        {"shown, hidden, shown again",
         "open\nview\nshow\nhide\nshow\noutput 1\naddressbook\npick 4 0\nto\nclose\nstate\n",
         once,
         {}},
        {"the same number picked twice",
         "open\nview\nshow\noutput 1\naddressbook\npick 4 0\nto\npick 4 0\nto\nclose\nstate\n",
         once,
         {"SameNumberMainAlert"}},
    };
    for (const auto& row : rows) {
        HostRun run = runHost(row.script, {"--contacts", samplePath("contacts/sample.vcf")});
        ASSERT_EQ(run.exitCode, 0) << row.name << "\n" << run.out << run.err;
        auto states = run.answers("state");
        ASSERT_EQ(states.size(), 1u) << row.name << "\n" << run.out;
        EXPECT_EQ(states[0]["list"], row.list)
            << row.name << ": got " << states[0]["list"].dump() << ", expected " << row.list.dump();
        std::vector<std::string> alerts;
        // An alert without a "main" entry becomes an empty string, which then fails the comparison
        // below instead of throwing.
        for (const auto& a : run.alerts()) alerts.push_back(a.value("main", ""));
        EXPECT_EQ(alerts, row.alerts) << row.name << "\n" << run.out;
    }
}

// Takes the state twice: before the close, with both picks made, and after it. The flag openVal is
// 1 in the first and 0 in the second.
TEST(HostPicker, TheScriptedDialogPicksFromTheSampleContacts) {
    HostRun run = runHost("open\nview\nshow\noutput 1\naddressbook\npick 4 0\nto\npick 4 1\nto\nstate\nclose\nstate\n",
                          {"--contacts", samplePath("contacts/sample.vcf")});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 2u) << run.out;
    ASSERT_TRUE(states[0].contains("picker")) << states[0].dump();
    EXPECT_EQ(states[0]["picker"]["open"], true) << states[0].dump();
    EXPECT_EQ(states[0]["picker"]["openVal"], 1) << states[0].dump();
    EXPECT_EQ(states[0]["picker"]["people"][0], "Cole Abernathy") << states[0].dump();
    EXPECT_EQ(states[0]["picker"]["people"][4], "Rowan Hollis") << states[0].dump();
    EXPECT_EQ(states[1]["picker"]["openVal"], 0) << states[1].dump();
    nlohmann::json expected = nlohmann::json::array(
        {{{"name", "Rowan Hollis"}, {"fax", "(555)010-2233"}}, {{"name", "Rowan Hollis"}, {"fax", "555-010-4411"}}});
    EXPECT_EQ(states[1]["list"], expected) << states[1].dump();
    EXPECT_TRUE(run.alerts().empty()) << run.out;
}

// An index counts within the list shown at that moment. Under the search, person 0 is Tobias
// Brandt. After "search" without a word clears it, person 0 is Adaeze Okonkwo, whose second number
// is picked.
TEST(HostPicker, SearchNarrowsThePickAndTheRegionConvertsIt) {
    const std::string fixture = std::string(SF_TEST_SOURCE_DIR) + "/tests/fixtures/contacts/phone-3.0.vcf";
    HostRun run = runHost(
        "open\nview\nshow\noutput 1\naddressbook\nsearch BR\xC3\x85NDT\nstate\npick 0 0\nto\n"
        "search\nstate\npick 0 1\nto\nclose\nstate\n",
        {"--contacts", fixture, "--region", "DE"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    auto states = run.answers("state");
    ASSERT_EQ(states.size(), 3u) << run.out;
    EXPECT_EQ(states[0]["picker"]["people"], nlohmann::json::array({"Tobias Brandt"})) << states[0].dump();
    EXPECT_EQ(states[1]["picker"]["people"], nlohmann::json::array({"Adaeze Okonkwo", "Tobias Brandt"}))
        << states[1].dump();
    // The list holds numbers without their blanks, so the US number offered from DE in the form
    // "00 1 555-010-7700" is added as "001555-010-7700".
    nlohmann::json expected = nlohmann::json::array(
        {{{"name", "Tobias Brandt"}, {"fax", "0897654321"}}, {{"name", "Adaeze Okonkwo"}, {"fax", "001555-010-7700"}}});
    EXPECT_EQ(states[2]["list"], expected) << states[2].dump();
    EXPECT_TRUE(run.alerts().empty()) << run.out;
}

// From a region that waits for a second dial tone the pick is added with a pause; from one whose calls abroad
// take a carrier's prefix the picker lists the number with the reason, and a pick of it is refused as before.
TEST(HostPicker, AnInternationalPickIsDialledOrListedAsUnusable) {
    const std::string fixture = std::string(SF_TEST_SOURCE_DIR) + "/tests/fixtures/contacts/phone-3.0.vcf";
    struct Row {
        const char* region;
        std::string listed;  // how the picker lists the first number of the person found
        std::string added;   // the number added, "" when the pick is refused
    };
    // With RU the comma stands for the pause, and the added number is the listed one without
    // blanks. With BR the number keeps its plus sign, which the panel's number check does not
    // take, so nothing is added.
    const std::vector<Row> rows = {
        {"RU", "cell: 8,10 49 30 1234567", "8,1049301234567"},
        {"BR", "cell: +49 30 1234567 (cannot be dialled: calls abroad from BR take a carrier's prefix)", ""},
    };
    for (const Row& row : rows) {
        // The first state comes after the pick but before "to", so it shows how the open picker
        // lists the number. The second shows what became of it.
        HostRun run =
            runHost("open\nview\nshow\noutput 1\naddressbook\nsearch okonkwo\npick 0 0\nstate\nto\nclose\nstate\n",
                    {"--contacts", fixture, "--region", row.region});
        ASSERT_EQ(run.exitCode, 0) << row.region << "\n" << run.out << run.err;
        auto states = run.answers("state");
        ASSERT_EQ(states.size(), 2u) << run.out;
        const std::string listed = states[0]["picker"]["values"][0];
        // Looks for the expected text anywhere in the entry, which may hold more than the label
        // and number.
        EXPECT_NE(listed.find(row.listed), std::string::npos)
            << row.region << ": got \"" << listed << "\", expected it to hold \"" << row.listed << "\"";
        if (row.added.empty()) {
            EXPECT_EQ(states[1]["list"].size(), 0u) << row.region << ": " << states[1].dump();
            ASSERT_EQ(run.alerts().size(), 1u) << row.region << ": " << run.out;
            EXPECT_EQ(run.alerts()[0]["main"], "InvalidNumMainAlert") << row.region;
        } else {
            ASSERT_EQ(states[1]["list"].size(), 1u) << row.region << ": " << states[1].dump();
            EXPECT_EQ(states[1]["list"][0]["fax"], row.added) << row.region;
            EXPECT_TRUE(run.alerts().empty()) << row.region << ": " << run.out;
        }
    }
}

TEST(HostPicker, WithoutARegionAnInternationalNumberIsRefusedAsToday) {
    const std::string fixture = std::string(SF_TEST_SOURCE_DIR) + "/tests/fixtures/contacts/phone-3.0.vcf";
    // "none" switches the region off whatever the locale of the machine says. The number then
    // keeps its plus sign and is refused.
    HostRun run = runHost("open\nview\nshow\noutput 1\naddressbook\npick 0 0\nto\nclose\nstate\n",
                          {"--contacts", fixture, "--region", "none"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    auto alerts = run.alerts();
    ASSERT_EQ(alerts.size(), 1u) << run.out;
    EXPECT_EQ(alerts[0]["main"], "InvalidNumMainAlert") << alerts[0].dump();
}

// A region is an ISO 3166-1 code of the phone-number library's data, in any case; anything else is a usage error.
TEST(HostPicker, ARegionThatIsNoCountryCodeIsRefusedAtStart) {
    struct Row {
        const char* region;
        const char* refusal;  // nullptr when the region is taken
    };
    // There are two kinds of refusal: "Germany" fails by its form, while UK and XQ have two
    // letters but are not in the data. Lower case is accepted, as "gb" shows.
    const std::vector<Row> rows = {
        {"Germany", "--region takes a two-letter country code (DE, US, ...), got \"Germany\""},
        {"UK", "--region UK is not a country the phone-number data knows (an ISO 3166-1 code such as DE, GB or JP)"},
        {"XQ", "--region XQ is not a country the phone-number data knows"},
        {"gb", nullptr},
        {"none", nullptr},
    };
    for (const Row& row : rows) {
        HostRun run = runHost("open\n", {"--region", row.region});
        if (!row.refusal) {
            EXPECT_EQ(run.exitCode, 0) << row.region << ": " << run.err;
            continue;
        }
        EXPECT_EQ(run.exitCode, 1) << row.region << ": " << run.out;
        // The expected text needs to be just a part of the message, so a row may give its
        // beginning alone, as the one for XQ does.
        EXPECT_NE(run.err.find(row.refusal), std::string::npos)
            << row.region << ": got \"" << run.err << "\", expected it to hold \"" << row.refusal << "\"";
        // No answers at all means the option was refused before the script's "open" was run.
        EXPECT_TRUE(run.lines.empty()) << row.region << ": the session ran:\n" << run.out;
    }
}

}  // namespace
