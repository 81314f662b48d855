// pdehost: the print-dialog host that loads the SendFax bundle, runs scripted Print dialogs and inspects printers.
#include <unistd.h>
#if SF_STARTUP_TUNING && __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/HostCommands.h"
#include "host/HostInputs.h"
#include "host/HostLocations.h"
#include "host/HostPPD.h"
#include "host/HostScript.h"
#include "platform/ABContactsModule.h"
#include "platform/FileAccess.h"
#include "platform/NSBundle.h"

namespace {

#if SF_STARTUP_TUNING
/// Whether a leak checker looks at the process when it ends: valgrind's. (A sanitizer build is never tuned.)
bool leaksAreCheckedAtExit() {
#if defined(RUNNING_ON_VALGRIND)
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

/// Ends the process with `status` once everything written is out. Nothing is left to do by then: the session's
/// files are written and closed, and its objects freed or left to the exit. A normal exit would run the finalisers
/// of every library the session maps, each touching a page of code that the kernel maps together with the code
/// around it, so that the process would keep more resident at its very end than in the whole session before.
[[noreturn]] void exitWhenFlushed(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    ::_exit(status);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    HostPPDSetUpAllocator();
    NSBundleSetUpLocale();
    // The address book's module is looked for in the program's own folders: with the platform's code linked into
    // the program, which then has no library search path, there is no platform library to look beside.
    ABContactsModuleSetSearchFolders(HostPrivateFolders(HostProgramFolder()));
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#if SF_STARTUP_TUNING
    // The process ends with `_exit` once a run is done, so the run need not free its session; a leak checker sees
    // every object freed.
    HostSetRunLeavesSessionToExit(!leaksAreCheckedAtExit());
#endif
    int status = HostMain(args, std::cin, std::cout, std::cerr);
    // As GNU tools do: what could not be written to standard output fails the run.
    if (std::string writeError; !FileAccess::finishStandardOutput(writeError)) {
        std::cerr << HostProgramName() << ": " << writeError << "\n";
        if (status == 0) status = 1;
    }
#if SF_STARTUP_TUNING
    exitWhenFlushed(status);
#else
    return status;
#endif
}
