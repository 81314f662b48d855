// The binding of the people picker: its search field, what could not be read of the address book, the people it
// shows and the selected person's numbers, each click going to the picker's person entry points.
#include <algorithm>

#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/stringobject.h>
#include <gtkmm/window.h>

#include "gui/GuiBookReader.h"
#include "gui/GuiControls.h"
#include "gui/GuiText.h"
#include "gui/GuiViewTree.h"
#include "platform/ABPeoplePickerView.h"

namespace {
void setLabel(Gtk::Widget& widget, const std::string& name) {
    Glib::Value<Glib::ustring> value;
    value.init(Glib::Value<Glib::ustring>::value_type());
    value.set(name);
    widget.update_property(Gtk::Accessible::Property::LABEL, value);
}

/// The selected position of `selection`, or nothing.
std::optional<std::size_t> selectedIndex(const Gtk::SingleSelection& selection) {
    guint at = selection.get_selected();
    if (at == GTK_INVALID_LIST_POSITION) return std::nullopt;
    return static_cast<std::size_t>(at);
}
}  // namespace

GuiPicker::GuiPicker(GuiViewTree& tree, const std::shared_ptr<ABPeoplePickerView>& view)
    : GuiControl(tree, view),
      peopleModel_(GuiTextRows::create([this](std::size_t at) {
          const auto& person = peopleRecords_[at];
          return person ? person->displayName() : std::string();
      })),
      valuesModel_(GuiTextRows::create([this](std::size_t at) { return valueTexts_[at]; })) {
    box_.append(search_);
    message_.set_xalign(0);
    message_.set_wrap(true);
    message_.set_visible(false);
    box_.append(message_);
    // A long name is cut at its end; a long number's label is cut at its start, so the number stays whole.
    setUpList(people_, peopleModel_, peopleSelection_, peopleScroller_, Pango::EllipsizeMode::END);
    setUpList(values_, valuesModel_, valuesSelection_, valuesScroller_, Pango::EllipsizeMode::START);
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
    // Escape in the search field closes the picker's window, as it does anywhere else in it.
    search_.signal_stop_search().connect([this] {
        if (auto window = dynamic_cast<Gtk::Window*>(box_.get_root())) window->close();
    });
    peopleSelection_->signal_selection_changed().connect([this](guint, guint) {
        if (!syncing()) peopleRowSelected();
    });
    // The people come when the book read off the main thread is handed over.
    bookRead_ = GuiBookReader::signalRead().connect([this] {
        if (auto picker = std::dynamic_pointer_cast<ABPeoplePickerView>(model())) picker->takeSharedBook();
    });
    valuesSelection_->signal_selection_changed().connect([this](guint, guint) {
        if (!syncing()) valueRowSelected();
    });
}

GuiPicker::~GuiPicker() { bookRead_.disconnect(); }

void GuiPicker::setUpList(Gtk::ListView& list, const Glib::RefPtr<GuiTextRows>& rows,
                          Glib::RefPtr<Gtk::SingleSelection>& selection, Gtk::ScrolledWindow& scroller,
                          Pango::EllipsizeMode cut) {
    selection = Gtk::SingleSelection::create(rows);
    selection->set_autoselect(false);
    selection->set_can_unselect(true);
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([cut](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto label = Gtk::make_managed<Gtk::Label>();
        label->set_xalign(0);
        label->set_ellipsize(cut);
        GuiTooltipWhenCut(*label);
        item->set_child(*label);
    });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto label = dynamic_cast<Gtk::Label*>(item->get_child());
        auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
        if (!label || !text) return;
        label->set_text(text->get_string());
        // A screen reader says the row by its text, not by the class of its widget.
        if (auto row = label->get_parent()) setLabel(*row, text->get_string());
    });
    list.set_model(selection);
    list.set_factory(factory);
    list.set_single_click_activate(false);
    GuiMakeOneTabStop(list);
    scroller.set_child(list);
    scroller.set_has_frame(true);
    scroller.set_hexpand(true);
    scroller.set_vexpand(true);
    scroller.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    lists_.append(scroller);
}

void GuiPicker::peopleRowSelected() {
    auto picker = std::dynamic_pointer_cast<ABPeoplePickerView>(model());
    std::optional<std::size_t> person = selectedIndex(*peopleSelection_);
    lastTaken_ = picker && (person ? picker->userSelect(*person) : picker->userSelectNone());
    sync();
}

void GuiPicker::valueRowSelected() {
    auto picker = std::dynamic_pointer_cast<ABPeoplePickerView>(model());
    std::optional<std::size_t> person = selectedIndex(*peopleSelection_);
    std::optional<std::size_t> value = selectedIndex(*valuesSelection_);
    lastTaken_ = picker && person && picker->userSelect(*person, value);
    sync();
}

bool GuiPicker::pick(std::optional<std::size_t> person, std::optional<std::size_t> value) {
    if (!acceptsPerson()) return false;
    auto picker = std::dynamic_pointer_cast<ABPeoplePickerView>(model());
    if (!picker) return false;
    {
        SyncScope scope(*this);
        if (person && *person < peopleModel_->size())
            peopleSelection_->set_selected(static_cast<guint>(*person));
        else if (!person)
            peopleSelection_->unselect_all();
    }
    lastTaken_ = person ? picker->userSelect(*person, value) : picker->userSelectNone();
    sync();
    return lastTaken_;
}

std::vector<std::string> GuiPicker::peopleShown() const {
    std::vector<std::string> names;
    names.reserve(peopleRecords_.size());
    for (const auto& person : peopleRecords_) names.push_back(person ? person->displayName() : "");
    return names;
}

void GuiPicker::select(Gtk::SingleSelection& selection, std::size_t count, std::optional<std::size_t> selected) {
    guint wanted = selected && *selected < count ? static_cast<guint>(*selected) : GTK_INVALID_LIST_POSITION;
    if (selection.get_selected() != wanted) selection.set_selected(wanted);
}

void GuiPicker::syncContent(NSView& view) {
    auto& picker = static_cast<ABPeoplePickerView&>(view);
    if (search_.get_text().raw() != picker.searchString()) search_.set_text(picker.searchString());
    // What could not be read is said in the person's language; the file and the reason follow as every message
    // gives them.
    const ABLoadReport& report = picker.addressBook()->loadReport();
    const std::string said =
        report.reading ? GuiText("Reading contacts…")
        : report.message.empty()
            ? ""
            : GuiText(report.cardsRead == 0 ? "No contacts could be read." : "Some contacts could not be read.") +
                  "\n" + report.message;
    if (message_.get_text().raw() != said) message_.set_text(said);
    if (report.reading)
        message_.remove_css_class("error");
    else
        message_.add_css_class("error");
    message_.set_visible(!said.empty());
    // The people shown are compared by identity, so a sync that changes nothing tells the list nothing; the
    // rows' names are made only as they come into view.
    const std::vector<std::shared_ptr<ABPerson>>& people = picker.displayedPeople();
    std::optional<std::size_t> selectedPerson;
    auto selected = picker.selectedRecords();
    if (!selected.empty()) {
        auto it = std::find(people.begin(), people.end(), selected.front());
        if (it != people.end()) selectedPerson = static_cast<std::size_t>(it - people.begin());
    }
    if (people != peopleRecords_) {
        peopleRecords_ = people;
        peopleModel_->reset(peopleRecords_.size());
    }
    select(*peopleSelection_, peopleRecords_.size(), selectedPerson);
    std::vector<std::string> numbers;
    if (!selected.empty())
        for (const auto& value : picker.valuesOf(selected.front()))
            numbers.push_back(ABPeoplePickerView::shownValue(value));
    if (numbers != valueTexts_) {
        valueTexts_ = std::move(numbers);
        valuesModel_->reset(valueTexts_.size());
    }
    select(*valuesSelection_, valueTexts_.size(), picker.selectedValueIndex());
}
