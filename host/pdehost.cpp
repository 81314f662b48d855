// pdehost: the print-dialog host that loads the SendFax bundle, runs scripted Print dialogs and inspects printers.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostInspect.h"
#include "host/HostScript.h"
#include "platform/NSBundle.h"

namespace {
void usage(std::ostream& out) {
    out << "usage: pdehost run [OPTIONS] [SCRIPT]\n"
           "       pdehost inspect --ppd FILE [--settings FILE] [--bundle DIR]\n"
           "       pdehost --help\n"
           "\n"
           "run: a scripted Print dialog. SCRIPT (standard input when absent or \"-\") holds one command per line;\n"
           "each is answered by one JSON line on standard output, alerts by lines of their own before it.\n"
           "  --ppd FILE              the printer's PPD (default: the sample fax printer)\n"
           "  --bundle DIR            the plug-in bundle (default: the built one)\n"
           "  --settings FILE         print settings (XML property list) the dialog opens on\n"
           "  --out FILE              write the print settings there at the end\n"
           "  --paper NAME            the initial PageSize keyword of the PPD\n"
           "  --contacts FILE         the address book (vCard file) of the picker\n"
           "  --no-print-settings     the host offers no print settings\n"
           "  --no-page-format        the host offers no page format\n"
           "  --no-constraint-handling  the host offers no PPD-change requests\n"
           "commands:\n"
           "  open [TYPE]  view  show  hide  name  kind  options  summary  destroy  save  restore  print\n"
           "  output N  type number|verify TEXT  paste number|verify TEXT  erase number|verify [N]\n"
           "  add  select ROW...  delete  click-list  dialrestrict  addressbook\n"
           "  (in the address-book picker) pick PERSON [VALUE]  pick none  to  close\n"
           "  paper NAME  paper W H [NAME]  host accept|refuse|ppd  mark OPTION CHOICE\n"
           "  set KEY JSON  state  settings\n"
           "exit status: 0 done, 1 a file could not be read or written, 2 a script line failed\n"
           "\n"
           "inspect: tells, without changing anything, what the panel would do on that printer.\n";
}
}  // namespace

int main(int argc, char** argv) {
    NSBundleSetUpLocale();
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (args.empty()) {
        usage(std::cerr);
        return 1;
    }
    const std::string command = args.front();
    std::vector<std::string> rest(args.begin() + 1, args.end());
    bool help = command == "--help" || command == "-h" || command == "help";
    for (const auto& a : rest) help = help || a == "--help";
    if (help) {
        usage(std::cout);
        return 0;
    }
    std::string error;
    if (command == "run") {
        HostRunOptions options = HostDefaultRunOptions();
        if (!HostParseRunOptions(rest, &options, &error)) {
            std::cerr << "pdehost run: " << error << "\n";
            usage(std::cerr);
            return 1;
        }
        return HostRunScript(options, std::cin, std::cout, std::cerr);
    }
    if (command == "inspect") {
        HostInspectOptions options;
        options.bundlePath = HostDefaultRunOptions().bundlePath;
        if (!HostParseInspectOptions(rest, &options, &error)) {
            std::cerr << "pdehost inspect: " << error << "\n";
            usage(std::cerr);
            return 1;
        }
        return HostInspect(options, std::cout, std::cerr);
    }
    std::cerr << "pdehost: unknown command " << command << "\n";
    usage(std::cerr);
    return 1;
}
