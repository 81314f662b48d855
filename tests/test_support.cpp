// The test support's own runner and reader, on which every end-to-end test relies: a program's exit status, its
// outputs kept apart or together, its input and environment, its time bound; a file read whole or refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "support/FileText.h"
#include "support/Process.h"
#include "support/RowNames.h"
#include "support/TempDir.h"

namespace {

// A row that leaves out `out` or `err` has an empty string there, so it demands that the stream
// stayed silent rather than skipping the check. The rows name their fields with designated
// initialisers, which C++ accepts only in declaration order, so moving a field here means
// reordering the rows.
struct ProcessRow {
    const char* name;
    std::vector<std::string> argv;
    ProcessOptions options;
    int seconds = 0;  ///< the time bound given to runProcess
    // An exit status as the program gave it, 127 if the program is not there, 128 plus the signal
    // number if a signal ended it, or -1 if it was killed at its time bound or there was no
    // program to run.
    int status;
    std::string out;
    std::string err;
};

class RunProcess : public ::testing::TestWithParam<ProcessRow> {};

TEST_P(RunProcess, EndsAsTheRowSays) {
    const ProcessRow& row = GetParam();
    const ProcessRun run = runProcess(row.argv, row.options, row.seconds);
    EXPECT_EQ(run.status, row.status) << "got status " << run.status << ", expected " << row.status
                                      << "; err: " << run.err;
    EXPECT_EQ(run.out, row.out) << "got out \"" << run.out << "\", expected \"" << row.out << "\"";
    EXPECT_EQ(run.err, row.err) << "got err \"" << run.err << "\", expected \"" << row.err << "\"";
}

// SIGTERM is 15, so the shell that signals itself must give 128 + 15 = 143. `${HOME-unset}` has no
// colon, so it prints "unset" only when HOME is absent; a HOME merely set to empty would fail the
// row. Rows without `seconds` pass 0 and still expect their normal ending, so 0 must not act as an
// immediate time-out.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunProcess,
    ::testing::Values(
        ProcessRow{.name = "exit status and both outputs apart",
                   .argv = {"sh", "-c", "echo out; echo err >&2; exit 3"},
                   .status = 3,
                   .out = "out\n",
                   .err = "err\n"},
        ProcessRow{.name = "errors into the output, in the order written",
                   .argv = {"sh", "-c", "echo a; echo b >&2; echo c"},
                   .options = {.errorsIntoOutput = true},
                   .status = 0,
                   .out = "a\nb\nc\n"},
        ProcessRow{.name = "input text on standard input",
                   .argv = {"cat"},
                   .options = {.input = "line one\nline two"},
                   .status = 0,
                   .out = "line one\nline two"},
        ProcessRow{.name = "no input reads an empty stream", .argv = {"wc", "-c"}, .status = 0, .out = "0\n"},
        ProcessRow{.name = "a variable set and one unset",
                   .argv = {"sh", "-c", "echo \"$SF_SET|${HOME-unset}\""},
                   .options = {.environment = {{"SF_SET", "given"}, {"HOME", std::nullopt}}},
                   .status = 0,
                   .out = "given|unset\n"},
        ProcessRow{.name = "outputs discarded",
                   .argv = {"sh", "-c", "echo out; echo err >&2"},
                   .options = {.discardOutput = true},
                   .status = 0},
        ProcessRow{.name = "a program that is not there", .argv = {"/nonexistent/program"}, .status = 127},
        ProcessRow{.name = "ended by a signal", .argv = {"sh", "-c", "kill -TERM $$"}, .status = 128 + 15},
        ProcessRow{.name = "killed at the end of its time", .argv = {"sleep", "30"}, .seconds = 1, .status = -1},
        ProcessRow{.name = "no program", .argv = {}, .status = -1}),
    RowNameOf{});

TEST(RunProcess, InputFileIsStandardInputAndStaysWhereItIs) {
    TempDir dir;
    dir.write("in.txt", "from the file\n");
    // Both kinds of input are given on purpose: the file has to win over the text.
    const ProcessRun run = runProcess({"cat"}, {.input = "not this", .inputPath = dir.path("in.txt")});
    EXPECT_EQ(run.out, "from the file\n");
    EXPECT_EQ(fileText(dir.path("in.txt")), "from the file\n") << "the caller's input file was changed or removed";
}

TEST(RunProcess, CountsTheChildsTimeAndMemory) {
    // The loop counts with shell arithmetic, so the CPU time is spent in the child itself and not
    // in programs it starts. The checks ask only for more than zero, as the amounts depend on the
    // machine.
    const ProcessRun run = runProcess({"sh", "-c", "i=0; while [ $i -lt 20000 ]; do i=$((i+1)); done"});
    ASSERT_EQ(run.status, 0);
    EXPECT_GT(run.cpuSeconds, 0.0) << "got no CPU time for a busy child";
    EXPECT_GT(run.peakResidentKiB, 0) << "got no resident memory for the child";
}

TEST(Process, RunsBesideTheCallerUntilWaitedFor) {
    Process talker({"sh", "-c", "echo started >&2; sleep 30"});
    ASSERT_GT(talker.pid(), 0);
    std::string said;
    // Polls at most 500 times with 10 ms between, about 5 seconds, and stops at the first output.
    // The child then sleeps for 30 seconds, so it is still running when its text is read.
    for (int i = 0; i < 500 && said.empty(); ++i) {
        said = talker.errorsSoFar();
        if (said.empty()) usleep(10000);
    }
    EXPECT_EQ(said, "started\n") << "got no error output while it runs";
    // One second is well short of the child's sleep, so this wait must end by killing it.
    // Afterwards pid() is -1, and a later wait without a bound repeats the same status.
    const ProcessRun first = talker.wait(1);
    EXPECT_EQ(first.status, -1) << "got status " << first.status << ", expected it killed at its time";
    EXPECT_EQ(talker.pid(), -1);
    EXPECT_EQ(talker.wait().status, -1) << "a second wait gave another answer";
}

TEST(Process, GoingKillsAProgramStillRunning) {
    // Declared outside the block because the number is needed after `sleeper` has been destroyed.
    pid_t pid = -1;
    {
        Process sleeper({"sleep", "30"});
        pid = sleeper.pid();
        // The check also protects the kill below, where 0 or -1 would address a group or many
        // processes instead of one.
        ASSERT_GT(pid, 0);
    }
    // Signal 0 delivers nothing and only tests whether the pid exists. A killed child that nobody
    // has reaped still exists, so the destructor must wait for it as well as kill it.
    EXPECT_NE(kill(pid, 0), 0) << "the program outlived its Process";
}

struct ReadRow {
    const char* name;
    const char* make;  ///< what is put at the path: "file", "empty", "folder", "fifo", "link", "missing"
    // nullopt means the read is refused, while an empty string means a file was read and held no
    // bytes.
    std::optional<std::string> text;
};

class ReadWholeFile : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadWholeFile, ReadsWhatTheRowSays) {
    const ReadRow& row = GetParam();
    TempDir dir;
    // The length is needed because of the NUL: without it the string would end after "a". The six
    // bytes are a, NUL, b, CR, LF and 0xff, and the rows repeat them with the same length.
    const std::string bytes("a\0b\r\n\xff", 6);
    const std::string path = dir.path("target");
    // As a std::string, the comparisons below look at the text and not at pointers. "missing"
    // matches none of them, so nothing is put at the path.
    const std::string kind = row.make;
    if (kind == "file") dir.write("target", bytes);
    if (kind == "empty") dir.write("target", "");
    if (kind == "folder") mkdir(path.c_str(), 0700);
    // Nothing ever writes to this FIFO, so a reader that opened it in the ordinary blocking way
    // would hang the test.
    if (kind == "fifo") dir.makeFifo("target");
    if (kind == "link") {
        dir.write("real", bytes);
        dir.makeLink("target", "real");
    }
    const std::optional<std::string> got = readWholeFile(path);
    // Shows sizes only, since the bytes include a NUL and others that print badly.
    const auto show = [](const std::optional<std::string>& t) {
        return t ? std::to_string(t->size()) + " bytes" : "nothing";
    };
    EXPECT_EQ(got, row.text) << "got " << show(got) << ", expected " << show(row.text);
    // fileText has no way to report a refusal, so it must give empty text both for an empty file
    // and for one that readWholeFile refuses.
    EXPECT_EQ(fileText(path), row.text.value_or("")) << "fileText differs from readWholeFile";
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadWholeFile,
                         ::testing::Values(ReadRow{"every byte of a file", "file", std::string("a\0b\r\n\xff", 6)},
                                           ReadRow{"an empty file is empty text", "empty", std::string()},
                                           ReadRow{"a link is followed", "link", std::string("a\0b\r\n\xff", 6)},
                                           ReadRow{"a folder is nothing", "folder", std::nullopt},
                                           ReadRow{"a FIFO is nothing and does not wait", "fifo", std::nullopt},
                                           ReadRow{"a missing file is nothing", "missing", std::nullopt}),
                         RowNameOf{});

TEST(ReadWholeFile, ReadsALargeFileWhole) {
    TempDir dir;
    std::string big;
    // Each line holds a different number, so a lost, repeated or swapped block changes the text.
    // The loop ends after the line "51851", at 300002 bytes.
    for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i) + "\n";
    dir.write("big", big);
    EXPECT_EQ(fileText(dir.path("big")), big) << "got a different text for a file larger than one read";
}

}  // namespace
