// Fuzzes the typing filter and the validity test: random edits (UTF-8 bytes or UTF-16 code units) in the number
// and verify fields of a shown fax panel, Add, Delete and the dial-restriction box, in any order. After every step
// each field holds only characters the filter takes (digits and the six dial symbols, at most 20), the list never
// exceeds 50, and every listed number is one the filter would take.
#include <cstddef>
#include <cstdint>
#include <string>

#include "DestinationHelpers.h"
#include "FakeHost.h"
#include "FuzzSupport.h"
#include "PanelFixture.h"
#include "platform/NSString.h"

namespace {

bool filterTakes(char16_t c) {
    return (c >= u'0' && c <= u'9') || c == u'#' || c == u'(' || c == u')' || c == u'*' || c == u',' || c == u'-';
}

/// Whether `text` could stand in a number field: at most 20 code units, each one the filter takes.
bool heldByFilter(const std::string& text) {
    const std::u16string units = NSStringToUTF16(text);
    if (units.size() > 20) return false;
    for (char16_t c : units)
        if (!filterTakes(c)) return false;
    return true;
}

void checkField(const std::shared_ptr<NSTextField>& field, const char* which) {
    if (!field) return;
    const std::string text = field->stringValue();
    FUZZ_CHECK(heldByFilter(text), std::string(which) + " field holds " + shownText(text),
               "digits and dial symbols only, at most 20");
}

void checkPanel(const SendFaxPDE& panel) {
    checkField(fieldsOf(panel).textBox, "number");
    checkField(fieldsOf(panel).dialStrictEditCtrl, "verify");
    const auto list = listOf(panel);
    FUZZ_CHECK(list.size() <= 50, std::to_string(list.size()) + " destinations", "at most 50");
    for (const auto& [name, fax] : list) {
        FUZZ_CHECK(!fax.empty() && heldByFilter(fax), "listed number " + shownText(fax),
                   "digits and dial symbols only, 1 to 20");
    }
}

/// The text of an edit: UTF-8 bytes as they come, or UTF-16 code units (two bytes each, lone surrogates too).
std::string editText(FuzzInput& in, bool utf16) {
    const std::size_t length = in.byte() % 32;
    if (!utf16) return in.bytes(length);
    std::u16string units;
    for (std::size_t i = 0; i < length && !in.empty(); ++i) {
        const char16_t high = in.byte();
        units.push_back(static_cast<char16_t>(high << 8 | in.byte()));
    }
    return NSStringFromUTF16(units);
}

/// The panel shared by every input, brought back to an empty fax panel before each one.
ShownPanel& sharedPanel() {
    static ShownPanel shown = makeFaxPanel();
    return shown;
}

void reset(SendFaxPDE& panel) {
    panel.setDefaultToDestination();
    if (fieldsOf(panel).dialstrictButton && fieldsOf(panel).dialstrictButton->state() == NSControlStateValueOn) {
        fieldsOf(panel).dialstrictButton->setState(NSControlStateValueOff);
        panel.clickDialiSrictButton(fieldsOf(panel).dialstrictButton);
    }
    fieldsOf(panel).textBox->setStringValue("");
    if (fieldsOf(panel).dialStrictEditCtrl) fieldsOf(panel).dialStrictEditCtrl->setStringValue("");
    fieldsOf(panel).filterString = std::string();
    fieldsOf(panel).dialStrictfilterString = std::string();
    panel.controlAddButton();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScopedPresenter presenter;
    ShownPanel& shown = sharedPanel();
    FUZZ_CHECK(shown.panel && fieldsOf(shown.panel).textBox, "no panel", "a shown fax panel");
    SendFaxPDE& panel = *shown.panel;
    reset(panel);
    presenter->alerts.clear();

    FuzzInput in(data, size);
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        const std::uint8_t op = in.byte();
        switch (op % 6) {
            case 0:
            case 1: {  // an edit of the number (0) or verify (1) field over a range near the insertion point
                auto field = op % 6 == 0 ? fieldsOf(panel).textBox : fieldsOf(panel).dialStrictEditCtrl;
                NSRange range = field ? field->userSelection() : NSRange{};
                if (op & 0x40) range = NSRange{in.byte() % 24u, in.byte() % 4u};
                const std::string text = editText(in, (op & 0x80) != 0);
                if (field) field->userReplaceCharacters(range, text);
                break;
            }
            case 2:
                if (fieldsOf(panel).addButton) fieldsOf(panel).addButton->userClick();
                break;
            case 3:
                if (fieldsOf(panel).dialstrictButton) fieldsOf(panel).dialstrictButton->userClick();
                break;
            case 4: {
                const auto rows = listOf(panel).size();
                if (fieldsOf(panel).tabelView && rows > 0)
                    fieldsOf(panel).tabelView->userSelectRows({in.byte() % rows});
                if (fieldsOf(panel).deleteButton) fieldsOf(panel).deleteButton->userClick();
                break;
            }
            case 5:  // the program's add, the picker's way in, with whatever number it is given
                panel.checkFaxNumber(fieldsOf(panel)._numArrayCtrl ? fieldsOf(panel)._numArrayCtrl->content() : nullptr,
                                     "fuzz", editText(in, (op & 0x80) != 0));
                break;
        }
        checkPanel(panel);
    }
    return 0;
}
