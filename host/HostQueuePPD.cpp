// Fetching a queue's PPD with cupsGetPPD3 into a temporary file, removed with the object.
#include "host/HostQueuePPD.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <unistd.h>

#include <ctime>

#include "platform/NSString.h"

namespace {
/// How long a connection to the print server may take to open.
constexpr int kConnectMillis = 30000;

/// Whether a scheduler answers at the server libcups finds.
bool answers() {
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMillis, nullptr);
    if (http) httpClose(http);
    return http != nullptr;
}
}  // namespace

std::unique_ptr<HostQueuePPD> HostQueuePPD::fetch(const std::string& queue, std::string* error) {
    const char* server = cupsServer();
    const std::string serverName = server && *server ? server : "the default print server";
    if (queue.empty()) {
        if (error) *error = "no queue was named";
        return nullptr;
    }
    time_t modified = 0;
    char path[1024] = "";
    http_status_t status = cupsGetPPD3(CUPS_HTTP_DEFAULT, queue.c_str(), &modified, path, sizeof path);
    if (status == HTTP_STATUS_OK && path[0]) return std::unique_ptr<HostQueuePPD>(new HostQueuePPD(path));
    if (path[0]) unlink(path);
    if (error) {
        const char* reason = cupsLastErrorString();
        std::string said = reason && *reason ? NSStringByEscapingControls(reason) : "no reason given";
        std::string why = status == HTTP_STATUS_NOT_FOUND ? "it has no PPD, or there is no such queue"
                          : !answers()                    ? "no scheduler answers there (" + said + ")"
                                                          : said;
        *error =
            "cannot get the PPD of the queue " + NSStringByEscapingControls(queue) + " from " + serverName + ": " + why;
    }
    return nullptr;
}

HostQueuePPD::~HostQueuePPD() {
    if (!path_.empty()) unlink(path_.c_str());
}
