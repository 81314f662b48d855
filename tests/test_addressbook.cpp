// The address book on vCard files: the cards that common exporters write mapped to people, damaged and missing
// files, the per-user default file and the shared book.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "FileText.h"
#include "HostRunner.h"
#include "TempDir.h"
#include "platform/AddressBook.h"
#include "platform/NSString.h"

namespace {

// Checks how contacts files become people: vCard text goes in, and the people, lost cards and
// messages that come out are compared with expected rows. Many tests use loadCards(), which writes
// the text to a temporary file and takes the results from the book and its load report. Very large
// or limited streams go straight to the contacts module through GeneratedSource. Expected and
// actual people are turned into the same text by describe(), so one comparison covers all their
// fields. The default file and the user folder name are set through static functions and outlive a
// test, so the tests that change them also set them back.
struct ExpectedPerson {
    std::string first;
    std::string last;
    std::string organisation;
    long long flags = 0;
    std::vector<ABLabelledValue> phones;
};

// Gives one line per person, with quotes that make empty values and stray blanks visible in a
// failure. A single fax number reads as phones=['fax':'555 010 3333'].
std::string describe(const ExpectedPerson& p) {
    std::ostringstream out;
    out << "first='" << p.first << "' last='" << p.last << "' org='" << p.organisation << "' flags=" << p.flags
        << " phones=[";
    for (std::size_t i = 0; i < p.phones.size(); ++i)
        out << (i ? ", " : "") << "'" << p.phones[i].label << "':'" << p.phones[i].value << "'";
    out << "]";
    return out.str();
}

/// The person's phone numbers as the picker reads them (kABPhoneProperty); none when absent or not a list.
std::vector<ABLabelledValue> phonesOf(const ABPerson& person) {
    const ABValue value = person.valueForProperty(kABPhoneProperty);
    if (const auto* list = std::get_if<ABMultiValue>(&value)) return list->entries();
    return {};
}

// Copies the person into an ExpectedPerson and formats that, so both sides of a comparison share
// one format. An absent property and an empty one look alike here; the test of absent properties
// looks at the raw values instead.
std::string describe(const ABPerson& person) {
    ExpectedPerson p{person.stringForProperty(kABFirstNameProperty), person.stringForProperty(kABLastNameProperty),
                     person.stringForProperty(kABOrganizationProperty), person.flags(), phonesOf(person)};
    return describe(p);
}

// Keeps the order of the people, so comparing the result with a list also checks the order in
// which cards were read.
std::vector<std::string> namesOf(const std::vector<std::shared_ptr<ABPerson>>& people) {
    std::vector<std::string> names;
    for (const auto& person : people) names.push_back(person->displayName());
    return names;
}

// Puts a CR before each LF, turning "a\nb" into "a\r\nb". Text that already has CRLF would get a
// second CR, so callers pass bare LF.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// UTF-16LE with a byte-order mark, for ASCII text.
std::string utf16le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        // The low byte comes first and the high byte is zero, so 'B' becomes the bytes 42 00.
        out += c;
        out += '\0';
    }
    return out;
}

// Converts to UTF-16 and back: text that had to be changed on the way no longer equals the input
// and counts as invalid.
bool isValidUtf8(const std::string& text) { return NSStringFromUTF16(NSStringToUTF16(text)) == text; }

// What the address book's file loader reads from a contacts file that holds `text`: the people, and from its
// report the lost cards and the line where each starts (the report names the first five) and the message.
struct LoadedCards {
    std::vector<std::shared_ptr<ABPerson>> people;
    std::size_t lost = 0;
    std::vector<std::size_t> lostCardLines;
    std::string message;
};

// Reads the text through a real file, so the loader's own file handling is part of what is tested.
// The folder is removed on return, by which time the people are already in the result.
LoadedCards loadCards(const std::string& text) {
    TempDir dir;
    dir.write("contacts.vcf", text);
    const auto book = ABAddressBook::addressBookWithContentsOfFile(dir.path("contacts.vcf"));
    // The count comes from the report and the line numbers are parsed from the message below, so a
    // test can hold one against the other. With more than five lost cards the two differ, because
    // the message stops naming lines.
    LoadedCards out{book->people(), book->loadReport().cardsLost, {}, book->loadReport().message};
    // "... could not be read (starting at line 6)", "(starting at lines 1, 6, ...)"
    const std::string mark = "(starting at line";
    // The mark ends before the optional plural "s", so one search finds both wordings. A message
    // without it names no lines, and the list stays empty.
    const std::size_t at = out.message.find(mark);
    if (at == std::string::npos) return out;
    const char* next = out.message.c_str() + at + mark.size() + (out.message[at + mark.size()] == 's' ? 1 : 0);
    for (;;) {
        char* end = nullptr;
        const unsigned long line = std::strtoul(next, &end, 10);
        // No digits were found, as happens at the "..." that follows the last line number named.
        if (end == next) break;
        out.lostCardLines.push_back(line);
        if (*end != ',') break;
        next = end + 1;
    }
    return out;
}

// One file's text and the people expected from it, in file order; `what` names the row in a
// failure.
struct MappingRow {
    const char* what;
    std::string vcard;
    std::vector<ExpectedPerson> people;
};

// A hex escape takes in every hex digit that follows it, so some literals are split in two: in
// "Ko\xFF" "ch" the c would otherwise become part of the escape. Rows wrapped in crlf() have CRLF
// line ends, the others show their line ends as written. The expected labels are the TEL types in
// lower case, in the card's order and without "pref": WORK, FAX, pref gives "work fax", while
// "fax,work" gives "fax work".
std::vector<MappingRow> mappingRows() {
    return {
        {"desktop export: 3.0 with pref, an item group with a custom label and a built-in one, folded note",
         crlf("BEGIN:VCARD\nVERSION:3.0\nN:Hollis;Rowan;;;\nFN:Rowan Hollis\nORG:Fernbrook Analytics;\n"
              "TEL;type=WORK;type=FAX;type=pref:(555) 010-2233\n"
              "item1.TEL;type=pref:555 010 9087\nitem1.X-ABLabel:Studio fax\n"
              "item2.TEL:555 010 9088\nitem2.X-ABLabel:_$!<Other>!$_\n"
              "NOTE:a note folded by the exp\n orter\nEND:VCARD\n"),
         {{"Rowan",
           "Hollis",
           "Fernbrook Analytics",
           0,
           {{"work fax", "(555) 010-2233"}, {"Studio fax", "555 010 9087"}, {"other", "555 010 9088"}}}}},
        {"company card: show-as mark, escaped comma in the organisation, a folded number",
         crlf("BEGIN:VCARD\nVERSION:3.0\nN:;;;;\nFN:Larkspur Freight\\, Ltd.\nORG:Larkspur Freight\\, Ltd.;Dispatch\n"
              "TEL;type=WORK;type=FAX:555-010-77\n 00\nX-ABShowAs:COMPANY\nEND:VCARD\n"),
         {{"", "", "Larkspur Freight, Ltd.", kABShowAsCompany, {{"work fax", "555-010-7700"}}}}},
        {"phone export: 2.1 quoted-printable UTF-8 with a soft line break, bare types",
         crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BC=\nrgen;;;\n"
              "TEL;WORK;FAX:030 5550 1234\nTEL;CELL:0170 5550 99\nEND:VCARD\n"),
         {{"J\xC3\xBCrgen", "M\xC3\xBCller", "", 0, {{"work fax", "030 5550 1234"}, {"cell", "0170 5550 99"}}}}},
        {"2.1 quoted-printable in ISO-8859-1",
         crlf("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:B=F6hm;Ren=E9\n"
              "TEL;HOME;FAX:0211 5550 17\nEND:VCARD\n"),
         {{"Ren\xC3\xA9", "B\xC3\xB6hm", "", 0, {{"home fax", "0211 5550 17"}}}}},
        {"4.0 with tel: URIs and a quoted type list",
         "BEGIN:VCARD\nVERSION:4.0\nFN:Priya Ramaswamy\nN:Ramaswamy;Priya;;;\n"
         "TEL;VALUE=uri;TYPE=\"fax,work\":tel:555-010-3344\nTEL;VALUE=uri;TYPE=cell:tel:+1-555-010-3345\nEND:VCARD\n",
         {{"Priya", "Ramaswamy", "", 0, {{"fax work", "555-010-3344"}, {"cell", "+1-555-010-3345"}}}}},
        {"web export: LF line ends, lower-case names, several TEL types and one without a type",
         "begin:vcard\nversion:3.0\nn:Okafor;Ngozi;;;\ntel;type=HOME:555 010 1111\ntel;type=WORK,VOICE:555 010 2222\n"
         "tel;type=FAX:555 010 3333\ntel:555 010 4444\nend:vcard\n",
         {{"Ngozi",
           "Okafor",
           "",
           0,
           {{"home", "555 010 1111"}, {"work voice", "555 010 2222"}, {"fax", "555 010 3333"}, {"", "555 010 4444"}}}}},
        {"CR line ends and a UTF-8 byte-order mark",
         "\xEF\xBB\xBF"
         "BEGIN:VCARD\rVERSION:3.0\rN:Vance;Idris;;;\rTEL;TYPE=FAX:555 010 5151\rEND:VCARD\r",
         {{"Idris", "Vance", "", 0, {{"fax", "555 010 5151"}}}}},
        {"UTF-16 with a byte-order mark",
         utf16le("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Marsh;Tilde;;;\r\nTEL;TYPE=FAX:555 010 6161\r\nEND:VCARD\r\n"),
         {{"Tilde", "Marsh", "", 0, {{"fax", "555 010 6161"}}}}},
        {"a person without numbers, an empty number skipped, blank lines between cards, order kept",
         crlf("BEGIN:VCARD\nVERSION:3.0\nN:Abernathy;Cole;;;\nEMAIL:cole@example.invalid\nTEL:\nEND:VCARD\n\n\n"
              "BEGIN:VCARD\nVERSION:3.0\nN:Zhou;Lan;;;\nTEL:555 010 7272\nEND:VCARD\n"),
         {{"Cole", "Abernathy", "", 0, {}}, {"Lan", "Zhou", "", 0, {{"", "555 010 7272"}}}}},
        {"invalid UTF-8 in a name is repaired, not passed on",
         "BEGIN:VCARD\nVERSION:3.0\nN:Ko\xFF"
         "ch;Ana;;;\nEND:VCARD\n",
         {{"Ana",
           "Ko\xEF\xBF\xBD"
           "ch",
           "",
           0,
           {}}}},
    };
}

TEST(VCardReader, MapsTheCardsThatExportersWrite) {
    for (const auto& row : mappingRows()) {
        const LoadedCards result = loadCards(row.vcard);
        // A lost card or a file problem would leave a message, so an empty one means that the
        // whole text was accepted.
        EXPECT_EQ(result.message, "") << row.what;
        // This has to stop the test on a mismatch, because the loop below indexes both lists by
        // the same number.
        ASSERT_EQ(result.people.size(), row.people.size()) << row.what;
        for (std::size_t i = 0; i < row.people.size(); ++i) {
            EXPECT_EQ(describe(*result.people[i]), describe(row.people[i])) << row.what << ", person " << i;
            // The raw value is checked as well, since the comparison above reads the flags through
            // flags() and would not show which type is stored.
            ABValue flags = result.people[i]->valueForProperty(kABPersonFlags);
            EXPECT_TRUE(std::holds_alternative<long long>(flags)) << row.what << ": flags are not an integer";
        }
    }
}

// The empty last name in "N:;Only;;;" must read as absent (monostate), not as an empty string. The
// flags are the exception: a card that says nothing about them still has the integer 0.
TEST(VCardReader, PropertiesACardDoesNotHaveReadAsAbsent) {
    const LoadedCards result = loadCards("BEGIN:VCARD\nVERSION:3.0\nN:;Only;;;\nEND:VCARD\n");
    ASSERT_EQ(result.people.size(), 1u);
    const ABPerson& person = *result.people.front();
    EXPECT_EQ(person.stringForProperty(kABFirstNameProperty), "Only");
    for (const char* property : {kABLastNameProperty, kABOrganizationProperty, kABPhoneProperty})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(person.valueForProperty(property))) << property;
    EXPECT_EQ(std::get<long long>(person.valueForProperty(kABPersonFlags)), 0);
}

// ---- files as exporters write them (tests/fixtures/contacts) ----

std::string fixturePath(const std::string& name) {
    return std::string(SF_TEST_SOURCE_DIR) + "/tests/fixtures/contacts/" + name;
}

// Like MappingRow, but the text comes from a fixture file, read where it lies so that its bytes
// and line ends reach the loader unchanged.
struct ExportRow {
    const char* what;
    const char* file;
    std::vector<ExpectedPerson> people;
};

// The expected names are UTF-8 whatever the file's own encoding is. The number of people matters
// as much as their fields: the AGENT card in the 2.1 export must not turn up as a fourth person,
// and the byte-order mark in the middle of the joined file must not cost the second card.
TEST(VCardExports, EveryCardOfAnExportIsReadWhole) {
    const std::vector<ExportRow> rows = {
        {"a phone's 3.0 export: escapes beyond the standard, a folded photo, built-in labels as words",
         "phone-3.0.vcf",
         {{"Adaeze", "Okonkwo", "", 0, {{"cell", "+49 30 1234567"}, {"work fax", "+1 555-010-7700"}}},
          {"Tobias",
           "Brandt",
           "",
           0,
           {{"work fax", "+49 89 7654321"}, {"home fax", "089 1112223"}, {"mobile", "0170 5550 123"}}}}},
        {"a web mail's export: a company with only its ORG, a person with only FN",
         "webmail-3.0.vcf",
         {{"", "", "Harbourside Printing Co.", kABShowAsCompany, {{"work", "+44 20 7946 0958"}}},
          {"Ines", "Varga", "", 0, {{"fax", "555 010 0200"}}}}},
        {"a desktop program's 2.1 export: Windows-1252 and Shift_JIS text, folding that keeps the blank, an "
         "AGENT card, a base64 photo ending with a blank line",
         "desktop-2.1.vcf",
         {{"J\xC3\xBCrgen",
           "M\xC3\xBCller",
           "Kanzlei M\xC3\xBCller und Partner",
           0,
           {{"work fax", "030 5550 1234"}, {"home", "030 5550 4321"}}},
          {"Sven", "Lindqvist", "", 0, {{"work fax", "+46 8 123 456 78"}}},
          {"\xE5\xA4\xAA\xE9\x83\x8E", "\xE5\xB1\xB1\xE7\x94\xB0", "", 0, {{"fax", "03-1234-5678"}}}}},
        {"4.0 cards: FN without N, KIND:org, tel: URIs with an extension",
         "contacts-4.0.vcf",
         {{"Mateus", "Lima", "", 0, {{"fax work", "+55-11-5555-0123"}}},
          {"", "", "Nordlicht Logistik GmbH", kABShowAsCompany, {{"fax", "+49-40-555-0100"}}}}},
        {"two exports joined, each with a byte-order mark",
         "concatenated.vcf",
         {{"Part", "First", "", 0, {{"", "555 010 1001"}}}, {"Part", "Second", "", 0, {{"", "555 010 1002"}}}}},
    };
    for (const auto& row : rows) {
        auto book = ABAddressBook::addressBookWithContentsOfFile(fixturePath(row.file));
        EXPECT_EQ(book->loadReport().message, "") << row.what;
        ASSERT_EQ(book->people().size(), row.people.size()) << row.what;
        for (std::size_t i = 0; i < row.people.size(); ++i)
            EXPECT_EQ(describe(*book->people()[i]), describe(row.people[i])) << row.what << ", person " << i;
    }
}

// ---- damaged input ----

const std::string kGoodCard = "BEGIN:VCARD\nVERSION:3.0\nN:Good;Gail;;;\nTEL:555 010 0001\nEND:VCARD\n";

struct DamageRow {
    const char* what;
    std::string text;
    std::vector<std::string> names;      // display names of the people read
    std::vector<std::size_t> lostLines;  // where each lost card starts
};

std::vector<DamageRow> damageRows() {
    return {
        {"a card cut off at the end of the file",
         kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nN:Cut;Off",
         {"Gail Good"},
         {6}},
        {"a card cut off by the next card", "BEGIN:VCARD\nVERSION:3.0\nN:Cut;Off\n" + kGoodCard, {"Gail Good"}, {1}},
        {"an END:VCARD without its BEGIN:VCARD",
         kGoodCard + "VERSION:3.0\nN:No;Begin\nEND:VCARD\n" + kGoodCard,
         {"Gail Good", "Gail Good"},
         {6}},
        {"a property line without a colon is skipped, the rest of its card kept",
         "BEGIN:VCARD\nVERSION:3.0\nN:Bad;Line;;;\nTEL;TYPE=cell 555 010 0002\nEND:VCARD\n" + kGoodCard,
         {"Line Bad", "Gail Good"},
         {}},
        {"a line of text inside a card is skipped",
         kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nN:Stray;Text\nthis is not a property\nEND:VCARD\n",
         {"Gail Good", "Text Stray"},
         {}},
        {"a card whose only property cannot be read",
         kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nFULL NAME:X\nEND:VCARD\n",
         {"Gail Good"},
         {6}},
        {"a card with nothing in it", "BEGIN:VCARD\nEND:VCARD\n" + kGoodCard, {"Gail Good"}, {1}},
        {"a card without a name or a number",
         "BEGIN:VCARD\nVERSION:3.0\nEMAIL:x@example.invalid\nNOTE:no one\nEND:VCARD\n" + kGoodCard,
         {"Gail Good"},
         {1}},
        {"a folded line before any property is skipped",
         kGoodCard + "BEGIN:VCARD\n continued\nN:Fold;First\nEND:VCARD\n",
         {"Gail Good", "First Fold"},
         {}},
        {"text outside the cards is not a card",
         "Exported contacts\n\n" + kGoodCard + "trailing words\n",
         {"Gail Good"},
         {}},
    };
}

TEST(VCardReader, LosesOnlyTheCardsThatCannotBeRead) {
    for (const auto& row : damageRows()) {
        const LoadedCards result = loadCards(row.text);
        EXPECT_EQ(namesOf(result.people), row.names) << row.what;
        // The lines are parsed from the message and the count below is the report's own number.
        // Both can be compared with lostLines because no row loses more than the five cards that a
        // message names.
        EXPECT_EQ(result.lostCardLines, row.lostLines) << row.what;
        EXPECT_EQ(result.lost, row.lostLines.size()) << row.what;
    }
}

// Truncations at every byte and random byte damage of a real file: the reader never crashes, never reports more
// cards than the text marks, and hands out valid UTF-8 only.
TEST(VCardReader, NeverCrashesOnDamagedFiles) {
    const std::optional<std::string> read = readWholeFile(samplePath("contacts/sample.vcf"));
    // Stops here if the file is missing, because the next line dereferences the optional.
    ASSERT_TRUE(read) << "sample contacts missing";
    const std::string sample = *read;
    // Checks what must hold for any input, however damaged, since the exact people cannot be
    // predicted.
    auto check = [](const std::string& text, const std::string& what) {
        const LoadedCards result = loadCards(text);
        std::size_t markers = 0;
        // BEGIN and END lines both hold the word, so an intact card adds two markers but one
        // person. The bound is loose on purpose of simplicity and still catches cards made up from
        // nothing. Moving on by one byte is enough to get past the match just found.
        for (std::size_t at = 0; (at = text.find("VCARD", at)) != std::string::npos; ++at) ++markers;
        EXPECT_LE(result.people.size() + result.lost, markers) << what;
        for (const auto& person : result.people) {
            for (const char* p : {kABFirstNameProperty, kABLastNameProperty, kABOrganizationProperty})
                EXPECT_TRUE(isValidUtf8(person->stringForProperty(p))) << what;
            for (const auto& phone : phonesOf(*person))
                EXPECT_TRUE(isValidUtf8(phone.value) && isValidUtf8(phone.label)) << what;
        }
    };
    // The bound includes both ends: cut 0 is an empty file and the last cut is the undamaged
    // sample.
    for (std::size_t cut = 0; cut <= sample.size(); ++cut)
        check(sample.substr(0, cut), "cut at " + std::to_string(cut));
    // The fixed seed gives the same damage on every run, so the round number in a failure is
    // enough to reproduce it.
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = sample;
        // Eight bytes are overwritten in each round, possibly the same one twice. The sample must
        // not be empty, because its size is the divisor. Since C++17 the right side of an
        // assignment is evaluated first, so the order of the two draws is fixed too.
        for (int k = 0; k < 8; ++k) damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        check(damaged, "damage round " + std::to_string(round));
    }
}

// A stream of `head`, then `repeat` bytes of `fill`, then `tail`, made as it is read and never held whole.
class GeneratedSource : public ABByteSource {
public:
    // The stream is head.size() + repeat + tail.size() bytes long; with a repeat of 0 the tail
    // follows the head directly.
    GeneratedSource(std::string head, char fill, std::size_t repeat, std::string tail)
        : head_(std::move(head)), tail_(std::move(tail)), fill_(fill), repeat_(repeat) {}
    // Fills the buffer across the borders between the three parts, so a short count is returned
    // only at the end of the stream, and 0 after it. With a head of 5 bytes, a repeat of 10 and a
    // size of 8, the first call copies the 5 and adds 3 fill bytes; the second starts with the
    // other 7 fill bytes and goes on into the tail.
    ssize_t read(char* buffer, std::size_t size) override {
        std::size_t done = 0;
        while (done < size && at_ < head_.size() + repeat_ + tail_.size()) {
            std::size_t n = 0;
            if (at_ < head_.size()) {
                n = std::min(size - done, head_.size() - at_);
                std::memcpy(buffer + done, head_.data() + at_, n);
            } else if (at_ < head_.size() + repeat_) {
                n = std::min(size - done, head_.size() + repeat_ - at_);
                std::memset(buffer + done, fill_, n);
            } else {
                // at_ counts from the start of the whole stream, so the lengths of head and fill
                // are taken off to get the place in the tail.
                const std::size_t from = at_ - head_.size() - repeat_;
                n = std::min(size - done, tail_.size() - from);
                std::memcpy(buffer + done, tail_.data() + from, n);
            }
            done += n;
            at_ += n;
        }
        return static_cast<ssize_t>(done);
    }

private:
    std::string head_, tail_;
    char fill_;
    std::size_t repeat_;
    // Position in the whole stream, across all three parts. It only grows, so a source can be read
    // once and each row needs its own.
    std::size_t at_ = 0;
};

// The address book's module; a failure names why it could not be loaded.
ABContactsModule* contactsModule() {
    // ADD_FAILURE marks the test as failed but does not end it, so the null pointer is still
    // returned and each caller has to stop with ASSERT_TRUE before using it.
    std::string message;
    ABContactsModule* module = ABContactsModuleShared(&message);
    if (!module) ADD_FAILURE() << message;
    return module;
}

// A row for GeneratedSource: the long run of bytes is described by its length instead of being
// stored.
struct StreamRow {
    const char* what;
    std::string head;
    std::size_t repeat;  // bytes of 'x' after head
    std::string tail;
    std::vector<std::string> names;
    std::vector<std::size_t> lostLines;
};

TEST(VCardReader, AHugeLineLosesOnlyItsOwnCardAndBinaryDataIsSkipped) {
    // This is 104857600 bytes. The rows hold only this number, and the bytes are produced while
    // the module reads.
    const std::size_t hundredMegabytes = 100u * 1024u * 1024u;
    const std::vector<StreamRow> rows = {
        {"a 100 MB note",
         "BEGIN:VCARD\nVERSION:3.0\nN:Long;Lena;;;\nNOTE:",
         hundredMegabytes,
         "\nEND:VCARD\n" + kGoodCard,
         {"Gail Good"},
         {1}},
        {"a 100 MB photo on one line",
         "BEGIN:VCARD\nVERSION:3.0\nN:Photo;Pia;;;\nPHOTO;ENCODING=b:",
         hundredMegabytes,
         "\nTEL:555 010 0009\nEND:VCARD\n" + kGoodCard,
         {"Pia Photo", "Gail Good"},
         {}},
    };
    ABContactsModule* module = contactsModule();
    ASSERT_TRUE(module);
    for (const auto& row : rows) {
        GeneratedSource source(row.head, 'x', row.repeat, row.tail);
        // Calls the module directly with its default limits, because the file loader would need
        // the 100 MB on disk.
        ABVCardReadResult result = module->readVCards(source, ABReadLimits{});
        EXPECT_EQ(namesOf(result.people), row.names) << row.what;
        EXPECT_EQ(result.lostCardLines, row.lostLines) << row.what;
    }
}

TEST(VCardReader, StopsAtTheLimitForAWholeFileKeepingTheCardsBeforeIt) {
    const std::string text = kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nN:Late;Lars;;;\nTEL:555 010 0002\nEND:VCARD\n";
    ABReadLimits limits;
    // Twenty bytes into the second card: "BEGIN:VCARD" with its line end takes 12, and the other 8
    // are "VERSION:". The limit therefore falls inside a line of a card that has already begun.
    limits.maxTotalBytes = kGoodCard.size() + 20;
    ABContactsModule* module = contactsModule();
    ASSERT_TRUE(module);
    GeneratedSource source(text, 'x', 0, "");
    ABVCardReadResult result = module->readVCards(source, limits);
    EXPECT_TRUE(result.stoppedAtLimit);
    EXPECT_EQ(namesOf(result.people), std::vector<std::string>{"Gail Good"});
    EXPECT_EQ(result.lostCardLines, std::vector<std::size_t>{6}) << "the card cut by the limit is not counted";
}

// The number stands after all the filler lines, so it is found only if the reader gets through the
// 100000 properties without giving up on the card. The filler names repeat in a cycle of ten,
// X-FIELD-0 to X-FIELD-9.
TEST(VCardReader, ACardWithAHundredThousandPropertiesIsRead) {
    std::string text = "BEGIN:VCARD\nVERSION:3.0\nN:Many;Max;;;\n";
    for (int i = 0; i < 100000; ++i) text += "X-FIELD-" + std::to_string(i % 10) + ":value " + std::to_string(i) + "\n";
    text += "TEL;TYPE=FAX:555 010 0003\nEND:VCARD\n";
    const LoadedCards result = loadCards(text);
    ASSERT_EQ(namesOf(result.people), std::vector<std::string>{"Max Many"});
    EXPECT_EQ(phonesOf(*result.people[0]), (std::vector<ABLabelledValue>{{"fax", "555 010 0003"}}));
}

TEST(VCardReader, ControlCharactersAndNulsInEveryFieldBecomeBlanks) {
    using namespace std::string_literals;
    // The s suffix keeps the whole length of the literal; as a plain C string it would end at the
    // first NUL, after "Gr". The number is written in pieces because an escape takes in the digits
    // after it: "\0" directly followed by "010" would be read as "\001" and a 0.
    const std::string card =
        "BEGIN:VCARD\nVERSION:3.0\nN:Gr\0ay;Ja\x01ne;;;\nORG:Ac\x7Fme\xC2\x85Inc\n"
        "TEL;TYPE=fa\x02x:555\0"
        "010\x1B"
        "0001\nEND:VCARD\n"s;
    const LoadedCards result = loadCards(card);
    ASSERT_EQ(result.people.size(), 1u) << result.message;
    // Each control character becomes one blank. The bytes C2 85 are a single character in UTF-8
    // (U+0085), so they give one blank and not two.
    EXPECT_EQ(describe(*result.people[0]),
              describe(ExpectedPerson{"Ja ne", "Gr ay", "Ac me Inc", 0, {{"fa x", "555 010 0001"}}}));
}

TEST(VCardReader, RandomBytesKeepTheReadableCards) {
    std::mt19937 random(20261224);
    std::string noise(64 * 1024, '\0');
    for (char& c : noise) c = static_cast<char>(random() % 256);
    // The line end after the first noise lets BEGIN:VCARD start on a line of its own, whatever the
    // noise ended with.
    const LoadedCards result = loadCards(noise + "\n" + kGoodCard + noise);
    const std::vector<std::string> names = namesOf(result.people);
    // Looks for the one name instead of comparing the whole list, because random bytes give no
    // firm expectation for anything else.
    EXPECT_NE(std::find(names.begin(), names.end(), "Gail Good"), names.end())
        << "the good card between the noise was lost";
}

// ---- files ----

TEST(AddressBookFile, TheSampleContactsAreReadWhole) {
    auto book = ABAddressBook::addressBookWithContentsOfFile(samplePath("contacts/sample.vcf"));
    std::vector<std::string> names;
    for (const auto& person : book->people()) names.push_back(person->displayName());
    EXPECT_EQ(names, (std::vector<std::string>{"Rowan Hollis", "Larkspur Freight Ltd.",
                                               "J\xC3\xBCrgen M\xC3\xBCller-Sch\xC3\xB6nfeld", "Priya Ramaswamy",
                                               "Cole Abernathy"}));
    // The report's counts are checked beside the names, so a card that was dropped without a word
    // would show up here.
    EXPECT_EQ(book->loadReport().cardsRead, 5u);
    EXPECT_EQ(book->loadReport().cardsLost, 0u);
    EXPECT_EQ(book->loadReport().message, "");
}

// messagePart is a piece of the expected message and not all of it; the path is looked for
// separately.
struct FileRow {
    const char* what;
    std::string path;
    std::string messagePart;
};

// A file that cannot be used still gives a book, never a null pointer, so callers can list its
// people without a check. The problem concerns the file as a whole, so no card counts as lost, and
// the message has to name the file.
TEST(AddressBookFile, AFileThatCannotBeReadIsAnEmptyBookWithOneMessage) {
    std::string folder = std::filesystem::temp_directory_path() / "sf-h6-contacts-folder";
    std::filesystem::create_directories(folder);
    std::string notVCard = writeTempFile("name,phone\nGail Good,555 010 0001\n", ".csv");
    const std::vector<FileRow> rows = {
        {"a missing file", "/nonexistent/sendfax/contacts.vcf",
         "no contacts file at /nonexistent/sendfax/contacts.vcf"},
        {"a folder", folder, "is a folder"},
        {"a file without cards", notVCard, "holds no vCard"},
    };
    for (const auto& row : rows) {
        auto book = ABAddressBook::addressBookWithContentsOfFile(row.path);
        ASSERT_TRUE(book) << row.what;
        EXPECT_TRUE(book->people().empty()) << row.what;
        EXPECT_EQ(book->loadReport().cardsLost, 0u) << row.what;
        EXPECT_NE(book->loadReport().message.find(row.messagePart), std::string::npos)
            << row.what << ": got \"" << book->loadReport().message << "\", expected it to hold \"" << row.messagePart
            << "\"";
        EXPECT_NE(book->loadReport().message.find(row.path), std::string::npos) << row.what << ": names no file";
    }
    // Removes the folder only because it is still empty; std::filesystem::remove does not delete a
    // folder's contents.
    std::filesystem::remove(folder);
}

TEST(AddressBookFile, APartlyDamagedFileSaysHowManyCardsWereLostAndWhere) {
    std::string path = writeTempFile(kGoodCard + "BEGIN:VCARD\nNOTE:only a note\nno colon here\nEND:VCARD\n" +
                                         kGoodCard + "BEGIN:VCARD\nVERSION:3.0\nN:Cut;Off\n",
                                     ".vcf");
    auto book = ABAddressBook::addressBookWithContentsOfFile(path);
    EXPECT_EQ(book->people().size(), 2u);
    EXPECT_EQ(book->loadReport().cardsRead, 2u);
    EXPECT_EQ(book->loadReport().cardsLost, 2u);
    EXPECT_EQ(book->loadReport().message, path + ": 2 of 4 cards could not be read (starting at lines 6, 15)");
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so the loader
// must look at the kind of file before it reads. If that check is lost, this test hangs or runs
// out of memory instead of failing with a message.
TEST(AddressBookFile, AFifoOrADeviceIsRefusedWithoutWaiting) {
    const std::string fifo = std::filesystem::temp_directory_path() / "sf-contacts-fifo.vcf";
    // A FIFO left behind by an interrupted run would make mkfifo fail, because the name is the
    // same in each run.
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        auto book = ABAddressBook::addressBookWithContentsOfFile(path);
        EXPECT_TRUE(book->people().empty()) << path;
        const std::string& message = book->loadReport().message;
        EXPECT_NE(message.find(path + ": not a regular file"), std::string::npos)
            << "got \"" << message << "\", expected it to say that " << path << " is not a regular file";
        // checkFile() must give the same words as a load, so a path can be judged beforehand with
        // the message the user would get later.
        EXPECT_EQ(ABAddressBook::checkFile(path), message) << path;
    }
    std::filesystem::remove(fifo);
}

// An empty file is treated differently from one that has text but no card: the latter is reported
// with "holds no vCard", this one with nothing.
TEST(AddressBookFile, AnEmptyFileIsAnEmptyBookWithoutComplaint) {
    auto book = ABAddressBook::addressBookWithContentsOfFile(writeTempFile("", ".vcf"));
    EXPECT_TRUE(book->people().empty());
    EXPECT_EQ(book->loadReport().message, "");
}

// A read told to stop before it starts reads no card and says it was stopped; one never told reads every card.
TEST(AddressBookFile, AStoppedReadSaysSo) {
    const std::string path = samplePath("contacts/sample.vcf");
    for (const bool stopped : {true, false}) {
        // The flag has its final value before the read starts, so the result does not depend on
        // timing.
        const std::atomic<bool> stop{stopped};
        auto book = ABAddressBook::addressBookWithContentsOfFile(path, stop);
        EXPECT_EQ(book->people().size(), stopped ? 0u : 5u) << (stopped ? "stopped" : "not stopped");
        EXPECT_EQ(book->loadReport().message, stopped ? "the read of the contacts file " + path + " was stopped" : "")
            << (stopped ? "stopped" : "not stopped");
    }
}

// ---- the per-user default and the shared book ----

class EnvironmentGuard {
public:
    // Copies each value into a string, because the memory that getenv points to may change with a
    // later setenv. An unset variable is kept as nullopt, apart from one that is set but empty.
    explicit EnvironmentGuard(std::vector<std::string> names) : names_(std::move(names)) {
        for (const auto& n : names_) {
            const char* v = std::getenv(n.c_str());
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    // Runs on every way out of the test, including an early return from a failed ASSERT. A
    // variable that was unset before is unset again and not left as an empty string.
    ~EnvironmentGuard() {
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (saved_[i])
                setenv(names_[i].c_str(), saved_[i]->c_str(), 1);
            else
                unsetenv(names_[i].c_str());
        }
    }

private:
    std::vector<std::string> names_;
    // saved_[i] belongs to names_[i]; the constructor fills both in the same order.
    std::vector<std::optional<std::string>> saved_;
};

// An unset, an empty and a relative XDG_DATA_HOME all fall back to .local/share under HOME, as the
// XDG rules ask; only the absolute path is used. The folder name and the file name are then added
// to either base.
TEST(SharedAddressBook, TheDefaultFileFollowsTheUsersDataFolder) {
    EnvironmentGuard guard({"XDG_DATA_HOME", "HOME"});
    ABAddressBook::setUserFolderName("sendfax");
    struct Row {
        std::optional<std::string> dataHome;
        std::string home;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"/srv/data", "/home/gail", "/srv/data/sendfax/contacts.vcf"},
        {std::nullopt, "/home/gail", "/home/gail/.local/share/sendfax/contacts.vcf"},
        {"", "/home/gail", "/home/gail/.local/share/sendfax/contacts.vcf"},
        {"relative/data", "/home/gail", "/home/gail/.local/share/sendfax/contacts.vcf"},
    };
    for (const auto& row : rows) {
        if (row.dataHome)
            setenv("XDG_DATA_HOME", row.dataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        setenv("HOME", row.home.c_str(), 1);
        EXPECT_EQ(ABAddressBook::userDefaultFile(), row.expected)
            << "XDG_DATA_HOME=" << row.dataHome.value_or("(unset)");
        // An empty name clears any file set before, perhaps by another test, so defaultFile() must
        // go back to the per-user path.
        ABAddressBook::setDefaultFile("");
        EXPECT_EQ(ABAddressBook::defaultFile(), row.expected);
    }
}

TEST(SharedAddressBook, NoFolderNameMeansNoDefaultFile) {
    EnvironmentGuard guard({"XDG_DATA_HOME", "HOME"});
    // With HOME set, the empty result below can come only from the missing folder name and not
    // from a missing home.
    setenv("HOME", "/home/gail", 1);
    ABAddressBook::setUserFolderName("");
    EXPECT_EQ(ABAddressBook::userDefaultFile(), "") << "got a default file no bundle named";
    ABAddressBook::setUserFolderName("other");
    EXPECT_EQ(ABAddressBook::userDefaultFile(), "/home/gail/.local/share/other/contacts.vcf");
    // The guard restores environment variables only, so the folder name is set back by hand for
    // tests that run later in the same process.
    ABAddressBook::setUserFolderName("sendfax");
}

// The change here is a different default path; neither file is edited. The first book is still
// held when the second is asked for, so equal pointers really mean the same object.
TEST(SharedAddressBook, IsReadOnceFromTheDefaultFileAndAgainWhenTheFileChanges) {
    std::string first = writeTempFile(kGoodCard, ".vcf");
    std::string second = writeTempFile("BEGIN:VCARD\nVERSION:3.0\nN:Other;Oona;;;\nEND:VCARD\n", ".vcf");
    ABAddressBook::setDefaultFile(first);
    auto book = ABAddressBook::sharedAddressBook();
    ASSERT_EQ(book->people().size(), 1u);
    EXPECT_EQ(book->people()[0]->displayName(), "Gail Good");
    EXPECT_EQ(ABAddressBook::sharedAddressBook(), book) << "the shared book was read again";

    // Setting another file must make the shared book be read again, although the first one is
    // still in use here.
    ABAddressBook::setDefaultFile(second);
    auto other = ABAddressBook::sharedAddressBook();
    ASSERT_EQ(other->people().size(), 1u);
    EXPECT_EQ(other->people()[0]->displayName(), "Oona Other");
    EXPECT_EQ(other->loadReport().path, second);

    // A default file that does not exist still gives a book, which is why the result can be used
    // directly.
    ABAddressBook::setDefaultFile("/nonexistent/contacts.vcf");
    EXPECT_TRUE(ABAddressBook::sharedAddressBook()->people().empty());
    // Clears the file so that later tests do not start with the missing one.
    ABAddressBook::setDefaultFile("");
}

}  // namespace

namespace {

// `name` describes the case; the person's own name is the same in all rows.
struct DisplayNameRow {
    const char* name;
    long long flags;
    std::string expected;
};

// The person has a first name, a last name and an organisation, so the result shows which of them
// the flags chose. Any value other than 0 in the three lowest bits means a company, not just
// kABShowAsCompany, and the name order then has no effect. The last row is an octal literal, 010
// or 8 in decimal, which lies just above those three bits and so tests the ordering part alone.
TEST(PersonDisplayName, FollowsTheShowAsAndOrderingBits) {
    const DisplayNameRow rows[] = {
        {"a person, default ordering", 0, "Fenna Lukas"},
        {"a person, last name first", kABLastNameFirst, "Lukas Fenna"},
        {"shown as a company", kABShowAsCompany, "Orrin Tools"},
        {"show-as 2, without the lowest bit", 2, "Orrin Tools"},
        {"show-as 4, without the lowest bit", 4, "Orrin Tools"},
        {"show-as 6 with last name first", 6 | kABLastNameFirst, "Orrin Tools"},
        {"an ordering the flags do not know", 010, "Orrin Tools"},  // no name composed: the organisation
    };
    for (const auto& row : rows) {
        ABPerson person;
        person.setValueForProperty(kABFirstNameProperty, std::string("Fenna"));
        person.setValueForProperty(kABLastNameProperty, std::string("Lukas"));
        person.setValueForProperty(kABOrganizationProperty, std::string("Orrin Tools"));
        person.setValueForProperty(kABPersonFlags, row.flags);
        const std::string got = person.displayName();
        EXPECT_EQ(got, row.expected) << row.name << ": got \"" << got << "\", expected \"" << row.expected << "\"";
    }
}

}  // namespace
