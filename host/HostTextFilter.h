// What pdehost shows a person passes through here: every line it writes has its control characters escaped, so
// a stored value, a file name or a message cannot retitle, move or clear the terminal it is shown on.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

/// A stream buffer that passes text on to `target` line by line with C0 controls (but the line feed that ends a
/// line), DEL, C1 controls and invalid UTF-8 escaped as NSStringByEscapingControls writes them. A flush passes on
/// the complete lines; the rest of a line follows when it is ended or when the buffer goes away.
class HostEscapingBuffer : public std::streambuf {
public:
    explicit HostEscapingBuffer(std::ostream& target) : target_(target) {}
    ~HostEscapingBuffer() override;
    HostEscapingBuffer(const HostEscapingBuffer&) = delete;
    HostEscapingBuffer& operator=(const HostEscapingBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    /// Writes the pending text up to its last line feed (all of it when `all`), escaped.
    void pass(bool all);
    std::ostream& target_;
    std::string pending_;  ///< text written but not yet passed on; written by overflow and xsputn
};

/// An output stream over a HostEscapingBuffer for `target`.
class HostEscapingStream : public std::ostream {
public:
    explicit HostEscapingStream(std::ostream& target) : std::ostream(nullptr), buffer_(target) { rdbuf(&buffer_); }
    ~HostEscapingStream() override { buffer_.pubsync(); }

private:
    HostEscapingBuffer buffer_;
};
