// The people picker's model: shown properties, value-selection behaviour, search narrowing, the selection and
// the person's clicks, registered as "ABPeoplePickerView" for interface resources.
#include "platform/ABPeoplePickerView.h"

#include <glib.h>

#include <algorithm>

namespace {

// The text folded for caseless comparison (Unicode case folding of the composed form).
std::string folded(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    gchar* normal = g_utf8_normalize(valid, -1, G_NORMALIZE_DEFAULT_COMPOSE);
    gchar* fold = g_utf8_casefold(normal ? normal : valid, -1);
    std::string out = fold ? fold : "";
    g_free(fold);
    g_free(normal);
    g_free(valid);
    return out;
}

struct RegisterPeoplePicker {
    RegisterPeoplePicker() {
        NSRegisterClass("ABPeoplePickerView", [] { return std::make_shared<ABPeoplePickerView>(); });
    }
} registerPeoplePicker;

}  // namespace

ABPeoplePickerView::ABPeoplePickerView() : book_(ABAddressBook::sharedAddressBook()) {
    if (!book_) book_ = std::make_shared<ABAddressBook>();
    registerNames();
}

void ABPeoplePickerView::registerNames() {
    registerKey("people", [this]() -> KVValue {
        std::vector<std::string> names;
        for (const auto& person : displayedPeople()) names.push_back(person->displayName());
        return names;
    });
    registerKey("searchString", [this]() -> KVValue { return search_; });
    registerKey("selectedPerson", [this]() -> KVValue {
        if (auto index = selectedPersonIndex()) return static_cast<long long>(*index);
        return std::monostate{};
    });
    registerKey("values", [this]() -> KVValue {
        std::vector<std::string> values;
        for (const auto& entry : valuesOf(selectedPerson_))
            values.push_back(entry.label.empty() ? entry.value : entry.label + ": " + entry.value);
        return values;
    });
    registerKey("selectedValue", [this]() -> KVValue {
        if (selectedValue_) return static_cast<long long>(*selectedValue_);
        return std::monostate{};
    });
    registerKey("addressBookMessage", [this]() -> KVValue { return book_->loadReport().message; });
}

void ABPeoplePickerView::addProperty(const std::string& property) {
    if (property.empty() || std::find(properties_.begin(), properties_.end(), property) != properties_.end()) return;
    properties_.push_back(property);
    notifyProperty(NSProperty::properties);
}

void ABPeoplePickerView::setValueSelectionBehavior(long behavior) {
    if (behavior < ABNoValueSelection || behavior > ABMultipleValueSelection) return;
    behavior_ = behavior;
    notifyProperty(NSProperty::valueSelectionBehavior);
    if (behavior_ == ABNoValueSelection && selectedValue_) {
        selectedValue_.reset();
        notify({.kind = NSChangeKind::Selection});
    }
}

void ABPeoplePickerView::setAddressBook(std::shared_ptr<ABAddressBook> book) {
    book_ = book ? std::move(book) : std::make_shared<ABAddressBook>();
    notify({.kind = NSChangeKind::RowsReset});
    clearSelection();
}

bool ABPeoplePickerView::matchesSearch(const std::shared_ptr<ABPerson>& person, const std::string& text) {
    if (!person) return false;
    if (text.empty()) return true;
    return folded(person->displayName()).find(folded(text)) != std::string::npos;
}

std::vector<std::shared_ptr<ABPerson>> ABPeoplePickerView::displayedPeople() const {
    std::vector<std::shared_ptr<ABPerson>> shown;
    for (const auto& person : book_->people())
        if (matchesSearch(person, search_)) shown.push_back(person);
    return shown;
}

std::optional<std::string> ABPeoplePickerView::valueProperty() const {
    for (const auto& property : properties_)
        if (property == kABPhoneProperty) return property;
    return std::nullopt;
}

std::vector<ABLabelledValue> ABPeoplePickerView::valuesOf(const std::shared_ptr<ABPerson>& person) const {
    std::optional<std::string> property = valueProperty();
    if (!person || !property) return {};
    ABValue value = person->valueForProperty(*property);
    if (const auto* list = std::get_if<ABMultiValue>(&value)) return list->entries();
    return {};
}

void ABPeoplePickerView::setSearchString(const std::string& text) {
    assignProperty(search_, text, NSProperty::searchString);
    notify({.kind = NSChangeKind::RowsReset});
    if (selectedPerson_ && !matchesSearch(selectedPerson_, search_)) clearSelection();
}

void ABPeoplePickerView::clearSelection() {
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
    if (*selectedValue_ >= values.size()) return {};
    return {values[*selectedValue_].value};
}

std::optional<std::size_t> ABPeoplePickerView::selectedPersonIndex() const {
    if (!selectedPerson_) return std::nullopt;
    std::vector<std::shared_ptr<ABPerson>> shown = displayedPeople();
    auto it = std::find(shown.begin(), shown.end(), selectedPerson_);
    if (it == shown.end()) return std::nullopt;
    return static_cast<std::size_t>(it - shown.begin());
}

bool ABPeoplePickerView::userSelect(std::size_t personIndex, std::optional<std::size_t> valueIndex) {
    if (isHidden()) return false;
    std::vector<std::shared_ptr<ABPerson>> shown = displayedPeople();
    if (personIndex >= shown.size()) return false;
    if (valueIndex) {
        if (behavior_ == ABNoValueSelection) return false;
        if (*valueIndex >= valuesOf(shown[personIndex]).size()) return false;
    }
    selectedPerson_ = shown[personIndex];
    selectedValue_ = valueIndex;
    notify({.kind = NSChangeKind::Selection});
    return true;
}

bool ABPeoplePickerView::userSelectNone() {
    if (isHidden()) return false;
    selectedPerson_.reset();
    selectedValue_.reset();
    notify({.kind = NSChangeKind::Selection});
    return true;
}

bool ABPeoplePickerView::userSetSearchString(const std::string& text) {
    if (isHidden()) return false;
    setSearchString(text);
    return true;
}
