// A panel on a fake host whose controls are made in code instead of loaded from the interface resource, so the
// output popup and the paper checks can be driven without the rest of the panel's construction.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "FakeHost.h"
#include "plugin/SendFaxPDE.h"

struct ControlledPanel {
    /// A panel made by initWithCallback on `host` (outputBin, paper bits and the stored record read as the real
    /// construction reads them), with every control of the output popup and the fax controls made in code and
    /// connected by their outlets, the popup built (initializePopup) and showing outputBin, and the fax controls
    /// set for it. Fails the current test when the panel refuses the host.
    explicit ControlledPanel(std::shared_ptr<FakeHost> host);

    /// A person picks popup item `index`: the item is selected and the popup's action runs.
    void pick(long index);
    /// Puts `count` records into the destination list.
    void addRecords(int count);
    /// True when the panel asked for `label` to be drawn at least once and after every change of its text colour;
    /// false for a view this fixture did not make.
    bool drawnAfterColourChange(const std::shared_ptr<NSView>& label) const;

    std::shared_ptr<FakeHost> host;
    std::shared_ptr<SendFaxPDE> panel;

private:
    /// What a label's observer saw: a request to draw, and a colour change that no request has followed yet.
    struct Drawing {
        bool requested = false;
        bool colourWaiting = false;
    };
    std::map<const NSView*, std::shared_ptr<Drawing>> drawing_;
    std::vector<NSObservation> drawWatches_;
};
