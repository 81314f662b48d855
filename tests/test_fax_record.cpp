// The fax job record as a save leaves it in the print settings: every key's exact value by situation, the
// number test in both output modes, the dialing form, and the list writing from working lists of any shape.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SendFaxPDETestPeer.h"
#include "settings/FaxRecordAccess.h"
#include "support/ControlledPanel.h"
#include "support/FakeHost.h"
#include "support/SettingsFixture.h"
#include "support/TestPPD.h"

namespace {

using Record = std::map<std::string, std::string>;
using List = std::vector<std::string>;

// Mode numbers the tests pass around; they are also compared with the panel's outputBin after a
// save, so 0 and 1 must stay the values the panel itself uses.
constexpr int kPrinter = 0;
constexpr int kFax = 1;

/// A panel whose popup has been prepared, on a host whose PPD marks printer (0) or fax (1) output.
ControlledPanel panelWithOutput(int output, PMPrintSettings settings = nullptr) {
    // The settings and the mark are put in place before the panel is built on the host. Without a
    // settings argument the host keeps its own settings object, which the tests then read through
    // p.host->settings.
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    if (settings) host->settings = settings;
    // Only the fax mode marks a choice. For kPrinter nothing is marked, so the printer rows rest
    // on the output the test PPD gives by default.
    if (output == kFax) {
        host->choiceMode = FakeHost::ChoiceMode::Accept;
        host->willChangePPDOptionKeyValue(kQVOutputKeyword, "FAX");
    }
    return ControlledPanel(host);
}

// Each entry starts with a line break, so the result can follow a word such as "got" directly. The
// map keeps its keys sorted, so two records printed one after the other list their common keys in
// the same order and are easy to compare by eye.
std::string show(const Record& record) {
    std::string out;
    for (const auto& [key, value] : record) out += "\n  " + key + " = " + value;
    return out.empty() ? "\n  (nothing)" : out;
}

/// "[...]" of a list, as describe() writes it.
std::string listOf(const List& list) { return describe(PMValue(list)); }
// Expected values go through the same describe() as listOf() uses, so a plain string and a list
// holding that one string can be told apart in a comparison, as text("NULL") and listOf({"NULL"})
// must be.
std::string text(const std::string& s) { return describe(PMValue(s)); }

// The counter is appended as text, without padding: numbered("7", 70) gives "70", "71" and so on
// up to "769". The entries are distinct, so a lost or moved one shows.
List numbered(const std::string& prefix, int count) {
    List out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// ---- The record after a save, by situation ----

struct Destination {
    // The name comes first, in the order addDestination() takes its arguments; the rows fill this
    // struct by position, so swapping the two fields would silently swap names and numbers. The
    // name may be empty.
    std::string name;
    std::string fax;
};

// Rows name only the fields that matter to them; what is left out is an empty text, an empty list
// or an unchecked box. Since `expected` is compared with all the settings hold, a key newly
// written by the save has to be added to each row.
struct SaveRow {
    const char* situation;
    int output;
    std::string typed;              // the number field's text
    std::vector<Destination> list;  // the destinations added, in order
    bool dialRestriction = false;   // the dial restriction's check box
    std::string verify;             // the verify field's text
    Record expected;                // every key the settings hold afterwards
};

std::vector<SaveRow> saveRows() {
    std::vector<SaveRow> rows;
    // Shows the two forms of a number side by side: "(03)1234,5678" is kept as typed in the preset
    // list and becomes "031234-5678" in the print list. Destinations without a name keep an empty
    // entry, so the same index means the same destination in all three lists. The typed "0312" is
    // stored on its own and not counted, hence 3.
    rows.push_back({.situation = "fax with three destinations",
                    .output = kFax,
                    .typed = "0312",
                    .list = {{"", "(03)1234,5678"}, {"Hana Ito", "0311-22"}, {"", "#12*3"}},
                    .expected = {{kFaxKeyOutputMenu, text("Facsimile")},
                                 {kFaxKeyPresetFaxNum, text("0312")},
                                 {kFaxKeyPresetFaxArray, listOf({"(03)1234,5678", "0311-22", "#12*3"})},
                                 {kFaxKeyPrintFaxArray, listOf({"031234-5678", "0311-22", "#12*3"})},
                                 {kFaxKeyNameArray, listOf({"", "Hana Ito", ""})},
                                 {kFaxKeyCount, text("3")},
                                 {kFaxKeyDialStrictCheckBox, text("OFF")},
                                 {kFaxKeyDialStrictFaxNum, text("OFF")},
                                 {kFaxKeyPrintFaxNum, text("NULL")}}});
    // Two kinds of empty meet here. An empty number field is stored as "NULL" and an empty
    // destination list as a list of one "NULL" with count "0", but an empty verify field is stored
    // as an empty text while the restriction is on; "OFF" stands there only when it is off.
    rows.push_back({.situation = "fax with no destination, dial restriction on and an empty verify field",
                    .output = kFax,
                    .typed = "",
                    .dialRestriction = true,
                    .expected = {{kFaxKeyOutputMenu, text("Facsimile")},
                                 {kFaxKeyPresetFaxNum, text("NULL")},
                                 {kFaxKeyPresetFaxArray, listOf({"NULL"})},
                                 {kFaxKeyPrintFaxArray, listOf({"NULL"})},
                                 {kFaxKeyNameArray, listOf({"NULL"})},
                                 {kFaxKeyCount, text("0")},
                                 {kFaxKeyDialStrictCheckBox, text("ON")},
                                 {kFaxKeyDialStrictFaxNum, text("")},
                                 {kFaxKeyPrintFaxNum, text("NULL")}}});
    // In printer mode "12a4" is stored as it stands, because the number test does not apply. The
    // lists, the count and the restriction are written just as for a fax, so only the output mode
    // tells the two kinds of record apart.
    rows.push_back({.situation = "printer with two destinations and an untested number",
                    .output = kPrinter,
                    .typed = "12a4",
                    .list = {{"A", "1(2)3"}, {"B", "4,5"}},
                    .dialRestriction = true,
                    .verify = "555",
                    .expected = {{kFaxKeyOutputMenu, text("Printer")},
                                 {kFaxKeyPresetFaxNum, text("12a4")},
                                 {kFaxKeyPresetFaxArray, listOf({"1(2)3", "4,5"})},
                                 {kFaxKeyPrintFaxArray, listOf({"123", "4-5"})},
                                 {kFaxKeyNameArray, listOf({"A", "B"})},
                                 {kFaxKeyCount, text("2")},
                                 {kFaxKeyDialStrictCheckBox, text("ON")},
                                 {kFaxKeyDialStrictFaxNum, text("555")},
                                 {kFaxKeyPrintFaxNum, text("NULL")}}});
    // The counterpart of the empty fax record, with the restriction off: both restriction keys
    // then read "OFF", and the number and the lists still get their "NULL" placeholders instead of
    // being left out.
    rows.push_back({.situation = "printer with no destination",
                    .output = kPrinter,
                    .typed = "",
                    .expected = {{kFaxKeyOutputMenu, text("Printer")},
                                 {kFaxKeyPresetFaxNum, text("NULL")},
                                 {kFaxKeyPresetFaxArray, listOf({"NULL"})},
                                 {kFaxKeyPrintFaxArray, listOf({"NULL"})},
                                 {kFaxKeyNameArray, listOf({"NULL"})},
                                 {kFaxKeyCount, text("0")},
                                 {kFaxKeyDialStrictCheckBox, text("OFF")},
                                 {kFaxKeyDialStrictFaxNum, text("OFF")},
                                 {kFaxKeyPrintFaxNum, text("NULL")}}});
    // 50 destinations, in the order of adding.
    SaveRow fifty{.situation = "fax with fifty destinations", .output = kFax};
    // Three parallel lists are built along with the destinations. For i = 3 the number "(3)9,1"
    // has the dialing form "39-1" and the name "N3". Entry 10 must follow entry 9, so sorting by
    // text anywhere on the way would be noticed.
    List numbers, dialing, names;
    for (int i = 0; i < 50; ++i) {
        std::string n = "(" + std::to_string(i) + ")9,1";
        fifty.list.push_back({"N" + std::to_string(i), n});
        numbers.push_back(n);
        dialing.push_back(std::to_string(i) + "9-1");
        names.push_back("N" + std::to_string(i));
    }
    // Fifty is also the length at which the seventy-number row further down is cut, so this record
    // shows that a list of exactly that length is still written whole.
    fifty.expected = {{kFaxKeyOutputMenu, text("Facsimile")},   {kFaxKeyPresetFaxNum, text("NULL")},
                      {kFaxKeyPresetFaxArray, listOf(numbers)}, {kFaxKeyPrintFaxArray, listOf(dialing)},
                      {kFaxKeyNameArray, listOf(names)},        {kFaxKeyCount, text("50")},
                      {kFaxKeyDialStrictCheckBox, text("OFF")}, {kFaxKeyDialStrictFaxNum, text("OFF")},
                      {kFaxKeyPrintFaxNum, text("NULL")}};
    rows.push_back(fifty);
    return rows;
}

// Each row gets its own host and panel, so no key can carry over from the row before. The controls
// are filled first and the save runs once; then the settings, the alerts and the panel's own
// fields are checked.
TEST(FaxRecordSave, WritesTheWholeRecordBySituation) {
    for (const auto& row : saveRows()) {
        SCOPED_TRACE(row.situation);
        ScopedPresenter alerts;
        auto p = panelWithOutput(row.output);
        auto& panel = *p.panel;
        // The text is put straight into the field, which is how one with a letter in it, such as
        // "12a4", can be there when the save runs.
        fieldsOf(panel).textBox->setStringValue(row.typed);
        for (const auto& d : row.list) addDestination(panel, d.name, d.fax);
        fieldsOf(panel).dialstrictButton->setState(row.dialRestriction ? NSControlStateValueOn
                                                                       : NSControlStateValueOff);
        fieldsOf(panel).dialStrictEditCtrl->setStringValue(row.verify);

        EXPECT_TRUE(panel.saveValuesAndReturnError(nullptr));
        // Comparing the whole map catches a key too many as well as a missing or wrong one, which
        // reading the expected keys one at a time would not.
        Record got = describeAll(p.host->settings);
        EXPECT_EQ(got, row.expected) << "got" << show(got) << "\nexpected" << show(row.expected);
        EXPECT_TRUE(alerts->keyTexts().empty());
        EXPECT_EQ(fieldsOf(panel).outputBin, row.output);
        // The panel keeps the raw text: an empty field leaves an empty inputString, although the
        // settings then hold "NULL". The "<absent>" fallback keeps a value that was never set from
        // passing as an empty text.
        EXPECT_EQ(fieldsOf(panel).inputString.value_or("<absent>"), row.typed);
    }
}

// A panel never shown keeps an earlier record, but a fax record becomes a printer one when another pane marked the
// printer, so the driver never reads a fax for a job that prints; a printer record never becomes a fax.
TEST(FaxRecordSave, PanelNeverShownKeepsAnEarlierRecordWithTheMarkedOutputMode) {
    // `stored` and `written` are optional so that a missing output mode can be told from any text;
    // the last row needs an absent key to stay absent.
    struct Row {
        const char* situation;
        const char* marked;  // the QVOutput choice another pane marked, or none
        std::optional<std::string> stored;
        std::optional<std::string> written;  // the output mode after save
    };
    // Of the four pairs of stored and marked modes only one changes the record: a stored
    // "Facsimile" with the printer marked becomes "Printer". The opposite pair stays "Printer",
    // since the panel that would have checked the fax number was never shown.
    const Row rows[] = {
        {"a fax record, fax marked", "FAX", "Facsimile", "Facsimile"},
        {"a fax record, printer marked", "Printer", "Facsimile", "Printer"},
        {"a printer record, fax marked: no fax the gate never checked", "FAX", "Printer", "Printer"},
        {"a printer record, printer marked", "Printer", "Printer", "Printer"},
        {"no record: none is made", "FAX", std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        auto host = std::make_shared<FakeHost>(makeTestPPD());
        host->choiceMode = FakeHost::ChoiceMode::Accept;
        host->willChangePPDOptionKeyValue(kQVOutputKeyword, row.marked);
        if (row.stored) faxrecord::writeString(host->settings, kFaxKeyOutputMenu, *row.stored);
        // The list and the count are written for each row, so "no record" in the last one means
        // only that the output mode is missing. The save must not take these two keys as a reason
        // to create it.
        faxrecord::writeList(host->settings, kFaxKeyPrintFaxArray, {"111"});
        faxrecord::writeString(host->settings, kFaxKeyCount, "1");
        Record before = describeAll(host->settings);

        ControlledPanel p(host);
        fieldsOf(p.panel).popupInited = false;  // the popup is prepared only when the panel is first shown
        // The panel's list holds "222" while the settings hold "111". If the save wrote its own
        // lists in spite of the popup not being prepared, the comparison at the end would fail.
        addDestination(*p.panel, "", "222");
        EXPECT_TRUE(p.panel->saveValuesAndReturnError(nullptr));
        EXPECT_EQ(faxrecord::readString(host->settings, kFaxKeyOutputMenu), row.written);
        Record after = describeAll(host->settings);
        // The output mode has just been checked by itself and may differ, so it is taken out of
        // both copies. Erasing a key that is not there does nothing, which covers the row without
        // a record.
        before.erase(kFaxKeyOutputMenu);
        after.erase(kFaxKeyOutputMenu);
        EXPECT_EQ(after, before) << "only the output mode may change";
    }
}

// Fax output is marked and the field holds symbols only, which a save in fax mode refuses
// elsewhere in these tests. A true answer without an alert therefore shows that absent settings
// end the save before the number is looked at.
TEST(FaxRecordSave, HostWithoutPrintSettingsSavesNothingAndAnswersTrue) {
    auto host = HostWithoutPrintSettings(makeTestPPD());
    host->choiceMode = FakeHost::ChoiceMode::Accept;
    host->willChangePPDOptionKeyValue(kQVOutputKeyword, "FAX");
    ControlledPanel p(host);
    ScopedPresenter alerts;
    fieldsOf(p.panel).textBox->setStringValue("--");  // would fail the number test if it ran
    EXPECT_TRUE(p.panel->saveValuesAndReturnError(nullptr));
    EXPECT_TRUE(alerts->keyTexts().empty());
}

TEST(FaxRecordSave, NeverWritesTheErrorOutParameter) {
    auto p = panelWithOutput(kFax);
    ScopedPresenter alerts;
    // A non-null marker is needed: with a null pointer to start from, a save that cleared the
    // caller's error could not be told from one that left it alone.
    auto marker = std::make_shared<NSError>();
    // One text the save accepts and one it refuses, so both ways out are covered. The answer
    // itself is not checked here; the number test's rows do that.
    for (const char* typed : {"123", "--"}) {
        std::shared_ptr<NSError> error = marker;
        fieldsOf(p.panel).textBox->setStringValue(typed);
        p.panel->saveValuesAndReturnError(&error);
        EXPECT_EQ(error, marker) << "typed " << typed;
    }
}

TEST(FaxRecordSave, FailedOutputModeWriteSkipsTheNumberTestAndWritesTheRest) {
    // This settings object is built to refuse one key, the output mode, so the save's first write
    // for a fax fails while the other keys can still be written.
    auto refusing = std::make_shared<SettingsRefusingKey>(kFaxKeyOutputMenu);
    auto p = panelWithOutput(kFax, refusing);
    ScopedPresenter alerts;
    fieldsOf(p.panel).textBox->setStringValue("abc");  // would be refused by the number test
    addDestination(*p.panel, "", "(1)2");

    EXPECT_TRUE(p.panel->saveValuesAndReturnError(nullptr));
    EXPECT_TRUE(alerts->keyTexts().empty());
    // The output mode is the one key missing from the usual nine. The typed "abc" is not stored
    // either: the number reads "NULL", while the destination list, the count and the restriction
    // keys are written as in an ordinary save.
    Record expected{{kFaxKeyPresetFaxNum, text("NULL")},
                    {kFaxKeyPresetFaxArray, listOf({"(1)2"})},
                    {kFaxKeyPrintFaxArray, listOf({"12"})},
                    {kFaxKeyNameArray, listOf({""})},
                    {kFaxKeyCount, text("1")},
                    {kFaxKeyDialStrictCheckBox, text("OFF")},
                    {kFaxKeyDialStrictFaxNum, text("OFF")},
                    {kFaxKeyPrintFaxNum, text("NULL")}};
    Record got = describeAll(refusing);
    EXPECT_EQ(got, expected) << "got" << show(got);
}

// The first save leaves three numbers in the settings, so the second, made with an emptied list,
// has something to replace. If an empty list were simply skipped, the old numbers would stay in
// the record.
TEST(FaxRecordSave, LaterSaveReplacesTheListsOfAnEarlierOne) {
    auto p = panelWithOutput(kFax);
    addDestination(*p.panel, "", "1");
    addDestination(*p.panel, "", "2");
    addDestination(*p.panel, "", "3");
    ASSERT_TRUE(p.panel->saveValuesAndReturnError(nullptr));
    // Empties the destination list on the same panel and the same settings; the assertion after it
    // makes sure that the second save really starts from nothing.
    p.panel->setDefaultToDestination();
    ASSERT_TRUE(fieldsOf(p.panel)._numArrayCtrl->arrangedObjects().empty());
    ASSERT_TRUE(p.panel->saveValuesAndReturnError(nullptr));
    EXPECT_EQ(describeKey(p.host->settings, kFaxKeyPrintFaxArray), listOf({"NULL"}));
    EXPECT_EQ(describeKey(p.host->settings, kFaxKeyCount), text("0"));
    // After saving an empty list the working lists are absent, not merely empty, so code reading
    // them has to test for a value first.
    EXPECT_FALSE(fieldsOf(p.panel).anArrayFax.has_value());
    EXPECT_FALSE(fieldsOf(p.panel).anArrayName.has_value());
}

// ---- The number test ----

struct NumberRow {
    // `lastAccepted` is what the field falls back to when a character is refused, so it differs
    // from `typed` in the rows with a foreign character. `storedNumber` is in described form,
    // where "absent" means that the key does not exist.
    int output;
    std::string typed;         // the number field's text at the save
    std::string lastAccepted;  // filterString
    bool saves;                // the save goes through
    std::string fieldAfter;    // the number field's text afterwards
    std::string storedNumber;  // PresetSettings.faxnum afterwards, described
};

TEST(FaxRecordSave, NumberTestInBothOutputModes) {
    // In fax mode digits and the symbols # ( ) * , - pass, and so does an empty field. Symbols
    // without a digit are refused but stay in the field; any other character is refused and the
    // last accepted text returns. "a--" meets both refusals and ends up empty, so the foreign
    // character decides. The printer rows repeat refused texts to show that they go through there.
    const std::vector<NumberRow> rows = {
        {.output = kFax,
         .typed = "0312345678",
         .lastAccepted = "0312345678",
         .saves = true,
         .fieldAfter = "0312345678",
         .storedNumber = text("0312345678")},
        {.output = kFax,
         .typed = "(03),#*-5",
         .lastAccepted = "(03),#*-5",
         .saves = true,
         .fieldAfter = "(03),#*-5",
         .storedNumber = text("(03),#*-5")},
        {.output = kFax,
         .typed = "",
         .lastAccepted = "",
         .saves = true,
         .fieldAfter = "",
         .storedNumber = text("NULL")},
        {.output = kFax,
         .typed = "--",
         .lastAccepted = "--",
         .saves = false,
         .fieldAfter = "--",
         .storedNumber = "absent"},  // symbols only: the field keeps its text
        {.output = kFax,
         .typed = "#()*,-",
         .lastAccepted = "#()*,-",
         .saves = false,
         .fieldAfter = "#()*,-",
         .storedNumber = "absent"},
        {.output = kFax,
         .typed = "12a4",
         .lastAccepted = "12",
         .saves = false,
         .fieldAfter = "12",
         .storedNumber = "absent"},  // a letter: the last accepted text comes back
        {.output = kFax,
         .typed = "1 2",
         .lastAccepted = "1",
         .saves = false,
         .fieldAfter = "1",
         .storedNumber = "absent"},
        {.output = kFax,
         .typed = "\xEF\xBC\x91\xEF\xBC\x92",
         .lastAccepted = "",
         .saves = false,
         .fieldAfter = "",
         .storedNumber = "absent"},  // full-width digits are no digits
        {.output = kFax,
         .typed = "a--",
         .lastAccepted = "",
         .saves = false,
         .fieldAfter = "",
         .storedNumber = "absent"},
        {.output = kPrinter,
         .typed = "12a4",
         .lastAccepted = "12",
         .saves = true,
         .fieldAfter = "12a4",
         .storedNumber = text("12a4")},
        {.output = kPrinter,
         .typed = "--",
         .lastAccepted = "--",
         .saves = true,
         .fieldAfter = "--",
         .storedNumber = text("--")},
        {.output = kPrinter,
         .typed = "",
         .lastAccepted = "",
         .saves = true,
         .fieldAfter = "",
         .storedNumber = text("NULL")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("output " + std::to_string(row.output) + ", typed \"" + row.typed + "\"");
        auto settings = std::make_shared<PMPrintSettingsObject>();
        // The count serves as a tracer. No destination is added, so a save that goes through
        // overwrites "7" with "0", and a refused one must leave the "7" alone.
        faxrecord::writeString(settings, kFaxKeyCount, "7");  // left by an earlier job
        auto p = panelWithOutput(row.output, settings);
        ScopedPresenter alerts;
        fieldsOf(p.panel).textBox->setStringValue(row.typed);
        // Set after the field's text, so that the row's value is the one in place when the save
        // runs.
        fieldsOf(p.panel).filterString = row.lastAccepted;

        EXPECT_EQ(p.panel->saveValuesAndReturnError(nullptr), row.saves);
        EXPECT_EQ(fieldsOf(p.panel).textBox->stringValue(), row.fieldAfter);
        EXPECT_EQ(describeKey(settings, kFaxKeyPresetFaxNum), row.storedNumber);
        if (row.saves) {
            EXPECT_TRUE(alerts->keyTexts().empty());
            EXPECT_EQ(describeKey(settings, kFaxKeyCount), text("0"));
        } else {
            // Comparing the whole list also demands that the refusal raises one alert and not
            // several.
            EXPECT_EQ(alerts->keyTexts(), std::vector<std::string>{"InvalidNumMainAlert/InvalidNumAlert"});
            // The earlier count was the only key before the save, so it must be the only one
            // afterwards. Even the output mode may not remain.
            Record expected{{kFaxKeyCount, text("7")}};
            Record got = describeAll(settings);
            EXPECT_EQ(got, expected) << "a refused save changed the settings: got" << show(got);
            // inputString keeps what was typed even when the field is put back: for "12a4" the
            // field shows "12" afterwards and inputString still holds "12a4".
            EXPECT_EQ(fieldsOf(p.panel).inputString.value_or("<absent>"), row.typed);
        }
    }
}

// A save the number test refuses leaves every key as it was: the output mode of an earlier record comes back, and
// none is left where there was none (a fax mode without the rest of its record would reach the driver).
TEST(FaxRecordSave, RefusedSaveLeavesTheEarlierOutputModeAsItWas) {
    // The three starting points: no output mode, the other mode, and the very mode the refused
    // save would write. The first needs the key removed again, the second needs its old value
    // back.
    const std::optional<std::string> earlier[] = {std::nullopt, std::string("Printer"), std::string("Facsimile")};
    for (const auto& stored : earlier) {
        SCOPED_TRACE("earlier output mode " + stored.value_or("absent"));
        auto settings = std::make_shared<PMPrintSettingsObject>();
        if (stored) faxrecord::writeString(settings, kFaxKeyOutputMenu, *stored);
        // Taken before the panel is built, so a change made while the panel is set up would count
        // as a difference too.
        const Record before = describeAll(settings);
        auto p = panelWithOutput(kFax, settings);
        ScopedPresenter alerts;
        fieldsOf(p.panel).textBox->setStringValue("--");
        ASSERT_FALSE(p.panel->saveValuesAndReturnError(nullptr)) << "symbols only must be refused";
        const Record after = describeAll(settings);
        EXPECT_EQ(after, before) << "got" << show(after) << "\nexpected" << show(before);
    }
}

// ---- The dialing form ----

TEST(FaxRecordDialingForm, RemovesParenthesesAndBlanksAndTurnsCommasIntoHyphens) {
    // Parentheses and blanks vanish and each comma becomes a hyphen, one for one: "((1)),(2)"
    // loses its six parentheses, leaving "1,2", and ends as "1-2". Nothing is merged, so ",,"
    // gives "--", and nothing is checked, so letters pass; refusing them is the number test's
    // work.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"(03)1234,5678", "031234-5678"},
        {"0312345678", "0312345678"},
        {"", ""},
        {"()", ""},
        {",,", "--"},
        {"#1*2-3", "#1*2-3"},
        {"((1)),(2)", "1-2"},
        {"03 5555 0100", "0355550100"},  // a restored number may hold blanks; none is dialled
        {"a(b)c,d", "abc-d"},            // other characters stay, in order
        {"\xE2\x91\xA0(2)",
         "\xE2\x91\xA0"
         "2"},  // a multi-byte character stays whole
    };
    for (const auto& [number, dialing] : rows) {
        EXPECT_EQ(SendFaxPDE::removeParenthesis(number), dialing) << "for \"" << number << "\"";
    }
}

// ---- List writing from the working lists (no destination list: restored values) ----

struct ListRow {
    // An absent list and an empty one are different inputs here, hence the optionals, although
    // both must give the same record.
    const char* situation;
    std::optional<List> numbers;                            // the working list of numbers
    std::optional<List> names;                              // the working list of names
    std::string presetArray, printArray, nameArray, count;  // the record's keys afterwards, described
};

TEST(FaxRecordLists, WritingFromWorkingListsOfEveryShape) {
    // The seventy numbers run from "70" to "769". The first fifty, up to "749", are what may reach
    // the settings.
    const List seventy = numbered("7", 70);
    const List first50(seventy.begin(), seventy.begin() + 50);
    const List fiftyEmpty(50, "");
    // The numbers decide the shape of the record. Names are cut or filled up with empty ones to
    // the same length, and entries past the fiftieth are dropped. A "NULL" in first place, in
    // small letters too, makes the count "0" whatever follows it, yet the lists are still written
    // as they are: "NULL", "123" stays a list of two with count "0".
    const std::vector<ListRow> rows = {
        {.situation = "two numbers, two names",
         .numbers = List{"(1)2", "3,4"},
         .names = List{"a", "b"},
         .presetArray = listOf({"(1)2", "3,4"}),
         .printArray = listOf({"12", "3-4"}),
         .nameArray = listOf({"a", "b"}),
         .count = text("2")},
        {.situation = "sentinel in small letters",
         .numbers = List{"null"},
         .names = List{"NULL"},
         .presetArray = listOf({"null"}),
         .printArray = listOf({"null"}),
         .nameArray = listOf({"NULL"}),
         .count = text("0")},
        {.situation = "sentinel first, more after it",
         .numbers = List{"NULL", "123"},
         .names = List{"x", "y"},
         .presetArray = listOf({"NULL", "123"}),
         .printArray = listOf({"NULL", "123"}),
         .nameArray = listOf({"x", "y"}),
         .count = text("0")},
        {.situation = "no numbers list",
         .numbers = std::nullopt,
         .names = List{"a"},
         .presetArray = listOf({"NULL"}),
         .printArray = listOf({"NULL"}),
         .nameArray = listOf({"NULL"}),
         .count = text("0")},
        {.situation = "an empty numbers list",
         .numbers = List{},
         .names = List{},
         .presetArray = listOf({"NULL"}),
         .printArray = listOf({"NULL"}),
         .nameArray = listOf({"NULL"}),
         .count = text("0")},
        {.situation = "numbers without names",
         .numbers = List{"1", "2"},
         .names = std::nullopt,
         .presetArray = listOf({"1", "2"}),
         .printArray = listOf({"1", "2"}),
         .nameArray = listOf({"", ""}),
         .count = text("2")},
        {.situation = "fewer names than numbers",
         .numbers = List{"1", "2", "3"},
         .names = List{"a"},
         .presetArray = listOf({"1", "2", "3"}),
         .printArray = listOf({"1", "2", "3"}),
         .nameArray = listOf({"a", "", ""}),
         .count = text("3")},
        {.situation = "more names than numbers",
         .numbers = List{"1"},
         .names = List{"a", "b", "c"},
         .presetArray = listOf({"1"}),
         .printArray = listOf({"1"}),
         .nameArray = listOf({"a"}),
         .count = text("1")},
        {.situation = "seventy numbers",
         .numbers = seventy,
         .names = std::nullopt,
         .presetArray = listOf(first50),
         .printArray = listOf(first50),
         .nameArray = listOf(fiftyEmpty),
         .count = text("50")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        auto host = std::make_shared<FakeHost>(makeTestPPD());
        // Old values are put in first, so the rows without numbers have to overwrite them with
        // "NULL" and "0"; leaving the keys untouched would fail.
        faxrecord::writeList(host->settings, kFaxKeyPrintFaxArray, {"999"});  // left by an earlier job
        faxrecord::writeString(host->settings, kFaxKeyCount, "1");
        ControlledPanel p(host);
        fieldsOf(p.panel)._numArrayCtrl = nullptr;  // the view was never loaded: the working lists are written
        fieldsOf(p.panel).anArrayFax = row.numbers;
        fieldsOf(p.panel).anArrayName = row.names;

        // The list writing is called directly, without a full save, so neither the output mode nor
        // the number test has a part in the result.
        p.panel->checkParenthesis();
        EXPECT_EQ(describeKey(host->settings, kFaxKeyPresetFaxArray), row.presetArray);
        EXPECT_EQ(describeKey(host->settings, kFaxKeyPrintFaxArray), row.printArray);
        EXPECT_EQ(describeKey(host->settings, kFaxKeyNameArray), row.nameArray);
        EXPECT_EQ(describeKey(host->settings, kFaxKeyCount), row.count);
    }
}

TEST(FaxRecordLists, DestinationListDecidesOverWorkingLists) {
    auto p = panelWithOutput(kFax);
    // The working lists start with values that differ from the destination list, so the checks
    // show which of the two was used.
    fieldsOf(p.panel).anArrayFax = List{"555"};
    fieldsOf(p.panel).anArrayName = List{"old"};
    addDestination(*p.panel, "new", "(6)6");
    p.panel->checkParenthesis();
    // The working list takes the number as entered, "(6)6"; the dialing form "66" goes only into
    // the settings. Keeping the raw form here is what lets the preset list be written with its
    // parentheses.
    EXPECT_EQ(fieldsOf(p.panel).anArrayFax, (List{"(6)6"}));
    EXPECT_EQ(fieldsOf(p.panel).anArrayName, (List{"new"}));
    EXPECT_EQ(describeKey(p.host->settings, kFaxKeyPrintFaxArray), listOf({"66"}));

    // With the destination list present but empty, the working lists left by the first call must
    // not be used again; the count would otherwise stay at "1".
    p.panel->setDefaultToDestination();
    p.panel->checkParenthesis();
    EXPECT_FALSE(fieldsOf(p.panel).anArrayFax.has_value()) << "an empty list makes the working lists absent";
    EXPECT_EQ(describeKey(p.host->settings, kFaxKeyCount), text("0"));
}

TEST(FaxRecordLists, WithoutPrintSettingsOnlyTheWorkingListsChange) {
    auto host = HostWithoutPrintSettings(makeTestPPD());
    ControlledPanel p(host);
    // The destination gives the call something to copy, so the working list can be seen to change
    // even though there are no settings to write to.
    addDestination(*p.panel, "n", "1");
    p.panel->checkParenthesis();
    EXPECT_EQ(fieldsOf(p.panel).anArrayFax, (List{"1"}));
    p.panel->checkParenthesisOfFaxArray(nullptr);  // absent settings: nothing to write, no crash
}

}  // namespace
