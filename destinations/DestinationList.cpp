// The destination list: the Add button, the add checks every new destination passes, the duplicate test, the
// address-book notification, and the emptying and refilling of the list from the working lists.
#include <cstddef>
#include <memory>
#include <string>

#include "destinations/AddressPanelController.h"
#include "destinations/DestinationChecks.h"
#include "destinations/NumController.h"
#include "platform/NSString.h"
#include "plugin/SendFaxPDE.h"
#include "settings/FaxRecordAccess.h"

namespace {
std::size_t contentCount(const std::shared_ptr<NSArrayController>& controller) {
    if (!controller) return 0;
    auto content = controller->content();
    return content ? content->size() : 0;
}
}  // namespace

bool sameNumberCheck(const std::shared_ptr<NSMutableArray>& list, const std::optional<std::string>& number) {
    if (!list || !number) return true;
    for (const auto& record : *list) {
        if (!record) continue;
        const KVValue fax = record->valueForKey("fax");
        if (const auto* text = std::get_if<std::string>(&fax); text && *text == *number) return false;
    }
    return true;
}

// Without the list or the number field nothing happens; every attempt that gets past the verify comparison
// clears filterString, and only a successful add empties the field(s).
void SendFaxPDE::pushAddButton(const id& /*sender*/) {
    if (!_numArrayCtrl || !textBox) return;
    auto list = _numArrayCtrl->content();
    if (!list) return;
    const std::string number = textBox->stringValue();
    const bool restricted = dialstrictButton && dialstrictButton->state() == NSControlStateValueOn;

    if (restricted) {
        const std::string verify = dialStrictEditCtrl ? dialStrictEditCtrl->stringValue() : std::string();
        if (verify != number) {
            alertKind("DIALRESTRICT_MAIN", "DIALRESTRICT_SUB");
            controlAddButton();
            return;
        }
    }

    const std::size_t before = contentCount(_numArrayCtrl);
    checkFaxNumber(list, "", number);
    if (contentCount(_numArrayCtrl) > before) {
        textBox->setStringValue("");
        if (restricted) {
            if (dialStrictEditCtrl) dialStrictEditCtrl->setStringValue("");
            dialStrictfilterString = std::string();
        }
    }
    filterString = std::string();
    controlAddButton();
}

// An absent list or array controller does nothing; otherwise exactly one of: a record appended, one alert of the
// first failing check, or effectiveNumber's own outcome.
void SendFaxPDE::checkFaxNumber(const std::shared_ptr<NSMutableArray>& list, const std::string& nameKey,
                                const std::optional<std::string>& faxKey) {
    if (!list || !_numArrayCtrl) return;
    if (list->size() >= kFaxMaxDestinations) {
        alertKind("MaxMainAlert", "MaxAlert");
        return;
    }
    if (!maximumLenCheck(faxKey)) {
        alertKind("MaximumLenMainAlert", "MaximumLenAlert");
        return;
    }
    // The list holds numbers as they are stored, without blanks; the new number is compared in that form too.
    std::optional<std::string> stored = faxKey;
    if (stored) std::erase(*stored, ' ');
    if (!sameNumberCheck(list, stored)) {
        alertKind("SameNumberMainAlert", "SameNumberAlert");
        return;
    }
    if (!effectiveNumber(faxKey.value_or(""))) return;

    auto record = std::make_shared<NumController>();
    record->setName(nameKey);
    record->setFax(mstrAddressFaxNum.value_or(""));
    _numArrayCtrl->addObject(record);
    mstrAddressFaxNum.reset();
    // The new destination can be deleted at once: the Delete button follows the list as it does when the fax
    // output is chosen, not only at the next change of the output.
    if (deleteButton && outputBin != 0) deleteButton->setEnabled(true);
}

// Ignored unless it comes from this panel's own picker while that picker's add flag is set; a pick without a
// number, or equal to the number field's text, gets its alert and adds nothing.
void SendFaxPDE::getvalue(const std::shared_ptr<NSNotification>& notification) {
    if (!notification || !addressPanelController) return;
    if (addressPanelController->getdata() == 0) return;
    const NSObject* ownPicker = addressPanelController.get();
    if (notification->object().get() != ownPicker) return;

    const NSUserInfo& info = notification->userInfo();
    std::string name;
    if (auto it = info.find("FullName"); it != info.end()) name = it->second;
    auto numberAt = info.find("Fax Number");
    if (numberAt == info.end()) {
        alertKind("NoNumberMainAlert", "NoNumberAlert");
        return;
    }
    const std::string& number = numberAt->second;
    if (textBox && number == textBox->stringValue()) {
        alertKind("SameNumberMainAlert", "SameNumberAlert");
        return;
    }
    addToDestinaronFromAddressBook(name, number);
}

// Does nothing unless fax output is chosen and the list exists; the pick then passes the add checks.
void SendFaxPDE::addToDestinaronFromAddressBook(const std::string& name, const std::optional<std::string>& faxKey) {
    if (outputBin != 1 || !_numArrayCtrl) return;
    auto list = _numArrayCtrl->content();
    if (!list) return;
    checkFaxNumber(list, name, faxKey);
}

// Without a list nothing is heard; every change that leaves the list empty disables the Delete button.
void SendFaxPDE::watchDestinationList() {
    destinationListWatch_.reset();
    if (!_numArrayCtrl) return;
    destinationListWatch_ = _numArrayCtrl->observeChanges([this](const NSChange& change) {
        if (change.kind != NSChangeKind::RowsRemoved && change.kind != NSChangeKind::RowsReset) return;
        if (deleteButton && contentCount(_numArrayCtrl) == 0) deleteButton->setEnabled(false);
    });
}

// An absent or empty list does nothing; otherwise the list ends empty.
void SendFaxPDE::setDefaultToDestination() {
    if (!_numArrayCtrl || !_numArrayCtrl->content()) return;
    const std::size_t count = _numArrayCtrl->arrangedObjects().size();
    for (std::size_t i = 0; i < count; ++i) _numArrayCtrl->removeObjectAtArrangedObjectIndex(0);
}

// Absent or empty numbers, the sentinel list or an absent list controller add nothing; otherwise one record per
// stored number, in order (at most the first 50, with the list-limit alert once when the stored record held more),
// named by the name at the same position or "" where the names list is shorter.
void SendFaxPDE::setUpdateToDestination() {
    if (!_numArrayCtrl || !anArrayFax || anArrayFax->empty()) return;
    const std::vector<std::string> numbers = *anArrayFax;
    const std::vector<std::string> names = anArrayName.value_or(std::vector<std::string>{});
    if (faxrecord::isSentinelElement(numbers.front())) return;
    // A record written elsewhere may hold more than the list can: the first 50 are shown, and the person told.
    if (storedOverLimit || numbers.size() > kFaxMaxDestinations) alertKind("MaxMainAlert", "MaxAlert");
    for (std::size_t i = 0; i < numbers.size() && i < kFaxMaxDestinations; ++i) {
        auto record = std::make_shared<NumController>();
        record->setName(i < names.size() ? names[i] : std::string());
        record->setFax(numbers[i]);
        _numArrayCtrl->addObject(record);
    }
}
