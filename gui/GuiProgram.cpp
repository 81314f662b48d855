// The dialog program: options, the window around a host session, script pumping, Print and Cancel.
#include "gui/GuiProgram.h"

#include <cups/cups.h>
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/shortcutcontroller.h>
#include <gtkmm/window.h>

#include <glibmm/main.h>

#include <algorithm>
#include <future>
#include <iostream>
#include <istream>
#include <ostream>
#include <sstream>

#include "gui/GuiBookReader.h"
#include "gui/GuiDialog.h"
#include "gui/GuiFace.h"
#include "gui/GuiIdentity.h"
#include "gui/GuiPresenter.h"
#include "gui/GuiPrinters.h"
#include "gui/GuiScreenshot.h"
#include "gui/GuiText.h"
#include "host/HostCommands.h"
#include "host/HostOptions.h"
#include "host/HostQueuePPD.h"
#include "host/HostRegion.h"
#include "host/HostSession.h"
#include "host/HostSubmit.h"
#include "host/HostTextFilter.h"
#include "platform/FileAccess.h"
#include "platform/PDEPlugIn.h"

namespace {

/// What sendfax-dialog was asked to do.
struct GuiOptions {
    HostRunOptions run = HostDefaultRunOptions();
    std::optional<std::string> script;      ///< --script FILE or "-"; none: a person drives the window
    std::optional<std::string> screenshot;  ///< --screenshot FILE
    bool firstFrame = false;                ///< --first-frame: exit once the window has drawn
};

const HostOptionTable<GuiOptions>& optionTable() {
    static const HostOptionTable<GuiOptions> table = [] {
        HostOptionTable<GuiOptions> rows;
        for (const auto& row : HostRunOptionTable()) {
            auto apply = row.apply;
            rows.push_back({row.name, row.value, row.required, row.help,
                            [apply](GuiOptions& o, const std::string& v) { apply(o.run, v); }});
        }
        HostOptionTable<GuiOptions> own = {
            {"--script", "FILE", false, "drive the window with a pdehost script (\"-\": standard input)",
             [](GuiOptions& o, const std::string& v) { o.script = v; }},
            {"--screenshot", "FILE", false, "write a PNG of the topmost window (after the script) and exit",
             [](GuiOptions& o, const std::string& v) { o.screenshot = v; }},
            {"--first-frame", nullptr, false, "say {\"host\":\"first-frame\"} once the window has drawn, and exit",
             [](GuiOptions& o, const std::string&) { o.firstFrame = true; }},
        };
        rows.insert(rows.end(), own.begin(), own.end());
        return rows;
    }();
    return table;
}

/// The option a positional DOCUMENT stands for, when the host has it.
const HostOptionRow<GuiOptions>* documentOption() {
    for (const auto& row : optionTable())
        if (std::string(row.name) == "--document") return &row;
    return nullptr;
}

/// Script lines for the window: the main loop runs between two lines, and the session learns when the script
/// has no line left (one line is read ahead).
class PumpedLines : public HostLineSource {
public:
    explicit PumpedLines(HostLineSource& inner) : inner_(inner) {}
    std::optional<HostScriptLine> next() override {
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        if (!started_) {
            started_ = true;
            ahead_ = inner_.next();
        }
        std::optional<HostScriptLine> line = std::move(ahead_);
        ahead_ = line ? inner_.next() : std::nullopt;
        if (!line && onEnd) onEnd();
        return line;
    }
    /// Whether the line handed out last was the script's last one.
    bool atEnd() const { return started_ && !ahead_; }
    std::function<void()> onEnd;  ///< runs each time the script is found at its end

private:
    HostLineSource& inner_;
    std::optional<HostScriptLine> ahead_;
    bool started_ = false;
};

/// The printer a dialog without a PPD of its own opens on, with its PPD from the server.
struct FirstPrinter {
    std::string queue;                  ///< --queue's or the server's default queue; "" when there is neither
    std::unique_ptr<HostQueuePPD> ppd;  ///< its PPD; none when the server has no such queue or gives no PPD
    std::string refused;                ///< why the server refuses --queue's queue (HostQueueRefusal); "" if not
};

/// Fetches the PPD of `queue`, or of the server's default queue when `queue` is none; an empty answer when the
/// server has no default or gives no PPD, and the refusal when it has no queue `queue`. Runs on a thread of its
/// own (libcups keeps its connection per thread).
FirstPrinter fetchFirstPrinter(std::optional<std::string> queue) {
    FirstPrinter first;
    if (queue && !(first.refused = HostQueueRefusal(*queue)).empty()) return first;
    const char* fallback = queue ? nullptr : cupsGetDefault2(CUPS_HTTP_DEFAULT);
    first.queue = queue ? *queue : fallback ? fallback : "";
    if (!first.queue.empty()) first.ppd = HostQueuePPD::fetch(first.queue, nullptr);
    return first;
}

/// Says `refused` (why the server refuses --queue's queue) in a window of its own, with nothing behind it: no
/// printer is shown as if chosen. Returns once it is dismissed, or at once when `screenshot` is given, after
/// writing the window's PNG there; false when that could not be written, with the reason in `*error`.
bool showRefusedQueue(const std::string& refused, const std::optional<std::string>& screenshot, std::string* error) {
    Gtk::Window window;
    window.set_title(GuiText("Print"));
    GuiClaimWindowClass(window);
    Gtk::Box box(Gtk::Orientation::VERTICAL, 12);
    box.set_margin(18);
    Gtk::Label heading(GuiText("This printer cannot be used:")), reason(refused);
    heading.set_xalign(0);
    heading.add_css_class("heading");
    reason.set_xalign(0);
    reason.set_wrap(true);
    reason.set_max_width_chars(48);
    Gtk::Button dismiss(GuiText("_Cancel"), true);
    dismiss.set_halign(Gtk::Align::END);
    for (Gtk::Widget* widget : std::initializer_list<Gtk::Widget*>{&heading, &reason, &dismiss}) box.append(*widget);
    window.set_child(box);
    window.set_default_widget(dismiss);
    auto loop = Glib::MainLoop::create();
    dismiss.signal_clicked().connect([&] { window.close(); });
    // Escape dismisses it, as it does an alert.
    auto keys = Gtk::ShortcutController::create();
    keys->add_shortcut(Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("Escape"),
                                             Gtk::CallbackAction::create([&](Gtk::Widget&, const Glib::VariantBase&) {
                                                 window.close();
                                                 return true;
                                             })));
    window.add_controller(keys);
    window.signal_close_request().connect(
        [&] {
            if (loop->is_running()) loop->quit();
            return false;
        },
        false);
    window.present();
    dismiss.grab_focus();
    if (screenshot) return GuiCaptureWindow(window, *screenshot, error);
    loop->run();
    return true;
}

/// The window's run: the dialog, its presenter and face around one session.
class DialogRun {
public:
    /// The run of `session`; `printers` are the server's printers the person may choose from (none: the session's
    /// printer only, unless `listLater`: then they are listed once the window has drawn), `chosen` the one the
    /// session opened on, whose PPD `ppd` holds.
    DialogRun(HostSession& session, const GuiOptions& options, std::ostream& err, std::vector<GuiPrinter> printers,
              unsigned chosen, std::unique_ptr<HostQueuePPD> ppd, bool listLater)
        : session_(session),
          options_(options),
          err_(err),
          printers_(std::move(printers)),
          chosen_(chosen),
          queuePPD_(std::move(ppd)),
          listLater_(listLater),
          dialog_(session.ppd().nickname(), papers(session.ppd()), markedPaper(session.ppd())),
          presenter_(std::make_shared<GuiPresenter>(session.output(), dialog_, options.script.has_value())),
          face_(dialog_, *presenter_, [&session] { return session.panel(); }),
          lines_(session.scriptLines()) {
        face_.setHost(&session.host());
        session_.setFace(&face_);
        session_.usePresenter(presenter_, lines_);
        dialog_.onPaper = [this](const std::string& keyword) { face_.choosePaper(session_.host(), keyword); };
        dialog_.onPrint = [this] { print(); };
        dialog_.onCancel = [this] { end(kGuiExitCancelled, false); };
        dialog_.onPrinter = [this](unsigned index) { choosePrinter(index); };
        dialog_.setJobOptions(options.run.job);
        offerPrinters();
        lines_.onEnd = [this] { captureOnce(presenter_->topmost()); };
        presenter_->scriptAtEnd = [this] { return lines_.atEnd(); };
        presenter_->onLastAlert = [this](Gtk::Window& alert) { captureOnce(alert); };
    }

    int run() {
        // A person's dialog opens with its panel shown, as a Print dialog does: the host opens the panel and
        // shows it before the window appears. A printer the plug-in refuses has no panel to show: the dialog
        // then prints plainly.
        if (!options_.script) openPanel();
        dialog_.window().present();
        GuiWaitForFrame(dialog_.window());
        if (options_.firstFrame) {
            // Said on standard output at once, for whoever times the window's start.
            std::cout << "{\"host\":\"first-frame\"}" << std::endl;
            return session_.finish(false);
        }
        if (listLater_) listPrinters();
        if (options_.script) {
            session_.runLines(lines_);
            if (options_.screenshot) captureOnce(presenter_->topmost());
            int status = session_.finish(true);
            return captureFailed_ ? 1 : status;
        }
        if (options_.screenshot) {
            captureOnce(presenter_->topmost());
            int status = session_.finish(false);
            return captureFailed_ ? 1 : status;
        }
        loop_ = Glib::MainLoop::create();
        loop_->run();
        return status_;
    }

private:
    static std::vector<GuiPaper> papers(HostPPD& ppd) {
        std::vector<GuiPaper> out;
        for (const auto& choice : ppd.choices("PageSize")) out.push_back({choice.keyword, choice.text});
        return out;
    }
    static std::optional<std::string> markedPaper(HostPPD& ppd) {
        auto size = ppd.markedPageSize();
        return size ? std::optional<std::string>(size->name) : std::nullopt;
    }

    /// Lets the plug-in make its panel for the session's printer and, when it makes one, asks for its view and
    /// shows it.
    void openPanel() {
        session_.runLine(HostScriptLine{0, "open"});
        if (!session_.panel()) return;
        for (const char* verb : {"view", "show"}) session_.runLine(HostScriptLine{0, verb});
    }

    /// Lists the server's printers with the session's queue chosen; a queue the list lacks keeps its name only.
    void listPrinters() {
        listLater_ = false;
        const std::optional<std::string>& queue = session_.options().queue;
        printers_ = GuiListPrinters();
        auto at = std::find_if(printers_.begin(), printers_.end(),
                               [&](const GuiPrinter& p) { return queue && p.name == *queue; });
        if (at == printers_.end()) {
            printers_.clear();
            return;
        }
        chosen_ = static_cast<unsigned>(at - printers_.begin());
        offerPrinters();
    }

    /// Shows the printers of printers_ as the printer choice, when there are any.
    void offerPrinters() {
        if (printers_.empty()) return;
        std::vector<std::string> lines;
        for (const auto& printer : printers_) lines.push_back(GuiPrinterLine(printer));
        dialog_.setPrinters(lines, chosen_);
    }

    /// The person chose printer `index`: its PPD comes from the server, the panel shown saves its values and
    /// goes, and the new printer's panel opens (none for a printer the plug-in refuses). A printer whose PPD
    /// cannot be had is said in the dialog, which stays on the printer it had.
    void choosePrinter(unsigned index) {
        if (index >= printers_.size() || index == chosen_) return;
        std::string error;
        std::unique_ptr<HostQueuePPD> ppd = HostQueuePPD::fetch(printers_[index].name, &error);
        if (!ppd || !session_.changePrinter(ppd->path(), printers_[index].name, &error)) {
            err_ << "sendfax-dialog: " << error << "\n";
            dialog_.showMessage(GuiText("This printer cannot be used:") + " " + error);
            dialog_.showPrinter(chosen_);
            return;
        }
        dialog_.showMessage("");
        chosen_ = index;
        queuePPD_ = std::move(ppd);
        face_.setHost(&session_.host());
        dialog_.setPapers(papers(session_.ppd()), markedPaper(session_.ppd()));
        openPanel();
        // The window takes the new panel's size, also when it is smaller than the one before.
        GuiFitToContent(dialog_.window());
    }

    /// Writes the screenshot of `window` once; later calls do nothing.
    void captureOnce(Gtk::Window& window) {
        if (!options_.screenshot || captured_) return;
        captured_ = true;
        std::string error;
        if (!GuiCaptureWindow(window, *options_.screenshot, &error)) {
            err_ << "sendfax-dialog: " << error << "\n";
            captureFailed_ = true;
        }
    }

    /// The Print button: the panel saves (a refusal keeps the dialog open), the print gate decides (likewise),
    /// then the settings are written, the job is submitted to --queue when one is named, and the dialog closes.
    void print() {
        if (done_) return;
        // Pages that are no page range keep the dialog open, saying so.
        std::optional<HostJobOptions> job = dialog_.jobOptions();
        if (!job) return;
        if (auto panel = session_.panel()) {
            std::shared_ptr<NSError> error;
            if (!panel->saveValuesAndReturnError(&error)) return;
            if (!panel->shouldPrint()) return;
        }
        end(0, true);
        const HostRunOptions& run = session_.options();
        if (status_ != 0 || !run.queue) return;
        HostSubmitResult submitted =
            HostSubmitJob(*run.queue, run.documentPath.value_or(""), session_.host().jobSettings(), *job);
        if (submitted.job > 0) return;
        err_ << "sendfax-dialog: " << submitted.error << "\n";
        status_ = kHostSubmitFailedStatus;
    }

    void end(int status, bool writeSettings) {
        if (done_ || !loop_) return;
        done_ = true;
        int finished = session_.finish(writeSettings);
        status_ = finished != 0 ? finished : status;
        dialog_.window().hide();
        loop_->quit();
    }

    HostSession& session_;
    const GuiOptions& options_;
    std::ostream& err_;
    std::vector<GuiPrinter> printers_;        ///< the server's printers offered; empty: the session's own only
    unsigned chosen_ = 0;                     ///< the printer of printers_ the session is on
    std::unique_ptr<HostQueuePPD> queuePPD_;  ///< the chosen printer's PPD from the server, when it came from there
    bool listLater_ = false;                  ///< the server's printers are listed once the window has drawn
    GuiBookReader bookReader_;                ///< reads the picker's address book while the window stays drawn
    GuiDialog dialog_;
    std::shared_ptr<GuiPresenter> presenter_;
    GuiFace face_;
    PumpedLines lines_;
    Glib::RefPtr<Glib::MainLoop> loop_;
    bool done_ = false;
    int status_ = 0;
    bool captured_ = false;
    bool captureFailed_ = false;
};

}  // namespace

void GuiWriteUsage(std::ostream& out) {
    out << "usage: sendfax-dialog [OPTIONS] [DOCUMENT]\n"
           "       sendfax-dialog --help | --version\n"
           "\n";
    HostWriteWrapped(out,
                     "The Print dialog with the send-fax panel in a window. Without --script a person drives it; with "
                     "--script the window runs a pdehost script (see pdehost --help) and answers with the same JSON "
                     "lines.");
    if (documentOption()) out << "DOCUMENT is the same as --document DOCUMENT.\n";
    HostWriteWrapped(out,
                     "Without --ppd the dialog offers the printers of the print server (CUPS_SERVER), on --queue's or "
                     "the default one, and submits to the printer chosen.");
    out << "options (\"--\" ends them):\n";
    HostWriteOptionHelp(optionTable(), out);
    HostWriteWrapped(out,
                     "keys: Tab moves through the controls; Enter in a number field adds it; Ctrl+Return prints; "
                     "Escape cancels; Enter or Escape dismisses an alert.");
    HostWriteWrapped(
        out,
        "exit status: 0 done or printed, 1 a usage error, a file that could not be read or written or no "
        "display, 2 a script line failed, 3 cancelled, 4 the job could not be submitted to --queue or the server "
        "has no such queue");
}

std::vector<std::string> GuiOptionNames() {
    std::vector<std::string> names;
    for (const auto& row : optionTable()) names.push_back(row.name);
    return names;
}

int GuiMain(const std::vector<std::string>& args, std::istream& in, std::ostream& shownOut, std::ostream& shownErr) {
    // Every line written from here on is shown with its control characters escaped, as pdehost shows its own.
    HostEscapingStream out(shownOut);
    HostEscapingStream err(shownErr);
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            GuiWriteUsage(out);
            return 0;
        }
        if (a == "--version") {
            HostWriteVersion(out, "sendfax-dialog");
            return 0;
        }
    }
    GuiOptions options;
    std::string error;
    auto positional = [&options](const std::string& word, std::string* message) {
        const HostOptionRow<GuiOptions>* document = documentOption();
        if (!document) {
            *message = "unexpected argument " + word;
            return false;
        }
        // One job, one document: a second one is refused, not taken in the first one's place.
        if (options.run.documentPath) {
            *message = "unexpected argument " + word + ": the document is " + *options.run.documentPath;
            return false;
        }
        document->apply(options, word);
        return true;
    };
    std::optional<std::string>& region = options.run.region;
    if (!HostParseOptions(optionTable(), args, &options, positional, &error) ||
        !HostResolveJobOptions(&options.run, &error) ||
        (region && *region != "none" && !HostCheckRegion(*region, &*region, nullptr, &error))) {
        err << "sendfax-dialog: " << error << "\n";
        err << "Try 'sendfax-dialog --help' for more information.\n";
        return 1;
    }
    // A screenshot that can never be written (a FIFO, a device, a folder) is refused before the window opens.
    if (std::string target, refused;
        options.screenshot && !FileAccess::resolveOutput(*options.screenshot, target, refused)) {
        err << "sendfax-dialog: cannot write the screenshot: " << refused << "\n";
        return 1;
    }
    // Without a PPD of its own the dialog opens on --queue's or the server's default printer: its PPD is fetched
    // while the toolkit starts.
    std::future<FirstPrinter> firstPrinter;
    if (!options.run.ppdGiven) firstPrinter = std::async(std::launch::async, fetchFirstPrinter, options.run.queue);
    GuiSetUpIdentity();
    if (!gtk_init_check()) {
        err << "sendfax-dialog: cannot open a display (DISPLAY or WAYLAND_DISPLAY); pdehost run drives the panel "
               "without one\n";
        return 1;
    }
    Gtk::init_gtkmm_internals();
    GuiSetUpTexts();
    const bool fromServer = firstPrinter.valid();
    FirstPrinter first = fromServer ? firstPrinter.get() : FirstPrinter{};
    // With a PPD of its own the dialog asks about --queue's queue here; without, the fetch above asked.
    if (!fromServer && options.run.queue) first.refused = HostQueueRefusal(*options.run.queue);
    if (!first.refused.empty()) {
        // Nothing is submitted anywhere; a script's session ends as pdehost's does, a person's window says why
        // (a start that is timed, --first-frame, ends at once).
        err << "sendfax-dialog: " << first.refused << "\n";
        if (!options.script && !options.firstFrame && !showRefusedQueue(first.refused, options.screenshot, &error)) {
            err << "sendfax-dialog: " << error << "\n";
            return 1;
        }
        return kHostSubmitFailedStatus;
    }

    // A person's session answers no one: its lines go nowhere.
    std::ostringstream discarded;
    std::istringstream noScript;
    options.run.scriptPath = options.script;
    std::istream& script = options.script ? in : noScript;
    std::ostream& answers = options.script ? static_cast<std::ostream&>(out) : discarded;
    // Without a PPD of its own the dialog offers the server's printers, on the one named by --queue or else the
    // default one; it opens on the first of them whose PPD the server gives. A server without printers leaves the
    // dialog on its sample printer.
    // The window draws first on the named or default queue alone when its PPD can be had; the whole list follows.
    std::vector<GuiPrinter> printers;
    unsigned chosen = 0;
    std::unique_ptr<HostQueuePPD> ppd;
    bool listLater = false;
    if (fromServer) {
        if ((ppd = std::move(first.ppd))) {
            options.run.ppdPath = ppd->path();
            options.run.ppdGiven = true;
            options.run.queue = first.queue;
            listLater = true;
        } else {
            printers = GuiListPrinters();
        }
    }
    bool named = false;
    for (unsigned i = 0; i < printers.size(); ++i)
        if (options.run.queue && printers[i].name == *options.run.queue) {
            chosen = i;
            named = true;
        }
    // A queue named by --queue is the only one tried: no other printer takes its place.
    const auto candidates = static_cast<unsigned>(!options.run.queue ? printers.size() : named ? 1 : 0);
    for (unsigned tried = 0; tried < candidates && !ppd; ++tried) {
        unsigned i = (chosen + tried) % static_cast<unsigned>(printers.size());
        if ((ppd = HostQueuePPD::fetch(printers[i].name, &error))) {
            chosen = i;
            options.run.ppdPath = ppd->path();
            options.run.ppdGiven = true;
            options.run.queue = printers[i].name;
        } else {
            err << "sendfax-dialog: " << error << "\n";
        }
    }
    if (!ppd) printers.clear();
    int failed = 1;
    std::unique_ptr<HostSession> session = HostSession::open(options.run, script, answers, err, &failed);
    if (!session) return failed;
    DialogRun run(*session, options, err, std::move(printers), chosen, std::move(ppd), listLater);
    return run.run();
}
