// pdehost: the print-dialog host that loads the SendFax bundle, runs scripted Print dialogs and inspects printers.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/HostCommands.h"
#include "host/HostLocations.h"
#include "platform/ABContactsModule.h"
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

/// Ends the process with `status` once everything written is out. Nothing is left to do by then: the session's
/// objects are gone and its files are written and closed. The teardown of the 34 libraries a session maps
/// would run each one's finalisers, which touch a page of code in every library, and the kernel maps code 64 KB
/// around each page first touched: a normal exit kept about 400 KiB more resident at its very end than the whole
/// session before it.
[[noreturn]] void exitWhenFlushed(int status) {
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    NSBundleSetUpLocale();
    // The platform's code is part of this program, so the address book's module is looked for in the program's own
    // folders (it has no library search path: its libraries are all the system's).
    ABContactsModuleSetSearchFolders(HostPrivateFolders(HostProgramFolder()));
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = HostMain(args, std::cin, std::cout, std::cerr);
    // A sanitizer build exits normally, for the leak check that runs at exit.
    if constexpr (kLeakCheckAtExit) return status;
    exitWhenFlushed(status);
}
