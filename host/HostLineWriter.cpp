// Writes the host's JSON Lines and remembers failures for the exit status.
#include "host/HostLineWriter.h"

void HostLineWriter::line(const HostJSON& value) {
    out_ << value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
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
