// The widgets that show model views, one binding per view and kind: each widget follows its model (sync on
// every change the model reports), and what a person does to a widget reaches the model through the view's one
// user...() entry point, so the panel hears it exactly as it hears the scripted host.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/columnview.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listview.h>
#include <gtkmm/multiselection.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/text.h>

#include "gui/GuiFrameLayout.h"
#include "gui/GuiTextRows.h"
#include "platform/NSString.h"
#include "platform/NSView.h"

class ABPerson;
class ABPeoplePickerView;
class GuiViewTree;

class GuiControl;

/// Marks a binding as following its model while it lives, so its widget's signals are no person's act.
class SyncScope {
public:
    explicit SyncScope(GuiControl& control);
    ~SyncScope();

private:
    GuiControl& control_;
    bool was_;
};

/// One model view shown by one widget.
class GuiControl {
public:
    GuiControl(GuiViewTree& tree, const std::shared_ptr<NSView>& view);
    virtual ~GuiControl();
    GuiControl(const GuiControl&) = delete;
    GuiControl& operator=(const GuiControl&) = delete;

    /// The model view; empty once the model is gone.
    std::shared_ptr<NSView> model() const { return view_.lock(); }
    /// The model view's address, for lookups (valid to compare even after the model is gone).
    const NSView* modelKey() const { return key_; }
    /// The widget that shows the view; it lives as long as this binding.
    virtual Gtk::Widget& widget() = 0;
    /// Brings the widget in line with the model: shown or hidden, enabled, and what the kind shows. A model that
    /// is gone changes nothing.
    void sync();
    /// The title the control names itself with (a button's), "" when it has none.
    virtual std::string ownTitle() const { return ""; }
    /// Gives the widget its accessible name (what a screen reader says for it).
    void setAccessibleName(const std::string& name);
    const std::string& accessibleName() const { return accessibleName_; }
    /// Whether a person can act on the widget now: shown and sensitive.
    bool acceptsPerson();

protected:
    /// Called after the widget was given the accessible name `name`, for the kinds whose inner widgets take it too.
    virtual void namedAs(const std::string&) {}
    /// Makes the widget show what the kind shows of `view`; called by sync with syncing() true.
    virtual void syncContent(NSView& view) = 0;
    /// True while the widget is changed to follow the model: its signals then come from no person.
    bool syncing() const { return syncing_; }
    /// Expires when the binding is destroyed: callbacks run later (idle) check it first.
    std::weak_ptr<bool> lifetime() const { return alive_; }
    GuiViewTree& tree_;

private:
    friend class SyncScope;
    std::weak_ptr<NSView> view_;
    const NSView* key_;
    std::shared_ptr<bool> alive_;
    NSObservation observation_;
    bool syncing_ = false;
    std::string accessibleName_;
};

/// A plain view with subviews (or a view of a class the window does not draw): a frame container.
class GuiContainer : public GuiControl {
public:
    GuiContainer(GuiViewTree& tree, const std::shared_ptr<NSView>& view);
    Gtk::Widget& widget() override { return layout_; }
    GuiFrameLayout& layout() { return layout_; }

protected:
    void syncContent(NSView&) override {}

private:
    GuiFrameLayout layout_;
};

/// A text field that is not editable: a label with the model's text colour.
class GuiLabel : public GuiControl {
public:
    GuiLabel(GuiViewTree& tree, const std::shared_ptr<NSTextField>& view);
    Gtk::Widget& widget() override { return label_; }
    std::string text() const { return label_.get_text(); }

protected:
    void syncContent(NSView& view) override;

private:
    Gtk::Label label_;
    std::string colorClass_;
};

/// An editable text field: an entry whose every insertion and deletion goes to the model's field editor entry
/// point (typing over a selection is one replacement), and which then shows the text the panel left.
class GuiTextEntry : public GuiControl {
public:
    GuiTextEntry(GuiViewTree& tree, const std::shared_ptr<NSTextField>& view);
    Gtk::Widget& widget() override { return entry_; }
    Gtk::Entry& entry() { return entry_; }

    /// A person replaces the UTF-16 range `range` of the entry's text by `text` (an empty range inserts, an
    /// empty text deletes): the entry's selection is set and the edit made through the entry. False when the
    /// entry takes no edit (hidden, insensitive) or the model refused it; an empty edit goes to the model as it
    /// stands.
    bool replace(NSRange range, const std::string& text);
    /// Called when Enter is pressed in the entry.
    std::function<void()> onEnter;

protected:
    void syncContent(NSView& view) override;

private:
    void inserted(const Glib::ustring& text, int* position);
    void deleted(int start, int end);
    /// Sends a deletion held back to see whether an insertion replaces it.
    void flushPending();
    bool edit(NSRange units, const std::string& text);

    Gtk::Entry entry_;
    Gtk::Editable* editable_ = nullptr;
    std::optional<std::pair<int, int>> pending_;  ///< a selection deleted, in characters, not yet sent
    bool lastTaken_ = false;
    std::string colorClass_;
};

/// A push button or a check box.
class GuiButton : public GuiControl {
public:
    GuiButton(GuiViewTree& tree, const std::shared_ptr<NSButton>& view);
    Gtk::Widget& widget() override;
    std::string ownTitle() const override;
    /// A person presses the button (a check box toggles): false when it is hidden or insensitive, or the model
    /// took no click.
    bool press();
    /// Runs after each press of a person's, once the model has heard it (and any alert it raised is gone).
    std::function<void()> afterPress;

protected:
    void syncContent(NSView& view) override;

private:
    bool clicked();
    bool isSwitch_ = false;
    std::unique_ptr<Gtk::Button> push_;
    std::unique_ptr<Gtk::CheckButton> check_;
    bool lastTaken_ = false;
};

/// A popup button: a drop-down listing the items that are not hidden.
class GuiPopup : public GuiControl {
public:
    GuiPopup(GuiViewTree& tree, const std::shared_ptr<NSPopUpButton>& view);
    Gtk::Widget& widget() override { return dropDown_; }
    Gtk::DropDown& dropDown() { return dropDown_; }
    /// A person picks model item `index` (picking the item shown again sends it again, as a menu does). False
    /// when the popup is hidden or insensitive, the item is not listed, or the model took no pick.
    bool pick(long index);

protected:
    void syncContent(NSView& view) override;
    void namedAs(const std::string& name) override;

private:
    void selectedChanged();
    Gtk::DropDown dropDown_;
    Glib::RefPtr<Gtk::StringList> items_;
    std::vector<long> modelIndexes_;  ///< the model index of each listed item
    std::vector<std::string> shownTitles_;
};

/// A table view: a column view with one column per model column and rows that can be selected together.
class GuiTable : public GuiControl {
public:
    GuiTable(GuiViewTree& tree, const std::shared_ptr<NSTableView>& view);
    Gtk::Widget& widget() override { return scroller_; }
    Gtk::ColumnView& columnView() { return columns_; }
    /// A person clicks the table selecting `rows` (rows outside the table are dropped). False when the table is
    /// hidden or insensitive, or the model took no click.
    bool selectRows(const std::vector<std::size_t>& rows);
    /// The rows shown, as the cells' texts.
    const std::vector<std::vector<std::string>>& rows() const { return rows_; }

protected:
    void syncContent(NSView& view) override;
    void namedAs(const std::string& name) override;

private:
    /// Scrolls the list to its last row, also before the rows are laid out.
    void scrollToEnd();
    void selectionChanged();
    std::vector<std::size_t> selectedRows() const;

    Gtk::ScrolledWindow scroller_;
    Gtk::ColumnView columns_;
    Glib::RefPtr<Gtk::StringList> store_;
    Glib::RefPtr<Gtk::MultiSelection> selection_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::string> headers_;
    bool lastTaken_ = false;
};

/// The people picker: a search field, what could not be read of the address book, the people shown and the
/// selected person's numbers. Each list builds the rows it shows from a list model as they scroll into view.
class GuiPicker : public GuiControl {
public:
    GuiPicker(GuiViewTree& tree, const std::shared_ptr<ABPeoplePickerView>& view);
    ~GuiPicker() override;
    Gtk::Widget& widget() override { return box_; }
    Gtk::SearchEntry& searchEntry() { return search_; }
    Gtk::ListView& peopleList() { return people_; }
    Gtk::ListView& valuesList() { return values_; }
    /// A person clicks person `person` of the people shown and, when given, value `value` of their numbers
    /// (nothing for the person: a click on empty space). False when the picker is hidden or insensitive or the
    /// model took no click.
    bool pick(std::optional<std::size_t> person, std::optional<std::size_t> value);
    /// The names and numbers shown, in order.
    std::vector<std::string> peopleShown() const;
    std::vector<std::string> valuesShown() const { return valueTexts_; }
    /// What the picker says about the address book ("" when it says nothing).
    std::string bookMessage() const { return message_.get_text(); }

protected:
    void syncContent(NSView& view) override;

private:
    /// One list: its rows (texts made as they come into view), the single selection over them and the view.
    void setUpList(Gtk::ListView& list, const Glib::RefPtr<GuiTextRows>& rows,
                   Glib::RefPtr<Gtk::SingleSelection>& selection, Gtk::ScrolledWindow& scroller,
                   Pango::EllipsizeMode cut);
    /// Selects row `selected` of `selection` (nothing, or a row past the `count` rows: none).
    static void select(Gtk::SingleSelection& selection, std::size_t count, std::optional<std::size_t> selected);
    void peopleRowSelected();
    void valueRowSelected();

    Gtk::Box box_{Gtk::Orientation::VERTICAL, 6};
    Gtk::SearchEntry search_;
    Gtk::Label message_;
    Gtk::Box lists_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::ScrolledWindow peopleScroller_, valuesScroller_;
    Gtk::ListView people_, values_;
    /// The people the list shows, in order; written by syncContent, read as rows come into view.
    std::vector<std::shared_ptr<ABPerson>> peopleRecords_;
    /// The selected person's numbers as the list shows them; written by syncContent.
    std::vector<std::string> valueTexts_;
    Glib::RefPtr<GuiTextRows> peopleModel_, valuesModel_;
    /// Takes the shared book into the picker once it was read; connected by the constructor.
    sigc::connection bookRead_;
    Glib::RefPtr<Gtk::SingleSelection> peopleSelection_, valuesSelection_;
    bool lastTaken_ = false;
};

/// Makes `list` one stop of the Tab chain: Tab and Shift+Tab leave it for the next or previous control, where
/// they would otherwise step from row to row; the arrow keys move inside it.
void GuiMakeOneTabStop(Gtk::Widget& list);

/// Gives `label` its whole text as a tooltip whenever the text is cut short to fit.
void GuiTooltipWhenCut(Gtk::Label& label);

/// Sets the name a screen reader says for `widget` (its accessible label) to `name`.
void GuiNameWidget(Gtk::Widget& widget, const std::string& name);

/// Converts between UTF-16 offsets (the models' ranges) and character offsets (the entry's positions) of `text`.
std::size_t GuiCharsFromUnits(const std::string& text, std::size_t units);
std::size_t GuiUnitsFromChars(const std::string& text, std::size_t chars);
