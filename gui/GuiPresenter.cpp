// Alerts and modal runs of the window, in nested main loops.
#include "gui/GuiPresenter.h"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/shortcutcontroller.h>

#include "gui/GuiBookReader.h"
#include "gui/GuiDialog.h"
#include "gui/GuiIdentity.h"
#include "gui/GuiScreenshot.h"
#include "platform/NSApplication.h"
#include "platform/NSWindow.h"

GuiModalWindow::GuiModalWindow(const std::shared_ptr<NSWindow>& model, Gtk::Window& parent) : model_(model) {
    window_.set_title(model ? model->title() : "");
    GuiClaimWindowClass(window_);
    window_.set_transient_for(parent);
    window_.set_modal(true);
    window_.set_resizable(false);
    tree_ = std::make_unique<GuiViewTree>(model ? model->contentView() : nullptr);
    if (tree_->widget()) window_.set_child(*tree_->widget());
    // Escape, as in the dialog, closes the window.
    auto keys = Gtk::ShortcutController::create();
    keys->add_shortcut(
        Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string("Escape"),
                              Gtk::CallbackAction::create([this](Gtk::Widget&, const Glib::VariantBase&) {
                                  window_.close();
                                  return true;
                              })));
    window_.add_controller(keys);
    // Closing the window closes the model window, whose delegate ends the modal run.
    window_.signal_close_request().connect(
        [this] {
            if (auto m = model_.lock()) m->close();
            return true;
        },
        false);
    if (model) {
        title_ = model->observeChanges([this](const NSChange& change) {
            if (change.property != NSProperty::title) return;
            if (auto m = model_.lock()) window_.set_title(m->title());
        });
    }
}

GuiModalWindow::~GuiModalWindow() {
    title_.reset();
    window_.unset_child();
    tree_.reset();
}

GuiPresenter::GuiPresenter(HostLineWriter& out, GuiDialog& dialog, bool scripted)
    : HostPresenter(out), dialog_(dialog), scripted_(scripted) {}

GuiPresenter::~GuiPresenter() = default;

Gtk::Window& GuiPresenter::topmost() {
    if (alert_) return *alert_;
    if (!modal_.empty()) return modal_.back()->window();
    return dialog_.window();
}

int GuiPresenter::runCriticalAlert(const NSAlertShown& shown) {
    HostPresenter::runCriticalAlert(shown);
    Gtk::Window& parent = topmost();
    Gtk::MessageDialog alert(parent, shown.title, false, Gtk::MessageType::WARNING, Gtk::ButtonsType::NONE, true);
    alert.set_title(shown.title);
    GuiClaimWindowClass(alert);
    alert.set_secondary_text(shown.message, false);
    alert.add_button(shown.defaultButton, Gtk::ResponseType::OK);
    alert.set_default_response(Gtk::ResponseType::OK);
    alert.set_hide_on_close(true);
    auto loop = Glib::MainLoop::create(true);
    alert.signal_response().connect([&](int) {
        alert.hide();
        if (loop->is_running()) loop->quit();
    });
    alert_ = &alert;
    alert.present();
    if (scripted_) {
        // Answered from inside the nested loop once the alert has been drawn, as a person would press OK.
        Glib::signal_idle().connect_once([&] {
            GuiWaitForFrame(alert);
            if (scriptAtEnd && scriptAtEnd() && onLastAlert) onLastAlert(alert);
            alert.response(Gtk::ResponseType::OK);
        });
    }
    if (alert.get_visible()) loop->run();
    alert_ = nullptr;
    return NSAlertDefaultReturn;
}

void GuiPresenter::runModal(const std::shared_ptr<NSWindow>& window) {
    if (!window) return;
    auto& app = NSApplication::sharedApplication();
    GuiModalWindow shown(window, topmost());
    if (onModalShown) onModalShown(shown);
    modal_.push_back(&shown);
    shown.window().present();
    if (scripted_) {
        GuiWaitForFrame(shown.window());
        // The script's lines act on the people, so they wait (drawn) for a book still being read.
        GuiBookReader::waitForSharedBook();
        HostPresenter::runModal(window);
    } else {
        auto loop = Glib::MainLoop::create(true);
        // The run ends when the window closes (its delegate ends the modal run) or the run is ended otherwise.
        NSObservation ending = window->observeChanges([&](const NSChange&) {
            if (app.modalWindow() != window && loop->is_running()) loop->quit();
        });
        if (app.modalWindow() == window) loop->run();
    }
    modal_.pop_back();
    shown.window().hide();
}
