// The address-book picker's script verbs, while its window runs modally: search, pick, To and close.
#include "host/HostPanelKeys.h"
#include "host/HostScriptRunner.h"
#include "platform/ABPeoplePickerView.h"
#include "platform/NSApplication.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"

// Drives the open address-book picker through the picker's controller and the modal window.
// peoplePicker reads the people list from the controller by key and yields null when there is no
// controller, the value is no object, or the object is of another class; cmdSearch and cmdPick
// then answer that the verb is not available. cmdTo does the same for its button, while cmdClose
// works on the window held in modal_.
std::shared_ptr<ABPeoplePickerView> HostScriptRunner::peoplePicker() {
    id controller = pickerController();
    KVValue v = controller ? controller->valueForKey(HostPanelKeys::kPeoplePicker) : KVValue{};
    auto object = std::get_if<id>(&v);
    return object ? std::dynamic_pointer_cast<ABPeoplePickerView>(*object) : nullptr;
}

void HostScriptRunner::cmdSearch(const Command& c) {
    auto picker = peoplePicker();
    if (!picker) {
        out_.notAvailable("search");
        return;
    }
    taken("search", face_->search(picker, c.rest.value_or("")));
}

void HostScriptRunner::cmdPick(const Command& c) {
    auto words = c.words();
    bool none = words.size() == 1 && words[0] == "none";
    std::optional<long> person = !none && !words.empty() ? parseIndex(words[0]) : std::nullopt;
    std::optional<long> value = words.size() == 2 ? parseIndex(words[1]) : std::nullopt;
    // Three forms pass: "none", a person, or a person and a value. "3 1" gives person 3 and value
    // 1; "3 x" fails because the second word is no index, and "3 1 2" because of its length.
    bool ok = none || (person && (words.size() == 1 || (words.size() == 2 && value)));
    if (!accepted(c, ok)) return;
    auto picker = peoplePicker();
    if (!picker) {
        out_.notAvailable("pick");
        return;
    }
    // An unset index differs from index 0: "none" leaves both unset, a person alone leaves only
    // the value unset.
    std::optional<std::size_t> personIndex, valueIndex;
    if (!none) personIndex = static_cast<std::size_t>(*person);
    if (value) valueIndex = static_cast<std::size_t>(*value);
    taken("pick", face_->pickPerson(picker, personIndex, valueIndex));
}

void HostScriptRunner::cmdTo(const Command&) {
    id controller = pickerController();
    // This key has the same text as the panel's Add key, but it is read on the picker's controller
    // and so finds the picker's own button.
    KVValue v = controller ? controller->valueForKey(HostPanelKeys::kPickerToButton) : KVValue{};
    auto object = std::get_if<id>(&v);
    auto button = object ? std::dynamic_pointer_cast<NSButton>(*object) : nullptr;
    if (!button) {
        out_.notAvailable("to");
        return;
    }
    taken("to", face_->click(button));
}

void HostScriptRunner::cmdClose(const Command&) {
    auto window = modal_.lock();
    if (window) {
        window->close();
        auto& app = NSApplication::sharedApplication();
        // Closing may already have ended the modal run, so it is aborted only if this window is
        // still the modal one. If it stayed modal, HostPresenter::runModal would go on taking
        // script lines for it. The answer is written even when the window is already gone.
        if (app.modalWindow() == window) app.abortModal();
    }
    out_.line(answer("close"));
}
