// What a person does in the panel as script verbs: the output popup, typing, pasting and erasing in the fields,
// the buttons, the destination list and the dial restriction box.
#include <algorithm>

#include "host/HostInputs.h"
#include "host/HostPanelKeys.h"
#include "host/HostScriptRunner.h"
#include "platform/AddressBook.h"
#include "platform/NSArrayController.h"
#include "platform/NSString.h"
#include "platform/NSView.h"

// Carries out script commands the way a person would act on the panel. A verb that takes words
// first checks them with accepted, then looks its control up by key, lets face_ act on it and
// passes the outcome to taken under the verb's name. The order matters: a malformed command ends
// before any control is looked up, and a control that is not found ends the verb before face_ is
// called.
void HostScriptRunner::cmdOutput(const Command& c) {
    auto words = c.words();
    // words[0] is read only when there is exactly one word; no word, or two, leaves index empty
    // and the check below fails, so *index further down is set.
    std::optional<long> index = words.size() == 1 ? parseIndex(words[0]) : std::nullopt;
    if (!accepted(c, index.has_value())) return;
    auto popup = control<NSPopUpButton>(c, HostPanelKeys::kOutputPopup);
    if (popup) taken("output", face_->pick(popup, *index));
}

void HostScriptRunner::cmdType(const Command& c) {
    auto [which, text] = c.wordAndText();
    if (!accepted(c, which == "number" || which == "verify")) return;
    auto f = field(c, which);
    if (!f) return;
    bool all = true;
    // One character at a time, each in the same small buffer: a long line costs no string per character.
    std::string ch;
    for (std::size_t at = 0, length; (length = NSStringCharacterLength(text, at)) > 0; at += length) {
        ch.assign(text, at, length);
        // The selection is read anew for each character, since the edit before may have moved it.
        // edit stands before && so that the characters after a refused one are still tried. An
        // empty text makes no edit and counts as taken.
        all = face_->edit(f, f->userSelection(), ch) && all;
    }
    taken("type", all);
}

void HostScriptRunner::cmdPaste(const Command& c) {
    auto [which, text] = c.wordAndText();
    if (!accepted(c, which == "number" || which == "verify")) return;
    auto f = field(c, which);
    // The whole text goes in as one edit, where cmdType makes one edit per character.
    if (f) taken("paste", face_->edit(f, f->userSelection(), text));
}

void HostScriptRunner::cmdErase(const Command& c) {
    auto words = c.words();
    bool ok = (words.size() == 1 || words.size() == 2) && (words[0] == "number" || words[0] == "verify");
    std::optional<long> count;
    if (ok && words.size() == 2) {
        count = parseIndex(words[1]);
        ok = count.has_value();
    }
    if (!accepted(c, ok)) return;
    auto f = field(c, words[0]);
    if (!f) return;
    std::u16string units = NSStringToUTF16(f->stringValue());
    NSRange range{0, units.size()};
    // Without a count the whole field goes; with one, that many characters before the selection
    // go, and the selection with them. For "12345" with the selection at 3, length 1, and count 2:
    // end is 3, start steps back to 1, selectionEnd is 4, so the range {1, 3} erases "234". A
    // larger count stops at the field's start.
    if (count) {
        NSRange selection = f->userSelection();
        std::size_t end = std::min(selection.location, units.size());
        std::size_t start = end;
        for (long k = 0; k < *count && start > 0; ++k) start = NSStringPreviousCharacter(units, start);
        std::size_t selectionEnd = std::min(units.size(), end + selection.length);
        range = NSRange{start, selectionEnd - start};
    }
    // An empty field, or a count that reaches nothing, is reported as not taken without an edit.
    if (range.length == 0) {
        taken("erase", false);
        return;
    }
    taken("erase", face_->edit(f, range, ""));
}

void HostScriptRunner::cmdAdd(const Command& c) {
    if (auto button = control<NSButton>(c, HostPanelKeys::kAddButton)) taken("add", face_->click(button));
}

void HostScriptRunner::cmdSelect(const Command& c) {
    auto words = c.words();
    std::vector<std::size_t> rows;
    // One word that is no index refuses the whole command, so no partial selection is made; a
    // command without words is refused too.
    bool ok = !words.empty();
    for (const auto& w : words) {
        auto row = parseIndex(w);
        if (!row)
            ok = false;
        else
            rows.push_back(static_cast<std::size_t>(*row));
    }
    if (!accepted(c, ok)) return;
    if (auto table = control<NSTableView>(c, HostPanelKeys::kDestinationTable))
        taken("select", face_->selectRows(table, rows));
}

void HostScriptRunner::cmdDelete(const Command& c) {
    if (auto button = control<NSButton>(c, HostPanelKeys::kDeleteButton)) taken("delete", face_->click(button));
}

void HostScriptRunner::cmdClickList(const Command& c) {
    auto table = control<NSTableView>(c, HostPanelKeys::kDestinationTable);
    if (!table) return;
    // The rows already selected are copied and selected again; without a content controller the
    // list is empty.
    std::vector<std::size_t> rows;
    if (auto content = table->contentController())
        rows.assign(content->selectionIndexes().begin(), content->selectionIndexes().end());
    taken("click-list", face_->selectRows(table, rows));
}

void HostScriptRunner::cmdDialRestrict(const Command& c) {
    if (auto button = control<NSButton>(c, HostPanelKeys::kDialRestrictButton))
        taken("dialrestrict", face_->click(button));
}

void HostScriptRunner::reportContacts() {
    if (contactsReported_) return;
    const std::shared_ptr<ABAddressBook> book = ABAddressBook::sharedAddressBook();
    const ABLoadReport& report = book->loadReport();
    // While the book is still being read the flag stays unset, so a later call can report. Once
    // reading is over the flag is set even if there is nothing to say, which limits the report to
    // one.
    if (report.reading) return;
    contactsReported_ = true;
    if (!report.message.empty() && report.message != contactsStartMessage_)
        err_ << HostProgramName() << ": " << report.message << "\n";
}

void HostScriptRunner::cmdAddressBook(const Command& c) {
    // The picker shows the shared address book; a book read while the picker opens is said once it is read.
    reportContacts();
    if (auto button = control<NSButton>(c, HostPanelKeys::kAddressBookButton)) {
        taken("addressbook", face_->click(button));
        reportContacts();
    }
}
