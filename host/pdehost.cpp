// pdehost: the print-dialog host that loads the SendFax bundle, runs scripted Print dialogs and inspects printers.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostCommands.h"
#include "platform/NSBundle.h"

int main(int argc, char** argv) {
    NSBundleSetUpLocale();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return HostMain(args, std::cin, std::cout, std::cerr);
}
