// Tests of the platform core: UTF-16 strings, the notification centre, controls' person entry points, the
// array controller, the field editor and the names a class answers by.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/NSApplication.h"
#include "platform/NSArrayController.h"
#include "platform/NSException.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSString.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"
#include "support/MadeText.h"
#include "support/PlatformPeers.h"

namespace {

// One text as raw UTF-8 bytes, which may be invalid, with the number of UTF-16 units its
// conversion has.
struct LengthRow {
    std::string text;
    std::size_t units;
};

// A valid sequence counts as the units it encodes to: the three bytes E2 82 AC make one unit, the
// four bytes F0 9F 98 80 make two, a surrogate pair. Bytes that form no valid sequence count one
// unit each, so the cut sequence E2 82 gives 2, and ED A0 80, an encoded surrogate, gives 3.
TEST(NSStringTest, LengthCountsUTF16CodeUnits) {
    const LengthRow rows[] = {
        {"", 0},     {"0123", 4}, {"\xC3\xA9", 1}, {"\xE2\x82\xAC", 1}, {"\xF0\x9F\x98\x80", 2},
        {"\xFF", 1}, {"\xC3", 1}, {"\xE2\x82", 2}, {"\xC0\xAF", 2},     {"\xED\xA0\x80", 3},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NSStringLength(row.text), row.units) << "for bytes of \"" << row.text << "\"";
}

TEST(NSStringTest, InvalidBytesBecomeReplacementCharacters) {
    // The literal is split because a hex escape takes in every hex digit that follows: "\xFF2"
    // would be read as one escape and not as the byte FF and the digit 2.
    std::u16string units = NSStringToUTF16(
        "1\xFF"
        "2");
    // This is an ASSERT because the next line indexes the string; with a wrong size the test has
    // to stop before it reads past the end.
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[1], 0xFFFD);
    // EF BF BD is the UTF-8 form of U+FFFD, the same character that an invalid byte turns into in
    // the other direction.
    EXPECT_EQ(NSStringFromUTF16(u"\xD800"), "\xEF\xBF\xBD") << "an unpaired surrogate";
    EXPECT_EQ(NSStringFromUTF16(NSStringToUTF16("a\xF0\x9F\x98\x80z")), "a\xF0\x9F\x98\x80z");
}

// Valid sequences stay whole, while a byte that belongs to none is a character by itself. The
// pieces keep the raw bytes and put no replacement character in their place, so joining a row's
// characters gives back its text: E2 82 splits into E2 and 82.
TEST(NSStringTest, CharactersStepOverWholeSequences) {
    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> characters;
    };
    const std::vector<Row> rows = {
        {"empty", "", {}},
        {"ASCII", "a1", {"a", "1"}},
        {"two, three and four bytes",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}},
        {"stray byte", "a\xFFz", {"a", "\xFF", "z"}},
        {"cut sequence", "\xE2\x82", {"\xE2", "\x82"}},
        {"overlong form", "\xC0\xAF", {"\xC0", "\xAF"}},
    };
    for (const auto& row : rows) EXPECT_EQ(typedCharacters(row.text), row.characters) << row.name;
}

// A caret that moves back must not stop between the two halves of a pair. In the units a, high,
// low, z, a step from 3 goes to 1 and not to 2, and from inside the pair at 2 it goes to 1 as
// well. A lone surrogate counts as one character. A position past the end acts like the end, so 9
// gives 3 just as 4 does, and at 0 the step stays at 0.
TEST(NSStringTest, AStepBackKeepsASurrogatePairWhole) {
    struct Row {
        const char* name;
        std::u16string units;
        std::size_t at;
        std::size_t previous;  ///< NSStringPreviousCharacter(units, at)
    };
    const std::u16string pair = u"a\U0001F600z";  // a, high, low, z
    const std::vector<Row> rows = {
        {"at the start", pair, 0, 0},
        {"before the pair", pair, 1, 0},
        {"inside the pair", pair, 2, 1},
        {"after the pair", pair, 3, 1},
        {"at the end", pair, 4, 3},
        {"past the end", pair, 9, 3},
        {"lone high surrogate", u"a\xD800", 2, 1},
        {"lone low surrogate", u"\xDC00z", 1, 0},
        {"empty", u"", 0, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NSStringPreviousCharacter(row.units, row.at), row.previous) << row.name << ": previous of " << row.at;
    }
}

// One replacement. The ranges are {location, length} in UTF-16 units, although the texts are held
// as UTF-8.
struct ReplaceRow {
    const char* name;
    std::string text;
    NSRange range;
    std::string inserted;
    std::string expected;
    // Where the inserted text stands in the result, again in UTF-16 units: an inserted emoji has
    // length 2, and an invalid inserted byte has length 1 because it becomes one replacement
    // character.
    NSRange placed;
};

// The result has to equal converting to UTF-16, replacing there and converting back. This explains
// the less obvious rows: {1, 0} in an emoji parts its two surrogates, so each half comes back as a
// replacement character around the x, and an invalid byte far from the range is replaced too. A
// range is first cut to the text: {5, 9} on three units becomes {3, 0}, an insertion at the end.
// The SIZE_MAX length fails an implementation that adds location and length, since the sum wraps
// round.
TEST(NSStringTest, ReplacingARangeGivesWhatTheUTF16RoundTripGives) {
    const std::string emoji = "\xF0\x9F\x98\x80";
    const std::string replacement = "\xEF\xBF\xBD";
    const std::string acute = "\xC3\xA9";
    const std::string invalid = "\xFF";
    const ReplaceRow rows[] = {
        {"ASCII in the middle", "0123", {1, 2}, "x", "0x3", {1, 1}},
        {"insertion at the end", "012", {3, 0}, "9", "0129", {3, 1}},
        {"a range past the end is cut to it", "012", {5, 9}, "9", "0129", {3, 1}},
        {"a length to the end of memory", "0123", {2, SIZE_MAX}, "", "01", {2, 0}},
        {"after a two-byte character", acute + "1", {1, 1}, "2", acute + "2", {1, 1}},
        {"after a pair, kept whole", "a" + emoji + "b", {3, 1}, "c", "a" + emoji + "c", {3, 1}},
        {"a range that cuts a pair", emoji, {1, 0}, "x", replacement + "x" + replacement, {1, 1}},
        {"an invalid byte elsewhere is replaced", "1" + invalid + "2", {3, 0}, "3", "1" + replacement + "23", {3, 1}},
        {"an invalid inserted byte is replaced", "1", {1, 0}, "\xC3", "1" + replacement, {1, 1}},
        {"an inserted pair counts two", "", {0, 0}, emoji, emoji, {0, 2}},
    };
    for (const auto& row : rows) {
        // No row expects 99, so a call that leaves the range unwritten fails the checks below.
        NSRange placed{99, 99};
        const std::string got = NSStringByReplacingUTF16Range(row.text, row.range, row.inserted, &placed);
        EXPECT_EQ(got, row.expected) << row.name;
        EXPECT_EQ(placed.location, row.placed.location) << row.name << ": placed at";
        EXPECT_EQ(placed.length, row.placed.length) << row.name << ": placed length";
    }
}

// Text of many shapes around the 8-byte blocks in which runs of ASCII are counted: each odd character at every
// offset of runs of ASCII up to 19 bytes long on both sides.
std::vector<std::string> textsAroundASCIIBlocks() {
    // Three valid characters of two, three and four bytes, then three invalid inputs: a byte that
    // starts nothing, a sequence cut before its last byte and a continuation byte without a start.
    const std::string odd[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xFF", "\xE2\x82", "\x80"};
    // The two texts without an odd character are the empty one and 64 digits, which fill eight
    // whole blocks of 8 bytes.
    std::vector<std::string> texts = {"", std::string(64, '7')};
    // The run before the character goes from 0 to 19 bytes, so the character starts at every
    // offset within an 8-byte block. The runs after it lie just below, at and above one block, and
    // 17 is two blocks and one byte. With six characters, 20 runs before and six after, this makes
    // 720 texts besides the two above.
    for (const std::string& c : odd)
        for (std::size_t before = 0; before < 20; ++before)
            for (std::size_t after : {0, 1, 7, 8, 9, 17})
                texts.push_back(std::string(before, '1') + c + std::string(after, '2'));
    return texts;
}

// The length is checked against the size of a real conversion, so a fault in counting by blocks
// cannot hide in a hand-written number. The byte count in the message helps to find the offset
// that failed.
TEST(NSStringTest, LengthOfRunsOfASCIIIsTheConvertedLength) {
    for (const std::string& text : textsAroundASCIIBlocks()) {
        const std::size_t expected = NSStringToUTF16(text).size();
        EXPECT_EQ(NSStringLength(text), expected) << "for " << text.size() << " bytes \"" << text << "\"";
    }
}

TEST(NSStringTest, ReplacingInRunsOfASCIIGivesWhatTheUTF16RoundTripGives) {
    for (const std::string& text : textsAroundASCIIBlocks()) {
        const std::u16string units = NSStringToUTF16(text);
        // The location runs one past the end, so a range that starts outside the text is tried for
        // every text, the empty one included.
        for (std::size_t location = 0; location <= units.size() + 1; ++location) {
            for (std::size_t length : {0, 1, 2, 9}) {
                // A plain model of how a range is cut to the text. With 5 units, location 4 and
                // length 9, at is 4 and cut is min(9, 1) = 1. The length is limited by what is
                // left after at, without adding it to the location, so nothing can overflow.
                const std::size_t at = std::min(location, units.size());
                const std::size_t cut = std::min(length, units.size() - at);
                // The model works on units and may part a surrogate pair. The conversion back then
                // gives replacement characters, and the function under test must give the same
                // ones.
                const std::u16string replaced = units.substr(0, at) + u"5" + units.substr(at + cut);
                NSRange placed{99, 99};
                const std::string got = NSStringByReplacingUTF16Range(text, NSRange{location, length}, "5", &placed);
                // ASSERT ends the test at the first difference. With thousands of combinations,
                // one fault would otherwise print a flood of similar failures.
                ASSERT_EQ(got, NSStringFromUTF16(replaced))
                    << "replacing {" << location << ", " << length << "} of \"" << text << "\"";
                ASSERT_EQ(placed.location, at) << "placed, replacing {" << location << ", " << length << "}";
            }
        }
    }
}

struct CompareRow {
    std::string a, b;
    unsigned flags;
    CFComparisonResult expected;
};

// Without the flag, upper case sorts before lower case by code, so "NULL" is less than "null". A
// text that is the start of another is the lesser one. '@' and '`' stand just before A and a, '['
// and '{' just after Z and z, and both couples are 0x20 apart as the letters are. Folding by that
// bit without checking for a letter would make them equal.
TEST(NSStringTest, CompareWithAndWithoutCase) {
    const CompareRow rows[] = {
        {"NULL", "null", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"NULL", "null", kCFCompareDefault, kCFCompareLessThan},
        {"Null", "NULL", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"NUL", "NULL", kCFCompareCaseInsensitive, kCFCompareLessThan},
        {"b", "a", kCFCompareDefault, kCFCompareGreaterThan},
        {"ZEBRA", "zebra", kCFCompareCaseInsensitive, kCFCompareEqualTo},  // both ends of the alphabet fold
        {"a", "A", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"z", "Z", kCFCompareCaseInsensitive, kCFCompareEqualTo},
        {"@", "`", kCFCompareCaseInsensitive, kCFCompareLessThan},  // the neighbours of A and Z do not fold
        {"[", "{", kCFCompareCaseInsensitive, kCFCompareLessThan},
    };
    for (const auto& r : rows)
        EXPECT_EQ(CFStringCompare(r.a, r.b, r.flags), r.expected) << r.a << " vs " << r.b << " flags " << r.flags;
}

TEST(NSStringTest, CaseInsensitiveSearch) {
    EXPECT_TRUE(NSStringContainsCaseInsensitive("a3.fullbleed", "FullBleed"));
    EXPECT_TRUE(NSStringContainsCaseInsensitive("TABLOID", "tabloid"));
    EXPECT_FALSE(NSStringContainsCaseInsensitive("Letter", "A3"));
    // An empty search text is found, so callers that must not match on one have to check for it
    // first.
    EXPECT_TRUE(NSStringContainsCaseInsensitive("x", ""));
    EXPECT_TRUE(NSStringContainsCaseInsensitive("SIZE", "size")) << "Z folds like every other letter";
    EXPECT_TRUE(NSStringContainsCaseInsensitive("Azure", "AZURE"));
    EXPECT_FALSE(NSStringContainsCaseInsensitive("[tab]", "{TAB}")) << "the neighbours of Z do not fold";
    EXPECT_FALSE(NSStringContainsCaseInsensitive("@3", "`3")) << "the neighbours of A do not fold";
}

// One text with what the three control functions must make of it: whether it holds a control, the
// text with blanks in place of controls, and the text with them written out.
struct ControlRow {
    const char* name;
    std::string text;
    bool hasControl;
    std::string blanked;
    std::string escaped;
};

TEST(NSStringTest, ControlCharactersAreFoundBlankedAndEscaped) {
    // Several literals are split so that an escape does not swallow the digit or letter after it:
    // "\x9b2" would be one hex escape and "\02" one octal escape. The text with a NUL is given its
    // length of 3, because a string made from the bare pointer would end at the NUL.
    const ControlRow rows[] = {
        {"empty", "", false, "", ""},
        {"plain digits and letters", "+49 30 1234", false, "+49 30 1234", "+49 30 1234"},
        {"tab, line feed, carriage return", "a\tb\nc\rd", true, "a b c d", "a\\x09b\\x0ac\\x0dd"},
        {"escape starting a terminal sequence", "\x1b]0;x\x07", true, " ]0;x ", "\\x1b]0;x\\x07"},
        {"NUL inside",
         std::string("1\0"
                     "2",
                     3),
         true, "1 2", "1\\x002"},
        {"DEL", "a\x7f", true, "a ", "a\\x7f"},
        {"C1 CSI as two UTF-8 bytes",
         "a\xc2\x9b"
         "2J",
         true, "a 2J", "a\\u009b2J"},
        {"first and last C1", "\xc2\x80\xc2\x9f", true, "  ", "\\u0080\\u009f"},
        {"no-break space is not a control", "a\xc2\xa0z", false, "a\xc2\xa0z", "a\xc2\xa0z"},
        {"accents and emoji unchanged", "\xc3\xa9\xf0\x9f\x98\x80", false, "\xc3\xa9\xf0\x9f\x98\x80",
         "\xc3\xa9\xf0\x9f\x98\x80"},
        {"a stray C1 byte is invalid UTF-8, not a control",
         "a\x9b"
         "b",
         false,
         "a\x9b"
         "b",
         "a\\x9bb"},
        {"overlong ESC is no control", "\xc0\x9b", false, "\xc0\x9b", "\\xc0\\x9b"},
        {"backslash stays", "C:\\x", false, "C:\\x", "C:\\x"},
    };
    for (const auto& row : rows) {
        // The got value can be printed as the opposite of the expected one, since a failing bool
        // can have no other value.
        EXPECT_EQ(NSStringHasControlCharacter(row.text), row.hasControl)
            << row.name << ": got " << !row.hasControl << ", expected " << row.hasControl;
        EXPECT_EQ(NSStringByReplacingControlsWithBlank(row.text), row.blanked) << row.name;
        EXPECT_EQ(NSStringByEscapingControls(row.text), row.escaped) << row.name;
    }
}

struct XMLRow {
    const char* name;
    std::string text;
    bool carried;
};

// What XML can carry is not the same as what is free of controls. Tab, line feed, carriage return,
// DEL and the C1 controls are carried, though the control test above finds them. NUL, escape, form
// feed, U+FFFE and U+FFFF are refused even when well encoded, and so are bytes that are not valid
// UTF-8.
TEST(NSStringTest, XMLCarriesOnlyItsCharacters) {
    const XMLRow rows[] = {
        {"empty", "", true},
        {"tab, line feed, carriage return", "a\tb\nc\rd", true},
        {"C1 controls are XML characters", "\xc2\x85", true},
        {"DEL is an XML character", "\x7f", true},
        {"last plane's last character", "\xf4\x8f\xbf\xbd", true},
        {"NUL", std::string("a\0", 2), false},
        {"escape", "\x1b", false},
        {"form feed", "\x0c", false},
        {"U+FFFE", "\xef\xbf\xbe", false},
        {"U+FFFF", "\xef\xbf\xbf", false},
        {"stray byte", "\xff", false},
        {"overlong slash", "\xc0\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"cut sequence", "\xe2\x82", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NSStringIsXMLCharacterData(row.text), row.carried)
            << row.name << ": got " << !row.carried << ", expected " << row.carried;
}

// An observer that counts what it hears and can remove itself or others while a post is delivered.
class Listener : public NSObject {
public:
    // The table is built once, on the first call, and serves all listeners. That is why the action
    // gets its object as a parameter and captures nothing.
    static const NSClassNames& classNames() {
        static const NSClassNames names =
            NSClassNamesOf<Listener>(NSObject::classNames()).action("heard:", [](Listener& l, const id& n) {
                // The count and the notification are stored before the hook runs, so a hook sees
                // the state with the current delivery included.
                ++l.heard;
                l.last = as<NSNotification>(n);
                // Calling an empty std::function throws, so a listener without a hook must skip
                // the call.
                if (l.onHear) l.onHear();
            });
        return names;
    }
    // Code that holds the object as an NSObject reaches the table of its real class through this
    // override.
    const NSClassNames& names() const override { return classNames(); }
    int heard = 0;
    std::shared_ptr<NSNotification> last;
    std::function<void()> onHear;
};

// The observer added without a sender hears "N" from a and from b, which makes 2, and the one
// bound to a hears 1. "Other" reaches neither. Its last notification must therefore be the one
// from a, with that post's user info.
TEST(NSNotificationCenterTest, DeliversByNameAndSender) {
    // The default centre outlives the test and is shared with the tests below, which post the same
    // names. Observers are therefore taken out again at the end.
    auto& center = NSNotificationCenter::defaultCenter();
    auto any = std::make_shared<Listener>();
    auto onlyFromA = std::make_shared<Listener>();
    auto a = std::make_shared<NSObject>();
    auto b = std::make_shared<NSObject>();
    center.addObserver(any, "heard:", "N");
    center.addObserver(onlyFromA, "heard:", "N", a.get());
    center.postNotificationName("N", a, {{"k", "v"}});
    center.postNotificationName("N", b);
    center.postNotificationName("Other", a);
    EXPECT_EQ(any->heard, 2);
    EXPECT_EQ(onlyFromA->heard, 1);
    // The pointer is still null if nothing was delivered, and the next lines dereference it.
    ASSERT_TRUE(onlyFromA->last);
    EXPECT_EQ(onlyFromA->last->userInfo().at("k"), "v");
    EXPECT_EQ(onlyFromA->last->object(), a);
    center.removeObserver(any.get());
    center.removeObserver(onlyFromA.get());
    center.postNotificationName("N", a);
    EXPECT_EQ(any->heard, 2) << "a removed observer heard a post";
    EXPECT_EQ(onlyFromA->heard, 1) << "a removed observer heard a post";
}

TEST(NSNotificationCenterTest, RemovalByNameLeavesOtherNames) {
    auto& center = NSNotificationCenter::defaultCenter();
    auto l = std::make_shared<Listener>();
    center.addObserver(l, "heard:", "A");
    // The second, equal observation is not merged with the first: one post of A is heard twice.
    center.addObserver(l, "heard:", "A");
    center.addObserver(l, "heard:", "B");
    center.postNotificationName("A", nullptr);
    EXPECT_EQ(l->heard, 2) << "each observation of A hears it";
    // Removing by name takes away both observations of A and leaves that of B, so the count goes
    // 2, still 2, then 3 after a post of B. The later removal without a name ends B as well.
    center.removeObserver(l.get(), "A");
    center.postNotificationName("A", nullptr);
    EXPECT_EQ(l->heard, 2) << "A was still heard after its removal";
    center.postNotificationName("B", nullptr);
    EXPECT_EQ(l->heard, 3) << "B was not heard after the removal of A";
    center.removeObserver(l.get());
    center.postNotificationName("B", nullptr);
    EXPECT_EQ(l->heard, 3) << "B was still heard after the removal of every name";
}

TEST(NSNotificationCenterTest, ObserverRemovedDuringPostIsNotCalledAgain) {
    auto& center = NSNotificationCenter::defaultCenter();
    auto first = std::make_shared<Listener>();
    auto second = std::make_shared<Listener>();
    // The hook changes the list of observers while the centre is delivering from it. The first
    // listener must hear the post before the second for this to test anything, so delivery follows
    // the order in which they were added.
    first->onHear = [&] { center.removeObserver(second.get()); };
    center.addObserver(first, "heard:", "N");
    center.addObserver(second, "heard:", "N");
    center.postNotificationName("N", nullptr);
    EXPECT_EQ(first->heard, 1);
    // The second was still registered when the post began. A centre that delivered from a copy of
    // its list without checking again would give 1 here.
    EXPECT_EQ(second->heard, 0);
    center.removeObserver(first.get());
}

TEST(NSNotificationCenterTest, GoneObserverIsSkipped) {
    auto& center = NSNotificationCenter::defaultCenter();
    // The address serves as a key to ask for the observations after the object itself is gone; the
    // test must not dereference it.
    const NSObject* key = nullptr;
    {
        auto l = std::make_shared<Listener>();
        key = l.get();
        center.addObserver(l, "heard:", "N");
    }
    // Nothing removed the observer by hand. The post must pass over it without a call, and
    // afterwards no observation may be left for its address.
    center.postNotificationName("N", nullptr);
    EXPECT_EQ(NSNotificationCenterTestPeer::observationCount(center, key), 0u) << "the gone observer was kept";
}

// A delegate that records each text change with the field's text and selection at that moment.
class TextDelegate : public NSObject {
public:
    static const NSClassNames& classNames() {
        static const NSClassNames names = NSClassNamesOf<TextDelegate>(NSObject::classNames())
                                              .action("controlTextDidChange:", [](TextDelegate& d, const id& n) {
                                                  // The notification's object is the field that
                                                  // changed, so one delegate can serve several fields.
                                                  auto field = as<NSTextField>(as<NSNotification>(n)->object());
                                                  d.changes.push_back(field->stringValue());
                                                  // The text is changed from inside the notification.
                                                  // This ends only because a program's set does not
                                                  // notify the delegate; otherwise the action would
                                                  // call itself without end.
                                                  if (d.rewrite) field->setStringValue(*d.rewrite);
                                              });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }
    std::vector<std::string> changes;
    // No value means that the delegate leaves the text alone. That differs from an empty string,
    // which would clear the field.
    std::optional<std::string> rewrite;
};

struct FieldInWindow {
    std::shared_ptr<NSWindow> window = std::make_shared<NSWindow>();
    std::shared_ptr<NSView> view = std::make_shared<NSView>();
    std::shared_ptr<NSTextField> field = std::make_shared<NSTextField>();
    std::shared_ptr<TextDelegate> delegate = std::make_shared<TextDelegate>();
    // The field has to sit in a window's view tree, because the editor used while a person types
    // belongs to the window.
    FieldInWindow() {
        view->addSubview(field);
        window->setContentView(view);
        field->setDelegate(delegate);
    }
};

// The program's "12" reaches the delegate not at all. The person's "3" goes in at the field's
// selection, which is the end, and gives one change to "123" with the insertion point at {3, 0}.
TEST(NSTextFieldTest, PersonsEditCallsDelegateProgramsSetDoesNot) {
    FieldInWindow f;
    f.field->setStringValue("12");
    EXPECT_TRUE(f.delegate->changes.empty());
    f.field->userReplaceCharacters(f.field->userSelection(), "3");
    ASSERT_EQ(f.delegate->changes.size(), 1u);
    EXPECT_EQ(f.delegate->changes[0], "123");
    ASSERT_TRUE(f.field->currentEditor());
    EXPECT_EQ(f.field->currentEditor()->selectedRange(), (NSRange{3, 0}));
    // The window and the field must name the same editor object; two separate ones could disagree
    // about the selection.
    EXPECT_EQ(f.window->fieldEditor(false, f.field.get()), f.field->currentEditor());
}

// Inserting "23" at 2 in "0145" gives "012345" and leaves the insertion point after the new text,
// at 4. The next edit puts "9" there, but the delegate sets "01" during the notification. The
// insertion point would then lie beyond the two characters left, so it is cut to 2.
TEST(NSTextFieldTest, EditAtInsertionPointAndSelectionCutByProgramSet) {
    FieldInWindow f;
    f.field->setStringValue("0145");
    f.field->userReplaceCharacters({2, 0}, "23");
    EXPECT_EQ(f.field->stringValue(), "012345");
    EXPECT_EQ(f.field->userSelection(), (NSRange{4, 0}));
    f.delegate->rewrite = "01";
    f.field->userReplaceCharacters(f.field->userSelection(), "9");
    EXPECT_EQ(f.field->stringValue(), "01");
    EXPECT_EQ(f.field->userSelection(), (NSRange{2, 0})) << "the selection is cut to the program's text";
}

TEST(NSTextFieldTest, DisabledOrHiddenFieldTakesNoEdit) {
    FieldInWindow f;
    f.field->setEnabled(false);
    EXPECT_FALSE(f.field->userReplaceCharacters({0, 0}, "1"));
    // The field is enabled again so that being hidden is the sole reason for the second refusal.
    f.field->setEnabled(true);
    f.field->setHidden(true);
    EXPECT_FALSE(f.field->userReplaceCharacters({0, 0}, "1"));
    EXPECT_EQ(f.field->stringValue(), "");
    EXPECT_TRUE(f.delegate->changes.empty());
}

// Keeps the sender of every "act:" it gets, so that a test can count the actions and tell who sent
// them.
class ActionTarget : public NSObject {
public:
    static const NSClassNames& classNames() {
        static const NSClassNames names =
            NSClassNamesOf<ActionTarget>(NSObject::classNames()).action("act:", [](ActionTarget& t, const id& sender) {
                t.senders.push_back(sender);
            });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }
    std::vector<id> senders;
};

TEST(NSButtonTest, CheckBoxTogglesBeforeSendingItsAction) {
    auto box = std::make_shared<NSButton>();
    auto target = std::make_shared<ActionTarget>();
    box->setButtonType(NSButtonTypeSwitch);
    box->setTarget(target);
    box->setAction("act:");
    long stateSeen = -1;
    target->senders.clear();
    EXPECT_TRUE(box->userClick());
    stateSeen = box->state();
    EXPECT_EQ(stateSeen, NSControlStateValueOn);
    ASSERT_EQ(target->senders.size(), 1u);
    EXPECT_EQ(target->senders[0], box);
    // A click that got through would switch the box off again, so the state still being On shows
    // that the disabled box ignored it.
    box->setEnabled(false);
    EXPECT_FALSE(box->userClick());
    EXPECT_EQ(box->state(), NSControlStateValueOn);
}

TEST(NSPopUpButtonTest, PickSelectsThenActsHiddenItemsCannotBePicked) {
    auto popup = std::make_shared<NSPopUpButton>();
    auto target = std::make_shared<ActionTarget>();
    popup->setTarget(target);
    popup->setAction("act:");
    popup->addItemWithTitle("Printer");
    popup->addItemWithTitle("FAX");
    EXPECT_TRUE(popup->userSelectItemAtIndex(1));
    EXPECT_EQ(popup->indexOfSelectedItem(), 1);
    // Hiding an item does not shift the others: FAX keeps index 1. The hidden item 0 and index 2,
    // one past the last item, are both refused, and the refusals send no action, so the target
    // still has one sender.
    popup->menu()->itemAtIndex(0)->setHidden(true);
    EXPECT_FALSE(popup->userSelectItemAtIndex(0));
    EXPECT_FALSE(popup->userSelectItemAtIndex(2));
    EXPECT_EQ(popup->indexOfSelectedItem(), 1);
    EXPECT_EQ(target->senders.size(), 1u);
    // The program can clear the selection with -1, which is also the index reported when nothing
    // is selected.
    popup->selectItemAtIndex(-1);
    EXPECT_EQ(popup->indexOfSelectedItem(), -1);
    EXPECT_FALSE(popup->menu()->itemAtIndex(5));
}

// A small model object whose "name" can be read by key, as the table column below does.
class Record : public NSObject {
public:
    explicit Record(std::string n) : name(std::move(n)) {}
    static const NSClassNames& classNames() {
        static const NSClassNames names =
            NSClassNamesOf<Record>(NSObject::classNames()).key("name", [](const Record& r) { return KVValue(r.name); });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }
    std::string name;
};

TEST(NSArrayControllerTest, RemoveDeletesTheSelectedRecordsOnly) {
    auto controller = std::make_shared<NSArrayController>();
    for (const char* n : {"a", "b", "c", "d"}) controller->addObject(std::make_shared<Record>(n));
    // Index 9 lies beyond the four records and is dropped, so the selection is {1, 3}.
    controller->setSelectionIndexes({1, 3, 9});
    EXPECT_EQ(controller->selectionIndexes(), (std::set<std::size_t>{1, 3}));
    // The action is sent by its selector, as a button would send it. Both records must go by their
    // original places: taking out index 1 first moves "d" from 3 to 2, so a removal from front to
    // back would miss it.
    EXPECT_TRUE(controller->performSelector("remove:", nullptr));
    auto left = controller->arrangedObjects();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(as<Record>(left[0])->name, "a");
    EXPECT_EQ(as<Record>(left[1])->name, "c");
    EXPECT_TRUE(controller->selectionIndexes().empty());
    // With two records left, index 7 names none, and the call must change nothing.
    controller->removeObjectAtArrangedObjectIndex(7);
    EXPECT_EQ(controller->arrangedObjects().size(), 2u);
}

TEST(NSTableViewTest, ShowsRecordsByColumnKeyAndSelectsThroughController) {
    auto controller = std::make_shared<NSArrayController>();
    controller->addObject(std::make_shared<Record>("Ann"));
    auto table = std::make_shared<NSTableView>();
    auto column = std::make_shared<NSTableColumn>("name");
    // The value key names what the column reads from each record.
    column->setValueKey("name");
    table->addTableColumn(column);
    table->bindContent(controller);
    EXPECT_EQ(table->numberOfRows(), 1u);
    EXPECT_EQ(table->cellText(0, 0), "Ann");
    // A row beyond the last gives empty text and no failure.
    EXPECT_EQ(table->cellText(3, 0), "");
    // The table passes the selection on to its controller. There is one record, so row 4 is
    // dropped and {0} remains.
    table->userSelectRows({0, 4});
    EXPECT_EQ(controller->selectionIndexes(), (std::set<std::size_t>{0}));
}

class ClosingDelegate : public NSObject {
public:
    static const NSClassNames& classNames() {
        static const NSClassNames names = NSClassNamesOf<ClosingDelegate>(NSObject::classNames())
                                              .action("windowWillClose:", [](ClosingDelegate& d, const id&) {
                                                  ++d.closes;
                                                  // Closing a window does not by itself have to end a
                                                  // modal run; here the delegate ends it when told of
                                                  // the close.
                                                  NSApplication::sharedApplication().abortModal();
                                              });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }
    int closes = 0;
};

// Stands in for a person at the screen: it closes the window as soon as the modal run starts, so
// the test needs no event loop.
class PresenterThatClosesTheWindow : public NSApplicationPresenter {
public:
    int runCriticalAlert(const NSAlertShown&) override { return 1; }
    void runModal(const std::shared_ptr<NSWindow>& window) override {
        // Read before the close, because the application must already name the window as modal
        // when the presenter is called.
        sawModal = NSApplication::sharedApplication().modalWindow() == window;
        window->close();
    }
    bool sawModal = false;
};

// The calls nest: runModalForWindow calls the presenter, which closes the window, which tells the
// delegate, which aborts the modal run. When they have all returned, no window may be left as
// modal.
TEST(NSApplicationTest, ModalRunEndsWhenTheWindowCloses) {
    auto presenter = std::make_shared<PresenterThatClosesTheWindow>();
    auto& app = NSApplication::sharedApplication();
    app.setPresenter(presenter);
    auto window = std::make_shared<NSWindow>();
    auto delegate = std::make_shared<ClosingDelegate>();
    window->setDelegate(delegate);
    app.runModalForWindow(window);
    EXPECT_TRUE(presenter->sawModal);
    EXPECT_EQ(delegate->closes, 1);
    EXPECT_FALSE(app.modalWindow());
    // The application object is shared, so the presenter must not stay behind for other tests.
    app.setPresenter(nullptr);
    EXPECT_EQ(app.runModalForWindow(nullptr), NSModalResponseAbort);
}

// A class with names of its own and a subclass that adds to them, replaces one and adds an answer.
class NamedBase : public NSObject {
public:
    explicit NamedBase(std::string a) : a(std::move(a)) {}
    static const NSClassNames& classNames() {
        static const NSClassNames names =
            NSClassNamesOf<NamedBase>(NSObject::classNames())
                .key("a", [](const NamedBase& o) -> KVValue { return o.a; })
                .key("b", [](const NamedBase&) -> KVValue { return std::string("base b"); })
                .outlet("target", [](NamedBase& o, const id& value) { o.target = value; })
                .action("act:", [](NamedBase& o, const id& sender) { o.acted.push_back(sender); });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }
    std::string a;
    id target;
    std::vector<id> acted;
};

class NamedDerived : public NamedBase {
public:
    using NamedBase::NamedBase;
    // The table starts from the base's names. Giving "b" again replaces that entry for this class,
    // while a plain NamedBase keeps its own.
    static const NSClassNames& classNames() {
        static const NSClassNames names =
            NSClassNamesOf<NamedDerived>(NamedBase::classNames())
                .key("b", [](const NamedDerived&) -> KVValue { return std::string("derived b"); })
                .key("c", [](const NamedDerived& o) -> KVValue { return static_cast<long long>(o.a.size()); })
                .answer("worked out", [](const NamedDerived&) -> KVValue { return true; })
                .key("", [](const NamedDerived&) -> KVValue { return true; });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }
};

TEST(NSClassNamesTest, ASubclassExtendsItsBasesNamesAndEachObjectAnswersForItself) {
    auto first = std::make_shared<NamedDerived>("one");
    auto second = std::make_shared<NamedDerived>("three");
    auto base = std::make_shared<NamedBase>("base");
    struct Row {
        const char* name;
        // Held as the base type, so a lookup that finds the subclass's names shows that the
        // object's real class decides.
        std::shared_ptr<NamedBase> object;
        std::string key;
        KVValue expected;
    };
    const Row rows[] = {
        {"own field of the first", first, "a", std::string("one")},
        {"own field of the second", second, "a", std::string("three")},
        {"replaced field", first, "b", std::string("derived b")},
        {"base keeps its field", base, "b", std::string("base b")},
        {"added field", second, "c", 5LL},
        {"answer", first, "worked out", true},
        {"subclass's name on the base", base, "c", std::monostate{}},
        {"empty key", first, "", std::monostate{}},
        {"unknown key", first, "d", std::monostate{}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.object->valueForKey(row.key), row.expected) << row.name << ": key \"" << row.key << "\"";
    // The replaced "b" keeps the place the base gave it, and "c" follows. "worked out" is answered
    // by valueForKey but is not among the keys.
    EXPECT_EQ(first->keyValueKeys(), (std::vector<std::string>{"a", "b", "c"}))
        << "the base's fields first, a replaced one in its place, answers not listed";
    EXPECT_EQ(base->keyValueKeys(), (std::vector<std::string>{"a", "b"}));

    EXPECT_TRUE(second->respondsToSelector("act:"));
    EXPECT_FALSE(second->respondsToSelector("other:"));
    // An unknown selector gives false and does not throw, so a caller can try one without asking
    // first.
    EXPECT_FALSE(second->performSelector("other:", first));
    // The table is shared by the class, so the action must run on the object it was sent to:
    // second records first as the sender, and first records nothing.
    EXPECT_TRUE(second->performSelector("act:", first));
    EXPECT_EQ(second->acted, std::vector<id>{first});
    EXPECT_TRUE(first->acted.empty()) << "the action ran on another object of the class";

    EXPECT_TRUE(second->hasOutlet("target"));
    EXPECT_FALSE(second->hasOutlet("a")) << "a field is no outlet";
    EXPECT_TRUE(second->setValueForKey("target", base));
    // A key can be read but not set; setting by name works for outlets alone. The target set on
    // second must not appear on first either.
    EXPECT_FALSE(second->setValueForKey("a", base));
    EXPECT_EQ(second->target, base);
    EXPECT_FALSE(first->target);
}

TEST(NSExceptionTest, RaiseThrowsWithNameAndReason) {
    try {
        NSException::raise(NSRangeException, "index 3 beyond 2");
        // Reached if raise comes back without throwing, which would otherwise let the test pass
        // unnoticed.
        FAIL() << "raise returned";
    } catch (const NSException& e) {
        EXPECT_EQ(e.name(), NSRangeException);
        EXPECT_EQ(e.reason(), "index 3 beyond 2");
    }
}

}  // namespace
