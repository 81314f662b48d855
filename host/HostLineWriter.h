// The host's JSON Lines output: one compact JSON object per line on standard output, and the record of whether
// any script line failed.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

/// JSON objects that keep their keys in the order they were written.
using HostJSON = nlohmann::ordered_json;

class HostLineWriter {
public:
    explicit HostLineWriter(std::ostream& out) : out_(out) {}

    /// Writes `value` as one line (no spaces; invalid UTF-8 in strings replaced; controls, DEL and C1 controls as
    /// \u escapes) and flushes.
    void line(const HostJSON& value);
    /// Writes {"error":TEXT,"line":N} and counts the script as failed.
    void error(const std::string& text, int lineNumber);
    /// Writes {"cmd":VERB,"error":"not available"} (the panel lacks what the command drives) and counts a failure.
    void notAvailable(const std::string& verb);
    /// Counts the script as failed without writing anything.
    void markFailed() { failed_ = true; }
    bool failed() const { return failed_; }

private:
    std::ostream& out_;
    bool failed_ = false;
};
