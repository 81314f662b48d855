// The backend's cancel signal: the scheduler ends a cancelled job's backend with SIGTERM, which only sets a flag
// that the job's steps look at, so the job can take back what it wrote and stop.
#pragma once

namespace jobrecord {

/// Makes SIGTERM set the cancel flag (clearing it first); a blocking read of the document returns at the signal
/// instead of going on. Safe to call again.
void watchForCancel();

/// Whether SIGTERM arrived since watchForCancel; false when it was never called.
bool cancelRequested();

}  // namespace jobrecord
