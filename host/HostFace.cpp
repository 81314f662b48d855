// The headless face: a person's acts go straight to the models' entry points.
#include "host/HostFace.h"

#include "host/HostCallback.h"
#include "platform/ABPeoplePickerView.h"
#include "platform/NSView.h"

// Passes a person's acts to the control models' user entry points and returns their verdict on
// whether the act was taken. An empty control pointer makes the act fail with false instead of
// being dereferenced. Choosing paper goes to the dialog host, since no control is involved.
bool HostFace::edit(const std::shared_ptr<NSTextField>& field, NSRange range, const std::string& text) {
    return field && field->userReplaceCharacters(range, text);
}

bool HostFace::click(const std::shared_ptr<NSButton>& button) { return button && button->userClick(); }

bool HostFace::pick(const std::shared_ptr<NSPopUpButton>& popup, long index) {
    return popup && popup->userSelectItemAtIndex(index);
}

bool HostFace::selectRows(const std::shared_ptr<NSTableView>& table, const std::vector<std::size_t>& rows) {
    return table && table->userSelectRows(rows);
}

bool HostFace::pickPerson(const std::shared_ptr<ABPeoplePickerView>& picker, std::optional<std::size_t> person,
                          std::optional<std::size_t> value) {
    if (!picker) return false;
    // Without a person the selection is cleared and `value` is ignored.
    return person ? picker->userSelect(*person, value) : picker->userSelectNone();
}

bool HostFace::search(const std::shared_ptr<ABPeoplePickerView>& picker, const std::string& text) {
    return picker && picker->userSetSearchString(text);
}

bool HostFace::choosePaper(PrintDialogHost& host, const std::string& name) { return host.choosePaper(name); }
