// The platform models' own costs: reading every cell of a full destination table (50 rows, 2 columns), and one
// property change told to a number of observers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/NSArrayController.h"
#include "platform/NSView.h"

namespace {

/// A record of two string keys, as the destination list holds.
class Record : public NSObject {
public:
    explicit Record(int i) : name_("name " + std::to_string(i)), fax_("03-5555-" + std::to_string(1000 + i)) {}
    static const NSClassNames& classNames() {
        static const NSClassNames names = NSClassNamesOf<Record>(NSObject::classNames())
                                              .key("name", [](const Record& r) -> KVValue { return r.name_; })
                                              .key("fax", [](const Record& r) -> KVValue { return r.fax_; });
        return names;
    }
    const NSClassNames& names() const override { return classNames(); }

private:
    std::string name_, fax_;
};

// Every cell of a table of 50 records, as a renderer reads when the rows were reset.
void BM_TableReadsEveryCell(benchmark::State& state) {
    auto controller = std::make_shared<NSArrayController>();
    for (int i = 0; i < 50; ++i) controller->addObject(std::make_shared<Record>(i));
    auto table = std::make_shared<NSTableView>();
    for (const char* key : {"name", "fax"}) {
        auto column = std::make_shared<NSTableColumn>(key);
        column->setValueKey(key);
        table->addTableColumn(column);
    }
    table->bindContent(controller);
    std::size_t characters = 0;
    for (auto _ : state) {
        for (std::size_t row = 0; row < table->numberOfRows(); ++row)
            for (std::size_t column = 0; column < 2; ++column) characters += table->cellText(row, column).size();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["cells"] = 100;
}
BENCHMARK(BM_TableReadsEveryCell);

// One setTitle told to state.range(0) observers.
void BM_PropertyChangeToObservers(benchmark::State& state) {
    NSButton button;
    long heard = 0;
    std::vector<NSObservation> tokens;
    for (long i = 0; i < state.range(0); ++i)
        tokens.push_back(button.observeChanges([&heard](const NSChange&) { ++heard; }));
    const std::string titles[2] = {"Add", "Add…"};
    int flip = 0;
    for (auto _ : state) {
        button.setTitle(titles[flip ^= 1]);
        benchmark::DoNotOptimize(heard);
    }
    if (heard != static_cast<long>(state.iterations()) * state.range(0)) state.SkipWithError("a change was lost");
}
BENCHMARK(BM_PropertyChangeToObservers)->Arg(0)->Arg(1)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
