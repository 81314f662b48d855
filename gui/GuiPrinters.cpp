// Listing the print server's queues with cupsEnumDests; a stopped queue's reason asked of the server.
#include "gui/GuiPrinters.h"

#include <cups/cups.h>

#include <algorithm>

#include "gui/GuiText.h"
#include "host/HostQueuePPD.h"
#include "platform/NSString.h"

namespace {

/// How long the listing waits for the server's answer.
constexpr int kListMillis = 5000;

std::string option(const cups_dest_t* dest, const char* name) {
    const char* value = cupsGetOption(name, dest->num_options, dest->options);
    return value ? value : "";
}

/// The message the server gives for `queue`'s state ("" when none), from printer-state-message.
std::string stateMessage(const std::string& queue) {
    ipp_t* response = HostQueueAttributes(queue, {"printer-state-message"});
    ipp_attribute_t* attr = response ? ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT) : nullptr;
    std::string message = attr && ippGetString(attr, 0, nullptr) ? ippGetString(attr, 0, nullptr) : "";
    ippDelete(response);
    return message;
}

/// The state as the choice says it: "idle", "printing", "stopped: REASON" (the server's message, else its
/// state reasons).
std::string stateText(const cups_dest_t* dest) {
    const std::string state = option(dest, "printer-state");
    if (state == "4") return GuiText("printing");
    if (state != "5") return GuiText("idle");
    std::string reason = stateMessage(dest->name);
    if (reason.empty()) reason = option(dest, "printer-state-reasons");
    if (reason == "none") reason.clear();
    return GuiText("stopped") + (reason.empty() ? "" : ": " + NSStringByEscapingControls(reason));
}

}  // namespace

std::vector<GuiPrinter> GuiListPrinters() {
    std::vector<GuiPrinter> printers;
    auto collect = [](void* data, unsigned flags, cups_dest_t* dest) -> int {
        auto* out = static_cast<std::vector<GuiPrinter>*>(data);
        if ((flags & CUPS_DEST_FLAGS_REMOVED) || !dest || !dest->name || dest->instance) return 1;
        GuiPrinter printer;
        printer.name = dest->name;
        printer.location = NSStringByEscapingControls(option(dest, "printer-location"));
        printer.state = stateText(dest);
        printer.isDefault = dest->is_default != 0;
        out->push_back(std::move(printer));
        return 1;
    };
    cupsEnumDests(CUPS_DEST_FLAGS_NONE, kListMillis, nullptr, 0, 0, collect, &printers);
    std::stable_partition(printers.begin(), printers.end(), [](const GuiPrinter& p) { return p.isDefault; });
    return printers;
}

std::string GuiPrinterLine(const GuiPrinter& printer) {
    std::string line = NSStringByEscapingControls(printer.name) + " — " + printer.state;
    if (!printer.location.empty()) line += " — " + printer.location;
    return line;
}
