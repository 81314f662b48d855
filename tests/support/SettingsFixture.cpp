// Helpers for the fax job record's tests.
#include "SettingsFixture.h"

#include "DestinationHelpers.h"

#include <sstream>

#include "destinations/NumController.h"
#include "platform/NSArrayController.h"
#include "platform/NSWindow.h"
#include "plugin/SendFaxPDE.h"

// Supports tests of stored print settings and of the panel's destination list. The overridden
// setValue refuses one key before the base class sees it, and passes the others on. The describe
// functions turn stored values into text that tests can compare, with describe doing the
// formatting for the other two.
OSStatus SettingsRefusingKey::setValue(const std::string& key, const PMValue& value, bool locked) {
    if (key == refused_) return kPMWriteFailed;
    return PMPrintSettingsObject::setValue(key, value, locked);
}

std::string describe(const std::optional<PMValue>& value) {
    if (!value) return "absent";
    std::ostringstream out;
    if (const auto* text = std::get_if<std::string>(&*value)) {
        out << '"' << *text << '"';
    } else if (const auto* other = std::get_if<PMOtherValue>(&*value)) {
        out << other->json();
    } else {
        // Whatever is neither text nor PMOtherValue must be a list here; std::get would throw for
        // another alternative.
        const auto& list = std::get<std::vector<std::string>>(*value);
        out << '[';
        // The comma goes before each item but the first, giving ["a","b"]; an empty list gives [].
        for (std::size_t i = 0; i < list.size(); ++i) out << (i ? "," : "") << '"' << list[i] << '"';
        out << ']';
    }
    return out.str();
}

std::map<std::string, std::string> describeAll(const PMPrintSettings& settings) {
    std::map<std::string, std::string> out;
    if (!settings) return out;
    for (const auto& [key, value] : settings->values()) out[key] = describe(value);
    return out;
}

std::string describeKey(const PMPrintSettings& settings, const std::string& key) {
    if (!settings) return "absent";
    std::optional<PMValue> value;
    // A failed read and a successful one without a value both end as "absent".
    if (PMPrintSettingsGetValue(settings, key, &value) != noErr) return "absent";
    return describe(value);
}

void addDestination(SendFaxPDE& panel, const std::string& name, const std::string& fax) {
    if (fieldsOf(panel)._numArrayCtrl) fieldsOf(panel)._numArrayCtrl->addObject(makeRecord(name, fax));
}

std::vector<std::string> listedDestinations(const SendFaxPDE& panel) {
    std::vector<std::string> out;
    // Entries that listOf marks as not a record are left out, so the result can be shorter than
    // the stored list.
    for (const auto& [name, fax] : listOf(panel))
        if (name != kNotARecord) out.push_back(name + "|" + fax);
    return out;
}
