// Tests of the print dialog's constraint rule for a choice a panel asks for: which conflicts refuse it, what the
// PPD's marking is afterwards, and what a refusal reports. The host and the tests' fake host both answer by it.
#include <cups/ppd.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/PPDChoiceMarking.h"
#include "support/HostRunner.h"
#include "support/RowNames.h"
#include "support/TestPPD.h"

namespace {

/// A PPD of the test fixtures, opened with its defaults marked as a print dialog opens it.
struct OpenedPPD {
    // ppdOpenFile reads from a path, so the text goes through a temporary file. It gives null for
    // a text it cannot parse, and marking is then skipped. Marking the defaults matters because
    // constraints are judged between marked choices: without it, no page size would be marked for
    // FAX to conflict with.
    explicit OpenedPPD(const std::string& text) : ppd(ppdOpenFile(writeTempFile(text, ".ppd").c_str())) {
        if (ppd) ppdMarkDefaults(ppd);
    }
    ~OpenedPPD() {
        if (ppd) ppdClose(ppd);
    }
    // The struct owns the opened PPD, and a copy would close the same pointer a second time.
    OpenedPPD(const OpenedPPD&) = delete;
    OpenedPPD& operator=(const OpenedPPD&) = delete;
    /// The marked choice of `option`, "(none)" when nothing is marked.
    std::string marked(const char* option) const {
        // libcups gives null both for an option the PPD lacks and for one with nothing marked, so
        // the two read alike as "(none)".
        ppd_choice_t* c = ppdFindMarkedChoice(ppd, option);
        return c ? c->choice : "(none)";
    }
    // Null when the text did not open. The tests assert on it before they use it.
    ppd_file_t* ppd;
};

// The pair is written in both directions, so the conflict is found whichever of the two options is
// looked at first. It takes effect just when Legal is the marked page size.
const char* const kFaxNeedsLetter =
    "*UIConstraints: *QVOutput FAX *PageSize Legal\n*UIConstraints: *PageSize Legal *QVOutput FAX\n";
const char* const kDuplexOption =
    "*OpenUI *Duplex: PickOne\n*DefaultDuplex: DuplexNoTumble\n*Duplex None: \"\"\n"
    "*Duplex DuplexNoTumble: \"\"\n*CloseUI: *Duplex\n";
// Used together with kDuplexOption, whose default is DuplexNoTumble. With Legal as the default
// page size, the PPD is then in conflict as soon as its defaults are marked, before anybody
// touches QVOutput.
const char* const kDuplexNeedsLetter =
    "*UIConstraints: *Duplex DuplexNoTumble *PageSize Legal\n*UIConstraints: *PageSize Legal *Duplex DuplexNoTumble\n";

// The defaults describe the plain case of asking for FAX on Letter with no constraints, so a row
// states just what differs from that.
struct MarkRow {
    const char* name;
    std::string outputDefault = "Printer";  ///< *DefaultQVOutput; one the PPD lacks leaves nothing marked
    std::string defaultPageSize = "Letter";
    std::string extra;  ///< constraints and further options
    std::string option = "QVOutput";
    std::string choice = "FAX";
    bool known = true;
    bool refused = false;
    // A row has to set this: left empty, it would match neither a choice nor "(none)".
    std::string markedAfter;                    ///< the option's marked choice afterwards
    std::optional<std::string> conflictOption;  ///< the other option the refusal names
};

void PrintTo(const MarkRow& row, std::ostream* out) { *out << row.name << ": ask " << row.option << "=" << row.choice; }

class MarkUnderConstraints : public ::testing::TestWithParam<MarkRow> {};

TEST_P(MarkUnderConstraints, RefusesOnlyAConflictOfTheAskedOption) {
    const MarkRow& row = GetParam();
    TestPPDOptions o;
    o.outputDefault = row.outputDefault;
    o.defaultPageSize = row.defaultPageSize;
    o.extra = row.extra;
    OpenedPPD opened(makeTestPPD(o));
    ASSERT_TRUE(opened.ppd) << "the fixture PPD did not open";

    const PPDMarkResult result = PPDMarkChoiceUnderConstraints(opened.ppd, row.option, row.choice);
    EXPECT_EQ(result.known, row.known) << "known: got " << result.known << ", expected " << row.known;
    EXPECT_EQ(result.refused, row.refused) << "refused: got " << result.refused << ", expected " << row.refused;
    // Reads QVOutput even in the row that asks for QVMissing, to show that an unknown option
    // leaves the rest of the marking alone.
    const std::string marked = opened.marked("QVOutput");
    EXPECT_EQ(marked, row.markedAfter) << "QVOutput marked afterwards: got " << marked << ", expected "
                                       << row.markedAfter;
    // The conflict is reduced to its option's name. It is compared for refusals alone, since a
    // conflict reported with an accepted choice is not part of what is tested here.
    const std::optional<std::string> conflictOption =
        result.conflict ? std::optional<std::string>(result.conflict->option) : std::nullopt;
    if (row.refused) {
        EXPECT_EQ(conflictOption, row.conflictOption) << "conflict named: got " << conflictOption.value_or("(none)")
                                                      << ", expected " << row.conflictOption.value_or("(none)");
        // The rows that are refused have no constraint besides the one on the asked option, so
        // putting the earlier marking back must bring the count to 0.
        EXPECT_EQ(ppdConflicts(opened.ppd), 0) << "a refusal leaves the PPD free of the conflict it would make";
    }
}

// In the second row the defaults mark Printer and Legal. Asking for FAX meets the constraint with
// Legal, so the answer names PageSize and Printer is marked again. In the fourth row the conflict
// between Duplex and PageSize is there already and does not involve QVOutput, so FAX is taken in
// spite of it.
INSTANTIATE_TEST_SUITE_P(
    Rows, MarkUnderConstraints,
    ::testing::Values(MarkRow{.name = "a free choice is taken", .markedAfter = "FAX"},
                      MarkRow{.name = "a conflict with a marked option is refused and the earlier marking put back",
                              .defaultPageSize = "Legal",
                              .extra = kFaxNeedsLetter,
                              .refused = true,
                              .markedAfter = "Printer",
                              .conflictOption = "PageSize"},
                      MarkRow{.name = "a refused choice where nothing was marked before is unmarked again",
                              .outputDefault = "Missing",
                              .defaultPageSize = "Legal",
                              .extra = kFaxNeedsLetter,
                              .refused = true,
                              .markedAfter = "(none)",
                              .conflictOption = "PageSize"},
                      MarkRow{.name = "an older conflict between two other options does not refuse",
                              .defaultPageSize = "Legal",
                              .extra = std::string(kDuplexOption) + kDuplexNeedsLetter,
                              .markedAfter = "FAX"},
                      MarkRow{.name = "a choice the option lacks is not known and marks nothing",
                              .choice = "Archive",
                              .known = false,
                              .markedAfter = "Printer"},
                      MarkRow{.name = "an option the PPD lacks is not known",
                              .option = "QVMissing",
                              .known = false,
                              .markedAfter = "Printer"}),
    RowNameOf());

// PPDMarkChoice marks an option that no constraint names without libcups testing every constraint again; what it
// leaves must be what ppdMarkOption leaves: the same marked choice of every option and the same conflict marks.
struct SameAsLibcupsRow {
    const char* name;
    std::string extra;  ///< constraints and further options of the fixture
    std::string defaultPageSize = "Letter";
    std::string option = "QVOutput";
    std::string choice = "FAX";
};

void PrintTo(const SameAsLibcupsRow& row, std::ostream* out) { *out << row.name; }

/// Every option's marked choice and conflict mark, one line each.
std::string markingOf(ppd_file_t* ppd) {
    std::string text;
    // Two PPDs opened from the same text are walked in the same order, so their results can be
    // compared as plain strings. A line reads, for example, "PageSize=Legal conflicted".
    for (ppd_option_t* o = ppdFirstOption(ppd); o; o = ppdNextOption(ppd)) {
        ppd_choice_t* c = ppdFindMarkedChoice(ppd, o->keyword);
        text +=
            std::string(o->keyword) + "=" + (c ? c->choice : "(none)") + (o->conflicted ? " conflicted" : "") + "\n";
    }
    return text;
}

class MarkChoice : public ::testing::TestWithParam<SameAsLibcupsRow> {};

TEST_P(MarkChoice, LeavesWhatPpdMarkOptionLeaves) {
    const SameAsLibcupsRow& row = GetParam();
    TestPPDOptions o;
    o.defaultPageSize = row.defaultPageSize;
    o.extra = row.extra;
    const std::string text = makeTestPPD(o);
    // Two separate openings of one text, because marking changes the PPD in place and each way of
    // marking has to start from the same defaults.
    OpenedPPD ours(text), libcups(text);
    ASSERT_TRUE(ours.ppd && libcups.ppd) << "the fixture PPD did not open";
    const PPDMarkResult result = PPDMarkChoice(ours.ppd, row.option, row.choice);
    // An unknown choice marks nothing, so comparing it with libcups would say nothing about
    // marking.
    ASSERT_TRUE(result.known) << "the fixture has no " << row.option << " " << row.choice;
    ppdMarkOption(libcups.ppd, row.option.c_str(), row.choice.c_str());
    EXPECT_EQ(markingOf(ours.ppd), markingOf(libcups.ppd)) << "got the first marking, expected libcups's second";
    // A later full test finds the marks as they were left.
    const std::string before = markingOf(ours.ppd);
    // ppdConflicts works out the conflict marks of all options anew. If the shorter way of marking
    // had left a stale mark or missed one, the text would differ after this call.
    ppdConflicts(ours.ppd);
    EXPECT_EQ(markingOf(ours.ppd), before) << "ppdConflicts changed the conflict marks the marking left";
}

// The rows lie on both sides of the shortcut. A constraint may name the option in either syntax,
// UIConstraints or cupsUIConstraints, and missing one of them would leave the marks of QVOutput
// and PageSize unset in that row. The older conflict checks the opposite danger, that taking the
// shortcut wipes marks belonging to other options.
INSTANTIATE_TEST_SUITE_P(
    Rows, MarkChoice,
    ::testing::Values(SameAsLibcupsRow{.name = "an option no constraint names"},
                      SameAsLibcupsRow{.name = "an older conflict between two other options stays marked",
                                       .extra = std::string(kDuplexOption) + kDuplexNeedsLetter,
                                       .defaultPageSize = "Legal"},
                      SameAsLibcupsRow{.name = "an option a UIConstraint names",
                                       .extra = kFaxNeedsLetter,
                                       .defaultPageSize = "Legal"},
                      SameAsLibcupsRow{.name = "an option a cupsUIConstraints names",
                                       .extra = "*cupsUIConstraints faxletter: \"*QVOutput FAX *PageSize Legal\"\n",
                                       .defaultPageSize = "Legal"},
                      SameAsLibcupsRow{.name = "the page size, which libcups ties to the page region",
                                       .option = "PageSize",
                                       .choice = "Legal"},
                      SameAsLibcupsRow{.name = "a choice marked already", .choice = "Printer"}),
    RowNameOf());

// With no PPD the answer is "not known" and not a refusal, so a caller must look at both flags.
TEST(MarkUnderConstraints, AbsentPPDIsNotKnown) {
    const PPDMarkResult result = PPDMarkChoiceUnderConstraints(nullptr, "QVOutput", "FAX");
    EXPECT_FALSE(result.known);
    EXPECT_FALSE(result.refused);
}

}  // namespace
