// The send-fax panel: one object per Print dialog, with every field and operation of the system; the operations
// live in the folder of the subsystem that owns them (output/, destinations/, settings/, checks/).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/NSArrayController.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSObject.h"
#include "platform/NSView.h"
#include "platform/PDEPlugIn.h"

struct ppd_option_s;
using ppd_option_t = ppd_option_s;
class AddressPanelController;

/// Bits of paperFlag.
constexpr std::int16_t paperFlagSizeError = 1;    ///< standard model, paper too large to fax
constexpr std::int16_t paperFlagA3Model = 2;      ///< the model is an A3 ink model
constexpr std::int16_t paperFlagA3SizeError = 4;  ///< A3 ink model, paper too large or A3/Tabloid full bleed

/// Answers the panel works out for its hosts (read with valueForKey; not fields).
inline const char* const kAnswerA3InkModel = "isA3InkModel";         ///< bool: the model is an A3 ink model
inline const char* const kAnswerPaperFaxable = "isPaperFaxable";     ///< bool: the job's paper can be faxed
inline const char* const kAnswerFaxablePaper = "faxablePaperLimit";  ///< ["W", "H"]: largest faxable paper, points

/// Constants of the panel.
inline const char* const kQVOutputKeyword = "QVOutput";
inline const char* const kSendFaxPanelKind = "com.quorvel.print.pde.CocoaSendFaxKind";
inline const char* const kSendFaxNibName = "SendFaxPDE";

class SendFaxPDE : public PDEPanel {
public:
    SendFaxPDE();
    ~SendFaxPDE() override;
    std::string className() const override { return "SendFaxPDE"; }

    /// Constructs a panel for the host callback `callback`: no panel (empty) when the callback is absent, lacks
    /// willChangePPDOptionKeyValue:ppdChoice:, gives no PPD, or the PPD has no option "QVOutput".
    static std::shared_ptr<SendFaxPDE> initWithCallback(const std::shared_ptr<PDEPluginCallback>& callback);

    // ---- Host protocol (plugin/) ----
    std::shared_ptr<NSView> panelView() override;
    std::string panelName() override;
    std::string panelKind() override;
    std::vector<std::string> supportedPPDOptionKeys() override;
    void willShow() override;
    bool shouldHide() override;
    std::map<std::string, std::string> summaryInfo() override;
    void finalize() override;
    /// Shows one critical alert: title from `mainKey`, message from `subKey`, button "OK", all localized.
    void alertKind(const std::string& mainKey, const std::string& subKey);

    // ---- Output popup (output/) ----
    void initializePopup();
    std::int32_t indexOfMarkedOption(ppd_option_t* option, const char* forKey);
    void setPopupSetting();
    void eventfromPopup(std::int32_t index);
    void textEnable(const std::shared_ptr<NSTextField>& label);
    void textDeEnable(const std::shared_ptr<NSTextField>& label);
    void requestNewOutput(const id& sender);
    void updateUI();
    void clickDestnation(const id& sender);
    void PPDOptionKeyValueDidChange(const std::optional<std::string>& option, const std::string& choice) override;

    // ---- Number entry, destinations, dial restriction, picker (destinations/) ----
    void controlTextDidChange(const std::shared_ptr<NSNotification>& notification);
    bool effectiveNumber(const std::string& number);
    void controlAddButton();
    void pushAddButton(const id& sender);
    void checkFaxNumber(const std::shared_ptr<NSMutableArray>& list, const std::string& nameKey,
                        const std::optional<std::string>& faxKey);
    void getvalue(const std::shared_ptr<NSNotification>& notification);
    void addToDestinaronFromAddressBook(const std::string& name, const std::optional<std::string>& faxKey);
    void setDefaultToDestination();
    void setUpdateToDestination();
    void clickDialiSrictButton(const id& sender);
    void setToDialStrictButton();
    void pushAddressBoookButton(const id& sender);

    // ---- Fax job record, restore and defaults (settings/) ----
    bool saveValuesAndReturnError(std::shared_ptr<NSError>* error) override;
    void checkParenthesis();
    void checkParenthesisOfFaxArray(const PMPrintSettings& settings);
    static std::string removeParenthesis(const std::string& number);
    void setDefaults();
    bool restoreValuesAndReturnError(std::shared_ptr<NSError>* error) override;
    void setTextField();
    void setToDestination();

    // ---- Model and paper checks, print gate, secure print (checks/) ----
    void getmodelVersion();
    void readPageSetup();
    void checkPageSizeChange(const std::shared_ptr<NSNotification>& notification);
    bool shouldPrint() override;
    void SecureStatus();
    /// The largest paper, in whole points (width, height), that this panel's model class can fax.
    std::pair<double, double> faxablePaperLimit() const;
    /// Shows the one alert that paperFlag calls for (the size error before the A3 size error); true when the
    /// paper cannot be faxed and an alert was shown, false (and nothing shown) when it can.
    bool alertForPaperBits();

    // ---- Fields, in declaration order ----
    std::shared_ptr<PDEPluginCallback> pdePluginCallbackObject;
    std::optional<std::string> thePDEName;
    std::shared_ptr<NSPopUpButton> outputPopup;
    std::shared_ptr<NSButton> addButton;
    std::shared_ptr<NSButton> addressBookButton;
    std::shared_ptr<NSButton> deleteButton;
    std::shared_ptr<NSTextField> textBox;
    std::shared_ptr<NSTableView> tabelView;
    std::shared_ptr<NSView> custompdeView;
    std::shared_ptr<NSArrayController> _numArrayCtrl;
    std::shared_ptr<NSTextField> outputTitle;
    std::shared_ptr<NSTextField> inputNumberTitle;
    std::shared_ptr<NSTextField> destinationTitle;
    std::shared_ptr<NSButton> dialstrictButton;
    std::shared_ptr<NSTextField> dialStrictEditCtrl;
    std::shared_ptr<NSTextField> dailaStrictTitle;
    std::optional<std::string> dialStrictfilterString;
    std::int32_t outputBin = 0;
    std::optional<std::string> inputString;
    bool popupInited = false;
    std::optional<std::string> filterString;
    std::optional<std::vector<std::string>> anArrayName;
    std::optional<std::vector<std::string>> anArrayFax;
    bool useConstraintHandling = false;
    ppd_file_t* ppd = nullptr;
    ppd_option_t* outputOptions = nullptr;
    std::int16_t paperFlag = 0;
    bool isOpenVal = false;
    std::shared_ptr<AddressPanelController> addressPanelController;
    std::optional<std::string> mstrAddressFaxNum;

private:
    /// Registers actions, outlets and readable keys by name (for the interface resource and the host).
    void registerNames();
    /// The objects the interface resource built, kept while the panel lives.
    std::vector<id> nibObjects_;
};
