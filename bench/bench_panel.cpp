// The panel's own work per operation, on a panel shown in a window over the default test PPD: a keystroke
// through the typing filter, an add into a list of 49, a save with 50 destinations, a restore of 50, and the
// construction of a panel (with its view) once the PPD is open.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "DestinationHelpers.h"
#include "FakeHost.h"
#include "PanelFixture.h"
#include "TestPPD.h"

namespace {

/// A fax number that no other call gives for a different `i`.
std::string numberFor(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "03-5555-%04d", i);
    return text;
}

/// Adds `count` destinations through the number field and the Add button; false when one was not taken.
bool addDestinations(SendFaxPDE& panel, int count) {
    for (int i = 0; i < count; ++i) {
        fieldsOf(panel).textBox->setStringValue(numberFor(i));
        panel.pushAddButton(fieldsOf(panel).addButton);
    }
    return listOf(panel).size() == static_cast<std::size_t>(count);
}

/// Fails the benchmark when an alert was raised: the measured path is the one that succeeds.
bool noAlerts(benchmark::State& state, ScopedPresenter& presenter) {
    const auto& alerts = presenter->alerts;
    if (alerts.empty()) return true;
    state.SkipWithError(("unexpected alert: " + alerts.front().title).c_str());
    return false;
}

// One person's keystroke over the last character of a ten-character number (the field keeps its length, so
// every iteration is the same edit through the filter).
void BM_KeystrokeThroughFilter(benchmark::State& state) {
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    if (!shown.panel) return state.SkipWithError("no panel");
    auto field = fieldsOf(shown.panel).textBox;
    pasteInto(field, "0355550100");
    const char* digits[] = {"1", "2"};
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(field->userReplaceCharacters(NSRange{9, 1}, digits[k ^= 1]));
    }
    if (field->stringValue().size() != 10) state.SkipWithError(("field holds " + field->stringValue()).c_str());
    noAlerts(state, presenter);
}
BENCHMARK(BM_KeystrokeThroughFilter);

// Add of a fiftieth destination; the fiftieth is taken out again outside the timing.
void BM_AddIntoListOf49(benchmark::State& state) {
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    if (!shown.panel) return state.SkipWithError("no panel");
    SendFaxPDE& panel = *shown.panel;
    if (!addDestinations(panel, 49)) return state.SkipWithError("the 49 destinations were not taken");
    const std::string fiftieth = numberFor(49);
    for (auto _ : state) {
        state.PauseTiming();
        fieldsOf(panel).textBox->setStringValue(fiftieth);
        state.ResumeTiming();
        panel.pushAddButton(fieldsOf(panel).addButton);
        state.PauseTiming();
        if (fieldsOf(panel)._numArrayCtrl->arrangedObjects().size() != 50) {
            state.SkipWithError("the fiftieth destination was not taken");
            break;
        }
        fieldsOf(panel)._numArrayCtrl->removeObjectAtArrangedObjectIndex(49);
        state.ResumeTiming();
    }
    noAlerts(state, presenter);
}
BENCHMARK(BM_AddIntoListOf49);

// The dialog's save of a panel holding 50 destinations.
void BM_SaveWith50(benchmark::State& state) {
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    if (!shown.panel) return state.SkipWithError("no panel");
    if (!addDestinations(*shown.panel, 50)) return state.SkipWithError("the 50 destinations were not taken");
    for (auto _ : state) {
        if (!shown.panel->saveValuesAndReturnError(nullptr)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    noAlerts(state, presenter);
}
BENCHMARK(BM_SaveWith50);

// The dialog's restore from print settings that hold a record of 50 destinations.
void BM_RestoreOf50(benchmark::State& state) {
    ScopedPresenter presenter;
    ShownPanel shown = makeFaxPanel();
    if (!shown.panel) return state.SkipWithError("no panel");
    if (!addDestinations(*shown.panel, 50) || !shown.panel->saveValuesAndReturnError(nullptr))
        return state.SkipWithError("the record of 50 was not written");
    for (auto _ : state) benchmark::DoNotOptimize(shown.panel->restoreValuesAndReturnError(nullptr));
    if (!fieldsOf(shown.panel).anArrayFax || fieldsOf(shown.panel).anArrayFax->size() != 50)
        state.SkipWithError("the restore did not bring back 50 numbers");
    noAlerts(state, presenter);
}
BENCHMARK(BM_RestoreOf50);

// A new panel for a host whose PPD is open and marked: construction and the load of its view.
void BM_PanelConstruction(benchmark::State& state) {
    useBuiltBundle();
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    for (auto _ : state) {
        auto panel = SendFaxPDE::initWithCallback(host);
        if (!panel || !panel->panelView()) {
            state.SkipWithError("the panel or its view was refused");
            break;
        }
        state.PauseTiming();
        panel->finalize();
        panel.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PanelConstruction);

}  // namespace

BENCHMARK_MAIN();
