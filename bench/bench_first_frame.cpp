// How long the Print dialog takes to its first frame next to a bare gtkmm window with the same widgets: each
// iteration starts the bare window and the program one after the other and times each until it says
// {"host":"first-frame"} (its window has painted once), wall clock from the fork; the ratio is taken per pair.
// The goal is at most 1.5 times the bare window; with the printer list of a print server of 2 and of 50 queues,
// at most 1.2 times, beside GTK's own print dialog on the same server. The servers are private schedulers
// (scripts/cups-sandbox) started for the run and stopped by their pids at its end. Needs a display: without
// DISPLAY the program runs itself again inside xvfb-run; every program draws in software (cairo, no GL) as the
// tests do.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/// Starts `argv` (argv[0] looked up on PATH) with its standard output on `out`, or with both outputs on /dev/null
/// when `out` is -1; the child's pid, -1 when none could be made.
pid_t start(const std::vector<std::string>& argv, int out) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (out < 0) {
        out = open("/dev/null", O_WRONLY);
        dup2(out, 2);
    }
    dup2(out, 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

/// Starts `argv`, waits for its first-frame line and returns the seconds it took; negative when it never said so.
double timeToFirstFrame(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    auto begin = std::chrono::steady_clock::now();
    pid_t pid = start(argv, pipeFds[1]);
    close(pipeFds[1]);
    std::string said;
    char buf[256];
    double seconds = -1;
    for (ssize_t n; pid > 0 && (n = read(pipeFds[0], buf, sizeof buf)) > 0;) {
        said.append(buf, static_cast<std::size_t>(n));
        if (said.find("first-frame") != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            break;
        }
    }
    close(pipeFds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return seconds;
}

/// The value at fraction `at` (0 to 1) of `values` once sorted; 0 for none.
double quantile(std::vector<double> values, double at) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(at * static_cast<double>(values.size() - 1) + 0.5)];
}

/// The one measuring loop: each iteration times the bare window and `argv` back to back, in turn first, so the
/// machine's load falls on both alike. The iteration time is `argv`'s; the counters are the medians of both and
/// of the paired ratios, with the ratios' quartiles as their spread.
void measure(benchmark::State& state, const std::vector<std::string>& argv) {
    std::vector<double> bare, program, ratios;
    for (auto _ : state) {
        const bool bareFirst = bare.size() % 2 == 0;
        double first = timeToFirstFrame(bareFirst ? std::vector<std::string>{SF_BENCH_BARE_WINDOW} : argv);
        double second = timeToFirstFrame(bareFirst ? argv : std::vector<std::string>{SF_BENCH_BARE_WINDOW});
        double bareSeconds = bareFirst ? first : second, seconds = bareFirst ? second : first;
        if (bareSeconds <= 0 || seconds <= 0) {
            state.SkipWithError(
                ("no first frame from " + (seconds <= 0 ? argv.front() : SF_BENCH_BARE_WINDOW)).c_str());
            return;
        }
        state.SetIterationTime(seconds);
        bare.push_back(bareSeconds);
        program.push_back(seconds);
        ratios.push_back(seconds / bareSeconds);
    }
    state.counters["ms"] = quantile(program, 0.5) * 1000;
    state.counters["bare_ms"] = quantile(bare, 0.5) * 1000;
    state.counters["ratio"] = quantile(ratios, 0.5);
    state.counters["ratio_q1"] = quantile(ratios, 0.25);
    state.counters["ratio_q3"] = quantile(ratios, 0.75);
}

/// Runs `argv` (no shell) and waits for it; its exit status, -1 when it could not run.
int runQuietly(const std::vector<std::string>& argv) {
    pid_t pid = start(argv, -1);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A private print server with `queues` queues: the sample fax printer "SendFax" and plain printers on the
/// refused printer's PPD. Stopped by the sandbox script (by its pid) when it goes.
class PrintServer {
public:
    explicit PrintServer(int queues) {
        char pattern[] = "/tmp/sf-bench-cups-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        const std::string script = std::string(SF_BENCH_SOURCE_DIR) + "/scripts/cups-sandbox";
        started_ = runQuietly({script, "start", dir_, "--backend", SF_BENCH_BACKEND, "--owner",
                               std::to_string(getpid())}) == 0;
        const std::string plain = std::string(SF_BENCH_SOURCE_DIR) + "/samples/NoFaxPrinter.ppd";
        for (int i = 1; started_ && i < queues; ++i)
            started_ =
                runQuietly({"lpadmin", "-h", socket(), "-p", "Plain" + std::to_string(i), "-E", "-v",
                            "sendfax:" + dir_ + "/outbox", "-P", plain, "-L", "Floor " + std::to_string(i)}) == 0;
        started_ = started_ && runQuietly({"lpadmin", "-h", socket(), "-d", "SendFax"}) == 0;
    }
    ~PrintServer() {
        if (dir_.empty()) return;
        runQuietly({std::string(SF_BENCH_SOURCE_DIR) + "/scripts/cups-sandbox", "stop", dir_});
        runQuietly({"rm", "-rf", dir_});
    }
    bool started() const { return started_; }
    std::string socket() const { return dir_ + "/cups.sock"; }

private:
    std::string dir_;
    bool started_ = false;
};

/// The servers of 2 and 50 queues, made on first use.
PrintServer& server(int queues) {
    static PrintServer two(2), fifty(50);
    return queues == 2 ? two : fifty;
}

/// Times `argv` with CUPS_SERVER at the server of `queues` queues.
void runOnServer(benchmark::State& state, int queues, const std::vector<std::string>& argv) {
    PrintServer& printers = server(queues);
    if (!printers.started()) {
        state.SkipWithError("the private print server did not start");
        return;
    }
    setenv("CUPS_SERVER", printers.socket().c_str(), 1);
    measure(state, argv);
    // The programs without a printer list ask no server.
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
}

void BM_FirstFrame_BareWindow(benchmark::State& state) { measure(state, {SF_BENCH_BARE_WINDOW}); }
void BM_FirstFrame_Dialog(benchmark::State& state) { measure(state, {SF_BENCH_DIALOG, "--first-frame"}); }
void BM_FirstFrame_DialogPrinters(benchmark::State& state) {
    runOnServer(state, static_cast<int>(state.range(0)), {SF_BENCH_DIALOG, "--first-frame"});
}
void BM_FirstFrame_GtkPrintDialog(benchmark::State& state) {
    runOnServer(state, static_cast<int>(state.range(0)), {SF_BENCH_GTK_PRINT_DIALOG});
}

BENCHMARK(BM_FirstFrame_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_FirstFrame_Dialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
/// The printer-list rows: one on each server, 21 pairs each, as the rows without a server.
void onBothServers(benchmark::internal::Benchmark* row) {
    row->ArgName("queues")->Arg(2)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
}
BENCHMARK(BM_FirstFrame_DialogPrinters)->Apply(onBothServers);
BENCHMARK(BM_FirstFrame_GtkPrintDialog)->Apply(onBothServers);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::vector<char*> again = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        for (int i = 0; i < argc; ++i) again.push_back(argv[i]);
        again.push_back(nullptr);
        execvp("xvfb-run", again.data());
        std::perror("bench_first_frame: xvfb-run");
        return 1;
    }
    setenv("GDK_BACKEND", "x11", 0);
    setenv("GSK_RENDERER", "cairo", 0);
    setenv("GDK_DEBUG", "gl-disable", 0);
    setenv("GTK_A11Y", "none", 0);
    // Only the printer-list figures ask a print server, and only the private ones.
    setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
