// The number fields' typing filter, the validity test of a complete number, the 20-character rule and the
// enabling of the Add button.
#include <cstddef>
#include <string>

#include "destinations/DestinationChecks.h"
#include "platform/NSString.h"
#include "platform/NSWindow.h"
#include "plugin/SendFaxPDE.h"

bool maximumLenCheck(const std::optional<std::string>& number) {
    if (!number) return true;
    return NSStringLength(*number) <= kMaximumNumberLength;
}

bool isTypedNumberText(const std::string& text) {
    const std::u16string units = NSStringToUTF16(text);
    if (units.size() > kMaximumNumberLength) return false;
    for (char16_t c : units)
        if (!isDialDigit(c) && !isDialSymbol(c)) return false;
    return true;
}

bool isDialableNumber(const std::string& number) {
    std::string stored;
    bool sawDigit = false;
    for (char16_t c : NSStringToUTF16(number)) {
        if (c == u' ') continue;
        if (isDialDigit(c)) {
            sawDigit = true;
        } else if (!isDialSymbol(c)) {
            return false;
        }
        stored.push_back(static_cast<char>(c));
    }
    return sawDigit && maximumLenCheck(stored);
}

// An absent notification, or one whose object is neither number field, does nothing; a refused edit puts the
// field's last accepted text back.
void SendFaxPDE::controlTextDidChange(const std::shared_ptr<NSNotification>& notification) {
    if (!notification) return;
    auto field = as<NSTextField>(notification->object());
    if (!field) return;
    std::optional<std::string>* memory = nullptr;
    if (field == textBox) {
        memory = &filterString;
    } else if (field == dialStrictEditCtrl) {
        memory = &dialStrictfilterString;
    } else {
        return;
    }

    const std::string text = field->stringValue();
    const std::size_t length = NSStringLength(text);

    std::shared_ptr<NSText> editor;
    if (custompdeView) {
        if (auto window = custompdeView->window()) editor = window->fieldEditor(true, field.get());
    }
    if (!editor) editor = field->currentEditor();

    std::string previous = memory->value_or("");
    if (length == 0) {
        *memory = std::string();
        previous.clear();
    }

    if (length > kMaximumNumberLength) {
        field->setStringValue("");
        field->setStringValue(previous);
        if (editor) editor->setSelectedRange(NSRange{NSStringLength(previous), 0});
    } else if (length == 0 || !isTypedNumberText(text)) {
        field->setStringValue(previous);
    } else {
        field->setStringValue(text);
        *memory = text;
    }
    controlAddButton();
}

// An empty number is false without an alert; a character outside the classes, or a number of dial symbols only
// or blanks only, is false with the InvalidNum alert. True leaves the blank-free number in mstrAddressFaxNum.
bool SendFaxPDE::effectiveNumber(const std::string& number) {
    mstrAddressFaxNum = std::string();
    std::size_t symbols = 0;
    std::size_t blanks = 0;
    const std::u16string units = NSStringToUTF16(number);
    for (char16_t c : units) {
        if (isDialSymbol(c)) {
            ++symbols;
            mstrAddressFaxNum->push_back(static_cast<char>(c));
        } else if (c == u' ') {
            ++blanks;
        } else if (isDialDigit(c)) {
            mstrAddressFaxNum->push_back(static_cast<char>(c));
        } else {
            alertKind("InvalidNumMainAlert", "InvalidNumAlert");
            if (textBox) textBox->setStringValue(filterString.value_or(""));
            return false;
        }
    }
    if (units.empty()) return false;
    // Blanks do not count: a number of dial symbols and blanks only holds no digit either.
    if (symbols + blanks == units.size()) {
        alertKind("InvalidNumMainAlert", "InvalidNumAlert");
        return false;
    }
    return true;
}

// Without an Add button nothing happens; an absent field counts as empty and an absent check box as off.
void SendFaxPDE::controlAddButton() {
    if (!addButton) return;
    const bool numberGiven = textBox && !textBox->stringValue().empty();
    const bool restricted = dialstrictButton && dialstrictButton->state() == NSControlStateValueOn;
    if (restricted) {
        const bool verifyGiven = dialStrictEditCtrl && !dialStrictEditCtrl->stringValue().empty();
        addButton->setEnabled(numberGiven && verifyGiven);
    } else {
        addButton->setEnabled(numberGiven);
    }
}
