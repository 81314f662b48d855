// Fake print-dialog hosts for the panel's tests, named by how they misbehave, and a presenter that records alerts.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/NSApplication.h"
#include "platform/PDEPlugIn.h"
#include "platform/PMPageFormat.h"
#include "platform/PMPrintSettings.h"

/// Every selector a complete host answers.
std::vector<SEL> allHostSelectors();

/// A complete host over a PPD given as text: marks the defaults, keeps print settings and a page format, and
/// answers willChangePPDOptionKeyValue:ppdChoice: by the PPD's constraints (or always yes / always no).
class FakeHost : public PDEPluginCallback {
public:
    enum class ChoiceMode { ByConstraints, Accept, Refuse };

    /// A host on `ppdText` (empty: no PPD) answering exactly the selectors in `answers`; the PPD's defaults are
    /// marked unless `markDefaults` is false.
    explicit FakeHost(const std::string& ppdText = "", std::vector<SEL> answers = allHostSelectors(),
                      bool markDefaults = true);
    ~FakeHost() override;
    std::string className() const override { return "FakeHost"; }

    ppd_file_t* ppdFile() override { return ppd_; }
    PMPrintSettings printSettings() override {
        ++printSettingsCalls;
        return settings;
    }
    PMPageFormat pageFormat() override {
        ++pageFormatCalls;
        return pageFormatValue;
    }
    bool willChangePPDOptionKeyValue(const std::string& option, const std::string& choice) override;
    void panelViewDidResize() override { ++resizeCount; }

    /// Sets the job's paper to `width` x `height` points with an optional PPD name.
    void setPaper(double width, double height, std::optional<std::string> name = std::nullopt);
    /// The keyword of the marked choice of `option`, "" when none.
    std::string markedChoice(const std::string& option) const;

    PMPrintSettings settings;
    PMPageFormat pageFormatValue;
    ChoiceMode choiceMode = ChoiceMode::ByConstraints;
    std::vector<std::pair<std::string, std::string>> submittedChoices;
    int resizeCount = 0;
    int printSettingsCalls = 0;
    int pageFormatCalls = 0;

private:
    ppd_file_t* ppd_ = nullptr;
    std::string ppdPath_;
};

/// A host that opens the PPD without marking its defaults, so nothing is marked until a choice is asked for.
std::shared_ptr<FakeHost> HostThatMarksNoDefaults(const std::string& ppdText);
/// Hosts that lack one operation.
std::shared_ptr<FakeHost> HostWithoutChangeOperation(const std::string& ppdText);
std::shared_ptr<FakeHost> HostWithoutPrintSettings(const std::string& ppdText);
std::shared_ptr<FakeHost> HostWithoutPageFormat(const std::string& ppdText);

/// One alert as a person saw it, with the localization keys it was raised with (absent when none were named).
struct RecordedAlert {
    std::string title;
    std::string message;
    std::string button;
    std::optional<NSAlertKeys> keys;
};

/// Records every alert (answered with its default button) and runs modal windows through `onModal`, closing
/// the window afterwards if the hook left it open.
class RecordingPresenter : public NSApplicationPresenter {
public:
    int runCriticalAlert(const NSAlertShown& alert) override;
    void runModal(const std::shared_ptr<NSWindow>& window) override;
    /// "MAIN/SUB" per recorded alert, in order ("?/?" for an alert raised without keys).
    std::vector<std::string> keyTexts() const;

    std::vector<RecordedAlert> alerts;
    std::function<void(const std::shared_ptr<NSWindow>&)> onModal;
};

/// Installs a new RecordingPresenter for the lifetime of the object and removes it afterwards.
class ScopedPresenter {
public:
    ScopedPresenter();
    ~ScopedPresenter();
    RecordingPresenter& operator*() { return *presenter_; }
    RecordingPresenter* operator->() { return presenter_.get(); }
    std::shared_ptr<RecordingPresenter> get() { return presenter_; }

private:
    std::shared_ptr<RecordingPresenter> presenter_;
};
