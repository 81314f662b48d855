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
    explicit OpenedPPD(const std::string& text) : ppd(ppdOpenFile(writeTempFile(text, ".ppd").c_str())) {
        if (ppd) ppdMarkDefaults(ppd);
    }
    ~OpenedPPD() {
        if (ppd) ppdClose(ppd);
    }
    OpenedPPD(const OpenedPPD&) = delete;
    OpenedPPD& operator=(const OpenedPPD&) = delete;
    /// The marked choice of `option`, "(none)" when nothing is marked.
    std::string marked(const char* option) const {
        ppd_choice_t* c = ppdFindMarkedChoice(ppd, option);
        return c ? c->choice : "(none)";
    }
    ppd_file_t* ppd;
};

const char* const kFaxNeedsLetter =
    "*UIConstraints: *QVOutput FAX *PageSize Legal\n*UIConstraints: *PageSize Legal *QVOutput FAX\n";
const char* const kDuplexOption =
    "*OpenUI *Duplex: PickOne\n*DefaultDuplex: DuplexNoTumble\n*Duplex None: \"\"\n"
    "*Duplex DuplexNoTumble: \"\"\n*CloseUI: *Duplex\n";
const char* const kDuplexNeedsLetter =
    "*UIConstraints: *Duplex DuplexNoTumble *PageSize Legal\n*UIConstraints: *PageSize Legal *Duplex DuplexNoTumble\n";

struct MarkRow {
    const char* name;
    std::string outputDefault = "Printer";  ///< *DefaultQVOutput; one the PPD lacks leaves nothing marked
    std::string defaultPageSize = "Letter";
    std::string extra;  ///< constraints and further options
    std::string option = "QVOutput";
    std::string choice = "FAX";
    bool known = true;
    bool refused = false;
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
    const std::string marked = opened.marked("QVOutput");
    EXPECT_EQ(marked, row.markedAfter) << "QVOutput marked afterwards: got " << marked << ", expected "
                                       << row.markedAfter;
    const std::optional<std::string> conflictOption =
        result.conflict ? std::optional<std::string>(result.conflict->option) : std::nullopt;
    if (row.refused) {
        EXPECT_EQ(conflictOption, row.conflictOption) << "conflict named: got " << conflictOption.value_or("(none)")
                                                      << ", expected " << row.conflictOption.value_or("(none)");
        EXPECT_EQ(ppdConflicts(opened.ppd), 0) << "a refusal leaves the PPD free of the conflict it would make";
    }
}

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

TEST(MarkUnderConstraints, AbsentPPDIsNotKnown) {
    const PPDMarkResult result = PPDMarkChoiceUnderConstraints(nullptr, "QVOutput", "FAX");
    EXPECT_FALSE(result.known);
    EXPECT_FALSE(result.refused);
}

}  // namespace
