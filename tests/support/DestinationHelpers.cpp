// Helpers for the number-entry, destination-list and dial-restriction tests.
#include "DestinationHelpers.h"

#include "TestPPD.h"
#include "plugin/SendFaxStrings.h"

ShownPanel makeFaxPanel(std::shared_ptr<FakeHost> host) {
    if (!host) host = std::make_shared<FakeHost>(makeTestPPD());
    ShownPanel shown = makePanel(host, true);
    if (!shown.panel || !shown.panel->custompdeView) return shown;
    auto& p = *shown.panel;
    p.outputBin = 1;
    for (const auto& control :
         {std::static_pointer_cast<NSControl>(p.textBox), std::static_pointer_cast<NSControl>(p.deleteButton),
          std::static_pointer_cast<NSControl>(p.tabelView), std::static_pointer_cast<NSControl>(p.dialstrictButton)})
        if (control) control->setEnabled(true);
    p.controlAddButton();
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
    if (!panel._numArrayCtrl) return out;
    for (const auto& object : panel._numArrayCtrl->arrangedObjects()) {
        auto record = as<NumController>(object);
        if (record)
            out.emplace_back(record->name(), record->fax());
        else
            out.emplace_back("<not a record>", "");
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
    for (const auto& a : alerts) out.push_back(SFLocalizedString(a.mainKey) + " / " + SFLocalizedString(a.subKey));
    return out;
}
