// The panel object: construction and its refusal, the view, title, kind, options, show and hide with their
// observers, the summary, alerts, destruction, and the panel's names for the interface resource and the host.
#include "plugin/SendFaxPDE.h"

#include <cups/ppd.h>

#include "destinations/AddressPanelController.h"
#include "platform/NSApplication.h"
#include "platform/NSBundle.h"
#include "platform/PMPageFormat.h"
#include "plugin/SendFaxStrings.h"

namespace {
// How a field reads by name, by its type: absent values read as nothing (monostate).
KVValue fieldValue(const std::optional<std::string>& s) {
    if (s) return *s;
    return std::monostate{};
}
KVValue fieldValue(const std::optional<std::vector<std::string>>& l) {
    if (l) return *l;
    return std::monostate{};
}
template <class T>
KVValue fieldValue(const std::shared_ptr<T>& o) {
    if (o) return std::static_pointer_cast<NSObject>(o);
    return std::monostate{};
}
KVValue fieldValue(std::int32_t n) { return static_cast<long long>(n); }
KVValue fieldValue(std::int16_t n) { return static_cast<long long>(n); }
KVValue fieldValue(bool b) { return b; }
/// The PPD reads as its nickname ("ppd_file_t" without one).
KVValue fieldValue(const ppd_file_t* ppd) {
    if (!ppd) return std::monostate{};
    return std::string(ppd->nickname ? ppd->nickname : "ppd_file_t");
}
/// A PPD option reads as its keyword.
KVValue fieldValue(const ppd_option_t* option) {
    if (!option) return std::monostate{};
    return std::string(option->keyword);
}
}  // namespace

SendFaxPDE::SendFaxPDE() = default;

SendFaxPDE::~SendFaxPDE() {
    NSNotificationCenter::defaultCenter().removeObserver(this);
    // The owned fields (callback reference, title, memories, picker controller, view) are released with the
    // object; the PPD records belong to the host.
}

void SendFaxPDE::finalize() { NSNotificationCenter::defaultCenter().removeObserver(this); }

std::shared_ptr<SendFaxPDE> SendFaxPDE::initWithCallback(const std::shared_ptr<PDEPluginCallback>& callback) {
    if (!callback) return nullptr;
    auto panel = std::make_shared<SendFaxPDE>();
    panel->pdePluginCallbackObject = callback;
    panel->ppd = nullptr;
    panel->useConstraintHandling = callback->respondsToSelector(kPDESelWillChangePPDOption);
    if (panel->useConstraintHandling && callback->respondsToSelector(kPDESelPPDFile)) panel->ppd = callback->ppdFile();
    if (panel->ppd) panel->outputOptions = ppdFindOption(panel->ppd, kQVOutputKeyword);
    if (!panel->outputOptions) {
        panel->pdePluginCallbackObject.reset();
        return nullptr;
    }
    panel->paperFlag = 0;
    panel->getmodelVersion();
    panel->readPageSetup();
    panel->setDefaults();
    NSNotificationCenter::defaultCenter().addObserver(
        panel, "checkPageSizeChange:", kPMPrintDestinationPaperDidChangeNotification);
    return panel;
}

std::shared_ptr<NSView> SendFaxPDE::panelView() {
    if (!custompdeView && pluginBundle) {
        std::vector<id> objects;
        if (pluginBundle->loadNibNamed(kSendFaxNibName, self(), &objects)) nibObjects_ = std::move(objects);
    }
    return custompdeView;
}

std::string SendFaxPDE::panelName() {
    if (!thePDEName) thePDEName = SFLocalizedString("SendFax Title");
    return *thePDEName;
}

std::string SendFaxPDE::panelKind() { return kSendFaxPanelKind; }

std::vector<std::string> SendFaxPDE::supportedPPDOptionKeys() { return {kQVOutputKeyword}; }

void SendFaxPDE::willShow() {
    // However often the host shows the panel, each pick is heard once: an earlier registration goes first.
    NSNotificationCenter::defaultCenter().removeObserver(this, kQVNGetValueNotification);
    NSNotificationCenter::defaultCenter().addObserver(self(), "getvalue:", kQVNGetValueNotification);
    initializePopup();
    updateUI();
    setToDialStrictButton();
    SecureStatus();
    isOpenVal = true;
}

bool SendFaxPDE::shouldHide() {
    anArrayFax.reset();
    anArrayName.reset();
    NSNotificationCenter::defaultCenter().removeObserver(this, kQVNGetValueNotification);
    isOpenVal = false;
    return true;
}

std::map<std::string, std::string> SendFaxPDE::summaryInfo() {
    std::string value = SFLocalizedString(outputBin == 0 ? " Printer" : " FAX");
    std::string title = SFLocalizedString(" QVOutput");
    return {{title, value}};
}

void SendFaxPDE::alertKind(const std::string& mainKey, const std::string& subKey) {
    std::string title = SFLocalizedString(mainKey);
    std::string message = SFLocalizedString(subKey);
    std::string button = SFLocalizedString("OK");
    NSRunCriticalAlertPanel(title, message, button, std::nullopt, std::nullopt, NSAlertKeys{mainKey, subKey});
}

const NSClassNames& SendFaxPDE::classNames() {
    // A notification's handler, sent as an action with the notification as its argument.
    using Handler = void (SendFaxPDE::*)(const std::shared_ptr<NSNotification>&);
    auto notification = [](Handler handler) {
        return [handler](SendFaxPDE& panel, const id& argument) { (panel.*handler)(as<NSNotification>(argument)); };
    };
    static const NSClassNames names = [&] {
        NSClassNamesOf<SendFaxPDE> table(PDEPanel::classNames());
        table.action("requestNewOutput:", &SendFaxPDE::requestNewOutput)
            .action("clickDestnation:", &SendFaxPDE::clickDestnation)
            .action("pushAddButton:", &SendFaxPDE::pushAddButton)
            .action("pushAddressBoookButton:", &SendFaxPDE::pushAddressBoookButton)
            .action("clickDialiSrictButton:", &SendFaxPDE::clickDialiSrictButton)
            .action("controlTextDidChange:", notification(&SendFaxPDE::controlTextDidChange))
            .action("checkPageSizeChange:", notification(&SendFaxPDE::checkPageSizeChange))
            .action("getvalue:", notification(&SendFaxPDE::getvalue));
#define SENDFAX_PDE_NAME_FIELD(type, name) \
    table.key(#name, [](const SendFaxPDE& panel) { return fieldValue(panel.name); });
#define SENDFAX_PDE_NAME_OUTLET(type, name)                                                       \
    table.outlet(#name, [](SendFaxPDE& panel, const id& value) { panel.name = as<type>(value); }) \
        .key(#name, [](const SendFaxPDE& panel) { return fieldValue(panel.name); });
        SENDFAX_PDE_FIELDS(SENDFAX_PDE_NAME_FIELD, SENDFAX_PDE_NAME_OUTLET, SENDFAX_PDE_NAME_FIELD)
#undef SENDFAX_PDE_NAME_FIELD
#undef SENDFAX_PDE_NAME_OUTLET
        return table
            // The Delete button's action goes straight to the list, so the panel listens to the list it is given.
            .outlet("_numArrayCtrl",
                    [](SendFaxPDE& panel, const id& value) {
                        panel._numArrayCtrl = as<NSArrayController>(value);
                        panel.watchDestinationList();
                    })
            .answer(kAnswerA3InkModel,
                    [](const SendFaxPDE& panel) { return KVValue((panel.paperFlag & paperFlagA3Model) != 0); })
            .answer(kAnswerPaperFaxable,
                    [](const SendFaxPDE& panel) {
                        return KVValue((panel.paperFlag & (paperFlagSizeError | paperFlagA3SizeError)) == 0);
                    })
            .answer(kAnswerFaxablePaper, [](const SendFaxPDE& panel) {
                const auto [width, height] = panel.faxablePaperLimit();
                return KVValue(std::vector<std::string>{std::to_string(static_cast<long long>(width)),
                                                        std::to_string(static_cast<long long>(height))});
            });
    }();
    return names;
}
