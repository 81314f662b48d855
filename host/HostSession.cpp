// One Print dialog session (HostSession.h): the inputs opened, the bundle loaded, the script's lines read and run
// through the script runner, the settings written at the end; and `pdehost run`, which runs one session headless.
#include "host/HostSession.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <ostream>

#include "host/HostBundleLoader.h"
#include "host/HostInputs.h"
#include "host/HostQueuePPD.h"
#include "host/HostScriptRunner.h"
#include "host/HostSubmit.h"
#include "platform/AddressBook.h"
#include "platform/FileAccess.h"
#include "platform/NSApplication.h"
#include "platform/PDEPlugIn.h"
#include "platform/PMPrintSettings.h"

namespace {

/// Reads script lines from a stream, skipping comments and empty lines and dropping a line end's "\r".
class StreamLineSource : public HostLineSource {
public:
    explicit StreamLineSource(std::istream& in) : in_(in) {}
    std::optional<HostScriptLine> next() override {
        std::string text;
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

}  // namespace

struct HostSession::State {
    HostRunOptions options;
    std::ostream* err = nullptr;
    std::unique_ptr<HostQueuePPD> queuePPD;  ///< the PPD fetched for --queue without --ppd; none otherwise
    HostInputs inputs;
    std::vector<std::unique_ptr<HostPPD>> leftPPDs;  ///< the PPDs of printers left, kept to the session's end
    HostLoadedPlugIn loaded;
    std::ifstream scriptFile;
    std::unique_ptr<StreamLineSource> lines;
    std::unique_ptr<HostLineWriter> output;
    std::shared_ptr<PrintDialogHost> host;
    std::unique_ptr<HostScriptRunner> runner;
    std::shared_ptr<HostPresenter> presenter;
};

HostSession::HostSession(std::unique_ptr<State> state) : state_(std::move(state)) {}

HostSession::~HostSession() {
    if (!state_) return;
    if (state_->runner) state_->runner->destroyPanel();
    if (state_->presenter && NSApplication::sharedApplication().presenter() == state_->presenter)
        NSApplication::sharedApplication().setPresenter(nullptr);
}

std::unique_ptr<HostSession> HostSession::open(const HostRunOptions& options, std::istream& script, std::ostream& out,
                                               std::ostream& err, int* failedStatus) {
    if (failedStatus) *failedStatus = 1;
    // A queue the server does not have is refused before anything runs: no other queue takes its place.
    if (std::string refused = options.queue ? HostQueueRefusal(*options.queue) : ""; !refused.empty()) {
        err << HostProgramName() << ": " << refused << "\n";
        if (failedStatus) *failedStatus = kHostSubmitFailedStatus;
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->options = options;
    state->err = &err;
    std::string ppdPath = options.ppdPath;
    if (options.queue && !options.ppdGiven) {
        // The queue's own PPD describes the printer the job goes to.
        std::string error;
        state->queuePPD = HostQueuePPD::fetch(*options.queue, &error);
        if (!state->queuePPD) {
            err << HostProgramName() << ": " << error << "\n";
            return nullptr;
        }
        ppdPath = state->queuePPD->path();
        state->options.ppdPath = ppdPath;
    }
    std::optional<HostInputs> inputs = HostOpenInputs(ppdPath, options.settingsPath, err);
    if (!inputs) return nullptr;
    // An --out that can never be written (a FIFO, a device, a folder) is refused before the dialog runs.
    if (std::string target, refused; options.outPath && !FileAccess::resolveOutput(*options.outPath, target, refused)) {
        err << HostProgramName() << ": cannot write the print settings: " << refused << "\n";
        return nullptr;
    }
    state->inputs = std::move(*inputs);
    std::string error;
    state->loaded = HostLoadPlugIn(options.bundlePath, &error);
    if (!state->loaded.plugIn) {
        err << HostProgramName() << ": cannot load the bundle: " << error << "\n";
        return nullptr;
    }
    std::istream* in = &script;
    if (options.scriptPath && *options.scriptPath != "-") {
        // A folder opens as a stream that reads nothing, so it is refused by its kind first.
        std::error_code kind;
        const bool folder = std::filesystem::is_directory(*options.scriptPath, kind);
        if (!folder) state->scriptFile.open(*options.scriptPath);
        const int reason = folder ? EISDIR : errno;
        if (folder || !state->scriptFile) {
            err << HostProgramName() << ": cannot read the script: " << *options.scriptPath << ": "
                << FileAccess::systemReason(reason) << "\n";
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
    if (options.region) ABAddressBook::setDialingRegion(*options.region == "none" ? "" : *options.region);

    state->output = std::make_unique<HostLineWriter>(out);
    state->host = std::make_shared<PrintDialogHost>(state->inputs.ppd.get(), state->inputs.settings,
                                                    options.capabilities, state->output.get());
    if (options.paper && !state->host->setPaperFromPPD(*options.paper)) {
        err << HostProgramName() << ": " << options.ppdPath << ": has no page size " << *options.paper << "\n";
        return nullptr;
    }
    state->lines = std::make_unique<StreamLineSource>(*in);
    state->runner = std::make_unique<HostScriptRunner>(*state->output, state->host, state->loaded.plugIn,
                                                       *state->inputs.ppd, state->loaded.bundle, err);
    state->runner->setContactsStartMessage(contactsMessage);
    if (options.queue) state->runner->setSubmission(*options.queue, options.documentPath.value_or(""), options.job);
    return std::unique_ptr<HostSession>(new HostSession(std::move(state)));
}

HostLineSource& HostSession::scriptLines() { return *state_->lines; }

void HostSession::runLine(const HostScriptLine& line, const std::shared_ptr<NSWindow>& modal) {
    state_->runner->runLine(line, modal);
}

void HostSession::runLines(HostLineSource& lines) {
    while (auto line = lines.next()) runLine(*line, nullptr);
}

void HostSession::setFace(HostFace* face) { state_->runner->setFace(face); }

void HostSession::usePresenter(const std::shared_ptr<HostPresenter>& presenter, HostLineSource& lines) {
    state_->presenter = presenter;
    if (!presenter) {
        NSApplication::sharedApplication().setPresenter(nullptr);
        return;
    }
    presenter->setLineSource(&lines);
    presenter->setModalHandler(
        [this](const HostScriptLine& line, const std::shared_ptr<NSWindow>& window) { runLine(line, window); });
    NSApplication::sharedApplication().setPresenter(presenter);
}

bool HostSession::changePrinter(const std::string& ppdPath, const std::optional<std::string>& queue,
                                std::string* error) {
    std::string why;
    std::unique_ptr<HostPPD> ppd = HostPPD::open(ppdPath, &why);
    if (!ppd) {
        if (error) *error = "cannot read the PPD: " + why;
        return false;
    }
    // The panel of the printer left saves its values into the job's settings and goes; the next one opens on
    // the same settings.
    if (auto panel = state_->runner->panel()) {
        std::shared_ptr<NSError> ignored;
        panel->saveValuesAndReturnError(&ignored);
    }
    state_->runner->destroyPanel();
    auto host = std::make_shared<PrintDialogHost>(ppd.get(), state_->host->jobSettings(), state_->options.capabilities,
                                                  state_->output.get());
    host->setChoiceMode(state_->host->choiceMode());
    state_->runner->setPrinter(host, *ppd);
    state_->host = host;
    // The panel let go may still be held by what it registered; its PPD stays readable until the session ends.
    state_->leftPPDs.push_back(std::move(state_->inputs.ppd));
    state_->inputs.ppd = std::move(ppd);
    state_->options.ppdPath = ppdPath;
    state_->options.queue = queue;
    state_->runner->setQueue(queue);
    return true;
}

PrintDialogHost& HostSession::host() { return *state_->host; }
HostPPD& HostSession::ppd() { return *state_->inputs.ppd; }
HostLineWriter& HostSession::output() { return *state_->output; }
const HostRunOptions& HostSession::options() const { return state_->options; }
std::shared_ptr<PDEPanel> HostSession::panel() const { return state_->runner->panel(); }

int HostSession::finish(bool writeSettings) {
    state_->runner->destroyPanel();
    state_->runner->setFace(nullptr);
    if (state_->presenter && NSApplication::sharedApplication().presenter() == state_->presenter)
        NSApplication::sharedApplication().setPresenter(nullptr);
    state_->presenter.reset();
    int status = state_->runner->resourceFailed() ? 1
                 : state_->runner->submitFailed() ? kHostSubmitFailedStatus
                 : state_->output->failed()       ? 2
                                                  : 0;
    const auto& outPath = state_->options.outPath;
    if (writeSettings && outPath) {
        PMFileResult written = PMPrintSettingsWriteFile(state_->host->jobSettings(), *outPath);
        if (!written.ok) {
            *state_->err << HostProgramName() << ": cannot write the print settings: "
                         << (written.message.empty() ? *outPath : written.message) << "\n";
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

int HostRunScript(const HostRunOptions& options, std::istream& script, std::ostream& out, std::ostream& err) {
    int failed = 1;
    std::unique_ptr<HostSession> session = HostSession::open(options, script, out, err, &failed);
    if (!session) return failed;
    auto presenter = std::make_shared<HostPresenter>(session->output());
    session->usePresenter(presenter, session->scriptLines());
    session->runLines(session->scriptLines());
    const int status = session->finish();
    // Freeing a large PPD's records is work the person waits for at the dialog's end; a process that ends now
    // leaves them to the exit.
    if (runLeavesSessionToExit) sessionLeftToExit = session.release();
    return status;
}

void HostSetRunLeavesSessionToExit(bool leave) { runLeavesSessionToExit = leave; }
