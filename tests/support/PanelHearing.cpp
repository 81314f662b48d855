// Posts a paper change or a pick at the default centre and reads what the panel made of it.
#include "PanelHearing.h"

#include <cstdint>
#include <memory>

#include "FakeHost.h"
#include "SendFaxPDETestPeer.h"
#include "destinations/AddressPanelController.h"
#include "platform/NSApplication.h"
#include "platform/NSNotificationCenter.h"
#include "platform/PMPageFormat.h"

// Both probes plant state in the panel, post at the default centre and judge from the trace left
// behind whether the panel reacted. They read that trace straight after the post, so they depend
// on delivery being finished when the post returns. What they replaced is put back before they
// return.
bool hearsPaperChanges(SendFaxPDE& panel) {
    auto fields = fieldsOf(panel);
    const std::int16_t kept = fields.paperFlag;
    // A standard model only ever sets paperFlagSizeError and an A3 ink model only paperFlagA3SizeError.
    const std::int16_t stale = (kept & paperFlagA3Model) ? paperFlagSizeError : paperFlagA3SizeError;
    // The peer's fields are references, so this changes the panel's own flag.
    fields.paperFlag = static_cast<std::int16_t>(kept | stale);
    NSNotificationCenter::defaultCenter().postNotificationName(kPMPrintDestinationPaperDidChangeNotification, nullptr);
    // Must be read before the next line restores the flag and wipes the evidence.
    const bool heard = (fields.paperFlag & stale) == 0;
    fields.paperFlag = kept;
    return heard;
}

int picksHeard(SendFaxPDE& panel) {
    auto fields = fieldsOf(panel);
    // A copy, not a reference: the field is overwritten below, and the earlier picker could not be
    // put back otherwise.
    const std::shared_ptr<AddressPanelController> keptPicker = fields.addressPanelController;
    auto& app = NSApplication::sharedApplication();
    const std::shared_ptr<NSApplicationPresenter> keptPresenter = app.presenter();
    auto picker = std::make_shared<AddressPanelController>();
    picker->openVal = 1;
    auto presenter = std::make_shared<RecordingPresenter>();
    fields.addressPanelController = picker;
    app.setPresenter(presenter);
    NSNotificationCenter::defaultCenter().postNotificationName(kQVNGetValueNotification, picker,
                                                               {{"FullName", "Nobody Numberless"}});
    app.setPresenter(keptPresenter);
    fields.addressPanelController = keptPicker;
    int heard = 0;
    for (const auto& alert : presenter->alerts)
        if (alert.keys && alert.keys->main == "NoNumberMainAlert") ++heard;
    return heard;
}
