// Submits a job through libcups: the queue looked up on the client's server, the record as job options, the
// document streamed raw; every failure is one message and leaves no job behind.
#include "host/HostSubmit.h"

#include <cups/cups.h>

#include "host/HostCupsReason.h"
#include "host/HostLocations.h"
#include "host/HostQueuePPD.h"
#include "platform/FileAccess.h"
#include "platform/NSString.h"
#include "record/JobOptions.h"

namespace {

/// How long a connection to the print server may take to open.
constexpr int kConnectMillis = 30000;

/// The server libcups talks to, for messages.
std::string serverName() {
    const char* server = cupsServer();
    return server && *server ? server : "the default print server";
}

std::string lastError() { return NSStringByEscapingControls(HostCupsLastReason()); }

/// The message for a queue the server says it does not have, with the server's reason.
std::string noSuchQueue(const std::string& queue) {
    return "no queue " + NSStringByEscapingControls(queue) + " on " + serverName() + ": " + lastError();
}

}  // namespace

std::string HostSubmitRefusedSetting(const std::string& key, const PMValue& value) {
    return NSStringByEscapingControls(jobrecord::recordEntryProblem(key, value));
}

std::string HostQueueRefusal(const std::string& queue) {
    if (queue.empty()) return "";
    ipp_t* response = HostQueueAttributes(queue, {"printer-name"});
    const bool missing = response && ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND;
    ippDelete(response);
    return missing ? noSuchQueue(queue) : "";
}

std::string HostDefaultDocument() { return HostSampleFile("FaxPage.pdf", HostProgramFolder()); }

HostSubmitResult HostSubmitJob(const std::string& queue, const std::string& documentPath,
                               const PMPrintSettings& settings, const HostJobOptions& job) {
    HostSubmitResult result;
    const std::string path = documentPath.empty() ? HostDefaultDocument() : documentPath;
    if (queue.empty()) {
        result.error = "no queue was named";
        return result;
    }

    // The document first: a job is made only for a document that can be read.
    FileAccess::InputStream document;
    std::string openError;
    if (!document.open(path, openError)) {
        result.error = "cannot read the document: " + NSStringByEscapingControls(openError);
        return result;
    }

    std::string encodeError;
    auto encoded = jobrecord::encodeRecord(settings, &encodeError);
    if (!encoded) {
        result.error = "the fax job record cannot be sent: " + NSStringByEscapingControls(encodeError);
        return result;
    }
    cups_option_t* options = nullptr;
    int optionCount = 0;
    for (const auto& option : *encoded)
        optionCount = cupsAddOption(option.name.c_str(), option.value.c_str(), optionCount, &options);
    for (const auto& [name, value] : HostJobAttributes(job))
        optionCount = cupsAddOption(name.c_str(), value.c_str(), optionCount, &options);

    // One connection to the server for the whole job; an unreachable server is told apart from a missing queue.
    const std::string shownQueue = NSStringByEscapingControls(queue);
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMillis, nullptr);
    if (!http) {
        result.error = "cannot reach the print server " + serverName() + ": no scheduler answers there";
        cupsFreeOptions(optionCount, options);
        return result;
    }
    cups_dest_t* dest = cupsGetNamedDest(http, queue.c_str(), nullptr);
    if (!dest) {
        result.error = noSuchQueue(queue);
        httpClose(http);
        cupsFreeOptions(optionCount, options);
        return result;
    }
    cups_dinfo_t* destInfo = cupsCopyDestInfo(http, dest);
    if (!destInfo) {
        result.error = "cannot ask " + serverName() + " about the queue " + shownQueue + ": " + lastError();
        cupsFreeDests(1, dest);
        httpClose(http);
        cupsFreeOptions(optionCount, options);
        return result;
    }

    // The title reaches the backend's arguments and the scheduler's logs: the file name without control characters
    // (each a blank) and with each byte that is not UTF-8 made U+FFFD.
    const std::string title = NSStringByReplacingControlsWithBlank(
        NSStringFromUTF16(NSStringToUTF16(path.substr(path.find_last_of('/') + 1))));
    int jobId = 0;
    ipp_status_t created = cupsCreateDestJob(http, dest, destInfo, &jobId, title.c_str(), optionCount, options);
    if (created > IPP_STATUS_OK_CONFLICTING || jobId <= 0) {
        result.error = "the queue " + shownQueue + " refused the job: " + lastError();
    } else if (cupsStartDestDocument(http, dest, destInfo, jobId, title.c_str(), CUPS_FORMAT_RAW, 0, nullptr, 1) !=
               HTTP_STATUS_CONTINUE) {
        result.error = "the queue " + shownQueue + " refused the document: " + lastError();
    } else {
        char buffer[1 << 16];
        bool written = true;
        std::string readError;
        long got = 0;
        while (written && (got = document.read(buffer, sizeof buffer, readError)) > 0)
            written = cupsWriteRequestData(http, buffer, static_cast<std::size_t>(got)) == HTTP_STATUS_CONTINUE;
        ipp_status_t finished = cupsFinishDestDocument(http, dest, destInfo);
        if (got < 0)
            result.error = "the document could not be read to its end: " + NSStringByEscapingControls(readError);
        else if (!written || finished > IPP_STATUS_OK_CONFLICTING)
            result.error = "the queue " + shownQueue + " did not take the document: " + lastError();
    }
    if (result.error.empty()) {
        result.job = jobId;
    } else if (jobId > 0) {
        cupsCancelDestJob(http, dest, jobId);
    }
    cupsFreeDestInfo(destInfo);
    cupsFreeDests(1, dest);
    httpClose(http);
    cupsFreeOptions(optionCount, options);
    return result;
}
