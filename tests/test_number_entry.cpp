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

std::string show(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "(none)"; }

std::string show(NSRange r) { return "{" + std::to_string(r.location) + "," + std::to_string(r.length) + "}"; }

enum class Edit { Type, Paste, Replace };

struct TypingCase {
    const char* name;
    bool verify;                              // the verify field instead of the number field
    std::string before;                       // the field's text before the edit
    std::optional<std::string> memoryBefore;  // the field's memory, when it differs from `before`
    std::optional<NSRange> caret;             // where the person puts the insertion point first (default: end)
    Edit edit;
    std::string text;  // typed or pasted text
    NSRange replaced;  // for Edit::Replace: the range the edit replaces
    std::string after;
    std::string memoryAfter;
    std::optional<NSRange> selection;  // checked where the filter itself places the insertion point
};

const std::string d20 = digits(20);
const std::string d19 = digits(19);

const std::vector<TypingCase> typingCases = {
    {"a letter after 012", false, "012", {}, {}, Edit::Type, "a", {}, "012", "012", {}},
    {"a digit after 012", false, "012", {}, {}, Edit::Type, "3", {}, "0123", "0123", NSRange{4, 0}},
    {"every digit and the six dial symbols",
     false,
     "",
     {},
     {},
     Edit::Type,
     "0123456789#()*,-",
     {},
     "0123456789#()*,-",
     "0123456789#()*,-",
     NSRange{16, 0}},
    {"a plus sign", false, "012", {}, {}, Edit::Type, "+", {}, "012", "012", {}},
    {"a dot", false, "012", {}, {}, Edit::Type, ".", {}, "012", "012", {}},
    {"a slash", false, "012", {}, {}, Edit::Type, "/", {}, "012", "012", {}},
    {"a dollar sign", false, "012", {}, {}, Edit::Type, "$", {}, "012", "012", {}},
    {"an apostrophe", false, "012", {}, {}, Edit::Type, "'", {}, "012", "012", {}},
    {"a blank typed", false, "012", {}, {}, Edit::Type, " ", {}, "012", "012", {}},
    {"a paste holding a blank", false, "012", {}, {}, Edit::Paste, "34 5", {}, "012", "012", {}},
    {"a paste with one bad character in the middle",
     false,
     "0123",
     {},
     NSRange{2, 0},
     Edit::Paste,
     "9x9",
     {},
     "0123",
     "0123",
     {}},
    {"a valid paste in the middle", false, "0123", {}, NSRange{2, 0}, Edit::Paste, "-", {}, "01-23", "01-23", {}},
    {.name = "a 20th character is taken",
     .before = d19,
     .edit = Edit::Type,
     .text = "9",
     .after = d19 + "9",
     .memoryAfter = d19 + "9",
     .selection = NSRange{20, 0}},
    {"a 21st character at the end", false, d20, {}, {}, Edit::Type, "1", {}, d20, d20, NSRange{20, 0}},
    {"a 21st character at the start moves the insertion point to the end",
     false,
     d20,
     {},
     NSRange{0, 0},
     Edit::Type,
     "1",
     {},
     d20,
     d20,
     NSRange{20, 0}},
    {"a 21-character paste into an empty field",
     false,
     "",
     {},
     {},
     Edit::Paste,
     "123456789012345678901",
     {},
     "",
     "",
     NSRange{0, 0}},
    {"too long and a bad character: the length rule decides",
     false,
     d20,
     {},
     NSRange{0, 0},
     Edit::Type,
     "a",
     {},
     d20,
     d20,
     NSRange{20, 0}},
    {"an emoji", false, "12", {}, {}, Edit::Type, "\xF0\x9F\x98\x80", {}, "12", "12", {}},
    {"an emoji after 19 digits is two characters too many",
     false,
     d19,
     {},
     NSRange{0, 0},
     Edit::Type,
     "\xF0\x9F\x98\x80",
     {},
     d19,
     d19,
     NSRange{19, 0}},
    {"a non-ASCII letter", false, "12", {}, {}, Edit::Type, "\xC3\xA9", {}, "12", "12", {}},
    {"a full-width digit", false, "12", {}, {}, Edit::Type, "\xEF\xBC\x91", {}, "12", "12", {}},
    {"an Arabic-Indic digit", false, "12", {}, {}, Edit::Type, "\xD9\xA3", {}, "12", "12", {}},
    {"a tab", false, "12", {}, {}, Edit::Type, "\t", {}, "12", "12", {}},
    {"a line feed in a paste", false, "12", {}, {}, Edit::Paste, "3\n4", {}, "12", "12", {}},
    {"a control character U+0001", false, "12", {}, {}, Edit::Type, "\x01", {}, "12", "12", {}},
    {"a delete character", false, "12", {}, {}, Edit::Type, "\x7F", {}, "12", "12", {}},
    {"invalid UTF-8 in a paste", false, "12", {}, {}, Edit::Paste, "3\xFF\xFE", {}, "12", "12", {}},
    {"10,000 digits in one paste",
     false,
     "012",
     {},
     {},
     Edit::Paste,
     std::string(10000, '5'),
     {},
     "012",
     "012",
     NSRange{3, 0}},
    {"10,000 letters in one paste",
     false,
     "012",
     {},
     {},
     Edit::Paste,
     std::string(10000, 'x'),
     {},
     "012",
     "012",
     NSRange{3, 0}},
    {"erasing all of the text", false, "012", {}, {}, Edit::Replace, "", NSRange{0, 3}, "", "", {}},
    {"erasing the last character", false, "012", {}, {}, Edit::Replace, "", NSRange{2, 1}, "01", "01", {}},
    {"a refused edit brings back the memory, not the text shown",
     false,
     "123",
     std::string(""),
     {},
     Edit::Type,
     "a",
     {},
     "",
     "",
     {}},
    {"verify field: a letter", true, "55", {}, {}, Edit::Type, "a", {}, "55", "55", {}},
    {"verify field: a digit", true, "55", {}, {}, Edit::Type, "6", {}, "556", "556", NSRange{3, 0}},
    {.name = "verify field: a 20th character is taken",
     .verify = true,
     .before = d19,
     .edit = Edit::Type,
     .text = "9",
     .after = d19 + "9",
     .memoryAfter = d19 + "9",
     .selection = NSRange{20, 0}},
    {"verify field: a 21st character", true, d20, {}, NSRange{0, 0}, Edit::Type, "9", {}, d20, d20, NSRange{20, 0}},
    {"verify field: erasing all", true, "55", {}, {}, Edit::Replace, "", NSRange{0, 2}, "", "", {}},
};

void PrintTo(const TypingCase& c, std::ostream* out) {
    *out << c.name << ": " << (c.verify ? "verify field" : "number field") << " \"" << c.before << "\"";
}

class TypingFilter : public ::testing::TestWithParam<TypingCase> {};

TEST_P(TypingFilter, LeavesFieldMemoryAndSelection) {
    const TypingCase& c = GetParam();
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    if (c.verify) {
        ASSERT_TRUE(fieldsOf(p).dialstrictButton->userClick());  // shows the verify field
        ASSERT_FALSE(fieldsOf(p).dialStrictEditCtrl->isHidden());
    }
    auto field = c.verify ? fieldsOf(p).dialStrictEditCtrl : fieldsOf(p).textBox;
    auto& memory = c.verify ? fieldsOf(p).dialStrictfilterString : fieldsOf(p).filterString;
    auto& otherMemory = c.verify ? fieldsOf(p).filterString : fieldsOf(p).dialStrictfilterString;
    field->setStringValue(c.before);
    memory = c.memoryBefore ? c.memoryBefore : std::optional<std::string>(c.before);
    otherMemory = "untouched";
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
    EXPECT_EQ(show(memory), show(c.memoryAfter)) << c.name;
    EXPECT_EQ(show(otherMemory), show(std::string("untouched"))) << c.name << ": the other field's memory changed";
    if (c.selection) {
        EXPECT_EQ(show(field->userSelection()), show(*c.selection)) << c.name;
    }
    EXPECT_TRUE(presenter->alerts.empty()) << c.name << ": typing never raises an alert";
}

INSTANTIATE_TEST_SUITE_P(Cases, TypingFilter, ::testing::ValuesIn(typingCases), RowNameOf());

TEST(TypingFilter, IgnoresFieldsItDoesNotServe) {
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    auto stranger = std::make_shared<NSTextField>();
    stranger->setDelegate(shown.panel);
    fieldsOf(p).filterString = "12";
    stranger->userReplaceCharacters(NSRange{0, 0}, "abc");
    EXPECT_EQ(stranger->stringValue(), "abc") << "a field the panel does not serve is not filtered";
    EXPECT_EQ(show(fieldsOf(p).filterString), show(std::string("12")));
    p.controlTextDidChange(nullptr);  // an absent notification does nothing
    EXPECT_EQ(show(fieldsOf(p).filterString), show(std::string("12")));
}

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

TEST(TypingFilter, EditsKeepAddButtonInStep) {
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    EXPECT_FALSE(fieldsOf(p).addButton->isEnabled()) << "an empty number field leaves Add disabled";
    typeInto(fieldsOf(p).textBox, "7");
    EXPECT_TRUE(fieldsOf(p).addButton->isEnabled()) << "after typing 7";
    fieldsOf(p).textBox->userReplaceCharacters(NSRange{0, 1}, "");
    EXPECT_FALSE(fieldsOf(p).addButton->isEnabled()) << "after deleting all text";
    EXPECT_EQ(show(fieldsOf(p).filterString), show(std::string("")));
    typeInto(fieldsOf(p).textBox, "x");
    EXPECT_FALSE(fieldsOf(p).addButton->isEnabled()) << "a refused first character leaves the field empty";
}

struct AddButtonCase {
    bool restricted;
    std::string number;
    std::string verify;
    bool enabled;
};

TEST(AddButton, FollowsTheFieldsAndTheMode) {
    const std::vector<AddButtonCase> cases = {
        {false, "", "", false}, {false, "1", "", true}, {false, "", "1", false}, {true, "", "", false},
        {true, "1", "", false}, {true, "", "1", false}, {true, "1", "2", true},  {true, "12", "12", true},
    };
    ShownPanel shown = makeFaxPanel();
    ASSERT_TRUE(shown.panel);
    SendFaxPDE& p = *shown.panel;
    for (const auto& c : cases) {
        fieldsOf(p).dialstrictButton->setState(c.restricted ? NSControlStateValueOn : NSControlStateValueOff);
        fieldsOf(p).textBox->setStringValue(c.number);
        fieldsOf(p).dialStrictEditCtrl->setStringValue(c.verify);
        fieldsOf(p).addButton->setEnabled(!c.enabled);
        p.controlAddButton();
        EXPECT_EQ(fieldsOf(p).addButton->isEnabled(), c.enabled)
            << "restricted " << c.restricted << ", number \"" << c.number << "\", verify \"" << c.verify << "\"";
    }
}

struct NumberCase {
    std::string input;
    bool valid;
    std::string stored;  // the blank-free form, when valid
    bool alert;
    bool fieldReset;  // the number field falls back to its memory
};

TEST(EffectiveNumber, JudgesAndStoresNumbers) {
    const std::vector<NumberCase> cases = {
        {"0123", true, "0123", false, false},
        {"(03) 55-66", true, "(03)55-66", false, false},
        {"1 23", true, "123", false, false},
        {"#12*34,5", true, "#12*34,5", false, false},
        {"- ", false, "-", true, false},    // a dial symbol and a blank hold no digit, like "-" alone
        {"( )", false, "()", true, false},  // symbols and blanks only: refused like "()"
        {"", false, "", false, false},
        {"###", false, "", true, false},
        {"-", false, "", true, false},
        {"   ", false, "", true, false},
        {"+81 3", false, "", true, true},
        {"03.55", false, "", true, true},
        {"12a", false, "", true, true},
        {"12\t3", false, "", true, true},
        {"\xEF\xBC\x91\xEF\xBC\x92", false, "", true, true},
        {"12\xF0\x9F\x98\x80", false, "", true, true},
        {"1\xFF", false, "", true, true},
    };
    for (const auto& c : cases) {
        ScopedPresenter presenter;
        ShownPanel shown = makeFaxPanel();
        ASSERT_TRUE(shown.panel);
        SendFaxPDE& p = *shown.panel;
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
