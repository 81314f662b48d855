// The host callback that the panel talks to: the printer's PPD, the job's print settings and page format, the
// PPD-choice requests answered by the host's mode, and the panel's resize notice.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/HostLineWriter.h"
#include "host/HostPPD.h"
#include "platform/PDEPlugIn.h"
#include "platform/PMPageFormat.h"
#include "platform/PMPrintSettings.h"

class NSView;
class NSWindow;

/// How the host answers willChangePPDOptionKeyValue:ppdChoice:.
enum class HostChoiceMode {
    Accept,  ///< always yes (the choice is marked when the PPD has it)
    Refuse,  ///< always no, nothing marked
    PPD,     ///< yes unless the choice is unknown or conflicts with another marked choice (UIConstraints)
};

/// Which operations the host offers besides ppdFile and panelViewDidResize.
struct HostCapabilities {
    bool printSettings = true;
    bool pageFormat = true;
    bool constraintHandling = true;
};

class PrintDialogHost : public PDEPluginCallback {
public:
    /// A host over `ppd` (borrowed; absent gives no PPD) with the job's `settings` (absent: empty settings are
    /// made). Host event lines go to `out` when given.
    PrintDialogHost(HostPPD* ppd, PMPrintSettings settings, HostCapabilities capabilities, HostLineWriter* out);
    std::string className() const override { return "PrintDialogHost"; }

    ppd_file_t* ppdFile() override;
    /// The job's print settings, or empty when the host was started without them.
    PMPrintSettings printSettings() override;
    /// The job's page format, or empty when the host was started without one.
    PMPageFormat pageFormat() override;
    /// Answers by the current mode; a refusal leaves the earlier marking and writes a "refused" host line.
    bool willChangePPDOptionKeyValue(const std::string& option, const std::string& choice) override;
    /// Lays the dialog window out around the panel view and writes a "resize" host line.
    void panelViewDidResize() override;

    void setChoiceMode(HostChoiceMode mode) { mode_ = mode; }
    HostChoiceMode choiceMode() const { return mode_; }

    /// The host's own print settings and page format, whatever the panel is offered; never empty.
    const PMPrintSettings& jobSettings() const { return settings_; }
    const PMPageFormat& jobPageFormat() const { return pageFormat_; }

    /// Marks PageSize `name` in the PPD and makes the job's paper that size with that PPD name. False (nothing
    /// changed) when there is no PPD or the PPD has no such page size.
    bool setPaperFromPPD(const std::string& name);
    /// Makes the job's paper `width` x `height` points with an optional PPD name; the PPD is not touched.
    void setPaper(double width, double height, std::optional<std::string> ppdName);
    /// The person's paper choice: setPaperFromPPD, then the paper-change notification is posted. False (nothing
    /// changed, nothing posted) when the PPD has no such page size.
    bool choosePaper(const std::string& name);

    /// The dialog window that shows the panel view (held weakly; empty for none).
    void setDialogWindow(const std::shared_ptr<NSWindow>& window) { window_ = window; }

private:
    HostPPD* ppd_;
    PMPrintSettings settings_;
    PMPageFormat pageFormat_;
    HostCapabilities capabilities_;
    HostLineWriter* out_;
    HostChoiceMode mode_ = HostChoiceMode::PPD;
    std::weak_ptr<NSWindow> window_;
};
