// The panel object: construction and its refusal, the view, title, kind, options, show and hide with their
// observers, the summary, alerts, destruction, and the panel's names for the interface resource and the host.
#include "plugin/SendFaxPDE.h"
#include "platform/PMPageFormat.h"

#include <cups/ppd.h>

#include "destinations/AddressPanelController.h"
#include "platform/NSApplication.h"
#include "platform/NSBundle.h"
#include "plugin/SendFaxStrings.h"

namespace {
KVValue optionalString(const std::optional<std::string>& s) {
    if (s) return *s;
    return std::monostate{};
}
KVValue optionalList(const std::optional<std::vector<std::string>>& l) {
    if (l) return *l;
    return std::monostate{};
}
template <class T>
KVValue object(const std::shared_ptr<T>& o) {
    if (o) return std::static_pointer_cast<NSObject>(o);
    return std::monostate{};
}
}  // namespace

SendFaxPDE::SendFaxPDE() { registerNames(); }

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

void SendFaxPDE::registerNames() {
    auto notificationHandler = [this](void (SendFaxPDE::*handler)(const std::shared_ptr<NSNotification>&)) {
        return [this, handler](const id& argument) { (this->*handler)(as<NSNotification>(argument)); };
    };
    registerAction("requestNewOutput:", [this](const id& sender) { requestNewOutput(sender); });
    registerAction("clickDestnation:", [this](const id& sender) { clickDestnation(sender); });
    registerAction("pushAddButton:", [this](const id& sender) { pushAddButton(sender); });
    registerAction("pushAddressBoookButton:", [this](const id& sender) { pushAddressBoookButton(sender); });
    registerAction("clickDialiSrictButton:", [this](const id& sender) { clickDialiSrictButton(sender); });
    registerAction("controlTextDidChange:", notificationHandler(&SendFaxPDE::controlTextDidChange));
    registerAction("checkPageSizeChange:", notificationHandler(&SendFaxPDE::checkPageSizeChange));
    registerAction("getvalue:", notificationHandler(&SendFaxPDE::getvalue));

    registerOutlet("outputPopup", [this](const id& v) { outputPopup = as<NSPopUpButton>(v); });
    registerOutlet("addButton", [this](const id& v) { addButton = as<NSButton>(v); });
    registerOutlet("addressBookButton", [this](const id& v) { addressBookButton = as<NSButton>(v); });
    registerOutlet("deleteButton", [this](const id& v) { deleteButton = as<NSButton>(v); });
    registerOutlet("textBox", [this](const id& v) { textBox = as<NSTextField>(v); });
    registerOutlet("tabelView", [this](const id& v) { tabelView = as<NSTableView>(v); });
    registerOutlet("custompdeView", [this](const id& v) { custompdeView = as<NSView>(v); });
    registerOutlet("_numArrayCtrl", [this](const id& v) { _numArrayCtrl = as<NSArrayController>(v); });
    registerOutlet("outputTitle", [this](const id& v) { outputTitle = as<NSTextField>(v); });
    registerOutlet("inputNumberTitle", [this](const id& v) { inputNumberTitle = as<NSTextField>(v); });
    registerOutlet("destinationTitle", [this](const id& v) { destinationTitle = as<NSTextField>(v); });
    registerOutlet("dialstrictButton", [this](const id& v) { dialstrictButton = as<NSButton>(v); });
    registerOutlet("dialStrictEditCtrl", [this](const id& v) { dialStrictEditCtrl = as<NSTextField>(v); });
    registerOutlet("dailaStrictTitle", [this](const id& v) { dailaStrictTitle = as<NSTextField>(v); });

    registerKey("pdePluginCallbackObject", [this] { return object(pdePluginCallbackObject); });
    registerKey("thePDEName", [this] { return optionalString(thePDEName); });
    registerKey("outputPopup", [this] { return object(outputPopup); });
    registerKey("addButton", [this] { return object(addButton); });
    registerKey("addressBookButton", [this] { return object(addressBookButton); });
    registerKey("deleteButton", [this] { return object(deleteButton); });
    registerKey("textBox", [this] { return object(textBox); });
    registerKey("tabelView", [this] { return object(tabelView); });
    registerKey("custompdeView", [this] { return object(custompdeView); });
    registerKey("_numArrayCtrl", [this] { return object(_numArrayCtrl); });
    registerKey("outputTitle", [this] { return object(outputTitle); });
    registerKey("inputNumberTitle", [this] { return object(inputNumberTitle); });
    registerKey("destinationTitle", [this] { return object(destinationTitle); });
    registerKey("dialstrictButton", [this] { return object(dialstrictButton); });
    registerKey("dialStrictEditCtrl", [this] { return object(dialStrictEditCtrl); });
    registerKey("dailaStrictTitle", [this] { return object(dailaStrictTitle); });
    registerKey("dialStrictfilterString", [this] { return optionalString(dialStrictfilterString); });
    registerKey("outputBin", [this] { return KVValue(static_cast<long long>(outputBin)); });
    registerKey("inputString", [this] { return optionalString(inputString); });
    registerKey("popupInited", [this] { return KVValue(popupInited); });
    registerKey("filterString", [this] { return optionalString(filterString); });
    registerKey("anArrayName", [this] { return optionalList(anArrayName); });
    registerKey("anArrayFax", [this] { return optionalList(anArrayFax); });
    registerKey("useConstraintHandling", [this] { return KVValue(useConstraintHandling); });
    registerKey("ppd", [this] {
        if (!ppd) return KVValue(std::monostate{});
        return KVValue(std::string(ppd->nickname ? ppd->nickname : "ppd_file_t"));
    });
    registerKey("outputOptions", [this] {
        if (!outputOptions) return KVValue(std::monostate{});
        return KVValue(std::string(outputOptions->keyword));
    });
    registerKey("paperFlag", [this] { return KVValue(static_cast<long long>(paperFlag)); });
    registerKey("isOpenVal", [this] { return KVValue(isOpenVal); });
    registerKey("addressPanelController", [this] { return object(addressPanelController); });
    registerKey("mstrAddressFaxNum", [this] { return optionalString(mstrAddressFaxNum); });

    registerAnswer(kAnswerA3InkModel, [this] { return KVValue((paperFlag & paperFlagA3Model) != 0); });
    registerAnswer(kAnswerPaperFaxable,
                   [this] { return KVValue((paperFlag & (paperFlagSizeError | paperFlagA3SizeError)) == 0); });
    registerAnswer(kAnswerFaxablePaper, [this] {
        const auto [width, height] = faxablePaperLimit();
        return KVValue(std::vector<std::string>{std::to_string(static_cast<long long>(width)),
                                                std::to_string(static_cast<long long>(height))});
    });
}
