// Tests of the platform layer's file access: only regular files are read (a FIFO, a device or a folder is
// refused at once), each kind of input within its limit or as a stream, and outputs replaced atomically,
// through symbolic links without replacing them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/FileAccess.h"
#include "support/FileText.h"
#include "support/RowNames.h"
#include "support/TempDir.h"

namespace {

/// One input the readers are given: how to make it in a fresh folder, and what reading it must give.
struct InputRow {
    const char* name;
    std::function<std::string(const TempDir&)> make;  ///< the path to read; empty: cannot be made here (skip)
    bool readable;
    std::string expected;  ///< the text when readable, else a part of the message
};

// GoogleTest finds this overload by the type's namespace and prints the row's name; without it a
// failure would show the row as raw bytes.
void PrintTo(const InputRow& row, std::ostream* out) { *out << row.name; }

// Makes the plain file that both tables of rows start from, and returns its path so that a row can
// link to it.
std::string makeRegular(const TempDir& dir) {
    dir.write("job.plist", "12345");
    return dir.path("job.plist");
}

// The table is built on first use, so it does not depend on the order in which the file's static
// objects are set up.
const std::vector<InputRow>& inputRows() {
    // Links are followed, so the kind of the target decides: a link to a file is read and a link
    // to a FIFO is refused. A FIFO without a writer is the telling case, because an ordinary open
    // for reading waits until a writer comes, and the test would hang instead of failing.
    static const std::vector<InputRow> rows = {
        {"regular file", makeRegular, true, "12345"},
        {"link to a regular file", [](const TempDir& d) { return d.makeLink("link", makeRegular(d)); }, true, "12345"},
        {"empty path", [](const TempDir&) { return std::string(); }, false, "(no file name)"},
        {"missing file", [](const TempDir& d) { return d.path("missing.plist"); }, false, "missing.plist"},
        {"folder", [](const TempDir& d) { return d.root(); }, false, "Is a directory"},
        {"FIFO without a writer", [](const TempDir& d) { return d.makeFifo("fifo"); }, false, "a FIFO"},
        {"link to a FIFO", [](const TempDir& d) { return d.makeLink("link", d.makeFifo("fifo")); }, false, "a FIFO"},
        {"character device", [](const TempDir& d) { return d.makeCharDevice("null"); }, false, "a device"},
    };
    return rows;
}

/// Rows over the inputs, each a test of its own named after its row.
class FileAccessInput : public ::testing::TestWithParam<InputRow> {
protected:
    /// Makes the row's input in the test's folder; skips the test when this machine cannot make it.
    std::string input() {
        std::string path = GetParam().make(dir_);
        // An empty path normally means that the input could not be made, but for one row it is the
        // input itself. That row is known by its name, so renaming it here or in the table alone
        // would make its test skip.
        if (path.empty() && std::string(GetParam().name) != "empty path") skipped_ = true;
        return path;
    }
    // input() returns a string, and GTEST_SKIP has to return from a void function. The flag lets
    // the test body do the skipping.
    bool skipped_ = false;
    // GoogleTest makes a new fixture object for each test, so no row sees files made by another.
    TempDir dir_;
};

TEST_P(FileAccessInput, WholeFileReadsOnlyRegularFiles) {
    const InputRow& row = GetParam();
    std::string path = input();
    if (skipped_) GTEST_SKIP() << row.name << " cannot be made here (only root can make a device node)";
    // The old content shows whether a refused read empties the text; a caller that overlooks the
    // false result must not go on with stale data.
    std::string text = "left over";
    std::string error;
    bool ok = FileAccess::readWholeFile(path, FileAccess::kSettingsLimit, text, error);
    EXPECT_EQ(ok, row.readable) << "got " << (ok ? "read" : "refused: " + error);
    if (row.readable) {
        EXPECT_EQ(text, row.expected);
    } else {
        EXPECT_EQ(text, "") << "got text from a refused file";
        EXPECT_NE(error.find(row.expected), std::string::npos)
            << "got \"" << error << "\", expected it to say \"" << row.expected << "\"";
        // Finding an empty string always succeeds, so this check would prove nothing for the empty
        // path, whose message says "(no file name)" instead.
        if (!path.empty()) {
            EXPECT_NE(error.find(path), std::string::npos) << "got \"" << error << "\", expected it to name " << path;
        }
    }
}

// The stream must refuse the same inputs as the whole-file reader, with the same words, already at
// open and before a byte is asked for.
TEST_P(FileAccessInput, StreamOpensOnlyRegularFiles) {
    const InputRow& row = GetParam();
    std::string path = input();
    if (skipped_) GTEST_SKIP() << row.name << " cannot be made here (only root can make a device node)";
    FileAccess::InputStream in;
    std::string error;
    bool ok = in.open(path, error);
    EXPECT_EQ(ok, row.readable) << "got " << (ok ? "opened" : "refused: " + error);
    if (!row.readable) {
        EXPECT_NE(error.find(row.expected), std::string::npos)
            << "got \"" << error << "\", expected it to say \"" << row.expected << "\"";
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, FileAccessInput, ::testing::ValuesIn(inputRows()), RowNameOf());

// The limit is inclusive: 11 bytes are refused under a limit of 10 and read under a limit of 11.
TEST(FileAccessRead, FilesOverTheirKindsLimitAreRefused) {
    TempDir dir;
    dir.write("big", std::string(11, 'x'));
    std::string text, error;
    EXPECT_FALSE(FileAccess::readWholeFile(dir.path("big"), 10, text, error))
        << "got 11 bytes read under a limit of 10";
    EXPECT_NE(error.find("too large"), std::string::npos) << "got \"" << error << "\"";
    EXPECT_TRUE(FileAccess::readWholeFile(dir.path("big"), 11, text, error)) << error;
    EXPECT_EQ(text.size(), 11u);
}

// An end of line closes a line and does not open another, so "\n\n" gives two empty lines and not
// three, and a last line without an end still counts. A line longer than maxLength is not handed
// out in part: reading stops with an error, and the lines before it stay valid.
TEST(FileAccessRead, StreamGivesLinesAndBytes) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t maxLength;
        std::vector<std::string> lines;
        bool error;  ///< reading ends with an error (a line too long)
    };
    const std::string longLine(70000, 'a');  // longer than one read of the stream
    const std::vector<Row> rows = {
        {"lines with ends", "one\ntwo\n", 100, {"one", "two"}, false},
        {"last line without an end", "one\ntwo", 100, {"one", "two"}, false},
        {"empty lines", "\n\n", 100, {"", ""}, false},
        {"empty file", "", 100, {}, false},
        {"line across reads", longLine + "\nz\n", 80000, {longLine, "z"}, false},
        {"line over the limit", "short\n" + longLine + "\n", 1000, {"short"}, true},
        {"endless line over the limit", longLine, 1000, {}, true},
    };
    for (const auto& row : rows) {
        TempDir dir;
        dir.write("in", row.text);
        FileAccess::InputStream in;
        std::string error;
        ASSERT_TRUE(in.open(dir.path("in"), error)) << error;
        std::vector<std::string> lines;
        // readLine returns false at the end of the file as well as on an error. The error text,
        // checked below, is what tells them apart.
        for (std::string line; in.readLine(line, row.maxLength, error);) lines.push_back(line);
        EXPECT_EQ(lines, row.lines) << row.name;
        EXPECT_EQ(!error.empty(), row.error) << row.name << ": got error \"" << error << "\"";
        if (!row.error) {
            char rest = 0;
            // Lines and bytes are read from one position, so after the last line a plain read must
            // find the end. This is not asked after an error, where the rest of the long line may
            // still be unread.
            EXPECT_EQ(in.read(&rest, 1, error), 0) << row.name << ": got bytes left after the last line";
        }
    }
}

TEST(FileAccessRead, StreamReadsInPieces) {
    TempDir dir;
    dir.write("in", "abcdefg");
    FileAccess::InputStream in;
    std::string error;
    ASSERT_TRUE(in.open(dir.path("in"), error)) << error;
    std::string got;
    // Smaller than the file on purpose: seven bytes need at least three reads, and the last full
    // round brings fewer than three bytes.
    char buffer[3];
    // Only the n bytes just read are appended, since the rest of the buffer still holds the
    // previous piece. The loop also stops on a negative result, so the empty error is checked
    // afterwards.
    for (long n; (n = in.read(buffer, sizeof buffer, error)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    EXPECT_EQ(got, "abcdefg");
    EXPECT_EQ(error, "");
}

/// One place a file is written to: how to make it, what must stand there afterwards.
struct OutputRow {
    const char* name;
    /// Makes the target in the folder and returns the path to write to; empty: cannot be made here (skip).
    std::function<std::string(const TempDir&)> make;
    bool written;
    std::string check;  ///< the name in the folder whose kind is checked afterwards
    std::string kind;   ///< fileKind of `check` afterwards
    std::string data;   ///< when written: the name in the folder that must hold the new data
};

void PrintTo(const OutputRow& row, std::ostream* out) { *out << row.name; }

// When the path is a link, the data goes to the file at the end of the chain and the link stays a
// link. Writing to second, which leads through first to job.plist, must leave first a link. A
// dangling link has its target created. A link to itself must be refused and not followed for
// ever.
const std::vector<OutputRow>& outputRows() {
    static const std::vector<OutputRow> rows = {
        {"new file", [](const TempDir& d) { return d.path("new.plist"); }, true, "new.plist", "file", "new.plist"},
        {"existing file", [](const TempDir& d) { return makeRegular(d); }, true, "job.plist", "file", "job.plist"},
        {"link to a file", [](const TempDir& d) { return d.makeLink("link", makeRegular(d)); }, true, "link", "link",
         "job.plist"},
        {"relative link in a chain",
         [](const TempDir& d) {
             // The returned path is not used, because the links here hold bare names, which are
             // resolved from the folder the link is in.
             makeRegular(d);
             d.makeLink("first", "job.plist");
             return d.makeLink("second", "first");
         },
         true, "first", "link", "job.plist"},
        {"dangling link", [](const TempDir& d) { return d.makeLink("link", "made.plist"); }, true, "link", "link",
         "made.plist"},
        {"FIFO", [](const TempDir& d) { return d.makeFifo("fifo"); }, false, "fifo", "fifo", ""},
        {"link to a FIFO", [](const TempDir& d) { return d.makeLink("link", d.makeFifo("fifo")); }, false, "fifo",
         "fifo", ""},
        {"folder",
         [](const TempDir& d) {
             d.write("sub/keep", "");
             return d.path("sub");
         },
         false, "sub", "folder", ""},
        {"character device", [](const TempDir& d) { return d.makeCharDevice("null"); }, false, "null", "char device",
         ""},
        {"link loop", [](const TempDir& d) { return d.makeLink("loop", "loop"); }, false, "loop", "link", ""},
    };
    return rows;
}

class FileAccessOutput : public ::testing::TestWithParam<OutputRow> {};

TEST_P(FileAccessOutput, RegularFilesAndLinkTargetsAreReplacedAtomically) {
    const OutputRow& row = GetParam();
    TempDir dir;
    std::string path = row.make(dir);
    if (path.empty()) GTEST_SKIP() << row.name << " cannot be made here (only root can make a device node)";
    // Taken after the row has made its target, so a later difference can come only from the write.
    auto before = dir.entries();
    std::string error;
    bool ok = FileAccess::writeFileAtomically(path, "new data", error);
    EXPECT_EQ(ok, row.written) << "got " << (ok ? "written" : "refused: " + error);
    // Checked for refused rows too: the FIFO, folder or device must still be there as it was, not
    // replaced by a file.
    EXPECT_EQ(fileKind(dir.path(row.check)), row.kind) << "got this kind of " << row.check << " afterwards";
    if (row.written) {
        EXPECT_EQ(fileText(dir.path(row.data)), "new data");
    } else {
        EXPECT_NE(error.find(path), std::string::npos) << "got \"" << error << "\", expected it to name " << path;
        auto after = dir.entries();
        // A folder is listed in no fixed order, so both lists are sorted before they are compared.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << "the folder changed";
    }
    // Looked for after success and refusal alike, since the temporary file must be renamed or
    // removed on both paths.
    for (const auto& entry : dir.entries())
        EXPECT_EQ(entry.find(".tmp-"), std::string::npos) << "temporary file " << entry << " left";
}

INSTANTIATE_TEST_SUITE_P(Outputs, FileAccessOutput, ::testing::ValuesIn(outputRows()), RowNameOf());

// An atomic write puts a new file in the place of the old one, so the old mode has to be carried
// over by hand. Writing through a link shows that the mode comes from the target and not from the
// link.
TEST(FileAccessWrite, ReplacedFileKeepsItsPermissions) {
    TempDir dir;
    std::string path = makeRegular(dir);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    std::string link = dir.makeLink("link", path);
    std::string error;
    ASSERT_TRUE(FileAccess::writeFileAtomically(link, "new", error)) << error;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the bits for the file type and keeps the permissions with the set-id and
    // sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "got mode " << std::oct << (info.st_mode & 07777) << ", expected 640";
}

// A rename is atomic only within one file system, so the temporary file belongs beside the target
// and not beside the link. The folder with the link must hold nothing else afterwards.
TEST(FileAccessWrite, LinkTargetInAnotherFolderIsWrittenThere) {
    TempDir links, targets;
    targets.write("job.plist", "old");
    std::string link = links.makeLink("link", targets.path("job.plist"));
    std::string error;
    ASSERT_TRUE(FileAccess::writeFileAtomically(link, "new", error)) << error;
    EXPECT_EQ(fileText(targets.path("job.plist")), "new");
    EXPECT_EQ(fileKind(link), "link");
    EXPECT_EQ(links.entries(), std::vector<std::string>{"link"}) << "got something more than the link in its folder";
}

}  // namespace
