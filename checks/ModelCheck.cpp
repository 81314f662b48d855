// The model's paper abilities read from the PPD and the checks of the job's current paper: the paper bits of
// paperFlag and the alert on a paper change while the fax output is selected.
#include <cups/ppd.h>

#include <cmath>
#include <cstring>

#include "platform/NSException.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NSString.h"
#include "platform/PMPageFormat.h"
#include "plugin/SendFaxPDE.h"

namespace {

/// Largest paper each model class can fax, in whole points.
constexpr double kStandardMaxWidth = 612;
constexpr double kStandardMaxHeight = 1008;
constexpr double kA3MaxWidth = 842;
constexpr double kA3MaxHeight = 1224;
/// The model number of the A3 ink models.
constexpr int kA3InkModelNumber = 11;

/// Whether a size in points is over `limit` when cut to its integer part; a size that is not a finite number
/// is never faxable and counts as over.
bool overLimit(double points, double limit) {
    if (!std::isfinite(points)) return true;
    return std::trunc(points) > limit;
}

}  // namespace

/// Sets paperFlagA3Model when the PPD has an icon path containing "QVInk", model number 11 and a page size
/// "QvA3" or "A3.ShortGrain"; no PPD, or any of these missing (an icon attribute without a value included),
/// leaves a standard model.
void SendFaxPDE::getmodelVersion() {
    if (!ppd) return;
    ppd_attr_t* icon = ppdFindAttr(ppd, "APPrinterIconPath", nullptr);
    if (!icon || !icon->value) return;
    if (!std::strstr(icon->value, "QVInk")) return;
    if (ppd->model_number != kA3InkModelNumber) return;
    if (ppdPageSize(ppd, "QvA3") || ppdPageSize(ppd, "A3.ShortGrain"))
        paperFlag = static_cast<std::int16_t>(paperFlag | paperFlagA3Model);
}

/// Recomputes paperFlagSizeError and paperFlagA3SizeError from the job's current paper. Both stay clear when the
/// host gives no callback, print settings, page format, paper or size; absent print settings also end every
/// observation of the panel at the default centre.
void SendFaxPDE::readPageSetup() {
    paperFlag = static_cast<std::int16_t>(paperFlag & ~(paperFlagSizeError | paperFlagA3SizeError));

    if (!pdePluginCallbackObject || !pdePluginCallbackObject->respondsToSelector(kPDESelPrintSettings)) return;
    if (!pdePluginCallbackObject->printSettings()) {
        NSNotificationCenter::defaultCenter().removeObserver(this);
        return;
    }
    if (!pdePluginCallbackObject->respondsToSelector(kPDESelPageFormat)) return;
    PMPageFormat format = pdePluginCallbackObject->pageFormat();
    if (!format) return;

    PMPaper paper;
    if (PMGetPageFormatPaper(format, &paper) != noErr || !paper) return;
    double width = 0;
    double height = 0;
    if (PMPaperGetWidth(paper, &width) != noErr) return;
    if (PMPaperGetHeight(paper, &height) != noErr) return;

    if (paperFlag & paperFlagA3Model) {
        if (overLimit(width, kA3MaxWidth) || overLimit(height, kA3MaxHeight)) {
            paperFlag = static_cast<std::int16_t>(paperFlag | paperFlagA3SizeError);
            return;
        }
        std::string name;
        if (PMPaperGetPPDPaperName(paper, &name) != noErr || name.empty()) return;
        if (!NSStringContainsCaseInsensitive(name, "A3") && !NSStringContainsCaseInsensitive(name, "Tabloid")) return;
        if (NSStringContainsCaseInsensitive(name, "Fullbleed"))
            paperFlag = static_cast<std::int16_t>(paperFlag | paperFlagA3SizeError);
        return;
    }
    if (overLimit(width, kStandardMaxWidth) || overLimit(height, kStandardMaxHeight))
        paperFlag = static_cast<std::int16_t>(paperFlag | paperFlagSizeError);
}

/// The paper-change observer: re-checks the paper and alerts while the popup shows the fax item. An NSException
/// (or subclass) raised meanwhile ends every observation of the panel and is not passed on; any other exception
/// reaches the poster.
void SendFaxPDE::checkPageSizeChange(const std::shared_ptr<NSNotification>& notification) {
    (void)notification;
    try {
        readPageSetup();
        if (outputPopup && outputPopup->indexOfSelectedItem() == 1) alertForPaperBits();
    } catch (const NSException&) {
        NSNotificationCenter::defaultCenter().removeObserver(this);
    }
}

std::pair<double, double> SendFaxPDE::faxablePaperLimit() const {
    if (paperFlag & paperFlagA3Model) return {kA3MaxWidth, kA3MaxHeight};
    return {kStandardMaxWidth, kStandardMaxHeight};
}

bool SendFaxPDE::alertForPaperBits() {
    if (paperFlag & paperFlagSizeError) {
        alertKind("PaperSizeMainAlert", "PaperSizeAlert");
        return true;
    }
    if (paperFlag & paperFlagA3SizeError) {
        alertKind("PaperSizeMainAlert", "PaperSizeA3Alert");
        return true;
    }
    return false;
}
