// Bindings of the plain views, labels, text fields, buttons and popups.
#include "gui/GuiControls.h"

#include <glib-object.h>
#include <glibmm/main.h>
#include <gtk/gtk.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/tooltip.h>

#include "gui/GuiStyle.h"
#include "gui/GuiViewTree.h"
#include "platform/NSWindow.h"

namespace {
/// Sets the one colour class a widget carries, replacing the one it had.
void setColorClass(Gtk::Widget& widget, std::string& current, const std::string& wanted) {
    // `current` is the caller's record of the class now on the widget, with "" for none. It must
    // change only here, or the next call would remove the wrong class and leave two colours on the
    // widget.
    if (current == wanted) return;
    if (!current.empty()) widget.remove_css_class(current);
    if (!wanted.empty()) widget.add_css_class(wanted);
    current = wanted;
}
}  // namespace

// ---- keyboard and tooltips ----

void GuiMakeOneTabStop(Gtk::Widget& list) {
    auto keys = Gtk::EventControllerKey::create();
    // The capture phase lets this controller see Tab on its way down, before the rows of the list
    // can use it to step from one to the next.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [&list](guint key, guint, Gdk::ModifierType state) {
            // Shift+Tab can arrive as its own key, ISO_Left_Tab, or as Tab with the Shift bit set,
            // so both forms count as going back.
            const bool back =
                key == GDK_KEY_ISO_Left_Tab ||
                (key == GDK_KEY_Tab && (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK);
            if (key != GDK_KEY_Tab && key != GDK_KEY_ISO_Left_Tab && key != GDK_KEY_KP_Tab) return false;
            const auto direction = back ? Gtk::DirectionType::TAB_BACKWARD : Gtk::DirectionType::TAB_FORWARD;
            // The first control after (or before) the list, going out through its containers.
            for (Gtk::Widget* at = &list; at && at->get_parent(); at = at->get_parent())
                for (Gtk::Widget* other = back ? at->get_prev_sibling() : at->get_next_sibling(); other;
                     other = back ? other->get_prev_sibling() : other->get_next_sibling())
                    if (other->get_visible() && other->is_sensitive() && other->child_focus(direction)) return true;
            // No control outside the list took the focus, so the key is left unhandled and goes on
            // to the list itself.
            return false;
        },
        false);
    list.add_controller(keys);
}

void GuiNameWidget(Gtk::Widget& widget, const std::string& name) {
    Glib::Value<Glib::ustring> value;
    // A GValue has to be given its type before it can hold a string, so init comes before set.
    value.init(Glib::Value<Glib::ustring>::value_type());
    value.set(name);
    widget.update_property(Gtk::Accessible::Property::LABEL, value);
}

void GuiTooltipWhenCut(Gtk::Label& label) {
    // GTK asks for a tooltip only on widgets that have this flag, so without it the handler below
    // would not run.
    label.set_has_tooltip(true);
    label.signal_query_tooltip().connect(
        [&label](int, int, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
            // The layout is examined at each query rather than once, so the answer follows the
            // label's present width and text. Returning false shows no tooltip.
            auto layout = label.get_layout();
            if (!layout || !layout->is_ellipsized()) return false;
            tooltip->set_text(label.get_text());
            return true;
        },
        false);
}

// ---- offsets ----

std::size_t GuiCharsFromUnits(const std::string& text, std::size_t units) {
    // Walks UTF-8 by lead byte; a four-byte character counts as two UTF-16 units, any other as
    // one. For "a😀b" and units 3, "a" makes seen 1 and the emoji makes it 3, so the result is 2.
    // An offset of 2, inside the surrogate pair, also gives 2, and an offset past the end gives
    // the length in characters. The text must be valid UTF-8.
    std::size_t chars = 0, seen = 0;
    for (std::size_t i = 0; i < text.size() && seen < units;) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        seen += length == 4 ? 2 : 1;
        i += length;
        ++chars;
    }
    return chars;
}

std::size_t GuiUnitsFromChars(const std::string& text, std::size_t chars) {
    // The reverse walk: for "é😀" and chars 2, "é" adds one unit and the emoji two, giving 3. A
    // count past the end gives the length of the whole text in units.
    std::size_t units = 0, count = 0;
    for (std::size_t i = 0; i < text.size() && count < chars; ++count) {
        auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

// ---- GuiControl ----

SyncScope::SyncScope(GuiControl& control) : control_(control), was_(control.syncing_) { control.syncing_ = true; }
// Puts back the earlier value instead of false, so a scope nested in another does not end the
// outer one's silence too early.
SyncScope::~SyncScope() { control_.syncing_ = was_; }

GuiControl::GuiControl(GuiViewTree& tree, const std::shared_ptr<NSView>& view)
    : tree_(tree), view_(view), key_(view.get()), alive_(std::make_shared<bool>(true)) {
    // A binding made without a view observes nothing, and sync then returns at once because view_
    // stays empty.
    if (!view) return;
    std::weak_ptr<bool> alive = alive_;
    // The callback holds only a weak token beside `this`, so a change reported once the token has
    // expired does not touch the binding.
    observation_ = view->observeChanges([this, alive](const NSChange& change) {
        if (alive.lock()) tree_.modelChanged(*this, change);
    });
}

GuiControl::~GuiControl() {
    // The token expires first, so callbacks that check it already do nothing while the observation
    // is being dropped.
    alive_.reset();
    observation_.reset();
}

void GuiControl::sync() {
    auto view = view_.lock();
    if (!view) return;
    // The scope opens before the first change to the widget, since each change below may emit
    // signals that handlers would otherwise take for a person's act.
    SyncScope scope(*this);
    widget().set_visible(!view->isHidden());
    // Only an NSControl has an enabled state; for other views the widget's sensitivity is left
    // alone.
    if (auto control = std::dynamic_pointer_cast<NSControl>(view)) widget().set_sensitive(control->isEnabled());
    syncContent(*view);
}

void GuiControl::setAccessibleName(const std::string& name) {
    accessibleName_ = name;
    // An empty name is recorded, but the widget keeps the accessible label it had.
    if (name.empty()) return;
    Glib::Value<Glib::ustring> value;
    value.init(Glib::Value<Glib::ustring>::value_type());
    value.set(name);
    widget().update_property(Gtk::Accessible::Property::LABEL, value);
    namedAs(name);
}

bool GuiControl::acceptsPerson() { return widget().get_visible() && widget().is_sensitive(); }

// ---- GuiContainer ----

GuiContainer::GuiContainer(GuiViewTree& tree, const std::shared_ptr<NSView>& view) : GuiControl(tree, view) {}

// ---- GuiLabel ----

GuiLabel::GuiLabel(GuiViewTree& tree, const std::shared_ptr<NSTextField>& view) : GuiControl(tree, view) {
    label_.set_xalign(0);
    label_.set_ellipsize(Pango::EllipsizeMode::END);
    GuiTooltipWhenCut(label_);
}

void GuiLabel::syncContent(NSView& view) {
    auto& field = static_cast<NSTextField&>(view);
    // Text is set only when it differs, as sync runs for changes that may have nothing to do with
    // the text.
    if (label_.get_text().raw() != field.stringValue()) label_.set_text(field.stringValue());
    setColorClass(label_, colorClass_, GuiColorClass(field.textColor()));
}

// ---- GuiTextEntry ----

GuiTextEntry::GuiTextEntry(GuiViewTree& tree, const std::shared_ptr<NSTextField>& view) : GuiControl(tree, view) {
    entry_.set_enable_undo(false);
    entry_.set_activates_default(false);
    // The entry edits through its inner text widget: insertions and deletions are signalled there.
    GtkEditable* inner = gtk_editable_get_delegate(GTK_EDITABLE(entry_.gobj()));
    editable_ = inner ? static_cast<Gtk::Editable*>(Glib::wrap(GTK_TEXT(inner))) : &entry_;
    // Passing false connects the handler ahead of GTK's default one. That order is what lets
    // inserted and deleted stop the emission before the entry changes its own text.
    editable_->signal_insert_text().connect(sigc::mem_fun(*this, &GuiTextEntry::inserted), false);
    editable_->signal_delete_text().connect(sigc::mem_fun(*this, &GuiTextEntry::deleted), false);
    entry_.signal_activate().connect([this] {
        // A held deletion must reach the model before onEnter runs, or the Enter action would work
        // with the old text.
        flushPending();
        if (onEnter) onEnter();
    });
}

void GuiTextEntry::syncContent(NSView& view) {
    auto& field = static_cast<NSTextField&>(view);
    const std::string& text = field.stringValue();
    // Setting the text moves the cursor, so equal text is left alone. The insert and delete
    // signals that set_text raises are ignored because syncing() is true here.
    if (entry_.get_text().raw() != text) entry_.set_text(text);
    // The selection is copied only while the field is being edited. The model counts in UTF-16
    // units and the entry in characters, hence the conversion.
    if (field.currentEditor()) {
        NSRange selection = field.userSelection();
        int start = static_cast<int>(GuiCharsFromUnits(text, selection.location));
        int end = static_cast<int>(GuiCharsFromUnits(text, selection.location + selection.length));
        if (start == end)
            entry_.set_position(end);
        else
            entry_.select_region(start, end);
    }
    setColorClass(entry_, colorClass_, GuiColorClass(field.textColor()));
}

bool GuiTextEntry::edit(NSRange units, const std::string& text) {
    auto field = std::dynamic_pointer_cast<NSTextField>(model());
    lastTaken_ = field && field->userReplaceCharacters(units, text);
    // Runs whether or not the model took the edit: the entry shows the model's text, so a refused
    // edit leaves no trace and an altered one appears as the panel left it.
    sync();
    return lastTaken_;
}

void GuiTextEntry::inserted(const Glib::ustring& text, int* position) {
    if (syncing()) return;
    // The entry never inserts a person's text by itself. The edit goes to the model, and sync then
    // shows the result.
    g_signal_stop_emission_by_name(editable_->gobj(), "insert-text");
    const std::string current = entry_.get_text();
    int at = position ? *position : entry_.get_position();
    if (at < 0) at = static_cast<int>(g_utf8_strlen(current.c_str(), -1));
    NSRange range{GuiUnitsFromChars(current, static_cast<std::size_t>(at)), 0};
    // With 1 to 3 of "hello" selected, typing X first leaves (1, 3) in pending_ while the entry
    // still reads "hello". The insertion at 1 then falls within the pair, and the model hears one
    // replacement of range {1, 2}, giving "hXlo" if it accepts.
    if (pending_ && at >= pending_->first && at <= pending_->second) {
        // Typing or pasting over a selection: GTK deletes the selection, then inserts; the field editor sends
        // both as one replacement.
        std::size_t start = GuiUnitsFromChars(current, static_cast<std::size_t>(pending_->first));
        range = NSRange{start, GuiUnitsFromChars(current, static_cast<std::size_t>(pending_->second)) - start};
        pending_.reset();
    } else {
        flushPending();
    }
    edit(range, text);
    // The caller reads the position back to place the cursor, so it gets the one sync left, not
    // the one it passed in.
    if (position) *position = entry_.get_position();
}

void GuiTextEntry::deleted(int start, int end) {
    if (syncing()) return;
    g_signal_stop_emission_by_name(editable_->gobj(), "delete-text");
    const std::string current = entry_.get_text();
    // A negative end stands for the end of the text.
    if (end < 0) end = static_cast<int>(g_utf8_strlen(current.c_str(), -1));
    if (start >= end) return;
    flushPending();
    int selStart = 0, selEnd = 0;
    // Only a deletion that covers exactly the current selection can be the first half of a
    // replacement. Others, such as Backspace on one character, are sent at once.
    if (entry_.get_selection_bounds(selStart, selEnd) && selStart == start && selEnd == end) {
        // Held until the same person's act inserts (one replacement) or the main loop is idle again (a deletion).
        pending_ = std::make_pair(start, end);
        // If an insertion has used the pending range by then, flushPending finds nothing and this
        // does nothing.
        Glib::signal_idle().connect_once([this, alive = lifetime()] {
            if (alive.lock()) flushPending();
        });
        return;
    }
    std::size_t from = GuiUnitsFromChars(current, static_cast<std::size_t>(start));
    edit(NSRange{from, GuiUnitsFromChars(current, static_cast<std::size_t>(end)) - from}, "");
}

void GuiTextEntry::flushPending() {
    if (!pending_) return;
    auto [start, end] = *pending_;
    // Cleared before edit, which runs model code and sync, so that the same deletion cannot be
    // sent a second time from inside that call.
    pending_.reset();
    const std::string current = entry_.get_text();
    std::size_t from = GuiUnitsFromChars(current, static_cast<std::size_t>(start));
    edit(NSRange{from, GuiUnitsFromChars(current, static_cast<std::size_t>(end)) - from}, "");
}

bool GuiTextEntry::replace(NSRange range, const std::string& text) {
    if (!acceptsPerson() || !entry_.get_editable()) return false;
    // An empty edit changes no text of the entry; the field editor still hears it, as the headless host's does.
    if (range.length == 0 && text.empty()) return edit(range, text);
    const std::string current = entry_.get_text();
    int start = static_cast<int>(GuiCharsFromUnits(current, range.location));
    int end = static_cast<int>(GuiCharsFromUnits(current, range.location + range.length));
    // The signal handlers return nothing, so the model's answer comes back through lastTaken_. It
    // is reset so that an earlier edit's answer is not reported.
    lastTaken_ = false;
    if (end > start) {
        // The selection has to match the deleted range, or deleted() would send the deletion at
        // once and the model would hear two edits instead of one.
        entry_.select_region(start, end);
        editable_->delete_text(start, end);
    }
    if (!text.empty()) {
        // The held deletion has left the entry's text unchanged, so `end` is still a valid
        // position and lies within the pending range, where inserted() merges the two.
        int at = end;
        editable_->insert_text(text, -1, at);
    }
    // With an empty `text` no insertion takes up the deletion, so it is sent now; waiting for the
    // idle callback would return before the model had answered.
    flushPending();
    return lastTaken_;
}

// ---- GuiButton ----

GuiButton::GuiButton(GuiViewTree& tree, const std::shared_ptr<NSButton>& view) : GuiControl(tree, view) {
    // The kind is settled once here: exactly one of check_ and push_ is created, which widget()
    // and press() rely on.
    isSwitch_ = view && view->buttonType() == NSButtonTypeSwitch;
    if (isSwitch_) {
        check_ = std::make_unique<Gtk::CheckButton>();
        check_->signal_toggled().connect([this] {
            if (!syncing()) clicked();
        });
    } else {
        push_ = std::make_unique<Gtk::Button>();
        push_->signal_clicked().connect([this] {
            if (!syncing()) clicked();
        });
    }
}

Gtk::Widget& GuiButton::widget() {
    if (check_) return *check_;
    return *push_;
}

std::string GuiButton::ownTitle() const {
    auto button = std::dynamic_pointer_cast<NSButton>(model());
    return button ? button->title() : "";
}

bool GuiButton::clicked() {
    auto button = std::dynamic_pointer_cast<NSButton>(model());
    lastTaken_ = button && button->userClick();
    // A check box has already toggled itself by now, so if the model refused the click, sync sets
    // it back to the model's state.
    sync();
    if (afterPress) afterPress();
    return lastTaken_;
}

bool GuiButton::press() {
    if (!acceptsPerson()) return false;
    // The press goes through the widget's own signal, the same path as a real click, and clicked()
    // records the answer. False stands if no handler runs.
    lastTaken_ = false;
    if (check_)
        check_->set_active(!check_->get_active());
    else
        g_signal_emit_by_name(push_->gobj(), "clicked");
    return lastTaken_;
}

void GuiButton::syncContent(NSView& view) {
    auto& button = static_cast<NSButton&>(view);
    if (check_) {
        if (check_->get_label().raw() != button.title()) check_->set_label(button.title());
        check_->set_active(button.state() == NSControlStateValueOn);
    } else if (push_->get_label().raw() != button.title()) {
        push_->set_label(button.title());
        // The inner label exists only once a text has been set, so it is given its ellipsis and
        // tooltip here and not in the constructor.
        if (auto label = dynamic_cast<Gtk::Label*>(push_->get_child())) {
            label->set_ellipsize(Pango::EllipsizeMode::END);
            GuiTooltipWhenCut(*label);
        }
    }
}

// ---- GuiPopup ----

GuiPopup::GuiPopup(GuiViewTree& tree, const std::shared_ptr<NSPopUpButton>& view)
    : GuiControl(tree, view), items_(Gtk::StringList::create({})) {
    dropDown_.set_model(items_);
    dropDown_.property_selected().signal_changed().connect([this] {
        if (syncing()) return;
        // A pick in the open list: the list closes first, then the panel hears it (it may raise an alert).
        Glib::signal_idle().connect_once([this, alive = lifetime()] {
            if (alive.lock()) selectedChanged();
        });
    });
}

void GuiPopup::selectedChanged() {
    guint shown = dropDown_.get_selected();
    auto popup = std::dynamic_pointer_cast<NSPopUpButton>(model());
    // With nothing selected, GTK reports its invalid position, the largest guint, which this bound
    // also catches. The drop-down is then set back to the model's choice.
    if (!popup || shown >= modelIndexes_.size()) {
        sync();
        return;
    }
    // The drop-down position is translated to a model index, and a choice the model already has is
    // not sent again.
    if (modelIndexes_[shown] != popup->indexOfSelectedItem()) popup->userSelectItemAtIndex(modelIndexes_[shown]);
    sync();
}

bool GuiPopup::pick(long index) {
    if (!acceptsPerson()) return false;
    auto popup = std::dynamic_pointer_cast<NSPopUpButton>(model());
    auto it = std::find(modelIndexes_.begin(), modelIndexes_.end(), index);
    if (!popup || it == modelIndexes_.end()) return false;
    {
        // The scope keeps this change from scheduling selectedChanged, so the model hears the pick
        // once, from the direct call below. That call is made even when the item was already
        // selected.
        SyncScope scope(*this);
        dropDown_.set_selected(static_cast<guint>(it - modelIndexes_.begin()));
    }
    bool taken = popup->userSelectItemAtIndex(index);
    sync();
    return taken;
}

void GuiPopup::syncContent(NSView& view) {
    auto& popup = static_cast<NSPopUpButton&>(view);
    std::vector<std::string> titles;
    std::vector<long> indexes;
    const auto& items = popup.menu()->itemArray();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Skipping hidden items makes list positions differ from model indexes. With items A,
        // hidden B and C, the titles are A and C and the indexes 0 and 2, so model item 2 is shown
        // at position 1.
        if (!items[i] || items[i]->isHidden()) continue;
        titles.push_back(items[i]->title());
        indexes.push_back(static_cast<long>(i));
    }
    // The list is rebuilt only when its titles change, since a splice replaces every row and can
    // disturb the selection.
    if (titles != shownTitles_) {
        std::vector<Glib::ustring> strings(titles.begin(), titles.end());
        items_->splice(0, items_->get_n_items(), strings);
        shownTitles_ = titles;
    }
    // Updated even when the titles are equal, because the same titles may now belong to other
    // model items.
    modelIndexes_ = indexes;
    auto it = std::find(indexes.begin(), indexes.end(), popup.indexOfSelectedItem());
    // A selected item that is hidden, or no selection at all, shows as an empty choice.
    guint wanted = it == indexes.end() ? GTK_INVALID_LIST_POSITION : static_cast<guint>(it - indexes.begin());
    if (dropDown_.get_selected() != wanted) dropDown_.set_selected(wanted);
}

void GuiPopup::namedAs(const std::string& name) {
    // The drop-down's button is what takes the focus: it carries the name too.
    if (Gtk::Widget* button = dropDown_.get_first_child()) {
        Glib::Value<Glib::ustring> value;
        value.init(Glib::Value<Glib::ustring>::value_type());
        value.set(name);
        button->update_property(Gtk::Accessible::Property::LABEL, value);
    }
}
