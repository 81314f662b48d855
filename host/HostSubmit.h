// Submitting a printed job to a CUPS queue: the document, sent raw, with the fax job record as job options.
// Both print-dialog hosts (pdehost and the desktop dialog) submit through this one function.
#pragma once

#include <string>

#include "host/HostJobOptions.h"
#include "platform/PMPrintSettings.h"

/// The exit status a host ends with when a submission failed.
inline constexpr int kHostSubmitFailedStatus = 4;

/// What a submission gave: the job's number, or why no job was made.
struct HostSubmitResult {
    int job = 0;        ///< the queue's job id; 0 when nothing was submitted
    std::string error;  ///< a message naming the queue, the server or the document; empty on success
};

/// Why the print server libcups finds (CUPS_SERVER) refuses `queue` before any job is made: "no queue QUEUE on
/// SERVER: REASON" when the server answers that it has no such queue; "" when it has it, when no queue is named,
/// or when no scheduler answers (the submission then says so). Both hosts refuse such a --queue at their start.
std::string HostQueueRefusal(const std::string& queue);

/// The one-page document submitted when none is named.
std::string HostDefaultDocument();

/// Why a submission would refuse the print setting `key` = `value` ("KEY: reason", controls escaped), or "" when
/// it would take it or the key is not the record's: a host refuses such a value when it is set, not at printing.
std::string HostSubmitRefusedSetting(const std::string& key, const PMValue& value);

/// Submits `documentPath` (empty: HostDefaultDocument()) to the queue `queue` of the print server libcups finds
/// (CUPS_SERVER, as every CUPS client), as application/vnd.cups-raw, with the record's keys of `settings` (those
/// beginning with "com.quorvel.print.", nothing else) encoded as job options, and the copies, collation and page
/// ranges of `job` as the standard job attributes (HostJobAttributes). Nothing is submitted, and the
/// message says why, when the queue name is empty, the document cannot be read, the record cannot be encoded,
/// or the server or queue cannot be reached; a job that fails after it was created is cancelled again.
HostSubmitResult HostSubmitJob(const std::string& queue, const std::string& documentPath,
                               const PMPrintSettings& settings, const HostJobOptions& job = {});
