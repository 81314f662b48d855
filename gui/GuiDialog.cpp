// The Print dialog window and its keys.
#include "gui/GuiDialog.h"

#include <glibmm/main.h>
#include <gtkmm/grid.h>
#include <gtkmm/separator.h>
#include <gtkmm/shortcutcontroller.h>

#include "gui/GuiIdentity.h"
#include "gui/GuiScreenshot.h"
#include "gui/GuiStyle.h"
#include "gui/GuiText.h"

namespace {

/// A shortcut that runs `action` on `trigger` ("<Control>Return").
Glib::RefPtr<Gtk::Shortcut> shortcut(const char* trigger, std::function<void()> action) {
    return Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(trigger),
                                 Gtk::CallbackAction::create([action](Gtk::Widget&, const Glib::VariantBase&) {
                                     action();
                                     // True marks the key as handled, so GTK offers it to no other
                                     // shortcut or widget.
                                     return true;
                                 }));
}
}  // namespace

GuiDialog::GuiDialog(const std::string& printer, std::vector<GuiPaper> papers, const std::optional<std::string>& paper)
    : printerTexts_(Gtk::StringList::create({})), paperTexts_(Gtk::StringList::create({})), papers_(std::move(papers)) {
    GuiInstallStylesheet();
    window_.set_title(GuiText("Print"));
    GuiClaimWindowClass(window_);
    // The window may grow; the panel keeps its size and its place at the top left of its area.
    window_.set_resizable(true);

    auto grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(6);
    grid->set_column_spacing(12);
    printerTitle_.set_text(GuiText("Printer:"));
    printerTitle_.set_xalign(1);
    printerName_.set_text(printer);
    printerName_.set_xalign(0);
    printerName_.set_selectable(false);
    GuiNameWidget(printerName_, GuiWithoutMnemonic(GuiText("Printer:")) + " " + printer);
    printerChoice_.set_model(printerTexts_);
    printerChoice_.set_halign(Gtk::Align::START);
    printerChoice_.set_visible(false);
    printerTitle_.set_mnemonic_widget(printerChoice_);
    paperTitle_.set_text(GuiText("Paper Size:"));
    paperTitle_.set_xalign(1);
    paperTitle_.set_mnemonic_widget(paperChoice_);
    paperChoice_.set_model(paperTexts_);
    paperChoice_.set_hexpand(false);
    paperChoice_.set_halign(Gtk::Align::START);
    // setPapers takes its list by value, so it gets a copy of papers_ and moves that back into the
    // member. The selection handler is connected further down, so this first choice reaches
    // nobody.
    setPapers(papers_, paper);

    // Copies and pages, as a print dialog's General section offers them.
    copiesTitle_.set_text_with_mnemonic(GuiText("Copie_s:"));
    copiesTitle_.set_xalign(1);
    copiesTitle_.set_mnemonic_widget(copies_);
    copies_.set_range(1, kHostMaxCopies);
    copies_.set_increments(1, 10);
    copies_.set_digits(0);
    copies_.set_numeric(true);
    copies_.set_value(1);
    collate_.set_label(GuiText("C_ollate"));
    collate_.set_use_underline(true);
    collate_.set_active(true);
    collate_.set_sensitive(false);
    // Collation can be changed from two copies on: 1 greys the box, 2 enables it. The tick itself
    // stays as it was, so jobOptions reports it even for a single copy.
    copies_.signal_value_changed().connect([this] { collate_.set_sensitive(copies_.get_value_as_int() > 1); });
    auto copiesRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    copiesRow->append(copies_);
    copiesRow->append(collate_);
    allPages_.set_label(GuiText("_All Pages"));
    allPages_.set_use_underline(true);
    somePages_.set_label(GuiText("Pag_es:"));
    somePages_.set_use_underline(true);
    // Grouping the two check buttons makes them radio buttons: switching one on switches the other
    // off.
    somePages_.set_group(allPages_);
    allPages_.set_active(true);
    GuiNameWidget(pages_, GuiWithoutMnemonic(GuiText("Pag_es:")));
    pages_.set_placeholder_text("1-3,5");
    pages_.set_width_chars(12);
    pages_.signal_changed().connect([this] {
        // Typing a range chooses the pages button by itself. Emptying the field leaves the buttons
        // alone, and so does setJobOptions, which sets the text under following_ and then picks
        // the button itself.
        if (!following_ && !pages_.get_text().empty()) somePages_.set_active(true);
        // A complaint from jobOptions is about the old text, so a change of the text takes it
        // away.
        showMessage("");
    });
    // An entry hands Enter to the window's default button only when told to, which is not done
    // here, so Enter in this field is wired to printing directly.
    pages_.signal_activate().connect([this] {
        if (onPrint) onPrint();
    });
    // Choosing some pages goes on to typing them.
    somePages_.signal_toggled().connect([this] {
        if (!following_ && somePages_.get_active() && !pages_.has_focus()) pages_.grab_focus();
    });
    auto pagesRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    pagesRow->append(somePages_);
    pagesRow->append(pages_);
    messageLine_.set_xalign(0);
    messageLine_.set_wrap(true);
    messageLine_.set_max_width_chars(48);
    messageLine_.add_css_class("error");
    messageLine_.set_visible(false);

    grid->attach(printerTitle_, 0, 0);
    grid->attach(printerName_, 1, 0);
    // The name and the choice share one grid cell. Only one of them is visible at a time;
    // setPrinters swaps them.
    grid->attach(printerChoice_, 1, 0);
    grid->attach(paperTitle_, 0, 1);
    grid->attach(paperChoice_, 1, 1);
    grid->attach(copiesTitle_, 0, 2);
    grid->attach(*copiesRow, 1, 2);
    grid->attach(allPages_, 1, 3);
    grid->attach(*pagesRow, 1, 4);
    grid->attach(messageLine_, 1, 5);
    paperChoice_.property_selected().signal_changed().connect([this] {
        // showPaper and setPapers move the selection with following_ set, and the signal arrives
        // while they do so. Stopping here keeps the host's own changes from coming back to it as a
        // person's choice.
        if (following_) return;
        guint index = paperChoice_.get_selected();
        // With nothing selected the index is GTK_INVALID_LIST_POSITION, the largest guint, so the
        // bounds check drops that case too.
        if (index < papers_.size() && onPaper) {
            // The keyword is copied now because setPapers may replace papers_ before the idle
            // handler runs, and the index would then mean another paper.
            std::string keyword = papers_[index].keyword;
            // The list closes before the panel hears the change (it may raise an alert).
            paperChange_.disconnect();
            // Only the last choice is delivered: picking one paper and then another before the
            // loop is idle disconnects the first handler, and onPaper hears the second alone.
            paperChange_ = Glib::signal_idle().connect([this, keyword] {
                if (onPaper) onPaper(keyword);
                // False removes the idle handler after this one run.
                return false;
            });
        }
    });
    printerChoice_.property_selected().signal_changed().connect([this] {
        if (following_) return;
        guint index = printerChoice_.get_selected();
        if (index == GTK_INVALID_LIST_POSITION || !onPrinter) return;
        // The list closes before the panel is made anew.
        printerChange_.disconnect();
        printerChange_ = Glib::signal_idle().connect([this, index] {
            // onPrinter is tested again here because the caller may have cleared it between the
            // choice and this idle run.
            if (onPrinter) onPrinter(index);
            return false;
        });
    });

    cancel_.set_label(GuiText("_Cancel"));
    cancel_.set_use_underline(true);
    print_.set_label(GuiText("_Print"));
    print_.set_use_underline(true);
    print_.add_css_class("suggested-action");
    cancel_.signal_clicked().connect([this] {
        if (onCancel) onCancel();
    });
    print_.signal_clicked().connect([this] {
        if (onPrint) onPrint();
    });
    buttons_.set_halign(Gtk::Align::END);
    buttons_.append(cancel_);
    buttons_.append(print_);

    content_.set_margin(12);
    content_.append(*grid);
    content_.append(*Gtk::make_managed<Gtk::Separator>());
    panelArea_.set_halign(Gtk::Align::START);
    panelArea_.set_valign(Gtk::Align::START);
    panelArea_.set_vexpand(true);
    content_.append(panelArea_);
    content_.append(panelEnd_);
    // Without a panel the buttons keep to the bottom of a window made taller.
    buttons_.set_valign(Gtk::Align::END);
    content_.append(buttons_);
    showPanel(nullptr);
    window_.set_child(content_);
    window_.set_default_widget(print_);

    auto keys = Gtk::ShortcutController::create();
    // Global scope lets the keys work wherever the focus is in the window, also inside the panel's
    // widgets.
    keys->set_scope(Gtk::ShortcutScope::GLOBAL);
    keys->add_shortcut(shortcut("<Control>Return", [this] {
        if (onPrint) onPrint();
    }));
    // The keypad's Enter is a key symbol of its own, so Ctrl+Return does not cover it.
    keys->add_shortcut(shortcut("<Control>KP_Enter", [this] {
        if (onPrint) onPrint();
    }));
    keys->add_shortcut(shortcut("Escape", [this] {
        if (onCancel) onCancel();
    }));
    window_.add_controller(keys);
    // The handler is connected ahead of GTK's default one (the final false), and returning true
    // stops the close there. The window stays until the caller, told through onCancel, acts on it.
    window_.signal_close_request().connect(
        [this] {
            if (onCancel) onCancel();
            return true;
        },
        false);
}

// The pending idle and timeout handlers hold `this`, so they are disconnected before the members
// go. showPanel then takes the panel's widget out of its area while both still exist.
GuiDialog::~GuiDialog() {
    fitCheck_.disconnect();
    printerChange_.disconnect();
    paperChange_.disconnect();
    showPanel(nullptr);
}

void GuiDialog::showPanel(const std::shared_ptr<NSView>& view) {
    // The widget leaves the area before the tree is reset, since the tree is what gives access to
    // it.
    if (panel_ && panel_->widget()) panelArea_.remove(*panel_->widget());
    panel_.reset();
    // A printer without a panel shows no empty section for it, as a print dialog shows none.
    panelArea_.set_visible(view != nullptr);
    panelEnd_.set_visible(view != nullptr);
    // Spare height goes to one place: to the panel's area while a panel is shown, otherwise to the
    // buttons, whose end alignment then holds them at the bottom.
    buttons_.set_vexpand(view == nullptr);
    if (!view) return;
    panel_ = std::make_unique<GuiViewTree>(view);
    panel_->onResize = [this] {
        // The window follows the panel's size; a resize request the X server lost is asked for again.
        fitCheck_.disconnect();
        // Each resize restarts the 200 ms wait, so a burst leads to one check: resizes at 0, 100
        // and 150 ms are checked at 350 ms.
        fitCheck_ = Glib::signal_timeout().connect(
            [this] {
                Gtk::Requisition minimum, natural;
                window_.get_preferred_size(minimum, natural);
                // A hidden window is left alone, and so is one whose height already equals the
                // natural height of its content.
                if (window_.get_visible() && window_.get_height() != natural.get_height()) GuiFitToContent(window_);
                return false;
            },
            200);
        // The caller hears of the resize at once, before the delayed check of the window's height.
        if (onPanelResize) onPanelResize();
    };
    if (panel_->widget()) panelArea_.append(*panel_->widget());
}

void GuiDialog::showPaper(const std::optional<std::string>& keyword) {
    guint index = GTK_INVALID_LIST_POSITION;
    // An absent keyword ends the loop before its first step, and an unknown one matches nothing.
    // In both cases the index stays invalid, which clears the choice.
    for (std::size_t i = 0; keyword && i < papers_.size(); ++i)
        if (papers_[i].keyword == *keyword) index = static_cast<guint>(i);
    following_ = true;
    paperChoice_.set_selected(index);
    following_ = false;
}

bool GuiDialog::choosePaper(const std::string& keyword) {
    // The keyword is looked up first so that an unknown one leaves the present choice standing;
    // showPaper alone would clear it.
    for (std::size_t i = 0; i < papers_.size(); ++i) {
        if (papers_[i].keyword != keyword) continue;
        showPaper(keyword);
        return true;
    }
    return false;
}

void GuiDialog::setPrinters(const std::vector<std::string>& lines, unsigned chosen) {
    if (lines.empty()) return;
    // Replacing the texts can move the selection as well, so following_ covers the splice and the
    // choice that follows it.
    following_ = true;
    std::vector<Glib::ustring> texts(lines.begin(), lines.end());
    printerTexts_->splice(0, printerTexts_->get_n_items(), texts);
    // A position past the end falls back to the first printer: with three lines, 2 is kept and 3
    // becomes 0.
    printerChoice_.set_selected(chosen < lines.size() ? chosen : 0);
    following_ = false;
    printerName_.set_visible(false);
    // The choice must be visible before it is given the focus below, because a hidden widget
    // cannot take it.
    printerChoice_.set_visible(true);
    // The choice takes the focus, as a print dialog's printer list has it, unless the panel holds it.
    Gtk::Widget* focus = window_.get_focus();
    if (!focus || !focus->is_ancestor(panelArea_)) printerChoice_.grab_focus();
    GuiNameWidget(printerChoice_, GuiWithoutMnemonic(GuiText("Printer:")));
}

void GuiDialog::showPrinter(unsigned index) {
    following_ = true;
    printerChoice_.set_selected(index);
    following_ = false;
}

void GuiDialog::setPapers(std::vector<GuiPaper> papers, const std::optional<std::string>& paper) {
    papers_ = std::move(papers);
    std::vector<Glib::ustring> texts;
    // No paper is skipped, and one without a text shows its keyword. Position i in the list
    // therefore stays papers_[i], which the selection handler relies on.
    for (const auto& p : papers_) texts.push_back(p.text.empty() ? p.keyword : p.text);
    following_ = true;
    paperTexts_->splice(0, paperTexts_->get_n_items(), texts);
    following_ = false;
    GuiNameWidget(paperChoice_, GuiWithoutMnemonic(GuiText("Paper Size:")));
    // The paper is set last because the splice may have left another entry selected.
    showPaper(paper);
}

void GuiDialog::setJobOptions(const HostJobOptions& options) {
    // following_ keeps the page handlers quiet: setting the text does not pick a button, and
    // picking the button does not pull the focus into the field.
    following_ = true;
    copies_.set_value(options.copies);
    collate_.set_active(options.collate);
    collate_.set_sensitive(options.copies > 1);
    pages_.set_text(options.pageRanges);
    (options.pageRanges.empty() ? allPages_ : somePages_).set_active(true);
    following_ = false;
}

std::optional<HostJobOptions> GuiDialog::jobOptions() {
    HostJobOptions options;
    // A number typed into the spin button becomes its value only on Enter or when the focus
    // leaves. Without this update, typing 3 and pressing Ctrl+Return would still give the old
    // count.
    copies_.update();
    options.copies = copies_.get_value_as_int();
    options.collate = collate_.get_active();
    // With all pages chosen the field is not read, so leftover text in it neither limits the job
    // nor stops it.
    if (somePages_.get_active()) {
        std::string why;
        std::optional<std::string> ranges = HostParsePageRanges(pages_.get_text(), &why);
        if (!ranges) {
            showMessage(GuiText("Enter the pages to print as page numbers and ranges, such as 1-3,5."));
            pages_.grab_focus();
            return std::nullopt;
        }
        // The job gets the parser's result, not the text as typed.
        options.pageRanges = *ranges;
    }
    return options;
}

void GuiDialog::showMessage(const std::string& text) {
    message_ = text;
    messageLine_.set_text(text);
    messageLine_.set_visible(!text.empty());
}
