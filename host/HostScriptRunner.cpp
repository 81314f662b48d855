// The interpreter of pdehost's scripts: the verb table that drives dispatch, usage errors and --help, and the
// checks and answers the verbs share. The verbs themselves are in the files HostScriptRunner.h names.
#include "host/HostScriptRunner.h"

#include <charconv>
#include <cmath>
#include <ostream>

#include "host/HostOptions.h"
#include "host/HostPanelKeys.h"
#include "host/HostScript.h"
#include "platform/NSException.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"

// Cuts the text after the verb at single blanks, so "1 3" gives "1" and "3", while two blanks in a
// row give an empty word between them and a blank at the end gives an empty last word. Without
// `rest` the list is empty, but a `rest` that is set and empty still yields one empty word.
std::vector<std::string> HostScriptRunner::Command::words() const {
    std::vector<std::string> out;
    if (!rest) return out;
    std::size_t start = 0;
    for (;;) {
        std::size_t blank = rest->find(' ', start);
        out.push_back(rest->substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    return out;
}

// Cuts at the first blank only, so the text keeps its own blanks: "number 555 01" gives "number"
// and "555 01". A word with nothing after it and a word followed by a single blank both come back
// with empty text, so the caller can't tell them apart here.
std::pair<std::string, std::string> HostScriptRunner::Command::wordAndText() const {
    if (!rest) return {"", ""};
    std::size_t blank = rest->find(' ');
    if (blank == std::string::npos) return {*rest, ""};
    return {rest->substr(0, blank), rest->substr(blank + 1)};
}

// Leaves `rest` unset when the line has no blank and sets it, possibly to an empty string, when
// there is one. dispatch() relies on the difference: "view" passes its argument check, but "view"
// with a blank behind it has a `rest` and gets the usage error.
HostScriptRunner::Command HostScriptRunner::parseCommand(const HostScriptLine& line) {
    Command c;
    c.line = line.number;
    std::size_t blank = line.text.find(' ');
    // With no blank, find() gives npos and substr(0, npos) takes the whole line as the verb.
    c.verb = line.text.substr(0, blank);
    if (blank != std::string::npos) c.rest = line.text.substr(blank + 1);
    return c;
}

// Reads a decimal number of zero or more and gives nothing for all else. from_chars skips no
// leading blanks and takes no plus sign, but it does read a minus, hence the test for negative
// values.
std::optional<long> HostScriptRunner::parseIndex(const std::string& word) {
    long value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // `ec` catches words without digits and values too large for a long. Comparing `end` with the
    // end of the word catches trailing characters: "12x" parses as 12 but stops at the x.
    if (word.empty() || ec != std::errc() || end != word.data() + word.size() || value < 0) return std::nullopt;
    return value;
}

// Accepts whatever std::stod reads, such as "1e3" for 1000, as long as it is finite and not
// negative.
std::optional<double> HostScriptRunner::parseNumber(const std::string& word) {
    if (word.empty()) return std::nullopt;
    try {
        std::size_t used = 0;
        double value = std::stod(word, &used);
        // stod stops quietly at the first character it can't use, so `used` must cover the whole
        // word. It also parses "inf" and "nan", which isfinite() turns away.
        if (used != word.size() || !std::isfinite(value) || value < 0) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        // stod throws both for text without a number and for a value out of range. Here they
        // become the same empty result as the other refusals, so callers have one failure to
        // handle.
        return std::nullopt;
    }
}

HostJSON HostScriptRunner::answer(const std::string& verb) {
    HostJSON j;
    j["cmd"] = verb;
    return j;
}

// Turns an exception from a verb into an error answer for its line and then returns normally, so
// the caller can go on to the next line. What the verb changed before it threw is not undone.
void HostScriptRunner::runLine(const HostScriptLine& line, const std::shared_ptr<NSWindow>& modal) {
    Command c = parseCommand(line);
    try {
        dispatch(c, modal);
    } catch (const NSException& e) {
        out_.error(c.verb + ": " + e.name() + ": " + e.reason(), c.line);
    } catch (const std::exception& e) {
        out_.error(c.verb + ": " + e.what(), c.line);
    }
}

// Takes the dialog back to the state before `open`. The face hears that the panel is gone while
// the window still exists, and the host is told to forget the window before the runner lets go of
// it. With `panel_` empty and `viewLoaded_` false, accepted() refuses the verbs that need a panel
// or a view. Calling it with no panel open is harmless to the runner's own fields.
void HostScriptRunner::destroyPanel() {
    if (window_) face_->panelShown(nullptr);
    panel_.reset();
    panels_.reset();
    host_->setDialogWindow(nullptr);
    window_.reset();
    viewLoaded_ = false;
    state_ = HostStateReader{};
}

// Built once on the first call and kept to the end of the program, so the row pointers findVerb()
// hands out stay valid. Row order is also the help order within a group. A new row with an
// argument text needs a handler that calls accepted() itself, because dispatch() checks only rows
// whose argument text is empty. Separate alternative forms with a bar that has blanks around it,
// as usageForms() splits there.
const std::vector<HostScriptRunner::Verb>& HostScriptRunner::verbs() {
    static const std::vector<Verb> table = {
        // The dialog's calls of the panel.
        {"open", "[TYPE]", When::Dialog, Needs::Nothing, &HostScriptRunner::cmdOpen,
         "lets the plug-in make its panels for TYPE (default: the Print dialog) and takes the first"},
        {"view", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdView, "asks the panel for its view"},
        {"show", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdShow, "shows the panel"},
        {"hide", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdHide, "asks whether the panel may hide"},
        {"name", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdName, "the panel's name"},
        {"kind", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdKind, "the panel's kind"},
        {"options", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdOptions, "the PPD options the panel handles"},
        {"summary", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdSummary, "the panel's summary"},
        {"destroy", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdDestroy,
         "lets the panel go and tells whether nothing holds it"},
        {"save", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdSave,
         "the panel saves its values into the print settings"},
        {"restore", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdRestore,
         "the panel restores its values from the print settings"},
        {"print", "", When::Dialog, Needs::Panel, &HostScriptRunner::cmdPrint, "asks whether the job may print"},
        // What the person does.
        {"output", "N", When::Dialog, Needs::View, &HostScriptRunner::cmdOutput, "picks item N of the output popup"},
        {"type", "number|verify TEXT", When::Dialog, Needs::View, &HostScriptRunner::cmdType,
         "types TEXT into a field, one character at a time"},
        {"paste", "number|verify TEXT", When::Dialog, Needs::View, &HostScriptRunner::cmdPaste,
         "pastes TEXT into a field at once"},
        {"erase", "number|verify [N]", When::Dialog, Needs::View, &HostScriptRunner::cmdErase,
         "erases N characters before the cursor (default: all of the field)"},
        {"add", "", When::Dialog, Needs::View, &HostScriptRunner::cmdAdd, "clicks Add"},
        {"select", "ROW...", When::Dialog, Needs::View, &HostScriptRunner::cmdSelect,
         "selects these rows of the destination list"},
        {"delete", "", When::Dialog, Needs::View, &HostScriptRunner::cmdDelete, "clicks Delete"},
        {"click-list", "", When::Dialog, Needs::View, &HostScriptRunner::cmdClickList,
         "clicks the destination list on its selection"},
        {"dialrestrict", "", When::Dialog, Needs::View, &HostScriptRunner::cmdDialRestrict,
         "clicks the dial restriction box"},
        {"addressbook", "", When::Dialog, Needs::View, &HostScriptRunner::cmdAddressBook,
         "clicks Address Book (opens the picker)"},
        // The address-book picker.
        {"pick", "PERSON [VALUE] | none", When::Picker, Needs::Nothing, &HostScriptRunner::cmdPick,
         "selects a person (and one of their numbers) in the picker, or nothing"},
        {"search", "[TEXT]", When::Picker, Needs::Nothing, &HostScriptRunner::cmdSearch,
         "types TEXT into the picker's search field (none: clears it); pick counts in the narrowed list"},
        {"to", "", When::Picker, Needs::Nothing, &HostScriptRunner::cmdTo, "clicks the picker's To button"},
        {"close", "", When::Picker, Needs::Nothing, &HostScriptRunner::cmdClose, "closes the picker"},
        // The rest of the print path.
        {"paper", "NAME | W H [NAME]", When::Dialog, Needs::Nothing, &HostScriptRunner::cmdPaper,
         "changes the paper to a PPD page size, or to W x H points"},
        {"host", "accept|refuse|ppd", When::Anytime, Needs::Nothing, &HostScriptRunner::cmdHost,
         "how the host answers PPD changes: accept all, refuse all, or as the PPD's constraints say"},
        {"mark", "OPTION CHOICE", When::Dialog, Needs::Panel, &HostScriptRunner::cmdMark,
         "another panel marks a PPD choice"},
        {"set", "KEY JSON", When::Anytime, Needs::Nothing, &HostScriptRunner::cmdSet,
         "writes a string or a list of strings into the print settings"},
        {"state", "", When::Anytime, Needs::Panel, &HostScriptRunner::cmdState, "the panel's state"},
        {"settings", "", When::Anytime, Needs::Nothing, &HostScriptRunner::cmdSettings, "the print settings"},
    };
    return table;
}

// Matches the whole verb exactly, including case, and gives null for an unknown one.
const HostScriptRunner::Verb* HostScriptRunner::findVerb(const std::string& verb) {
    for (const auto& row : verbs())
        if (verb == row.verb) return &row;
    return nullptr;
}

// Checks in a fixed order: the verb exists, it fits the picker's state, then its arguments and
// panel. `modal` is null while no picker runs. With a picker open, "view" is refused but "state"
// goes through.
void HostScriptRunner::dispatch(const Command& c, const std::shared_ptr<NSWindow>& modal) {
    const Verb* row = findVerb(c.verb);
    if (!row) {
        out_.error("unknown command: " + c.verb, c.line);
        return;
    }
    if (row->when == When::Picker) {
        if (!modal) {
            out_.error(c.verb + ": no address-book picker is open", c.line);
            return;
        }
        // Happens before the arguments are checked, so a "to" with a stray argument gets its usage
        // error only after the window is stored and the contacts are reported.
        modal_ = modal;
        reportContacts();
    } else if (modal && row->when != When::Anytime) {
        out_.error(c.verb + ": not possible while the address-book picker is open", c.line);
        return;
    }
    // A verb without arguments is checked here; the others check theirs with accepted() once parsed.
    if (!*row->arguments && !accepted(c, !c.rest)) return;
    (this->*(row->handler))(c);
}

// Repeats the verb in front of each alternative: "NAME | W H [NAME]" becomes "paper NAME | paper W
// H [NAME]". A bar without blanks, as in "number|verify TEXT", belongs to one form and is left
// alone.
std::string HostScriptRunner::usageForms(const Verb& row) {
    std::string forms;
    std::string arguments = row.arguments;
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = arguments.find(" | ", start);
        std::string form = arguments.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        forms += (forms.empty() ? "" : " | ") + std::string(row.verb) + (form.empty() ? "" : " " + form);
        if (bar == std::string::npos) return forms;
        // Steps over the three characters of the separator, blank, bar and blank.
        start = bar + 3;
    }
}

// Writes the error itself, so a handler that gets false only has to return. Wrong arguments are
// reported before a missing panel, and a missing panel before a missing view, so one line gets one
// message from here.
bool HostScriptRunner::accepted(const Command& c, bool argumentsOk) {
    const Verb* row = findVerb(c.verb);
    if (!row) return false;
    if (!argumentsOk) {
        out_.error("usage: " + usageForms(*row), c.line);
        return false;
    }
    if (row->needs == Needs::Nothing) return true;
    if (!panel_) {
        out_.error(c.verb + ": no panel (open one first)", c.line);
        return false;
    }
    if (row->needs == Needs::Panel || viewLoaded_) return true;
    out_.error(c.verb + ": the panel has no view yet (ask for it with view first)", c.line);
    return false;
}

// A refusal is an ordinary answer with `taken` false, not an error of the script line.
void HostScriptRunner::taken(const std::string& verb, bool wasTaken) {
    HostJSON j = answer(verb);
    j["taken"] = wasTaken;
    out_.line(j);
}

// Gives null for any other word without writing a message.
std::shared_ptr<NSTextField> HostScriptRunner::field(const Command& c, const std::string& which) {
    if (which == "number") return control<NSTextField>(c, HostPanelKeys::kNumberField);
    if (which == "verify") return control<NSTextField>(c, HostPanelKeys::kVerifyField);
    return nullptr;
}

// Asks the panel by key and gives null both when no panel is open and when the value is not an
// object.
id HostScriptRunner::pickerController() {
    if (!panel_) return nullptr;
    KVValue v = panel_->valueForKey(HostPanelKeys::kPickerController);
    // get_if gives null for another kind of value, where std::get would throw.
    auto object = std::get_if<id>(&v);
    return object ? *object : nullptr;
}

// Nests the result under its own key, so keys inside it can't collide with `cmd`.
void HostScriptRunner::answerResult(const std::string& verb, const HostJSON& result) {
    HostJSON j = answer(verb);
    j["result"] = result;
    out_.line(j);
}

void HostWriteScriptHelp(std::ostream& out) {
    // Measured over all verbs, not per group, so the three groups share one help column. The
    // widest form is "pick PERSON [VALUE] | none" with 4 + 1 + 21 = 26 characters.
    std::size_t width = 0;
    for (const auto& row : HostScriptRunner::verbs())
        width = std::max(width, std::string(row.verb).size() + 1 + std::string(row.arguments).size());
    // Indexed by the numeric value of When, so the headings must stay in the enum's order. The
    // loop below only decides the order in which the groups are printed.
    const char* heading[] = {"commands:\n", "commands while the address-book picker runs:\n",
                             "commands at any time, also inside the picker:\n"};
    for (auto when :
         {HostScriptRunner::When::Dialog, HostScriptRunner::When::Picker, HostScriptRunner::When::Anytime}) {
        out << heading[static_cast<int>(when)];
        for (const auto& row : HostScriptRunner::verbs()) {
            if (row.when != when) continue;
            std::string form = std::string(row.verb) + (*row.arguments ? std::string(" ") + row.arguments : "");
            HostWriteHelpLine(out, form, width, row.help);
        }
    }
}
