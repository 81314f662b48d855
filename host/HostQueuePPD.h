// A print queue's PPD as the print server gives it: fetched into a file of its own for the session that opens it.
#pragma once

#include <memory>
#include <string>

class HostQueuePPD {
public:
    /// Fetches the PPD of `queue` from the print server libcups finds (CUPS_SERVER, as every CUPS client) into a
    /// temporary file. Returns nothing, with a message naming the queue and the server in `*error`, when the
    /// server cannot be reached, has no such queue, or the queue has no PPD (a raw or driverless queue).
    static std::unique_ptr<HostQueuePPD> fetch(const std::string& queue, std::string* error);
    /// Removes the file.
    ~HostQueuePPD();
    HostQueuePPD(const HostQueuePPD&) = delete;
    HostQueuePPD& operator=(const HostQueuePPD&) = delete;

    /// The file the PPD was written to.
    const std::string& path() const { return path_; }

private:
    explicit HostQueuePPD(std::string path) : path_(std::move(path)) {}
    std::string path_;
};
