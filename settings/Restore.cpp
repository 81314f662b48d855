// Loads the panel's state from the job's print settings: the defaults at creation, the host's restore, the
// number field's state and the working lists of destinations.
#include "plugin/SendFaxPDE.h"
#include "settings/FaxRecordAccess.h"

using namespace faxrecord;

// Sets the initial state from the PPD and the print settings; the controls do not exist yet, so only state
// changes. Absent print settings leave the defaults (empty number, no lists, dial restriction untouched).
void SendFaxPDE::setDefaults() {
    outputBin = 0;
    inputString.reset();
    filterString.reset();
    anArrayFax.reset();
    popupInited = false;
    anArrayName.reset();
    storedOverLimit = false;

    outputBin = indexOfMarkedOption(outputOptions, kQVOutputKeyword);
    setTextField();
    setPopupSetting();
    setToDestination();
    setToDialStrictButton();
}

// Reloads the panel from the print settings and brings the controls in line; always true, the error
// out-parameter is never written.
bool SendFaxPDE::restoreValuesAndReturnError(std::shared_ptr<NSError>* error) {
    (void)error;
    eventfromPopup(outputBin);
    setTextField();
    setPopupSetting();
    setToDestination();
    updateUI();
    setToDialStrictButton();
    SecureStatus();
    return true;
}

// inputString and filterString become the stored number; the empty string when there are no settings, nothing
// (or a list) is stored, or the stored text is empty or exactly "NULL".
void SendFaxPDE::setTextField() {
    inputString = std::string();
    if (auto stored = readString(hostPrintSettings(pdePluginCallbackObject), kFaxKeyPresetFaxNum)) {
        if (!stored->empty() && !isSentinelNumber(*stored)) inputString = *stored;
    }
    filterString = inputString;
}

// The working lists become the stored numbers and names, shaped as the record holds them (at most 50, a name
// for every number, missing names empty); storedOverLimit says whether the stored list held more than 50. Without settings both stay absent and the destination list is left
// alone; without a stored numbers list (a string counts as none) the destination list is emptied.
void SendFaxPDE::setToDestination() {
    anArrayFax.reset();
    anArrayName.reset();
    storedOverLimit = false;
    PMPrintSettings settings = hostPrintSettings(pdePluginCallbackObject);
    if (!settings) return;

    anArrayFax = readList(settings, kFaxKeyPresetFaxArray);
    storedOverLimit = anArrayFax && anArrayFax->size() > kFaxMaxDestinations && destinationCount(anArrayFax) > 0;
    if (!anArrayFax) setDefaultToDestination();
    anArrayName = readList(settings, kFaxKeyNameArray);
    shapeWorkingLists(anArrayFax, anArrayName);
}
