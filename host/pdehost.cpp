// pdehost: the print-dialog host that loads the SendFax bundle, runs scripted Print dialogs and inspects printers.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostCommands.h"
#include "host/HostLocations.h"
#include "platform/ABContactsModule.h"
#include "platform/NSBundle.h"

int main(int argc, char** argv) {
    NSBundleSetUpLocale();
    // The platform's code is part of this program, so the address book's module is looked for in the program's own
    // folders (it has no library search path: its libraries are all the system's).
    ABContactsModuleSetSearchFolders(HostPrivateFolders(HostProgramFolder()));
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return HostMain(args, std::cin, std::cout, std::cerr);
}
