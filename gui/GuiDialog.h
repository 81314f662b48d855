// The Print dialog window: the printer (its name, or a choice of the server's printers), the paper-size choice,
// copies with collation and the pages to print, the panel's area and the Cancel and Print buttons, with the
// dialog's keys (Ctrl+Return prints, Escape cancels). What the buttons and choices do is the caller's.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/window.h>

#include "gui/GuiViewTree.h"
#include "host/HostJobOptions.h"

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

    /// Replaces the printer's name by a choice of `lines` (one per printer) showing `chosen`, without telling
    /// anyone; no lines keeps the name.
    void setPrinters(const std::vector<std::string>& lines, unsigned chosen);
    /// Makes the printer choice show printer `index` without telling anyone.
    void showPrinter(unsigned index);
    /// Offers `papers` from now on, showing `paper` (a keyword) when given; no one is told.
    void setPapers(std::vector<GuiPaper> papers, const std::optional<std::string>& paper);

    /// Shows `options` as the copies, collation and pages chosen.
    void setJobOptions(const HostJobOptions& options);
    /// The copies, collation and pages chosen; none when the pages typed are no page range, which the dialog
    /// then says below them, giving their field the focus.
    std::optional<HostJobOptions> jobOptions();
    /// Says `text` in the dialog's message line; "" takes the message away.
    void showMessage(const std::string& text);
    const std::string& message() const { return message_; }

    /// Makes the paper choice show `keyword` without telling anyone; an unknown or absent keyword shows none.
    void showPaper(const std::optional<std::string>& keyword);
    /// A person chooses the paper `keyword` in the paper choice; false when it is not offered.
    bool choosePaper(const std::string& keyword);
    /// The paper choice widget and the buttons, for the keyboard and the tests.
    Gtk::DropDown& paperChoice() { return paperChoice_; }
    Gtk::DropDown& printerChoice() { return printerChoice_; }
    Gtk::SpinButton& copiesField() { return copies_; }
    Gtk::CheckButton& collateBox() { return collate_; }
    Gtk::CheckButton& allPagesButton() { return allPages_; }
    Gtk::CheckButton& somePagesButton() { return somePages_; }
    Gtk::Entry& pagesField() { return pages_; }
    Gtk::Button& printButton() { return print_; }
    Gtk::Button& cancelButton() { return cancel_; }

    std::function<void()> onPrint;                            ///< Print pressed (button, Ctrl+Return)
    std::function<void()> onCancel;                           ///< Cancel pressed (button, Escape, closing)
    std::function<void(const std::string& keyword)> onPaper;  ///< a person chose a paper
    std::function<void(unsigned index)> onPrinter;            ///< a person chose printer `index` of the lines
    std::function<void()> onPanelResize;                      ///< the panel's size changed (already laid out)

private:
    Gtk::Window window_;
    Gtk::Box content_{Gtk::Orientation::VERTICAL, 8};
    Gtk::Label printerTitle_, printerName_, paperTitle_, copiesTitle_, messageLine_;
    Gtk::DropDown printerChoice_, paperChoice_;
    Glib::RefPtr<Gtk::StringList> printerTexts_;
    Gtk::SpinButton copies_;
    Gtk::CheckButton collate_, allPages_, somePages_;
    Gtk::Entry pages_;
    std::string message_;  ///< what the message line says; "" when it is hidden
    Glib::RefPtr<Gtk::StringList> paperTexts_;
    std::vector<GuiPaper> papers_;
    Gtk::Box panelArea_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Separator panelEnd_;  ///< the line between the panel and the buttons, shown with a panel only
    Gtk::Box buttons_{Gtk::Orientation::HORIZONTAL, 8};
    Gtk::Button cancel_, print_;
    std::unique_ptr<GuiViewTree> panel_;
    bool following_ = false;          ///< the paper or printer choice is being set to follow the host
    sigc::connection printerChange_;  ///< a person's printer choice on its way to the caller, while pending
    sigc::connection fitCheck_;       ///< the check that the window took the panel's new size, while pending
    sigc::connection paperChange_;    ///< a person's paper choice on its way to the host, while pending
};
