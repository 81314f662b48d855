// Restoring the panel from the print settings: the stored number, the working lists from the record as this
// panel writes it, from its sentinel forms and from hostile shapes, the host's restore and the defaults at
// creation.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "settings/FaxRecordAccess.h"
#include "support/ControlledPanel.h"
#include "support/FakeHost.h"
#include "support/PanelFixture.h"
#include "support/SettingsFixture.h"
#include "support/TestPPD.h"

namespace {

using List = std::vector<std::string>;

// A missing list becomes the word "absent", while a present one, even an empty one, goes through
// describe. Rows can then compare optional lists as text, and a failure prints something readable.
std::string shown(const std::optional<List>& list) { return list ? describe(PMValue(*list)) : std::string("absent"); }

// Appends the index, counted from 0, to the prefix: numbered("7", 3) gives 70, 71, 72. The entry
// at index 49 is therefore "749", which the limit tests rely on. A count of zero gives an empty
// list.
List numbered(const std::string& prefix, int count) {
    List out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// ---- The number field's state ----

TEST(RestoreTextField, StoredNumberBecomesInputAndFilterString) {
    struct Row {
        const char* situation;
        // nullopt leaves the key unset, which is a different case from storing an empty string.
        std::optional<PMValue> stored;
        std::string expected;
    };
    // The sentinel is matched by case here: "NULL" reads as no number, while "null" is kept as the
    // number itself. A value of the wrong type reads as empty too, so the list {"0312"} doesn't
    // turn into "0312".
    const std::vector<Row> rows = {
        {"nothing stored", std::nullopt, ""},
        {"empty string", PMValue(std::string("")), ""},
        {"the sentinel", PMValue(std::string("NULL")), ""},
        {"the sentinel in small letters is a number", PMValue(std::string("null")), "null"},
        {"a number", PMValue(std::string("(03)12,34")), "(03)12,34"},
        {"a list where a string belongs", PMValue(List{"0312"}), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        auto host = std::make_shared<FakeHost>(makeTestPPD());
        if (row.stored) host->settings->setValue(kFaxKeyPresetFaxNum, *row.stored, false);
        ControlledPanel p(host);
        // Creating a panel already loads the stored number, so both fields are spoiled first. Only
        // a real write by setTextField can then give the expected value.
        fieldsOf(p.panel).inputString = "stale";
        fieldsOf(p.panel).filterString = "stale";
        p.panel->setTextField();
        // The placeholder keeps an absent value apart from an empty string. Rows expecting "" fail
        // if the field is merely unset.
        EXPECT_EQ(fieldsOf(p.panel).inputString.value_or("<absent>"), row.expected);
        EXPECT_EQ(fieldsOf(p.panel).filterString.value_or("<absent>"), row.expected);
    }
}

// With no settings object to read, the call still has to replace the old number with a present,
// empty string.
TEST(RestoreTextField, WithoutPrintSettingsTheNumberIsEmpty) {
    ControlledPanel p(HostWithoutPrintSettings(makeTestPPD()));
    fieldsOf(p.panel).inputString = "stale";
    p.panel->setTextField();
    EXPECT_EQ(fieldsOf(p.panel).inputString.value_or("<absent>"), "");
    EXPECT_EQ(fieldsOf(p.panel).filterString.value_or("<absent>"), "");
}

// ---- The working lists ----

struct ListRow {
    const char* situation;
    // nullopt means the key isn't written at all; an empty List is written and counts as a stored
    // value.
    std::optional<PMValue> numbers;  // PresetSettings.faxarray as stored
    std::optional<PMValue> names;    // PrintSettings.namearray as stored
    std::optional<List> fax;         // anArrayFax afterwards
    std::optional<List> name;        // anArrayName afterwards
    // True exactly in the rows that end without a numbers list. A stored but empty numbers list
    // isn't one of them, so "no list" and "list of none" must stay distinct.
    bool listEmptied;                // the destination list was emptied
};

TEST(RestoreWorkingLists, FromEveryStoredShape) {
    const List seventy = numbered("5", 70);
    // Entries 0 to 49, that is "50" to "549", so the cut keeps the front of the list in its stored
    // order.
    const List first50(seventy.begin(), seventy.begin() + 50);
    // The numbers decide the length of the names: {"1","2","3"} with {"a"} gives {"a","",""}, and
    // {"1"} with {"a","b"} gives {"a"}. Seventy of each are cut to fifty. Without a usable numbers
    // list the names stay as stored. The sentinel lists stay in the working lists unchanged, in
    // both spellings.
    const std::vector<ListRow> rows = {
        {"as this panel writes them", PMValue(List{"(03)1,2", "44"}), PMValue(List{"", "Aya"}), List{"(03)1,2", "44"},
         List{"", "Aya"}, false},
        {"the sentinel lists", PMValue(List{"NULL"}), PMValue(List{"NULL"}), List{"NULL"}, List{"NULL"}, false},
        {"the sentinel lists in small letters", PMValue(List{"null"}), PMValue(List{"null"}), List{"null"},
         List{"null"}, false},
        {"fifty destinations", PMValue(numbered("9", 50)), PMValue(numbered("n", 50)), numbered("9", 50),
         numbered("n", 50), false},
        {"nothing stored", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
        {"names but no numbers", std::nullopt, PMValue(List{"a"}), std::nullopt, List{"a"}, true},
        {"numbers but no names", PMValue(List{"1", "2"}), std::nullopt, List{"1", "2"}, List{"", ""}, false},
        {"fewer names than numbers", PMValue(List{"1", "2", "3"}), PMValue(List{"a"}), List{"1", "2", "3"},
         List{"a", "", ""}, false},
        {"more names than numbers", PMValue(List{"1"}), PMValue(List{"a", "b"}), List{"1"}, List{"a"}, false},
        {"seventy numbers", PMValue(seventy), PMValue(numbered("n", 70)), first50, numbered("n", 50), false},
        {"an empty numbers list", PMValue(List{}), PMValue(List{}), List{}, List{}, false},
        {"a string where the numbers list belongs", PMValue(std::string("123")), PMValue(List{"a"}), std::nullopt,
         List{"a"}, true},
        {"a string where the names list belongs", PMValue(List{"1"}), PMValue(std::string("a")), List{"1"}, List{""},
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        auto host = std::make_shared<FakeHost>(makeTestPPD());
        if (row.numbers) host->settings->setValue(kFaxKeyPresetFaxArray, *row.numbers, false);
        if (row.names) host->settings->setValue(kFaxKeyNameArray, *row.names, false);
        ControlledPanel p(host);
        // Gives the list something to lose; without this entry an emptied list would look the same
        // as an untouched one.
        addDestination(*p.panel, "left", "000");

        p.panel->setToDestination();
        EXPECT_EQ(shown(fieldsOf(p.panel).anArrayFax), shown(row.fax));
        EXPECT_EQ(shown(fieldsOf(p.panel).anArrayName), shown(row.name));
        // Checks only whether the list is empty, not which destinations it holds.
        EXPECT_EQ(listedDestinations(*p.panel).empty(), row.listEmptied);
    }
}

// Differs from a settings object with nothing stored: the working lists become absent in both
// cases, but here the destinations on screen stay, while there they are emptied.
TEST(RestoreWorkingLists, WithoutPrintSettingsBothAbsentAndTheListKept) {
    ControlledPanel p(HostWithoutPrintSettings(makeTestPPD()));
    addDestination(*p.panel, "left", "000");
    fieldsOf(p.panel).anArrayFax = List{"1"};
    fieldsOf(p.panel).anArrayName = List{"a"};
    p.panel->setToDestination();
    EXPECT_FALSE(fieldsOf(p.panel).anArrayFax.has_value());
    EXPECT_FALSE(fieldsOf(p.panel).anArrayName.has_value());
    EXPECT_EQ(listedDestinations(*p.panel), List{"left|000"});
}

// ---- The host's restore ----

/// A panel (controls in code) on `settings`, the PPD marking fax output when `fax`.
ControlledPanel panelOn(const PMPrintSettings& settings, bool fax = true) {
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    // The caller's object replaces the host's own settings, so panels made on the same settings
    // share one record. The round-trip test hands its data from writer to reader this way.
    host->settings = settings;
    // After a restore, the marked PPD gives outputBin 1 and the unmarked one gives 0, so this
    // flag, not the record, sets the output mode.
    if (fax) {
        host->choiceMode = FakeHost::ChoiceMode::Accept;
        host->willChangePPDOptionKeyValue(kQVOutputKeyword, "FAX");
    }
    return ControlledPanel(host);
}

TEST(Restore, BringsBackWhatASaveWrote) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    {
        // The writer lives only in this block. What the reader shows later can come only from the
        // shared settings.
        auto writer = panelOn(settings);
        fieldsOf(writer.panel).textBox->setStringValue("0312");
        // An empty name and a number with brackets and a comma must both survive the round trip
        // unchanged.
        addDestination(*writer.panel, "", "(03)1234,5678");
        addDestination(*writer.panel, "Hana Ito", "#55*");
        fieldsOf(writer.panel).dialstrictButton->setState(NSControlStateValueOn);
        fieldsOf(writer.panel).dialStrictEditCtrl->setStringValue("0312");
        ASSERT_TRUE(writer.panel->saveValuesAndReturnError(nullptr));
    }
    auto reader = panelOn(settings);
    // Must be gone after the restore, which replaces the list instead of adding to it.
    addDestination(*reader.panel, "stale", "1");
    // Comparing shared pointers compares identity, so this object shows whether the restore
    // touched the caller's error, even to clear it.
    auto marker = std::make_shared<NSError>();
    std::shared_ptr<NSError> error = marker;

    EXPECT_TRUE(reader.panel->restoreValuesAndReturnError(&error));
    EXPECT_EQ(error, marker) << "the error out-parameter is never written";
    EXPECT_EQ(fieldsOf(reader.panel).textBox->stringValue(), "0312");
    EXPECT_EQ(listedDestinations(*reader.panel), (List{"|(03)1234,5678", "Hana Ito|#55*"}));
    EXPECT_EQ(fieldsOf(reader.panel).dialstrictButton->state(), NSControlStateValueOn);
    EXPECT_EQ(fieldsOf(reader.panel).dialStrictEditCtrl->stringValue(), "0312");
    EXPECT_EQ(fieldsOf(reader.panel).outputBin, 1);
}

TEST(Restore, SentinelFormsGiveAnEmptyPanelInEitherCase) {
    for (const char* sentinel : {"NULL", "null"}) {
        SCOPED_TRACE(sentinel);
        auto settings = std::make_shared<PMPrintSettingsObject>();
        // The number is written as "NULL" in both passes because "null" would be restored as a
        // number. Only the three lists take the spelling under test.
        faxrecord::writeString(settings, kFaxKeyPresetFaxNum, "NULL");
        for (const char* key : {kFaxKeyPresetFaxArray, kFaxKeyPrintFaxArray, kFaxKeyNameArray})
            faxrecord::writeList(settings, key, {sentinel});
        faxrecord::writeString(settings, kFaxKeyCount, "0");
        auto p = panelOn(settings);
        // Old values in the list and the text box, so that empty controls afterwards prove the
        // restore cleared them.
        addDestination(*p.panel, "stale", "1");
        fieldsOf(p.panel).textBox->setStringValue("99");

        EXPECT_TRUE(p.panel->restoreValuesAndReturnError(nullptr));
        EXPECT_EQ(fieldsOf(p.panel).textBox->stringValue(), "");
        EXPECT_TRUE(listedDestinations(*p.panel).empty());
    }
}

TEST(Restore, NumbersWithoutNamesAreShownKeptAndWritten) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    // No names are written, so the restore has to supply an empty name for each number.
    faxrecord::writeList(settings, kFaxKeyPresetFaxArray, {"(1)2", "34"});
    auto p = panelOn(settings);
    ScopedPresenter alerts;

    ASSERT_TRUE(p.panel->restoreValuesAndReturnError(nullptr));
    EXPECT_EQ(listedDestinations(*p.panel), (List{"|(1)2", "|34"}));

    ASSERT_TRUE(p.panel->shouldPrint());
    EXPECT_TRUE(alerts->keyTexts().empty());
    // The printed numbers lose their brackets, "(1)2" becoming "12", while the list on screen
    // showed them as stored. The names go out as two empty strings and the count as the text "2".
    EXPECT_EQ(describeKey(settings, kFaxKeyPrintFaxArray), describe(PMValue(List{"12", "34"})));
    EXPECT_EQ(describeKey(settings, kFaxKeyNameArray), describe(PMValue(List{"", ""})));
    EXPECT_EQ(describeKey(settings, kFaxKeyCount), describe(PMValue(std::string("2"))));
}

TEST(Restore, HostileListsNeverGiveMoreThanFiftyDestinations) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    // Seventy numbers against three names exercise both rules at once: the cut to fifty and the
    // filling of missing names.
    faxrecord::writeList(settings, kFaxKeyPresetFaxArray, numbered("7", 70));
    faxrecord::writeList(settings, kFaxKeyNameArray, numbered("n", 3));
    auto p = panelOn(settings);

    ASSERT_TRUE(p.panel->restoreValuesAndReturnError(nullptr));
    auto listed = listedDestinations(*p.panel);
    ASSERT_EQ(listed.size(), 50u);
    EXPECT_EQ(listed.front(), "n0|70");
    // Index 3 is the first entry past the three stored names, so its name is empty. The last one
    // kept is index 49, hence "749".
    EXPECT_EQ(listed[3], "|73");
    EXPECT_EQ(listed.back(), "|749");

    ASSERT_TRUE(p.panel->saveValuesAndReturnError(nullptr));
    // The save counts the destinations that were kept, not the seventy first stored.
    EXPECT_EQ(describeKey(settings, kFaxKeyCount), describe(PMValue(std::string("50"))));
}

TEST(Restore, StringWhereTheNumbersListBelongsEmptiesTheList) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    // A string under the list key counts as no numbers list, so the old destination is removed and
    // the stored name alone brings nothing back.
    faxrecord::writeString(settings, kFaxKeyPresetFaxArray, "0312");
    faxrecord::writeList(settings, kFaxKeyNameArray, {"a"});
    auto p = panelOn(settings);
    addDestination(*p.panel, "stale", "1");
    ASSERT_TRUE(p.panel->restoreValuesAndReturnError(nullptr));
    EXPECT_TRUE(listedDestinations(*p.panel).empty());
}

TEST(Restore, OutputModeFollowsThePPDNotTheRecord) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    faxrecord::writeString(settings, kFaxKeyOutputMenu, "Facsimile");
    auto p = panelOn(settings, /*fax=*/false);
    // Both this field and the stored menu text point to fax, yet the unmarked PPD must win, in the
    // field and in the popup.
    fieldsOf(p.panel).outputBin = 1;
    ASSERT_TRUE(p.panel->restoreValuesAndReturnError(nullptr));
    EXPECT_EQ(fieldsOf(p.panel).outputBin, 0);
    EXPECT_EQ(fieldsOf(p.panel).outputPopup->indexOfSelectedItem(), 0);
}

TEST(Restore, BeforeTheViewExistsOnlyTheStateIsReloaded) {
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    auto panel = SendFaxPDE::initWithCallback(host);
    ASSERT_TRUE(panel);
    // Written after the panel is created, so the values checked below can come only from the
    // restore, not from the load at creation.
    faxrecord::writeString(host->settings, kFaxKeyPresetFaxNum, "777");
    faxrecord::writeList(host->settings, kFaxKeyPresetFaxArray, {"1"});
    faxrecord::writeList(host->settings, kFaxKeyNameArray, {"a"});
    EXPECT_TRUE(panel->restoreValuesAndReturnError(nullptr));
    EXPECT_EQ(fieldsOf(panel).inputString.value_or("<absent>"), "777");
    EXPECT_EQ(shown(fieldsOf(panel).anArrayFax), shown(List{"1"}));
    // The controls don't exist yet, so the restore must succeed without them and must not create
    // them.
    EXPECT_FALSE(fieldsOf(panel).textBox);
}

// ---- Defaults at creation ----

TEST(SetDefaults, NewSettingsGiveTheDefaults) {
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    auto panel = SendFaxPDE::initWithCallback(host);
    ASSERT_TRUE(panel);
    EXPECT_EQ(fieldsOf(panel).outputBin, 0);
    // A new panel has an empty but present number, whereas its two working lists are absent.
    EXPECT_EQ(fieldsOf(panel).inputString.value_or("<absent>"), "");
    EXPECT_EQ(fieldsOf(panel).filterString.value_or("<absent>"), "");
    EXPECT_FALSE(fieldsOf(panel).anArrayFax.has_value());
    EXPECT_FALSE(fieldsOf(panel).anArrayName.has_value());
    EXPECT_FALSE(fieldsOf(panel).popupInited);
    EXPECT_TRUE(host->settings->values().empty()) << "creation writes nothing";
}

TEST(SetDefaults, StoredRecordReachesTheScreenAtTheFirstShow) {
    TestPPDOptions options;
    options.outputDefault = "Printer";
    auto host = std::make_shared<FakeHost>(makeTestPPD(options));
    faxrecord::writeString(host->settings, kFaxKeyPresetFaxNum, "0312");
    faxrecord::writeList(host->settings, kFaxKeyPresetFaxArray, {"(1)2", "3"});
    faxrecord::writeList(host->settings, kFaxKeyNameArray, {"A", "B"});

    // This local hides the shown() helper for the rest of the test. The panel already holds the
    // stored number in its state, but its controls are filled only by willShow.
    auto shown = makePanel(host, /*show=*/false);
    ASSERT_TRUE(shown.panel);
    EXPECT_FALSE(fieldsOf(shown.panel).popupInited);
    EXPECT_EQ(fieldsOf(shown.panel).inputString.value_or("<absent>"), "0312");
    EXPECT_TRUE(listedDestinations(*shown.panel).empty()) << "nothing is shown before willShow";

    shown.panel->willShow();
    EXPECT_EQ(fieldsOf(shown.panel).textBox->stringValue(), "0312");
    EXPECT_EQ(listedDestinations(*shown.panel), (List{"A|(1)2", "B|3"}));
}

}  // namespace

TEST(Restore, MoreThanFiftyStoredShowsTheFirstFiftyWithOneAlertAndRefusesTheFaxWithoutAList) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    // One more than the limit, the smallest record that has to be cut.
    faxrecord::writeList(settings, kFaxKeyPresetFaxArray, numbered("7", 51));
    {
        auto p = panelOn(settings);
        // Created after the panel, so it collects the alerts of the restore alone. One alert is
        // expected for the whole filling.
        ScopedPresenter alerts;
        ASSERT_TRUE(p.panel->restoreValuesAndReturnError(nullptr));
        EXPECT_EQ(listedDestinations(*p.panel).size(), 50u);
        EXPECT_EQ(alerts->keyTexts(), List{"MaxMainAlert/MaxAlert"}) << "one list-limit alert for the filling";
    }
    {
        auto p = panelOn(settings);
        // Without the list controller the fax can't be built from destinations on screen, so
        // shouldPrint has to judge the stored record.
        fieldsOf(p.panel)._numArrayCtrl = nullptr;
        fieldsOf(p.panel).outputBin = 1;
        // Runs before the presenter exists, so the single alert counted below belongs to
        // shouldPrint.
        p.panel->setToDestination();
        ScopedPresenter alerts;
        EXPECT_FALSE(p.panel->shouldPrint()) << "a record of 51 is never sent to only 50";
        EXPECT_EQ(alerts->keyTexts(), List{"MaxMainAlert/MaxAlert"});
    }
}

namespace {

struct ShapeRow {
    const char* name;
    // An absent optional and an empty list are separate inputs: absent numbers leave the names
    // alone, while an empty numbers list turns missing names into an empty list.
    std::optional<List> numbers, names;            // the working lists before
    std::optional<List> numbersAfter, namesAfter;  // and after
};

TEST(ShapeWorkingLists, NamesFollowTheNumbersAndAMissingNamesListBecomesEmptyNames) {
    const List sixty = numbered("7", 60);
    const List first50(sixty.begin(), sixty.begin() + 50);
    const std::vector<ShapeRow> rows = {
        {"a missing names list becomes one empty name per number", List{"1", "2"}, std::nullopt, List{"1", "2"},
         List{"", ""}},
        {"a missing names list with an empty numbers list", List{}, std::nullopt, List{}, List{}},
        {"a missing names list with too many numbers", sixty, std::nullopt, first50, List(50, "")},
        {"fewer names are filled", List{"1", "2"}, List{"a"}, List{"1", "2"}, List{"a", ""}},
        {"more names are cut", List{"1"}, List{"a", "b"}, List{"1"}, List{"a"}},
        {"no numbers leaves both as they are", std::nullopt, List{"a"}, std::nullopt, List{"a"}},
        {"no numbers and no names", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        // shapeWorkingLists changes its arguments in place, so it gets copies and the row stays
        // intact.
        std::optional<List> numbers = row.numbers;
        std::optional<List> names = row.names;
        faxrecord::shapeWorkingLists(numbers, names);
        EXPECT_EQ(shown(numbers), shown(row.numbersAfter))
            << row.name << ": numbers got " << shown(numbers) << ", expected " << shown(row.numbersAfter);
        // Stops the test at the first row where presence differs. The row name is in each message
        // because no trace is set in this loop.
        ASSERT_EQ(names.has_value(), row.namesAfter.has_value())
            << row.name << ": names got " << shown(names) << ", expected " << shown(row.namesAfter);
        EXPECT_EQ(shown(names), shown(row.namesAfter))
            << row.name << ": names got " << shown(names) << ", expected " << shown(row.namesAfter);
    }
}

}  // namespace
