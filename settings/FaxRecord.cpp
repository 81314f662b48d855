// Writes the fax job record into the job's print settings: the save operation, the number test, the list
// building and writing with the dialing form, and the record's read/write and counting helpers.
#include <cstdio>

#include "destinations/DestinationChecks.h"
#include "destinations/NumController.h"
#include "platform/NSArrayController.h"
#include "platform/NSString.h"
#include "plugin/SendFaxPDE.h"
#include "settings/FaxRecordAccess.h"

namespace faxrecord {

PMPrintSettings hostPrintSettings(const std::shared_ptr<PDEPluginCallback>& host) {
    if (!host || !host->respondsToSelector(kPDESelPrintSettings)) return nullptr;
    return host->printSettings();
}

std::optional<std::string> readString(const PMPrintSettings& settings, const std::string& key) {
    if (!settings) return std::nullopt;
    std::optional<PMValue> value;
    if (PMPrintSettingsGetValue(settings, key, &value) != noErr || !value) return std::nullopt;
    const auto* text = std::get_if<std::string>(&*value);
    if (!text || !jobrecord::recordTextProblem(*text).empty()) return std::nullopt;
    return *text;
}

std::optional<std::vector<std::string>> readList(const PMPrintSettings& settings, const std::string& key) {
    if (!settings) return std::nullopt;
    std::optional<PMValue> value;
    if (PMPrintSettingsGetValue(settings, key, &value) != noErr || !value) return std::nullopt;
    const auto* list = std::get_if<std::vector<std::string>>(&*value);
    if (!list) return std::nullopt;
    for (const auto& element : *list)
        if (!jobrecord::recordTextProblem(element).empty()) return std::nullopt;
    return *list;
}

OSStatus writeString(const PMPrintSettings& settings, const std::string& key, const std::string& value) {
    return PMPrintSettingsSetValue(settings, key, PMValue(value), false);
}

OSStatus writeList(const PMPrintSettings& settings, const std::string& key, const std::vector<std::string>& value) {
    return PMPrintSettingsSetValue(settings, key, PMValue(value), false);
}

bool isSentinelElement(const std::string& element) {
    return CFStringCompare(element, kFaxSentinel, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

bool isSentinelNumber(const std::string& number) { return number == kFaxSentinel; }

void shapeWorkingLists(std::optional<std::vector<std::string>>& numbers,
                       std::optional<std::vector<std::string>>& names) {
    if (!numbers) return;
    if (numbers->size() > kFaxMaxDestinations) numbers->resize(kFaxMaxDestinations);
    if (!names) names.emplace();
    names->resize(numbers->size());  // cuts a longer names list, fills a shorter one with empty names
}

std::size_t destinationCount(const std::optional<std::vector<std::string>>& numbers) {
    if (!numbers || numbers->empty() || isSentinelElement(numbers->front())) return 0;
    return numbers->size() < kFaxMaxDestinations ? numbers->size() : kFaxMaxDestinations;
}

std::optional<DestinationLists> destinationListOf(const std::shared_ptr<NSArrayController>& controller) {
    if (!controller) return std::nullopt;
    auto content = controller->content();
    if (!content) return std::nullopt;
    DestinationLists lists;
    for (const auto& object : *content) {
        if (lists.numbers.size() >= kFaxMaxDestinations) break;
        auto record = as<NumController>(object);
        if (!record) continue;
        lists.numbers.push_back(record->fax());
        lists.names.push_back(record->name());
    }
    return lists;
}

}  // namespace faxrecord

using namespace faxrecord;

// The number test of a fax save: true when `inputString` holds only digits and dial symbols and at least one
// digit; otherwise one alert, and for a character outside the set the number field shows filterString again.
bool SendFaxPDE::passesNumberTest() {
    const std::string text = inputString.value_or("");
    bool sawDigit = false;
    for (char byte : text) {  // a byte of a multi-byte character is never a digit or a symbol: it fails
        const auto c = static_cast<unsigned char>(byte);
        if (isDialDigit(c)) {
            sawDigit = true;
        } else if (!isDialSymbol(c)) {
            alertKind("InvalidNumMainAlert", "InvalidNumAlert");
            if (textBox) textBox->setStringValue(filterString.value_or(""));
            return false;
        }
    }
    if (!sawDigit) {
        alertKind("InvalidNumMainAlert", "InvalidNumAlert");
        return false;
    }
    return true;
}

// Writes the record when the popup has been prepared and the host has print settings; false only when a fax's
// typed number cannot be faxed (after its alert, with the settings left as they were). A panel never shown leaves
// an earlier record as it is, except that a fax record becomes a printer one when another pane marked an output
// other than fax: the job then prints, and the driver must not read a fax. (A printer record is never turned into
// a fax the gate did not check.) The error out-parameter is never written.
bool SendFaxPDE::saveValuesAndReturnError(std::shared_ptr<NSError>* error) {
    (void)error;
    PMPrintSettings settings = hostPrintSettings(pdePluginCallbackObject);
    if (!settings) return true;
    if (!popupInited) {
        const std::optional<std::string> stored = readString(settings, kFaxKeyOutputMenu);
        if (stored == kFaxOutputFacsimile && indexOfMarkedOption(outputOptions, kQVOutputKeyword) != 1)
            writeString(settings, kFaxKeyOutputMenu, kFaxOutputPrinter);
        return true;
    }

    outputBin = indexOfMarkedOption(outputOptions, kQVOutputKeyword);
    std::optional<PMValue> earlierOutput;
    PMPrintSettingsGetValue(settings, kFaxKeyOutputMenu, &earlierOutput);
    const bool outputWritten =
        writeString(settings, kFaxKeyOutputMenu, outputBin == 1 ? kFaxOutputFacsimile : kFaxOutputPrinter) == noErr;

    inputString = textBox ? std::optional<std::string>(textBox->stringValue()) : std::nullopt;

    if (!outputWritten || !inputString || inputString->empty()) {
        writeString(settings, kFaxKeyPresetFaxNum, kFaxSentinel);
    } else {
        if (outputBin == 1 && !passesNumberTest()) {
            // A refused save leaves the settings as they were: a fax mode without the rest of its record would
            // reach the driver if the job printed without a later save of this panel.
            if (earlierOutput)
                PMPrintSettingsSetValue(settings, kFaxKeyOutputMenu, earlierOutput, false);
            else
                PMPrintSettingsRemoveValue(settings, kFaxKeyOutputMenu);
            return false;
        }
        writeString(settings, kFaxKeyPresetFaxNum, *inputString);
    }

    checkParenthesis();

    if (dialstrictButton && dialstrictButton->state() == NSControlStateValueOn) {
        writeString(settings, kFaxKeyDialStrictCheckBox, kFaxOn);
        writeString(settings, kFaxKeyDialStrictFaxNum, dialStrictEditCtrl ? dialStrictEditCtrl->stringValue() : "");
    } else {
        writeString(settings, kFaxKeyDialStrictCheckBox, kFaxOff);
        writeString(settings, kFaxKeyDialStrictFaxNum, kFaxOff);
    }

    writeString(settings, kFaxKeyPrintFaxNum, kFaxSentinel);
    return true;
}

// Rebuilds the working lists from the destination list (kept as they are while no list exists) and writes the
// three list keys and the count; without print settings only the working lists change.
void SendFaxPDE::checkParenthesis() {
    PMPrintSettings settings = hostPrintSettings(pdePluginCallbackObject);
    if (auto lists = destinationListOf(_numArrayCtrl)) {
        if (lists->numbers.empty()) {
            anArrayFax.reset();
            anArrayName.reset();
        } else {
            anArrayFax = std::move(lists->numbers);
            anArrayName = std::move(lists->names);
        }
    }
    checkParenthesisOfFaxArray(settings);
}

// Writes the three list keys and the count from the working lists: the sentinel lists and "0" when the numbers
// are absent or empty; absent settings write nothing. The working lists are first brought into the record's
// shape (at most 50, names as many as numbers), so the count always matches the lists written.
void SendFaxPDE::checkParenthesisOfFaxArray(const PMPrintSettings& settings) {
    if (!settings) return;
    shapeWorkingLists(anArrayFax, anArrayName);

    if (!anArrayFax || anArrayFax->empty()) {
        const std::vector<std::string> sentinel{kFaxSentinel};
        writeList(settings, kFaxKeyPrintFaxArray, sentinel);
        writeList(settings, kFaxKeyPresetFaxArray, sentinel);
        writeList(settings, kFaxKeyNameArray, sentinel);
        writeString(settings, kFaxKeyCount, kFaxCountNone);
        return;
    }

    writeList(settings, kFaxKeyPresetFaxArray, *anArrayFax);
    writeList(settings, kFaxKeyNameArray, *anArrayName);

    if (isSentinelElement(anArrayFax->front())) {
        writeList(settings, kFaxKeyPrintFaxArray, *anArrayFax);
        writeString(settings, kFaxKeyCount, kFaxCountNone);
        return;
    }

    std::vector<std::string> dialing;
    dialing.reserve(anArrayFax->size());
    for (const auto& number : *anArrayFax) dialing.push_back(removeParenthesis(number));
    writeList(settings, kFaxKeyPrintFaxArray, dialing);

    char count[24];
    std::snprintf(count, sizeof count, "%lu", static_cast<unsigned long>(anArrayFax->size()));
    writeString(settings, kFaxKeyCount, count);
}

// The dialing form of `number`, by the record's rule (jobrecord::dialingFormOf).
std::string SendFaxPDE::removeParenthesis(const std::string& number) { return jobrecord::dialingFormOf(number); }
