// The session comparison: runs a whole scripted pdehost session and the two bare PPD programs side by side on
// each PPD, many paired runs, and reports the median CPU time (user + system) and peak memory of each, and the
// session's ratios to the bare programs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/Process.h"

namespace {

/// One measured child: CPU time in microseconds and peak resident memory in KiB.
struct Sample {
    double cpuMicros = 0;
    long maxRssKiB = 0;
};

struct Program {
    std::string label;
    std::vector<std::string> argv;
    std::vector<Sample> samples;
};

/// Runs `argv` with standard output and error sent to /dev/null; false (with a message) when it cannot be run or
/// does not exit with 0.
bool runOnce(const std::vector<std::string>& argv, Sample* sample) {
    const ProcessRun run = runProcess(argv, {.discardOutput = true});
    if (run.status != 0) {
        std::cerr << "session_compare: " << argv[0] << " failed (status " << run.status << ")\n";
        return false;
    }
    sample->cpuMicros = run.cpuSeconds * 1e6;
    sample->maxRssKiB = run.peakResidentKiB;
    return true;
}

template <typename T>
T median(std::vector<T> values) {
    if (values.empty()) return T{};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/// The session every run plays: the dialog opens the panel, the person picks fax and adds 50 destinations, the
/// dialog saves and prints.
std::string sessionScript() {
    std::string script = "open\nview\nshow\noutput 1\n";
    for (int i = 0; i < 50; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "03-5555-%04d", 100 + i);
        script += std::string("type number ") + number + "\nadd\n";
    }
    script += "save\nprint\n";
    return script;
}

int usage() {
    std::cerr << "usage: session_compare --pdehost FILE --bare-c FILE --bare-cxx FILE [--runs N] [--script FILE] "
                 "LABEL=PPD...\n       session_compare --print-script   (the session's script on standard output)\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pdehost, bareC, bareCxx, scriptPath = "/tmp/sendfax-bench-session.pdescript";
    int runs = 31;
    std::vector<std::pair<std::string, std::string>> ppds;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--print-script") {
            std::cout << sessionScript();
            return std::cout ? 0 : 1;
        } else if (arg == "--pdehost") {
            if (!value(&pdehost)) return usage();
        } else if (arg == "--bare-c") {
            if (!value(&bareC)) return usage();
        } else if (arg == "--bare-cxx") {
            if (!value(&bareCxx)) return usage();
        } else if (arg == "--script") {
            if (!value(&scriptPath)) return usage();
        } else if (arg == "--runs") {
            if (!value(&text)) return usage();
            runs = std::atoi(text.c_str());
            if (runs < 1) return usage();
        } else if (auto eq = arg.find('='); eq != std::string::npos && eq > 0) {
            ppds.emplace_back(arg.substr(0, eq), arg.substr(eq + 1));
        } else {
            return usage();
        }
    }
    if (pdehost.empty() || bareC.empty() || bareCxx.empty() || ppds.empty()) return usage();

    {
        std::ofstream script(scriptPath);
        script << sessionScript();
        if (!script) {
            std::cerr << "session_compare: cannot write " << scriptPath << "\n";
            return 1;
        }
    }

    std::printf("| PPD | program | CPU ms (median) | peak KiB (median) |\n|---|---|---|---|\n");
    std::vector<std::string> summary;
    for (const auto& [label, ppd] : ppds) {
        std::vector<Program> programs = {
            {"bare C", {bareC, ppd}, {}},
            {"bare C++", {bareCxx, ppd}, {}},
            {"session", {pdehost, "run", "--ppd", ppd, scriptPath}, {}},
        };
        // One run of each to warm the page cache, not counted.
        for (auto& p : programs) {
            Sample ignored;
            if (!runOnce(p.argv, &ignored)) return 1;
        }
        // Paired runs: each round runs every program once, the order turning from round to round.
        std::vector<double> ratioCxx, ratioC, ratioMemory;
        for (int r = 0; r < runs; ++r) {
            Sample got[3];
            for (int k = 0; k < 3; ++k) {
                const int which = (r + k) % 3;
                if (!runOnce(programs[which].argv, &got[which])) return 1;
                programs[which].samples.push_back(got[which]);
            }
            ratioC.push_back(got[2].cpuMicros / std::max(got[0].cpuMicros, 1.0));
            ratioCxx.push_back(got[2].cpuMicros / std::max(got[1].cpuMicros, 1.0));
            ratioMemory.push_back(static_cast<double>(got[2].maxRssKiB) / std::max(got[0].maxRssKiB, 1L));
        }
        for (const auto& p : programs) {
            std::vector<double> cpu;
            std::vector<long> rss;
            for (const auto& s : p.samples) {
                cpu.push_back(s.cpuMicros);
                rss.push_back(s.maxRssKiB);
            }
            std::printf("| %s | %s | %.2f | %ld |\n", label.c_str(), p.label.c_str(), median(cpu) / 1000.0,
                        median(rss));
        }
        char line[256];
        std::snprintf(line, sizeof line,
                      "%s: session CPU %.2fx the bare C++ program (%.2fx the bare C one), peak memory %.2fx the bare "
                      "C program; medians of %d paired runs",
                      label.c_str(), median(ratioCxx), median(ratioC), median(ratioMemory), runs);
        summary.push_back(line);
    }
    std::printf("\n");
    for (const auto& s : summary) std::printf("%s\n", s.c_str());
    return 0;
}
