// Shared pieces of the fuzz targets: the check that stops a run with "got X, expected Y", and a reader that
// takes the fuzzer's bytes apart field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

/// Stops the run (libFuzzer keeps the input as a crash) when `condition` is false, saying what was found.
#define FUZZ_CHECK(condition, got, expected)                                                         \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            std::fprintf(stderr, "%s:%d: %s: got %s, expected %s\n", __FILE__, __LINE__, #condition, \
                         std::string(got).c_str(), std::string(expected).c_str());                   \
            std::abort();                                                                            \
        }                                                                                            \
    } while (0)

/// A path of this process for a scratch file named `name`: in /dev/shm when it is a folder we may write, else in
/// /tmp. Memory-backed, so the settings writer's fsync costs nothing there and does not wait on the disk.
inline std::string fuzzScratchPath(const std::string& name) {
    struct stat info {};
    const bool shm = ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode) && ::access("/dev/shm", W_OK) == 0;
    return std::string(shm ? "/dev/shm/" : "/tmp/") + "sendfax-fuzz-" + name + "-" + std::to_string(::getpid());
}

/// Reads the fuzzer's input front to back; past the end every read gives zero or the empty string.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    /// The next `count` bytes (fewer at the end).
    std::string bytes(std::size_t count) {
        const std::size_t n = count < size_ - at_ ? count : size_ - at_;
        std::string out(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

/// A readable form of a string for check messages: printable ASCII kept, everything else as \xNN.
inline std::string shownText(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out + "\"";
}
