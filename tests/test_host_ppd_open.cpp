// Tests of the host's opening of a PPD: the quick count of its options that refuses, before libcups reads it, a PPD
// with more options than libcups reads in reasonable time, with a message naming the file.
#include <cups/file.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/HostPPD.h"
#include "support/HostRunner.h"
#include "support/TestPPD.h"

namespace {

/// The size of libcups's read blocks is not ours to know; the count reads 64 KiB at a time.
constexpr std::size_t kBlock = 65536;

/// A line of `length` bytes (line break included) that opens no option.
std::string filler(std::size_t length) { return "*%" + std::string(length - 3, 'x') + "\n"; }

/// Counts the options of `text` written to a file (gzip-compressed when `gzip` is true) with `limit`; checks that
/// the descriptor is back at the start of the file.
long countOf(const std::string& text, long limit, bool gzip = false) {
    const std::string path = writeTempFile("", gzip ? ".ppd.gz" : ".ppd");
    cups_file_t* out = cupsFileOpen(path.c_str(), gzip ? "w9" : "w");
    if (!out) return -2;
    cupsFileWrite(out, text.data(), text.size());
    cupsFileClose(out);
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return -2;
    const long count = HostPPDCountOptions(fd, limit);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 0) << "the descriptor is not back at the start";
    ::close(fd);
    return count;
}

/// 32 option lines, each after a filler line one byte longer than the last, so that the keyword falls at every
/// offset of the 16 bytes the count looks at together, with near misses between them.
std::string optionsAtEveryOffset() {
    std::string text;
    for (int i = 0; i < 32; ++i) {
        text += filler(4 + static_cast<std::size_t>(i)) + "*OpenUI *A" + std::to_string(i) + ": Boolean\n";
        text += "*OpenUX *B: Boolean\n*Openui *C\n*OpenU\n*CloseUI: *OpenUI\n";
    }
    return text;
}

struct CountRow {
    const char* name;
    std::string text;
    long limit;
    long expected;
};

TEST(HostPPDOptionCount, CountsTheLinesThatOpenAnOption) {
    const CountRow rows[] = {
        {"no option", "*PPD-Adobe: \"4.3\"\n*DefaultColorSpace: Gray\n", 100, 0},
        {"OpenUI and JCLOpenUI lines", "*OpenUI *A: PickOne\n*CloseUI: *A\n*JCLOpenUI *B: PickOne\n", 100, 2},
        {"CR, CRLF and a last line without a break", "*OpenUI *A: PickOne\r*OpenUI *B: Boolean\r\n*OpenUI *C", 100, 3},
        {"the word elsewhere in a line", "*% *OpenUI *A\n *OpenUI *B\n*Foo: \"*OpenUI\"\n*JCL*OpenUI\nOpenUI\n", 100,
         0},
        {"one byte into the file and into a line", "x*OpenUI *A\n\n.*OpenUI *B\n", 100, 0},
        {"a block that begins inside a line", filler(kBlock - 1) + "x*OpenUI *A: PickOne\n", 100, 0},
        {"a line break that ends one block", filler(kBlock) + "*OpenUI *A: PickOne\n", 100, 1},
        {"the keyword cut by the end of a block", filler(kBlock - 4) + "*Op" + "enUI *A: PickOne\n", 100, 1},
        {"the star cut off by the end of a block", filler(kBlock - 1) + "*" + "OpenUI *A: PickOne\n", 100, 1},
        {"JCL cut by the end of a block", filler(kBlock - 2) + "*J" + "CLOpenUI *A: PickOne\n", 100, 1},
        {"the count stops past the limit", "*OpenUI *A\n*OpenUI *B\n*OpenUI *C\n*OpenUI *D\n", 2, 3},
        {"exactly the limit", "*OpenUI *A\n*OpenUI *B\n", 2, 2},
        {"the keyword at every offset, near misses between", optionsAtEveryOffset(), 100, 32},
    };
    for (const auto& row : rows) EXPECT_EQ(countOf(row.text, row.limit), row.expected) << row.name;
}

TEST(HostPPDOptionCount, ReadsGzipAsLibcupsDoes) {
    EXPECT_EQ(countOf(filler(kBlock) + "*OpenUI *A: PickOne\n*JCLOpenUI *B: PickOne\n", 100, true), 2);
}

TEST(HostPPDOptionCount, TooManyOptionsAreRefusedNamingTheFile) {
    TestPPDOptions options;
    for (long i = 0; i <= kHostPPDMaximumOptions; ++i) {
        const std::string name = "Many" + std::to_string(i);
        options.extra += "*OpenUI *" + name + ": Boolean\n*CloseUI: *" + name + "\n";
    }
    const std::string path = writeTempFile(makeTestPPD(options), ".ppd");
    std::string error;
    EXPECT_EQ(HostPPD::open(path, &error), nullptr) << "a PPD of " << kHostPPDMaximumOptions + 1 << " options opened";
    EXPECT_NE(error.find(path), std::string::npos) << "got " << error << ", expected it to name " << path;
    EXPECT_NE(error.find(std::to_string(kHostPPDMaximumOptions)), std::string::npos)
        << "got " << error << ", expected it to name the limit";
}

TEST(HostPPDOptionCount, APPDWithinTheLimitOpens) {
    std::string error;
    EXPECT_NE(HostPPD::open(writeTempFile(makeTestPPD(), ".ppd"), &error), nullptr) << error;
}

}  // namespace
