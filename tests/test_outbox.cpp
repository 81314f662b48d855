// The outbox writer on its own: a job folder holds exactly the record, the whole document and the plan, or the
// outbox holds nothing of the job, whatever the document's reader and an earlier try of the same job left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/Outbox.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using jobrecord::DocumentReader;

/// The names in `folder`, sorted; none when it cannot be read.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return "[" + out + "]";
}

/// A reader that hands out `text` in pieces of at most `piece` bytes, then fails with `failure` when that is not
/// empty instead of reporting the end.
DocumentReader readerOf(std::string text, std::size_t piece, std::string failure = "") {
    auto at = std::make_shared<std::size_t>(0);
    return [text = std::move(text), piece, failure = std::move(failure), at](char* buffer, std::size_t size,
                                                                             std::string& error) -> long {
        const std::size_t n = std::min({size, piece, text.size() - *at});
        if (n == 0) {
            if (failure.empty()) return 0;
            error = failure;
            return -1;
        }
        std::memcpy(buffer, text.data() + *at, n);
        *at += n;
        return static_cast<long>(n);
    };
}

PMPrintSettings smallRecord() {
    auto record = std::make_shared<PMPrintSettingsObject>();
    record->setValue("com.quorvel.print.PrintSettings.outputmenu", std::string("Facsimile"), false);
    return record;
}

const nlohmann::ordered_json kPlan = {{"job", 7}, {"mode", "Facsimile"}};

TEST(OutboxWriter, WritesTheWholeDocumentGivenInPieces) {
    TempDir dir;
    const std::string document = std::string(200000, 'x') + "end";
    std::string error;
    ASSERT_TRUE(jobrecord::writeOutboxJob(dir.root(), 7, smallRecord(), kPlan, readerOf(document, 4093), &error))
        << error;
    EXPECT_EQ(namesIn(dir.path("7")), (std::vector<std::string>{"document", "plan.json", "record.plist"}))
        << "got " << joined(namesIn(dir.path("7")));
    EXPECT_EQ(fileText(dir.path("7/document")), document) << "the document arrived changed";
}

// A reader that fails part way leaves a document cut short: the job must not be filed as written.
TEST(OutboxWriter, ADocumentReadErrorFailsTheJobAndLeavesNothing) {
    TempDir dir;
    std::string error;
    const bool written = jobrecord::writeOutboxJob(dir.root(), 7, smallRecord(), kPlan,
                                                   readerOf("%PDF-1.4 first part", 5, "Input/output error"), &error);
    EXPECT_FALSE(written) << "a document cut short by a read error was reported as written";
    EXPECT_NE(error.find("the document cannot be read: Input/output error"), std::string::npos)
        << "got \"" << error << "\", expected the read error named";
    EXPECT_EQ(namesIn(dir.root()), std::vector<std::string>{})
        << "got " << joined(namesIn(dir.root())) << " in the outbox, expected nothing";
}

// A retried job id finds the partial folder an earlier try left (with files of its own): the job is written
// afresh and holds nothing of the earlier try.
TEST(OutboxWriter, AStalePartialFolderOfTheSameJobIsReplaced) {
    TempDir dir;
    dir.write(".7.partial/document", "stale document of an earlier try");
    dir.write(".7.partial/left-over", "x");
    std::string error;
    ASSERT_TRUE(jobrecord::writeOutboxJob(dir.root(), 7, smallRecord(), kPlan, readerOf("%PDF-new", 64), &error))
        << "got \"" << error << "\", expected the job written over the stale partial folder";
    EXPECT_EQ(namesIn(dir.root()), std::vector<std::string>{"7"}) << "got " << joined(namesIn(dir.root()));
    EXPECT_EQ(namesIn(dir.path("7")), (std::vector<std::string>{"document", "plan.json", "record.plist"}))
        << "got " << joined(namesIn(dir.path("7")));
    EXPECT_EQ(fileText(dir.path("7/document")), "%PDF-new");
}

}  // namespace
