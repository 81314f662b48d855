// The fax backend's run for one job: the checks on what cupsd hands over, the record's decoding and invariants,
// and the outbox; every problem is said on stderr in the scheduler's message form.
#include "driver/Backend.h"

#include <cups/backend.h>

#include <istream>
#include <ostream>

#include "driver/Cancel.h"
#include "driver/FaxServer.h"
#include "driver/Outbox.h"
#include "platform/FileAccess.h"
#include "platform/NSString.h"
#include "record/JobOptions.h"
#include "record/MessageValue.h"
#include "record/RecordCheck.h"

namespace jobrecord {

namespace {

/// The usage line, after a usage error and at the head of --help.
constexpr const char* kBackendUsage =
    "Usage: sendfax job-id user title copies options [file]\n"
    "       sendfax --help | --version";

/// The job's number as cupsd passes it: decimal digits, 1 or more, without sign.
std::optional<long> parseJobId(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::string> outboxOfDeviceURI(const std::string& uri) {
    const std::string scheme = std::string(kBackendScheme) + ":";
    if (uri.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string path = uri.substr(scheme.size());
    if (path.compare(0, 3, "///") == 0) path = path.substr(2);
    if (path.empty() || path[0] != '/' || path.compare(0, 2, "//") == 0) return std::nullopt;
    if (path.find_first_of("?#") != std::string::npos || NSStringHasControlCharacter(path)) return std::nullopt;
    std::size_t at = 0;
    while ((at = path.find("..", at)) != std::string::npos) {
        bool startsPart = at == 0 || path[at - 1] == '/';
        bool endsPart = at + 2 == path.size() || path[at + 2] == '/';
        if (startsPart && endsPart) return std::nullopt;
        at += 2;
    }
    return path;
}

int runBackend(const std::vector<std::string>& args, const std::string& deviceURI, std::istream& document,
               std::ostream& out, std::ostream& err) {
    return runBackend(args, deviceURI, document, out, err, FaxTools{});
}

int runBackend(const std::vector<std::string>& args, const std::string& deviceURI, std::istream& document,
               std::ostream& out, std::ostream& err, const FaxTools& tools) {
    if (args.empty()) {
        out << "direct " << kBackendScheme << " \"Unknown\" \"SendFax fax outbox\"\n";
        return CUPS_BACKEND_OK;
    }
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "--version")) {
        if (args[0] == "--version")
            out << "sendfax (SendFax) " << SF_VERSION << "\n";
        else
            out << kBackendUsage << "\n"
                << "The CUPS backend of a SendFax fax queue (cups-sendfax(8)); the scheduler runs it\n"
                   "with DEVICE_URI set to sendfax:/OUTBOX or sendfax://HOST[:PORT]/OUTBOX. Run\n"
                   "without arguments, it lists its device.\n"
                   "Exit status: 0 done, 1 failed (or a usage error), 5 cancelled.\n";
        return CUPS_BACKEND_OK;
    }
    if (args.size() != 5 && args.size() != 6) {
        // An unknown option is named with the hint, as every program of the system says it; a wrong count of
        // arguments shows the usage, which tells what they are.
        if (args.size() == 1 && !args[0].empty() && args[0][0] == '-')
            err << "ERROR: sendfax: unknown option " << messageValue(args[0]) << "\n"
                << "Try 'sendfax --help' for more information.\n";
        else
            err << "ERROR: sendfax: " << args.size() << " arguments, expected 5 or 6 (or none to list the device)\n"
                << kBackendUsage << "\n";
        return CUPS_BACKEND_FAILED;
    }
    std::optional<long> job = parseJobId(args[0]);
    if (!job) {
        err << "ERROR: sendfax: the job id " << messageValue(args[0]) << " is not a job number\n";
        return CUPS_BACKEND_FAILED;
    }
    if (deviceURI.empty()) {
        err << "ERROR: sendfax: no device URI: the scheduler sets DEVICE_URI; by hand, run DEVICE_URI="
            << kBackendScheme << ":/absolute/folder sendfax job-id user title copies options [file]\n";
        return CUPS_BACKEND_FAILED;
    }
    std::optional<FaxServerURI> server = faxServerOfDeviceURI(deviceURI);
    std::optional<std::string> outbox =
        server ? std::optional<std::string>(server->outbox) : outboxOfDeviceURI(deviceURI);
    if (!outbox) {
        err << "ERROR: sendfax: the device URI " << messageValue(deviceURI)
            << " does not name an outbox (sendfax:/absolute/folder)\n";
        return CUPS_BACKEND_FAILED;
    }

    err << "INFO: Reading the fax job record\n";
    DecodedRecord decoded = decodeOptions(args[4]);
    if (!decoded.record) {
        err << "ERROR: sendfax: job " << *job
            << ": the fax job record cannot be read: " << NSStringByEscapingControls(decoded.error) << "\n";
        return CUPS_BACKEND_CANCEL;
    }
    FaxJobRecord record = readFaxJobRecord(decoded.record);
    record.outputChoice = decoded.outputChoice;  // a job without a QVOutput choice goes by the record
    std::vector<std::string> violations = recordViolations(record);
    if (!violations.empty()) {
        // The scheduler keeps the first ERROR line as the job's message: it names the first broken invariant.
        err << "ERROR: sendfax: job " << *job
            << " is cancelled, its fax job record is not valid: " << NSStringByEscapingControls(violations[0]) << "\n";
        for (std::size_t i = 1; i < violations.size(); ++i)
            err << "ERROR: sendfax: job " << *job << ": also " << NSStringByEscapingControls(violations[i]) << "\n";
        return CUPS_BACKEND_CANCEL;
    }
    std::optional<FaxHandOff> handOff;
    if (server && record.isFax()) {
        int refused = CUPS_BACKEND_OK;
        handOff = faxHandOffOf(*job, args, *server, record, err, refused);
        if (!handOff) return refused;
    }

    // Folders a killed backend left behind go first; they are no job any more.
    for (const auto& name : sweepAbandonedEntries(*outbox))
        err << "INFO: Removed " << NSStringByEscapingControls(name) << ", left by a backend that was killed\n";

    // The document: the file cupsd names, else standard input (whose stream may throw what a read error was).
    FileAccess::InputStream file;
    DocumentReader readDocument = [&document](char* buffer, std::size_t size, std::string& why) -> long {
        try {
            document.read(buffer, static_cast<std::streamsize>(size));
        } catch (const std::exception& e) {
            why = std::string("standard input cannot be read: ") + e.what();
            return -1;
        }
        if (document.bad()) {
            why = "standard input cannot be read";
            return -1;
        }
        return static_cast<long>(document.gcount());
    };
    if (args.size() == 6) {
        std::string error;
        if (!file.open(args[5], error)) {
            err << "ERROR: sendfax: job " << *job << ": cannot read the document: " << NSStringByEscapingControls(error)
                << "\n";
            return CUPS_BACKEND_FAILED;
        }
        readDocument = [&file](char* buffer, std::size_t size, std::string& why) {
            return file.read(buffer, size, why);
        };
    }
    // A cancel (SIGTERM) stops the copy at the piece it comes with, and the partial folder goes with the failed
    // write; one that comes with the document's end finds the job whole.
    DocumentReader readUnlessCancelled = [&readDocument](char* buffer, std::size_t size, std::string& why) -> long {
        long got = readDocument(buffer, size, why);
        if (got != 0 && cancelRequested()) {
            why = "the job was cancelled";
            return -1;
        }
        return got;
    };
    nlohmann::ordered_json plan = faxPlan(record, *job);
    std::string error;
    if (!writeOutboxJob(*outbox, *job, decoded.record, plan, readUnlessCancelled, &error, args[1])) {
        if (cancelRequested()) {
            err << "INFO: Job " << *job << " was cancelled; nothing of it is in the outbox\n";
            return CUPS_BACKEND_CANCEL;
        }
        err << "ERROR: sendfax: job " << *job << ": " << NSStringByEscapingControls(error) << "\n";
        return CUPS_BACKEND_FAILED;
    }
    if (cancelRequested()) {
        // Too late to take back: the whole job is in the outbox, marked so that nothing sends it.
        if (!markOutboxJobCancelled(*outbox, *job, args[1], &error)) {
            err << "ERROR: sendfax: job " << *job << ": cancelled, but " << NSStringByEscapingControls(error) << "\n";
            return CUPS_BACKEND_FAILED;
        }
        err << "INFO: Job " << *job << " was cancelled; its folder stays in the outbox, marked " << kOutboxCancelledFile
            << "\n";
        return CUPS_BACKEND_CANCEL;
    }
    if (handOff) return sendToFaxServer(*handOff, tools, err);
    if (record.isFax())
        err << "INFO: Fax job " << *job << " for " << plan["count"].get<std::size_t>()
            << " destination(s) is in the outbox\n";
    else
        err << "INFO: Print job " << *job << " is in the outbox\n";
    return CUPS_BACKEND_OK;
}

}  // namespace jobrecord
