// The outbox the fax backend hands jobs to: one folder per job holding the record, the document and the plan.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/PMPrintSettings.h"

namespace jobrecord {

/// Reads the next piece of the document into `buffer`: the count read, 0 at its end, -1 with a message in `error`.
using DocumentReader = std::function<long(char* buffer, std::size_t size, std::string& error)>;

/// The names of a job folder's files.
inline constexpr const char* kOutboxRecordFile = "record.plist";
inline constexpr const char* kOutboxDocumentFile = "document";
inline constexpr const char* kOutboxPlanFile = "plan.json";
/// Present in a job folder whose job was cancelled after the folder was complete.
inline constexpr const char* kOutboxCancelledFile = "cancelled";

/// Writes `<outbox>/<job>/` with record.plist (the record as an XML property list, as `pdehost run --out`
/// writes settings), the document as `readDocument` gives it, and plan.json. The folder is filled under the hidden
/// name `.<job>.partial` (locked while it is filled), each file and the folder synced to disk, renamed into place
/// and the outbox synced, so the outbox never shows a half-written job, not even after a power loss. The folder is
/// 0700 and its files 0600 whatever the umask; when this process runs as root and `jobUser` names an existing
/// user, the files belong to that user and the folder, still root's, is 0750 and of the user's group. False with
/// a message naming the file when the outbox is missing or unwritable, a folder for the job exists already, or a
/// write fails; then nothing is left behind.
bool writeOutboxJob(const std::string& outbox, long job, const PMPrintSettings& record,
                    const nlohmann::ordered_json& plan, const DocumentReader& readDocument, std::string* error,
                    const std::string& jobUser = {});

/// Marks the complete job folder `<outbox>/<job>/` cancelled by adding the file kOutboxCancelledFile (0600, owned
/// as writeOutboxJob owns the folder's files). False with a message naming the file when it cannot be written.
bool markOutboxJobCancelled(const std::string& outbox, long job, const std::string& jobUser, std::string* error);

/// Gives `path`, a file written into a job folder after writeOutboxJob (status.json), the mode and owner of the
/// folder's other files. False with a message naming the file when it cannot be opened or changed.
bool settleOutboxFile(const std::string& path, const std::string& jobUser, std::string* error);

/// Removes the hidden partial folders (`.<job>.partial`) that no running backend holds, as a killed backend leaves
/// them. Returns the names removed; nothing when the outbox cannot be read.
std::vector<std::string> sweepAbandonedEntries(const std::string& outbox);

}  // namespace jobrecord
