// Fuzzes restore from arbitrary settings bytes (XML or binary property lists, read as the host reads a settings
// file): a fax panel restores from them, the person prints, the dialog saves. The list never exceeds 50, the
// settings written always parse with libplist's own reader, and a record the print gate lets pass keeps every
// invariant the printer driver checks. A record key the panel does not own (a foreign com.quorvel.print. key the
// file brought along) is the submission's to refuse, with its reason, so the judge looks at the panel's own keys.
#include <plist/plist.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "DestinationHelpers.h"
#include "FakeHost.h"
#include "FuzzSupport.h"
#include "PanelFixture.h"
#include "SendFaxPDETestPeer.h"
#include "TestPPD.h"
#include "platform/PMPrintSettings.h"
#include "record/RecordCheck.h"
#include "record/RecordKeys.h"

namespace {

/// The settings file the bytes are written to, one per process.
const std::string& settingsPath() {
    static const std::string path = fuzzScratchPath("restore") + ".plist";
    return path;
}

void checkWrittenSettings(const PMPrintSettings& settings) {
    const std::string xml = PMPrintSettingsToXML(settings);
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
    const bool dictionary = root && plist_get_node_type(root) == PLIST_DICT;
    const uint32_t keys = dictionary ? plist_dict_get_size(root) : 0;
    if (root) plist_free(root);
    FUZZ_CHECK(dictionary, "written settings libplist cannot read: " + shownText(xml.substr(0, 200)),
               "an XML property list with a dictionary");
    FUZZ_CHECK(keys == settings->values().size(), std::to_string(keys) + " keys read back",
               std::to_string(settings->values().size()));
}

/// The keys of the record the panel writes, as `settings` holds them: what the panel answers for.
PMPrintSettings panelRecordOf(const PMPrintSettings& settings) {
    auto own = std::make_shared<PMPrintSettingsObject>();
    for (const char* key :
         {kFaxKeyOutputMenu, kFaxKeyPrintFaxNum, kFaxKeyPresetFaxNum, kFaxKeyPresetFaxArray, kFaxKeyPrintFaxArray,
          kFaxKeyNameArray, kFaxKeyCount, kFaxKeyDialStrictCheckBox, kFaxKeyDialStrictFaxNum}) {
        if (auto found = settings->values().find(key); found != settings->values().end())
            own->setValue(key, found->second, false);
    }
    return own;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScopedPresenter presenter;
    presenter->alerts.clear();
    {
        std::ofstream file(settingsPath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    PMPrintSettings read;
    if (!PMPrintSettingsReadFile(settingsPath(), &read).ok || !read) return 0;

    auto host = std::make_shared<FakeHost>(makeTestPPD());
    for (const auto& [key, value] : read->values()) host->settings->setValue(key, value, false);
    ShownPanel shown = makeFaxPanel(host);
    FUZZ_CHECK(shown.panel, "no panel", "a panel on restored settings");
    SendFaxPDE& panel = *shown.panel;
    panel.restoreValuesAndReturnError(nullptr);

    const auto listed = listOf(panel).size();
    FUZZ_CHECK(listed <= 50, std::to_string(listed) + " destinations after restore", "at most 50");
    if (fieldsOf(panel).anArrayFax)
        FUZZ_CHECK(fieldsOf(panel).anArrayFax->size() <= 50,
                   std::to_string(fieldsOf(panel).anArrayFax->size()) + " working numbers", "at most 50");

    const bool saved = panel.saveValuesAndReturnError(nullptr);
    checkWrittenSettings(host->settings);
    // Restore keeps stored numbers as they are (what the panel wrote comes back exactly); the print gate refuses a
    // fax whose numbers or verify number could not have been taken, so every record it lets pass must come out whole.
    if (saved && panel.shouldPrint()) {
        checkWrittenSettings(host->settings);
        const auto record = jobrecord::readFaxJobRecord(panelRecordOf(host->settings));
        const auto broken = jobrecord::recordViolations(record);
        FUZZ_CHECK(broken.empty(), "a record the gate let pass that breaks: " + broken.front(), "no violation");
    }
    return 0;
}
