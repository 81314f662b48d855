// Writes one job into the outbox: a hidden folder, locked while it is filled with the record, the document and
// the plan, synced and renamed to the job's number; and sweeps the hidden folders of backends that died.
#include "driver/Outbox.h"

#include "platform/FileAccess.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace jobrecord {

namespace {

namespace fs = std::filesystem;

constexpr mode_t kFolderMode = 0700;
/// A folder whose files belong to the job's user: the user's group may enter and list it, nobody but its owner
/// (this process) may change what it holds.
constexpr mode_t kSharedFolderMode = 0750;
constexpr mode_t kFileMode = 0600;
constexpr const char* kPartialSuffix = ".partial";

bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

std::string reasonOf(int code) { return FileAccess::systemReason(code); }

/// Whom a job's files are given to: the job's user when this process runs as root and that user exists;
/// otherwise `change` is false and they stay this process's.
struct Owner {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

Owner ownerFor(const std::string& user) {
    Owner owner;
    if (user.empty() || ::geteuid() != 0) return owner;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwnam_r(user.c_str(), &entry, buffer, sizeof buffer, &found) != 0 || !found) return owner;
    owner.change = true;
    owner.uid = found->pw_uid;
    owner.gid = found->pw_gid;
    return owner;
}

/// Gives the open file `fd` the mode `mode` and the owner `owner`: 0, or the errno of the step that failed.
int settle(int fd, mode_t mode, const Owner& owner) {
    if (owner.change && ::fchown(fd, owner.uid, owner.gid) != 0) return errno;
    if (::fchmod(fd, mode) != 0) return errno;
    return 0;
}

/// Gives the open job folder `fd` its mode: for the job's user, the user's group and kSharedFolderMode, the folder
/// staying this process's (what root writes into it, the job's user cannot redirect with a link); otherwise
/// kFolderMode. 0, or the errno of the step that failed.
int settleFolder(int fd, const Owner& owner) {
    const bool shared = owner.change && owner.uid != ::geteuid();
    if (shared && ::fchown(fd, static_cast<uid_t>(-1), owner.gid) != 0) return errno;
    if (::fchmod(fd, shared ? kSharedFolderMode : kFolderMode) != 0) return errno;
    return 0;
}

/// Writes `size` bytes from `data` to `fd`: 0, or the errno of the write that failed.
int writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

/// Syncs the folder `path` to disk: 0, or the errno of the step that failed.
int syncFolder(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int code = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return code;
}

/// A new file `path` (refused when something is there) written from `fill`, settled and synced; false with a
/// message naming the file. `fill` gets the descriptor and returns "" or its own message.
bool writeNewFile(const fs::path& path, const Owner& owner, const std::function<std::string(int fd)>& fill,
                  std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0) return fail(error, path.string() + ": cannot be written: " + reasonOf(errno));
    int code = settle(fd, kFileMode, owner);
    std::string message = code ? path.string() + ": cannot be written: " + reasonOf(code) : fill(fd);
    if (message.empty() && ::fsync(fd) != 0) message = path.string() + ": cannot be written: " + reasonOf(errno);
    if (::close(fd) != 0 && message.empty()) message = path.string() + ": cannot be written: " + reasonOf(errno);
    return message.empty() || fail(error, message);
}

/// Whether `name` is a partial folder's: "." then the job's digits then ".partial".
bool isPartialName(const std::string& name) {
    const std::size_t suffix = std::strlen(kPartialSuffix);
    if (name.size() <= 1 + suffix || name[0] != '.' || name.compare(name.size() - suffix, suffix, kPartialSuffix) != 0)
        return false;
    for (std::size_t i = 1; i < name.size() - suffix; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

/// The partial folder `partial`, made new, settled and locked: its open descriptor, or -1 with the message in
/// `error`. A sweep that takes a just-made folder for an abandoned one removes it; it is then made again.
int makeLockedFolder(const fs::path& partial, const Owner& owner, std::string* error) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::mkdir(partial.c_str(), kFolderMode) != 0) {
            fail(error, partial.string() + ": cannot be created: " + reasonOf(errno));
            return -1;
        }
        int fd = ::open(partial.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 && ::stat(partial.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            int code = settleFolder(fd, owner);
            if (code == 0) return fd;
            ::close(fd);
            fail(error, partial.string() + ": cannot be created: " + reasonOf(code));
            return -1;
        }
        ::close(fd);
    }
    fail(error, partial.string() + ": cannot be created: it was removed again and again while it was made");
    return -1;
}

}  // namespace

bool writeOutboxJob(const std::string& outbox, long job, const PMPrintSettings& record,
                    const nlohmann::ordered_json& plan, const DocumentReader& readDocument, std::string* error,
                    const std::string& jobUser) {
    std::error_code ec;
    fs::file_status status = fs::status(outbox, ec);
    if (!fs::exists(status)) return fail(error, outbox + ": the outbox does not exist");
    if (!fs::is_directory(status)) return fail(error, outbox + ": the outbox is not a folder");
    const fs::path final = fs::path(outbox) / std::to_string(job);
    const fs::path partial = fs::path(outbox) / ("." + std::to_string(job) + kPartialSuffix);
    if (fs::exists(fs::symlink_status(final, ec)))
        return fail(error, final.string() + ": the outbox already holds a job with this number");
    fs::remove_all(partial, ec);
    const Owner owner = ownerFor(jobUser);
    int lock = makeLockedFolder(partial, owner, error);
    if (lock < 0) return false;

    auto cleanUp = [&](const std::string& message) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        ::close(lock);
        return fail(error, message);
    };

    // The settings writer replaces its file atomically; the file is then given its mode and owner and synced.
    const fs::path recordPath = partial / kOutboxRecordFile;
    PMFileResult written = PMPrintSettingsWriteFile(record, recordPath.string());
    if (!written.ok) return cleanUp(written.message);
    int recordFd = ::open(recordPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int code = recordFd < 0 ? errno : settle(recordFd, kFileMode, owner);
    if (code == 0 && ::fsync(recordFd) != 0) code = errno;
    if (recordFd >= 0) ::close(recordFd);
    if (code) return cleanUp(recordPath.string() + ": cannot be written: " + reasonOf(code));

    const fs::path documentPath = partial / kOutboxDocumentFile;
    std::string message;
    bool copied = writeNewFile(
        documentPath, owner,
        [&](int fd) -> std::string {
            char buffer[1 << 16];
            std::string readError;
            long got = 0;
            while ((got = readDocument(buffer, sizeof buffer, readError)) > 0)
                if (int put = writeAll(fd, buffer, static_cast<std::size_t>(got)))
                    return documentPath.string() + ": cannot be written: " + reasonOf(put);
            if (got < 0) return "the document cannot be read: " + readError;
            return "";
        },
        &message);
    if (!copied) return cleanUp(message);

    const std::string planText = plan.dump(2) + "\n";
    const fs::path planPath = partial / kOutboxPlanFile;
    bool planned = writeNewFile(
        planPath, owner,
        [&](int fd) -> std::string {
            int put = writeAll(fd, planText.data(), planText.size());
            return put ? planPath.string() + ": cannot be written: " + reasonOf(put) : "";
        },
        &message);
    if (!planned) return cleanUp(message);

    if (::fsync(lock) != 0) return cleanUp(partial.string() + ": cannot be synced: " + reasonOf(errno));
    if (::rename(partial.c_str(), final.c_str()) != 0)
        return cleanUp(final.string() + ": cannot be made: " + reasonOf(errno));
    ::close(lock);
    // The job is in place and each of its files on disk; the sync makes its name last too. A failure here cannot
    // be taken back (the folder is whole), so the job counts as written.
    (void)syncFolder(outbox);
    return true;
}

bool markOutboxJobCancelled(const std::string& outbox, long job, const std::string& jobUser, std::string* error) {
    const fs::path folder = fs::path(outbox) / std::to_string(job);
    const fs::path marker = folder / kOutboxCancelledFile;
    const std::string text = "cancelled by the scheduler after the job was complete\n";
    if (!writeNewFile(
            marker, ownerFor(jobUser),
            [&](int fd) -> std::string {
                int put = writeAll(fd, text.data(), text.size());
                return put ? marker.string() + ": cannot be written: " + reasonOf(put) : "";
            },
            error))
        return false;
    if (int synced = syncFolder(folder))
        return fail(error, folder.string() + ": cannot be synced: " + reasonOf(synced));
    return true;
}

bool settleOutboxFile(const std::string& path, const std::string& jobUser, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int code = fd < 0 ? errno : settle(fd, kFileMode, ownerFor(jobUser));
    if (fd >= 0) ::close(fd);
    return code == 0 || fail(error, path + ": cannot be given its mode and owner: " + reasonOf(code));
}

std::vector<std::string> sweepAbandonedEntries(const std::string& outbox) {
    std::vector<std::string> removed;
    std::error_code ec;
    for (fs::directory_iterator it(outbox, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!isPartialName(name)) continue;
        int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A running backend holds its folder's lock; a killed one held it no longer once it died.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
            removed.push_back(name);
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace jobrecord
