// The people picker's model: shown properties, value-selection behaviour, the listing order, search narrowing,
// dialing forms, the selection and the person's clicks, registered as "ABPeoplePickerView" for interface resources.
#include "platform/ABPeoplePickerView.h"

#include <algorithm>
#include <numeric>

#include "platform/NSString.h"

namespace {

// The constructor of the one static object runs during static initialization and ties the class
// name to a factory, so each creation by name yields a new picker.
struct RegisterPeoplePicker {
    RegisterPeoplePicker() {
        NSRegisterClass("ABPeoplePickerView", [] { return std::make_shared<ABPeoplePickerView>(); });
    }
} registerPeoplePicker;

}  // namespace

// An empty book of its own stands in when there is no shared one, since the methods below
// dereference book_ without a check.
ABPeoplePickerView::ABPeoplePickerView() : book_(ABAddressBook::sharedAddressBook()) {
    if (!book_) book_ = std::make_shared<ABAddressBook>();
}

// Swaps books only when the held one was still being read and the shared one no longer is; a
// picker whose book is already complete returns false.
bool ABPeoplePickerView::takeSharedBook() {
    if (!book_->loadReport().reading || ABAddressBook::sharedBookIsReading()) return false;
    book_ = ABAddressBook::sharedAddressBook();
    // The key covers the change count and the locale but not which book was listed, so with both
    // unchanged the old book's people would stay listed. Both caches go before the notifications,
    // so a listener that asks for the list at once gets the new one.
    entriesKey_.reset();
    shownSearch_.reset();
    if (selectedPerson_ || selectedValue_) clearSelection();
    notify({.kind = NSChangeKind::RowsReset});
    return true;
}

// The table is built once, on the first call, and extends NSObject's names. Its getters take the
// picker as an argument, so one table serves every instance.
const NSClassNames& ABPeoplePickerView::classNames() {
    using Picker = ABPeoplePickerView;
    static const NSClassNames names =
        NSClassNamesOf<Picker>(NSObject::classNames())
            .key("people",
                 [](const Picker& p) -> KVValue {
                     std::vector<std::string> shown;
                     for (const auto& person : p.displayedPeople()) shown.push_back(person->displayName());
                     return shown;
                 })
            .key("searchString", [](const Picker& p) -> KVValue { return p.search_; })
            .key("selectedPerson",
                 [](const Picker& p) -> KVValue {
                     // A selected person outside the current list has no index and reads as empty,
                     // just like no selection.
                     if (auto index = p.selectedPersonIndex()) return static_cast<long long>(*index);
                     return std::monostate{};
                 })
            .key("values",
                 [](const Picker& p) -> KVValue {
                     std::vector<std::string> values;
                     for (const auto& entry : p.valuesOf(p.selectedPerson_)) values.push_back(p.shownValue(entry));
                     return values;
                 })
            .key("selectedValue",
                 [](const Picker& p) -> KVValue {
                     if (p.selectedValue_) return static_cast<long long>(*p.selectedValue_);
                     return std::monostate{};
                 })
            .key("addressBookMessage", [](const Picker& p) -> KVValue { return p.book_->loadReport().message; });
    return names;
}

void ABPeoplePickerView::addProperty(const std::string& property) {
    if (property.empty() || std::find(properties_.begin(), properties_.end(), property) != properties_.end()) return;
    properties_.push_back(property);
    notifyProperty(NSProperty::properties);
}

void ABPeoplePickerView::setValueSelectionBehavior(long behavior) {
    // The range check relies on the three behaviours being consecutive, 0 to 2.
    if (behavior < ABNoValueSelection || behavior > ABMultipleValueSelection) return;
    behavior_ = behavior;
    notifyProperty(NSProperty::valueSelectionBehavior);
    // Only the value is dropped; the person stays selected.
    if (behavior_ == ABNoValueSelection && selectedValue_) {
        selectedValue_.reset();
        notify({.kind = NSChangeKind::Selection});
    }
}

// Rebuilds the sorted list and its search keys when the key differs, and otherwise returns the
// cached one. The change count is not tied to one person, so a change to anybody rebuilds the
// whole list.
const std::vector<ABPeoplePickerView::Entry>& ABPeoplePickerView::entries() const {
    // The book's list of people is fixed once read; what can change under it is a person's properties (their
    // names and so their place and search keys) and the language that orders them.
    EntriesKey key{ABPerson::changeCount(), ABAddressBook::collationLocale()};
    if (entriesKey_ == key) return entries_;
    entriesKey_ = std::move(key);
    // The filtered list was drawn from the old entries, so displayedPeople() must narrow again
    // even for the same search text.
    shownSearch_.reset();
    const std::vector<std::shared_ptr<ABPerson>>& people = book_->people();
    entries_.clear();
    entries_.reserve(people.size());
    // An empty book has nothing to sort or fold, so it does not cause the module to be loaded.
    ABContactsModule* module = people.empty() ? nullptr : ABContactsModuleShared();
    std::vector<std::string> names;
    for (const auto& person : people) names.push_back(person->displayName());
    // Without the module the names are their own keys, which gives plain byte order: "Zoe" comes
    // before "adam".
    std::vector<std::string> keys = module ? module->collationKeys(names, ABAddressBook::collationLocale()) : names;
    // Indices are sorted instead of people, so that names, keys and people stay aligned. Without
    // the module, the names Zoe, Adam, Adam turn 0, 1, 2 into 1, 2, 0; the stable sort keeps the
    // two Adams in book order.
    std::vector<std::size_t> order(people.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    for (std::size_t index : order) {
        const ABPerson& person = *people[index];
        Entry entry{people[index], {}};
        for (const std::string& text :
             {person.stringForProperty(kABFirstNameProperty), person.stringForProperty(kABLastNameProperty),
              person.stringForProperty(kABOrganizationProperty), names[index]})
            if (!text.empty()) entry.searchKeys.push_back(module ? module->searchKey(text) : text);
        entries_.push_back(std::move(entry));
    }
    return entries_;
}

std::string ABPeoplePickerView::foldedSearch() const {
    if (search_.empty()) return "";
    // Asking whether the module is loaded first keeps a search from loading it; the text is folded
    // only if the module is there.
    ABContactsModule* module = ABContactsModuleIsLoaded() ? ABContactsModuleShared() : nullptr;
    return module ? module->searchKey(search_) : search_;
}

bool ABPeoplePickerView::matches(const Entry& entry, const std::string& folded) const {
    if (folded.empty()) return true;
    // With the module, both sides are already folded and a plain substring test is enough:
    // "muller" is found in the key of "Müller". Without it, both are raw text, so case is ignored
    // here and accents still count.
    const bool byModule = ABContactsModuleIsLoaded();
    for (const auto& key : entry.searchKeys)
        if (byModule ? key.find(folded) != std::string::npos : NSStringContainsCaseInsensitive(key, folded))
            return true;
    return false;
}

const std::vector<std::shared_ptr<ABPerson>>& ABPeoplePickerView::displayedPeople() const {
    // entries() first: it loads the module that folds the search text, and a rebuild makes shown_ stale.
    const std::vector<Entry>& all = entries();
    // An empty optional never equals a string, so a stale list is rebuilt even when the search
    // text is empty.
    if (shownSearch_ == search_) return shown_;
    shown_.clear();
    const std::string folded = foldedSearch();
    for (const auto& entry : all)
        if (matches(entry, folded)) shown_.push_back(entry.person);
    shownSearch_ = search_;
    return shown_;
}

std::string ABPeoplePickerView::shownValue(const ABLabelledValue& value) {
    std::string shown = value.label.empty() ? value.value : value.label + ": " + value.value;
    if (!value.problem.empty()) shown += " (cannot be dialled: " + value.problem + ")";
    return shown;
}

// Other properties may be added, but only the phone property supplies values.
std::optional<std::string> ABPeoplePickerView::valueProperty() const {
    for (const auto& property : properties_)
        if (property == kABPhoneProperty) return property;
    return std::nullopt;
}

std::vector<ABLabelledValue> ABPeoplePickerView::valuesOf(const std::shared_ptr<ABPerson>& person) const {
    std::optional<std::string> property = valueProperty();
    if (!person || !property) return {};
    ABValue value = person->valueForProperty(*property);
    // A property that is missing or holds a single value has no list and offers nothing.
    const auto* list = std::get_if<ABMultiValue>(&value);
    if (!list) return {};
    // This is a copy, so rewriting the numbers below leaves the person's stored ones alone.
    // Entries are changed in place, never removed or reordered, so a value index means the same
    // position with or without a region.
    std::vector<ABLabelledValue> values = list->entries();
    const std::string region = ABAddressBook::dialingRegion();
    ABContactsModule* module = region.empty() ? nullptr : ABContactsModuleShared();
    if (module)
        for (auto& entry : values) {
            ABDialingForm form = module->dialingForm(entry.value, region);
            entry.value = std::move(form.number);
            entry.problem = std::move(form.problem);
        }
    return values;
}

void ABPeoplePickerView::clearSelection() {
    // The early return spares listeners a Selection notice when nothing changes.
    if (!selectedPerson_ && !selectedValue_) return;
    selectedPerson_.reset();
    selectedValue_.reset();
    notify({.kind = NSChangeKind::Selection});
}

std::vector<std::shared_ptr<ABPerson>> ABPeoplePickerView::selectedRecords() const {
    if (!selectedPerson_) return {};
    return {selectedPerson_};
}

std::vector<std::string> ABPeoplePickerView::selectedValues() const {
    if (!selectedPerson_ || !selectedValue_) return {};
    std::vector<ABLabelledValue> values = valuesOf(selectedPerson_);
    // The index was checked when it was picked, but the person's numbers may have become fewer
    // since.
    if (*selectedValue_ >= values.size()) return {};
    return {values[*selectedValue_].value};
}

// The position is looked up on each call because sorting and searching move people; the match is
// by object, so namesakes are not confused.
std::optional<std::size_t> ABPeoplePickerView::selectedPersonIndex() const {
    if (!selectedPerson_) return std::nullopt;
    const std::vector<std::shared_ptr<ABPerson>>& shown = displayedPeople();
    auto it = std::find(shown.begin(), shown.end(), selectedPerson_);
    if (it == shown.end()) return std::nullopt;
    return static_cast<std::size_t>(it - shown.begin());
}

// All checks come before the first assignment, so a refused click leaves the earlier selection
// whole.
bool ABPeoplePickerView::userSelect(std::size_t personIndex, std::optional<std::size_t> valueIndex) {
    if (isHidden()) return false;
    const std::vector<std::shared_ptr<ABPerson>>& shown = displayedPeople();
    if (personIndex >= shown.size()) return false;
    if (valueIndex) {
        if (behavior_ == ABNoValueSelection) return false;
        if (*valueIndex >= valuesOf(shown[personIndex]).size()) return false;
    }
    selectedPerson_ = shown[personIndex];
    // A click without a value index also clears a value selected earlier.
    selectedValue_ = valueIndex;
    notify({.kind = NSChangeKind::Selection});
    return true;
}

// Unlike clearSelection(), this tells Selection even when nothing was selected.
bool ABPeoplePickerView::userSelectNone() {
    if (isHidden()) return false;
    selectedPerson_.reset();
    selectedValue_.reset();
    notify({.kind = NSChangeKind::Selection});
    return true;
}

bool ABPeoplePickerView::userSetSearchString(const std::string& text) {
    if (isHidden()) return false;
    assignProperty(search_, text, NSProperty::searchString);
    // Listeners hear of the new rows before the selection is checked; until then
    // selectedPersonIndex() gives nothing for a person who was filtered out.
    notify({.kind = NSChangeKind::RowsReset});
    if (!selectedPerson_) return true;
    const std::vector<std::shared_ptr<ABPerson>>& shown = displayedPeople();
    if (std::find(shown.begin(), shown.end(), selectedPerson_) == shown.end()) clearSelection();
    return true;
}
