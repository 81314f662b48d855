// The fax backend's work for one job: read the device URI and the job's options, decode and check the record,
// and hand a valid job to the outbox; what it says goes to stderr the CUPS way ("INFO:", "ERROR:" lines).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace jobrecord {

/// The URI scheme of the backend: "sendfax:/path/to/outbox".
inline constexpr const char* kBackendScheme = "sendfax";

/// The outbox folder a device URI names ("sendfax:/dir" or "sendfax:///dir"); nothing for another scheme, a
/// relative or empty path, or a path holding "..", a control character, a query or a fragment.
std::optional<std::string> outboxOfDeviceURI(const std::string& uri);

/// Runs the backend as cupsd starts it: `args` are argv[1..] (job-id user title copies options [file]) and
/// `deviceURI` is DEVICE_URI (empty when it is not set). With no arguments it lists its device for discovery on
/// `out`; "--help" or "--version" alone writes the usage or the version on `out` and returns OK. The document is read from the file argument, else from `document` (a read error shown by badbit or by
/// an exception fails the job). First it removes the partial folders of killed backends from the outbox. Returns
/// a CUPS backend status: OK once the job is in the outbox (its files given to the user `args[1]` when run as
/// root), CANCEL for a bad record (nothing written) or a cancel (see watchForCancel: during the copy nothing
/// stays; after, the job's folder stays, marked cancelled), FAILED for a usage, URI, document or outbox error.
int runBackend(const std::vector<std::string>& args, const std::string& deviceURI, std::istream& document,
               std::ostream& out, std::ostream& err);

struct FaxTools;
/// runBackend with a device URI that may name a fax server ("sendfax://HOST[:PORT]/outbox", driver/FaxServer.h):
/// a fax job is then also handed to that server with `tools` and followed to its end (sendToFaxServer's status).
int runBackend(const std::vector<std::string>& args, const std::string& deviceURI, std::istream& document,
               std::ostream& out, std::ostream& err, const FaxTools& tools);

}  // namespace jobrecord
