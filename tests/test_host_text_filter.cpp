// The escaping stream every pdehost line passes through: what reaches the terminal, line by line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "RowNames.h"
#include "host/HostTextFilter.h"

namespace {

struct EscapingRow {
    const char* name;
    std::vector<std::string> writes;  ///< pieces written one after another, each with one call
    std::string shown;                ///< what the target holds once the stream is gone
};

class HostEscapingStreamTest : public ::testing::TestWithParam<EscapingRow> {};

// The target is compared after the inner block has ended, because destroying the stream is what
// passes on a last line without a line feed. The target is declared outside, so it outlives the
// stream that writes to it.
TEST_P(HostEscapingStreamTest, ShowsEveryLineWithItsControlsEscaped) {
    const EscapingRow& row = GetParam();
    std::ostringstream target;
    {
        HostEscapingStream stream(target);
        for (const std::string& piece : row.writes) {
            // Chooses the way in by length: the pieces "o", "k", "\x1b", "\n" go through put one
            // at a time, while longer pieces take the string path. Both must give the same
            // escaping.
            if (piece.size() == 1)
                stream.put(piece[0]);  // one character: the buffer's overflow
            else
                stream << piece;
        }
    }
    EXPECT_EQ(target.str(), row.shown) << "got \"" << target.str() << "\", expected \"" << row.shown << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HostEscapingStreamTest,
    ::testing::Values(
        EscapingRow{"plain JSON line", {"{\"cmd\":\"add\",\"taken\":true}\n"}, "{\"cmd\":\"add\",\"taken\":true}\n"},
        EscapingRow{"escape starting a terminal title", {"a\x1b]0;owned\x07z\n"}, "a\\x1b]0;owned\\x07z\n"},
        EscapingRow{"DEL",
                    {"a\x7f"
                     "b\n"},
                    "a\\x7fb\n"},
        EscapingRow{"C1 control between ASCII",
                    {"a\xc2\x9b"
                     "b\n"},
                    "a\\u009bb\n"},
        EscapingRow{"letters beyond ASCII pass",
                    {"Stra\xc3\x9f"
                     "e\n"},
                    "Stra\xc3\x9f"
                    "e\n"},
        EscapingRow{"invalid UTF-8 byte",
                    {"a\xff"
                     "b\n"},
                    "a\\xffb\n"},
        EscapingRow{"tab and carriage return inside a line", {"a\tb\rc\n"}, "a\\x09b\\x0dc\n"},
        EscapingRow{"line written a character at a time", {"o", "k", "\x1b", "\n"}, "ok\\x1b\n"},
        EscapingRow{"escape split from its line feed", {"ab\x1b", "cd\nef\n"}, "ab\\x1bcd\nef\n"},
        EscapingRow{"several lines in one write, one plain",
                    {"plain\n\x1b[2J\nplain again\n"},
                    "plain\n\\x1b[2J\nplain again\n"},
        EscapingRow{"unended last line passed when the stream goes", {"done\n", "rest\x1b"}, "done\nrest\\x1b"},
        EscapingRow{"empty lines", {"\n\n"}, "\n\n"}),
    RowNameOf{});

// A line passes on as soon as its line feed is written, in whatever piece that comes, without a flush.
TEST(HostEscapingStream, ALineEndingAPiecePassesAtOnce) {
    struct Row {
        const char* name;
        std::vector<std::string> writes;
        std::string passed;  ///< what the target holds before any flush
    };
    const Row rows[] = {
        {"a piece ending in its line feed", {"one\n"}, "one\n"},
        {"a line feed alone after its line", {"one", "\n"}, "one\n"},
        {"two lines, the second ending the piece", {"one\ntwo\n"}, "one\ntwo\n"},
        {"a line and the start of the next", {"one\ntw"}, "one\n"},
    };
    // Each row gets its own target and stream, so text held back by one cannot show up in the
    // next.
    for (const Row& row : rows) {
        std::ostringstream target;
        HostEscapingStream stream(target);
        // Uses write even for a lone "\n", so this test covers block writes, not the path put
        // takes.
        for (const std::string& piece : row.writes)
            stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        // Compared while the stream still lives and before any flush. For "one\ntw" the target
        // must hold "one\n" alone, with "tw" still waiting in the stream.
        EXPECT_EQ(target.str(), row.passed)
            << row.name << ": got \"" << target.str() << "\", expected \"" << row.passed << "\"";
    }
}

// After the first flush "tw" must be held back, not lost: the next write adds "o\x1b\n", and the
// joined line arrives as "two\x1b" with its escape spelled out.
TEST(HostEscapingStream, FlushPassesCompleteLinesOnlyAndKeepsTheRest) {
    std::ostringstream target;
    HostEscapingStream stream(target);
    stream << "one\ntw";
    stream.flush();
    EXPECT_EQ(target.str(), "one\n") << "got \"" << target.str() << "\", expected \"one\\n\"";
    stream << "o\x1b\n";
    stream.flush();
    EXPECT_EQ(target.str(), "one\ntwo\\x1b\n");
}

}  // namespace
