// Escapes the control characters of every line pdehost writes before it reaches the terminal.
#include "host/HostTextFilter.h"

#include "platform/NSString.h"

HostEscapingBuffer::~HostEscapingBuffer() { pass(true); }

HostEscapingBuffer::int_type HostEscapingBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_.push_back(traits_type::to_char_type(c));
    if (c == '\n') pass(false);
    return c;
}

std::streamsize HostEscapingBuffer::xsputn(const char* s, std::streamsize n) {
    pending_.append(s, static_cast<std::size_t>(n));
    if (pending_.find('\n') != std::string::npos) pass(false);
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
        target_ << NSStringByEscapingControls(pending_.substr(start, feed - start));
        if (feed < end) target_ << '\n';
        start = feed + 1;
    }
    pending_.erase(0, end);
}
