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
#include "record/RecordKeys.h"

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
inline const char* const kSendFaxPanelKind = "com.quorvel.print.pde.CocoaSendFaxKind";
inline const char* const kSendFaxNibName = "SendFaxPDE";

// The panel's fields, in declaration order: the one list the members, their key-value reading and the
// interface resource's outlets (both in classNames) are made from. Every field is private: the host reads
// them by name. FIELD(type, name) is a field read by name; OUTLET(class, name) is a std::shared_ptr<class> that
// the interface resource connects and that is read by name too; the tests reach both through SendFaxPDETestPeer
// (tests/support/SendFaxPDETestPeer.h, made from this list). OWN_FIELD(type, name) is a field only the panel's
// own members touch: the tests too read it by name only. Adding a control means one OUTLET row here and its
// object in resources/SendFaxPDE.nib.json.
// Each row says what the field means and which subsystem writes it. Every field starts empty, 0 or false.
//
// Three copies of the destinations. (1) _numArrayCtrl, the list on screen: what a person adds and deletes.
// (2) anArrayFax/anArrayName, the working lists: a copy in transit between screen and record. (3) The record in
// the job's print settings (faxarray/namearray and count keys of record/RecordKeys.h), the copy the
// driver reads. Construction and restore read the record into the working lists (setToDestination); the next
// updateUI puts them on screen when both are set (setDefaultToDestination, setUpdateToDestination); a save and a
// print that passes rebuild the working lists from the screen (checkParenthesis) and write them to the record
// (checkParenthesisOfFaxArray); hiding the panel drops the working lists (shouldHide). When they disagree the
// list on screen wins whenever it exists, for every save, count and write; the record wins at construction
// and restore; the working lists are never read as the truth while a list exists (the print gate counts them
// only when there is no list).
// clang-format off
#define SENDFAX_PDE_FIELDS(FIELD, OUTLET, OWN_FIELD)                                                                          \
    /* The host's callback; plugin/ sets it at construction and drops it when the panel is refused. */          \
    OWN_FIELD(std::shared_ptr<PDEPluginCallback>, pdePluginCallbackObject)                                             \
    /* The panel's localized title; plugin/ looks it up once (panelName). */                                       \
    OWN_FIELD(std::optional<std::string>, thePDEName)                                                                  \
    /* The output popup; output/ builds its two items and follows the person's pick. */                           \
    OUTLET(NSPopUpButton, outputPopup)                                                                             \
    /* Add; destinations/ enables it while a number (and its verify copy) is typed; output/ disables it. */       \
    OUTLET(NSButton, addButton)                                                                                    \
    /* Opens the address-book picker; output/ enables it for fax. */                                              \
    OUTLET(NSButton, addressBookButton)                                                                            \
    /* Deletes the selected destination; output/ and destinations/ enable it for fax with destinations, */       \
    /* destinations/ disables it whenever the list ends empty. */                                                 \
    OUTLET(NSButton, deleteButton)                                                                                 \
    /* The fax-number field; destinations/ filters what is typed, settings/ fills it on restore (via updateUI). */ \
    OUTLET(NSTextField, textBox)                                                                                   \
    /* The destination table, bound to _numArrayCtrl; output/ enables it for fax. */                              \
    OUTLET(NSTableView, tabelView)                                                                                 \
    /* The panel's view; destinations/ resizes it for dial restriction. */                                        \
    OUTLET(NSView, custompdeView)                                                                                  \
    /* The destination records on screen (copy 1 above); destinations/ adds, empties and refills them. */         \
    OUTLET(NSArrayController, _numArrayCtrl)                                                                       \
    /* Caption of the output popup; output/ writes it. */                                                         \
    OUTLET(NSTextField, outputTitle)                                                                               \
    /* Caption of the number field; output/ writes and dims it. */                                                \
    OUTLET(NSTextField, inputNumberTitle)                                                                          \
    /* Caption of the destination table; output/ writes and dims it. */                                           \
    OUTLET(NSTextField, destinationTitle)                                                                          \
    /* The dial-restriction check box; destinations/ sets it from the record, output/ enables it for fax. */      \
    OUTLET(NSButton, dialstrictButton)                                                                             \
    /* The verify field (the number typed twice); destinations/ shows, hides, filters and fills it. */            \
    OUTLET(NSTextField, dialStrictEditCtrl)                                                                        \
    /* Caption of the verify field; output/ writes and dims it, destinations/ shows and hides it. */              \
    OUTLET(NSTextField, dailaStrictTitle)                                                                          \
    /* The verify field's last accepted text; destinations/ writes it. */                                         \
    FIELD(std::optional<std::string>, dialStrictfilterString)                                                      \
    /* The chosen output: 0 printer, 1 fax, -1 none marked; output/ writes it from picks and the PPD. */          \
    FIELD(std::int32_t, outputBin)                                                                                 \
    /* The number to show and save; settings/ writes it on restore and save, checks/ before the print gate. */    \
    FIELD(std::optional<std::string>, inputString)                                                                 \
    /* Whether the popup's items were built; output/ sets it once the popup exists, settings/ clears it in */    \
    /* setDefaults. */                                                                                             \
    FIELD(bool, popupInited)                                                                                       \
    /* The number field's last accepted text; destinations/ writes it as a person types, settings/ on restore. */ \
    FIELD(std::optional<std::string>, filterString)                                                                \
    /* Working list of names (copy 2 above); settings/ and checks/ write it, plugin/ drops it on hide. */         \
    FIELD(std::optional<std::vector<std::string>>, anArrayName)                                                    \
    /* Working list of numbers (copy 2 above); settings/ and checks/ write it, plugin/ drops it on hide. */       \
    FIELD(std::optional<std::vector<std::string>>, anArrayFax)                                                     \
    /* Whether the host answers PPD-choice changes; plugin/ sets it at construction. */                           \
    OWN_FIELD(bool, useConstraintHandling)                                                                             \
    /* The host's PPD (borrowed, never closed here); plugin/ sets it at construction. */                          \
    FIELD(ppd_file_t*, ppd)                                                                                        \
    /* The PPD's QVOutput option (inside ppd); plugin/ sets it at construction. */                                \
    FIELD(ppd_option_t*, outputOptions)                                                                            \
    /* The paper bits (paperFlagSizeError, paperFlagA3Model, paperFlagA3SizeError); checks/ writes them. */       \
    FIELD(std::int16_t, paperFlag)                                                                                 \
    /* Whether the panel is on screen; plugin/ sets it in willShow and clears it in shouldHide. */                \
    FIELD(bool, isOpenVal)                                                                                         \
    /* The address-book picker's controller; destinations/ makes it when the picker first opens. */               \
    FIELD(std::shared_ptr<AddressPanelController>, addressPanelController)                                         \
    /* The blank-free number effectiveNumber accepted last; destinations/ writes it and clears it once added. */  \
    OWN_FIELD(std::optional<std::string>, mstrAddressFaxNum)
// clang-format on

class SendFaxPDE : public PDEPanel {
public:
    SendFaxPDE();
    ~SendFaxPDE() override;
    std::string className() const override { return "SendFaxPDE"; }
    /// Its names: the actions of its controls and notifications, every row of SENDFAX_PDE_FIELDS as a field (and
    /// each OUTLET row as an outlet), and the answers kAnswerA3InkModel, kAnswerPaperFaxable and kAnswerFaxablePaper.
    static const NSClassNames& classNames();
    const NSClassNames& names() const override { return classNames(); }

    /// Constructs a panel for the host callback `callback`: no panel (empty) when the callback is absent, lacks
    /// willChangePPDOptionKeyValue:ppdChoice:, gives no PPD, or the PPD has no option "QVOutput".
    static std::shared_ptr<SendFaxPDE> initWithCallback(const std::shared_ptr<PDEPluginCallback>& callback);

    // ---- Host protocol (plugin/) ----
    std::shared_ptr<NSView> panelView() override;
    std::string panelName() override;
    std::string panelKind() override;
    std::vector<std::string> supportedPPDOptionKeys() override;
    void willShow() override;
    /// Drops the working lists (moves destinations between copies: see "Three copies of the destinations" above).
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
    /// Brings every control in line with the fields; puts the working lists on screen when both are set
    /// (moves destinations between copies: see "Three copies of the destinations" above).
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
    /// Empties the list on screen (moves destinations between copies: see "Three copies of the destinations" above).
    void setDefaultToDestination();
    /// Fills the list on screen from the working lists (moves destinations between copies: see "Three copies of the destinations" above).
    void setUpdateToDestination();
    void clickDialiSrictButton(const id& sender);
    void setToDialStrictButton();
    void pushAddressBoookButton(const id& sender);

    // ---- Fax job record, restore and defaults (settings/) ----
    bool saveValuesAndReturnError(std::shared_ptr<NSError>* error) override;
    /// Rebuilds the working lists from the list on screen, then writes the record (moves destinations between copies: see "Three copies of the destinations" above).
    void checkParenthesis();
    /// Writes the record's lists and count from the working lists (moves destinations between copies: see "Three copies of the destinations" above).
    void checkParenthesisOfFaxArray(const PMPrintSettings& settings);
    static std::string removeParenthesis(const std::string& number);
    void setDefaults();
    bool restoreValuesAndReturnError(std::shared_ptr<NSError>* error) override;
    void setTextField();
    /// Reads the record into the working lists (moves destinations between copies: see "Three copies of the destinations" above).
    void setToDestination();

    // ---- Model and paper checks, print gate, secure print (checks/) ----
    void getmodelVersion();
    void readPageSetup();
    void checkPageSizeChange(const std::shared_ptr<NSNotification>& notification);
    /// The print gate; counts the list on screen, else the working lists (moves destinations between copies: see "Three copies of the destinations" above).
    bool shouldPrint() override;
    void SecureStatus();
    /// The largest paper, in whole points (width, height), that this panel's model class can fax.
    std::pair<double, double> faxablePaperLimit() const;
    /// Shows the one alert that paperFlag calls for (the size error before the A3 size error); true when the
    /// paper cannot be faxed and an alert was shown, false (and nothing shown) when it can.
    bool alertForPaperBits();
    /// Whether the PPD offers fax only (the QVOutput default is exactly "FAX"); false without the option.
    bool faxOnlyPPD() const;

private:
    /// The tests' reference access to the FIELD and OUTLET rows by name (tests/support/SendFaxPDETestPeer.h).
    friend struct SendFaxPDETestPeer;

    // ---- Fields, in declaration order (generated from SENDFAX_PDE_FIELDS above) ----
#define SENDFAX_PDE_DECLARE_FIELD(type, name) type name{};
#define SENDFAX_PDE_DECLARE_OUTLET(type, name) std::shared_ptr<type> name;
    SENDFAX_PDE_FIELDS(SENDFAX_PDE_DECLARE_FIELD, SENDFAX_PDE_DECLARE_OUTLET, SENDFAX_PDE_DECLARE_FIELD)
#undef SENDFAX_PDE_DECLARE_FIELD
#undef SENDFAX_PDE_DECLARE_OUTLET
    /// Whether the stored numbers list the working lists came from held more than 50 (never read by name);
    /// settings/ writes it on restore, destinations/ alerts on it when filling the list, checks/ refuses on it.
    bool storedOverLimit = false;

    /// The number test of a fax save (settings/): true when inputString is a dialable number; otherwise one alert.
    bool passesNumberTest();
    /// Listens to the destination list on screen from the moment it is connected (destinations/).
    void watchDestinationList();
    /// The objects the interface resource built, kept while the panel lives.
    std::vector<id> nibObjects_;
    /// The listening to _numArrayCtrl; written by watchDestinationList, ends with the panel.
    NSObservation destinationListWatch_;
};
