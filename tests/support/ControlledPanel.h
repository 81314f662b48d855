// A panel on a fake host whose controls are made in code instead of loaded from the interface resource, so the
// output popup and the paper checks can be driven without the rest of the panel's construction.
#pragma once

#include <memory>

#include "FakeHost.h"
#include "plugin/SendFaxPDE.h"

struct ControlledPanel {
    /// A panel bound to `host`'s PPD (ppd, QVOutput, constraint handling as the host answers), outputBin read
    /// from the PPD's marking, with every control of the output popup and the fax controls connected, the popup
    /// built (initializePopup) and showing outputBin, and the fax controls set for it. Fails the current test
    /// when the PPD has no QVOutput.
    explicit ControlledPanel(std::shared_ptr<FakeHost> host);

    /// A person picks popup item `index`: the item is selected and the popup's action runs.
    void pick(long index);
    /// Puts `count` records into the destination list.
    void addRecords(int count);

    std::shared_ptr<FakeHost> host;
    std::shared_ptr<SendFaxPDE> panel;
};
