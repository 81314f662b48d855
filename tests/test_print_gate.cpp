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

const std::string kPaperAlert = "PaperSizeMainAlert/PaperSizeAlert";
const std::string kA3Alert = "PaperSizeMainAlert/PaperSizeA3Alert";
const std::string kNoNumberAlert = "NoNumberMainAlert/NoNumberAlert";
const std::string kInvalidAlert = "InvalidNumMainAlert/InvalidNumAlert";
const std::string kMaxAlert = "MaxMainAlert/MaxAlert";

List manyNumbers(std::size_t count) {
    List numbers;
    for (std::size_t i = 0; i < count; ++i) numbers.push_back(std::to_string(100 + i));
    return numbers;
}

struct Paper {
    double width;
    double height;
    const char* name;
};
const Paper kLetter{612, 792, "Letter"};
const Paper kTabloid{792, 1224, "Tabloid"};           // too large for a standard model
const Paper kA2{1191, 1684, "A2"};                    // too large for an A3 ink model
const Paper kA3Fullbleed{842, 1191, "A3.Fullbleed"};  // fits by size, refused by name on an A3 ink model

struct GateRow {
    const char* situation;
    bool a3Model;
    std::int32_t output;  // outputBin as the gate finds it
    Paper paper;
    std::optional<List> listed;    // numbers in the destination list; nullopt: no list at all
    std::optional<List> restored;  // anArrayFax (names: one "" per number) before the gate
    bool answer;
    std::vector<std::string> alerts;
    std::string writtenFaxArray;  // PrintSettings.faxarray afterwards ("absent": untouched)
    std::string writtenCount;     // PrintSettings.count afterwards
};

std::string listOf(const List& l) { return describe(PMValue(l)); }
std::string text(const std::string& s) { return describe(PMValue(s)); }

std::vector<GateRow> gateRows() {
    return {
        {"printer, oversized paper, no destinations",
         false,
         0,
         kTabloid,
         List{},
         std::nullopt,
         true,
         {},
         "absent",
         "absent"},
        {"printer with destinations writes nothing",
         false,
         0,
         kLetter,
         List{"1"},
         std::nullopt,
         true,
         {},
         "absent",
         "absent"},
        {"no output choice counts as printer", false, -1, kTabloid, List{}, std::nullopt, true, {}, "absent", "absent"},
        {"fax, oversized paper, no destinations: the paper alert only",
         false,
         1,
         kTabloid,
         List{},
         std::nullopt,
         false,
         {kPaperAlert},
         "absent",
         "absent"},
        {"fax, oversized paper, with destinations",
         false,
         1,
         kTabloid,
         List{"1"},
         std::nullopt,
         false,
         {kPaperAlert},
         "absent",
         "absent"},
        {"fax on an A3 ink model, paper too large",
         true,
         1,
         kA2,
         List{"1"},
         std::nullopt,
         false,
         {kA3Alert},
         "absent",
         "absent"},
        {"fax on an A3 ink model, full-bleed A3",
         true,
         1,
         kA3Fullbleed,
         List{},
         std::nullopt,
         false,
         {kA3Alert},
         "absent",
         "absent"},
        {"fax on an A3 ink model, tabloid fits",
         true,
         1,
         kTabloid,
         List{"(1)2"},
         std::nullopt,
         true,
         {},
         listOf({"12"}),
         text("1")},
        {"fax, empty list", false, 1, kLetter, List{}, std::nullopt, false, {kNoNumberAlert}, "absent", "absent"},
        {"fax, two listed destinations",
         false,
         1,
         kLetter,
         List{"(03)1,2", "44"},
         std::nullopt,
         true,
         {},
         listOf({"031-2", "44"}),
         text("2")},
        {"fax, empty list beats restored numbers",
         false,
         1,
         kLetter,
         List{},
         List{"1", "2"},
         false,
         {kNoNumberAlert},
         "absent",
         "absent"},
        {"fax, listed sentinel first",
         false,
         1,
         kLetter,
         List{"NULL", "12"},
         std::nullopt,
         false,
         {kNoNumberAlert},
         "absent",
         "absent"},
        {"fax, no list, nothing restored",
         false,
         1,
         kLetter,
         std::nullopt,
         std::nullopt,
         false,
         {kNoNumberAlert},
         "absent",
         "absent"},
        {"fax, no list, restored sentinel in small letters",
         false,
         1,
         kLetter,
         std::nullopt,
         List{"null"},
         false,
         {kNoNumberAlert},
         "absent",
         "absent"},
        {"fax, no list, restored sentinel followed by a number",
         false,
         1,
         kLetter,
         std::nullopt,
         List{"NULL", "123"},
         false,
         {kNoNumberAlert},
         "absent",
         "absent"},
        {"fax, no list, restored empty list",
         false,
         1,
         kLetter,
         std::nullopt,
         List{},
         false,
         {kNoNumberAlert},
         "absent",
         "absent"},
        {"fax, no list, two restored numbers",
         false,
         1,
         kLetter,
         std::nullopt,
         List{"1", "(2)"},
         true,
         {},
         listOf({"1", "2"}),
         text("2")},
        {"fax, no list, a restored number with a letter",
         false,
         1,
         kLetter,
         std::nullopt,
         List{"x1", "(2)"},
         false,
         {kInvalidAlert},
         "absent",
         "absent"},
        {"fax, listed number with a letter",
         false,
         1,
         kLetter,
         List{"12", "12a"},
         std::nullopt,
         false,
         {kInvalidAlert},
         "absent",
         "absent"},
        {"fax, listed number of dial symbols only",
         false,
         1,
         kLetter,
         List{"(-)"},
         std::nullopt,
         false,
         {kInvalidAlert},
         "absent",
         "absent"},
        {"fax, listed number of blanks only",
         false,
         1,
         kLetter,
         List{"1", "  "},
         std::nullopt,
         false,
         {kInvalidAlert},
         "absent",
         "absent"},
        {"fax, listed number of 21 digits",
         false,
         1,
         kLetter,
         List{std::string(21, '1')},
         std::nullopt,
         false,
         {kInvalidAlert},
         "absent",
         "absent"},
        {"fax, listed 20 digits and blanks pass, dialled without the blanks",
         false,
         1,
         kLetter,
         List{"12345 67890 12345 67890"},
         std::nullopt,
         true,
         {},
         listOf({"12345678901234567890"}),
         text("1")},
        {"fax, oversized paper and an undialable number: the paper alert only",
         false,
         1,
         kTabloid,
         List{"a"},
         std::nullopt,
         false,
         {kPaperAlert},
         "absent",
         "absent"},
        {"fax, 51 listed destinations",
         false,
         1,
         kLetter,
         manyNumbers(51),
         std::nullopt,
         false,
         {kMaxAlert},
         "absent",
         "absent"},
        {"fax, no list, 60 restored numbers",
         false,
         1,
         kLetter,
         std::nullopt,
         manyNumbers(60),
         false,
         {kMaxAlert},
         "absent",
         "absent"},
        {"printer with 51 listed destinations",
         false,
         0,
         kLetter,
         manyNumbers(51),
         std::nullopt,
         true,
         {},
         "absent",
         "absent"},
        {"printer with an undialable destination writes nothing",
         false,
         0,
         kLetter,
         List{"abc"},
         std::nullopt,
         true,
         {},
         "absent",
         "absent"},
    };
}

TEST(PrintGate, DecisionsBySituation) {
    for (const auto& row : gateRows()) {
        SCOPED_TRACE(row.situation);
        auto host = std::make_shared<FakeHost>(row.a3Model ? makeA3InkPPD() : makeTestPPD());
        host->setPaper(row.paper.width, row.paper.height, std::string(row.paper.name));
        ControlledPanel p(host);
        auto& panel = *p.panel;
        panel.getmodelVersion();
        fieldsOf(panel).outputBin = row.output;
        if (row.listed) {
            for (const auto& n : *row.listed) addDestination(panel, "", n);
        } else {
            fieldsOf(panel)._numArrayCtrl = nullptr;
        }
        if (row.restored) {
            fieldsOf(panel).anArrayFax = row.restored;
            fieldsOf(panel).anArrayName = List(row.restored->size(), "");
        }
        Record before = describeAll(host->settings);
        ScopedPresenter alerts;

        EXPECT_EQ(panel.shouldPrint(), row.answer);
        EXPECT_EQ(alerts->keyTexts(), row.alerts);
        EXPECT_EQ(describeKey(host->settings, kFaxKeyPrintFaxArray), row.writtenFaxArray);
        EXPECT_EQ(describeKey(host->settings, kFaxKeyCount), row.writtenCount);
        if (!row.answer || row.output != 1) {
            EXPECT_EQ(describeAll(host->settings), before) << "a refused fax or a print job writes nothing";
        }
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
        panel.getmodelVersion();
        fieldsOf(panel).outputBin = 1;
        addDestination(panel, "", "0355550100");
        fieldsOf(panel).dialstrictButton->setState(row.restriction ? NSControlStateValueOn : NSControlStateValueOff);
        fieldsOf(panel).dialStrictEditCtrl->setStringValue(row.verify);
        ScopedPresenter alerts;
        EXPECT_EQ(panel.shouldPrint(), row.answer);
        EXPECT_EQ(alerts->keyTexts(), row.alerts);
    }
}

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
    EXPECT_EQ(fieldsOf(p.panel).paperFlag & paperFlagSizeError, 0);
    EXPECT_TRUE(alerts->keyTexts().empty());
    EXPECT_EQ(fieldsOf(p.panel).anArrayFax, (List{"1"})) << "a passing fax rebuilds the working lists";
}

TEST(PrintGate, GateCountAndWrittenCountAgree) {
    // Whatever the working lists hold when no destination list exists, a fax that passes leaves a count of
    // at least 1 that matches the lists written, and one that is refused wrote nothing.
    const std::vector<std::optional<List>> numbers = {std::nullopt, List{},        List{"NULL"}, List{"nULl", "1"},
                                                      List{"1"},    List(64, "5"), List(80, "6")};
    const std::vector<std::optional<List>> names = {std::nullopt, List{}, List{"a"}, List(90, "n")};
    for (const auto& fax : numbers) {
        for (const auto& name : names) {
            SCOPED_TRACE(describe(fax ? std::optional<PMValue>(*fax) : std::nullopt) + " / " +
                         describe(name ? std::optional<PMValue>(*name) : std::nullopt));
            auto host = std::make_shared<FakeHost>(makeTestPPD());
            ControlledPanel p(host);
            fieldsOf(p.panel)._numArrayCtrl = nullptr;
            fieldsOf(p.panel).outputBin = 1;
            fieldsOf(p.panel).anArrayFax = fax;
            fieldsOf(p.panel).anArrayName = name;
            ScopedPresenter alerts;
            if (!p.panel->shouldPrint()) {
                EXPECT_TRUE(host->settings->values().empty());
                continue;
            }
            std::optional<PMValue> count, printArray, presetArray, nameArray;
            PMPrintSettingsGetValue(host->settings, kFaxKeyCount, &count);
            PMPrintSettingsGetValue(host->settings, kFaxKeyPrintFaxArray, &printArray);
            PMPrintSettingsGetValue(host->settings, kFaxKeyPresetFaxArray, &presetArray);
            PMPrintSettingsGetValue(host->settings, kFaxKeyNameArray, &nameArray);
            ASSERT_TRUE(count && printArray && presetArray && nameArray);
            const auto& written = std::get<List>(*printArray);
            EXPECT_LE(written.size(), 50u);
            EXPECT_EQ(std::get<std::string>(*count), std::to_string(written.size()));
            EXPECT_NE(std::get<std::string>(*count), "0");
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
    std::optional<PMValue> reprint;
    std::optional<PMValue> secureprint;
    std::int32_t output;
    bool popupBefore;
    bool popupAfter;
    bool numberFieldAfter;  // the number field starts enabled
};

TEST(SecureStatus, LocksThePopupOverTheKeyCombinations) {
    const PMValue on(std::string("ON")), off(std::string("OFF")), lower(std::string("on")), listOn(List{"ON"});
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
        auto host = row.printSettings ? std::make_shared<FakeHost>(makeTestPPD(options))
                                      : HostWithoutPrintSettings(makeTestPPD(options));
        if (row.reprint) host->settings->setValue(kFaxKeyReprint, *row.reprint, false);
        if (row.secureprint) host->settings->setValue(kFaxKeySecurePrint, *row.secureprint, false);
        ControlledPanel p(host);
        fieldsOf(p.panel).outputBin = row.output;
        fieldsOf(p.panel).outputPopup->selectItemAtIndex(row.output);
        fieldsOf(p.panel).outputPopup->setEnabled(row.popupBefore);
        fieldsOf(p.panel).textBox->setEnabled(true);
        Record before = describeAll(host->settings);

        p.panel->SecureStatus();
        EXPECT_EQ(fieldsOf(p.panel).outputPopup->isEnabled(), row.popupAfter);
        EXPECT_EQ(fieldsOf(p.panel).textBox->isEnabled(), row.numberFieldAfter);
        EXPECT_EQ(fieldsOf(p.panel).outputBin, row.output);
        EXPECT_EQ(fieldsOf(p.panel).outputPopup->indexOfSelectedItem(), row.output);
        EXPECT_EQ(describeAll(host->settings), before) << "the secure-print keys are only read";
    }
}

}  // namespace
