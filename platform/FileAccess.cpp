// Opening only regular files, reading them whole or as a stream, and replacing output files atomically.
#include "platform/FileAccess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <locale.h>
#include <netdb.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileAccess {
namespace {

/// The "C" locale, whose messages are the system's untranslated English ones (gettext ignores LANGUAGE there);
/// made once and kept for the process. Null when it cannot be made, which leaves the reasons in the process's
/// locale.
locale_t englishMessages() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

std::string reasonOf(int error) { return systemReason(error); }

/// The message for a file that is there but not a regular file.
std::string kindReason(mode_t mode) {
    if (S_ISDIR(mode)) return reasonOf(EISDIR);
    if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
    if (S_ISSOCK(mode)) return "not a regular file (a socket)";
    return "not a regular file";
}

/// The folder part of `path` ("." when it has none).
std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

constexpr std::size_t kChunk = 65536;
/// The least a whole-file read reads at once (a file the system gives no size for, such as one of /proc).
constexpr std::size_t kSmallestChunk = 4096;
// Links are followed at most this many times, as the system does before it says ELOOP.
constexpr int kMaxLinks = 40;

}  // namespace

int openRegularFile(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "(no file name): " + reasonOf(ENOENT);
        return -1;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + reasonOf(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int reason = errno;
        ::close(fd);
        error = path + ": " + reasonOf(reason);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + ": " + kindReason(info.st_mode);
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        int reason = errno;
        ::close(fd);
        error = path + ": " + reasonOf(reason);
        return -1;
    }
    return fd;
}

bool readWholeFile(const std::string& path, std::size_t limit, std::string& text, std::string& error) {
    text.clear();
    int fd = openRegularFile(path, error);
    if (fd < 0) return false;
    auto fail = [&](const std::string& reason) {
        ::close(fd);
        error = path + ": " + reason;
        return false;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(reasonOf(errno));
    if (static_cast<std::uintmax_t>(info.st_size) > limit) return fail("the file is too large");
    std::string data;
    // The buffer is the file's size and a byte more (so one read sees its end), at most a chunk, and is not
    // cleared first: reading a 3 KB resource touches one page of the heap, not the sixteen of a whole chunk.
    const std::size_t chunk =
        std::clamp<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, kSmallestChunk, kChunk);
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(chunk);
    for (;;) {
        ssize_t got = ::read(fd, buffer.get(), chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail(reasonOf(errno));
        if (got == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (data.size() + static_cast<std::size_t>(got) > limit) return fail("the file is too large");
        data.append(buffer.get(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    text = std::move(data);
    return true;
}

InputStream::~InputStream() { close(); }

void InputStream::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    position_ = 0;
}

bool InputStream::open(const std::string& path, std::string& error) {
    close();
    path_ = path;
    fd_ = openRegularFile(path, error);
    return fd_ >= 0;
}

long InputStream::read(char* buffer, std::size_t size, std::string& error) {
    if (fd_ < 0 || !buffer || size == 0) return 0;
    if (position_ < buffer_.size()) {
        std::size_t n = std::min(size, buffer_.size() - position_);
        std::memcpy(buffer, buffer_.data() + position_, n);
        position_ += n;
        return static_cast<long>(n);
    }
    for (;;) {
        ssize_t got = ::read(fd_, buffer, size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = path_ + ": " + reasonOf(errno);
            return -1;
        }
        return static_cast<long>(got);
    }
}

bool InputStream::fill(std::string& error) {
    buffer_.erase(0, position_);
    position_ = 0;
    std::size_t kept = buffer_.size();
    buffer_.resize(kept + kChunk);
    for (;;) {
        ssize_t got = ::read(fd_, buffer_.data() + kept, kChunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            buffer_.resize(kept);
            error = path_ + ": " + reasonOf(errno);
            return false;
        }
        buffer_.resize(kept + static_cast<std::size_t>(got));
        return got > 0;
    }
}

bool InputStream::readLine(std::string& line, std::size_t maxLength, std::string& error) {
    line.clear();
    if (fd_ < 0) return false;
    std::size_t searched = position_;
    for (;;) {
        std::size_t end = buffer_.find('\n', searched);
        if (end != std::string::npos) {
            if (end - position_ > maxLength) {
                error = path_ + ": a line is longer than " + std::to_string(maxLength) + " bytes";
                return false;
            }
            line.assign(buffer_, position_, end - position_);
            position_ = end + 1;
            return true;
        }
        if (buffer_.size() - position_ > maxLength) {
            error = path_ + ": a line is longer than " + std::to_string(maxLength) + " bytes";
            return false;
        }
        searched = buffer_.size() - position_;
        if (!fill(error)) {
            if (!error.empty() || position_ >= buffer_.size()) return false;
            line.assign(buffer_, position_, std::string::npos);
            position_ = buffer_.size();
            return true;
        }
    }
}

bool resolveOutput(const std::string& path, std::string& target, std::string& error) {
    if (path.empty()) {
        error = "(no file name): " + reasonOf(ENOENT);
        return false;
    }
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                error = path + ": " + reasonOf(errno);
                return false;
            }
            break;  // a new file (also the end of a dangling link): created there
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!S_ISREG(info.st_mode)) {
                error = path + ": " + kindReason(info.st_mode);
                return false;
            }
            break;
        }
        if (hops >= kMaxLinks) {
            error = path + ": " + reasonOf(ELOOP);
            return false;
        }
        std::vector<char> link(PATH_MAX + 1);
        ssize_t length = ::readlink(current.c_str(), link.data(), link.size() - 1);
        if (length < 0) {
            error = path + ": " + reasonOf(errno);
            return false;
        }
        std::string next(link.data(), static_cast<std::size_t>(length));
        current = next.front() == '/' ? next : folderOf(current) + "/" + next;
    }
    target = current;
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& data, std::string& error) {
    std::string target;
    if (!resolveOutput(path, target, error)) return false;
    struct stat existing {};
    bool exists = ::stat(target.c_str(), &existing) == 0;

    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = path + ": " + reasonOf(errno);
        return false;
    }

    auto giveUp = [&](int reason) {
        ::close(fd);
        ::unlink(temporary.c_str());
        error = path + ": " + reasonOf(reason);
        return false;
    };
    std::size_t written = 0;
    while (written < data.size()) {
        ssize_t put = ::write(fd, data.data() + written, data.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return giveUp(errno);
        written += static_cast<std::size_t>(put);
    }
    if (exists) (void)::fchmod(fd, existing.st_mode & 07777);
    if (::fsync(fd) != 0) return giveUp(errno);
    if (::close(fd) != 0) {
        int reason = errno;
        ::unlink(temporary.c_str());
        error = path + ": " + reasonOf(reason);
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        int reason = errno;
        ::unlink(temporary.c_str());
        error = path + ": " + reasonOf(reason);
        return false;
    }
    return true;
}

bool finishStandardOutput(std::string& error) {
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && std::cout && !std::ferror(stdout)) return true;
    error = "write error on standard output";
    if (reason != 0) error += ": " + reasonOf(reason);
    return false;
}

std::string systemReason(int code) {
    locale_t c = englishMessages();
    return c ? strerror_l(code, c) : std::strerror(code);
}

std::string resolverReason(int code) {
    locale_t c = englishMessages();
    // gai_strerror has no locale-taking form: it is called with the thread's locale set to "C" for the while.
    locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    std::string reason = ::gai_strerror(code);
    if (c) uselocale(previous);
    return reason;
}

}  // namespace FileAccess
