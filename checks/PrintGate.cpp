// The print gate (may the job go?) and the secure-print lock of the output popup.
#include <cups/ppd.h>

#include <cstring>

#include "destinations/DestinationChecks.h"
#include "plugin/SendFaxPDE.h"
#include "settings/FaxRecordAccess.h"

using namespace faxrecord;

// YES for every job that is not a fax; a fax is refused (NO, after exactly one alert) on paper this model cannot
// fax, then when it has no destination, then when it would send more than 50, then when a destination it would
// send cannot be dialled, then when the dial restriction is on and its verify field holds what no typing could
// leave (restored from settings written elsewhere); a fax that passes has its list keys and count written first.
bool SendFaxPDE::shouldPrint() {
    std::size_t n = 0;
    std::vector<std::string> sent;
    if (auto lists = destinationListOf(_numArrayCtrl)) {
        anArrayName.reset();
        anArrayFax.reset();
        n = destinationCount(lists->numbers);
        sent = std::move(lists->numbers);
        if (auto content = _numArrayCtrl->content(); content && content->size() > kFaxMaxDestinations) {
            sent.resize(kFaxMaxDestinations + 1);  // more records than a record may send: refused below
        }
    } else {
        n = destinationCount(anArrayFax);
        if (n > 0) sent = *anArrayFax;
    }

    if (textBox) inputString = textBox->stringValue();
    readPageSetup();

    if (outputBin != 1) return true;
    // A fax-only printer whose marking is not fax would print the job: never let it leave that way.
    if (faxOnlyPPD()) {
        ppd_choice_t* marked = ppd ? ppdFindMarkedChoice(ppd, kQVOutputKeyword) : nullptr;
        if (!marked || std::strcmp(marked->choice, kQVOutputFaxChoice) != 0) return false;
    }
    if (alertForPaperBits()) return false;
    if (n == 0) {
        alertKind("NoNumberMainAlert", "NoNumberAlert");
        return false;
    }
    if (sent.size() > kFaxMaxDestinations || (!_numArrayCtrl && storedOverLimit)) {
        alertKind("MaxMainAlert", "MaxAlert");
        return false;
    }
    for (std::size_t i = 0; i < n && i < sent.size(); ++i) {
        if (!isDialableNumber(sent[i])) {
            alertKind("InvalidNumMainAlert", "InvalidNumAlert");
            return false;
        }
    }
    if (dialstrictButton && dialstrictButton->state() == NSControlStateValueOn && dialStrictEditCtrl &&
        !isTypedNumberText(dialStrictEditCtrl->stringValue())) {
        alertKind("InvalidNumMainAlert", "InvalidNumAlert");
        return false;
    }
    checkParenthesis();
    return true;
}

// On a printer with secure printing, locks the output popup (and dims the fax controls) while the deciding key
// is exactly the string "ON"; otherwise unlocks it and sets the fax controls for the current output. The reprint
// key decides whenever it holds any value (a value that is not a string is never "ON"); only when nothing is
// stored under it does the secure-print key decide. No attribute, no settings or neither key stored: nothing
// changes.
void SendFaxPDE::SecureStatus() {
    if (!ppd || !ppdFindAttr(ppd, kSecureCodeAttribute, nullptr)) return;
    PMPrintSettings settings = hostPrintSettings(pdePluginCallbackObject);
    if (!settings) return;

    // Whatever the reprint key holds decides, a value of another shape too (it is then not "ON"); only when it
    // holds nothing does the secure-print key decide.
    std::optional<PMValue> deciding;
    if (PMPrintSettingsGetValue(settings, kFaxKeyReprint, &deciding) != noErr) deciding.reset();
    if (!deciding && PMPrintSettingsGetValue(settings, kFaxKeySecurePrint, &deciding) != noErr) deciding.reset();
    if (!deciding) return;

    const std::string* text = std::get_if<std::string>(&*deciding);
    if (text && *text == kFaxOn) {
        if (outputPopup) outputPopup->setEnabled(false);
        eventfromPopup(0);
    } else {
        if (outputPopup) outputPopup->setEnabled(true);
        eventfromPopup(outputBin);
    }
}
