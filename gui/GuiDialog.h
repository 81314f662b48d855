// The Print dialog window: the printer's name, the paper-size choice, the panel's area and the Cancel and Print
// buttons, with the dialog's keys (Ctrl+Return prints, Escape cancels). What the buttons do is the caller's.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/label.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/window.h>

#include "gui/GuiViewTree.h"

class NSView;

/// A page size the dialog offers: the PPD keyword and the text a person reads.
struct GuiPaper {
    std::string keyword;
    std::string text;
};

class GuiDialog {
public:
    /// A dialog for the printer named `printer` offering `papers`, with `paper` (a keyword) chosen when given.
    GuiDialog(const std::string& printer, std::vector<GuiPaper> papers, const std::optional<std::string>& paper);
    ~GuiDialog();

    Gtk::Window& window() { return window_; }

    /// Shows `view` as the panel (replacing the one shown); an absent view empties the panel's area.
    void showPanel(const std::shared_ptr<NSView>& view);
    /// The widgets of the panel shown, or nullptr.
    GuiViewTree* panelTree() { return panel_.get(); }

    /// Makes the paper choice show `keyword` without telling anyone; an unknown or absent keyword shows none.
    void showPaper(const std::optional<std::string>& keyword);
    /// A person chooses the paper `keyword` in the paper choice; false when it is not offered.
    bool choosePaper(const std::string& keyword);
    /// The paper choice widget and the buttons, for the keyboard and the tests.
    Gtk::DropDown& paperChoice() { return paperChoice_; }
    Gtk::Button& printButton() { return print_; }
    Gtk::Button& cancelButton() { return cancel_; }

    std::function<void()> onPrint;                            ///< Print pressed (button, Ctrl+Return)
    std::function<void()> onCancel;                           ///< Cancel pressed (button, Escape, closing)
    std::function<void(const std::string& keyword)> onPaper;  ///< a person chose a paper
    std::function<void()> onPanelResize;                      ///< the panel's size changed (already laid out)

private:
    Gtk::Window window_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 8};
    Gtk::Label printerTitle_, printerName_, paperTitle_;
    Gtk::DropDown paperChoice_;
    Glib::RefPtr<Gtk::StringList> paperTexts_;
    std::vector<GuiPaper> papers_;
    Gtk::Box panelArea_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Button cancel_, print_;
    std::unique_ptr<GuiViewTree> panel_;
    bool following_ = false;        ///< the paper choice is being set to follow the host
    sigc::connection fitCheck_;     ///< the check that the window took the panel's new size, while pending
    sigc::connection paperChange_;  ///< a person's paper choice on its way to the host, while pending
};
