// The address book: people read from a vCard file, each person's properties by name (flags, names,
// organisation, phone numbers as labelled values), and the process-wide book on the per-user default file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ABContactsModule.h"
#include "platform/NSObject.h"

/// Person properties read with ABPerson::valueForProperty.
inline const char* const kABPersonFlags = "ABPersonFlags";          ///< integer: show-as and name-ordering bits
inline const char* const kABFirstNameProperty = "First";            ///< string: given name
inline const char* const kABLastNameProperty = "Last";              ///< string: family name
inline const char* const kABOrganizationProperty = "Organization";  ///< string: organisation name
inline const char* const kABPhoneProperty = "Phone";                ///< multi-value of labelled numbers

/// Bits of kABPersonFlags.
constexpr long long kABShowAsMask = 07;
constexpr long long kABShowAsPerson = 0;
constexpr long long kABShowAsCompany = 1;
constexpr long long kABNameOrderingMask = 070;
constexpr long long kABDefaultNameOrdering = 0;
constexpr long long kABLastNameFirst = 020;
constexpr long long kABFirstNameFirst = 040;

/// One entry of a multi-value: a label ("work fax", "cell", "" when the card named none) and its value.
struct ABLabelledValue {
    std::string label;
    std::string value;
    std::string problem = {};  ///< why the value cannot be used as it is ("" when it can); set by the people picker
    bool operator==(const ABLabelledValue&) const = default;
};

/// An ordered list of labelled values, such as a person's phone numbers.
class ABMultiValue {
public:
    ABMultiValue() = default;
    explicit ABMultiValue(std::vector<ABLabelledValue> entries) : entries_(std::move(entries)) {}

    std::size_t count() const { return entries_.size(); }
    const std::vector<ABLabelledValue>& entries() const& { return entries_; }
    /// The entries of a temporary list, moved out so that a loop over them outlives the list.
    std::vector<ABLabelledValue> entries() && { return std::move(entries_); }
    /// Appends one entry; every value is kept, the empty one too.
    void addValue(const std::string& value, const std::string& label) { entries_.push_back({label, value}); }
    bool operator==(const ABMultiValue&) const = default;

private:
    std::vector<ABLabelledValue> entries_;
};

/// A property's value: absent, integer, string or multi-value.
using ABValue = std::variant<std::monostate, long long, std::string, ABMultiValue>;

class ABPerson : public NSObject {
public:
    std::string className() const override { return "ABPerson"; }

    /// The value of `property`; absent (monostate) for a property the person does not have or an unknown name.
    ABValue valueForProperty(const std::string& property) const;
    /// Sets `property`; an empty name does nothing and an absent value removes the property.
    void setValueForProperty(const std::string& property, ABValue value);
    /// How many times any person's properties were set in this process; what was worked out from people's
    /// properties (a sorted, folded list) is stale once this moves.
    static std::uint64_t changeCount();

    /// The string value of `property`, or "" when it is absent or not a string.
    std::string stringForProperty(const std::string& property) const;
    /// kABPersonFlags as an integer, 0 when absent.
    long long flags() const;

    /// True when the show-as bits of the flags (any of them) say the person is shown as an organisation.
    bool showsAsOrganisation() const;
    /// The first and last name joined by one blank in the order the flags give: "First Last" for the default or
    /// first-name-first ordering, "Last First" for last-name-first, a missing part counting as ""; nothing for
    /// any other ordering. Not trimmed.
    std::optional<std::string> nameInOrder() const;

    /// The text a people list shows for this person: the name composed by the flags (organisation when shown as
    /// one; "First Last" or "Last First" by the ordering), trimmed; the organisation when that leaves nothing;
    /// "" when the person has neither.
    std::string displayName() const;

private:
    std::vector<std::pair<std::string, ABValue>> properties_;
};

/// What loading an address book found: the file, how many cards became people, how many could not be read, and
/// one message for the person ("" when everything was read).
struct ABLoadReport {
    std::string path;
    std::size_t cardsRead = 0;
    std::size_t cardsLost = 0;
    std::string message;
    bool reading = false;  ///< the book stands in for the shared one while its reader runs; set by sharedAddressBook
};

class ABAddressBook : public NSObject {
public:
    /// An empty book.
    ABAddressBook() = default;
    /// A book of these people, in this order; absent entries are dropped.
    explicit ABAddressBook(std::vector<std::shared_ptr<ABPerson>> people);
    std::string className() const override { return "ABAddressBook"; }

    /// The book of the vCard file at `path`; always a book: a missing, unreadable or oversized file gives an empty
    /// one whose report says why, and lost cards are counted in the report. Every card is read (2.1, 3.0 or 4.0;
    /// CRLF, LF or CR line ends; folded lines; quoted-printable values; 8-bit values in the charset they name; a
    /// byte-order mark of UTF-8 or UTF-16) with the address book's module; properties that cannot be read are
    /// skipped, and a card is lost only when it is unterminated, holds a line too long to read, or nothing of it
    /// (no name, no number) can be read.
    static std::shared_ptr<ABAddressBook> addressBookWithContentsOfFile(const std::string& path);
    /// As addressBookWithContentsOfFile, but the read ends before the next block of the file once `stop` is true
    /// (set from any thread): the book then holds the people read until then and its report says the read was
    /// stopped.
    static std::shared_ptr<ABAddressBook> addressBookWithContentsOfFile(const std::string& path,
                                                                        const std::atomic<bool>& stop);

    const std::vector<std::shared_ptr<ABPerson>>& people() const { return people_; }
    const ABLoadReport& loadReport() const { return report_; }

    /// Why the vCard file at `path` cannot be read ("" when it can be opened for reading), found by opening it,
    /// without reading it and without loading the address book's module: missing, a folder, not a regular file
    /// (a FIFO or a device), or not readable.
    static std::string checkFile(const std::string& path);

    /// The region whose dialing form the picker offers international numbers in: the one set with
    /// setDialingRegion, else the territory of LC_ALL, LC_TELEPHONE or LANG (the first that is set); "" for none.
    static std::string dialingRegion();
    /// Sets the dialing region (an ISO country code, upper-cased; "" for none); nothing returns to the
    /// environment's.
    static void setDialingRegion(std::optional<std::string> region);
    /// The locale whose collation orders the picker's people: the language and territory of LC_ALL, LC_COLLATE
    /// or LANG (the first that is set); "" for the root collation.
    static std::string collationLocale();

    /// Names the folder of the per-user data folder that holds the default contacts file (the bundle gives its
    /// own, e.g. its product's name); "" (as at start) means no per-user default is known.
    static void setUserFolderName(const std::string& name);
    /// The per-user default file: $XDG_DATA_HOME/<folder>/contacts.vcf when XDG_DATA_HOME is an absolute path,
    /// else ~/.local/share/<folder>/contacts.vcf, <folder> as setUserFolderName named it; "" when no folder was
    /// named or no home folder is known.
    static std::string userDefaultFile();
    /// Makes `path` the file the shared book is read from ("" returns to the per-user default); the shared book
    /// is read again on its next use.
    static void setDefaultFile(const std::string& path);
    /// The file the shared book is read from.
    static std::string defaultFile();
    /// The process-wide book, read from defaultFile() on first use and kept; never empty.
    static std::shared_ptr<ABAddressBook> sharedAddressBook();
    /// Replaces the process-wide book (an absent one: read the default file again on next use).
    static void setSharedAddressBook(std::shared_ptr<ABAddressBook> book);

    /// Starts reading the file it is given off the caller's thread and later, on the caller's thread, hands the
    /// book over with finishSharedRead.
    using Reader = std::function<void(const std::string& path)>;
    /// Makes `reader` read the shared book: sharedAddressBook then loads the address book's module, starts the
    /// reader and gives at once an empty book whose report says it is reading. None (as at start) reads the
    /// shared book on the caller's thread.
    static void setSharedReader(Reader reader);
    /// Takes `book`, read by the reader from `path`, as the shared book; false (and nothing changes) when the
    /// shared book no longer waits for that file (another file was named or a book was set meanwhile).
    static bool finishSharedRead(const std::string& path, std::shared_ptr<ABAddressBook> book);
    /// True while the shared book waits for its reader.
    static bool sharedBookIsReading();

private:
    std::vector<std::shared_ptr<ABPerson>> people_;
    ABLoadReport report_;
};
