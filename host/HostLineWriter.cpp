// Writes the host's JSON Lines and remembers failures for the exit status.
#include "host/HostLineWriter.h"

void HostLineWriter::line(const HostJSON& value) {
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The dump escapes C0 controls; DEL and the C1 controls (two bytes, C2 80 to C2 9F) can only stand inside its
    // strings and are escaped the same way. Most lines hold neither and go out as they are.
    if (text.find_first_of("\x7f\xc2") == std::string::npos) {
        out_.write(text.data(), static_cast<std::streamsize>(text.size())).put('\n');
        out_.flush();
        return;
    }
    std::string shown;
    shown.reserve(text.size());
    static const char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c == 0x7F) {
            shown += "\\u007f";
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown += "\\u00";
            shown.push_back(hex[next >> 4]);
            shown.push_back(hex[next & 0xF]);
            ++i;
        } else {
            shown.push_back(static_cast<char>(c));
        }
    }
    out_ << shown << '\n';
    out_.flush();
}

void HostLineWriter::error(const std::string& text, int lineNumber) {
    HostJSON j;
    j["error"] = text;
    j["line"] = lineNumber;
    line(j);
    failed_ = true;
}

void HostLineWriter::notAvailable(const std::string& verb) {
    HostJSON j;
    j["cmd"] = verb;
    j["error"] = "not available";
    line(j);
    failed_ = true;
}
