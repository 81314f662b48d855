// The host callback: PPD, print settings, page format, PPD-choice answers and resize notices for the panel.
#include "host/HostCallback.h"

#include "platform/NSNotificationCenter.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"

namespace {
HostJSON frameJSON(const NSRect& r) { return HostJSON::array({r.origin.x, r.origin.y, r.size.width, r.size.height}); }
}  // namespace

// Null settings are replaced by an empty object here, which is why jobSettings() always has
// something to give. The first paper is the PPD's marked page size; without a PPD or such a
// marking the page format stays as its own constructor made it.
PrintDialogHost::PrintDialogHost(HostPPD* ppd, PMPrintSettings settings, HostCapabilities capabilities,
                                 HostLineWriter* out)
    : ppd_(ppd),
      settings_(settings ? std::move(settings) : std::make_shared<PMPrintSettingsObject>()),
      pageFormat_(std::make_shared<PMPageFormatObject>()),
      capabilities_(capabilities),
      out_(out) {
    // These two are offered whatever the capabilities say. The flags that withhold the next two
    // also make printSettings() and pageFormat() return null, so what is announced and what is
    // answered must change together.
    registerCapability(kPDESelPPDFile);
    registerCapability(kPDESelPanelViewDidResize);
    if (capabilities_.printSettings) registerCapability(kPDESelPrintSettings);
    if (capabilities_.pageFormat) registerCapability(kPDESelPageFormat);
    if (capabilities_.constraintHandling) registerCapability(kPDESelWillChangePPDOption);
    if (ppd_) {
        if (auto size = ppd_->markedPageSize()) setPaper(size->width, size->length, size->name);
    }
}

ppd_file_t* PrintDialogHost::ppdFile() { return ppd_ ? ppd_->ppd() : nullptr; }

PMPrintSettings PrintDialogHost::printSettings() { return capabilities_.printSettings ? settings_ : nullptr; }

PMPageFormat PrintDialogHost::pageFormat() { return capabilities_.pageFormat ? pageFormat_ : nullptr; }

bool PrintDialogHost::willChangePPDOptionKeyValue(const std::string& option, const std::string& choice) {
    HostJSON refused;
    refused["host"] = "refused";
    refused["option"] = option;
    refused["choice"] = choice;
    // Accept says yes even without a PPD or for a choice the PPD lacks, because the result of
    // marking is not looked at and constraints are not asked.
    if (mode_ == HostChoiceMode::Accept) {
        if (ppd_) ppd_->mark(option, choice);
        return true;
    }
    // Without a PPD the PPD mode has nothing to check against, so it refuses too; in Refuse mode
    // the reason is "host refuses" whether or not there is a PPD.
    if (mode_ == HostChoiceMode::Refuse || !ppd_) {
        refused["reason"] = mode_ == HostChoiceMode::Refuse ? "host refuses" : "no PPD";
        if (out_) out_->line(refused);
        return false;
    }
    // This call both tests and marks, so the final return has nothing left to mark.
    HostMarkResult marked = ppd_->markUnderConstraints(option, choice);
    if (!marked.known) {
        refused["reason"] = "no such choice";
        if (out_) out_->line(refused);
        return false;
    }
    if (marked.refused) {
        refused["reason"] = "conflict";
        if (marked.conflict) {
            refused["conflict"] = {{"option", marked.conflict->option}, {"choice", marked.conflict->choice}};
        }
        if (out_) out_->line(refused);
        return false;
    }
    return true;
}

void PrintDialogHost::panelViewDidResize() {
    auto window = window_.lock();
    auto view = window ? window->contentView() : nullptr;
    HostJSON line;
    line["host"] = "resize";
    if (view) {
        NSRect frame = view->frame();
        NSRect outer = window->frame();
        // Only the size is taken over: a window at (100, 200) whose panel view is now 400 by 300
        // becomes (100, 200, 400, 300), while the line reports the view's own frame.
        outer.size = frame.size;
        window->setFrame(outer);
        line["frame"] = frameJSON(frame);
    } else {
        line["frame"] = nullptr;
    }
    if (out_) out_->line(line);
}

bool PrintDialogHost::setPaperFromPPD(const std::string& name) {
    if (!ppd_) return false;
    // The lookup comes before any change, so an unknown name leaves both the marking and the paper
    // alone. The mark then skips the choice mode and the constraint check that a panel's request
    // goes through.
    auto size = ppd_->pageSize(name);
    if (!size) return false;
    ppd_->mark("PageSize", size->name);
    setPaper(size->width, size->length, size->name);
    return true;
}

bool PrintDialogHost::choosePaper(const std::string& name) {
    if (!setPaperFromPPD(name)) return false;
    // Posted last, so that an observer reading the PPD or the page format already finds the new
    // size.
    NSNotificationCenter::defaultCenter().postNotificationName(kPMPrintDestinationPaperDidChangeNotification, nullptr);
    return true;
}

void PrintDialogHost::setPaper(double width, double height, std::optional<std::string> ppdName) {
    pageFormat_->setPaper(std::make_shared<PMPaperObject>(width, height, std::move(ppdName)));
}
