// Fake print-dialog hosts and the recording presenter used by the panel's tests.
#include "FakeHost.h"

#include <cups/ppd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/NSWindow.h"
#include "platform/PPDChoiceMarking.h"

// Provides a print-dialog host that runs on a real PPD file and a presenter that answers alerts
// without a person. The host writes the PPD text to a temporary file, opens it, and keeps both
// until it is destroyed; choices submitted by a panel are recorded and then marked in that PPD
// according to choiceMode. The HostWithout functions take one selector away from the complete set.
// ScopedPresenter puts the recorder into the shared application, where alerts and modal windows
// reach it.
std::vector<SEL> allHostSelectors() {
    return {kPDESelPPDFile, kPDESelPrintSettings, kPDESelPageFormat, kPDESelWillChangePPDOption,
            kPDESelPanelViewDidResize};
}

FakeHost::FakeHost(const std::string& ppdText, std::vector<SEL> answers, bool markDefaults)
    : settings(std::make_shared<PMPrintSettingsObject>()),
      pageFormatValue(std::make_shared<PMPageFormatObject>(std::make_shared<PMPaperObject>(612, 792, "Letter"))) {
    // Done before the early returns, so a host without a PPD still answers its selectors.
    for (const auto& sel : answers) registerCapability(sel);
    if (ppdText.empty()) return;
    char path[] = "/tmp/sf-test-XXXXXX.ppd";
    // The 4 is the length of ".ppd", which mkstemps leaves alone while it fills in the X
    // characters before it.
    int fd = mkstemps(path, 4);
    if (fd < 0) return;
    FILE* f = fdopen(fd, "w");
    std::fputs(ppdText.c_str(), f);
    std::fclose(f);
    // Stored before the file is parsed, so the destructor removes it even when the PPD cannot be
    // opened.
    ppdPath_ = path;
    ppd_ = ppdOpenFile(path);
    if (ppd_ && markDefaults) ppdMarkDefaults(ppd_);
}

FakeHost::~FakeHost() {
    if (ppd_) ppdClose(ppd_);
    if (!ppdPath_.empty()) unlink(ppdPath_.c_str());
}

bool FakeHost::willChangePPDOptionKeyValue(const std::string& option, const std::string& choice) {
    // Recorded before the mode is looked at, so tests also see the choices that were refused.
    submittedChoices.emplace_back(option, choice);
    if (choiceMode == ChoiceMode::Refuse || !ppd_) return false;
    if (choiceMode == ChoiceMode::Accept) {
        // Marks without regard to constraints and answers yes whatever the marking gave.
        PPDMarkChoice(ppd_, option, choice);
        return true;
    }
    const PPDMarkResult marked = PPDMarkChoiceUnderConstraints(ppd_, option, choice);
    // Both an option or choice the PPD does not know and one its constraints forbid are answered
    // with no.
    return marked.known && !marked.refused;
}

void FakeHost::setPaper(double width, double height, std::optional<std::string> name) {
    // A new object replaces the old one, so a page format handed out earlier keeps its size.
    pageFormatValue =
        std::make_shared<PMPageFormatObject>(std::make_shared<PMPaperObject>(width, height, std::move(name)));
}

std::string FakeHost::markedChoice(const std::string& option) const {
    if (!ppd_) return "";
    ppd_choice_t* c = ppdFindMarkedChoice(ppd_, option.c_str());
    return c ? c->choice : "";
}

static std::vector<SEL> allBut(const SEL& missing) {
    std::vector<SEL> out;
    for (const auto& s : allHostSelectors())
        if (s != missing) out.push_back(s);
    return out;
}

std::shared_ptr<FakeHost> HostThatMarksNoDefaults(const std::string& ppdText) {
    return std::make_shared<FakeHost>(ppdText, allHostSelectors(), false);
}
std::shared_ptr<FakeHost> HostWithoutChangeOperation(const std::string& ppdText) {
    return std::make_shared<FakeHost>(ppdText, allBut(kPDESelWillChangePPDOption));
}
std::shared_ptr<FakeHost> HostWithoutPrintSettings(const std::string& ppdText) {
    auto host = std::make_shared<FakeHost>(ppdText, allBut(kPDESelPrintSettings));
    // The value goes as well as the selector, so a caller that asks without checking the selector
    // gets nothing either.
    host->settings = nullptr;
    return host;
}
std::shared_ptr<FakeHost> HostWithoutPageFormat(const std::string& ppdText) {
    auto host = std::make_shared<FakeHost>(ppdText, allBut(kPDESelPageFormat));
    host->pageFormatValue = nullptr;
    return host;
}

int RecordingPresenter::runCriticalAlert(const NSAlertShown& alert) {
    alerts.push_back({alert.title, alert.message, alert.defaultButton, alert.keys});
    return NSAlertDefaultReturn;
}

std::vector<std::string> RecordingPresenter::keyTexts() const {
    std::vector<std::string> out;
    for (const auto& a : alerts) out.push_back(a.keys ? a.keys->main + "/" + a.keys->sub : "?/?");
    return out;
}

void RecordingPresenter::runModal(const std::shared_ptr<NSWindow>& window) {
    if (onModal) onModal(window);
    // The window is closed only while it is still the modal one, so a hook that has ended the
    // session itself causes no second close. The test of window keeps a null window from matching
    // when no session runs.
    if (NSApplication::sharedApplication().modalWindow() == window && window) window->close();
}

ScopedPresenter::ScopedPresenter() : presenter_(std::make_shared<RecordingPresenter>()) {
    NSApplication::sharedApplication().setPresenter(presenter_);
}
ScopedPresenter::~ScopedPresenter() { NSApplication::sharedApplication().setPresenter(nullptr); }
