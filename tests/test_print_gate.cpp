// The print gate's decisions (output, paper, destinations or restored numbers -> alert, answer, what was
// written) and the secure-print lock of the output popup over the key combinations.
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

using List = std::vector<std::string>;
using Record = std::map<std::string, std::string>;

// Each text is an alert's title key and message key joined by a slash. Comparing keys and not
// translations keeps the rows valid in any language. The two paper alerts share their title and
// can be told apart by the message alone.
const std::string kPaperAlert = "PaperSizeMainAlert/PaperSizeAlert";
const std::string kA3Alert = "PaperSizeMainAlert/PaperSizeA3Alert";
const std::string kNoNumberAlert = "NoNumberMainAlert/NoNumberAlert";
const std::string kInvalidAlert = "InvalidNumMainAlert/InvalidNumAlert";
const std::string kMaxAlert = "MaxMainAlert/MaxAlert";

// The numbers count up from 100, so manyNumbers(3) gives "100", "101" and "102". They are all
// distinct and dialable for the counts used here, which leaves their quantity as the one thing the
// gate can object to.
List manyNumbers(std::size_t count) {
    List numbers;
    for (std::size_t i = 0; i < count; ++i) numbers.push_back(std::to_string(100 + i));
    return numbers;
}

// Sizes are in points, 72 to the inch: 612 by 792 is the 8.5 by 11 inches of Letter. The name
// matters as well as the size, since one paper is refused by its name.
struct Paper {
    double width;
    double height;
    const char* name;
};
const Paper kLetter{612, 792, "Letter"};
const Paper kTabloid{792, 1224, "Tabloid"};           // too large for a standard model
const Paper kA2{1191, 1684, "A2"};                    // too large for an A3 ink model
const Paper kA3Fullbleed{842, 1191, "A3.Fullbleed"};  // fits by size, refused by name on an A3 ink model

// One situation before the gate and everything expected after it. The members without a default
// are named in each row, because an omitted one would silently be zero, false or empty.
struct GateRow {
    const char* situation;
    bool a3Model = false;  // the A3 ink model's PPD instead of the standard one
    std::int32_t output;   // outputBin as the gate finds it
    Paper paper;
    // An empty list and no list are different cases. The empty one means the user has no
    // destinations, and the restored numbers are then not consulted; with no list at all, the
    // restored numbers decide.
    std::optional<List> listed;    // numbers in the destination list; nullopt: no list at all
    std::optional<List> restored;  // anArrayFax (names: one "" per number) before the gate
    bool answer;
    std::vector<std::string> alerts;
    // The expected text is made by the same kind of description as the one read back from the
    // settings, so a row can demand the stored type as well as the value.
    std::string writtenFaxArray;  // PrintSettings.faxarray afterwards ("absent": untouched)
    std::string writtenCount;     // PrintSettings.count afterwards
};

// Wraps the value as a list, so that a number stored as plain text would not pass for a list of
// one.
std::string listOf(const List& l) { return describe(PMValue(l)); }
std::string text(const std::string& s) { return describe(PMValue(s)); }

// The rows also fix the order of the checks. Printer output passes first, whatever the paper or
// the numbers. For a fax the paper comes next, so a tabloid job with the number "a" shows the
// paper alert and no second one. Then an empty list or a leading "NULL", in any case of letters,
// gives the no-number alert, and after that come undialable numbers and too many of them.
std::vector<GateRow> gateRows() {
    // Numbers are written in their dialled form: "(03)1,2" loses its parentheses and its comma
    // becomes a hyphen, giving "031-2". Blanks are dropped before the length counts, so 20 digits
    // with three blanks pass and 21 digits do not. A number made up of blanks or of dial symbols
    // such as "(-)" alone is invalid. The limit on destinations lies between 50, which are
    // written, and 51, which are refused.
    return {
        {.situation = "printer, oversized paper, no destinations",
         .output = 0,
         .paper = kTabloid,
         .listed = List{},
         .answer = true,
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "printer with destinations writes nothing",
         .output = 0,
         .paper = kLetter,
         .listed = List{"1"},
         .answer = true,
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "no output choice counts as printer",
         .output = -1,
         .paper = kTabloid,
         .listed = List{},
         .answer = true,
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, oversized paper, no destinations: the paper alert only",
         .output = 1,
         .paper = kTabloid,
         .listed = List{},
         .answer = false,
         .alerts = {kPaperAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, oversized paper, with destinations",
         .output = 1,
         .paper = kTabloid,
         .listed = List{"1"},
         .answer = false,
         .alerts = {kPaperAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax on an A3 ink model, paper too large",
         .a3Model = true,
         .output = 1,
         .paper = kA2,
         .listed = List{"1"},
         .answer = false,
         .alerts = {kA3Alert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax on an A3 ink model, full-bleed A3",
         .a3Model = true,
         .output = 1,
         .paper = kA3Fullbleed,
         .listed = List{},
         .answer = false,
         .alerts = {kA3Alert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax on an A3 ink model, tabloid fits",
         .a3Model = true,
         .output = 1,
         .paper = kTabloid,
         .listed = List{"(1)2"},
         .answer = true,
         .writtenFaxArray = listOf({"12"}),
         .writtenCount = text("1")},
        {.situation = "fax, empty list",
         .output = 1,
         .paper = kLetter,
         .listed = List{},
         .answer = false,
         .alerts = {kNoNumberAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, two listed destinations",
         .output = 1,
         .paper = kLetter,
         .listed = List{"(03)1,2", "44"},
         .answer = true,
         .writtenFaxArray = listOf({"031-2", "44"}),
         .writtenCount = text("2")},
        {.situation = "fax, empty list beats restored numbers",
         .output = 1,
         .paper = kLetter,
         .listed = List{},
         .restored = List{"1", "2"},
         .answer = false,
         .alerts = {kNoNumberAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, listed sentinel first",
         .output = 1,
         .paper = kLetter,
         .listed = List{"NULL", "12"},
         .answer = false,
         .alerts = {kNoNumberAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, no list, nothing restored",
         .output = 1,
         .paper = kLetter,
         .listed = std::nullopt,
         .answer = false,
         .alerts = {kNoNumberAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, no list, restored sentinel in small letters",
         .output = 1,
         .paper = kLetter,
         .listed = std::nullopt,
         .restored = List{"null"},
         .answer = false,
         .alerts = {kNoNumberAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, no list, restored sentinel followed by a number",
         .output = 1,
         .paper = kLetter,
         .listed = std::nullopt,
         .restored = List{"NULL", "123"},
         .answer = false,
         .alerts = {kNoNumberAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, no list, restored empty list",
         .output = 1,
         .paper = kLetter,
         .listed = std::nullopt,
         .restored = List{},
         .answer = false,
         .alerts = {kNoNumberAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, no list, two restored numbers",
         .output = 1,
         .paper = kLetter,
         .listed = std::nullopt,
         .restored = List{"1", "(2)"},
         .answer = true,
         .writtenFaxArray = listOf({"1", "2"}),
         .writtenCount = text("2")},
        {.situation = "fax, no list, a restored number with a letter",
         .output = 1,
         .paper = kLetter,
         .listed = std::nullopt,
         .restored = List{"x1", "(2)"},
         .answer = false,
         .alerts = {kInvalidAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, listed number with a letter",
         .output = 1,
         .paper = kLetter,
         .listed = List{"12", "12a"},
         .answer = false,
         .alerts = {kInvalidAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, listed number of dial symbols only",
         .output = 1,
         .paper = kLetter,
         .listed = List{"(-)"},
         .answer = false,
         .alerts = {kInvalidAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, listed number of blanks only",
         .output = 1,
         .paper = kLetter,
         .listed = List{"1", " "},
         .answer = false,
         .alerts = {kInvalidAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, listed number of 21 digits",
         .output = 1,
         .paper = kLetter,
         .listed = List{std::string(21, '1')},
         .answer = false,
         .alerts = {kInvalidAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, listed 20 digits and blanks pass, dialled without the blanks",
         .output = 1,
         .paper = kLetter,
         .listed = List{"12345 67890 12345 67890"},
         .answer = true,
         .writtenFaxArray = listOf({"12345678901234567890"}),
         .writtenCount = text("1")},
        {.situation = "fax, oversized paper and an undialable number: the paper alert only",
         .output = 1,
         .paper = kTabloid,
         .listed = List{"a"},
         .answer = false,
         .alerts = {kPaperAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, 50 listed destinations: the most a fax may send",
         .output = 1,
         .paper = kLetter,
         .listed = manyNumbers(50),
         .answer = true,
         .writtenFaxArray = listOf(manyNumbers(50)),
         .writtenCount = text("50")},
        {.situation = "fax, 51 listed destinations",
         .output = 1,
         .paper = kLetter,
         .listed = manyNumbers(51),
         .answer = false,
         .alerts = {kMaxAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "fax, no list, 60 restored numbers",
         .output = 1,
         .paper = kLetter,
         .listed = std::nullopt,
         .restored = manyNumbers(60),
         .answer = false,
         .alerts = {kMaxAlert},
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "printer with 51 listed destinations",
         .output = 0,
         .paper = kLetter,
         .listed = manyNumbers(51),
         .answer = true,
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
        {.situation = "printer with an undialable destination writes nothing",
         .output = 0,
         .paper = kLetter,
         .listed = List{"abc"},
         .answer = true,
         .writtenFaxArray = "absent",
         .writtenCount = "absent"},
    };
}

TEST(PrintGate, DecisionsBySituation) {
    for (const auto& row : gateRows()) {
        SCOPED_TRACE(row.situation);
        auto host = std::make_shared<FakeHost>(row.a3Model ? makeA3InkPPD() : makeTestPPD());
        // Set before the panel is made, so the panel sees the row's paper from its construction
        // on.
        host->setPaper(row.paper.width, row.paper.height, std::string(row.paper.name));
        ControlledPanel p(host);
        auto& panel = *p.panel;
        panel.getmodelVersion();
        fieldsOf(panel).outputBin = row.output;
        // An empty list runs the loop zero times and leaves the array controller in place with
        // nothing in it. Without a list the controller itself is taken away, which is what makes
        // the gate turn to the restored numbers.
        if (row.listed) {
            for (const auto& n : *row.listed) addDestination(panel, "", n);
        } else {
            fieldsOf(panel)._numArrayCtrl = nullptr;
        }
        // Set after the destinations, directly before the gate runs, so nothing done while
        // preparing the list can change them. The names get the same length as the numbers.
        if (row.restored) {
            fieldsOf(panel).anArrayFax = row.restored;
            fieldsOf(panel).anArrayName = List(row.restored->size(), "");
        }
        // Taken after all the preparation, so a difference found later can come from the gate
        // alone.
        Record before = describeAll(host->settings);
        // Starts collecting here, so alerts raised while the panel was being built would not be
        // counted as the gate's.
        ScopedPresenter alerts;

        EXPECT_EQ(panel.shouldPrint(), row.answer);
        // The whole sequence is compared: a second alert fails the row as surely as a missing one.
        EXPECT_EQ(alerts->keyTexts(), row.alerts);
        EXPECT_EQ(describeKey(host->settings, kFaxKeyPrintFaxArray), row.writtenFaxArray);
        EXPECT_EQ(describeKey(host->settings, kFaxKeyCount), row.writtenCount);
        // The two keys checked above are not enough for a job that must write nothing, so here the
        // complete record is compared with its earlier state.
        if (!row.answer || row.output != 1) {
            EXPECT_EQ(describeAll(host->settings), before) << "a refused fax or a print job writes nothing";
        }
        // This covers refused faxes and printer jobs while a list exists. With "12" and "12a"
        // listed, the fax is refused and both working lists must be gone, so numbers restored
        // earlier cannot come back in a later job. A passing fax is left out because it fills the
        // lists anew, and so are the rows without a list.
        if (row.listed && !(row.answer && row.output == 1)) {
            EXPECT_FALSE(fieldsOf(panel).anArrayFax.has_value()) << "an existing list drops the working lists";
            EXPECT_FALSE(fieldsOf(panel).anArrayName.has_value());
        }
    }
}

// The verify field under dial restriction holds only what the typing filter leaves, unless restore put there what
// settings written elsewhere hold: the driver refuses such a record, so the gate refuses the fax first.
TEST(PrintGate, RefusesAVerifyNumberNoTypingCouldLeave) {
    struct Row {
        const char* situation;
        bool restriction;
        std::string verify;
        bool answer;
        std::vector<std::string> alerts;
    };
    // The field is judged while the restriction is on, and may then be empty. It shares the limit
    // of 20 digits with the destinations, but it is stricter about blanks: "03 5555" is refused
    // here, while a destination may contain blanks and is dialled without them. With the
    // restriction off, even "12a" does not stop the fax.
    const Row rows[] = {
        {"restriction on, the field empty", true, "", true, {}},
        {"restriction on, digits and dial symbols", true, "03(5555)-01#*,", true, {}},
        {"restriction on, 20 digits", true, std::string(20, '7'), true, {}},
        {"restriction on, 21 digits", true, std::string(21, '7'), false, {kInvalidAlert}},
        {"restriction on, a blank", true, "03 5555", false, {kInvalidAlert}},
        {"restriction on, a letter and a control character", true, "12a\x01", false, {kInvalidAlert}},
        {"restriction off, whatever the field holds", false, "12a", true, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        auto host = std::make_shared<FakeHost>(makeTestPPD());
        ControlledPanel p(host);
        auto& panel = *p.panel;
        // Run before the gate, as in the table test above.
        panel.getmodelVersion();
        fieldsOf(panel).outputBin = 1;
        // A dialable destination on the default paper, so the verify field is the one thing left
        // that can refuse the fax.
        addDestination(panel, "", "0355550100");
        fieldsOf(panel).dialstrictButton->setState(row.restriction ? NSControlStateValueOn : NSControlStateValueOff);
        // The text is put into the control directly, the way restored settings would fill it,
        // because the typing filter would not leave some of these values there.
        fieldsOf(panel).dialStrictEditCtrl->setStringValue(row.verify);
        ScopedPresenter alerts;
        EXPECT_EQ(panel.shouldPrint(), row.answer);
        EXPECT_EQ(alerts->keyTexts(), row.alerts);
    }
}

// The gate must not trust what the panel remembers. Both the remembered number text and the paper
// flag are made stale here, and the answer has to come from the field and the paper as they are
// now. If the old size error still counted, the fax would be refused on Letter.
TEST(PrintGate, TakesTheNumberFieldAndAFreshPaperCheck) {
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    ControlledPanel p(host);
    fieldsOf(p.panel).outputBin = 1;
    addDestination(*p.panel, "", "1");
    fieldsOf(p.panel).textBox->setStringValue("0312");
    fieldsOf(p.panel).inputString = "old";
    fieldsOf(p.panel).paperFlag = paperFlagSizeError;  // left from an earlier paper; the current paper is Letter
    ScopedPresenter alerts;

    EXPECT_TRUE(p.panel->shouldPrint());
    EXPECT_EQ(fieldsOf(p.panel).inputString.value_or("<absent>"), "0312");
    // Masks out the size bit, since the test makes no claim about other bits of the flag.
    EXPECT_EQ(fieldsOf(p.panel).paperFlag & paperFlagSizeError, 0);
    EXPECT_TRUE(alerts->keyTexts().empty());
    // The field's "0312" is taken into inputString but does not become a destination: the lists
    // hold just the "1" that was in the table.
    EXPECT_EQ(fieldsOf(p.panel).anArrayFax, (List{"1"})) << "a passing fax rebuilds the working lists";
}

TEST(PrintGate, GateCountAndWrittenCountAgree) {
    // Whatever the working lists hold when no destination list exists, a fax that passes leaves a count of
    // at least 1 that matches the lists written, and one that is refused wrote nothing.
    const std::vector<std::optional<List>> numbers = {std::nullopt, List{},        List{"NULL"}, List{"nULl", "1"},
                                                      List{"1"},    List(64, "5"), List(80, "6")};
    // These lengths mostly do not match those of the number lists. One number may meet no names,
    // an empty list or 90 names, and the names written must still be as many as the numbers.
    const std::vector<std::optional<List>> names = {std::nullopt, List{}, List{"a"}, List(90, "n")};
    // Seven number lists against four name lists give 28 combinations, each with a new host and
    // panel so that nothing written in one can be seen in the next.
    for (const auto& fax : numbers) {
        for (const auto& name : names) {
            SCOPED_TRACE(describe(fax ? std::optional<PMValue>(*fax) : std::nullopt) + " / " +
                         describe(name ? std::optional<PMValue>(*name) : std::nullopt));
            auto host = std::make_shared<FakeHost>(makeTestPPD());
            ControlledPanel p(host);
            // With the array controller gone, the gate has nothing but the working lists to go by.
            fieldsOf(p.panel)._numArrayCtrl = nullptr;
            fieldsOf(p.panel).outputBin = 1;
            fieldsOf(p.panel).anArrayFax = fax;
            fieldsOf(p.panel).anArrayName = name;
            ScopedPresenter alerts;
            // The test does not state which combinations pass. It demands that either outcome is
            // consistent: nothing written on a refusal, and a matching set of keys on a pass.
            if (!p.panel->shouldPrint()) {
                // Stronger than a comparison with the earlier state: these settings start empty,
                // so any value at all would be a write by a refused fax.
                EXPECT_TRUE(host->settings->values().empty());
                continue;
            }
            std::optional<PMValue> count, printArray, presetArray, nameArray;
            PMPrintSettingsGetValue(host->settings, kFaxKeyCount, &count);
            PMPrintSettingsGetValue(host->settings, kFaxKeyPrintFaxArray, &printArray);
            PMPrintSettingsGetValue(host->settings, kFaxKeyPresetFaxArray, &presetArray);
            PMPrintSettingsGetValue(host->settings, kFaxKeyNameArray, &nameArray);
            // The reads above are not checked one by one. A key that was not written leaves its
            // optional empty, and this stops the test before the optionals are dereferenced.
            ASSERT_TRUE(count && printArray && presetArray && nameArray);
            const auto& written = std::get<List>(*printArray);
            EXPECT_LE(written.size(), 50u);
            // The count is stored as text and not as a number, so the size is converted before
            // comparing.
            EXPECT_EQ(std::get<std::string>(*count), std::to_string(written.size()));
            EXPECT_NE(std::get<std::string>(*count), "0");
            // The print numbers, preset numbers and names belong together by position, so a reader
            // of the settings needs all three in the same length.
            EXPECT_EQ(std::get<List>(*presetArray).size(), written.size());
            EXPECT_EQ(std::get<List>(*nameArray).size(), written.size());
        }
    }
}

// ---- Secure print ----

struct SecureRow {
    const char* situation;
    bool secureCode;     // the PPD carries QVSecureCode
    bool printSettings;  // the host gives print settings
    // An absent value means the key is not stored at all, which is a different case from a stored
    // "OFF": an absent reprint hands the decision to the secure-print key, while a stored one ends
    // it.
    std::optional<PMValue> reprint;
    std::optional<PMValue> secureprint;
    std::int32_t output;
    bool popupBefore;
    bool popupAfter;
    bool numberFieldAfter;  // the number field starts enabled
};

TEST(SecureStatus, LocksThePopupOverTheKeyCombinations) {
    // Four values, of which just the exact text "ON" may lock. Small letters and a list that
    // contains "ON" are stored values too, but they do not count as on.
    const PMValue on(std::string("ON")), off(std::string("OFF")), lower(std::string("on")), listOn(List{"ON"});
    // Nothing changes without the PPD attribute, without print settings or with neither key
    // stored. Otherwise reprint decides whenever it is stored, so OFF there unlocks even with
    // secure print ON. Locking disables the popup and the number field. Unlocking enables the
    // popup, but the number field follows the output: with fax, 1, it is enabled, and with
    // printer, 0, it stays dimmed.
    const std::vector<SecureRow> rows = {
        {"no attribute, reprint ON: nothing changes", false, true, on, on, 1, true, true, true},
        {"no attribute, popup left disabled", false, true, off, off, 1, false, false, true},
        {"no print settings: nothing changes", true, false, std::nullopt, std::nullopt, 1, false, false, true},
        {"neither key stored: nothing changes", true, true, std::nullopt, std::nullopt, 1, false, false, true},
        {"reprint ON locks", true, true, on, std::nullopt, 1, true, false, false},
        {"reprint absent, secure print ON locks; output kept", true, true, std::nullopt, on, 1, true, false, false},
        {"reprint OFF decides over secure print ON", true, true, off, on, 1, false, true, true},
        {"reprint in small letters is not on", true, true, lower, std::nullopt, 1, false, true, true},
        {"unlock on printer output dims the fax controls", true, true, std::nullopt, off, 0, false, true, false},
        {"a list under reprint decides and is not on", true, true, listOn, on, 1, false, true, true},
        {"a list under secure print alone is not on", true, true, std::nullopt, listOn, 1, false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.situation);
        TestPPDOptions options;
        options.secureCode = row.secureCode;
        // The row without print settings stores neither key, so the two lines below never write to
        // the settings of a host that gives none.
        auto host = row.printSettings ? std::make_shared<FakeHost>(makeTestPPD(options))
                                      : HostWithoutPrintSettings(makeTestPPD(options));
        if (row.reprint) host->settings->setValue(kFaxKeyReprint, *row.reprint, false);
        if (row.secureprint) host->settings->setValue(kFaxKeySecurePrint, *row.secureprint, false);
        ControlledPanel p(host);
        fieldsOf(p.panel).outputBin = row.output;
        // The selection is set to agree with outputBin, so that the checks at the end can show
        // both unmoved. A lock disables the choice but must not change it.
        fieldsOf(p.panel).outputPopup->selectItemAtIndex(row.output);
        // Where a row expects a change, this is the opposite of the expected state. Where it
        // expects none, it is the state that a wrong lock or unlock would overturn, so doing
        // nothing and doing the wrong thing can be told apart.
        fieldsOf(p.panel).outputPopup->setEnabled(row.popupBefore);
        fieldsOf(p.panel).textBox->setEnabled(true);
        Record before = describeAll(host->settings);

        p.panel->SecureStatus();
        EXPECT_EQ(fieldsOf(p.panel).outputPopup->isEnabled(), row.popupAfter);
        EXPECT_EQ(fieldsOf(p.panel).textBox->isEnabled(), row.numberFieldAfter);
        // Even when the popup is locked on fax, the output stays as it was: SecureStatus does not
        // fall back to the printer.
        EXPECT_EQ(fieldsOf(p.panel).outputBin, row.output);
        EXPECT_EQ(fieldsOf(p.panel).outputPopup->indexOfSelectedItem(), row.output);
        EXPECT_EQ(describeAll(host->settings), before) << "the secure-print keys are only read";
    }
}

}  // namespace
