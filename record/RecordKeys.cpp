// The record's key rule and text rule.
#include "record/RecordKeys.h"

#include "platform/NSString.h"

namespace jobrecord {

bool isRecordKey(std::string_view key) { return key.substr(0, kRecordKeyPrefix.size()) == kRecordKeyPrefix; }

std::string recordTextProblem(const std::string& text) {
    if (NSStringHasControlCharacter(text)) return "holds a control character";
    if (!NSStringIsXMLCharacterData(text)) return "is not valid UTF-8 text";
    return "";
}

}  // namespace jobrecord
