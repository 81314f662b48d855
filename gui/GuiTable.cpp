// The binding of a table view: a column view over the rows of the table's array controller, with a selection of
// several rows shared with the controller.
#include <gtkmm/bitset.h>
#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/signallistitemfactory.h>

#include "gui/GuiControls.h"
#include "gui/GuiViewTree.h"
#include "platform/NSArrayController.h"

GuiTable::GuiTable(GuiViewTree& tree, const std::shared_ptr<NSTableView>& view)
    : GuiControl(tree, view), store_(Gtk::StringList::create({})), selection_(Gtk::MultiSelection::create(store_)) {
    columns_.set_model(selection_);
    columns_.set_show_column_separators(true);
    columns_.set_reorderable(false);
    scroller_.set_child(columns_);
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_has_frame(true);
    if (view) {
        for (std::size_t column = 0; column < view->tableColumns().size(); ++column) {
            auto factory = Gtk::SignalListItemFactory::create();
            factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
                auto label = Gtk::make_managed<Gtk::Label>();
                label->set_xalign(0);
                label->set_ellipsize(Pango::EllipsizeMode::END);
                item->set_child(*label);
            });
            factory->signal_bind().connect([this, column](const Glib::RefPtr<Gtk::ListItem>& item) {
                auto label = dynamic_cast<Gtk::Label*>(item->get_child());
                guint row = item->get_position();
                if (!label) return;
                label->set_text(row < rows_.size() && column < rows_[row].size() ? rows_[row][column] : "");
                // A screen reader says a cell by its column and text, a row by its cells' texts.
                Gtk::Widget* cell = label->get_parent();
                std::string header = column < headers_.size() ? headers_[column] : "";
                if (cell) GuiNameWidget(*cell, header.empty() ? label->get_text() : header + ": " + label->get_text());
                if (cell && cell->get_parent() && row < rows_.size()) {
                    std::string whole;
                    for (const auto& text : rows_[row]) whole += (whole.empty() ? "" : ", ") + text;
                    GuiNameWidget(*cell->get_parent(), whole);
                }
            });
            auto shown = Gtk::ColumnViewColumn::create("", factory);
            shown->set_expand(true);
            shown->set_resizable(false);
            columns_.append_column(shown);
        }
    }
    selection_->signal_selection_changed().connect([this](guint, guint) {
        if (!syncing()) selectionChanged();
    });
    GuiMakeOneTabStop(columns_);
}

std::vector<std::size_t> GuiTable::selectedRows() const {
    std::vector<std::size_t> rows;
    auto bits = selection_->get_selection();
    for (guint i = 0; i < store_->get_n_items(); ++i)
        if (bits->contains(i)) rows.push_back(i);
    return rows;
}

void GuiTable::selectionChanged() {
    auto table = std::dynamic_pointer_cast<NSTableView>(model());
    lastTaken_ = table && table->userSelectRows(selectedRows());
    sync();
}

bool GuiTable::selectRows(const std::vector<std::size_t>& rows) {
    if (!acceptsPerson()) return false;
    auto table = std::dynamic_pointer_cast<NSTableView>(model());
    if (!table) return false;
    {
        SyncScope scope(*this);
        auto selected = Gtk::Bitset::create();
        for (std::size_t row : rows)
            if (row < store_->get_n_items()) selected->add(static_cast<guint>(row));
        auto all = Gtk::Bitset::create();
        all->add_range(0, store_->get_n_items());
        selection_->set_selection(selected, all);
    }
    lastTaken_ = table->userSelectRows(rows);
    sync();
    return lastTaken_;
}

void GuiTable::syncContent(NSView& view) {
    auto& table = static_cast<NSTableView&>(view);
    // The table repeats its controller's row and selection changes, so listening to the table is enough.
    auto content = table.contentController();

    std::vector<std::string> headers;
    for (const auto& column : table.tableColumns())
        headers.push_back(column && column->headerCell() ? column->headerCell()->stringValue() : "");
    if (headers != headers_) {
        auto list = columns_.get_columns();
        for (guint i = 0; i < list->get_n_items() && i < headers.size(); ++i)
            if (auto column = std::dynamic_pointer_cast<Gtk::ColumnViewColumn>(list->get_object(i)))
                column->set_title(headers[i]);
        headers_ = headers;
    }

    std::vector<std::vector<std::string>> rows(table.numberOfRows());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < table.tableColumns().size(); ++c) rows[r].push_back(table.cellText(r, c));
    if (rows != rows_) {
        // A destination added (the list grew) is scrolled into view: added ones come last.
        const bool grew = rows.size() > rows_.size();
        rows_ = rows;
        std::vector<Glib::ustring> items;
        for (std::size_t r = 0; r < rows_.size(); ++r) items.push_back(std::to_string(r));
        store_->splice(0, store_->get_n_items(), items);
        if (grew) scrollToEnd();
    }

    auto selected = Gtk::Bitset::create();
    if (content)
        for (std::size_t row : content->selectionIndexes())
            if (row < rows_.size()) selected->add(static_cast<guint>(row));
    auto all = Gtk::Bitset::create();
    all->add_range(0, store_->get_n_items());
    selection_->set_selection(selected, all);
}

void GuiTable::scrollToEnd() {
    // The column view's rows are a list view of their own, whose scroll-to-item action keeps the item in view
    // through the layout that follows (the scrolled range is not yet the new one when the rows change).
    guint count = store_->get_n_items();
    if (count == 0) return;
    for (Gtk::Widget* child = columns_.get_first_child(); child; child = child->get_next_sibling())
        if (GTK_IS_LIST_VIEW(child->gobj()))
            child->activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(count - 1));
}

void GuiTable::namedAs(const std::string& name) { GuiNameWidget(columns_, name); }
