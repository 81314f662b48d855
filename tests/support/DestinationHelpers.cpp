// Helpers for the number-entry, destination-list and dial-restriction tests.
#include "DestinationHelpers.h"

#include "TestPPD.h"

#include <gtest/gtest.h>
#include "plugin/SendFaxStrings.h"

// Builds the starting point for the fax tests and turns lists and alerts into plain values that
// can be compared. makeFaxPanel shows a panel and picks popup item 1 as a person would, so the
// host's answer and the panel's reaction both run; a panel that did not come up is returned as it
// is, before any control is touched. listOf reads the records back, and recordedTexts and
// expectedTexts join their parts in the same way so that their results can be compared directly.
ShownPanel makeFaxPanel(std::shared_ptr<FakeHost> host) {
    if (!host) host = std::make_shared<FakeHost>(makeTestPPD());
    ShownPanel shown = makePanel(host, true);
    if (!shown.panel || !fieldsOf(shown.panel).custompdeView) return shown;
    auto& p = *shown.panel;
    // A person picks the fax item; the host takes the choice and the popup enables the fax controls.
    EXPECT_TRUE(fieldsOf(p).outputPopup && fieldsOf(p).outputPopup->userSelectItemAtIndex(1))
        << "the fax item could not be picked";
    // A host that refuses the choice fails the test here, yet the panel is still returned.
    EXPECT_EQ(fieldsOf(p).outputBin, 1) << "the host did not take the fax choice";
    return shown;
}

std::shared_ptr<NumController> makeRecord(const std::string& name, const std::string& fax) {
    auto record = std::make_shared<NumController>();
    record->setName(name);
    record->setFax(fax);
    return record;
}

std::vector<std::pair<std::string, std::string>> listOf(const SendFaxPDE& panel) {
    std::vector<std::pair<std::string, std::string>> out;
    if (!fieldsOf(panel)._numArrayCtrl) return out;
    for (const auto& object : fieldsOf(panel)._numArrayCtrl->arrangedObjects()) {
        auto record = as<NumController>(object);
        if (record)
            out.emplace_back(record->name(), record->fax());
        else
            out.emplace_back(kNotARecord, "");
    }
    return out;
}

std::vector<std::string> recordedTexts(const RecordingPresenter& presenter) {
    std::vector<std::string> out;
    for (const auto& a : presenter.alerts) out.push_back(a.title + " / " + a.message);
    return out;
}

std::vector<std::string> expectedTexts(const std::vector<ExpectedAlert>& alerts) {
    std::vector<std::string> out;
    // The localized texts are looked up at the time of the call, so an expectation holds in
    // whichever language the strings are served.
    for (const auto& a : alerts) out.push_back(SFLocalizedString(a.mainKey) + " / " + SFLocalizedString(a.subKey));
    return out;
}
