// The cut of a long value a message quotes.
#include "record/MessageValue.h"

#include "platform/NSString.h"

namespace jobrecord {

namespace {

/// Where `value` is cut: the start of its character after the 40th, or its size when it holds no more.
std::size_t cutAt(std::string_view value) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A UTF-8 continuation byte belongs to the character before it.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
        if (characters++ == kMessageValueMaxCharacters) return i;
    }
    return value.size();
}

std::string sizeOf(std::string_view value) { return "(" + std::to_string(value.size()) + " bytes)"; }

}  // namespace

std::string messageValue(std::string_view value) {
    const std::size_t cut = cutAt(value);
    std::string shown = NSStringByEscapingControls(std::string(value.substr(0, cut)));
    if (cut < value.size()) shown += "… " + sizeOf(value);
    return shown;
}

std::string quotedMessageValue(std::string_view value) {
    const std::size_t cut = cutAt(value);
    std::string start;
    for (char c : value.substr(0, cut)) {
        if (c == '"' || c == '\\') start += '\\';
        start += c;
    }
    std::string shown = "\"" + NSStringByEscapingControls(start);
    if (cut < value.size()) return shown + "…\" " + sizeOf(value);
    return shown + "\"";
}

}  // namespace jobrecord
