// The outbox the fax backend hands jobs to: one folder per job holding the record, the document and the plan.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/PMPrintSettings.h"

namespace jobrecord {

/// Reads the next piece of the document into `buffer`: the count read, 0 at its end, -1 with a message in `error`.
using DocumentReader = std::function<long(char* buffer, std::size_t size, std::string& error)>;

/// The names of a job folder's files.
inline constexpr const char* kOutboxRecordFile = "record.plist";
inline constexpr const char* kOutboxDocumentFile = "document";
inline constexpr const char* kOutboxPlanFile = "plan.json";

/// Writes `<outbox>/<job>/` with record.plist (the record as an XML property list, as `pdehost run --out`
/// writes settings), the document as `readDocument` gives it, and plan.json. The folder is filled under a hidden
/// name and renamed into place, so the outbox never shows a half-written job. False with a message naming the
/// file when the outbox is missing or unwritable, a folder for the job exists already, or a write fails; then
/// nothing is left behind.
bool writeOutboxJob(const std::string& outbox, long job, const PMPrintSettings& record,
                    const nlohmann::ordered_json& plan, const DocumentReader& readDocument, std::string* error);

}  // namespace jobrecord
