// The binding of the people picker: its search field, the people it shows and the selected person's numbers,
// each click going to the picker's person entry points.
#include "gui/GuiControls.h"
#include "gui/GuiViewTree.h"
#include "platform/ABPeoplePickerView.h"

namespace {
/// The index of the selected row of `list`, or nothing.
std::optional<std::size_t> selectedIndex(Gtk::ListBox& list) {
    auto row = list.get_selected_row();
    if (!row || row->get_index() < 0) return std::nullopt;
    return static_cast<std::size_t>(row->get_index());
}
}  // namespace

GuiPicker::GuiPicker(GuiViewTree& tree, const std::shared_ptr<ABPeoplePickerView>& view) : GuiControl(tree, view) {
    box_.append(search_);
    for (auto [scroller, list] : {std::pair{&peopleScroller_, &people_}, std::pair{&valuesScroller_, &values_}}) {
        list->set_selection_mode(Gtk::SelectionMode::SINGLE);
        scroller->set_child(*list);
        scroller->set_has_frame(true);
        scroller->set_hexpand(true);
        scroller->set_vexpand(true);
        scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
        lists_.append(*scroller);
    }
    box_.append(lists_);
    lists_.set_vexpand(true);
    setLabel(search_, "Search");
    setLabel(people_, "People");
    setLabel(values_, "Numbers");
    search_.signal_changed().connect([this] {
        if (syncing()) return;
        auto picker = std::dynamic_pointer_cast<ABPeoplePickerView>(model());
        if (picker) picker->userSetSearchString(search_.get_text());
        sync();
    });
    people_.signal_selected_rows_changed().connect([this] {
        if (!syncing()) peopleRowSelected();
    });
    values_.signal_selected_rows_changed().connect([this] {
        if (!syncing()) valueRowSelected();
    });
}

void GuiPicker::setLabel(Gtk::Widget& widget, const std::string& name) {
    Glib::Value<Glib::ustring> value;
    value.init(Glib::Value<Glib::ustring>::value_type());
    value.set(name);
    widget.update_property(Gtk::Accessible::Property::LABEL, value);
}

void GuiPicker::peopleRowSelected() {
    auto picker = std::dynamic_pointer_cast<ABPeoplePickerView>(model());
    std::optional<std::size_t> person = selectedIndex(people_);
    lastTaken_ = picker && (person ? picker->userSelect(*person) : picker->userSelectNone());
    sync();
}

void GuiPicker::valueRowSelected() {
    auto picker = std::dynamic_pointer_cast<ABPeoplePickerView>(model());
    std::optional<std::size_t> person = selectedIndex(people_);
    std::optional<std::size_t> value = selectedIndex(values_);
    lastTaken_ = picker && person && picker->userSelect(*person, value);
    sync();
}

bool GuiPicker::pick(std::optional<std::size_t> person, std::optional<std::size_t> value) {
    if (!acceptsPerson()) return false;
    auto picker = std::dynamic_pointer_cast<ABPeoplePickerView>(model());
    if (!picker) return false;
    {
        SyncScope scope(*this);
        if (person) {
            if (auto row = people_.get_row_at_index(static_cast<int>(*person))) people_.select_row(*row);
        } else {
            people_.unselect_all();
        }
    }
    lastTaken_ = person ? picker->userSelect(*person, value) : picker->userSelectNone();
    sync();
    return lastTaken_;
}

void GuiPicker::fill(Gtk::ListBox& list, std::vector<std::string>& shown, const std::vector<std::string>& texts,
                     std::optional<std::size_t> selected) {
    if (texts != shown) {
        while (auto row = list.get_row_at_index(0)) list.remove(*row);
        for (const auto& text : texts) {
            auto label = Gtk::make_managed<Gtk::Label>(text);
            label->set_xalign(0);
            label->set_ellipsize(Pango::EllipsizeMode::END);
            list.append(*label);
        }
        shown = texts;
    }
    Gtk::ListBoxRow* row = selected ? list.get_row_at_index(static_cast<int>(*selected)) : nullptr;
    if (row)
        list.select_row(*row);
    else
        list.unselect_all();
}

void GuiPicker::syncContent(NSView& view) {
    auto& picker = static_cast<ABPeoplePickerView&>(view);
    if (search_.get_text().raw() != picker.searchString()) search_.set_text(picker.searchString());
    std::vector<std::string> names;
    for (const auto& person : picker.displayedPeople()) names.push_back(person ? person->displayName() : "");
    fill(people_, peopleTexts_, names, picker.selectedPersonIndex());
    std::vector<std::string> numbers;
    auto selected = picker.selectedRecords();
    if (!selected.empty())
        for (const auto& value : picker.valuesOf(selected.front()))
            numbers.push_back(ABPeoplePickerView::shownValue(value));
    fill(values_, valueTexts_, numbers, picker.selectedValueIndex());
}
