// The address-book picker's controller: its window resource and names, the picker set-up, the composition of a
// pick into the notification "QVNGetValue", and the end of the modal run when its window closes.
#include "destinations/AddressPanelController.h"

#include "platform/ABPeoplePickerView.h"
#include "platform/NSApplication.h"
#include "plugin/SendFaxPDE.h"
#include "plugin/SendFaxStrings.h"

namespace {

std::shared_ptr<ABPeoplePickerView> pickerOf(const id& view) { return as<ABPeoplePickerView>(view); }

}  // namespace

AddressPanelController::AddressPanelController() : NSWindowController("AddressPanelController", pluginBundle) {}

const NSClassNames& AddressPanelController::classNames() {
    using Controller = AddressPanelController;
    static const NSClassNames names =
        NSClassNamesOf<Controller>(NSWindowController::classNames())
            .outlet("addButton", [](Controller& c, const id& value) { c.addButton = as<NSButton>(value); })
            .outlet("peoplePickerView", [](Controller& c, const id& value) { c.peoplePickerView = value; })
            .action("addFAXNumber:", &Controller::addFAXNumber)
            .action("windowWillClose:",
                    [](Controller& c, const id& notification) { c.windowWillClose(as<NSNotification>(notification)); })
            .key("addButton", [](const Controller& c) -> KVValue { return id(c.addButton); })
            .key("peoplePickerView", [](const Controller& c) -> KVValue { return c.peoplePickerView; })
            .key("openVal", [](const Controller& c) -> KVValue { return static_cast<long long>(c.openVal); })
            .key("people",
                 [](const Controller& c) -> KVValue {
                     if (auto picker = pickerOf(c.peoplePickerView)) return picker->valueForKey("people");
                     return std::monostate{};
                 })
            .key("values",
                 [](const Controller& c) -> KVValue {
                     if (auto picker = pickerOf(c.peoplePickerView)) return picker->valueForKey("values");
                     return std::monostate{};
                 })
            .key("selection", [](const Controller& c) -> KVValue {
                auto picker = pickerOf(c.peoplePickerView);
                if (!picker) return std::monostate{};
                std::vector<std::string> selection;
                for (const auto& person : picker->selectedRecords()) selection.push_back(person->displayName());
                for (const auto& value : picker->selectedValues()) selection.push_back(value);
                return selection;
            });
    return names;
}

std::optional<std::string> AddressPanelController::fullNameOf(const ABPerson& person) {
    if (person.showsAsOrganisation()) return person.stringForProperty(kABOrganizationProperty);
    return person.nameInOrder();
}

// Without a picker, or with nothing selected, the notification carries an empty user info; a composed name and a
// selected number are each added when there is one (a number without a name is sent on its own).
void AddressPanelController::addFAXNumber(const id&) {
    openVal = 1;
    NSUserInfo info;
    if (auto picker = pickerOf(peoplePickerView)) {
        std::vector<std::shared_ptr<ABPerson>> records = picker->selectedRecords();
        if (!records.empty() && records.front()) {
            if (std::optional<std::string> name = fullNameOf(*records.front())) info["FullName"] = *name;
            std::vector<std::string> values = picker->selectedValues();
            if (!values.empty()) info["Fax Number"] = values.front();
        }
    }
    NSNotificationCenter::defaultCenter().postNotificationName(kQVNGetValueNotification, self(), info);
}

// The flag is cleared whatever the notification; the modal run ends only when it is this controller's window's.
void AddressPanelController::windowWillClose(const std::shared_ptr<NSNotification>&) {
    openVal = 0;
    NSApplication& app = NSApplication::sharedApplication();
    std::shared_ptr<NSWindow> modal = app.modalWindow();
    if (modal && isWindowLoaded() && modal == window()) app.abortModal();
}

// A resource without a picker or an add button leaves that part alone; the window's title is set in any case.
void AddressPanelController::windowDidLoad() {
    if (auto picker = pickerOf(peoplePickerView)) {
        picker->addProperty(kABPhoneProperty);
        picker->setValueSelectionBehavior(ABSingleValueSelection);
    }
    if (addButton) addButton->setTitle(SFLocalizedString(" To"));
    if (std::shared_ptr<NSWindow> own = window()) own->setTitle(SFLocalizedString(" Addresses"));
}
