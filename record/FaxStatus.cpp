// status.json and journal.jsonl: written by the backend as a fax job goes on, read back by `pdehost status`.
#include "record/FaxStatus.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "platform/FileAccess.h"
#include "platform/NSString.h"

namespace jobrecord {

namespace {

// Returns false so that a caller can report and leave in one statement; `error` may be null.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

// The three states in which a destination can still change. The comparison is by content, since
// one side is a std::string.
bool isStillGoing(const std::string& state) {
    return state == faxstate::kPending || state == faxstate::kSending || state == faxstate::kRetrying;
}

/// A status.json's content, checked for the shape the backend writes; nothing with the reason in `error`.
std::optional<nlohmann::ordered_json> readStatus(const std::filesystem::path& file, std::string& error) {
    std::string text;
    if (!FileAccess::readWholeFile(file.string(), 16 * 1024 * 1024, text, error)) return std::nullopt;
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // check turns into a message.
    nlohmann::ordered_json status = nlohmann::ordered_json::parse(text, nullptr, false);
    if (status.is_discarded() || !status.is_object()) {
        error = file.string() + ": is not a JSON object";
        return std::nullopt;
    }
    // The presence test has to come first: operator[] on a non-const object would insert a null
    // under a missing key.
    if (!status.contains("destinations") || !status["destinations"].is_array()) {
        error = file.string() + ": has no destinations list";
        return std::nullopt;
    }
    for (const auto& d : status["destinations"]) {
        // A missing state falls back to null, which is no string, so absent and wrongly typed
        // states fail alike. The object test comes first because value() throws on anything else.
        // showFaxStatus relies on this check when it takes the state as a string.
        if (!d.is_object() || !d.value("state", nlohmann::ordered_json()).is_string()) {
            error = file.string() + ": a destination has no state";
            return std::nullopt;
        }
    }
    return status;
}

// Gives one table cell: a missing key or a value that is neither a string nor an integer becomes
// an empty cell instead of an error. Strings have their control characters escaped, so a line
// break in a name cannot split a row.
std::string textOf(const nlohmann::ordered_json& object, const char* key) {
    auto at = object.find(key);
    if (at == object.end()) return "";
    if (at->is_string()) return NSStringByEscapingControls(at->get<std::string>());
    if (at->is_number_integer()) return std::to_string(at->get<long long>());
    return "";
}

// Measures with NSStringLength, as the column widths in showFaxStatus are, because size() would
// count UTF-8 bytes. Text already at the width is returned whole; without that test the unsigned
// subtraction would wrap round.
std::string padded(const std::string& text, std::size_t width) {
    std::size_t length = NSStringLength(text);
    return length >= width ? text : text + std::string(width - length, ' ');
}

}  // namespace

bool DestinationStatus::finished() const {
    return state == faxstate::kSent || state == faxstate::kFailed || state == faxstate::kCanceled;
}

// The ordered JSON type keeps keys in the order they are assigned, so the order of these
// statements is the order in the file.
nlohmann::ordered_json statusJson(const JobStatus& status) {
    nlohmann::ordered_json out;
    out["job"] = status.job;
    out["state"] = status.state;
    // Set explicitly so that a job without destinations is written as [] and not null, which
    // readStatus would reject.
    out["destinations"] = nlohmann::ordered_json::array();
    for (const auto& d : status.destinations) {
        nlohmann::ordered_json row;
        row["number"] = d.number;
        row["name"] = d.name;
        row["faxJob"] = d.faxJob;
        row["state"] = d.state;
        row["pages"] = d.pages;
        row["totalPages"] = d.totalPages;
        row["tries"] = d.tries;
        row["reason"] = d.reason;
        row["remoteId"] = d.remoteId;
        row["submitted"] = d.submitted;
        row["ended"] = d.ended;
        out["destinations"].push_back(std::move(row));
    }
    return out;
}

bool writeStatusFile(const std::string& entry, const JobStatus& status, std::string* error) {
    std::string message;
    const std::string path = (std::filesystem::path(entry) / kOutboxStatusFile).string();
    // The message goes to a local string first, because the caller's `error` may be null.
    if (!FileAccess::writeFileAtomically(path, statusJson(status).dump(2) + "\n", message)) return fail(error, message);
    return true;
}

bool appendJournal(const std::string& outbox, const nlohmann::ordered_json& line, std::string* error) {
    const std::string path = (std::filesystem::path(outbox) / kOutboxJournalFile).string();
    // dump() without an indent puts no line break between members and escapes those inside
    // strings, so the added "\n" is the only one and each line holds one record.
    const std::string text = line.dump() + "\n";
    // O_NOFOLLOW makes the open fail if the journal's own name is a symbolic link, and mode 0600
    // applies only when this call creates the file.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail(error, path + ": cannot be opened: " + FileAccess::systemReason(errno));
    ssize_t wrote = ::write(fd, text.data(), text.size());
    // Saved at once, since fsync and close may overwrite errno before the result of the write is
    // looked at.
    int writeError = errno;
    bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // A short write sets no errno, so it is reported as a full disk; only a result of -1 uses the
    // saved error.
    if (wrote != static_cast<ssize_t>(text.size()))
        return fail(error, path + ": cannot be written: " + FileAccess::systemReason(wrote < 0 ? writeError : ENOSPC));
    if (!synced) return fail(error, path + ": cannot be synced: " + FileAccess::systemReason(errno));
    return true;
}

int showFaxStatus(const std::string& path, bool json, std::ostream& out, std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The overload with an error code keeps an unreadable path from throwing; an empty path counts
    // as missing without asking the file system.
    const fs::file_status kind = path.empty() ? fs::file_status(fs::file_type::not_found) : fs::status(path, ec);
    if (!fs::is_directory(kind)) {
        // What keeps the path from being looked at (a missing one, a loop of links), else what it is instead.
        const std::string reason = ec                  ? ec.message()
                                   : !fs::exists(kind) ? "No such file or directory"
                                                       : "is not an outbox or an outbox entry (not a folder)";
        err << "pdehost status: " << NSStringByEscapingControls(path) << ": " << reason << "\n";
        return kStatusUnreadable;
    }
    // The files to show: the entry's own, or every entry's of the outbox in job order.
    std::vector<fs::path> files;
    std::vector<long> filed;  // the outbox's entries without a status, only filed
    // A status file directly in the folder decides that it is an entry, and its subfolders are
    // then not looked at.
    if (fs::exists(fs::path(path) / kOutboxStatusFile, ec)) {
        files.push_back(fs::path(path) / kOutboxStatusFile);
    } else {
        std::vector<std::pair<long, fs::path>> entries;
        for (const auto& entry : fs::directory_iterator(path, ec)) {
            const std::string name = entry.path().filename().string();
            // Takes only names made wholly of digits, which passes over the journal. Nine digits
            // at most keep the value within a 32-bit long, so std::stol cannot throw.
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 9) continue;
            if (!fs::exists(entry.path() / kOutboxStatusFile, ec)) {
                filed.push_back(std::stol(name));
                continue;
            }
            entries.emplace_back(std::stol(name), entry.path() / kOutboxStatusFile);
        }
        // Sorts by the number and not the name: job 9 comes before job 10, which as text would be
        // the other way round.
        std::sort(entries.begin(), entries.end());
        for (auto& e : entries) files.push_back(e.second);
    }
    // Entries without a status matter only here. When at least one entry has one, the others are
    // left out without a word.
    if (files.empty()) {
        err << "pdehost status: " << NSStringByEscapingControls(path) << ": ";
        if (filed.empty()) {
            err << "holds no " << kOutboxStatusFile;
        } else {
            // Directory order is unspecified, so the lowest number is searched for: entries 15, 12
            // and 20 give "(entry 12 and 2 more)".
            err << "no entry holds a " << kOutboxStatusFile << " (entry "
                << *std::min_element(filed.begin(), filed.end());
            if (filed.size() > 1) err << " and " << filed.size() - 1 << " more";
            err << ")";
        }
        err << ": only a job handed to a fax server has a status\n";
        return kStatusUnreadable;
    }

    // Every file is read before anything is printed, so one unreadable status ends the command
    // with nothing on `out`.
    std::vector<nlohmann::ordered_json> statuses;
    for (const auto& file : files) {
        std::string error;
        std::optional<nlohmann::ordered_json> status = readStatus(file, error);
        if (!status) {
            err << "pdehost status: " << NSStringByEscapingControls(error) << "\n";
            return kStatusUnreadable;
        }
        statuses.push_back(std::move(*status));
    }

    // Both flags are gathered over all destinations of all jobs, and before the output, so the
    // exit status is the same for the table and for JSON.
    bool going = false, notSent = false;
    for (const auto& status : statuses)
        for (const auto& d : status["destinations"]) {
            const std::string state = d["state"].get<std::string>();
            going = going || isStillGoing(state);
            notSent = notSent || state == faxstate::kFailed || state == faxstate::kCanceled;
        }

    if (json) {
        // In ASCII: DEL and the C1 controls leave as \u escapes, which a terminal's filter leaves alone.
        for (const auto& status : statuses) out << status.dump(-1, ' ', true) << "\n";
    } else {
        // The headings are an ordinary first row, so they count towards the column widths and a
        // column is never narrower than its title.
        std::vector<std::vector<std::string>> rows = {{"JOB", "NAME", "NUMBER", "STATE", "PAGES", "TRIES", "REASON"}};
        for (const auto& status : statuses)
            for (const auto& d : status["destinations"])
                rows.push_back({textOf(status, "job"), textOf(d, "name"), textOf(d, "number"), textOf(d, "state"),
                                textOf(d, "pages") + "/" + textOf(d, "totalPages"), textOf(d, "tries"),
                                textOf(d, "reason")});
        std::vector<std::size_t> widths(rows[0].size(), 0);
        for (const auto& row : rows)
            for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], NSStringLength(row[i]));
        // Each column but the last is padded to its widest cell plus two blanks. With job ids of
        // up to three characters the first column takes five. An empty reason would leave the
        // padding of the column before it at the end of the line, so trailing blanks are cut.
        for (const auto& row : rows) {
            std::string line;
            for (std::size_t i = 0; i < row.size(); ++i)
                line += i + 1 < row.size() ? padded(row[i], widths[i] + 2) : row[i];
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out << line << "\n";
        }
    }
    // Unfinished calls outweigh failed ones: sent, failed and retrying together give 5, and once
    // the retry is sent the result is 3. With no destinations at all neither flag is set and the
    // result is 0.
    if (going) return kStatusPending;
    return notSent ? kStatusNotSent : kStatusAllSent;
}

}  // namespace jobrecord
