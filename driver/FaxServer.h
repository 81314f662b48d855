// The fax server a queue hands its jobs to: the device URI that names it, the job's fax options, the checks on
// every value given to HylaFAX's client, and the hand-off that submits each destination and follows it to its end.
#pragma once

#include <atomic>
#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/FaxOptions.h"

namespace jobrecord {

/// The fax server's port when the device URI names none (HylaFAX's own).
inline constexpr int kFaxServerDefaultPort = 4559;

/// What a device URI of the form "sendfax://HOST[:PORT]/OUTBOX" names.
struct FaxServerURI {
    std::string host;                  ///< a host name or IPv4 address: letters, digits, "." and "-"
    int port = kFaxServerDefaultPort;  ///< 1..65535
    std::string outbox;                ///< the absolute outbox folder, as outboxOfDeviceURI reads it
};

/// The fax server and outbox a device URI names; nothing for the outbox-only forms ("sendfax:/dir",
/// "sendfax:///dir"), another scheme, a host that is empty or holds anything but letters, digits, "." and "-" (or
/// begins with "-"), a port outside 1..65535, or an outbox path outboxOfDeviceURI refuses.
std::optional<FaxServerURI> faxServerOfDeviceURI(const std::string& uri);

/// One destination of the job, as the record gives it.
struct FaxDestination {
    std::string number;  ///< the dialing form
    std::string name;    ///< the name for the tagline and the cover page; may be empty
};

/// What the backend hands on for one job.
struct FaxHandOff {
    long job = 0;                              ///< the CUPS job id
    std::string user;                          ///< the job's owner, the fax jobs' owner at the fax server
    std::string outbox;                        ///< the outbox folder (journal.jsonl lives here)
    std::string entry;                         ///< the job's folder in the outbox (status.json lives here)
    std::string document;                      ///< the document file in the entry
    FaxServerURI server;                       ///< where the fax server listens
    FaxOptions options;                        ///< the job's fax options
    std::vector<FaxDestination> destinations;  ///< in the record's order
};

/// Every value of `handOff` that cannot be given to the client safely, each as "WHAT VALUE: reason" (the user, each
/// number and name, the cover page's texts); empty when all can. A name may not hold "@" or "#" either, which
/// the client reads as the number's and the subaddress's start.
std::vector<std::string> handOffProblems(const FaxHandOff& handOff);

struct FaxJobRecord;
/// The hand-off of job `job` whose checked record is `record`, as the backend runs it (`args` are its argv[1..]):
/// the user, the fax options of argv[5], the destinations, the entry and document in the server's outbox.
/// Nothing when the fax options or a value cannot pass (handOffProblems), with an "ERROR:" line for each on
/// `err` and `refused` set to CUPS_BACKEND_CANCEL: nothing has been written or submitted then.
std::optional<FaxHandOff> faxHandOffOf(long job, const std::vector<std::string>& args, const FaxServerURI& server,
                                       const FaxJobRecord& record, std::ostream& err, int& refused);

/// The fax server's programs and how often the backend looks at its jobs; tests put stand-ins here.
struct FaxTools {
    std::string sendfax = "/usr/bin/sendfax";  ///< HylaFAX's client that submits (by absolute path: it shares
                                               ///< its name with this backend)
    std::string faxrm = "/usr/bin/faxrm";      ///< HylaFAX's client that removes a job
    std::chrono::milliseconds poll{250};       ///< the pause between two looks at the server's jobs
    std::chrono::seconds clientTimeOut{60};    ///< how long one client run or server answer may take
    std::chrono::seconds grace{180};           ///< past the retry time-out, how long the backend still waits
    std::chrono::seconds unreachable{60};      ///< how long the server may not answer before the job is given up
    std::chrono::seconds resubmit{1};          ///< the pause before destinations the server refused are offered again
};

/// How many sendfax runs a job's submission may take when the server refuses a destination in a run.
inline constexpr int kSubmitAttempts = 3;

/// The state a destination ends in after its last call: "sent" when the call went through and the receiver
/// confirmed every page (at least one), else "failed" (a last page unconfirmed included).
const char* destinationStateOfCall(bool wentThrough, int pagesConfirmed, int totalPages);

/// Set when the job is to be cancelled by its caller; the scheduler's SIGTERM (driver/Cancel.h) cancels as well.
std::atomic<bool>& faxCancelRequested();

/// Submits every destination of `handOff` to the fax server (one HylaFAX job each), follows them until each was
/// sent, failed after its tries or was cancelled, and keeps `entry/status.json` and `outbox/journal.jsonl`
/// current; progress goes to `err` as "INFO:"/"STATE:" lines. A cancel (faxCancelRequested) removes the
/// destinations still at the server. Returns a CUPS backend status: OK when every destination was sent, CANCEL
/// for values handOffProblems refuses (nothing submitted) or a cancelled job, FAILED otherwise (with an "ERROR:"
/// line naming each number not sent and why).
int sendToFaxServer(const FaxHandOff& handOff, const FaxTools& tools, std::ostream& err);

}  // namespace jobrecord
