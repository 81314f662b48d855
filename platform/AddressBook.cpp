// People and their properties, the address book loaded from a vCard file with its report, and the shared book.
#include "platform/AddressBook.h"
#include "platform/FileAccess.h"
#include "platform/NSString.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <system_error>

namespace {

constexpr std::uintmax_t kMaxContactsFileSize = 32u * 1024u * 1024u;

// Fills the counts and the message of a report from a read result.
void describe(ABLoadReport& report, const ABVCardReadResult& result, const std::string& source) {
    report.cardsRead = result.people.size();
    report.cardsLost = result.lostCardLines.size();
    if (report.cardsLost == 0) return;
    std::ostringstream out;
    out << source << ": " << report.cardsLost << " of " << (report.cardsRead + report.cardsLost)
        << (report.cardsRead + report.cardsLost == 1 ? " card" : " cards") << " could not be read (starting at line";
    if (report.cardsLost > 1) out << 's';
    const std::size_t shown = std::min<std::size_t>(report.cardsLost, 5);
    for (std::size_t i = 0; i < shown; ++i) out << (i == 0 ? " " : ", ") << result.lostCardLines[i];
    if (shown < report.cardsLost) out << ", ...";
    out << ")";
    report.message = out.str();
}

struct SharedBookState {
    std::optional<std::string> file;  // set by setDefaultFile; nothing = per-user default
    std::shared_ptr<ABAddressBook> book;
};

SharedBookState& sharedState() {
    static SharedBookState state;
    return state;
}

}  // namespace

// ---- ABMultiValue ----

std::optional<std::string> ABMultiValue::valueAtIndex(std::size_t index) const {
    if (index >= entries_.size()) return std::nullopt;
    return entries_[index].value;
}

std::optional<std::string> ABMultiValue::labelAtIndex(std::size_t index) const {
    if (index >= entries_.size()) return std::nullopt;
    return entries_[index].label;
}

// ---- ABPerson ----

ABValue ABPerson::valueForProperty(const std::string& property) const {
    for (const auto& [name, value] : properties_)
        if (name == property) return value;
    return std::monostate{};
}

void ABPerson::setValueForProperty(const std::string& property, ABValue value) {
    if (property.empty()) return;
    for (auto it = properties_.begin(); it != properties_.end(); ++it) {
        if (it->first != property) continue;
        if (std::holds_alternative<std::monostate>(value)) {
            properties_.erase(it);
        } else {
            it->second = std::move(value);
        }
        return;
    }
    if (!std::holds_alternative<std::monostate>(value)) properties_.emplace_back(property, std::move(value));
}

std::string ABPerson::stringForProperty(const std::string& property) const {
    ABValue value = valueForProperty(property);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return "";
}

long long ABPerson::flags() const {
    ABValue value = valueForProperty(kABPersonFlags);
    if (const auto* number = std::get_if<long long>(&value)) return *number;
    return 0;
}

ABMultiValue ABPerson::phones() const {
    ABValue value = valueForProperty(kABPhoneProperty);
    if (const auto* list = std::get_if<ABMultiValue>(&value)) return *list;
    return {};
}

bool ABPerson::showsAsOrganisation() const { return (flags() & kABShowAsMask) != kABShowAsPerson; }

std::optional<std::string> ABPerson::nameInOrder() const {
    const std::string first = stringForProperty(kABFirstNameProperty);
    const std::string last = stringForProperty(kABLastNameProperty);
    switch (flags() & kABNameOrderingMask) {
        case kABDefaultNameOrdering:
        case kABFirstNameFirst:
            return first + " " + last;
        case kABLastNameFirst:
            return last + " " + first;
        default:
            return std::nullopt;
    }
}

std::string ABPerson::displayName() const {
    const std::string organisation = NSStringByTrimmingWhitespace(stringForProperty(kABOrganizationProperty));
    if (showsAsOrganisation()) return organisation;
    const std::string name = NSStringByTrimmingWhitespace(nameInOrder().value_or(""));
    return name.empty() ? organisation : name;
}

// ---- ABAddressBook ----

ABAddressBook::ABAddressBook(std::vector<std::shared_ptr<ABPerson>> people) {
    for (auto& person : people)
        if (person) people_.push_back(std::move(person));
    report_.cardsRead = people_.size();
}

void ABAddressBook::addRecord(const std::shared_ptr<ABPerson>& person) {
    if (person) people_.push_back(person);
}

std::shared_ptr<ABAddressBook> ABAddressBook::addressBookWithVCardText(const std::string& text) {
    ABVCardReadResult result = ABReadVCardText(text);
    auto book = std::make_shared<ABAddressBook>(result.people);
    describe(book->report_, result, "the contacts");
    return book;
}

std::shared_ptr<ABAddressBook> ABAddressBook::addressBookWithContentsOfFile(const std::string& path) {
    auto book = std::make_shared<ABAddressBook>();
    ABLoadReport& report = book->report_;
    report.path = path;
    if (path.empty()) {
        report.message = "no contacts file is known (no home folder); the address book is empty";
        return book;
    }
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        report.message = "no contacts file at " + path + "; the address book is empty";
        return book;
    }
    if (std::filesystem::is_directory(status)) {
        report.message = "the contacts file " + path + " is a folder; the address book is empty";
        return book;
    }
    auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxContactsFileSize) {
        report.message =
            "the contacts file " + path + " is larger than 32 MiB and was not read; the address book is empty";
        return book;
    }
    // Read through the platform's reader: a FIFO or a device is refused at once, and nothing is read past the
    // limit, whatever the file's size said before.
    FileAccess::InputStream in;
    std::string error;
    if (!in.open(path, error)) {
        report.message = "cannot read the contacts file " + error + "; the address book is empty";
        return book;
    }
    std::string text;
    char buffer[65536];
    for (long got; (got = in.read(buffer, sizeof buffer, error)) != 0;) {
        if (got < 0) {
            report.message = "cannot read the contacts file " + error + "; the address book is empty";
            return book;
        }
        if (text.size() + static_cast<std::size_t>(got) > kMaxContactsFileSize) {
            report.message =
                "the contacts file " + path + " is larger than 32 MiB and was not read; the address book is empty";
            return book;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ABVCardReadResult result = ABReadVCardText(text);
    describe(report, result, path);
    book->people_ = std::move(result.people);
    if (report.cardsRead == 0 && report.cardsLost == 0 && !NSStringByTrimmingWhitespace(text).empty())
        report.message = path + " holds no vCard (no BEGIN:VCARD line); the address book is empty";
    return book;
}

std::string ABAddressBook::userDefaultFile() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/sendfax/contacts.vcf";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
        home = env;
    } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    if (home.empty()) return "";
    return home + "/.local/share/sendfax/contacts.vcf";
}

void ABAddressBook::setDefaultFile(const std::string& path) {
    SharedBookState& state = sharedState();
    state.file = path.empty() ? std::nullopt : std::optional<std::string>(path);
    state.book.reset();
}

std::string ABAddressBook::defaultFile() {
    const SharedBookState& state = sharedState();
    return state.file ? *state.file : userDefaultFile();
}

std::shared_ptr<ABAddressBook> ABAddressBook::sharedAddressBook() {
    SharedBookState& state = sharedState();
    if (!state.book) state.book = addressBookWithContentsOfFile(defaultFile());
    return state.book;
}

void ABAddressBook::setSharedAddressBook(std::shared_ptr<ABAddressBook> book) { sharedState().book = std::move(book); }
