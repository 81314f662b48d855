// One Print dialog session, the part both hosts share: the printer's PPD and the job's settings opened, the
// bundle loaded, the host callback, the script interpreter and the writing of the settings at the end. pdehost
// runs it headless; the window gives it its own face and presenter.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "host/HostCallback.h"
#include "host/HostPresenter.h"
#include "host/HostScript.h"

class HostFace;
class PDEPanel;

class HostSession {
public:
    /// Opens what `options` names: PPD, settings, bundle, script (from `script` unless options name a file),
    /// address book and paper. Answers go to `out`, messages to `err`. Returns nothing, with a message naming the
    /// file on `err`, when one of them cannot be read (the program then exits 1), or when the print server has
    /// no queue --queue names (HostQueueRefusal; the program then exits kHostSubmitFailedStatus). `*failedStatus`,
    /// when given, is set to that exit status when nothing opened.
    static std::unique_ptr<HostSession> open(const HostRunOptions& options, std::istream& script, std::ostream& out,
                                             std::ostream& err, int* failedStatus = nullptr);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    /// The script's lines, comments and empty lines left out.
    HostLineSource& scriptLines();
    /// Runs one script line; `modal` is the modal window when the line comes from inside a modal run.
    void runLine(const HostScriptLine& line, const std::shared_ptr<NSWindow>& modal = nullptr);
    /// Runs every line of `lines` at the top level (modal runs read theirs through the presenter).
    void runLines(HostLineSource& lines);

    /// Makes `face` the way a person's acts reach the panel (it must outlive the session's use of it); none
    /// restores the headless face.
    void setFace(HostFace* face);
    /// Installs `presenter` as the application's presenter, reading modal runs' lines from `lines` and running
    /// them through this session. The session removes it at finish().
    void usePresenter(const std::shared_ptr<HostPresenter>& presenter, HostLineSource& lines);

    /// The dialog's printer changes to the one `ppdPath` describes, whose jobs go to `queue` (none: nowhere): the
    /// panel shown saves its values and is let go, and a new host over the new PPD shares the job's settings; the
    /// caller then opens the new printer's panel. False, with the reason in `*error` and nothing changed, when
    /// the PPD cannot be read.
    bool changePrinter(const std::string& ppdPath, const std::optional<std::string>& queue, std::string* error);

    PrintDialogHost& host();
    HostPPD& ppd();
    HostLineWriter& output();
    const HostRunOptions& options() const;
    /// The panel the dialog drives now, or empty (none opened, or destroyed).
    std::shared_ptr<PDEPanel> panel() const;

    /// Ends the session as the dialog closes: lets the panel go, removes the presenter and, when `writeSettings`,
    /// writes the settings to --out. Returns 1 when a resource could not be read or --out cannot be written
    /// (message on err), 2 when a script line failed, 0 otherwise.
    int finish(bool writeSettings = true);

private:
    struct State;
    explicit HostSession(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
