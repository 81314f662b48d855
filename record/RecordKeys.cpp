// The record's key rule, dialing-form rule and text rule.
#include "record/RecordKeys.h"

#include "platform/NSString.h"

namespace jobrecord {

// Holds the text rules shared by the record's readers and writers, each a function of its argument
// alone.
bool isRecordKey(std::string_view key) { return key.substr(0, kRecordKeyPrefix.size()) == kRecordKeyPrefix; }

std::string dialingFormOf(const std::string& number) {
    std::string out;
    out.reserve(number.size());
    for (char c : number) {
        // "(03) 12,5" becomes "0312-5".
        if (c == ',')
            out += '-';
        else if (c != '(' && c != ')' && c != ' ')
            out += c;
    }
    return out;
}

std::string recordTextProblem(const std::string& text) {
    // Control characters are tested first, so a text failing both tests is reported for them.
    if (NSStringHasControlCharacter(text)) return "holds a control character";
    if (!NSStringIsXMLCharacterData(text)) return "is not valid UTF-8 text";
    return "";
}

}  // namespace jobrecord
