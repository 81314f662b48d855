// The printers a person chooses from: the queues of the print server libcups finds, with their state and place.
#pragma once

#include <string>
#include <vector>

/// One queue of the print server, as the printer choice shows it.
struct GuiPrinter {
    std::string name;      ///< the queue's name, which jobs are submitted to
    std::string location;  ///< printer-location; "" when the server gives none
    std::string state;     ///< "idle", "printing", or "stopped" with the server's reason after ": "
    bool isDefault = false;
};

/// The queues of the print server (CUPS_SERVER, as every CUPS client), the default one first, the rest in the
/// server's order; empty when the server has none or cannot be reached.
std::vector<GuiPrinter> GuiListPrinters();

/// The line the printer choice shows: the name, then the state and the location, in the person's language.
std::string GuiPrinterLine(const GuiPrinter& printer);
