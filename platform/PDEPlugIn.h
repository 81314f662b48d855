// The print-dialog extension protocol: the host callback that a panel may ask, the panel operations that the
// host calls, and the plug-in entry class that makes panels.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NSObject.h"
#include "platform/PMPageFormat.h"
#include "platform/PMPrintSettings.h"

struct ppd_file_s;
using ppd_file_t = ppd_file_s;
class NSBundle;
class NSView;

/// The type under which the print dialog asks for the panels of its Print dialog.
inline const char* const kPrintDialogPDEType = "BDB091F4-E57F-11D3-B5CC-0050E4603277";

/// The selectors of the host callback, for respondsToSelector.
inline const char* const kPDESelPPDFile = "ppdFile";
inline const char* const kPDESelPrintSettings = "printSettings";
inline const char* const kPDESelPageFormat = "pageFormat";
inline const char* const kPDESelWillChangePPDOption = "willChangePPDOptionKeyValue:ppdChoice:";
inline const char* const kPDESelPanelViewDidResize = "panelViewDidResize";

/// The host's callback object. A host declares what it answers with registerCapability (respondsToSelector);
/// a caller asks before using an operation. The defaults answer nothing.
class PDEPluginCallback : public NSObject {
public:
    ~PDEPluginCallback() override;  ///< defined in the platform library: one vtable for host and bundle
    std::string className() const override { return "PDEPluginCallback"; }
    /// The printer's PPD record, owned by the host, or nullptr.
    virtual ppd_file_t* ppdFile() { return nullptr; }
    /// The job's print settings, or empty.
    virtual PMPrintSettings printSettings() { return nullptr; }
    /// The job's page format, or empty.
    virtual PMPageFormat pageFormat() { return nullptr; }
    /// YES when the host accepted and marked `choice` of `option` in its PPD record; NO when nothing changed.
    virtual bool willChangePPDOptionKeyValue(const std::string& option, const std::string& choice) {
        (void)option;
        (void)choice;
        return false;
    }
    /// The dialog lays itself out again around the panel view's new size.
    virtual void panelViewDidResize() {}
};

/// The platform's error object; panels never fill it, hosts pass a place for it.
struct NSError {
    std::string domain;
    long code = 0;
};

/// A panel of a print dialog, as the host drives it.
class PDEPanel : public NSObject {
public:
    ~PDEPanel() override;  ///< defined in the platform library: one vtable for host and bundle
    std::string className() const override { return "PDEPanel"; }
    virtual std::shared_ptr<NSView> panelView() = 0;
    virtual std::string panelName() = 0;
    virtual std::string panelKind() = 0;
    virtual std::vector<std::string> supportedPPDOptionKeys() = 0;
    virtual void willShow() = 0;
    virtual bool shouldHide() = 0;
    /// `option` absent when the host names none.
    virtual void PPDOptionKeyValueDidChange(const std::optional<std::string>& option, const std::string& choice) = 0;
    virtual std::map<std::string, std::string> summaryInfo() = 0;
    virtual bool restoreValuesAndReturnError(std::shared_ptr<NSError>* error) = 0;
    virtual bool saveValuesAndReturnError(std::shared_ptr<NSError>* error) = 0;
    virtual bool shouldPrint() = 0;
    /// Teardown of a collecting host, in place of destruction.
    virtual void finalize() = 0;
};

/// The list of panels a plug-in answers: a list (possibly empty), or no list at all (nullopt).
using PDEPanelList = std::optional<std::vector<std::shared_ptr<PDEPanel>>>;

/// The principal class of a print-dialog extension bundle.
class PDEPlugIn : public NSObject {
public:
    ~PDEPlugIn() override;  ///< defined in the platform library: one vtable for host and bundle
    std::string className() const override { return "PDEPlugIn"; }
    virtual bool initWithBundle(const std::shared_ptr<NSBundle>& bundle) = 0;
    virtual PDEPanelList PDEPanelsForType(const std::string& type, const id& hostInfo) = 0;
};
