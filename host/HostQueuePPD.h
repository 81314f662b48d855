// A print queue's PPD as the print server gives it: fetched into a file of its own for the session that opens it.
#pragma once

#include <cups/ipp.h>

#include <memory>
#include <string>
#include <vector>

/// The print server's answer (CUPS_SERVER, as every CUPS client) to Get-Printer-Attributes for `queue`, asking for
/// `attributes`; nullptr when the server cannot be reached. The caller frees it with ippDelete.
ipp_t* HostQueueAttributes(const std::string& queue, const std::vector<const char*>& attributes);

class HostQueuePPD {
public:
    /// Fetches the PPD of `queue` from the print server libcups finds (CUPS_SERVER, as every CUPS client) into a
    /// temporary file; a queue without a PPD of its own (a raw or driverless queue) gets a plain one with its
    /// papers and no other option. Returns nothing, with a message naming the queue and the server in `*error`,
    /// when the server cannot be reached or has no such queue.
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
