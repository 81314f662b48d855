// sendfax-dialog: the Print dialog with the send-fax panel in a GTK window, loading the same bundle as pdehost.
#include <iostream>
#include <string>
#include <vector>

#include "gui/GuiProgram.h"
#include "host/HostPPD.h"
#include "platform/NSBundle.h"

int main(int argc, char** argv) {
    HostPPDSetUpAllocator();
    NSBundleSetUpLocale();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return GuiMain(args, std::cin, std::cout, std::cerr);
}
