// Describes, without changing anything, what the panel would do on a printer: panel or none, output choices,
// model class, paper limits, secure print and the stored fax record.
#include "host/HostInspect.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "host/HostBundleLoader.h"
#include "host/HostCallback.h"
#include "host/HostInputs.h"
#include "host/HostOptions.h"
#include "host/HostPPD.h"
#include "host/HostPanelKeys.h"
#include "platform/NSString.h"
#include "platform/PDEPlugIn.h"
#include "platform/PMPrintSettings.h"

namespace {
const char* const kRecordPrefix = "com.quorvel.print.";
const char* const kReprintKey = "com.quorvel.print.PrintSettings.reprint";
const char* const kSecurePrintKey = "com.quorvel.print.PrintSettings.secureprint";

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

std::string valueText(const PMValue& value) {
    if (auto s = std::get_if<std::string>(&value)) return inQuotes(*s);
    std::string out = "[";
    const auto& list = std::get<std::vector<std::string>>(value);
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + inQuotes(list[i]);
    return out + "]";
}

std::optional<std::string> settingString(const PMPrintSettings& settings, const std::string& key) {
    std::optional<PMValue> value;
    if (!settings || PMPrintSettingsGetValue(settings, key, &value) != noErr || !value) return std::nullopt;
    if (auto s = std::get_if<std::string>(&*value)) return *s;
    return valueText(*value);
}

std::string yesNo(bool b) { return b ? "yes" : "no"; }

std::string points(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
}  // namespace

const HostOptionTable<HostInspectOptions>& HostInspectOptionTable() {
    static const HostOptionTable<HostInspectOptions> table = HostInputOptionRows<HostInspectOptions>(true);
    return table;
}

bool HostParseInspectOptions(const std::vector<std::string>& args, HostInspectOptions* options, std::string* error) {
    return HostParseOptions(HostInspectOptionTable(), args, options, nullptr, error);
}

int HostInspect(const HostInspectOptions& options, std::ostream& out, std::ostream& err) {
    std::optional<HostInputs> inputs = HostOpenInputs(options.ppdPath, options.settingsPath, err);
    if (!inputs) return 1;
    std::unique_ptr<HostPPD>& ppd = inputs->ppd;
    PMPrintSettings& settings = inputs->settings;
    std::string error;

    out << "PPD: " << options.ppdPath << "\n";
    auto choices = ppd->choices("QVOutput");
    // What the bundle's plug-in answers, on a copy of the settings so that nothing is changed.
    PMPrintSettings copy = std::make_shared<PMPrintSettingsObject>();
    if (settings)
        for (const auto& [key, value] : settings->values()) copy->setValue(key, value, false);
    HostLoadedPlugIn loaded = HostLoadPlugIn(options.bundlePath, &error);
    int status = 0;
    auto host = std::make_shared<PrintDialogHost>(ppd.get(), copy, HostCapabilities{}, nullptr);
    PDEPanelList panels;
    if (loaded.plugIn) panels = loaded.plugIn->PDEPanelsForType(kPrintDialogPDEType, host);
    if (!loaded.plugIn) {
        out << "Panel: unknown (the bundle cannot be loaded)\n";
        err << "pdehost: cannot load the bundle: " << error << "\n";
        status = 1;
    } else if (!panels) {
        out << "Panel: none made"
            << (choices.empty() ? " (the PPD has no QVOutput option)" : " (the plug-in refused this printer)") << "\n";
    } else if (panels->empty()) {
        out << "Panel: none made (the plug-in offers no panel for the Print dialog)\n";
    } else {
        auto made = panels->front();
        out << "Panel: made (" << panels->size() << " for the Print dialog): " << inQuotes(made->panelName()) << "\n";
        KVValue bin = made->valueForKey(HostPanelKeys::kOutputBin);
        KVValue flag = made->valueForKey(HostPanelKeys::kPaperFlag);
        if (auto b = std::get_if<long long>(&bin)) out << "  output index: " << *b << "\n";
        if (auto f = std::get_if<long long>(&flag))
            out << "  paper bits: " << *f << " (A3 ink model " << yesNo(*f & 2) << ", size error " << yesNo(*f & 1)
                << ", A3 size error " << yesNo(*f & 4) << ")\n";
    }

    // Output option.
    auto defaultChoice = ppd->defaultChoice("QVOutput");
    auto markedChoice = ppd->markedChoice("QVOutput");
    if (choices.empty()) {
        out << "QVOutput: none (the panel refuses this printer)\n";
    } else {
        out << "QVOutput choices:";
        for (std::size_t i = 0; i < choices.size(); ++i)
            out << (i ? "," : "") << " " << i << " " << choices[i].keyword << " (" << inQuotes(choices[i].text) << ")";
        out << "\n  default: " << (defaultChoice && !defaultChoice->empty() ? *defaultChoice : "none")
            << ", marked: " << (markedChoice ? *markedChoice : "none") << "\n";
        out << "  fax only (default FAX): " << yesNo(defaultChoice && *defaultChoice == "FAX") << "\n";
        if (choices.size() != 2)
            out << "  note: the popup has two items; " << choices.size() << " choice(s) are bound by position\n";
    }

    // Model class.
    auto icon = ppd->attribute("APPrinterIconPath");
    bool hasQvA3 = ppd->pageSize("QvA3").has_value();
    bool hasShortGrain = ppd->pageSize("A3.ShortGrain").has_value();
    bool inkIcon = icon && icon->find("QVInk") != std::string::npos;
    bool a3Model = inkIcon && ppd->modelNumber() == 11 && (hasQvA3 || hasShortGrain);
    out << "Model: " << (a3Model ? "A3 ink model" : "standard model") << "\n"
        << "  icon path: " << (icon ? inQuotes(*icon) : "none") << " (QVInk: " << yesNo(inkIcon) << ")\n"
        << "  model number: " << ppd->modelNumber() << "\n"
        << "  A3 page sizes: QvA3 " << yesNo(hasQvA3) << ", A3.ShortGrain " << yesNo(hasShortGrain) << "\n";

    // Paper of the marked page size.
    double maxWidth = a3Model ? 842 : 612;
    double maxHeight = a3Model ? 1224 : 1008;
    out << "Paper limits: " << points(maxWidth) << " x " << points(maxHeight) << " points"
        << (a3Model ? ", and no A3 or Tabloid full-bleed paper" : "") << "\n";
    if (auto size = ppd->markedPageSize()) {
        bool tooLarge = std::trunc(size->width) > maxWidth || std::trunc(size->length) > maxHeight;
        bool fullBleed = a3Model &&
                         (NSStringContainsCaseInsensitive(size->name, "A3") ||
                          NSStringContainsCaseInsensitive(size->name, "Tabloid")) &&
                         NSStringContainsCaseInsensitive(size->name, "Fullbleed");
        out << "  marked page size: " << size->name << ", " << points(size->width) << " x " << points(size->length)
            << " points: "
            << (tooLarge    ? "too large to fax"
                : fullBleed ? "full bleed, cannot be faxed"
                            : "can be faxed")
            << "\n";
    } else {
        out << "  marked page size: none\n";
    }

    // Secure print.
    bool secure = ppd->attribute("QVSecureCode").has_value();
    auto reprint = settingString(settings, kReprintKey);
    auto securePrint = settingString(settings, kSecurePrintKey);
    auto deciding = reprint ? reprint : securePrint;
    out << "Secure print: QVSecureCode " << (secure ? "present" : "absent") << "; reprint "
        << (reprint ? *reprint : "unset") << ", secureprint " << (securePrint ? *securePrint : "unset")
        << "; output popup locked: " << yesNo(secure && deciding && *deciding == "ON") << "\n";

    // Settings.
    if (options.settingsPath) {
        out << "Settings: " << *options.settingsPath << "\n";
        bool any = false;
        for (const auto& [key, value] : settings->values()) {
            if (key.rfind(kRecordPrefix, 0) != 0) continue;
            out << "  " << key << " = " << valueText(value) << "\n";
            any = true;
        }
        if (!any) out << "  no fax record keys\n";
    } else {
        out << "Settings: none given\n";
    }

    return status;
}
