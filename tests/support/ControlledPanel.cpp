// A panel on a fake host with controls made in code, for the output popup's and the paper checks' tests.
#include "ControlledPanel.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include "destinations/NumController.h"

ControlledPanel::ControlledPanel(std::shared_ptr<FakeHost> h)
    : host(std::move(h)), panel(std::make_shared<SendFaxPDE>()) {
    panel->pdePluginCallbackObject = host;
    panel->useConstraintHandling = host && host->respondsToSelector(kPDESelWillChangePPDOption);
    panel->ppd = host ? host->ppdFile() : nullptr;
    panel->outputOptions = panel->ppd ? ppdFindOption(panel->ppd, kQVOutputKeyword) : nullptr;
    EXPECT_TRUE(panel->outputOptions) << "the test PPD has no QVOutput";

    panel->outputPopup = std::make_shared<NSPopUpButton>();
    panel->addButton = std::make_shared<NSButton>();
    panel->addressBookButton = std::make_shared<NSButton>();
    panel->deleteButton = std::make_shared<NSButton>();
    panel->textBox = std::make_shared<NSTextField>();
    panel->tabelView = std::make_shared<NSTableView>();
    for (const char* key : {"name", "fax"}) {
        auto column = std::make_shared<NSTableColumn>(key);
        column->setValueKey(key);
        panel->tabelView->addTableColumn(column);
    }
    panel->_numArrayCtrl = std::make_shared<NSArrayController>();
    panel->tabelView->bindContent(panel->_numArrayCtrl);
    panel->outputTitle = std::make_shared<NSTextField>();
    panel->inputNumberTitle = std::make_shared<NSTextField>();
    panel->destinationTitle = std::make_shared<NSTextField>();
    panel->dialstrictButton = std::make_shared<NSButton>();
    panel->dialstrictButton->setButtonType(NSButtonTypeSwitch);
    panel->dialStrictEditCtrl = std::make_shared<NSTextField>();
    panel->dailaStrictTitle = std::make_shared<NSTextField>();

    panel->setPopupSetting();
    panel->initializePopup();
    panel->outputPopup->selectItemAtIndex(panel->outputBin);
    panel->eventfromPopup(panel->outputBin);
}

void ControlledPanel::pick(long index) {
    panel->outputPopup->selectItemAtIndex(index);
    panel->requestNewOutput(panel->outputPopup);
}

void ControlledPanel::addRecords(int count) {
    for (int i = 0; i < count; ++i) {
        auto record = std::make_shared<NumController>();
        record->setName("Record " + std::to_string(i));
        record->setFax("0311" + std::to_string(i));
        panel->_numArrayCtrl->addObject(record);
    }
}
