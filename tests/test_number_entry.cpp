// Tests of the number fields' typing filter, the validity test of a complete number, the 20-character rule and
// the Add button's enabling.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "destinations/DestinationChecks.h"
#include "platform/NSWindow.h"
#include "support/DestinationHelpers.h"
#include "support/MadeText.h"
#include "support/RowNames.h"

namespace {

// Quotes the text so that an empty string, shown as "", can be told from an absent one, shown as
// (none). The tests compare memories through this form, which makes a failure readable and still
// keeps those two states apart.
std::string show(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "(none)"; }

// Gives the range as {location,length}; an insertion point after four characters reads {4,0}.
std::string show(NSRange r) { return "{" + std::to_string(r.location) + "," + std::to_string(r.length) + "}"; }

// Selects the route an edit takes in the test body: Type calls typeInto, Paste calls pasteInto,
// and Replace calls userReplaceCharacters with a range of its own, which is how the rows erase
// text.
enum class Edit { Type, Paste, Replace };

// One edit and the state it must leave behind. The rows use designated initializers, which have to
// follow the declaration order, so moving a member here means reordering the rows that name it.
// Members a row leaves out keep their defaults: number field, typed edit, insertion point at the
// end, selection not checked.
struct TypingCase {
    const char* name;
    bool verify = false;                      // the verify field instead of the number field
    std::string before;                       // the field's text before the edit
    std::optional<std::string> memoryBefore;  // the field's memory, when it differs from `before`
    std::optional<NSRange> caret;             // where the person puts the insertion point first (default: end)
    Edit edit = Edit::Type;
    std::string text;  // typed or pasted text
    NSRange replaced;  // for Edit::Replace: the range the edit replaces
    std::string after;
    std::string memoryAfter;
    std::optional<NSRange> selection;  // checked where the filter itself places the insertion point
};

// These two must stay above typingCases: objects at namespace scope in one source file are
// initialised from top to bottom, and the table copies their text while it is being built.
const std::string d20 = digits(20);
const std::string d19 = digits(19);

// Two refusals are told apart by the insertion point. A result over 20 UTF-16 units is refused
// first and puts the insertion point at the end of the restored text; a bad character is refused
// without a selection check here. An "a" put before 20 digits would make 21, so the length rule
// answers and {20,0} is expected. An emoji is two units: after "12" it makes 4 and fails as a
// character, but with 19 digits it makes 21 and fails on length, giving {19,0}. A refused paste is
// dropped whole; its good characters are not kept.
const std::vector<TypingCase> typingCases = {
    {.name = "a letter after 012", .before = "012", .text = "a", .after = "012", .memoryAfter = "012"},
    {.name = "a digit after 012",
     .before = "012",
     .text = "3",
     .after = "0123",
     .memoryAfter = "0123",
     .selection = NSRange{4, 0}},
    {.name = "every digit and the six dial symbols",
     .before = "",
     .text = "0123456789#()*,-",
     .after = "0123456789#()*,-",
     .memoryAfter = "0123456789#()*,-",
     .selection = NSRange{16, 0}},
    {.name = "a plus sign", .before = "012", .text = "+", .after = "012", .memoryAfter = "012"},
    {.name = "a dot", .before = "012", .text = ".", .after = "012", .memoryAfter = "012"},
    {.name = "a slash", .before = "012", .text = "/", .after = "012", .memoryAfter = "012"},
    {.name = "a dollar sign", .before = "012", .text = "$", .after = "012", .memoryAfter = "012"},
    {.name = "an apostrophe", .before = "012", .text = "'", .after = "012", .memoryAfter = "012"},
    {.name = "a blank typed", .before = "012", .text = " ", .after = "012", .memoryAfter = "012"},
    {.name = "a paste holding a blank",
     .before = "012",
     .edit = Edit::Paste,
     .text = "34 5",
     .after = "012",
     .memoryAfter = "012"},
    {.name = "a paste with one bad character in the middle",
     .before = "0123",
     .caret = NSRange{2, 0},
     .edit = Edit::Paste,
     .text = "9x9",
     .after = "0123",
     .memoryAfter = "0123"},
    {.name = "a valid paste in the middle",
     .before = "0123",
     .caret = NSRange{2, 0},
     .edit = Edit::Paste,
     .text = "-",
     .after = "01-23",
     .memoryAfter = "01-23"},
    {.name = "a 20th character is taken",
     .before = d19,
     .edit = Edit::Type,
     .text = "9",
     .after = d19 + "9",
     .memoryAfter = d19 + "9",
     .selection = NSRange{20, 0}},
    {.name = "a 21st character at the end",
     .before = d20,
     .text = "1",
     .after = d20,
     .memoryAfter = d20,
     .selection = NSRange{20, 0}},
    {.name = "a 21st character at the start moves the insertion point to the end",
     .before = d20,
     .caret = NSRange{0, 0},
     .text = "1",
     .after = d20,
     .memoryAfter = d20,
     .selection = NSRange{20, 0}},
    {.name = "a 21-character paste into an empty field",
     .before = "",
     .edit = Edit::Paste,
     .text = "123456789012345678901",
     .after = "",
     .memoryAfter = "",
     .selection = NSRange{0, 0}},
    {.name = "too long and a bad character: the length rule decides",
     .before = d20,
     .caret = NSRange{0, 0},
     .text = "a",
     .after = d20,
     .memoryAfter = d20,
     .selection = NSRange{20, 0}},
    {.name = "an emoji", .before = "12", .text = "\xF0\x9F\x98\x80", .after = "12", .memoryAfter = "12"},
    {.name = "an emoji after 19 digits is two characters too many",
     .before = d19,
     .caret = NSRange{0, 0},
     .text = "\xF0\x9F\x98\x80",
     .after = d19,
     .memoryAfter = d19,
     .selection = NSRange{19, 0}},
    {.name = "a non-ASCII letter", .before = "12", .text = "\xC3\xA9", .after = "12", .memoryAfter = "12"},
    {.name = "a full-width digit", .before = "12", .text = "\xEF\xBC\x91", .after = "12", .memoryAfter = "12"},
    {.name = "an Arabic-Indic digit", .before = "12", .text = "\xD9\xA3", .after = "12", .memoryAfter = "12"},
    {.name = "a tab", .before = "12", .text = "\t", .after = "12", .memoryAfter = "12"},
    {.name = "a line feed in a paste",
     .before = "12",
     .edit = Edit::Paste,
     .text = "3\n4",
     .after = "12",
     .memoryAfter = "12"},
    {.name = "a control character U+0001", .before = "12", .text = "\x01", .after = "12", .memoryAfter = "12"},
    {.name = "a delete character", .before = "12", .text = "\x7F", .after = "12", .memoryAfter = "12"},
    {.name = "invalid UTF-8 in a paste",
     .before = "12",
     .edit = Edit::Paste,
     .text = "3\xFF\xFE",
     .after = "12",
     .memoryAfter = "12"},
    {.name = "10,000 digits in one paste",
     .before = "012",
     .edit = Edit::Paste,
     .text = std::string(10000, '5'),
     .after = "012",
     .memoryAfter = "012",
     .selection = NSRange{3, 0}},
    {.name = "10,000 letters in one paste",
     .before = "012",
     .edit = Edit::Paste,
     .text = std::string(10000, 'x'),
     .after = "012",
     .memoryAfter = "012",
     .selection = NSRange{3, 0}},
    {.name = "erasing all of the text",
     .before = "012",
     .edit = Edit::Replace,
     .text = "",
     .replaced = NSRange{0, 3},
     .after = "",
     .memoryAfter = ""},
    {.name = "erasing the last character",
     .before = "012",
     .edit = Edit::Replace,
     .text = "",
     .replaced = NSRange{2, 1},
     .after = "01",
     .memoryAfter = "01"},
    {.name = "a refused edit brings back the memory, not the text shown",
     .before = "123",
     .memoryBefore = std::string(""),
     .text = "a",
     .after = "",
     .memoryAfter = ""},
    {.name = "verify field: a letter", .verify = true, .before = "55", .text = "a", .after = "55", .memoryAfter = "55"},
    {.name = "verify field: a digit",
     .verify = true,
     .before = "55",
     .text = "6",
     .after = "556",
     .memoryAfter = "556",
     .selection = NSRange{3, 0}},
    {.name = "verify field: a 20th character is taken",
     .verify = true,
     .before = d19,
     .edit = Edit::Type,
     .text = "9",
     .after = d19 + "9",
     .memoryAfter = d19 + "9",
     .selection = NSRange{20, 0}},
    {.name = "verify field: a 21st character",
     .verify = true,
     .before = d20,
     .caret = NSRange{0, 0},
     .text = "9",
     .after = d20,
     .memoryAfter = d20,
     .selection = NSRange{20, 0}},
    {.name = "verify field: erasing all",
     .verify = true,
     .before = "55",
     .edit = Edit::Replace,
     .text = "",
     .replaced = NSRange{0, 2},
     .after = "",
     .memoryAfter = ""},
};

// GoogleTest finds this function by argument-dependent lookup when it prints a parameter, so it
// has to stay in the namespace of TypingCase. Without it a failing row would be printed as raw
// bytes.
void PrintTo(const TypingCase& c, std::ostream* out) {
    *out << c.name << ": " << (c.verify ? "verify field" : "number field") << " \"" << c.before << "\"";
}

// Holds no state; each row builds its own panel in the test body. The plain tests further down
// share the name TypingFilter but form a suite of their own, because the parameterized one is
// registered with the prefix Cases.
class TypingFilter : public ::testing::TestWithParam<TypingCase> {};

// Puts a field and its memory into the row's starting state, performs one edit the way a person
// would, then checks the text, both memories, the insertion point and the absence of alerts. The
// result is read from the panel's own members, so the filter runs through the field's normal
// change path and is not called directly.
TEST_P(TypingFilter, LeavesFieldMemoryAndSelection) {
    const TypingCase& c = GetParam();
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    if (c.verify) {
        // The verify field starts out hidden, so the row has to turn dial restriction on first.
        // The click goes through the button's action, which is what reveals the field.
        ASSERT_TRUE(fieldsOf(p).dialstrictButton->userClick());  // shows the verify field
        ASSERT_FALSE(fieldsOf(p).dialStrictEditCtrl->isHidden());
    }
    auto field = c.verify ? fieldsOf(p).dialStrictEditCtrl : fieldsOf(p).textBox;
    // Both memories are bound by reference, so the checks after the edit see what the panel wrote.
    // A copy taken here would still hold the starting value and hide a change.
    auto& memory = c.verify ? fieldsOf(p).dialStrictfilterString : fieldsOf(p).filterString;
    auto& otherMemory = c.verify ? fieldsOf(p).filterString : fieldsOf(p).dialStrictfilterString;
    field->setStringValue(c.before);
    // Text and memory are set separately because a refused edit restores the memory, not the text
    // that was on screen. They are equal unless the row says otherwise: with "123" shown and an
    // empty memory, typing "a" must leave an empty field.
    memory = c.memoryBefore ? c.memoryBefore : std::optional<std::string>(c.before);
    // The filter refuses letters, so this word cannot come from an accepted edit. If it is gone
    // afterwards, the edit wrote to the memory of the wrong field.
    otherMemory = "untouched";
    // The insertion point belongs to the window's field editor, so editing has to begin there
    // before the edit is made. Rows without a caret skip this and edit at the end.
    if (c.caret) shown.window->fieldEditor(true, field.get())->beginEditing(field, *c.caret);

    switch (c.edit) {
        case Edit::Type:
            typeInto(field, c.text);
            break;
        case Edit::Paste:
            pasteInto(field, c.text);
            break;
        case Edit::Replace:
            field->userReplaceCharacters(c.replaced, c.text);
            break;
    }

    EXPECT_EQ(field->stringValue(), c.after) << c.name;
    // For an accepted edit the memory must equal the new text, and for a refused one it must keep
    // its old value, since it is what the next refusal will restore.
    EXPECT_EQ(show(memory), show(c.memoryAfter)) << c.name;
    EXPECT_EQ(show(otherMemory), show(std::string("untouched"))) << c.name << ": the other field's memory changed";
    // Only rows that expect a definite insertion point are compared; the others say nothing about
    // where it ends up.
    if (c.selection) {
        EXPECT_EQ(show(field->userSelection()), show(*c.selection)) << c.name;
    }
    EXPECT_TRUE(presenter->alerts.empty()) << c.name << ": typing never raises an alert";
}

// The last argument turns a row into the suffix of its test name. GoogleTest requires these names
// to be unique within the suite, so a new row needs a name that differs from the others.
INSTANTIATE_TEST_SUITE_P(Cases, TypingFilter, ::testing::ValuesIn(typingCases), RowNameOf());

// The panel can be the delegate of a field that is neither its number field nor its verify field.
// Such a field must keep letters, and its edits must not reach filterString.
TEST(TypingFilter, IgnoresFieldsItDoesNotServe) {
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    auto stranger = std::make_shared<NSTextField>();
    // Without this the panel would never hear of the edit, and the test would pass without
    // exercising the panel at all.
    stranger->setDelegate(shown.panel);
    fieldsOf(p).filterString = "12";
    stranger->userReplaceCharacters(NSRange{0, 0}, "abc");
    EXPECT_EQ(stranger->stringValue(), "abc") << "a field the panel does not serve is not filtered";
    EXPECT_EQ(show(fieldsOf(p).filterString), show(std::string("12")));
    p.controlTextDidChange(nullptr);  // an absent notification does nothing
    EXPECT_EQ(show(fieldsOf(p).filterString), show(std::string("12")));
}

// With no memory to go back to, a refusal falls back to empty text: "12" plus "a" gives "", not
// "12". The memory stays absent and does not become an empty string, which is why the check
// compares against (none).
TEST(TypingFilter, RefusedEditWithoutMemoryEmptiesTheField) {
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    fieldsOf(p).filterString.reset();
    fieldsOf(p).textBox->setStringValue("12");
    typeInto(fieldsOf(p).textBox, "a");
    EXPECT_EQ(fieldsOf(p).textBox->stringValue(), "");
    EXPECT_EQ(show(fieldsOf(p).filterString), show(std::nullopt)) << "a refused edit never writes the memory";
}

// Goes through an accepted character, a deletion and a refusal on one panel, in this order,
// because each step starts from the field the step before left. Add has to be judged after the
// filter has settled the text.
TEST(TypingFilter, EditsKeepAddButtonInStep) {
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    EXPECT_FALSE(fieldsOf(p).addButton->isEnabled()) << "an empty number field leaves Add disabled";
    typeInto(fieldsOf(p).textBox, "7");
    EXPECT_TRUE(fieldsOf(p).addButton->isEnabled()) << "after typing 7";
    fieldsOf(p).textBox->userReplaceCharacters(NSRange{0, 1}, "");
    EXPECT_FALSE(fieldsOf(p).addButton->isEnabled()) << "after deleting all text";
    // Deleting everything is an accepted edit, so the memory becomes an empty string; it is not
    // cleared to absent.
    EXPECT_EQ(show(fieldsOf(p).filterString), show(std::string("")));
    // The "x" is in the field for a moment before it is refused. If Add were judged on that text
    // and not on the restored one, it would come out enabled over an empty field.
    typeInto(fieldsOf(p).textBox, "x");
    EXPECT_FALSE(fieldsOf(p).addButton->isEnabled()) << "a refused first character leaves the field empty";
}

struct AddButtonCase {
    bool restricted = false;  // dial restriction on
    std::string number;       // the number field's text
    std::string verify;       // the verify field's text
    bool enabled = false;     // Add is enabled afterwards
};

// Without restriction a number is enough and the verify text is ignored. With restriction both
// fields need text, but they need not agree: "1" and "2" still enable Add, so comparing the two
// numbers is not this method's job. One panel serves the whole table, which works because a row
// sets both fields and the button state anew.
TEST(AddButton, FollowsTheFieldsAndTheMode) {
    const std::vector<AddButtonCase> cases = {
        {.number = "", .verify = ""},
        {.number = "1", .verify = "", .enabled = true},
        {.number = "", .verify = "1"},
        {.restricted = true, .number = "", .verify = ""},
        {.restricted = true, .number = "1", .verify = ""},
        {.restricted = true, .number = "", .verify = "1"},
        {.restricted = true, .number = "1", .verify = "2", .enabled = true},
        {.restricted = true, .number = "12", .verify = "12", .enabled = true},
    };
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    for (const auto& c : cases) {
        fieldsOf(p).dialstrictButton->setState(c.restricted ? NSControlStateValueOn : NSControlStateValueOff);
        fieldsOf(p).textBox->setStringValue(c.number);
        fieldsOf(p).dialStrictEditCtrl->setStringValue(c.verify);
        // Starts Add in the opposite of the expected state, so that a call that did nothing would
        // fail the row.
        fieldsOf(p).addButton->setEnabled(!c.enabled);
        p.controlAddButton();
        EXPECT_EQ(fieldsOf(p).addButton->isEnabled(), c.enabled)
            << "restricted " << c.restricted << ", number \"" << c.number << "\", verify \"" << c.verify << "\"";
    }
}

// The expected outcome of judging one complete number. The stored form is compared only in rows
// marked valid, so its value has no effect in the refused ones.
struct NumberCase {
    std::string input;
    bool valid = false;
    std::string stored;       // the blank-free form, when valid
    bool alert = false;       // the invalid-number alert is raised
    bool fieldReset = false;  // the number field falls back to its memory
};

// There are four outcomes. A number with a digit and only allowed characters is stored without its
// blanks, so "(03) 55-66" becomes "(03)55-66". Dial symbols or blanks without a digit raise the
// alert but leave the field alone. A character outside the allowed set raises the alert and also
// puts the field back to its memory. An empty number is refused silently.
TEST(EffectiveNumber, JudgesAndStoresNumbers) {
    const std::vector<NumberCase> cases = {
        {.input = "0123", .valid = true, .stored = "0123"},
        {.input = "(03) 55-66", .valid = true, .stored = "(03)55-66"},
        {.input = "1 23", .valid = true, .stored = "123"},
        {.input = "#12*34,5", .valid = true, .stored = "#12*34,5"},
        {.input = "- ", .stored = "-", .alert = true},    // a dial symbol and a blank hold no digit, like "-" alone
        {.input = "( )", .stored = "()", .alert = true},  // symbols and blanks only: refused like "()"
        {.input = "", .stored = ""},
        {.input = "###", .stored = "", .alert = true},
        {.input = "-", .stored = "", .alert = true},
        {.input = "   ", .stored = "", .alert = true},
        {.input = "+81 3", .stored = "", .alert = true, .fieldReset = true},
        {.input = "03.55", .stored = "", .alert = true, .fieldReset = true},
        {.input = "12a", .stored = "", .alert = true, .fieldReset = true},
        {.input = "12\t3", .stored = "", .alert = true, .fieldReset = true},
        {.input = "\xEF\xBC\x91\xEF\xBC\x92", .stored = "", .alert = true, .fieldReset = true},
        {.input = "12\xF0\x9F\x98\x80", .stored = "", .alert = true, .fieldReset = true},
        {.input = "1\xFF", .stored = "", .alert = true, .fieldReset = true},
    };
    for (const auto& c : cases) {
        // A new presenter for each row keeps the alerts of one row out of the count of the next.
        ScopedPresenter presenter;
        ShownPanel shown = makeFaxPanel();
        ASSERT_TRUE(shown.panel);
        SendFaxPDE& p = *shown.panel;
        // Memory "98" and shown text "987" differ on purpose, so the last check can tell a field
        // that was reset from one that was left alone.
        fieldsOf(p).filterString = "98";
        fieldsOf(p).textBox->setStringValue("987");
        const bool result = p.effectiveNumber(c.input);
        const std::string row = "input \"" + c.input + "\"";
        EXPECT_EQ(result, c.valid) << row;
        if (c.valid) {
            EXPECT_EQ(show(readText(p, "mstrAddressFaxNum")), show(c.stored)) << row;
        }
        EXPECT_EQ(recordedTexts(*presenter),
                  c.alert ? expectedTexts({{"InvalidNumMainAlert", "InvalidNumAlert"}}) : std::vector<std::string>{})
            << row;
        EXPECT_EQ(fieldsOf(p).textBox->stringValue(), c.fieldReset ? "98" : "987") << row;
    }
}

// The limit is 20 UTF-16 units, not bytes or visible characters. Ten emoji are 40 bytes but 20
// units and pass; eleven are 22 units and fail although only eleven symbols are seen. Blanks count
// too: eleven digits with ten blanks between them make 21. An absent number passes like an empty
// one.
TEST(MaximumLenCheck, CountsUtf16Units) {
    const std::string emoji = "\xF0\x9F\x98\x80";
    std::string tenEmoji, elevenEmoji;
    for (int i = 0; i < 10; ++i) tenEmoji += emoji;
    elevenEmoji = tenEmoji + emoji;
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, true},
        {std::string(""), true},
        {d20, true},
        {d20 + "1", false},
        {std::string("1 2 3 4 5 6 7 8 9 0 1"), false},
        {tenEmoji, true},
        {elevenEmoji, false},
    };
    for (const auto& [number, expected] : cases)
        EXPECT_EQ(maximumLenCheck(number), expected) << "number " << show(number);
}

}  // namespace
