// A panel on a fake host with controls made in code, for the output popup's and the paper checks' tests.
#include "ControlledPanel.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include "SendFaxPDETestPeer.h"
#include "SettingsFixture.h"

ControlledPanel::ControlledPanel(std::shared_ptr<FakeHost> h)
    : host(std::move(h)), panel(SendFaxPDE::initWithCallback(host)) {
    EXPECT_TRUE(panel) << "the panel refused the test host (no PPD, no QVOutput or no change operation)";
    if (!panel) panel = std::make_shared<SendFaxPDE>();  // keeps the test's reads defined; it has failed already

    // The controls the interface resource would connect, made in code and connected by their outlet names.
    auto connect = [this](const char* outlet, const id& control) {
        EXPECT_TRUE(panel->setValueForKey(outlet, control)) << "the panel has no outlet " << outlet;
    };
    connect("outputPopup", std::make_shared<NSPopUpButton>());
    connect("addButton", std::make_shared<NSButton>());
    connect("addressBookButton", std::make_shared<NSButton>());
    connect("deleteButton", std::make_shared<NSButton>());
    connect("textBox", std::make_shared<NSTextField>());
    auto table = std::make_shared<NSTableView>();
    for (const char* key : {"name", "fax"}) {
        auto column = std::make_shared<NSTableColumn>(key);
        column->setValueKey(key);
        table->addTableColumn(column);
    }
    auto list = std::make_shared<NSArrayController>();
    table->bindContent(list);
    connect("tabelView", table);
    connect("_numArrayCtrl", list);
    connect("outputTitle", std::make_shared<NSTextField>());
    connect("inputNumberTitle", std::make_shared<NSTextField>());
    connect("destinationTitle", std::make_shared<NSTextField>());
    auto restrict = std::make_shared<NSButton>();
    restrict->setButtonType(NSButtonTypeSwitch);
    connect("dialstrictButton", restrict);
    connect("dialStrictEditCtrl", std::make_shared<NSTextField>());
    connect("dailaStrictTitle", std::make_shared<NSTextField>());

    panel->initializePopup();
    fieldsOf(panel).outputPopup->selectItemAtIndex(fieldsOf(panel).outputBin);
    panel->eventfromPopup(fieldsOf(panel).outputBin);
}

void ControlledPanel::pick(long index) {
    fieldsOf(panel).outputPopup->selectItemAtIndex(index);
    panel->requestNewOutput(fieldsOf(panel).outputPopup);
}

void ControlledPanel::addRecords(int count) {
    for (int i = 0; i < count; ++i) addDestination(*panel, "Record " + std::to_string(i), "0311" + std::to_string(i));
}
