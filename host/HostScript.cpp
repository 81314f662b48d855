// The interpreter of pdehost's scripts: one command per line driving the panel the way a person and the print
// dialog would, each answered by one JSON line.
#include "host/HostScript.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <istream>
#include <map>
#include <ostream>
#include <set>

#include "host/HostBundleLoader.h"
#include "host/HostFace.h"
#include "host/HostInputs.h"
#include "host/HostLocations.h"
#include "host/HostOptions.h"
#include "host/HostPanelKeys.h"
#include "host/HostPresenter.h"
#include "host/HostSession.h"
#include "host/HostState.h"
#include "host/HostSubmit.h"
#include "platform/ABPeoplePickerView.h"
#include "platform/AddressBook.h"
#include "platform/FileAccess.h"
#include "platform/NSApplication.h"
#include "platform/NSArrayController.h"
#include "platform/NSBundle.h"
#include "platform/NSException.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSString.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"
#include "platform/PDEPlugIn.h"
#include "platform/PMPageFormat.h"

namespace {

/// A script line split at its first blank: the verb and, when there was a blank, the rest as it stands.
struct Command {
    int line = 0;
    std::string verb;
    std::optional<std::string> rest;

    /// The rest split at every blank; no rest gives no words.
    std::vector<std::string> words() const {
        // Blanks are not merged: "1  2" gives "1", "" and "2", and a rest that is empty gives one
        // empty word. The handlers refuse such empty words, so a stray blank ends in a usage error
        // instead of a changed meaning.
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
    /// The first word of the rest and what follows its blank (empty when nothing follows).
    std::pair<std::string, std::string> wordAndText() const {
        // The text keeps every further blank, because it is typed or pasted as it stands: "number
        // 5" gives "number" and " 5".
        if (!rest) return {"", ""};
        std::size_t blank = rest->find(' ');
        if (blank == std::string::npos) return {*rest, ""};
        return {rest->substr(0, blank), rest->substr(blank + 1)};
    }
};

Command parseCommand(const HostScriptLine& line) {
    Command c;
    c.line = line.number;
    // Only the first blank separates. "open" has no rest, while "open " has an empty one, and
    // cmdOpen treats the two differently. A line that starts with a blank has an empty verb and
    // ends as an unknown command.
    std::size_t blank = line.text.find(' ');
    c.verb = line.text.substr(0, blank);
    if (blank != std::string::npos) c.rest = line.text.substr(blank + 1);
    return c;
}

// Reads a whole number of 0 or more and needs the complete word. from_chars takes no leading blank
// or plus sign and reports overflow in `ec`; "12x" fails because `end` stops at the x, and "-3" is
// parsed and then refused by its sign.
std::optional<long> parseIndex(const std::string& word) {
    long value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || ec != std::errc() || end != word.data() + word.size() || value < 0) return std::nullopt;
    return value;
}

// Reads a finite number of 0 or more, such as "595.5". std::stod stops at the first character it
// cannot use, so `used` must reach the end of the word. It throws for text without a number and
// for a value out of range, and it accepts "inf" and "nan", which isfinite refuses.
std::optional<double> parseNumber(const std::string& word) {
    if (word.empty()) return std::nullopt;
    try {
        std::size_t used = 0;
        double value = std::stod(word, &used);
        if (used != word.size() || !std::isfinite(value) || value < 0) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

HostJSON answer(const std::string& verb) {
    HostJSON j;
    j["cmd"] = verb;
    return j;
}

/// Reads script lines from a stream, skipping comments and empty lines and dropping a line end's "\r".
class StreamLineSource : public HostLineSource {
public:
    // Keeps a reference, so the stream must live as long as this source.
    explicit StreamLineSource(std::istream& in) : in_(in) {}
    std::optional<HostScriptLine> next() override {
        std::string text;
        // Skipped lines are counted too, so an error names the line as an editor shows it. The
        // "\r" goes first, which makes a blank line of a CRLF file empty. A "#" starts a comment
        // only as the very first character.
        while (std::getline(in_, text)) {
            ++number_;
            if (!text.empty() && text.back() == '\r') text.pop_back();
            if (text.empty() || text[0] == '#') continue;
            return HostScriptLine{number_, text};
        }
        return std::nullopt;
    }

private:
    std::istream& in_;
    int number_ = 0;
};

// Runs script lines against one panel at a time. runLine splits a line and dispatch looks up its
// verb, checks that it may run now and calls its handler; the handler checks arguments and state
// with accepted(), finds the control by key, acts through `face_` and writes the answer. `open`
// fills `panel_`, `view` sets `viewLoaded_`, and destroyPanel clears both, so the usual order in a
// script is open, view, then the acts of a person.
class ScriptRunner {
public:
    ScriptRunner(HostLineWriter& out, std::shared_ptr<PrintDialogHost> host, std::shared_ptr<PDEPlugIn> plugIn,
                 HostPPD& ppd, std::shared_ptr<NSBundle> bundle, std::ostream& err)
        : out_(out),
          host_(std::move(host)),
          plugIn_(std::move(plugIn)),
          ppd_(ppd),
          bundle_(std::move(bundle)),
          err_(err) {}

    /// Whether a resource of the bundle could not be read during the session.
    bool resourceFailed() const { return resourceFailed_; }
    /// What was said at start about the contacts file given with --contacts ("" when it could be opened).
    void setContactsStartMessage(const std::string& message) { contactsStartMessage_ = message; }
    /// Submits every job that may print to `queue`, with `document` (empty: the sample page).
    void setSubmission(const std::string& queue, const std::string& document) {
        // From here on, `print` submits when the panel agrees to print. Without this call `queue_`
        // stays empty and `print` just reports the panel's answer.
        queue_ = queue;
        document_ = document;
    }
    /// Whether a submission failed during the session.
    bool submitFailed() const { return submitFailed_; }
    /// Makes `face` the way a person's acts reach the panel; none gives the headless face.
    void setFace(HostFace* face) { face_ = face ? face : &headless_; }
    /// The panel the dialog drives now, or empty.
    std::shared_ptr<PDEPanel> panel() const { return panel_; }

    /// Runs one line; `modal` is the modal window when the line comes from inside a modal run.
    void runLine(const HostScriptLine& line, const std::shared_ptr<NSWindow>& modal) {
        // An exception from a handler becomes an error line with the script line's number, and the
        // script goes on with the next line. Calls can nest: while the picker runs modally, the
        // handler set in HostSession::usePresenter enters here again before the line that opened
        // the picker has finished.
        Command c = parseCommand(line);
        try {
            dispatch(c, modal);
        } catch (const NSException& e) {
            out_.error(c.verb + ": " + e.name() + ": " + e.reason(), c.line);
        } catch (const std::exception& e) {
            out_.error(c.verb + ": " + e.what(), c.line);
        }
    }

    /// Lets the panel go, as the dialog does when it closes.
    void destroyPanel() {
        // The face hears that the panel is gone while the window still exists. Both `panel_` and
        // `panels_` hold the panel, so both must be dropped before it can be freed. Calling this
        // again without a panel is harmless, which cmdOpen, finish and the destructor rely on.
        if (window_) face_->panelShown(nullptr);
        panel_.reset();
        panels_.reset();
        host_->setDialogWindow(nullptr);
        window_.reset();
        // The next panel must be asked for its view again before any verb with Needs::View is
        // accepted.
        viewLoaded_ = false;
        // A fresh reader, so that nothing remembered about this panel reaches the description of
        // the next one.
        state_ = HostStateReader{};
    }

    /// When a verb may run.
    enum class When {
        // The values also index the headings in HostWriteScriptHelp, so a new one needs a heading
        // at the same position.
        Dialog,   ///< in the dialog, not while the address-book picker runs modally
        Picker,   ///< only while the address-book picker runs modally
        Anytime,  ///< in the dialog and inside the picker
    };
    /// What a verb needs before it runs.
    enum class Needs {
        // accepted() enforces these. A handler that uses `panel_` without a check of its own
        // depends on its row saying Panel or View.
        Nothing,
        Panel,  ///< a panel made by open
        View,   ///< a panel whose view was asked for
    };
    /// One verb of the script language; the table of them drives dispatch, usage errors and --help.
    struct Verb {
        const char* verb;
        // Alternatives are split at a bar with blanks around it, so "number|verify TEXT" is one
        // form. An empty string also makes dispatch refuse any rest after the verb.
        const char* arguments;  ///< the argument forms, " | " between alternatives; "" when it takes none
        When when;
        Needs needs;
        void (ScriptRunner::*handler)(const Command&);
        const char* help;  ///< one line for --help
    };

    /// Every verb, in the order --help lists them.
    static const std::vector<Verb>& verbs() {
        // To add a verb, add a row and a handler. When the row lists arguments, dispatch calls the
        // handler without checking them or the row's needs, so the handler must call accepted()
        // before it touches `panel_` or a control.
        static const std::vector<Verb> table = {
            // The dialog's calls of the panel.
            {"open", "[TYPE]", When::Dialog, Needs::Nothing, &ScriptRunner::cmdOpen,
             "lets the plug-in make its panels for TYPE (default: the Print dialog) and takes the first"},
            {"view", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdView, "asks the panel for its view"},
            {"show", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdShow, "shows the panel"},
            {"hide", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdHide, "asks whether the panel may hide"},
            {"name", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdName, "the panel's name"},
            {"kind", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdKind, "the panel's kind"},
            {"options", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdOptions, "the PPD options the panel handles"},
            {"summary", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdSummary, "the panel's summary"},
            {"destroy", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdDestroy,
             "lets the panel go and tells whether nothing holds it"},
            {"save", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdSave,
             "the panel saves its values into the print settings"},
            {"restore", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdRestore,
             "the panel restores its values from the print settings"},
            {"print", "", When::Dialog, Needs::Panel, &ScriptRunner::cmdPrint, "asks whether the job may print"},
            // What the person does.
            {"output", "N", When::Dialog, Needs::View, &ScriptRunner::cmdOutput, "picks item N of the output popup"},
            {"type", "number|verify TEXT", When::Dialog, Needs::View, &ScriptRunner::cmdType,
             "types TEXT into a field, one character at a time"},
            {"paste", "number|verify TEXT", When::Dialog, Needs::View, &ScriptRunner::cmdPaste,
             "pastes TEXT into a field at once"},
            {"erase", "number|verify [N]", When::Dialog, Needs::View, &ScriptRunner::cmdErase,
             "erases N characters before the cursor (default: all of the field)"},
            {"add", "", When::Dialog, Needs::View, &ScriptRunner::cmdAdd, "clicks Add"},
            {"select", "ROW...", When::Dialog, Needs::View, &ScriptRunner::cmdSelect,
             "selects these rows of the destination list"},
            {"delete", "", When::Dialog, Needs::View, &ScriptRunner::cmdDelete, "clicks Delete"},
            {"click-list", "", When::Dialog, Needs::View, &ScriptRunner::cmdClickList,
             "clicks the destination list on its selection"},
            {"dialrestrict", "", When::Dialog, Needs::View, &ScriptRunner::cmdDialRestrict,
             "clicks the dial restriction box"},
            {"addressbook", "", When::Dialog, Needs::View, &ScriptRunner::cmdAddressBook,
             "clicks Address Book (opens the picker)"},
            // The address-book picker.
            {"pick", "PERSON [VALUE] | none", When::Picker, Needs::Nothing, &ScriptRunner::cmdPick,
             "selects a person (and one of their numbers) in the picker, or nothing"},
            {"search", "[TEXT]", When::Picker, Needs::Nothing, &ScriptRunner::cmdSearch,
             "types TEXT into the picker's search field (none: clears it); pick counts in the narrowed list"},
            {"to", "", When::Picker, Needs::Nothing, &ScriptRunner::cmdTo, "clicks the picker's To button"},
            {"close", "", When::Picker, Needs::Nothing, &ScriptRunner::cmdClose, "closes the picker"},
            // The rest of the print path.
            {"paper", "NAME | W H [NAME]", When::Dialog, Needs::Nothing, &ScriptRunner::cmdPaper,
             "changes the paper to a PPD page size, or to W x H points"},
            {"host", "accept|refuse|ppd", When::Anytime, Needs::Nothing, &ScriptRunner::cmdHost,
             "how the host answers PPD changes: accept all, refuse all, or as the PPD's constraints say"},
            {"mark", "OPTION CHOICE", When::Dialog, Needs::Panel, &ScriptRunner::cmdMark,
             "another panel marks a PPD choice"},
            {"set", "KEY JSON", When::Anytime, Needs::Nothing, &ScriptRunner::cmdSet,
             "writes a string or a list of strings into the print settings"},
            {"state", "", When::Anytime, Needs::Panel, &ScriptRunner::cmdState, "the panel's state"},
            {"settings", "", When::Anytime, Needs::Nothing, &ScriptRunner::cmdSettings, "the print settings"},
        };
        return table;
    }

    /// The verb's row; none for an unknown verb.
    static const Verb* findVerb(const std::string& verb) {
        // The match is exact and case-sensitive. The returned pointer stays valid because the
        // table is static.
        for (const auto& row : verbs())
            if (verb == row.verb) return &row;
        return nullptr;
    }

private:
    void dispatch(const Command& c, const std::shared_ptr<NSWindow>& modal) {
        const Verb* row = findVerb(c.verb);
        if (!row) {
            out_.error("unknown command: " + c.verb, c.line);
            return;
        }
        // Picker verbs need a modal window, and dialog verbs are refused while there is one.
        // Anytime verbs pass both tests.
        if (row->when == When::Picker) {
            if (!modal) {
                out_.error(c.verb + ": no address-book picker is open", c.line);
                return;
            }
            // Remembered for cmdClose, which has to close this very window; handlers receive just
            // the command.
            modal_ = modal;
        } else if (modal && row->when != When::Anytime) {
            out_.error(c.verb + ": not possible while the address-book picker is open", c.line);
            return;
        }
        // A verb without arguments is checked here; the others check theirs with accepted() once parsed.
        if (!*row->arguments && !accepted(c, !c.rest)) return;
        (this->*(row->handler))(c);
    }

    // ---- checks shared by the commands ----

    /// The usage forms of `verb` as its row gives them: "paper NAME | paper W H [NAME]".
    static std::string usageForms(const Verb& row) {
        // Puts the verb in front of each form. For `pick` the arguments "PERSON [VALUE] | none"
        // become "pick PERSON [VALUE] | pick none"; for a verb without arguments the result is the
        // verb alone.
        std::string forms;
        std::string arguments = row.arguments;
        std::size_t start = 0;
        for (;;) {
            std::size_t bar = arguments.find(" | ", start);
            std::string form = arguments.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            forms += (forms.empty() ? "" : " | ") + std::string(row.verb) + (form.empty() ? "" : " " + form);
            if (bar == std::string::npos) return forms;
            // Skips the three characters of " | ".
            start = bar + 3;
        }
    }
    /// Whether the command may run: its arguments are `argumentsOk` (else a usage error naming the verb's forms)
    /// and what its row needs is there (else an error telling what is missing).
    bool accepted(const Command& c, bool argumentsOk) {
        // Arguments are judged first, then the panel, then the view, so a mistyped command gets
        // its usage even when no panel is open. On false the error line is already written and the
        // handler just returns.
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
        // Needs::Panel is met by the panel alone; Needs::View also asks that a `view` command has
        // returned a view since the panel was opened.
        if (row->needs == Needs::Panel || viewLoaded_) return true;
        out_.error(c.verb + ": the panel has no view yet (ask for it with view first)", c.line);
        return false;
    }
    /// The panel's object under `key` as class T; "not available" when the panel has no such control.
    template <class T>
    std::shared_ptr<T> control(const Command& c, const std::string& key) {
        // Needs an open panel, which accepted() has ensured for the callers. An absent value, one
        // that is not an object and an object of another class all end the same way: the "not
        // available" line is written here and the caller returns without an answer of its own.
        KVValue v = panel_->valueForKey(key);
        auto object = std::get_if<id>(&v);
        auto typed = object ? std::dynamic_pointer_cast<T>(*object) : nullptr;
        if (!typed) out_.notAvailable(c.verb);
        return typed;
    }
    // Writes the usual answer to an act of a person: whether the face reports that the act reached
    // the control.
    void taken(const std::string& verb, bool wasTaken) {
        HostJSON j = answer(verb);
        j["taken"] = wasTaken;
        out_.line(j);
    }
    // Returns null without an answer line for any other word, so callers check the word with
    // accepted() first.
    std::shared_ptr<NSTextField> field(const Command& c, const std::string& which) {
        if (which == "number") return control<NSTextField>(c, HostPanelKeys::kNumberField);
        if (which == "verify") return control<NSTextField>(c, HostPanelKeys::kVerifyField);
        return nullptr;
    }
    /// The picker's controller, read from the panel by key; empty when there is none.
    id pickerController() {
        // Read anew at each use instead of being stored, so no reference to the controller
        // outlives the command and keeps the panel's objects alive.
        if (!panel_) return nullptr;
        KVValue v = panel_->valueForKey(HostPanelKeys::kPickerController);
        auto object = std::get_if<id>(&v);
        return object ? *object : nullptr;
    }

    // ---- the dialog's calls of the panel ----

    void cmdOpen(const Command& c) {
        // A missing rest means the Print dialog's type; an empty one, from "open " with a trailing
        // blank, is passed on as an empty type.
        std::string type = c.rest ? *c.rest : kPrintDialogPDEType;
        // The old panel goes before the plug-in makes a new one, so two panels from `open` are not
        // held at once.
        destroyPanel();
        panels_ = plugIn_->PDEPanelsForType(type, host_);
        HostJSON j = answer("open");
        // No list at all is answered as null and an empty list as 0. In both cases `panel_` stays
        // empty, and verbs that need a panel are refused.
        if (panels_) {
            j["panels"] = panels_->size();
            // The first panel is the one driven; the others stay alive in `panels_` until
            // destroyPanel.
            if (!panels_->empty()) panel_ = panels_->front();
        } else {
            j["panels"] = nullptr;
        }
        out_.line(j);
    }

    void cmdView(const Command&) {
        auto view = panel_->panelView();
        // A new window is made for the first view or when the panel returns another one. Asking
        // again for the same view keeps the window and does not announce it to the face a second
        // time.
        if (view && (!window_ || window_->contentView() != view)) {
            window_ = std::make_shared<NSWindow>();
            window_->setFrame(view->frame());
            window_->setContentView(view);
            window_->makeKeyAndOrderFront(nullptr);
            // The window has its frame and content before the host and the face learn of it, so
            // neither sees an empty window.
            host_->setDialogWindow(window_);
            face_->panelShown(window_);
        }
        // Stays set once a view was returned, even if a later call returns none; destroyPanel
        // resets it.
        viewLoaded_ = viewLoaded_ || view != nullptr;
        // A panel may simply have no view. Just when the bundle recorded a nib error is this a
        // failed resource, which goes to stderr and makes finish() return 1, while the answer line
        // still says that there is no view.
        if (!view && bundle_ && !bundle_->lastNibLoadError().empty()) {
            err_ << HostProgramName() << ": cannot load the panel's interface resource: " << bundle_->lastNibLoadError()
                 << "\n";
            resourceFailed_ = true;
        }
        HostJSON j = answer("view");
        j["view"] = view != nullptr;
        out_.line(j);
    }

    void cmdShow(const Command&) {
        // The panel prepares itself before the face is told that it is showing.
        panel_->willShow();
        face_->panelDidShow();
        out_.line(answer("show"));
    }
    /// Writes the answer line of `verb` with its "result".
    void answerResult(const std::string& verb, const HostJSON& result) {
        HostJSON j = answer(verb);
        j["result"] = result;
        out_.line(j);
    }

    void cmdHide(const Command&) {
        // Asks the question and nothing more: whatever the panel answers, the panel and its window
        // stay as they are.
        bool result = panel_->shouldHide();
        answerResult("hide", result);
    }
    void cmdName(const Command&) { answerResult("name", panel_->panelName()); }
    void cmdKind(const Command&) { answerResult("kind", panel_->panelKind()); }
    void cmdOptions(const Command&) { answerResult("options", panel_->supportedPPDOptionKeys()); }
    void cmdSummary(const Command&) {
        HostJSON result = HostJSON::object();
        // If two entries share a title, the later value replaces the earlier one.
        for (const auto& [title, value] : panel_->summaryInfo()) result[title] = value;
        answerResult("summary", result);
    }
    void cmdDestroy(const Command&) {
        // The weak pointer is taken while the panel is alive and keeps nothing alive itself. After
        // destroyPanel has dropped the runner's references, it has expired exactly when no other
        // owner is left, so "released": false points to a reference held elsewhere.
        std::weak_ptr<PDEPanel> watched = panel_;
        destroyPanel();
        HostJSON j = answer("destroy");
        j["released"] = watched.expired();
        out_.line(j);
    }
    // The answer carries the panel's yes or no; the error object is received but not written out.
    void cmdSave(const Command&) {
        std::shared_ptr<NSError> error;
        bool result = panel_->saveValuesAndReturnError(&error);
        answerResult("save", result);
    }
    void cmdRestore(const Command&) {
        std::shared_ptr<NSError> error;
        bool result = panel_->restoreValuesAndReturnError(&error);
        answerResult("restore", result);
    }
    void cmdPrint(const Command&) {
        // "result" is the panel's own answer and stays true even if the submission then fails.
        bool result = panel_->shouldPrint();
        HostJSON j = answer("print");
        j["result"] = result;
        // A job that may print goes to the queue with the record as the settings now stand; a refused one does not.
        if (result && queue_) {
            // The settings are taken at this moment, so a change made by an earlier `set` or
            // `save` is part of the job.
            HostSubmitResult submitted = HostSubmitJob(*queue_, document_, host_->jobSettings());
            // Job numbers are positive. Anything else is a failure: its reason goes into the
            // answer as "submitError", and the flag later turns the run's exit status into
            // kHostSubmitFailedStatus.
            if (submitted.job > 0) {
                j["job"] = submitted.job;
            } else {
                j["submitError"] = submitted.error;
                submitFailed_ = true;
            }
        }
        out_.line(j);
    }

    // ---- what the person does ----

    void cmdOutput(const Command& c) {
        // Exactly one whole number is accepted. Its upper limit is not checked here; the face gets
        // it as given and its reply becomes "taken".
        auto words = c.words();
        std::optional<long> index = words.size() == 1 ? parseIndex(words[0]) : std::nullopt;
        if (!accepted(c, index.has_value())) return;
        auto popup = control<NSPopUpButton>(c, HostPanelKeys::kOutputPopup);
        if (popup) taken("output", face_->pick(popup, *index));
    }

    void cmdType(const Command& c) {
        // Everything after the field's name is typed, blanks included. With no text, no edit is
        // made and the answer is "taken": true.
        auto [which, text] = c.wordAndText();
        if (!accepted(c, which == "number" || which == "verify")) return;
        auto f = field(c, which);
        if (!f) return;
        bool all = true;
        // One character at a time, each in the same small buffer: a long line costs no string per character.
        std::string ch;
        // Advances by whole characters, as NSStringCharacterLength measures them in bytes, so a
        // character of several bytes arrives in one edit. A length of 0 ends the loop.
        for (std::size_t at = 0, length; (length = NSStringCharacterLength(text, at)) > 0; at += length) {
            ch.assign(text, at, length);
            // The selection is read again for each character, because the edit before it moved the
            // cursor. edit() stands before `&& all` on purpose: the other way round, the first
            // refused character would keep all later ones from being typed.
            all = face_->edit(f, f->userSelection(), ch) && all;
        }
        taken("type", all);
    }

    void cmdPaste(const Command& c) {
        auto [which, text] = c.wordAndText();
        if (!accepted(c, which == "number" || which == "verify")) return;
        auto f = field(c, which);
        // One edit carries the whole text and replaces the selection, so the field sees a single
        // change where `type` causes one per character.
        if (f) taken("paste", face_->edit(f, f->userSelection(), text));
    }

    void cmdErase(const Command& c) {
        auto words = c.words();
        // The size test comes first and guards words[0] and words[1], as `erase` without a rest
        // gives no words at all.
        bool ok = (words.size() == 1 || words.size() == 2) && (words[0] == "number" || words[0] == "verify");
        std::optional<long> count;
        if (ok && words.size() == 2) {
            count = parseIndex(words[1]);
            ok = count.has_value();
        }
        if (!accepted(c, ok)) return;
        auto f = field(c, words[0]);
        if (!f) return;
        // Selections count in UTF-16 units, so the text is converted before any position is
        // compared with its length.
        std::u16string units = NSStringToUTF16(f->stringValue());
        // Without N the range covers the whole field, wherever the cursor stands.
        NSRange range{0, units.size()};
        if (count) {
            NSRange selection = f->userSelection();
            // Clamped to the text, so a selection that lies past the end cannot give a range
            // outside it.
            std::size_t end = std::min(selection.location, units.size());
            std::size_t start = end;
            // Walks back N characters from the start of the selection and stops at the start of
            // the text. With "12345", the cursor after the 3 and N = 2, `start` goes from 3 to 1
            // and the range {1, 2} leaves "145". An N larger than what is there erases up to the
            // cursor.
            for (long k = 0; k < *count && start > 0; ++k) start = NSStringPreviousCharacter(units, start);
            // Selected text goes as well. With "23" selected in "12345" and N = 1, `end` is 1,
            // `start` is 0 and `selectionEnd` is 3, so "123" is erased; with N = 0 it is just the
            // selection.
            std::size_t selectionEnd = std::min(units.size(), end + selection.length);
            range = NSRange{start, selectionEnd - start};
        }
        // Nothing to erase, such as an empty field or a cursor at the start: answered as not
        // taken, without an edit that would change nothing.
        if (range.length == 0) {
            taken("erase", false);
            return;
        }
        taken("erase", face_->edit(f, range, ""));
    }

    void cmdAdd(const Command& c) {
        // When the control is missing, control() has already written the answer, so there is no
        // else branch here or in the other button verbs.
        if (auto button = control<NSButton>(c, HostPanelKeys::kAddButton)) taken("add", face_->click(button));
    }

    void cmdSelect(const Command& c) {
        auto words = c.words();
        std::vector<std::size_t> rows;
        // One bad word refuses the whole line and nothing is selected. At least one row is needed,
        // so this verb cannot clear the selection. Rows go to the face in the order given, repeats
        // included.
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

    void cmdDelete(const Command& c) {
        if (auto button = control<NSButton>(c, HostPanelKeys::kDeleteButton)) taken("delete", face_->click(button));
    }

    void cmdClickList(const Command& c) {
        auto table = control<NSTableView>(c, HostPanelKeys::kDestinationTable);
        if (!table) return;
        // The click repeats the selection that is there. The rows are copied first, so a change of
        // the controller's selection during the click cannot disturb them. A table without a
        // controller is clicked with no rows.
        std::vector<std::size_t> rows;
        if (auto content = table->contentController())
            rows.assign(content->selectionIndexes().begin(), content->selectionIndexes().end());
        taken("click-list", face_->selectRows(table, rows));
    }

    void cmdDialRestrict(const Command& c) {
        if (auto button = control<NSButton>(c, HostPanelKeys::kDialRestrictButton))
            taken("dialrestrict", face_->click(button));
    }

    void cmdAddressBook(const Command& c) {
        // The picker shows the shared address book; what could not be read of it is said once, on stderr (a
        // file said to be unreadable at start is not said again).
        if (!contactsReported_) {
            // Set before the report is read, so the message appears at most once in a session,
            // however often the picker is opened. The report comes before the click, which puts
            // the message ahead of the picker's own lines.
            contactsReported_ = true;
            const ABLoadReport& report = ABAddressBook::sharedAddressBook()->loadReport();
            if (!report.message.empty() && report.message != contactsStartMessage_)
                err_ << HostProgramName() << ": " << report.message << "\n";
        }
        if (auto button = control<NSButton>(c, HostPanelKeys::kAddressBookButton))
            taken("addressbook", face_->click(button));
    }

    // ---- the address-book picker, while its window runs modally ----

    /// The people picker of the open picker window, or empty.
    std::shared_ptr<ABPeoplePickerView> peoplePicker() {
        // Goes from the panel to the picker's controller and from there to the view. A missing
        // controller, a missing value or an object of another class gives null, and the callers
        // answer "not available".
        id controller = pickerController();
        KVValue v = controller ? controller->valueForKey(HostPanelKeys::kPeoplePicker) : KVValue{};
        auto object = std::get_if<id>(&v);
        return object ? std::dynamic_pointer_cast<ABPeoplePickerView>(*object) : nullptr;
    }

    void cmdSearch(const Command& c) {
        // Any text is valid, blanks included, so no usage check is needed. A missing text is
        // passed as an empty one, which clears the search.
        auto picker = peoplePicker();
        if (!picker) {
            out_.notAvailable("search");
            return;
        }
        taken("search", face_->search(picker, c.rest.value_or("")));
    }

    void cmdPick(const Command& c) {
        auto words = c.words();
        // "none" counts only as the sole word: "none 2" leaves `person` empty and ends in the
        // usage error.
        bool none = words.size() == 1 && words[0] == "none";
        std::optional<long> person = !none && !words.empty() ? parseIndex(words[0]) : std::nullopt;
        std::optional<long> value = words.size() == 2 ? parseIndex(words[1]) : std::nullopt;
        // A second word must be a number as well, so "2 x" is refused instead of being read as
        // person 2 without a value. "2 1" gives person 2 and value 1, and three words are refused.
        bool ok = none || (person && (words.size() == 1 || (words.size() == 2 && value)));
        if (!accepted(c, ok)) return;
        auto picker = peoplePicker();
        if (!picker) {
            out_.notAvailable("pick");
            return;
        }
        // Both stay empty for "none", which tells the face to select nothing. An empty
        // `valueIndex` beside a person means that no particular number was named.
        std::optional<std::size_t> personIndex, valueIndex;
        if (!none) personIndex = static_cast<std::size_t>(*person);
        if (value) valueIndex = static_cast<std::size_t>(*value);
        taken("pick", face_->pickPerson(picker, personIndex, valueIndex));
    }

    void cmdTo(const Command&) {
        // Does not use control(), because the To button is read from the picker's controller and
        // not from the panel.
        id controller = pickerController();
        KVValue v = controller ? controller->valueForKey(HostPanelKeys::kPickerToButton) : KVValue{};
        auto object = std::get_if<id>(&v);
        auto button = object ? std::dynamic_pointer_cast<NSButton>(*object) : nullptr;
        if (!button) {
            out_.notAvailable("to");
            return;
        }
        taken("to", face_->click(button));
    }

    void cmdClose(const Command&) {
        // The window is held weakly, so one that has gone in the meantime is simply skipped; the
        // command is answered either way.
        auto window = modal_.lock();
        if (window) {
            window->close();
            auto& app = NSApplication::sharedApplication();
            // Closing may already have ended the modal run. The abort is sent only if this window
            // is still the modal one, so that no other run is stopped by mistake.
            if (app.modalWindow() == window) app.abortModal();
        }
        out_.line(answer("close"));
    }

    // ---- the rest of the print path ----

    void cmdPaper(const Command& c) {
        auto words = c.words();
        // A single word is a PPD page size, even if it looks like a number: "paper 612" searches
        // for a size named 612. An unknown name is an error about the PPD and not a usage error.
        if (words.size() == 1 && !words[0].empty()) {
            if (!face_->choosePaper(*host_, words[0])) {
                out_.error("paper: the PPD has no page size " + words[0], c.line);
                return;
            }
        } else {
            std::optional<double> w = words.size() >= 2 ? parseNumber(words[0]) : std::nullopt;
            std::optional<double> h = words.size() >= 2 ? parseNumber(words[1]) : std::nullopt;
            // Takes two numbers and an optional name, as in "612 792 Letter". A trailing blank
            // gives an empty third word and is refused, and so is a fourth word.
            bool ok = w && h && words.size() <= 3 && (words.size() == 2 || !words[2].empty());
            if (!accepted(c, ok)) return;
            // The host has the new paper before the face and the observers of the notification
            // hear of the change, so whoever reads the size in response gets the new one.
            host_->setPaper(*w, *h, words.size() == 3 ? std::optional<std::string>(words[2]) : std::nullopt);
            face_->paperChanged();
            NSNotificationCenter::defaultCenter().postNotificationName(kPMPrintDestinationPaperDidChangeNotification,
                                                                       nullptr);
        }
        out_.line(answer("paper"));
    }

    void cmdHost(const Command& c) {
        auto words = c.words();
        static const std::map<std::string, HostChoiceMode> modes = {
            {"accept", HostChoiceMode::Accept}, {"refuse", HostChoiceMode::Refuse}, {"ppd", HostChoiceMode::PPD}};
        // Anything but one known word gives end(), which accepted() turns into the usage error;
        // `it` is therefore valid below.
        auto it = words.size() == 1 ? modes.find(words[0]) : modes.end();
        if (!accepted(c, it != modes.end())) return;
        host_->setChoiceMode(it->second);
        out_.line(answer("host"));
    }

    void cmdMark(const Command& c) {
        auto words = c.words();
        if (!accepted(c, words.size() == 2 && !words[0].empty() && !words[1].empty())) return;
        // The PPD takes the choice before the panel hears of it, so a panel that looks at the PPD
        // in response finds the new state. The panel is told even when the PPD does not know the
        // choice; "marked" then says false.
        bool marked = ppd_.mark(words[0], words[1]).known;
        panel_->PPDOptionKeyValueDidChange(words[0], words[1]);
        HostJSON j = answer("mark");
        j["marked"] = marked;
        out_.line(j);
    }

    void cmdSet(const Command& c) {
        auto [key, text] = c.wordAndText();
        if (!accepted(c, !key.empty() && !text.empty())) return;
        // Parsing without exceptions gives a discarded value for bad JSON. That is neither a
        // string nor an array, so it ends in the same error as a number or an object.
        auto value = nlohmann::json::parse(text, nullptr, false);
        std::optional<PMValue> stored;
        if (value.is_string()) {
            stored = value.get<std::string>();
        } else if (value.is_array()) {
            // A single element that is not a string leaves `stored` empty and refuses the whole
            // list. An empty array is accepted and stored as an empty list.
            std::vector<std::string> list;
            bool strings = true;
            for (const auto& element : value) {
                if (!element.is_string())
                    strings = false;
                else
                    list.push_back(element.get<std::string>());
            }
            if (strings) stored = list;
        }
        if (!stored) {
            out_.error("set: the value must be a JSON string or an array of strings", c.line);
            return;
        }
        // The key is checked together with the values, since it is written into the settings file
        // too. All checks come before the write, so a refused command leaves the settings as they
        // were.
        std::vector<std::string> texts{key};
        if (const auto* single = std::get_if<std::string>(&*stored)) texts.push_back(*single);
        if (const auto* list = std::get_if<std::vector<std::string>>(&*stored))
            texts.insert(texts.end(), list->begin(), list->end());
        // For the panel's own keys the rule is stricter: a control character such as a tab, which
        // a settings file could carry, is refused there as well.
        const bool ownKey = HostPanelKeys::isRecordKey(key);
        for (const std::string& t : texts) {
            if (ownKey && NSStringHasControlCharacter(t)) {
                out_.error("set: " + key + ": the panel's values hold no control characters", c.line);
                return;
            }
            if (!NSStringIsXMLCharacterData(t) || t.find('\0') != std::string::npos) {
                out_.error("set: " + key +
                               ": a settings file cannot carry this text (controls other than tab, "
                               "line feed and carriage return, U+FFFE, U+FFFF or invalid UTF-8)",
                           c.line);
                return;
            }
        }
        OSStatus status = PMPrintSettingsSetValue(host_->jobSettings(), key, stored, false);
        if (status != noErr) {
            out_.error("set: " + key + " cannot be written (status " + std::to_string(status) + ")", c.line);
            return;
        }
        out_.line(answer("set"));
    }

    void cmdState(const Command&) {
        HostJSON j = answer("state");
        // The same reader serves all `state` commands of a panel, so it can carry something from
        // one to the next; destroyPanel replaces it.
        state_.describe(panel_, viewLoaded_, j);
        out_.line(j);
    }

    void cmdSettings(const Command&) {
        HostJSON values = HostJSON::object();
        // The settings' keys are unique and in order already: each is appended, without the ordered object's
        // search for an equal key, which made a large store quadratic.
        auto& fields = values.get_ref<HostJSON::object_t&>();
        // Appending relies on this order and uniqueness: a repeated key would appear twice in the
        // output.
        const auto& stored = host_->jobSettings()->values();
        fields.reserve(stored.size());
        // A value that is neither a string nor a list must be a PMOtherValue. std::get throws
        // otherwise, and runLine would report that as an error line. The JSON text of such a value
        // is parsed again, so that it appears as JSON and not as a quoted string.
        for (const auto& [key, value] : stored) {
            if (auto s = std::get_if<std::string>(&value))
                fields.HostJSON::object_t::Container::emplace_back(key, *s);
            else if (auto list = std::get_if<std::vector<std::string>>(&value))
                fields.HostJSON::object_t::Container::emplace_back(key, *list);
            else
                fields.HostJSON::object_t::Container::emplace_back(
                    key, HostJSON::parse(std::get<PMOtherValue>(value).json(), nullptr, false));
        }
        HostJSON j = answer("settings");
        j["settings"] = values;
        out_.line(j);
    }

    HostLineWriter& out_;
    std::shared_ptr<PrintDialogHost> host_;
    std::shared_ptr<PDEPlugIn> plugIn_;
    // Owned by the session's inputs, which must therefore outlive the runner. This is the same PPD
    // that the print dialog host is given.
    HostPPD& ppd_;
    std::shared_ptr<NSBundle> bundle_;
    std::ostream& err_;
    bool resourceFailed_ = false;
    bool contactsReported_ = false;
    // Also serves as the switch for submitting: cmdPrint tests whether it holds a value.
    std::optional<std::string> queue_;  ///< where jobs that may print go; none: nothing is submitted
    std::string document_;              ///< the document submitted; empty: the sample page
    bool submitFailed_ = false;
    std::string contactsStartMessage_;
    // Holds every panel the plug-in made, the driven one included, so clearing `panel_` alone does
    // not free it.
    PDEPanelList panels_;
    std::shared_ptr<PDEPanel> panel_;
    std::shared_ptr<NSWindow> window_;
    bool viewLoaded_ = false;
    // Weak, so that remembering the picker's window does not keep it alive after the modal run.
    std::weak_ptr<NSWindow> modal_;
    HostStateReader state_;
    HostFace headless_;
    // Not null at any time: it starts at the built-in headless face, and setFace(nullptr) returns
    // to it. Handlers use it without a check.
    HostFace* face_ = &headless_;
};

}  // namespace

// Finds the sample PPD and the bundle starting from the program's folder; for the bundle the
// process environment is consulted as well. Options parsed later overwrite these paths.
HostRunOptions HostDefaultRunOptions() {
    HostRunOptions options;
    const std::string program = HostProgramFolder();
    options.ppdPath = HostSampleFile("SendFaxSample.ppd", program);
    options.bundlePath = HostFindBundle(HostProcessEnvironment(), program);
    return options;
}

// Builds the table once, at the first call, with the shared input rows in front of those of `run`.
// Each handler just stores its value or clears a capability; checks that involve more than one
// option are left to HostParseRunOptions.
const HostOptionTable<HostRunOptions>& HostRunOptionTable() {
    static const HostOptionTable<HostRunOptions> table = [] {
        HostOptionTable<HostRunOptions> rows = HostInputOptionRows<HostRunOptions>(false);
        HostOptionTable<HostRunOptions> more = {
            {"--out", "FILE", false, "write the print settings there at the end",
             [](HostRunOptions& o, const std::string& v) { o.outPath = v; }},
            {"--paper", "NAME", false, "the initial PageSize keyword of the PPD",
             [](HostRunOptions& o, const std::string& v) { o.paper = v; }},
            {"--contacts", "FILE", false, "the address book (vCard file) of the picker",
             [](HostRunOptions& o, const std::string& v) { o.contactsPath = v; }},
            {"--region", "CC|none", false,
             "the country the fax line dials from (ISO code; default: the territory of LC_ALL, LC_TELEPHONE or LANG)",
             [](HostRunOptions& o, const std::string& v) { o.region = v; }},
            {"--queue", "NAME", false, "submit the job to this CUPS queue when print answers yes",
             [](HostRunOptions& o, const std::string& v) { o.queue = v; }},
            {"--document", "FILE", false, "the document submitted to --queue (default: the sample page)",
             [](HostRunOptions& o, const std::string& v) { o.documentPath = v; }},
            {"--no-print-settings", nullptr, false, "the host offers no print settings",
             [](HostRunOptions& o, const std::string&) { o.capabilities.printSettings = false; }},
            {"--no-page-format", nullptr, false, "the host offers no page format",
             [](HostRunOptions& o, const std::string&) { o.capabilities.pageFormat = false; }},
            {"--no-constraint-handling", nullptr, false, "the host offers no PPD-change requests",
             [](HostRunOptions& o, const std::string&) { o.capabilities.constraintHandling = false; }},
        };
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    }();
    return table;
}

bool HostParseRunOptions(const std::vector<std::string>& args, HostRunOptions* options, std::string* error) {
    if (!options) return false;
    // Receives the words that are not options. The first one is the script, and a second one is
    // refused with both names in the message.
    auto script = [options](const std::string& word, std::string* message) {
        if (options->scriptPath) {
            *message = "only one script can be run, got " + *options->scriptPath + " and " + word;
            return false;
        }
        options->scriptPath = word;
        return true;
    };
    if (!HostParseOptions(HostRunOptionTable(), args, options, script, error)) return false;
    if (options->region && *options->region != "none") {
        const std::string& code = *options->region;
        // The casts matter: isalpha is undefined for a negative char, which a byte of UTF-8 text
        // can be. This checks the form alone, so any two letters pass, and the case stays as
        // typed.
        const bool letters = code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) &&
                             std::isalpha(static_cast<unsigned char>(code[1]));
        if (!letters) {
            if (error) *error = "--region takes a two-letter country code (DE, US, ...) or none, got \"" + code + "\"";
            return false;
        }
    }
    // Tested after the whole line is parsed, so the order of --document and --queue does not
    // matter.
    if (options->documentPath && !options->queue) {
        if (error) *error = "--document needs --queue NAME: the document is only submitted to a queue";
        return false;
    }
    return true;
}

void HostWriteScriptHelp(std::ostream& out) {
    std::size_t width = 0;
    // The separating blank is counted even for verbs without arguments, so `width` is at least the
    // length of each form and the subtraction below cannot wrap. The widest form, "pick PERSON
    // [VALUE] | none", makes it 26, and "view" is then followed by 24 blanks.
    for (const auto& row : ScriptRunner::verbs())
        width = std::max(width, std::string(row.verb).size() + 1 + std::string(row.arguments).size());
    const char* heading[] = {"commands:\n", "commands while the address-book picker runs:\n",
                             "commands at any time, also inside the picker:\n"};
    for (auto when : {ScriptRunner::When::Dialog, ScriptRunner::When::Picker, ScriptRunner::When::Anytime}) {
        // The enum's value picks the heading, so the headings must stand in the order Dialog,
        // Picker, Anytime.
        out << heading[static_cast<int>(when)];
        for (const auto& row : ScriptRunner::verbs()) {
            if (row.when != when) continue;
            std::string form = std::string(row.verb) + (*row.arguments ? std::string(" ") + row.arguments : "");
            out << "  " << form << std::string(width + 2 - form.size(), ' ') << row.help << "\n";
        }
    }
}

// Everything a session owns. Members are destroyed from the last to the first, and the order
// depends on it: the runner goes before the output, the host, the plug-in and the PPD it refers
// to, and the line source goes before the file it reads.
struct HostSession::State {
    HostRunOptions options;
    std::ostream* err = nullptr;
    HostInputs inputs;
    HostLoadedPlugIn loaded;
    // Open only when the script is a named file; otherwise `lines` reads the stream given to
    // HostSession::open, which the caller must keep alive.
    std::ifstream scriptFile;
    std::unique_ptr<StreamLineSource> lines;
    std::unique_ptr<HostLineWriter> output;
    std::shared_ptr<PrintDialogHost> host;
    std::unique_ptr<ScriptRunner> runner;
    std::shared_ptr<HostPresenter> presenter;
};

HostSession::HostSession(std::unique_ptr<State> state) : state_(std::move(state)) {}

HostSession::~HostSession() {
    if (!state_) return;
    // Lets the panel go while the host, the output and the plug-in still exist. After finish()
    // there is no panel left and this does nothing more.
    if (state_->runner) state_->runner->destroyPanel();
    // The presenter's modal handler captures the session, so it must not stay installed once the
    // session is gone. One installed by somebody else in the meantime is left alone.
    if (state_->presenter && NSApplication::sharedApplication().presenter() == state_->presenter)
        NSApplication::sharedApplication().setPresenter(nullptr);
}

std::unique_ptr<HostSession> HostSession::open(const HostRunOptions& options, std::istream& script, std::ostream& out,
                                               std::ostream& err) {
    // Builds the state step by step and returns null at the first fatal problem, with the reason
    // on `err`; what was built until then is freed with `state`. Inputs, output path, bundle and
    // script are checked before the host and the runner are made, so no script line runs in a
    // session that cannot start.
    auto state = std::make_unique<State>();
    state->options = options;
    state->err = &err;
    std::optional<HostInputs> inputs = HostOpenInputs(options.ppdPath, options.settingsPath, err);
    if (!inputs) return nullptr;
    // An --out that can never be written (a FIFO, a device, a folder) is refused before the dialog runs.
    if (std::string target, refused; options.outPath && !FileAccess::resolveOutput(*options.outPath, target, refused)) {
        err << HostProgramName() << ": cannot write the print settings: " << refused << "\n";
        return nullptr;
    }
    // The runner and the host later refer to the PPD inside these inputs, so they are moved into
    // the state before either is made.
    state->inputs = std::move(*inputs);
    std::string error;
    state->loaded = HostLoadPlugIn(options.bundlePath, &error);
    if (!state->loaded.plugIn) {
        err << HostProgramName() << ": cannot load the bundle: " << error << "\n";
        return nullptr;
    }
    std::istream* in = &script;
    // No script and "-" both mean the stream the caller passed in.
    if (options.scriptPath && *options.scriptPath != "-") {
        state->scriptFile.open(*options.scriptPath);
        if (!state->scriptFile) {
            err << HostProgramName() << ": cannot read the script " << *options.scriptPath << "\n";
            return nullptr;
        }
        in = &state->scriptFile;
    }
    std::string contactsMessage;
    if (options.contactsPath) {
        // A missing or unreadable address book is not fatal: it is said at once, and the picker shows an empty
        // book. The cards themselves are read (and what was lost of them said) when the picker first opens.
        ABAddressBook::setDefaultFile(*options.contactsPath);
        contactsMessage = ABAddressBook::checkFile(*options.contactsPath);
        if (!contactsMessage.empty()) err << HostProgramName() << ": " << contactsMessage << "\n";
    }
    // "none" sets an empty region, which is not the same as leaving the option out: without
    // --region nothing is set here and the address book keeps its own default.
    if (options.region) ABAddressBook::setDialingRegion(*options.region == "none" ? "" : *options.region);

    state->output = std::make_unique<HostLineWriter>(out);
    state->host = std::make_shared<PrintDialogHost>(state->inputs.ppd.get(), state->inputs.settings,
                                                    options.capabilities, state->output.get());
    // Done before the first line runs, so the panel finds this paper when it is opened. A size
    // that the PPD does not have ends the start.
    if (options.paper && !state->host->setPaperFromPPD(*options.paper)) {
        err << HostProgramName() << ": " << options.ppdPath << ": has no page size " << *options.paper << "\n";
        return nullptr;
    }
    state->lines = std::make_unique<StreamLineSource>(*in);
    state->runner = std::make_unique<ScriptRunner>(*state->output, state->host, state->loaded.plugIn,
                                                   *state->inputs.ppd, state->loaded.bundle, err);
    // Passed on so that cmdAddressBook does not repeat on stderr what was just said here.
    state->runner->setContactsStartMessage(contactsMessage);
    // An empty document stands for the sample page.
    if (options.queue) state->runner->setSubmission(*options.queue, options.documentPath.value_or(""));
    return std::unique_ptr<HostSession>(new HostSession(std::move(state)));
}

HostLineSource& HostSession::scriptLines() { return *state_->lines; }

void HostSession::runLine(const HostScriptLine& line, const std::shared_ptr<NSWindow>& modal) {
    state_->runner->runLine(line, modal);
}

// Reads until the source ends. A line that opens the picker may itself use up the following lines
// through the presenter, so this loop goes on after them.
void HostSession::runLines(HostLineSource& lines) {
    while (auto line = lines.next()) runLine(*line, nullptr);
}

void HostSession::setFace(HostFace* face) { state_->runner->setFace(face); }

void HostSession::usePresenter(const std::shared_ptr<HostPresenter>& presenter, HostLineSource& lines) {
    // Remembered so that finish() and the destructor can tell whether the application still uses
    // this one.
    state_->presenter = presenter;
    if (!presenter) {
        NSApplication::sharedApplication().setPresenter(nullptr);
        return;
    }
    // The presenter gets a pointer to the source, so `lines` must stay valid while the presenter
    // is in use.
    presenter->setLineSource(&lines);
    // Lines read inside a modal run come back through runLine with the window, which lets the
    // picker verbs run and blocks the dialog's. The handler captures `this`, so the session must
    // outlive its use.
    presenter->setModalHandler(
        [this](const HostScriptLine& line, const std::shared_ptr<NSWindow>& window) { runLine(line, window); });
    NSApplication::sharedApplication().setPresenter(presenter);
}

PrintDialogHost& HostSession::host() { return *state_->host; }
HostPPD& HostSession::ppd() { return *state_->inputs.ppd; }
HostLineWriter& HostSession::output() { return *state_->output; }
const HostRunOptions& HostSession::options() const { return state_->options; }
std::shared_ptr<PDEPanel> HostSession::panel() const { return state_->runner->panel(); }

int HostSession::finish(bool writeSettings) {
    // The panel goes first, while the caller's face is still set, so that face is told that the
    // panel has gone. Only then does the headless face take over, and the caller may drop its own.
    state_->runner->destroyPanel();
    state_->runner->setFace(nullptr);
    if (state_->presenter && NSApplication::sharedApplication().presenter() == state_->presenter)
        NSApplication::sharedApplication().setPresenter(nullptr);
    state_->presenter.reset();
    // The first match decides: an interface resource that could not be read gives 1, then comes a
    // failed submission, then output that could not be written with 2. A run with both a failed
    // resource and a failed job thus returns 1.
    int status = state_->runner->resourceFailed() ? 1
                 : state_->runner->submitFailed() ? kHostSubmitFailedStatus
                 : state_->output->failed()       ? 2
                                                  : 0;
    const auto& outPath = state_->options.outPath;
    if (writeSettings && outPath) {
        // The settings belong to the host, so they can still be written after the panel has gone.
        // Nothing is written without --out or when the caller passes false.
        PMFileResult written = PMPrintSettingsWriteFile(state_->host->jobSettings(), *outPath);
        if (!written.ok) {
            *state_->err << HostProgramName() << ": cannot write the print settings: "
                         << (written.message.empty() ? *outPath : written.message) << "\n";
            // A failed write replaces whatever status was found above.
            return 1;
        }
    }
    return status;
}

namespace {
/// Set by the program through `HostSetRunLeavesSessionToExit`, read by `HostRunScript`.
bool runLeavesSessionToExit = false;
/// The session a run left to the exit, kept so that it stays reachable for any leak checker.
HostSession* sessionLeftToExit = nullptr;
}  // namespace

// Runs a whole script from start to end and returns its exit status; a session that cannot be
// opened gives 1, with the reason already on `err`.
int HostRunScript(const HostRunOptions& options, std::istream& script, std::ostream& out, std::ostream& err) {
    std::unique_ptr<HostSession> session = HostSession::open(options, script, out, err);
    if (!session) return 1;
    auto presenter = std::make_shared<HostPresenter>(session->output());
    // The presenter gets the same line source as the loop below. The lines after `addressbook`
    // therefore drive the picker while it is open, and the loop continues with the first line the
    // picker did not take.
    session->usePresenter(presenter, session->scriptLines());
    session->runLines(session->scriptLines());
    // Must come before the session is released below: it is what lets the panel go, removes the
    // presenter and writes the settings file.
    const int status = session->finish();
    // Freeing the PPD's records takes libcups 1.4 million instructions on the largest PPD, about 0.8 ms that the
    // person waits for at the dialog's end; a process that ends now leaves them to the exit.
    if (runLeavesSessionToExit) sessionLeftToExit = session.release();
    return status;
}

// Meant for a program that exits right after its run. The flag holds for later runs too, and each
// of them leaves a session behind that is not freed, with only the last one kept reachable.
void HostSetRunLeavesSessionToExit(bool leave) { runLeavesSessionToExit = leave; }
