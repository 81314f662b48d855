// The few commands of HylaFAX's client-server protocol that report jobs: USER, JOB, JPARM and QUIT, each answered
// by a reply of three digits (a "NNN-" line goes on, a "NNN " line ends the reply).
#include "driver/FaxQuery.h"

#include "platform/FileAccess.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace jobrecord {

namespace {

/// A connection that reads replies line by line.
class Connection {
public:
    // Takes ownership of the descriptor: the destructor closes it, so whoever passes it in must
    // not close it too.
    explicit Connection(int fd) : fd_(fd) {}
    ~Connection() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends one command with its CR LF. The socket may take only part of the text, so the loop
    // goes on from the first unsent byte. MSG_NOSIGNAL turns a connection closed by the server
    // into a false return instead of a SIGPIPE that would end the process.
    bool send(const std::string& line) {
        std::string text = line + "\r\n";
        std::size_t at = 0;
        while (at < text.size()) {
            ssize_t n = ::send(fd_, text.data() + at, text.size() - at, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

    /// The reply's code and its lines' texts after the code; code 0 when the connection ended or timed out.
    int reply(std::vector<std::string>& lines) {
        lines.clear();
        for (;;) {
            std::string line;
            if (!readLine(line)) return 0;
            // A code followed by a blank ends the reply: "230 Welcome" gives the text "Welcome"
            // and returns 230.
            if (line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0])) && line[3] == ' ') {
                lines.push_back(line.substr(4));
                return std::stoi(line.substr(0, 3));
            }
            // A line that goes on loses its "NNN-"; one without that prefix is kept whole.
            lines.push_back(line.size() >= 4 && line[3] == '-' ? line.substr(4) : line);
        }
    }

private:
    // One receive may bring several lines or part of one, so what follows the line end stays in
    // buffer_ for the next call.
    bool readLine(std::string& line) {
        for (;;) {
            std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            // Bounds the memory a server can use up by sending more than 1 MiB without a line end.
            if (buffer_.size() > 1 << 20) return false;
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the server closed the connection; a negative count includes the receive
            // time-out. An unfinished line is not handed out.
            if (n <= 0) return false;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    int fd_;
    std::string buffer_;
};

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// Tries the host's addresses in the resolver's order and returns the first connected socket, which
// the caller then owns. On failure it returns -1, with the last connect error in the reason.
int connectTo(const std::string& host, int port, std::chrono::seconds timeOut, std::string& reason) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int looked = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (looked != 0) {
        reason = FileAccess::resolverReason(looked);
        return -1;
    }
    int fd = -1;
    reason = "no address";
    for (addrinfo* at = found; at; at = at->ai_next) {
        fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (fd < 0) continue;
        // The time-outs bound the connect as well as every read and write.
        timeval limit{static_cast<time_t>(timeOut.count()), 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(fd, at->ai_addr, at->ai_addrlen) == 0) break;
        // Read before close, which may change errno.
        reason = FileAccess::systemReason(errno);
        ::close(fd);
        // Without this, a failure at the last address would return a closed descriptor as if it
        // were connected.
        fd = -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

}  // namespace

std::string FaxJobParameters::value(const std::string& key) const {
    auto at = values.find(key);
    return at == values.end() ? "" : at->second;
}

int FaxJobParameters::number(const std::string& key) const {
    const std::string text = value(key);
    // At most nine digits, so the largest value, 999999999, fits an int and stoi cannot throw.
    // Missing, signed or other text counts as 0.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(text);
}

// Greeting, user and jobs must come in this order on one connection. The result holds one entry
// per asked job, in the same order; a connection lost on the way drops the entries already read.
std::optional<std::vector<FaxJobParameters>> queryFaxJobs(const std::string& host, int port, const std::string& user,
                                                          const std::vector<std::string>& jobs,
                                                          std::chrono::seconds timeOut, std::string* error) {
    const std::string where = host + ":" + std::to_string(port);
    std::string reason;
    int fd = connectTo(host, port, timeOut, reason);
    if (fd < 0) {
        fail(error, "cannot reach the fax server at " + where + ": " + reason);
        return std::nullopt;
    }
    // From here on every return closes the socket.
    Connection connection(fd);
    std::vector<std::string> lines;
    int code = connection.reply(lines);
    if (code != 220) {
        fail(error, "the fax server at " + where + " does not greet as a HylaFAX server" +
                        (lines.empty() ? std::string() : ": " + lines.back()));
        return std::nullopt;
    }
    if (!connection.send("USER " + user) || (code = connection.reply(lines)) != 230) {
        fail(error, "the fax server at " + where + " does not take the user " + user +
                        (lines.empty() ? std::string() : ": " + lines.back()));
        return std::nullopt;
    }
    std::vector<FaxJobParameters> results;
    for (const auto& job : jobs) {
        FaxJobParameters parameters;
        // JOB selects the job that the JPARM after it reports on. Code 0 ends the whole query,
        // while a code other than 200 still adds an entry, without values.
        if (!connection.send("JOB " + job) || (code = connection.reply(lines)) == 0) {
            fail(error, "the fax server at " + where + " stopped answering");
            return std::nullopt;
        }
        if (code == 200) {
            if (!connection.send("JPARM") || (code = connection.reply(lines)) == 0) {
                fail(error, "the fax server at " + where + " stopped answering");
                return std::nullopt;
            }
            parameters.known = code == 217;
            for (const auto& line : lines) {
                std::size_t start = line.find_first_not_of(' ');
                std::size_t colon = line.find(':', start == std::string::npos ? 0 : start);
                if (start == std::string::npos || colon == std::string::npos) continue;
                std::string key = line.substr(start, colon - start);
                // Skips the colon and the blank after it: "state: 7" gives the key "state" and the
                // value "7", and "state:" gives an empty value.
                std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
                // Drops sentences that happen to hold a colon, since a key has no blank.
                if (key.find(' ') != std::string::npos) continue;
                // A job's documents repeat the key; the first value is kept.
                parameters.values.emplace(std::move(key), std::move(value));
            }
        }
        results.push_back(std::move(parameters));
    }
    // The results are complete by now, so neither a failed send nor the answer matters.
    connection.send("QUIT");
    return results;
}

}  // namespace jobrecord
