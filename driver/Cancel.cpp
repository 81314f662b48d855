// The backend's SIGTERM handler and the flag it sets.
#include "driver/Cancel.h"

#include <csignal>

namespace jobrecord {

namespace {

volatile std::sig_atomic_t cancelled = 0;

extern "C" void noteCancel(int) { cancelled = 1; }

}  // namespace

void watchForCancel() {
    cancelled = 0;
    struct sigaction action {};
    action.sa_handler = noteCancel;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read waiting on the scheduler's pipe returns with EINTR, and the copy looks at the flag.
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
}

bool cancelRequested() { return cancelled != 0; }

}  // namespace jobrecord
