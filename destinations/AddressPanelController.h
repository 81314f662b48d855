// The address-book picker: a window controller whose add button sends the chosen person's name and number to
// the panel in the notification "QVNGetValue".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/AddressBook.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"

/// The notification a pick is sent in: object the controller, user info "FullName" and "Fax Number".
inline const char* const kQVNGetValueNotification = "QVNGetValue";

class AddressPanelController : public NSWindowController {
public:
    /// A controller of the window resource "AddressPanelController" from pluginBundle (init); the window is
    /// loaded when first asked for.
    AddressPanelController();
    std::string className() const override { return "AddressPanelController"; }
    /// Its names: the outlets and fields addButton and peoplePickerView, the actions addFAXNumber: and
    /// windowWillClose:, and the fields openVal, people, values and selection (the picker's, read through it).
    static const NSClassNames& classNames();
    const NSClassNames& names() const override { return classNames(); }

    /// The add flag: 0 when created, 1 from the first press of the add button, 0 again when the window closes.
    std::int16_t getdata() const { return openVal; }
    /// Window delegate: clears the flag and ends the modal run.
    void windowWillClose(const std::shared_ptr<NSNotification>& notification);
    /// Action of the picker's add button: composes the pick and posts "QVNGetValue" with this controller as object.
    void addFAXNumber(const id& sender);

    /// The name a pick carries for `person`: the organisation ("" without one) for a person shown as an
    /// organisation; else "First Last" (default or first-name-first ordering) or "Last First" (last-name-first),
    /// a missing name part counting as ""; nothing for any other ordering.
    static std::optional<std::string> fullNameOf(const ABPerson& person);

    std::shared_ptr<NSButton> addButton;
    id peoplePickerView;  ///< the people picker (ABPeoplePickerView), held untyped
    std::int16_t openVal = 0;

protected:
    /// Sets up the picker (phone numbers, one value at a time) and the titles " To" and " Addresses".
    void windowDidLoad() override;
};
