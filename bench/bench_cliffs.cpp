// The no-cliff cases: work that must grow with its input and never faster. Each benchmark runs over a range of
// sizes up to the figure of interest and reports the fitted complexity: the `settings` command on a store of up
// to 100,000 keys, a typed and a pasted line of up to 10 MB, a keystroke in a field holding a restored number of up
// to 20 MB, the refusal of a PPD with more than 20,000 options, and `inspect` showing the 100,000 choices of an
// output option on one line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "DestinationHelpers.h"
#include "FakeHost.h"
#include "HostRunner.h"
#include "MadeText.h"
#include "PanelFixture.h"
#include "TestPPD.h"
#include "host/HostCommands.h"
#include "host/HostPPD.h"
#include "host/HostScript.h"
#include "platform/PMPrintSettings.h"
#include "settings/FaxRecordAccess.h"

namespace {

/// A stream buffer that keeps only the number of characters written to it.
class CountingBuffer : public std::streambuf {
public:
    std::size_t count = 0;

protected:
    int overflow(int c) override {
        ++count;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
};

/// Runs a whole `pdehost run` session in process on `script`, with `options` on top of the built-in defaults;
/// false when it does not end with exit status 0.
bool runSession(const std::string& script, const HostRunOptions& options, std::size_t* answered) {
    CountingBuffer outBuffer, errBuffer;
    std::ostream out(&outBuffer), err(&errBuffer);
    std::istringstream in(script);
    const int status = HostRunScript(options, in, out, err);
    if (answered) *answered = outBuffer.count;
    return status == 0;
}

// `settings` on a store of N keys, read from a settings file at the start of the session.
void BM_SettingsCommand(benchmark::State& state) {
    const auto keys = static_cast<std::size_t>(state.range(0));
    auto settings = std::make_shared<PMPrintSettingsObject>();
    for (std::size_t i = 0; i < keys; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "com.example.bench.key%07zu", i);
        settings->setValue(key, std::string("value ") + std::to_string(i), false);
    }
    const std::string path = writeTempFile("", ".plist");
    if (!PMPrintSettingsWriteFile(settings, path).ok) return state.SkipWithError("cannot write the settings file");
    HostRunOptions options = HostDefaultRunOptions();
    options.settingsPath = path;
    std::size_t answered = 0;
    for (auto _ : state) {
        if (!runSession("settings\n", options, &answered)) return state.SkipWithError("the session failed");
    }
    if (answered < keys * 10) state.SkipWithError("the answer does not hold every key");
    state.SetComplexityN(static_cast<benchmark::IterationCount>(keys));
}
BENCHMARK(BM_SettingsCommand)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

// A typed (one keystroke per character) or pasted line of N bytes in the number field of a fax panel.
void typedOrPasted(benchmark::State& state, const char* verb) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    const std::string script = std::string("open\nview\nshow\noutput 1\n") + verb + " number " + digits(bytes) + "\n";
    const HostRunOptions options = HostDefaultRunOptions();
    for (auto _ : state) {
        if (!runSession(script, options, nullptr)) return state.SkipWithError("the session failed");
    }
    state.SetComplexityN(static_cast<benchmark::IterationCount>(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
void BM_TypedLine(benchmark::State& state) { typedOrPasted(state, "type"); }
void BM_PastedLine(benchmark::State& state) { typedOrPasted(state, "paste"); }
BENCHMARK(BM_TypedLine)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_PastedLine)->RangeMultiplier(10)->Range(10000, 10000000)->Unit(benchmark::kMillisecond)->Complexity();

// One keystroke at the end of a number field that holds a restored number of N bytes (refused: too long).
void BM_KeystrokeInRestoredNumber(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0));
    ScopedPresenter presenter;
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    host->settings->setValue(kFaxKeyPresetFaxNum, digits(bytes), false);
    ShownPanel shown = makeFaxPanel(host);
    if (!shown.panel || !fieldsOf(shown.panel).textBox) return state.SkipWithError("no panel");
    auto field = fieldsOf(shown.panel).textBox;
    shown.panel->restoreValuesAndReturnError(nullptr);
    field->setStringValue(*fieldsOf(shown.panel).filterString);
    if (field->stringValue().size() != bytes) return state.SkipWithError("the field does not hold the number");
    for (auto _ : state) field->userReplaceCharacters(field->userSelection(), "5");
    if (field->stringValue().size() != bytes) state.SkipWithError("the keystroke changed the restored number");
    state.SetComplexityN(static_cast<benchmark::IterationCount>(bytes));
}
BENCHMARK(BM_KeystrokeInRestoredNumber)
    ->RangeMultiplier(10)
    ->Range(20000, 20000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Opening a PPD of N options in all (the test PPD's own and added ones of two choices each) as the host does;
// past 20,000 it is refused before libcups reads it.
void BM_OpenPPDWithOptions(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::size_t own = 0;
    const std::string plain = makeTestPPD();
    for (std::size_t at = plain.find("*OpenUI"); at != std::string::npos; at = plain.find("*OpenUI", at + 1)) ++own;
    TestPPDOptions ppd;
    for (std::size_t i = own; i < count; ++i) {
        const std::string name = "BenchOption" + std::to_string(i);
        ppd.extra += "*OpenUI *" + name + "/Bench: PickOne\n*Default" + name + ": A\n*" + name + " A/A: \"\"\n*" +
                     name + " B/B: \"\"\n*CloseUI: *" + name + "\n";
    }
    const std::string path = writeTempFile(makeTestPPD(ppd), ".ppd");
    bool opened = false;
    for (auto _ : state) {
        std::string error;
        auto open = HostPPD::open(path, &error);
        opened = open != nullptr;
        benchmark::DoNotOptimize(opened);
    }
    state.SetLabel(opened ? "opened" : "refused");
    state.SetComplexityN(static_cast<benchmark::IterationCount>(count));
}
BENCHMARK(BM_OpenPPDWithOptions)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(20001)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond);

// `pdehost inspect` on a PPD whose QVOutput has N choices: they are shown on one line of about 20 bytes each,
// written in pieces through the filter that escapes what pdehost shows.
void BM_InspectLongLine(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    TestPPDOptions ppd;
    for (std::size_t i = 2; i < count; ++i) ppd.outputChoices += " C" + std::to_string(i);
    const std::string path = writeTempFile(makeTestPPD(ppd), ".ppd");
    std::size_t shown = 0;
    for (auto _ : state) {
        CountingBuffer outBuffer, errBuffer;
        std::ostream out(&outBuffer), err(&errBuffer);
        std::istringstream in;
        if (HostMain({"inspect", "--ppd", path}, in, out, err) != 0) return state.SkipWithError("inspect failed");
        shown = outBuffer.count;
    }
    if (shown < count * 8) state.SkipWithError("the answer does not show every choice");
    state.SetComplexityN(static_cast<benchmark::IterationCount>(count));
}
BENCHMARK(BM_InspectLongLine)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
