// The interpreter of pdehost's scripts: one command per line driving the panel the way a person and the print
// dialog would, each answered by one JSON line. The runner and its verb table live in HostScriptRunner.cpp; the
// verbs, grouped as the table groups them, in HostDialogVerbs.cpp (the dialog's calls of the panel),
// HostPersonVerbs.cpp (what a person does), HostPickerVerbs.cpp (the address-book picker) and
// HostPrintPathVerbs.cpp (the rest of the print path).
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "host/HostCallback.h"
#include "host/HostFace.h"
#include "host/HostJobOptions.h"
#include "host/HostLineWriter.h"
#include "host/HostPPD.h"
#include "host/HostPresenter.h"
#include "host/HostState.h"
#include "platform/NSObject.h"
#include "platform/PDEPlugIn.h"

class ABPeoplePickerView;
class NSBundle;
class NSTextField;
class NSWindow;

class HostScriptRunner {
public:
    /// A script line split at its first blank: the verb and, when there was a blank, the rest as it stands.
    struct Command {
        int line = 0;
        std::string verb;
        std::optional<std::string> rest;

        /// The rest split at every blank; no rest gives no words.
        std::vector<std::string> words() const;
        /// The first word of the rest and what follows its blank (empty when nothing follows).
        std::pair<std::string, std::string> wordAndText() const;
    };

    HostScriptRunner(HostLineWriter& out, std::shared_ptr<PrintDialogHost> host, std::shared_ptr<PDEPlugIn> plugIn,
                     HostPPD& ppd, std::shared_ptr<NSBundle> bundle, std::ostream& err)
        : out_(out),
          host_(std::move(host)),
          plugIn_(std::move(plugIn)),
          ppd_(&ppd),
          bundle_(std::move(bundle)),
          err_(err) {}

    /// Whether a resource of the bundle could not be read during the session.
    bool resourceFailed() const { return resourceFailed_; }
    /// What was said at start about the contacts file given with --contacts ("" when it could be opened).
    void setContactsStartMessage(const std::string& message) { contactsStartMessage_ = message; }
    /// Submits every job that may print to `queue`, with `document` (empty: the sample page) and the copies and
    /// pages of `job`.
    void setSubmission(const std::string& queue, const std::string& document, const HostJobOptions& job = {}) {
        queue_ = queue;
        document_ = document;
        job_ = job;
    }
    /// Submits jobs that may print to `queue` from now on (none: nothing is submitted), as before otherwise.
    void setQueue(const std::optional<std::string>& queue) { queue_ = queue; }
    /// Makes the panels it opens from now on talk to `host` over `ppd` (the dialog's printer changed); the panel
    /// shown must have been let go first.
    void setPrinter(std::shared_ptr<PrintDialogHost> host, HostPPD& ppd) {
        host_ = std::move(host);
        ppd_ = &ppd;
    }
    /// Whether a submission failed during the session.
    bool submitFailed() const { return submitFailed_; }
    /// Makes `face` the way a person's acts reach the panel; none gives the headless face.
    void setFace(HostFace* face) { face_ = face ? face : &headless_; }
    /// The panel the dialog drives now, or empty.
    std::shared_ptr<PDEPanel> panel() const { return panel_; }

    /// Runs one line; `modal` is the modal window when the line comes from inside a modal run.
    void runLine(const HostScriptLine& line, const std::shared_ptr<NSWindow>& modal);

    /// Lets the panel go, as the dialog does when it closes.
    void destroyPanel();

    /// When a verb may run.
    enum class When {
        Dialog,   ///< in the dialog, not while the address-book picker runs modally
        Picker,   ///< only while the address-book picker runs modally
        Anytime,  ///< in the dialog and inside the picker
    };
    /// What a verb needs before it runs.
    enum class Needs {
        Nothing,
        Panel,  ///< a panel made by open
        View,   ///< a panel whose view was asked for
    };
    /// One verb of the script language; the table of them drives dispatch, usage errors and --help.
    struct Verb {
        const char* verb;
        const char* arguments;  ///< the argument forms, " | " between alternatives; "" when it takes none
        When when;
        Needs needs;
        void (HostScriptRunner::*handler)(const Command&);
        const char* help;  ///< one line for --help
    };

    /// Every verb, in the order --help lists them.
    static const std::vector<Verb>& verbs();

    /// The verb's row; none for an unknown verb.
    static const Verb* findVerb(const std::string& verb);

private:
    void dispatch(const Command& c, const std::shared_ptr<NSWindow>& modal);

    // ---- checks shared by the commands (HostScriptRunner.cpp) ----

    /// The line split into its verb and the rest.
    static Command parseCommand(const HostScriptLine& line);
    /// A whole word as a count or index; none for anything else (a sign, a blank, a negative number).
    static std::optional<long> parseIndex(const std::string& word);
    /// A whole word as a finite number not below zero; none for anything else.
    static std::optional<double> parseNumber(const std::string& word);
    /// The start of the answer line of `verb`: {"cmd":VERB}.
    static HostJSON answer(const std::string& verb);
    /// The usage forms of `verb` as its row gives them: "paper NAME | paper W H [NAME]".
    static std::string usageForms(const Verb& row);
    /// Whether the command may run: its arguments are `argumentsOk` (else a usage error naming the verb's forms)
    /// and what its row needs is there (else an error telling what is missing).
    bool accepted(const Command& c, bool argumentsOk);
    /// The panel's object under `key` as class T; "not available" when the panel has no such control.
    template <class T>
    std::shared_ptr<T> control(const Command& c, const std::string& key) {
        KVValue v = panel_->valueForKey(key);
        auto object = std::get_if<id>(&v);
        auto typed = object ? std::dynamic_pointer_cast<T>(*object) : nullptr;
        if (!typed) out_.notAvailable(c.verb);
        return typed;
    }
    void taken(const std::string& verb, bool wasTaken);
    std::shared_ptr<NSTextField> field(const Command& c, const std::string& which);
    /// The picker's controller, read from the panel by key; empty when there is none.
    id pickerController();
    /// Writes the answer line of `verb` with its "result".
    void answerResult(const std::string& verb, const HostJSON& result);

    // ---- the dialog's calls of the panel (HostDialogVerbs.cpp) ----

    void cmdOpen(const Command& c);
    void cmdView(const Command&);
    void cmdShow(const Command&);
    void cmdHide(const Command&);
    void cmdName(const Command&);
    void cmdKind(const Command&);
    void cmdOptions(const Command&);
    void cmdSummary(const Command&);
    void cmdDestroy(const Command&);
    void cmdSave(const Command&);
    void cmdRestore(const Command&);
    void cmdPrint(const Command&);

    // ---- what the person does (HostPersonVerbs.cpp) ----

    void cmdOutput(const Command& c);
    void cmdType(const Command& c);
    void cmdPaste(const Command& c);
    void cmdErase(const Command& c);
    void cmdAdd(const Command& c);
    void cmdSelect(const Command& c);
    void cmdDelete(const Command& c);
    void cmdClickList(const Command& c);
    void cmdDialRestrict(const Command& c);
    void cmdAddressBook(const Command& c);
    /// Says once, on stderr, what could not be read of the shared address book, once it is read (a book still
    /// being read is said when a later line finds it read; a file said to be unreadable at start is not said
    /// again).
    void reportContacts();

    // ---- the address-book picker, while its window runs modally (HostPickerVerbs.cpp) ----

    /// The people picker of the open picker window, or empty.
    std::shared_ptr<ABPeoplePickerView> peoplePicker();
    void cmdSearch(const Command& c);
    void cmdPick(const Command& c);
    void cmdTo(const Command&);
    void cmdClose(const Command&);

    // ---- the rest of the print path (HostPrintPathVerbs.cpp) ----

    void cmdPaper(const Command& c);
    void cmdHost(const Command& c);
    void cmdMark(const Command& c);
    void cmdSet(const Command& c);
    void cmdState(const Command&);
    void cmdSettings(const Command&);

    HostLineWriter& out_;
    std::shared_ptr<PrintDialogHost> host_;
    std::shared_ptr<PDEPlugIn> plugIn_;
    HostPPD* ppd_;
    std::shared_ptr<NSBundle> bundle_;
    std::ostream& err_;
    bool resourceFailed_ = false;
    bool contactsReported_ = false;
    std::optional<std::string> queue_;  ///< where jobs that may print go; none: nothing is submitted
    std::string document_;              ///< the document submitted; empty: the sample page
    HostJobOptions job_;                ///< the copies and pages submitted
    bool submitFailed_ = false;
    std::string contactsStartMessage_;
    PDEPanelList panels_;
    std::shared_ptr<PDEPanel> panel_;
    std::shared_ptr<NSWindow> window_;
    bool viewLoaded_ = false;
    std::weak_ptr<NSWindow> modal_;
    HostStateReader state_;
    HostFace headless_;
    HostFace* face_ = &headless_;
};
