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
/// `deviceURI` is DEVICE_URI (or argv[0]). With no arguments it lists its device for discovery on `out`. The
/// document is read from the file argument, else from `document`. Returns a CUPS backend status: OK once the
/// job is in the outbox, CANCEL for a bad record (nothing written), FAILED for a usage, URI or outbox error.
int runBackend(const std::vector<std::string>& args, const std::string& deviceURI, std::istream& document,
               std::ostream& out, std::ostream& err);

}  // namespace jobrecord
