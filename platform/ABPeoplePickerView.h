// The people picker: a headless view listing the address book's people in the collation order of the user's
// language, narrowed by a search text, with the values of one property (phone numbers, in the dialing form of the
// user's region) per person and a selection of one person and at most one value. It tells Property (properties,
// valueSelectionBehavior, searchString), RowsReset when the people shown may differ (another search text) and
// Selection (NSObservable.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AddressBook.h"
#include "platform/NSView.h"

/// How values of the shown property can be selected.
enum ABPeoplePickerSelectionBehavior : long {
    ABNoValueSelection = 0,        ///< people only
    ABSingleValueSelection = 1,    ///< one value at a time
    ABMultipleValueSelection = 2,  ///< values may be selected together (a person's pick still selects one)
};

class ABPeoplePickerView : public NSView {
public:
    /// A picker on the shared address book (read on first use), showing no property, selecting people only.
    ABPeoplePickerView();
    std::string className() const override { return "ABPeoplePickerView"; }
    /// Its names: the fields people, searchString, selectedPerson, values, selectedValue and addressBookMessage.
    static const NSClassNames& classNames();
    const NSClassNames& names() const override { return classNames(); }

    /// Adds `property` to the shown properties; once kABPhoneProperty is shown, a person's phone numbers are the
    /// values that can be selected. An empty name or one already shown does nothing.
    void addProperty(const std::string& property);
    /// Sets how values are selected; a value other than 0, 1 or 2 does nothing. A selected value is dropped when
    /// values can no longer be selected.
    void setValueSelectionBehavior(long behavior);

    /// The book the picker lists; never empty.
    std::shared_ptr<ABAddressBook> addressBook() const { return book_; }
    /// Takes the shared book once its reader handed it over, when the picker lists the one that stood in for it;
    /// false (nothing changes) otherwise.
    bool takeSharedBook();

    /// Every person of the book, in the book's order.
    const std::vector<std::shared_ptr<ABPerson>>& people() const { return book_->people(); }
    /// The people shown, sorted by display name in the collation of ABAddressBook::collationLocale() (equal names
    /// in the book's order): those whose first, last, organisation or display name holds the search text without
    /// regard to case or accents; all with an empty search. Worked out again only once the search text, a
    /// person's properties or the collation locale changed; the list stays valid until the next call.
    const std::vector<std::shared_ptr<ABPerson>>& displayedPeople() const;
    /// The values `person` offers for selection (the phone numbers, when shown), each number in international form
    /// in the dialing form of ABAddressBook::dialingRegion(), with its problem where it cannot be dialled so; empty
    /// for an absent person or when the phone numbers are not shown.
    std::vector<ABLabelledValue> valuesOf(const std::shared_ptr<ABPerson>& person) const;
    /// How a value is listed: "label: value" (the value alone without a label), followed by
    /// " (cannot be dialled: <problem>)" when it has a problem.
    static std::string shownValue(const ABLabelledValue& value);

    const std::string& searchString() const { return search_; }

    /// The selected person (at most one), or an empty list.
    std::vector<std::shared_ptr<ABPerson>> selectedRecords() const;
    /// The selected value of the shown property (at most one), or an empty list.
    std::vector<std::string> selectedValues() const;
    /// The position of the selected person among displayedPeople(), or nothing.
    std::optional<std::size_t> selectedPersonIndex() const;
    /// The position of the selected value among the selected person's values, or nothing.
    std::optional<std::size_t> selectedValueIndex() const { return selectedValue_; }

    /// A person's click on the person at `personIndex` of displayedPeople() and, when given, on the value at
    /// `valueIndex` of that person's values; the person alone is selected without a value index. A hidden
    /// picker, an index outside the lists, or a value while values cannot be selected takes no click and
    /// returns false, changing nothing.
    bool userSelect(std::size_t personIndex, std::optional<std::size_t> valueIndex = std::nullopt);
    /// A person's click on empty space: nothing is selected. A hidden picker takes no click and returns false.
    bool userSelectNone();
    /// A person types in the search field, replacing its text: the list narrows and a selected person who is
    /// no longer shown is deselected. A hidden picker takes no typing and returns false.
    bool userSetSearchString(const std::string& text);

private:
    /// A listed person with the folded texts a search looks in.
    struct Entry {
        std::shared_ptr<ABPerson> person;
        std::vector<std::string> searchKeys;
    };

    /// Deselects the person and value and tells Selection; without a selection it does nothing.
    void clearSelection();
    std::optional<std::string> valueProperty() const;
    const std::vector<Entry>& entries() const;
    bool matches(const Entry& entry, const std::string& foldedSearch) const;
    std::string foldedSearch() const;

    std::shared_ptr<ABAddressBook> book_;
    std::vector<std::string> properties_;
    long behavior_ = ABNoValueSelection;
    std::string search_;
    std::shared_ptr<ABPerson> selectedPerson_;
    std::optional<std::size_t> selectedValue_;
    /// What entries_ was built from: the people's change count and the collation locale; written by entries().
    struct EntriesKey {
        std::uint64_t personChanges = 0;
        std::string collation;
        bool operator==(const EntriesKey&) const = default;
    };
    mutable std::vector<Entry> entries_;                    ///< the book's people in listing order; built by entries()
    mutable std::optional<EntriesKey> entriesKey_;          ///< nothing until entries() first builds
    mutable std::vector<std::shared_ptr<ABPerson>> shown_;  ///< displayedPeople()'s answer; written by it
    mutable std::optional<std::string> shownSearch_;        ///< the search text shown_ was narrowed by; nothing: stale
};
