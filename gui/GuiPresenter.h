// The window's presenter: the panel's alerts as modal message dialogs and the address-book picker as a modal
// window of its own, transient for the dialog, each in a nested main loop (GTK 4.8 has no blocking run). In a
// scripted session the alert lines are written as pdehost writes them, each alert is shown and answered with its
// only button once drawn, and modal windows run on the script's next lines.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtkmm/window.h>

#include "gui/GuiViewTree.h"
#include "host/HostPresenter.h"
#include "platform/NSObservable.h"

class GuiDialog;
class NSWindow;

/// A model window (the picker's) shown as a window of its own while it runs modally.
class GuiModalWindow {
public:
    GuiModalWindow(const std::shared_ptr<NSWindow>& model, Gtk::Window& parent);
    ~GuiModalWindow();
    Gtk::Window& window() { return window_; }
    GuiViewTree& tree() { return *tree_; }
    std::shared_ptr<NSWindow> model() const { return model_.lock(); }

private:
    std::weak_ptr<NSWindow> model_;
    Gtk::Window window_;
    std::unique_ptr<GuiViewTree> tree_;
    NSObservation title_;
};

class GuiPresenter : public HostPresenter {
public:
    /// A presenter for `dialog`; `scripted` says whether script lines answer the alerts and run modal windows.
    GuiPresenter(HostLineWriter& out, GuiDialog& dialog, bool scripted);
    ~GuiPresenter() override;

    int runCriticalAlert(const NSAlertShown& alert) override;
    void runModal(const std::shared_ptr<NSWindow>& window) override;

    /// The model windows running modally now, the innermost last.
    const std::vector<GuiModalWindow*>& modalWindows() const { return modal_; }
    /// The window on top: the alert shown, else the innermost modal window, else the dialog.
    Gtk::Window& topmost();

    /// Scripted: asked while an alert is shown whether the script has no line left; then `onLastAlert` runs with
    /// the alert still up (to capture it) before it is answered.
    std::function<bool()> scriptAtEnd;
    std::function<void(Gtk::Window&)> onLastAlert;
    /// Runs once a modal window is built, before it shows.
    std::function<void(GuiModalWindow&)> onModalShown;

private:
    GuiDialog& dialog_;
    bool scripted_;
    std::vector<GuiModalWindow*> modal_;
    Gtk::Window* alert_ = nullptr;
};
