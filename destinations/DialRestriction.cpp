// Dial restriction: the check box that shows or hides the verify field, switching the panel between its
// collapsed and expanded layouts, and the reading of the mode from the job's print settings.
#include <optional>
#include <string>

#include "platform/PDEPlugIn.h"
#include "plugin/SendFaxPDE.h"
#include "settings/FaxRecordAccess.h"

namespace {
constexpr float kCollapsedHeight = 307.0f;  ///< panel view height with the verify field hidden
constexpr float kExpandedHeight = 347.0f;   ///< panel view height with the verify field shown
constexpr float kTitleShift = 55.0f;        ///< how far the verify field's title moves
constexpr float kFieldShift = 70.0f;        ///< how far the verify field moves
constexpr float kButtonShift = 40.0f;       ///< how far the Add button moves

NSPoint originOf(const std::shared_ptr<NSView>& view) { return view ? view->frame().origin : NSPoint{}; }
}  // namespace

// The sender's state decides (an absent sender counts as off); a panel view of any height other than the two
// layouts keeps its arrangement, but the frames, the redisplay and the host's resize notice happen every time.
// Expanding shows the verify field and its title enabled only while the output is not the printer.
void SendFaxPDE::clickDialiSrictButton(const id& sender) {
    auto box = as<NSButton>(sender);
    const long state = box ? box->state() : NSControlStateValueOff;

    const NSRect panelFrame = custompdeView ? custompdeView->frame() : NSRect{};
    const double width = panelFrame.size.width;
    double height = panelFrame.size.height;
    NSPoint fieldOrigin = originOf(dialStrictEditCtrl);
    NSPoint titleOrigin = originOf(dailaStrictTitle);
    NSPoint buttonOrigin = originOf(addButton);

    controlAddButton();

    if (height == kCollapsedHeight && state == NSControlStateValueOn) {
        // Shown, but usable only while the number field is: on the printer both stay off.
        const bool faxChosen = outputBin != 0;
        if (dialStrictEditCtrl) {
            dialStrictEditCtrl->setEnabled(faxChosen);
            dialStrictEditCtrl->setHidden(false);
        }
        if (dailaStrictTitle) {
            dailaStrictTitle->setEnabled(faxChosen);
            dailaStrictTitle->setHidden(false);
        }
        titleOrigin.y -= kTitleShift;
        fieldOrigin.y -= kFieldShift;
        buttonOrigin.y -= kButtonShift;
        height = kExpandedHeight;
    } else if (height == kExpandedHeight && state == NSControlStateValueOff) {
        if (dialStrictEditCtrl) {
            dialStrictEditCtrl->setEnabled(false);
            dialStrictEditCtrl->setHidden(true);
        }
        if (dailaStrictTitle) {
            dailaStrictTitle->setEnabled(false);
            dailaStrictTitle->setHidden(true);
        }
        if (dialStrictEditCtrl) dialStrictEditCtrl->setStringValue("");
        dialStrictfilterString = std::string();
        height = kCollapsedHeight;
        titleOrigin.y += kTitleShift;
        fieldOrigin.y += kFieldShift;
        buttonOrigin.y += kButtonShift;
    }

    if (dialStrictEditCtrl) dialStrictEditCtrl->setFrameOrigin(fieldOrigin);
    if (dailaStrictTitle) dailaStrictTitle->setFrameOrigin(titleOrigin);
    if (addButton) addButton->setFrameOrigin(buttonOrigin);

    if (!custompdeView) return;
    custompdeView->setFrameSize(NSSize{width, height});
    custompdeView->setNeedsDisplay(true);
    if (pdePluginCallbackObject && pdePluginCallbackObject->respondsToSelector(kPDESelPanelViewDidResize))
        pdePluginCallbackObject->panelViewDidResize();
}

// Without print settings only the verify memory is reset; otherwise the check box follows the stored "ON"
// (anything else, a list or nothing counts as off), the stored verify number fills the field, and the layout
// follows the check box.
void SendFaxPDE::setToDialStrictButton() {
    std::string verify;
    PMPrintSettings settings = faxrecord::hostPrintSettings(pdePluginCallbackObject);
    if (!settings) {
        dialStrictfilterString = verify;
        return;
    }
    const auto mode = faxrecord::readString(settings, kFaxKeyDialStrictCheckBox);
    if (mode && *mode == kFaxOn) {
        if (dialstrictButton) dialstrictButton->setState(NSControlStateValueOn);
        if (auto stored = faxrecord::readString(settings, kFaxKeyDialStrictFaxNum)) {
            if (dialStrictEditCtrl) dialStrictEditCtrl->setStringValue(*stored);
            verify = *stored;
        }
    } else {
        if (dialstrictButton) dialstrictButton->setState(NSControlStateValueOff);
    }
    clickDialiSrictButton(dialstrictButton);
    dialStrictfilterString = verify;
}
