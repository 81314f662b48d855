// The address book on large files: a 5,000-card export with a 6 KB photo on every card (about 40 MB) and one
// card with 20,000 labelled numbers, each loaded through the address book's module, with the peak memory of a
// load measured in a child process of its own; and a keystroke in the picker's search field over 5,000 people.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "HostRunner.h"
#include "platform/ABPeoplePickerView.h"
#include "platform/AddressBook.h"

namespace {

constexpr int kPhotoCards = 5000;
constexpr std::size_t kPhotoBytes = 6 * 1024;
constexpr int kLabelledNumbers = 20000;

/// Base64 text of `bytes` bytes of a made-up photo, folded as exporters fold it (74 characters, a blank before each
/// continuation).
std::string foldedPhoto(std::size_t bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t length = (bytes + 2) / 3 * 4;
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        if (i > 0 && i % 74 == 0) out += "\r\n ";
        out += alphabet[(i * 7 + i / 3) % 64];
    }
    return out;
}

/// A 3.0 export of `cards` people, each with two numbers and a photo; written once per process.
const std::string& photoExport() {
    static const std::string path = [] {
        std::string file = writeTempFile("", ".vcf");
        std::ofstream out(file, std::ios::binary);
        const std::string photo = foldedPhoto(kPhotoBytes);
        for (int i = 0; i < kPhotoCards; ++i) {
            out << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person" << i << ";Given" << i << ";;;\r\nFN:Given" << i << " Person"
                << i << "\r\nORG:Company " << i % 97 << "\r\nTEL;TYPE=WORK,FAX:+49 30 555" << i
                << "\r\nTEL;TYPE=CELL:0170 555 " << i << "\r\nEMAIL;TYPE=INTERNET:person" << i
                << "@example.invalid\r\nPHOTO;ENCODING=b;TYPE=JPEG:" << photo << "\r\nEND:VCARD\r\n";
        }
        return file;
    }();
    return path;
}

/// One card with `kLabelledNumbers` numbers, each in an item group with a custom label.
const std::string& labelledNumbersCard() {
    static const std::string path = [] {
        std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Many;Numbers;;;\r\n";
        for (int i = 0; i < kLabelledNumbers; ++i) {
            const std::string item = "item" + std::to_string(i);
            text += item + ".TEL:555 010 " + std::to_string(i) + "\r\n" + item + ".X-ABLabel:line " +
                    std::to_string(i) + "\r\n";
        }
        text += "END:VCARD\r\n";
        return writeTempFile(text, ".vcf");
    }();
    return path;
}

/// The peak resident memory (MiB) of a child process that loads `path` once; -1 when it cannot be measured.
double peakMegabytesOfOneLoad(const std::string& path, std::size_t expectedPeople) {
    const pid_t pid = fork();
    if (pid == 0) {
        auto book = ABAddressBook::addressBookWithContentsOfFile(path);
        _exit(book->people().size() == expectedPeople ? 0 : 1);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void loadBook(benchmark::State& state, const std::string& path, std::size_t expectedPeople) {
    const double peak = peakMegabytesOfOneLoad(path, expectedPeople);
    if (peak < 0) {
        state.SkipWithError("the child process did not read every card");
        return;
    }
    for (auto _ : state) {
        auto book = ABAddressBook::addressBookWithContentsOfFile(path);
        if (book->people().size() != expectedPeople) {
            state.SkipWithError(("read " + std::to_string(book->people().size()) + " people").c_str());
            return;
        }
        benchmark::DoNotOptimize(book);
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    state.counters["file_MB"] = static_cast<double>(in.tellg()) / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak;
}

// 5,000 cards with 6 KB photos: the goal is under 0.5 s and under 100 MB at the peak.
void BM_LoadExportWith5000Photos(benchmark::State& state) { loadBook(state, photoExport(), kPhotoCards); }
BENCHMARK(BM_LoadExportWith5000Photos)->Unit(benchmark::kMillisecond)->Iterations(5);

// One card with 20,000 labelled numbers: milliseconds, not seconds.
void BM_LoadCardWith20000LabelledNumbers(benchmark::State& state) { loadBook(state, labelledNumbersCard(), 1); }
BENCHMARK(BM_LoadCardWith20000LabelledNumbers)->Unit(benchmark::kMillisecond)->Iterations(5);

// A keystroke in the search field of a picker listing the 5,000 people (sorted and folded once when it opened).
void BM_SearchKeystrokeOver5000People(benchmark::State& state) {
    ABAddressBook::setSharedAddressBook(ABAddressBook::addressBookWithContentsOfFile(photoExport()));
    ABPeoplePickerView picker;
    picker.displayedPeople();
    const std::string texts[] = {"pers", "person4", "given12", "compa"};
    std::size_t round = 0;
    for (auto _ : state) {
        if (!picker.userSetSearchString(texts[round++ % 4])) state.SkipWithError("the picker takes no typing");
        benchmark::DoNotOptimize(picker.displayedPeople());
    }
    ABAddressBook::setSharedAddressBook(nullptr);
}
BENCHMARK(BM_SearchKeystrokeOver5000People)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
