// Helpers for the fax job record's tests: a print-settings store that refuses one key, a presenter that records
// each alert's localization keys, readable forms of stored values, and destination records put into a panel.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/NSApplication.h"
#include "platform/PMPrintSettings.h"

class SendFaxPDE;

/// Print settings whose every write of `refusedKey` fails with kPMWriteFailed and leaves the key as it was.
class SettingsRefusingKey : public PMPrintSettingsObject {
public:
    explicit SettingsRefusingKey(std::string refusedKey) : refused_(std::move(refusedKey)) {}
    OSStatus setValue(const std::string& key, const PMValue& value, bool locked) override;

private:
    std::string refused_;
};

/// Records the localization keys of every alert (answered with its default button) while it is installed.
class AlertKeyRecorder : public NSApplicationPresenter {
public:
    int runCriticalAlert(const std::string& title, const std::string& message, const std::string& button) override;
    int runCriticalAlertWithKeys(const std::optional<NSAlertKeys>& keys, const std::string& title,
                                 const std::string& message, const std::string& button) override;
    void runModal(const std::shared_ptr<NSWindow>& window) override;

    /// "MAIN/SUB" per alert, in order ("?/?" for an alert raised without keys).
    std::vector<std::string> alerts;
};

/// Installs a new AlertKeyRecorder for the object's lifetime.
class ScopedAlertKeys {
public:
    ScopedAlertKeys();
    ~ScopedAlertKeys();
    AlertKeyRecorder* operator->() { return recorder_.get(); }
    const std::vector<std::string>& alerts() const { return recorder_->alerts; }

private:
    std::shared_ptr<AlertKeyRecorder> recorder_;
};

/// A stored value as text: "absent", "\"text\"" or ["a","b"], for failure messages and table comparisons.
std::string describe(const std::optional<PMValue>& value);
/// Every key of `settings` with its value described; empty settings give an empty map.
std::map<std::string, std::string> describeAll(const PMPrintSettings& settings);
/// The value of `key` described ("absent" when nothing is stored or there are no settings).
std::string describeKey(const PMPrintSettings& settings, const std::string& key);

/// Appends a destination record (name, number) to the panel's destination list; no list does nothing.
void addDestination(SendFaxPDE& panel, const std::string& name, const std::string& fax);
/// The panel's destination list as "name|fax" per record, in stored order; empty without a list.
std::vector<std::string> listedDestinations(const SendFaxPDE& panel);
