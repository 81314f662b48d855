// The address book's loadable module: the interface between the platform and the module that holds the vCard
// reader, the dialing forms of international numbers, collation and search folding, and its loading on first use.
//
// The module and the libraries it needs (the vCard library, the phone-number library, ICU) are loaded with dlopen
// only when something first asks for them, so that a session that never opens the picker maps none of them.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ABPerson;

/// A stream of bytes the vCard reader pulls from, such as an open contacts file.
class ABByteSource {
public:
    virtual ~ABByteSource();
    /// Reads up to `size` bytes into `buffer`: the count read, 0 at the end, -1 when the source cannot be read
    /// (what() then says why).
    virtual ssize_t read(char* buffer, std::size_t size) = 0;
    /// Why the last read failed; "" while none has.
    virtual std::string what() const { return ""; }
};

/// What the reader keeps from a stream at most.
struct ABReadLimits {
    std::size_t maxTotalBytes = 256u * 1024u * 1024u;  ///< the reader stops after this many bytes of the stream
    std::size_t maxLineBytes = 1024u * 1024u;  ///< a longer line (other than skipped binary data) loses its card
};

/// The people of a vCard stream and what could not be read.
struct ABVCardReadResult {
    std::vector<std::shared_ptr<ABPerson>> people;
    std::vector<std::size_t> lostCardLines;  ///< 1-based line numbers, one per lost card, in file order
    bool stoppedAtLimit = false;             ///< the stream held more than ABReadLimits::maxTotalBytes
    bool sawText = false;                    ///< the stream held more than blanks and line ends
    std::string failure;                     ///< "" when the stream was read; else why nothing (more) could be read
};

/// A number as it is dialled from a region, and why it cannot be dialled as it is ("" when it can).
struct ABDialingForm {
    std::string number;
    std::string problem;
};

/// The module's services. One instance lives as long as the process; every call is made on the main thread, but
/// readVCards, which touches no state of the module, may run on one other thread once the module is loaded.
class ABContactsModule {
public:
    virtual ~ABContactsModule();

    /// Reads every card of a vCard stream (2.1, 3.0 or 4.0) into people; never throws.
    virtual ABVCardReadResult readVCards(ABByteSource& source, const ABReadLimits& limits) = 0;
    /// The number as dialled from `region` (an ISO country code such as "DE"): a number in international form
    /// (leading "+") in the region's out-of-country form without extension, a wait for a dial tone written as a
    /// pause (","), blank-free when longer than 20 characters; kept in international form, with the reason as
    /// its problem, where the region has no one prefix for calls abroad; as given, with the problem, when it cannot
    /// be parsed. A number in any other form, an empty region or one the library does not know: as given, without
    /// a problem.
    virtual ABDialingForm dialingForm(const std::string& number, const std::string& region) = 0;
    /// The country calling code of `region` (an ISO country code such as "JP" gives 81); 0 for a region the
    /// phone-number library does not know, or an empty one.
    virtual int countryCallingCode(const std::string& region) = 0;
    /// The global tel: URI (RFC 3966) of `number` dialled in `region`: "tel:+81-3-5555-0100" for "03-5555-0100"
    /// in "JP". "" for an empty region or number, a number holding anything but digits and "-", or one the
    /// phone-number library cannot parse or does not hold valid for the region.
    virtual std::string globalTelURI(const std::string& number, const std::string& region) = 0;
    /// One collation key per text for `locale` (an ICU locale name such as "de_DE"; "" for the root
    /// collation): comparing two keys bytewise orders their texts as the language does.
    virtual std::vector<std::string> collationKeys(const std::vector<std::string>& texts,
                                                   const std::string& locale) = 0;
    /// The text folded for search: accents removed and case folded, so that "muller" is found in "Müller".
    virtual std::string searchKey(const std::string& text) = 0;
};

/// The name of the module's entry, a C function without arguments that returns its one ABContactsModule.
inline constexpr const char* kABContactsModuleEntry = "ABContactsModuleInstance";
/// The module's file name, looked up beside the platform library (or along the program's library path when the
/// platform is part of the program).
inline constexpr const char* kABContactsModuleFile = "sfaddressbook.so";

/// The module, loaded on the first call; nothing when it cannot be loaded, with the reason in `message` (the
/// same reason on every later call, and no second attempt).
ABContactsModule* ABContactsModuleShared(std::string* message = nullptr);
/// Whether the module has been loaded in this process.
bool ABContactsModuleIsLoaded();
/// Where a program that holds the platform's code itself (it has no library folder of the platform's) keeps the
/// module: `folders` in order, before its library path; only absolute folders are looked in, here and along the
/// library path. Set once at start, before the address book is first used; an empty list leaves only the path.
void ABContactsModuleSetSearchFolders(std::vector<std::string> folders);
/// The file the module is loaded from: kABContactsModuleFile in the folder of the platform library; when the
/// platform's code is linked into the program itself, the first kABContactsModuleFile in the folders the program
/// named (ABContactsModuleSetSearchFolders) or else along its library path (LD_LIBRARY_PATH, its RUNPATH, the
/// system's folders); the bare file name when there is none.
std::string ABContactsModulePath();
