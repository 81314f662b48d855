// Helpers for the number-entry, destination-list and dial-restriction tests: a shown panel with fax output
// chosen and its number controls usable, records and alert expectations.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeHost.h"
#include "PanelFixture.h"
#include "destinations/NumController.h"

/// A shown panel on `host` (a complete host on the default test PPD when absent) on which a person picked the
/// fax item and the host took it, so the fax controls are as the output popup leaves them for a fax job.
ShownPanel makeFaxPanel(std::shared_ptr<FakeHost> host = nullptr);

/// A new destination record holding `name` and `fax`.
std::shared_ptr<NumController> makeRecord(const std::string& name, const std::string& fax);

/// The name listOf gives an object of the list that is not a destination record.
inline const char* const kNotARecord = "<not a record>";
/// The destination list as (name, fax) pairs in list order; empty without a list.
std::vector<std::pair<std::string, std::string>> listOf(const SendFaxPDE& panel);

/// An alert as a person reads it: the localized title and message of a key pair.
struct ExpectedAlert {
    std::string mainKey;
    std::string subKey;
};
/// "title / message" of each recorded alert, for comparison with expectedTexts.
std::vector<std::string> recordedTexts(const RecordingPresenter& presenter);
/// "title / message" of each key pair, looked up as the panel looks them up.
std::vector<std::string> expectedTexts(const std::vector<ExpectedAlert>& alerts);
