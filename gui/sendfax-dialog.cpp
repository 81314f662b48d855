// sendfax-dialog: the Print dialog with the send-fax panel in a GTK window, loading the same bundle as pdehost.
#include <iostream>
#include <string>
#include <vector>

#include "gui/GuiProgram.h"
#include "host/HostPPD.h"
#include "platform/FileAccess.h"
#include "platform/NSBundle.h"

int main(int argc, char** argv) {
    HostPPDSetUpAllocator();
    NSBundleSetUpLocale();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    int status = GuiMain(args, std::cin, std::cout, std::cerr);
    // As GNU tools do: what could not be written to standard output fails the run.
    if (std::string writeError; !FileAccess::finishStandardOutput(writeError)) {
        std::cerr << "sendfax-dialog: " << writeError << "\n";
        if (status == 0) status = 1;
    }
    return status;
}
