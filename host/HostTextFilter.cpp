// Escapes the control characters of every line pdehost writes before it reaches the terminal.
#include "host/HostTextFilter.h"

#include <cstring>

#include "platform/NSString.h"

namespace {
/// Whether `n` bytes from `text` are all printable ASCII (U+0020 to U+007E), which escaping leaves as they are.
bool isPrintableASCII(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}
}  // namespace

HostEscapingBuffer::~HostEscapingBuffer() { pass(true); }

HostEscapingBuffer::int_type HostEscapingBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    if (c == '\n') pass(false);
    return c;
}

std::streamsize HostEscapingBuffer::xsputn(const char* s, std::streamsize n) {
    pending_.append(s, static_cast<std::size_t>(n));
    // Only the new text is looked at: a long line written in many pieces costs its length once.
    if (std::memchr(s, '\n', static_cast<std::size_t>(n))) pass(false);
    return n;
}

int HostEscapingBuffer::sync() {
    pass(false);
    target_.flush();
    return target_ ? 0 : -1;
}

void HostEscapingBuffer::pass(bool all) {
    if (pending_.empty()) return;
    std::size_t end = pending_.size();
    if (!all) {
        const std::size_t lastFeed = pending_.rfind('\n');
        if (lastFeed == std::string::npos) return;
        end = lastFeed + 1;  // the line feed goes too
    }
    std::size_t start = 0;
    while (start < end) {
        std::size_t feed = pending_.find('\n', start);
        if (feed == std::string::npos || feed >= end) feed = end;
        const std::size_t length = feed - start;
        // Most lines are JSON whose dump escaped every control already: they go out without a copy.
        if (isPrintableASCII(pending_.data() + start, length))
            target_.write(pending_.data() + start, static_cast<std::streamsize>(length));
        else
            target_ << NSStringByEscapingControls(pending_.substr(start, length));
        if (feed < end) target_ << '\n';
        start = feed + 1;
    }
    pending_.erase(0, end);
}
