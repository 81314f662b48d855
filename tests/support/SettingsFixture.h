// Helpers for the fax job record's tests: a print-settings store that refuses one key, readable forms of stored
// values, and destination records put into a panel.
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
