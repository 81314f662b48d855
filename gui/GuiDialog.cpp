// The Print dialog window and its keys.
#include "gui/GuiDialog.h"

#include <glibmm/main.h>
#include <gtkmm/grid.h>
#include <gtkmm/separator.h>
#include <gtkmm/shortcutcontroller.h>

#include "gui/GuiScreenshot.h"
#include "gui/GuiStyle.h"

namespace {
void nameWidget(Gtk::Widget& widget, const std::string& name) {
    Glib::Value<Glib::ustring> value;
    value.init(Glib::Value<Glib::ustring>::value_type());
    value.set(name);
    widget.update_property(Gtk::Accessible::Property::LABEL, value);
}

/// A shortcut that runs `action` on `trigger` ("<Control>Return").
Glib::RefPtr<Gtk::Shortcut> shortcut(const char* trigger, std::function<void()> action) {
    return Gtk::Shortcut::create(Gtk::ShortcutTrigger::parse_string(trigger),
                                 Gtk::CallbackAction::create([action](Gtk::Widget&, const Glib::VariantBase&) {
                                     action();
                                     return true;
                                 }));
}
}  // namespace

GuiDialog::GuiDialog(const std::string& printer, std::vector<GuiPaper> papers, const std::optional<std::string>& paper)
    : paperTexts_(Gtk::StringList::create({})), papers_(std::move(papers)) {
    GuiInstallStylesheet();
    window_.set_title("Print");
    window_.set_resizable(false);

    auto grid = Gtk::make_managed<Gtk::Grid>();
    grid->set_row_spacing(6);
    grid->set_column_spacing(12);
    printerTitle_.set_text("Printer:");
    printerTitle_.set_xalign(1);
    printerName_.set_text(printer);
    printerName_.set_xalign(0);
    printerName_.set_selectable(false);
    nameWidget(printerName_, "Printer: " + printer);
    paperTitle_.set_text("Paper Size:");
    paperTitle_.set_xalign(1);
    for (const auto& p : papers_) paperTexts_->append(p.text.empty() ? p.keyword : p.text);
    paperChoice_.set_model(paperTexts_);
    paperChoice_.set_hexpand(false);
    paperChoice_.set_halign(Gtk::Align::START);
    nameWidget(paperChoice_, "Paper Size");
    grid->attach(printerTitle_, 0, 0);
    grid->attach(printerName_, 1, 0);
    grid->attach(paperTitle_, 0, 1);
    grid->attach(paperChoice_, 1, 1);
    showPaper(paper);
    paperChoice_.property_selected().signal_changed().connect([this] {
        if (following_) return;
        guint index = paperChoice_.get_selected();
        if (index < papers_.size() && onPaper) {
            std::string keyword = papers_[index].keyword;
            // The list closes before the panel hears the change (it may raise an alert).
            paperChange_.disconnect();
            paperChange_ = Glib::signal_idle().connect([this, keyword] {
                if (onPaper) onPaper(keyword);
                return false;
            });
        }
    });

    cancel_.set_label("Cancel");
    print_.set_label("Print");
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
    content_.append(panelArea_);
    content_.append(*Gtk::make_managed<Gtk::Separator>());
    content_.append(buttons_);
    window_.set_child(content_);
    window_.set_default_widget(print_);

    auto keys = Gtk::ShortcutController::create();
    keys->set_scope(Gtk::ShortcutScope::GLOBAL);
    keys->add_shortcut(shortcut("<Control>Return", [this] {
        if (onPrint) onPrint();
    }));
    keys->add_shortcut(shortcut("<Control>KP_Enter", [this] {
        if (onPrint) onPrint();
    }));
    keys->add_shortcut(shortcut("Escape", [this] {
        if (onCancel) onCancel();
    }));
    window_.add_controller(keys);
    window_.signal_close_request().connect(
        [this] {
            if (onCancel) onCancel();
            return true;
        },
        false);
}

GuiDialog::~GuiDialog() {
    fitCheck_.disconnect();
    paperChange_.disconnect();
    showPanel(nullptr);
}

void GuiDialog::showPanel(const std::shared_ptr<NSView>& view) {
    if (panel_ && panel_->widget()) panelArea_.remove(*panel_->widget());
    panel_.reset();
    if (!view) return;
    panel_ = std::make_unique<GuiViewTree>(view);
    panel_->onResize = [this] {
        // The window follows the panel's size; a resize request the X server lost is asked for again.
        fitCheck_.disconnect();
        fitCheck_ = Glib::signal_timeout().connect(
            [this] {
                Gtk::Requisition minimum, natural;
                window_.get_preferred_size(minimum, natural);
                if (window_.get_visible() && window_.get_height() != natural.get_height()) GuiFitToContent(window_);
                return false;
            },
            200);
        if (onPanelResize) onPanelResize();
    };
    if (panel_->widget()) panelArea_.append(*panel_->widget());
}

void GuiDialog::showPaper(const std::optional<std::string>& keyword) {
    guint index = GTK_INVALID_LIST_POSITION;
    for (std::size_t i = 0; keyword && i < papers_.size(); ++i)
        if (papers_[i].keyword == *keyword) index = static_cast<guint>(i);
    following_ = true;
    paperChoice_.set_selected(index);
    following_ = false;
}

bool GuiDialog::choosePaper(const std::string& keyword) {
    for (std::size_t i = 0; i < papers_.size(); ++i) {
        if (papers_[i].keyword != keyword) continue;
        showPaper(keyword);
        return true;
    }
    return false;
}
