// The outcome of a fax job per destination: status.json in the job's outbox folder, the outbox's journal of
// finished calls, and how `pdehost status` shows them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace jobrecord {

inline constexpr const char* kOutboxStatusFile = "status.json";
inline constexpr const char* kOutboxJournalFile = "journal.jsonl";

/// The states of one destination and of the whole job, as status.json spells them.
namespace faxstate {
inline constexpr const char* kPending = "pending";
inline constexpr const char* kSending = "sending";
inline constexpr const char* kRetrying = "retrying";
inline constexpr const char* kSent = "sent";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kCanceled = "canceled";
inline constexpr const char* kProcessing = "processing";
inline constexpr const char* kCompleted = "completed";
inline constexpr const char* kAborted = "aborted";
}  // namespace faxstate

/// One destination as the backend last saw it at the fax server (the backend writes every field).
struct DestinationStatus {
    std::string number;                      ///< the dialing form
    std::string name;                        ///< the destination's name, may be empty
    std::string faxJob;                      ///< the fax server's job id; empty until submitted
    std::string state = faxstate::kPending;  ///< pending, sending, retrying, sent, failed or canceled
    int pages = 0;                           ///< pages the receiver confirmed
    int totalPages = 0;                      ///< pages to send
    int tries = 0;                           ///< calls made
    std::string reason;                      ///< the fax server's own text for the last failed call, or the backend's
    std::string remoteId;                    ///< the receiver's identity (CSI) where the server reports it
    std::string submitted;                   ///< when the job reached the server (UTC, ISO 8601)
    std::string ended;                       ///< when it was sent, failed or cancelled; empty before
    bool finished() const;                   ///< sent, failed or canceled
};

/// A job's status as status.json holds it.
struct JobStatus {
    long job = 0;                                 ///< the CUPS job id
    std::string state = faxstate::kProcessing;    ///< processing, completed, aborted or canceled
    std::vector<DestinationStatus> destinations;  ///< in the record's order
};

/// The status as status.json's JSON: {"job","state","destinations":[{"number","name","faxJob","state","pages",
/// "totalPages","tries","reason","remoteId","submitted","ended"}]}.
nlohmann::ordered_json statusJson(const JobStatus& status);

/// Replaces `entry/status.json` whole (a temporary file renamed over it), so a reader sees the old or the new
/// status, never part of one. False with a message naming the file when it cannot be written.
bool writeStatusFile(const std::string& entry, const JobStatus& status, std::string* error);

/// Appends `line` as one JSON line to `outbox/journal.jsonl` with a single write in append mode, so lines of
/// backends writing at once never mix. False with a message naming the file when it cannot be written.
bool appendJournal(const std::string& outbox, const nlohmann::ordered_json& line, std::string* error);

/// Exit statuses of showFaxStatus.
inline constexpr int kStatusAllSent = 0;
inline constexpr int kStatusUnreadable = 1;
inline constexpr int kStatusNotSent = 3;
inline constexpr int kStatusPending = 5;

/// Shows the status of `path`: an outbox entry (a folder holding status.json) or an outbox (each entry holding
/// one, in job order). For a person one row per destination (job, name, number, state, pages, tries, reason);
/// with `json`, each status.json's content on a line, in ASCII (every other character a \u escape). Returns
/// kStatusPending while any destination is pending, sending or retrying, else kStatusNotSent when any failed or
/// was cancelled, else kStatusAllSent; kStatusUnreadable, with the reason on `err`, when a status cannot be read
/// or `path` holds none.
int showFaxStatus(const std::string& path, bool json, std::ostream& out, std::ostream& err);

}  // namespace jobrecord
