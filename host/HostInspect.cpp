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
#include "platform/NSView.h"
#include "platform/PDEPlugIn.h"
#include "platform/PMPrintSettings.h"

namespace {
// Builds a text report by loading the plug-in, letting it make and show a panel on a copied
// settings record, and reading the panel's answers back by key. These verdicts are printed beside
// facts taken straight from the PPD. The helpers turn loosely typed values into text or into an
// empty result, so a missing panel or value becomes words such as "unknown" or "none" in the
// report.
const char* const kRecordPrefix = "com.quorvel.print.";
const char* const kReprintKey = "com.quorvel.print.PrintSettings.reprint";
const char* const kSecurePrintKey = "com.quorvel.print.PrintSettings.secureprint";

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// The two get_if tests must come first, because the std::get below throws unless the value is a
// list. A list of a and b comes out as ["a", "b"].
std::string valueText(const PMValue& value) {
    if (auto s = std::get_if<std::string>(&value)) return inQuotes(*s);
    if (auto other = std::get_if<PMOtherValue>(&value)) return other->json();
    std::string out = "[";
    const auto& list = std::get<std::vector<std::string>>(value);
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + inQuotes(list[i]);
    return out + "]";
}

// Missing settings, a failed lookup and an absent value all give nothing, which the report words
// as "unset". A string is returned without quotes, while other kinds are worded by valueText.
std::optional<std::string> settingString(const PMPrintSettings& settings, const std::string& key) {
    std::optional<PMValue> value;
    if (!settings || PMPrintSettingsGetValue(settings, key, &value) != noErr || !value) return std::nullopt;
    if (auto s = std::get_if<std::string>(&*value)) return *s;
    return valueText(*value);
}

std::string yesNo(bool b) { return b ? "yes" : "no"; }

/// The panel's object under `key` as a `T`; empty when the panel holds none or one of another class.
template <class T>
std::shared_ptr<T> asPanelObject(const PDEPanel& panel, const char* key) {
    KVValue value = panel.valueForKey(key);
    auto object = std::get_if<id>(&value);
    return object ? as<T>(*object) : nullptr;
}

/// The panel's yes-or-no answer under `key`; nothing when it gives none.
std::optional<bool> panelBool(const PDEPanel& panel, const char* key) {
    KVValue value = panel.valueForKey(key);
    if (auto b = std::get_if<bool>(&value)) return *b;
    return std::nullopt;
}

// Default stream formatting keeps six significant digits and drops trailing zeros, so 612.0 prints
// as 612 and 841.89 stays 841.89.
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

// Unreadable inputs end the report at once with 1. A bundle that cannot be loaded only sets the
// status to 1, because the PPD and settings sections can still be written without a panel.
int HostInspect(const HostInspectOptions& options, std::ostream& out, std::ostream& err) {
    std::optional<HostInputs> inputs = HostOpenInputs(options.ppdPath, options.settingsPath, err);
    if (!inputs) return 1;
    std::unique_ptr<HostPPD>& ppd = inputs->ppd;
    PMPrintSettings& settings = inputs->settings;
    std::string error;

    out << "PPD: " << options.ppdPath << "\n";
    auto choices = ppd->choices("QVOutput");
    // An option without choices still gets a panel: its popup then binds neither item.
    const bool hasOutput = ppd->defaultChoice("QVOutput").has_value();
    // What the bundle's plug-in answers, on a copy of the settings so that nothing is changed.
    PMPrintSettings copy = std::make_shared<PMPrintSettingsObject>();
    // Without a settings file `settings` is null and the copy stays empty, so the panel starts
    // from a blank record.
    if (settings)
        for (const auto& [key, value] : settings->values()) copy->setValue(key, value, false);
    // Declared before the host and the panels, so it is destroyed after them; keep this order,
    // since those panels come from the plug-in it holds. The host likewise borrows the PPD as a
    // raw pointer from `inputs`, which outlives it.
    HostLoadedPlugIn loaded = HostLoadPlugIn(options.bundlePath, &error);
    int status = 0;
    auto host = std::make_shared<PrintDialogHost>(ppd.get(), copy, HostCapabilities{}, nullptr);
    PDEPanelList panels;
    std::shared_ptr<PDEPanel> made;
    if (loaded.plugIn) panels = loaded.plugIn->PDEPanelsForType(kPrintDialogPDEType, host);
    if (!loaded.plugIn) {
        out << "Panel: unknown (the bundle cannot be loaded)\n";
        err << HostProgramName() << ": cannot load the bundle: " << error << "\n";
        status = 1;
    } else if (!panels) {
        // A null list means the plug-in declined the printer, and the PPD's default choice decides
        // which reason is given. An empty list is a different answer, handled next.
        out << "Panel: none made"
            << (hasOutput ? " (the plug-in refused this printer)" : " (the PPD has no QVOutput option)") << "\n";
    } else if (panels->empty()) {
        out << "Panel: none made (the plug-in offers no panel for the Print dialog)\n";
    } else {
        made = panels->front();
        out << "Panel: made (" << panels->size() << " for the Print dialog): " << inQuotes(made->panelName()) << "\n";
    }
    // What the panel decided, once shown as the Print dialog shows it (its alerts are answered unseen).
    std::shared_ptr<NSPopUpButton> popup;
    // The view is requested before willShow, and the popup is fetched after both, so it reflects
    // what the panel did on showing. With no view the popup stays null and the later popup lines
    // are left out or say unknown.
    if (made && made->panelView()) {
        made->willShow();
        popup = asPanelObject<NSPopUpButton>(*made, HostPanelKeys::kOutputPopup);
    }
    if (made) {
        KVValue bin = made->valueForKey(HostPanelKeys::kOutputBin);
        // The index line appears only if the panel answers with an integer; another kind of value
        // is passed over.
        if (auto index = std::get_if<long long>(&bin)) out << "  output index: " << *index << "\n";
        if (popup) {
            auto item = popup->menu() ? popup->menu()->itemAtIndex(popup->indexOfSelectedItem()) : nullptr;
            out << "  output item: " << (item ? inQuotes(item->title()) : "none") << "\n";
        }
    }

    // Output option: the PPD's facts, and whether the panel made it a fax-only popup (printer item hidden).
    auto defaultChoice = ppd->defaultChoice("QVOutput");
    auto markedChoice = ppd->markedChoice("QVOutput");
    if (!hasOutput) {
        out << "QVOutput: none (the panel refuses this printer)\n";
    } else {
        out << "QVOutput choices:" << (choices.empty() ? " none" : "");
        for (std::size_t i = 0; i < choices.size(); ++i)
            out << (i ? "," : "") << " " << i << " " << choices[i].keyword << " (" << inQuotes(choices[i].text) << ")";
        // An option can exist with an empty default, which also prints as "none"; hasOutput tests
        // just that the default is present.
        out << "\n  default: " << (defaultChoice && !defaultChoice->empty() ? *defaultChoice : "none")
            << ", marked: " << (markedChoice ? *markedChoice : "none") << "\n";
        if (popup) {
            auto printerItem = popup->menu() ? popup->menu()->itemAtIndex(0) : nullptr;
            // The verdict is read from the panel's own work: item 0 of the popup being hidden is
            // what counts as fax only, not the PPD's default.
            out << "  fax only (default FAX): " << yesNo(printerItem && printerItem->isHidden()) << "\n";
        }
        // With three choices, for example, the note says that 3 choice(s) are bound by position;
        // with exactly two it is omitted.
        if (choices.size() != 2)
            out << "  note: the popup has two items; " << choices.size() << " choice(s) are bound by position\n";
    }

    // Model class: the panel's verdict beside the PPD's facts it rests on.
    auto icon = ppd->attribute("APPrinterIconPath");
    bool hasQvA3 = ppd->pageSize("QvA3").has_value();
    bool hasShortGrain = ppd->pageSize("A3.ShortGrain").has_value();
    // This is false both for a standard model and when no panel exists, so the line below must
    // test `made` first to tell the two apart.
    const bool a3Model = made && panelBool(*made, HostPanelKeys::kA3InkModel).value_or(false);
    out << "Model: "
        << (!made     ? "unknown (no panel)"
            : a3Model ? "A3 ink model"
                      : "standard model")
        << "\n"
        << "  icon path: " << (icon ? inQuotes(*icon) : "none") << "\n"
        << "  model number: " << ppd->modelNumber() << "\n"
        << "  A3 page sizes: QvA3 " << yesNo(hasQvA3) << ", A3.ShortGrain " << yesNo(hasShortGrain) << "\n";

    // Paper: the panel's limits and its verdict on the marked page size.
    if (made) {
        KVValue limit = made->valueForKey(HostPanelKeys::kFaxablePaper);
        // The limits are printed only when the answer is a list of exactly two strings, width then
        // height, which keeps the two index accesses in range.
        if (auto wh = std::get_if<std::vector<std::string>>(&limit); wh && wh->size() == 2)
            out << "Paper limits: " << (*wh)[0] << " x " << (*wh)[1] << " points"
                << (a3Model ? ", and no A3 or Tabloid full-bleed paper" : "") << "\n";
    }
    // Three states are kept apart: no answer, yes and no. An empty optional prints as unknown
    // rather than as a refusal.
    std::optional<bool> faxable = made ? panelBool(*made, HostPanelKeys::kPaperFaxable) : std::nullopt;
    if (auto size = ppd->markedPageSize()) {
        out << "  marked page size: " << size->name << ", " << points(size->width) << " x " << points(size->length)
            << " points: "
            << (!faxable   ? "unknown (no panel)"
                : *faxable ? "can be faxed"
                           : "cannot be faxed")
            << "\n";
    } else {
        out << "  marked page size: none\n";
    }

    // Secure print: the stored keys, and whether the panel locked its output popup.
    bool secure = ppd->attribute("QVSecureCode").has_value();
    // Both keys are read from the settings as loaded, not from the copy given to the panel, so
    // anything the panel writes while showing does not appear here.
    auto reprint = settingString(settings, kReprintKey);
    auto securePrint = settingString(settings, kSecurePrintKey);
    // A disabled popup is what counts as locked.
    out << "Secure print: QVSecureCode " << (secure ? "present" : "absent") << "; reprint "
        << (reprint ? *reprint : "unset") << ", secureprint " << (securePrint ? *securePrint : "unset")
        << "; output popup locked: " << (popup ? yesNo(!popup->isEnabled()) : "unknown (no panel)") << "\n";

    // Settings.
    if (options.settingsPath) {
        out << "Settings: " << *options.settingsPath << "\n";
        bool any = false;
        // Dereferencing is sound here because HostOpenInputs returns nothing when a path was given
        // but no settings object resulted.
        for (const auto& [key, value] : settings->values()) {
            // Searching backwards from position 0 can match only at the start, so this keeps the
            // keys that begin with the prefix.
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
