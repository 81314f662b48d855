// The output popup of the panel: its captions and items, its binding to the PPD option QVOutput through the
// host, and the enabling and dimming of the fax controls that follow the chosen output.
#include <cups/ppd.h>

#include <algorithm>
#include <cstring>

#include "platform/NSArrayController.h"
#include "platform/NSView.h"
#include "plugin/SendFaxPDE.h"
#include "plugin/SendFaxStrings.h"

namespace {

/// Enables or disables a control; an absent control does nothing.
void enable(const std::shared_ptr<NSControl>& control, bool flag) {
    if (control) control->setEnabled(flag);
}

/// The choice keyword carried by popup item `index`; nothing for an absent popup, an index outside its items
/// or an item without a keyword.
std::optional<std::string> keywordOfItem(const std::shared_ptr<NSPopUpButton>& popup, long index) {
    if (!popup || index < 0) return std::nullopt;
    auto menu = popup->menu();
    auto item = menu ? menu->itemAtIndex(index) : nullptr;
    if (!item) return std::nullopt;
    return item->representedObject();
}

/// Number of items the popup always has: the printer item and the fax item.
constexpr long kPopupItemCount = 2;

}  // namespace

/// Builds the captions and the two popup items once per panel; absent controls are skipped, an absent option
/// leaves the items without choice keywords. Without a popup (the view is not loaded yet) the popup does not
/// count as built, so the next call, once the view is there, builds it.
void SendFaxPDE::initializePopup() {
    if (popupInited) return;

    if (outputTitle) outputTitle->setStringValue(SFLocalizedString(" QVOutput") + ":");
    if (inputNumberTitle) inputNumberTitle->setStringValue(SFLocalizedString(" Input Number"));
    if (addButton) addButton->setTitle(SFLocalizedString(" Add Button"));
    if (deleteButton) deleteButton->setTitle(SFLocalizedString(" Delete Button"));
    if (addressBookButton) addressBookButton->setTitle(SFLocalizedString(" Address Book Button"));
    if (destinationTitle) destinationTitle->setStringValue(SFLocalizedString(" Desination"));
    if (dialstrictButton) dialstrictButton->setTitle(SFLocalizedString(" Dial_Restriction"));
    if (dailaStrictTitle) dailaStrictTitle->setStringValue(SFLocalizedString(" Verify_Number"));
    if (tabelView) {
        const auto& columns = tabelView->tableColumns();
        const char* headerKeys[] = {" Name Colum", " FAX Colum"};
        for (std::size_t i = 0; i < 2 && i < columns.size(); ++i) {
            auto cell = columns[i] ? columns[i]->headerCell() : nullptr;
            if (cell) cell->setStringValue(SFLocalizedString(headerKeys[i]));
        }
    }

    if (!outputPopup) return;
    popupInited = true;
    outputPopup->removeAllItems();
    outputPopup->addItemWithTitle(SFLocalizedString(" Printer"));
    outputPopup->addItemWithTitle(SFLocalizedString(" FAX"));
    // Choice i is bound to item i; a choice beyond the two items has no item and is never offered.
    auto menu = outputPopup->menu();
    if (outputOptions && outputOptions->choices && menu) {
        long count = std::min<long>(outputOptions->num_choices, menu->numberOfItems());
        for (long i = 0; i < count; ++i) {
            auto item = menu->itemAtIndex(i);
            if (item) item->setRepresentedObject(std::string(outputOptions->choices[i].choice));
        }
    }
}

/// Position of the marked (else the default) choice of `forKey` within `option`'s choices; -1 when there is no
/// PPD, no option, no keyword, no such choice, or the found choice does not belong to `option`.
std::int32_t SendFaxPDE::indexOfMarkedOption(ppd_option_t* option, const char* forKey) {
    if (!ppd || !option || !forKey || !option->choices || option->num_choices <= 0) return -1;
    ppd_choice_t* found = ppdFindMarkedChoice(ppd, forKey);
    if (!found) found = ppdFindChoice(option, option->defchoice);
    if (!found) return -1;
    if (found < option->choices || found >= option->choices + option->num_choices) return -1;
    return static_cast<std::int32_t>(found - option->choices);
}

/// Sets outputBin from the PPD's marked choice of QVOutput (-1 when none can be found).
void SendFaxPDE::setPopupSetting() { outputBin = indexOfMarkedOption(outputOptions, kQVOutputKeyword); }

/// Sets the fax controls for output `index`: 0 disables and dims them, any other index enables them (the Add
/// button is then left to the number field, the Delete button enabled exactly when the list holds records). Absent
/// controls are skipped; neither the popup nor outputBin changes.
void SendFaxPDE::eventfromPopup(std::int32_t index) {
    if (index == 0) {
        enable(addButton, false);
        enable(textBox, false);
        enable(addressBookButton, false);
        enable(tabelView, false);
        enable(deleteButton, false);
        textDeEnable(destinationTitle);
        textDeEnable(dailaStrictTitle);
        textDeEnable(inputNumberTitle);
        enable(dialstrictButton, false);
        enable(dialStrictEditCtrl, false);
        return;
    }
    enable(textBox, true);
    enable(addressBookButton, true);
    enable(tabelView, true);
    textEnable(destinationTitle);
    textEnable(dailaStrictTitle);
    textEnable(inputNumberTitle);
    enable(dialstrictButton, true);
    enable(dialStrictEditCtrl, true);
    auto content = _numArrayCtrl ? _numArrayCtrl->content() : nullptr;
    enable(deleteButton, content && !content->empty());
}

/// Undims a label: enabled, selected-control text colour, marked for redisplay; an absent label does nothing.
void SendFaxPDE::textEnable(const std::shared_ptr<NSTextField>& label) {
    if (!label) return;
    label->setEnabled(true);
    label->setTextColor(NSColor::selectedControlTextColor());
    label->setNeedsDisplay(true);
}

/// Dims a label: disabled, disabled-control text colour, marked for redisplay; an absent label does nothing.
void SendFaxPDE::textDeEnable(const std::shared_ptr<NSTextField>& label) {
    if (!label) return;
    label->setEnabled(false);
    label->setTextColor(NSColor::disabledControlTextColor());
    label->setNeedsDisplay(true);
}

/// The popup's action: applies the picked output, refuses fax on paper that cannot be faxed (alert, back to the
/// printer), and submits the item's choice to the host. A refused choice, or an item without a choice keyword,
/// puts the popup and the fax controls back on outputBin, the Add button following the number fields again when
/// that output is not the printer. Without a popup nothing happens.
void SendFaxPDE::requestNewOutput(const id& sender) {
    (void)sender;
    if (!outputPopup) return;

    long picked = outputPopup->indexOfSelectedItem();
    eventfromPopup(static_cast<std::int32_t>(picked));

    // On a fax-only printer there is no printer item to fall back to: the output stays fax, the gate refuses.
    if (picked == 1 && alertForPaperBits() && !faxOnlyPPD()) {
        outputPopup->selectItemAtIndex(0);
        eventfromPopup(0);
    }

    long index = outputPopup->indexOfSelectedItem();
    std::optional<std::string> keyword = keywordOfItem(outputPopup, index);
    bool accepted = false;
    if (keyword && pdePluginCallbackObject && useConstraintHandling)
        accepted = pdePluginCallbackObject->willChangePPDOptionKeyValue(kQVOutputKeyword, *keyword);

    if (accepted) {
        outputBin = static_cast<std::int32_t>(index);
        return;
    }
    // Refused, or nothing to submit: back to the last accepted output, controls included.
    outputPopup->selectItemAtIndex(outputBin);
    eventfromPopup(outputBin);
    // The pick disabled Add on its way to the printer; back on fax it follows what is typed.
    if (outputBin != 0) controlAddButton();
}

/// Brings the popup, the number field, the destination list and the fax controls in line with the panel's
/// fields; alerts on unfaxable paper only while shown with fax chosen. A fax-only PPD (default choice exactly
/// "FAX") ends with the printer item hidden, the fax item selected and outputBin 1. Absent controls are skipped.
void SendFaxPDE::updateUI() {
    if (isOpenVal && outputBin == 1) alertForPaperBits();

    if (outputPopup) outputPopup->selectItemAtIndex(outputBin);

    if (textBox) {
        if (inputString) {
            textBox->setStringValue("");
            textBox->setStringValue(*inputString);
        } else {
            textBox->setStringValue("");
        }
    }

    if (anArrayFax && anArrayName) {
        setDefaultToDestination();
        setUpdateToDestination();
    }

    eventfromPopup(outputBin);

    if (faxOnlyPPD()) {
        std::int32_t before = outputBin;
        if (outputPopup) {
            auto menu = outputPopup->menu();
            auto printerItem = menu ? menu->itemAtIndex(0) : nullptr;
            if (printerItem) printerItem->setHidden(true);
            if (outputPopup->numberOfItems() >= kPopupItemCount) outputPopup->selectItemAtIndex(1);
        }
        outputBin = 1;
        // The controls follow the popup: when the output only now became fax, enable them for it.
        if (before != 1) eventfromPopup(1);
        // The marking follows the popup too: "FAX" is submitted like any pick (a refusal leaves the popup on fax;
        // the print gate then refuses the job).
        ppd_choice_t* marked = ppd ? ppdFindMarkedChoice(ppd, kQVOutputKeyword) : nullptr;
        if ((!marked || std::strcmp(marked->choice, kQVOutputFaxChoice) != 0) && pdePluginCallbackObject &&
            useConstraintHandling)
            pdePluginCallbackObject->willChangePPDOptionKeyValue(kQVOutputKeyword, kQVOutputFaxChoice);
    }
}

bool SendFaxPDE::faxOnlyPPD() const {
    return outputOptions && std::strcmp(outputOptions->defchoice, kQVOutputFaxChoice) == 0;
}

/// A click in the destination list: outputBin follows the popup's selection, and the Delete button is disabled
/// while the printer item is selected. Without a popup, or before the popup is built (its selection then says
/// nothing of the output: the panel took outputBin from the PPD's marking), nothing happens; the host is not asked.
void SendFaxPDE::clickDestnation(const id& sender) {
    (void)sender;
    if (!outputPopup || !popupInited) return;
    outputBin = static_cast<std::int32_t>(outputPopup->indexOfSelectedItem());
    if (outputBin == 0) enable(deleteButton, false);
}

/// The host changed a choice: for exactly "QVOutput", outputBin follows the PPD's marked choice; an absent or
/// other option does nothing. The choice argument and the controls are left alone.
void SendFaxPDE::PPDOptionKeyValueDidChange(const std::optional<std::string>& option, const std::string& choice) {
    (void)choice;
    if (!option || *option != kQVOutputKeyword) return;
    outputBin = indexOfMarkedOption(outputOptions, kQVOutputKeyword);
}
