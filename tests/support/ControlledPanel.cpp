// A panel on a fake host with controls made in code, for the output popup's and the paper checks' tests.
#include "ControlledPanel.h"

#include <cups/ppd.h>
#include <gtest/gtest.h>

#include "SendFaxPDETestPeer.h"
#include "SettingsFixture.h"

// Builds a panel on a test host, gives it controls made by hand, and lets a test pick popup items
// and check the outcome. The constructor connects the controls by outlet name before it runs
// initializePopup and eventfromPopup, since both work on a panel whose controls are in place.
// Observers put on the labels there write into drawing_, and drawnAfterColourChange reads that
// record later.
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
    // A label watched for the draw requests a host would act on.
    auto label = [this]() {
        auto field = std::make_shared<NSTextField>();
        auto seen = std::make_shared<Drawing>();
        // The observer and the map share one Drawing, so what the observer writes is what
        // drawnAfterColourChange finds under the label's pointer.
        drawing_[field.get()] = seen;
        drawWatches_.push_back(field->observeChanges([seen](const NSChange& change) {
            if (change.kind != NSChangeKind::Property) return;
            if (change.property == NSProperty::textColor) seen->colourWaiting = true;
            // Order decides the result: a colour change followed by a draw request leaves
            // colourWaiting false, while a request followed by a colour change leaves it true and
            // the label counts as not redrawn.
            if (change.property == NSProperty::needsDisplay) seen->requested = true, seen->colourWaiting = false;
        }));
        return field;
    };
    connect("outputTitle", label());
    connect("inputNumberTitle", label());
    connect("destinationTitle", label());
    auto restrict = std::make_shared<NSButton>();
    restrict->setButtonType(NSButtonTypeSwitch);
    connect("dialstrictButton", restrict);
    connect("dialStrictEditCtrl", std::make_shared<NSTextField>());
    connect("dailaStrictTitle", label());

    panel->initializePopup();
    fieldsOf(panel).outputPopup->selectItemAtIndex(fieldsOf(panel).outputBin);
    panel->eventfromPopup(fieldsOf(panel).outputBin);
}

void ControlledPanel::pick(long index) {
    // The action receives the popup and not the index, so the new item has to be selected first.
    fieldsOf(panel).outputPopup->selectItemAtIndex(index);
    panel->requestNewOutput(fieldsOf(panel).outputPopup);
}

bool ControlledPanel::drawnAfterColourChange(const std::shared_ptr<NSView>& label) const {
    const auto found = drawing_.find(label.get());
    return found != drawing_.end() && found->second->requested && !found->second->colourWaiting;
}

void ControlledPanel::addRecords(int count) {
    // The index is appended to both texts, so a count of 2 gives "Record 0" with "03110" and
    // "Record 1" with "03111".
    for (int i = 0; i < count; ++i) addDestination(*panel, "Record " + std::to_string(i), "0311" + std::to_string(i));
}
