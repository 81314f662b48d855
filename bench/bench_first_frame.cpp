// How long the Print dialog takes to its first frame next to a bare gtkmm window with the same widgets: each
// iteration starts the program and times until it says {"host":"first-frame"} (its window has painted once),
// wall clock from the fork. The goal is at most 1.5 times the bare window. Needs a display: without DISPLAY the
// program runs itself again inside xvfb-run; both programs draw in software (cairo, no GL) as the tests do.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/// Starts `argv`, waits for its first-frame line and returns the seconds it took; negative when it never said so.
double timeToFirstFrame(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string said;
    char buf[256];
    double seconds = -1;
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) {
        said.append(buf, static_cast<std::size_t>(n));
        if (said.find("first-frame") != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return seconds;
}

void run(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        double seconds = timeToFirstFrame(argv);
        if (seconds < 0) {
            state.SkipWithError(("no first frame from " + argv.front()).c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_FirstFrame_BareWindow(benchmark::State& state) { run(state, {SF_BENCH_BARE_WINDOW}); }
void BM_FirstFrame_Dialog(benchmark::State& state) { run(state, {SF_BENCH_DIALOG, "--first-frame"}); }

BENCHMARK(BM_FirstFrame_BareWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
BENCHMARK(BM_FirstFrame_Dialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
