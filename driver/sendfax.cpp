// sendfax: the CUPS backend on the printer driver's side; it reads each job's fax record and fills the outbox.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "driver/Backend.h"
#include "driver/Cancel.h"
#include "platform/FileAccess.h"

namespace {

/// Standard input as a stream that tells a failed read from the end: read(2) straight on descriptor 0, and an
/// error thrown as std::system_error, which the stream turns into badbit. A read interrupted by the cancel signal
/// counts as a failed read; one interrupted by another signal is tried again.
class StandardInput : public std::streambuf {
protected:
    int_type underflow() override {
        for (;;) {
            ssize_t got = ::read(0, buffer_, sizeof buffer_);
            if (got > 0) {
                setg(buffer_, buffer_, buffer_ + got);
                return traits_type::to_int_type(buffer_[0]);
            }
            if (got == 0) return traits_type::eof();
            if (errno == EINTR && !jobrecord::cancelRequested()) continue;
            throw std::system_error(errno, std::generic_category());
        }
    }

private:
    char buffer_[1 << 16];
};

}  // namespace

int main(int argc, char** argv) {
    // A closed standard input stays one that cannot be read: left closed, the first folder the backend opens (its
    // outbox, its job's folder) would take descriptor 0 and be read as the document.
    if (::fcntl(0, F_GETFD) < 0 && errno == EBADF) (void)::open("/dev/null", O_WRONLY | O_CLOEXEC);
    jobrecord::watchForCancel();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The scheduler sets DEVICE_URI and passes the URI as argv[0] too; run by hand, argv[0] is the program's path.
    const char* uri = std::getenv("DEVICE_URI");
    std::string deviceURI = uri ? uri : "";
    const std::string scheme = std::string(jobrecord::kBackendScheme) + ":";
    if (!uri && argc > 0 && std::string(argv[0]).compare(0, scheme.size(), scheme) == 0) deviceURI = argv[0];
    StandardInput input;
    std::istream document(&input);
    document.exceptions(std::ios::badbit);
    int status = jobrecord::runBackend(args, deviceURI, document, std::cout, std::cerr);
    // What could not be written to standard output fails the run (CUPS_BACKEND_FAILED).
    if (std::string writeError; !FileAccess::finishStandardOutput(writeError)) {
        std::cerr << "ERROR: " << writeError << "\n";
        if (status == 0) status = 1;
    }
    return status;
}
