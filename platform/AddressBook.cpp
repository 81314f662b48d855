// People and their properties, the address book loaded from a vCard file with its report, and the shared book.
#include "platform/AddressBook.h"
#include "platform/FileAccess.h"
#include "platform/NSLocale.h"
#include "platform/NSString.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>

namespace {

// Fills the counts and the message of a report from a read result.
void describe(ABLoadReport& report, const ABVCardReadResult& result, const std::string& source,
              const ABReadLimits& limits) {
    // The counts are set first because the lost-card part quotes them: 7 people and 2 lost lines
    // read as "2 of 9 cards".
    report.cardsRead = result.people.size();
    report.cardsLost = result.lostCardLines.size();
    // Several parts can apply to one read. They are kept in the order failure, size limit, lost
    // cards, so the broadest reason comes first.
    std::vector<std::string> parts;
    if (!result.failure.empty()) parts.push_back(result.failure);
    if (result.stoppedAtLimit)
        parts.push_back(source + " is larger than " + std::to_string(limits.maxTotalBytes / (1024 * 1024)) +
                        " MiB, the limit for a contacts file: only the cards before it were read");
    if (report.cardsLost > 0) {
        std::ostringstream out;
        out << source << ": " << report.cardsLost << " of " << (report.cardsRead + report.cardsLost)
            << (report.cardsRead + report.cardsLost == 1 ? " card" : " cards")
            << " could not be read (starting at line";
        if (report.cardsLost > 1) out << 's';
        // At most five line numbers are listed. With 7 lost cards the text ends in the fifth
        // number and ", ...", which keeps the message short for a badly damaged file.
        const std::size_t shown = std::min<std::size_t>(report.cardsLost, 5);
        for (std::size_t i = 0; i < shown; ++i) out << (i == 0 ? " " : ", ") << result.lostCardLines[i];
        if (shown < report.cardsLost) out << ", ...";
        out << ")";
        parts.push_back(out.str());
    }
    // The text is appended, so the message must be empty on entry if the report is to hold only
    // this read's parts.
    for (const auto& part : parts) report.message += (report.message.empty() ? "" : "; ") + part;
}

// An open contacts file read through the platform's file reader.
class FileSource : public ABByteSource {
public:
    bool open(const std::string& path, std::string& error) { return in_.open(path, error); }
    ssize_t read(char* buffer, std::size_t size) override {
        // what_ gets its text only through this call, so what() stays "" until the stream has put
        // a reason there. Any negative count is passed on as -1.
        const long n = in_.read(buffer, size, what_);
        return n < 0 ? -1 : static_cast<ssize_t>(n);
    }
    std::string what() const override { return what_.empty() ? "" : "cannot read the contacts file " + what_; }

private:
    FileAccess::InputStream in_;
    std::string what_;
};

// A source that ends, as a read that failed, once its stop flag is set; the flag may be set from any thread.
class StoppableSource : public ABByteSource {
public:
    // Only references are kept, so the source, the flag and the path must all outlive this object.
    StoppableSource(ABByteSource& source, const std::atomic<bool>& stop, const std::string& path)
        : source_(source), stop_(stop), path_(path) {}
    ssize_t read(char* buffer, std::size_t size) override {
        // The flag is sampled once per read and the answer kept, so what() explains the decision
        // this read took even if the flag changes afterwards. A read already under way is not
        // interrupted. Relaxed order is enough because the flag publishes no other data.
        stopped_ = stop_.load(std::memory_order_relaxed);
        return stopped_ ? -1 : source_.read(buffer, size);
    }
    std::string what() const override {
        return stopped_ ? "the read of the contacts file " + path_ + " was stopped" : source_.what();
    }

private:
    ABByteSource& source_;
    const std::atomic<bool>& stop_;
    const std::string& path_;
    bool stopped_ = false;  ///< the last read found the flag set; written by read
};

// Opens the contacts file for reading: only a regular file is read (a FIFO, a device or a folder could block or
// never end); nothing with the reason in `message` otherwise.
std::unique_ptr<ABByteSource> openContactsFile(const std::string& path, std::string& message) {
    // An empty path arrives here when defaultFile() finds neither a named file nor a per-user one.
    if (path.empty()) {
        message = "no contacts file is known (no home folder); the address book is empty";
        return nullptr;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // A missing file can set the error code too. It is let through here so that the exists test
    // below gives it its own message.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        // A loop of links, a part of the path that is no folder, a folder that may not be searched.
        message = "cannot read the contacts file " + path + ": " + FileAccess::systemReason(ec.value()) +
                  "; the address book is empty";
        return nullptr;
    }
    if (!std::filesystem::exists(status)) {
        message = "no contacts file at " + path + "; the address book is empty";
        return nullptr;
    }
    if (std::filesystem::is_directory(status)) {
        message = "the contacts file " + path + " is a folder; the address book is empty";
        return nullptr;
    }
    auto source = std::make_unique<FileSource>();
    std::string error;
    // The message adds no path of its own here; it relies on the text that open leaves in `error`.
    if (!source->open(path, error)) {
        message = "cannot read the contacts file " + error + "; the address book is empty";
        return nullptr;
    }
    return source;
}

// An empty `book` means that the next sharedAddressBook call must read the file, so setters drop
// the book to force a new read. The fields have no lock: the functions that use them belong on one
// thread, and a reader's thread hands its result back there.
struct SharedBookState {
    std::optional<std::string> file;  // set by setDefaultFile; nothing = per-user default
    std::string userFolder;           // set by setUserFolderName; "" = no per-user default
    std::shared_ptr<ABAddressBook> book;
    std::optional<std::string> region;  // set by setDialingRegion; nothing = the environment's
    ABAddressBook::Reader reader;       // set by setSharedReader; none = read on the caller's thread
};

SharedBookState& sharedState() {
    // A function-local static is built on first use, so callers do not depend on the order in
    // which globals of different source files are initialised.
    static SharedBookState state;
    return state;
}

}  // namespace

// ---- ABPerson ----

ABValue ABPerson::valueForProperty(const std::string& property) const {
    // A linear search is enough to find the one match, since setValueForProperty replaces an
    // existing entry and so keeps names unique.
    for (const auto& [name, value] : properties_)
        if (name == property) return value;
    return std::monostate{};
}

namespace {
/// Every person's setValueForProperty counts here; read by ABPerson::changeCount.
std::atomic<std::uint64_t> personChanges{0};
}  // namespace

std::uint64_t ABPerson::changeCount() { return personChanges.load(std::memory_order_relaxed); }

void ABPerson::setValueForProperty(const std::string& property, ABValue value) {
    if (property.empty()) return;
    // Counted before the old value is looked at, so setting an equal value or removing an absent
    // property also moves the count. Caches may be rebuilt needlessly but never miss a change.
    personChanges.fetch_add(1, std::memory_order_relaxed);
    for (auto it = properties_.begin(); it != properties_.end(); ++it) {
        if (it->first != property) continue;
        if (std::holds_alternative<std::monostate>(value)) {
            // Erasing invalidates the iterator; the return below leaves the loop before it is used
            // again.
            properties_.erase(it);
        } else {
            it->second = std::move(value);
        }
        return;
    }
    // An absent value is not stored, so an entry in the list always holds a real value.
    if (!std::holds_alternative<std::monostate>(value)) properties_.emplace_back(property, std::move(value));
}

std::string ABPerson::stringForProperty(const std::string& property) const {
    // The local copy must stay alive while get_if's pointer into it is read.
    ABValue value = valueForProperty(property);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return "";
}

long long ABPerson::flags() const {
    ABValue value = valueForProperty(kABPersonFlags);
    // Flags stored as another type count as 0, which means shown as a person with the default
    // ordering.
    if (const auto* number = std::get_if<long long>(&value)) return *number;
    return 0;
}

bool ABPerson::showsAsOrganisation() const { return (flags() & kABShowAsMask) != kABShowAsPerson; }

std::optional<std::string> ABPerson::nameInOrder() const {
    const std::string first = stringForProperty(kABFirstNameProperty);
    const std::string last = stringForProperty(kABLastNameProperty);
    // Only the ordering bits decide: flags 021 (company, last name first) leave 020 and give "Last
    // First", while 010 matches no case and gives nothing.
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
    // Trimming removes the joining blank when a part is missing: " Smith" becomes "Smith", and
    // with both names missing " " becomes "", which selects the organisation.
    const std::string name = NSStringByTrimmingWhitespace(nameInOrder().value_or(""));
    return name.empty() ? organisation : name;
}

// ---- ABAddressBook ----

ABAddressBook::ABAddressBook(std::vector<std::shared_ptr<ABPerson>> people) {
    for (auto& person : people)
        if (person) people_.push_back(std::move(person));
    // Counted after absent entries are dropped, so the report agrees with people().
    report_.cardsRead = people_.size();
}

std::string ABAddressBook::checkFile(const std::string& path) {
    std::string message;
    // The opened source is discarded at once; only the message matters, and it stays "" on
    // success.
    openContactsFile(path, message);
    return message;
}

std::shared_ptr<ABAddressBook> ABAddressBook::addressBookWithContentsOfFile(const std::string& path) {
    // A flag that nobody sets; as a local it is enough, because the read ends before this function
    // returns.
    const std::atomic<bool> never{false};
    return addressBookWithContentsOfFile(path, never);
}

std::shared_ptr<ABAddressBook> ABAddressBook::addressBookWithContentsOfFile(const std::string& path,
                                                                            const std::atomic<bool>& stop) {
    auto book = std::make_shared<ABAddressBook>();
    // The report is a reference into the book, so each early return below hands back an empty book
    // that carries its reason.
    ABLoadReport& report = book->report_;
    report.path = path;
    // The file is opened before the module is requested, so a missing file is reported without
    // loading the module.
    std::unique_ptr<ABByteSource> source = openContactsFile(path, report.message);
    if (!source) return book;
    std::string failure;
    ABContactsModule* module = ABContactsModuleShared(&failure);
    if (!module) {
        report.message = failure;
        return book;
    }
    const ABReadLimits limits;
    StoppableSource stoppable(*source, stop, path);
    ABVCardReadResult result = module->readVCards(stoppable, limits);
    // This must come before the people are moved out, because it takes cardsRead from the size of
    // that list.
    describe(report, result, path, limits);
    book->people_ = std::move(result.people);
    // Added only when no other reason was given, so it does not hide a failure, a stop or lost
    // cards.
    if (report.message.empty() && report.cardsRead == 0 && result.sawText)
        report.message = path + " holds no vCard (no BEGIN:VCARD line); the address book is empty";
    return book;
}

std::string ABAddressBook::dialingRegion() {
    const SharedBookState& state = sharedState();
    // A region set to "" is returned as it is and means none; only an unset region falls through
    // to the environment.
    if (state.region) return *state.region;
    return NSLocaleTerritory(NSLocaleNameFromEnvironment({"LC_ALL", "LC_TELEPHONE", "LANG"}));
}

void ABAddressBook::setDialingRegion(std::optional<std::string> region) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // "de" is stored as "DE".
    if (region)
        for (char& c : *region) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    sharedState().region = std::move(region);
}

std::string ABAddressBook::collationLocale() {
    return NSLocaleLanguageAndTerritory(NSLocaleNameFromEnvironment({"LC_ALL", "LC_COLLATE", "LANG"}));
}

void ABAddressBook::setUserFolderName(const std::string& name) {
    SharedBookState& state = sharedState();
    if (state.userFolder == name) return;
    state.userFolder = name;
    // The folder matters only while no file is named explicitly; otherwise the current book is
    // still the right one and is kept.
    if (!state.file) state.book.reset();
}

std::string ABAddressBook::userDefaultFile() {
    const std::string& folder = sharedState().userFolder;
    if (folder.empty()) return "";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored. With "/data" and the folder "Demo" the result is
    // "/data/Demo/contacts.vcf".
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/" + folder + "/contacts.vcf";
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0] != '\0') {
        // The password database is asked only when HOME is unset or empty, and its text is copied
        // at once because getpwuid may reuse its storage.
        home = env;
    } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        home = entry->pw_dir;
    }
    if (home.empty()) return "";
    return home + "/.local/share/" + folder + "/contacts.vcf";
}

void ABAddressBook::setDefaultFile(const std::string& path) {
    SharedBookState& state = sharedState();
    state.file = path.empty() ? std::nullopt : std::optional<std::string>(path);
    // Dropped even when the path is unchanged, which makes this a way to reload. A read still
    // running for the old placeholder finds no waiting book, and its result is refused unless a
    // new wait for the same path has begun.
    state.book.reset();
}

std::string ABAddressBook::defaultFile() {
    const SharedBookState& state = sharedState();
    return state.file ? *state.file : userDefaultFile();
}

std::shared_ptr<ABAddressBook> ABAddressBook::sharedAddressBook() {
    SharedBookState& state = sharedState();
    // This also returns the waiting placeholder, so repeated calls during a read do not start the
    // reader again.
    if (state.book) return state.book;
    const std::string path = defaultFile();
    if (!state.reader) {
        state.book = addressBookWithContentsOfFile(path);
        return state.book;
    }
    // The module is loaded here, so that the reader's thread finds it loaded and changes nothing this thread
    // reads.
    ABContactsModuleShared();
    auto waiting = std::make_shared<ABAddressBook>();
    waiting->report_.path = path;
    waiting->report_.reading = true;
    // The placeholder must be in place before the reader is called, or a reader that finishes
    // within the call would have its book refused by finishSharedRead.
    state.book = waiting;
    state.reader(path);
    return waiting;
}

void ABAddressBook::setSharedReader(Reader reader) { sharedState().reader = std::move(reader); }

bool ABAddressBook::finishSharedRead(const std::string& path, std::shared_ptr<ABAddressBook> book) {
    SharedBookState& state = sharedState();
    // Checking sharedBookIsReading first guarantees that state.book is set before its path is
    // compared.
    if (!book || !sharedBookIsReading() || state.book->report_.path != path) return false;
    // Callers that already hold the placeholder keep that empty book; they must call
    // sharedAddressBook again to get the people.
    state.book = std::move(book);
    return true;
}

bool ABAddressBook::sharedBookIsReading() {
    const SharedBookState& state = sharedState();
    return state.book && state.book->report_.reading;
}

// Replacing the placeholder also ends the wait, so a book the reader delivers afterwards does not
// overwrite the one set here.
void ABAddressBook::setSharedAddressBook(std::shared_ptr<ABAddressBook> book) { sharedState().book = std::move(book); }
