// pdehost: the print-dialog host that loads the SendFax bundle, runs scripted Print dialogs and inspects printers.
#include <unistd.h>
#if __has_include(<valgrind/valgrind.h>)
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakCheckAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakCheckAtExit = true;
#else
constexpr bool kLeakCheckAtExit = false;
#endif
#else
constexpr bool kLeakCheckAtExit = false;
#endif

/// Whether a leak checker looks at the process when it ends: a sanitizer build's, or valgrind's.
bool leaksAreCheckedAtExit() {
#if defined(RUNNING_ON_VALGRIND)
    if (RUNNING_ON_VALGRIND) return true;
#endif
    return kLeakCheckAtExit;
}

/// Ends the process with `status` once everything written is out. Nothing is left to do by then: the session's
/// files are written and closed, and its objects freed or left to the exit. The teardown of the 34 libraries a
/// session maps would run each one's finalisers, which touch a page of code in every library, and the kernel maps
/// code 64 KB around each page first touched: a normal exit kept about 400 KiB more resident at its very end than
/// the whole session before it.
[[noreturn]] void exitWhenFlushed(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    HostPPDSetUpAllocator();
    NSBundleSetUpLocale();
    // The platform's code is part of this program, so the address book's module is looked for in the program's own
    // folders (it has no library search path: its libraries are all the system's).
    ABContactsModuleSetSearchFolders(HostPrivateFolders(HostProgramFolder()));
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The process ends with `_exit` once a run is done, so the run need not free its session; a leak checker sees
    // every object freed.
    HostSetRunLeavesSessionToExit(!leaksAreCheckedAtExit());
    int status = HostMain(args, std::cin, std::cout, std::cerr);
    // As GNU tools do: what could not be written to standard output fails the run.
    if (std::string writeError; !FileAccess::finishStandardOutput(writeError)) {
        std::cerr << HostProgramName() << ": " << writeError << "\n";
        if (status == 0) status = 1;
    }
    // A sanitizer build exits normally, for the leak check that runs at exit.
    if constexpr (kLeakCheckAtExit) return status;
    exitWhenFlushed(status);
}
