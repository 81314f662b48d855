// The sendfax backend run in process as cupsd would start it: discovery, its device URI, the CUPS status of each
// outcome, and an outbox that holds a whole job or nothing.
#include <gtest/gtest.h>

#include <cups/backend.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/Backend.h"
#include "record/JobOptions.h"
#include "settings/FaxRecordAccess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using List = std::vector<std::string>;

struct BackendRun {
    int status = -1;
    std::string out;
    std::string err;
};

BackendRun runWith(const std::vector<std::string>& args, const std::string& uri, const std::string& document = "") {
    std::istringstream in(document);
    std::ostringstream out, err;
    BackendRun run;
    run.status = jobrecord::runBackend(args, uri, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

/// The job options of a fax record for `numbers` with `count`, as the scheduler passes them.
std::string faxOptions(const List& numbers, const std::string& count) {
    auto record = std::make_shared<PMPrintSettingsObject>();
    record->setValue(kFaxKeyOutputMenu, std::string(kFaxOutputFacsimile), false);
    record->setValue(kFaxKeyPrintFaxArray, numbers, false);
    record->setValue(kFaxKeyNameArray, List(numbers.size(), ""), false);
    record->setValue(kFaxKeyCount, count, false);
    record->setValue(kFaxKeyDialStrictCheckBox, std::string(kFaxOff), false);
    record->setValue(kFaxKeyDialStrictFaxNum, std::string(kFaxOff), false);
    std::string error;
    std::string options = "job-uuid=urn:uuid:1";
    for (const auto& option : jobrecord::encodeRecord(record, &error).value_or(std::vector<jobrecord::JobOption>{}))
        options += " " + option.name + "=" + option.value;
    return options;
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    return names;
}

TEST(SendfaxBackend, WithoutArgumentsListsItsDeviceForDiscovery) {
    BackendRun run = runWith({}, "");
    EXPECT_EQ(run.status, CUPS_BACKEND_OK);
    EXPECT_EQ(run.out, "direct sendfax \"Unknown\" \"SendFax fax outbox\"\n");
}

TEST(SendfaxBackend, DeviceURINamesAnAbsoluteOutbox) {
    struct Row {
        const char* uri;
        std::optional<std::string> outbox;
    };
    const std::vector<Row> rows = {
        {"sendfax:/var/spool/fax", "/var/spool/fax"},
        {"sendfax:///var/spool/fax", "/var/spool/fax"},
        {"sendfax:/a..b/c", "/a..b/c"},
        {"sendfax:var/spool", std::nullopt},
        {"sendfax://host/var/spool", std::nullopt},
        {"sendfax:", std::nullopt},
        {"file:/var/spool/fax", std::nullopt},
        {"sendfax:/var/../etc", std::nullopt},
        {"sendfax:/var/spool/..", std::nullopt},
        {"sendfax:/var/spool?x=1", std::nullopt},
        {"sendfax:/var/spool#x", std::nullopt},
        {"sendfax:/var/sp\x1bool", std::nullopt},
    };
    for (const auto& row : rows) {
        std::optional<std::string> got = jobrecord::outboxOfDeviceURI(row.uri);
        EXPECT_EQ(got, row.outbox) << row.uri << ": got " << got.value_or("(none)") << ", expected "
                                   << row.outbox.value_or("(none)");
    }
}

TEST(SendfaxBackend, RefusesWhatCupsdNeverPasses) {
    TempDir dir;
    const std::string uri = "sendfax:" + dir.root();
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string uri;
        const char* says;
    };
    const std::vector<Row> rows = {
        {"too few arguments", {"1", "root", "t", "1"}, uri, "Usage: sendfax"},
        {"job id that is not a number", {"x1", "root", "t", "1", ""}, uri, "ERROR: sendfax: the job id x1"},
        {"job id zero", {"0", "root", "t", "1", ""}, uri, "ERROR: sendfax: the job id 0"},
        {"device URI of another scheme", {"1", "root", "t", "1", ""}, "file:/tmp", "does not name an outbox"},
    };
    for (const auto& row : rows) {
        BackendRun run = runWith(row.args, row.uri);
        EXPECT_EQ(run.status, CUPS_BACKEND_FAILED) << row.name << ": " << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos)
            << row.name << ": got \"" << run.err << "\", expected it to say " << row.says;
    }
    EXPECT_TRUE(entries(dir.root()).empty()) << "a refused run wrote into the outbox";
}

TEST(SendfaxBackend, BadRecordCancelsTheJobAndWritesNothing) {
    TempDir dir;
    const std::string uri = "sendfax:" + dir.root();
    struct Row {
        const char* name;
        std::string options;
        const char* says;
    };
    const std::vector<Row> rows = {
        {"no record at all", "job-uuid=urn:uuid:1", "outputmenu is missing"},
        {"undecodable value", "com.quorvel.print.PrintSettings.count=s%1B", "the fax job record cannot be read"},
        {"count mismatch", faxOptions({"0312", "0313"}, "1"), "count is 1 but"},
    };
    for (const auto& row : rows) {
        BackendRun run = runWith({"7", "root", "t", "1", row.options}, uri, "page");
        EXPECT_EQ(run.status, CUPS_BACKEND_CANCEL) << row.name << ": " << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos)
            << row.name << ": got \"" << run.err << "\", expected it to say " << row.says;
        EXPECT_NE(run.err.find("ERROR: "), std::string::npos) << row.name << ": no ERROR: line";
        EXPECT_TRUE(entries(dir.root()).empty()) << row.name << ": a cancelled job wrote into the outbox";
    }
}

TEST(SendfaxBackend, GoodJobFromStandardInputFillsItsFolder) {
    TempDir dir;
    BackendRun run = runWith({"12", "root", "t", "1", faxOptions({"0312"}, "1")}, "sendfax:" + dir.root(), "%PDF-x");
    ASSERT_EQ(run.status, CUPS_BACKEND_OK) << run.err;
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"12"});
    std::ifstream document(dir.path("12/document"), std::ios::binary);
    std::stringstream copied;
    copied << document.rdbuf();
    EXPECT_EQ(copied.str(), "%PDF-x");
    EXPECT_TRUE(fs::exists(dir.path("12/record.plist")));
    EXPECT_TRUE(fs::exists(dir.path("12/plan.json")));
}

TEST(SendfaxBackend, OutboxProblemsFailTheJobAndLeaveWhatIsThere) {
    TempDir dir;
    dir.write("5/keep.txt", "earlier job");
    const std::string options = faxOptions({"0312"}, "1");
    BackendRun taken = runWith({"5", "root", "t", "1", options}, "sendfax:" + dir.root(), "new");
    EXPECT_EQ(taken.status, CUPS_BACKEND_FAILED) << taken.err;
    EXPECT_NE(taken.err.find("already holds a job"), std::string::npos) << taken.err;
    EXPECT_EQ(entries(dir.path("5")), std::vector<std::string>{"keep.txt"}) << "the earlier job's folder changed";

    BackendRun missing = runWith({"6", "root", "t", "1", options}, "sendfax:" + dir.path("nowhere"), "new");
    EXPECT_EQ(missing.status, CUPS_BACKEND_FAILED) << missing.err;
    EXPECT_NE(missing.err.find(dir.path("nowhere")), std::string::npos) << missing.err;

    BackendRun noDocument =
        runWith({"8", "root", "t", "1", options, dir.path("no-such-document")}, "sendfax:" + dir.root());
    EXPECT_EQ(noDocument.status, CUPS_BACKEND_FAILED) << noDocument.err;
    EXPECT_NE(noDocument.err.find("cannot read the document"), std::string::npos) << noDocument.err;
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"5"}) << "a failed job left something in the outbox";
}

}  // namespace
