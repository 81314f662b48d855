// The print path through a real, private CUPS scheduler: pdehost submits the job with its record, the sendfax
// backend checks the record and fills the outbox, or cancels a bad job and keeps the queue going; bad input
// (a missing queue, a stopped scheduler, an unreadable document) gives a message and no job.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <cups/cups.h>
#include <cups/ipp.h>
#include <nlohmann/json.hpp>

#include "host/HostSubmit.h"
#include "record/JobOptions.h"
#include "settings/FaxRecordAccess.h"
#include "support/CupsSandbox.h"
#include "support/FileText.h"
#include "support/HostRunner.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using List = std::vector<std::string>;

/// The program's one scheduler, started on first use and stopped when the program ends.
CupsSandbox& sandbox() {
    static CupsSandbox instance;
    return instance;
}

class PrintPath : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox().started()) << sandbox().error();
        setenv("CUPS_SERVER", sandbox().socket().c_str(), 1);
    }
    std::string jobFolder(int job) const { return sandbox().outbox() + "/" + std::to_string(job); }
};

/// The record's keys of a settings file, each with its value as JSON.
std::map<std::string, nlohmann::json> recordKeysOf(const std::string& path) {
    std::map<std::string, nlohmann::json> out;
    PMPrintSettings settings;
    if (!PMPrintSettingsReadFile(path, &settings).ok) return out;
    for (const auto& [key, value] : settings->values()) {
        if (!jobrecord::isRecordKey(key)) continue;
        if (const auto* text = std::get_if<std::string>(&value))
            out[key] = *text;
        else
            out[key] = std::get<List>(value);
    }
    return out;
}

std::string show(const std::map<std::string, nlohmann::json>& keys) {
    std::string out;
    for (const auto& [key, value] : keys) out += "\n  " + key + " = " + value.dump();
    return out.empty() ? "\n  (no record key)" : out;
}

/// The job number of the one print answer of `run`; 0 when there is none or it carries no job.
int printedJob(const HostRun& run) {
    auto answers = run.answers("print");
    if (answers.size() != 1 || !answers[0].contains("job")) return 0;
    return answers[0]["job"].get<int>();
}

const char* const kSessionStart =
    "open\n"
    "view\n"
    "show\n";

TEST_F(PrintPath, FaxWithHardNamesReachesTheOutboxAsTheOutFileHoldsIt) {
    std::string out = writeTempFile("", ".plist");
    HostRun run = runHost(std::string(kSessionStart) +
                              "output 1\n"
                              "set com.quorvel.print.PresetSettings.faxarray [\"(03)5555,0100\",\"0120-555-0199\","
                              "\"#12*3\"]\n"
                              "set com.quorvel.print.PrintSettings.namearray [\"Ito, Hana \\\"Sales\\\"\","
                              "\"{Desk} a=b, 'x'\",\"山田 太郎\"]\n"
                              "restore\n"
                              "save\n"
                              "print\n",
                          {"--queue", "SendFax", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    int job = printedJob(run);
    ASSERT_GT(job, 0) << "got " << run.out << ", expected a print answer with a job";
    ASSERT_EQ(sandbox().waitForJob(job), IPP_JSTATE_COMPLETED) << sandbox().errorLog().substr(0, 4000);

    std::map<std::string, nlohmann::json> sent = recordKeysOf(out);
    std::map<std::string, nlohmann::json> arrived = recordKeysOf(jobFolder(job) + "/record.plist");
    EXPECT_GE(sent.size(), 9u) << "the --out file holds too few record keys:" << show(sent);
    EXPECT_EQ(arrived, sent) << "got in the outbox:" << show(arrived) << "\nexpected the --out file's:" << show(sent);

    nlohmann::json plan = nlohmann::json::parse(fileText(jobFolder(job) + "/plan.json"), nullptr, false);
    nlohmann::json expected = {
        {"job", job},
        {"mode", "Facsimile"},
        {"count", 3},
        {"dialRestriction", {{"on", false}, {"verify", ""}}},
        {"destinations",
         {{{"number", "035555-0100"}, {"name", "Ito, Hana \"Sales\""}},
          {{"number", "0120-555-0199"}, {"name", "{Desk} a=b, 'x'"}},
          {{"number", "#12*3"}, {"name", "山田 太郎"}}}},
    };
    EXPECT_EQ(plan, expected) << "got " << plan.dump() << ", expected " << expected.dump();
    EXPECT_EQ(fileText(jobFolder(job) + "/document"), fileText(HostDefaultDocument()))
        << "the outbox's document differs from the sample page that was sent";
}

TEST_F(PrintPath, PrinterModeJobHasNoDestinations) {
    HostRun run = runHost(std::string(kSessionStart) +
                              "type number 0312\n"
                              "save\n"
                              "print\n",
                          {"--queue", "SendFax"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    int job = printedJob(run);
    ASSERT_GT(job, 0) << "got " << run.out << ", expected a print answer with a job";
    ASSERT_EQ(sandbox().waitForJob(job), IPP_JSTATE_COMPLETED) << sandbox().errorLog().substr(0, 4000);
    nlohmann::json plan = nlohmann::json::parse(fileText(jobFolder(job) + "/plan.json"), nullptr, false);
    nlohmann::json expected = {{"job", job},
                               {"mode", "Printer"},
                               {"count", 0},
                               {"dialRestriction", {{"on", false}, {"verify", ""}}},
                               {"destinations", nlohmann::json::array()}};
    EXPECT_EQ(plan, expected) << "got " << plan.dump() << ", expected " << expected.dump();
}

// The job's title is the document's file name, which reaches the backend's arguments and the scheduler's logs:
// control characters (a C1 CSI, an escape, a line feed) arrive as blanks, bytes that are not UTF-8 as U+FFFD.
TEST_F(PrintPath, TheJobTitleCarriesNoControlOrInvalidUTF8) {
    TempDir dir;
    const std::string name =
        "page\xC2\x9B"
        "31m\x1b[2J\nnext\xFF.pdf";
    const std::string document = dir.path(name);
    fs::copy_file(HostDefaultDocument(), document);
    HostRun run = runHost(std::string(kSessionStart) + "type number 0312\nsave\nprint\n",
                          {"--queue", "SendFax", "--document", document});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const int job = printedJob(run);
    ASSERT_GT(job, 0) << "got " << run.out << ", expected a print answer with a job";
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "SendFax", 0, CUPS_WHICHJOBS_ALL);
    std::string title = "(no such job)";
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == job) title = jobs[i].title ? jobs[i].title : "";
    cupsFreeJobs(count, jobs);
    const std::string expected = "page 31m [2J next\xEF\xBF\xBD.pdf";
    EXPECT_EQ(title, expected);
}

TEST_F(PrintPath, RefusedPrintSubmitsNothing) {
    int before = sandbox().jobCount();
    // A fax without destinations: the print gate answers no.
    HostRun run = runHost(std::string(kSessionStart) + "output 1\nsave\nprint\n", {"--queue", "SendFax"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    auto answers = run.answers("print");
    ASSERT_EQ(answers.size(), 1u) << run.out;
    EXPECT_EQ(answers[0], nlohmann::json({{"cmd", "print"}, {"result", false}}))
        << "got " << answers[0].dump() << ", expected a refusal without job or submitError";
    EXPECT_EQ(sandbox().jobCount(), before) << "a refused print made a job";
}

/// A record as the panel writes it for a fax to `numbers` in dialing form, without dial restriction.
PMPrintSettings faxRecord(const List& numbers, const List& names, const std::string& count) {
    auto record = std::make_shared<PMPrintSettingsObject>();
    record->setValue(kFaxKeyOutputMenu, std::string(kFaxOutputFacsimile), false);
    record->setValue(kFaxKeyPrintFaxArray, numbers, false);
    record->setValue(kFaxKeyPresetFaxArray, numbers, false);
    record->setValue(kFaxKeyNameArray, names, false);
    record->setValue(kFaxKeyCount, count, false);
    record->setValue(kFaxKeyDialStrictCheckBox, std::string(kFaxOff), false);
    record->setValue(kFaxKeyDialStrictFaxNum, std::string(kFaxOff), false);
    record->setValue(kFaxKeyPrintFaxNum, std::string(kFaxSentinel), false);
    return record;
}

/// A record for fifty destinations whose names repeat a hard phrase `repeats` times.
PMPrintSettings fiftyWithNames(int repeats) {
    List numbers, names;
    for (int i = 0; i < 50; ++i) {
        numbers.push_back("0312-" + std::to_string(100000 + i) + "#*");
        std::string name;
        for (int k = 0; k < repeats; ++k) name += "東京本社, \"営業\" {部}=";
        names.push_back(name + std::to_string(i));
    }
    return faxRecord(numbers, names, "50");
}

TEST_F(PrintPath, FiftyDestinationsWithLongNamesArriveWhole) {
    // Names far longer than a person types: the names list goes on in continuation options.
    PMPrintSettings sent = fiftyWithNames(12);
    HostSubmitResult submitted = HostSubmitJob("SendFax", "", sent);
    ASSERT_GT(submitted.job, 0) << submitted.error;
    ASSERT_EQ(sandbox().waitForJob(submitted.job), IPP_JSTATE_COMPLETED) << sandbox().errorLog().substr(0, 2000);
    PMPrintSettings arrived;
    ASSERT_TRUE(PMPrintSettingsReadFile(jobFolder(submitted.job) + "/record.plist", &arrived).ok);
    EXPECT_TRUE(arrived->values() == sent->values())
        << "got " << arrived->values().size() << " keys back, expected the " << sent->values().size() << " sent, equal";
}

TEST_F(PrintPath, RecordTooLargeForTheBackendIsRefusedBeforeAnyJob) {
    int before = sandbox().jobCount();
    HostSubmitResult submitted = HostSubmitJob("SendFax", "", fiftyWithNames(40));
    EXPECT_EQ(submitted.job, 0);
    EXPECT_NE(submitted.error.find("a job can carry to its backend"), std::string::npos)
        << "got \"" << submitted.error << "\", expected the size named";
    EXPECT_EQ(sandbox().jobCount(), before) << "a refused record made a job";
}

TEST_F(PrintPath, BadRecordIsCancelledWithItsMessageAndTheQueueGoesOn) {
    struct Row {
        const char* name;
        PMPrintSettings record;
        const char* message;  // what the job's log lines must say
        const char* shown;    // what the job's message must say
    };
    const std::vector<Row> rows = {
        {"count mismatch", faxRecord({"0312", "0313"}, {"", ""}, "3"),
         "com.quorvel.print.PrintSettings.count is 3 but com.quorvel.print.PrintSettings.faxarray holds 2 numbers",
         "com.quorvel.print.PrintSettings.count is 3 but"},
        {"letter in a dialing form", faxRecord({"03a12"}, {""}, "1"),
         "com.quorvel.print.PrintSettings.faxarray number 1 is \\\"03a12\\\"",
         "com.quorvel.print.PrintSettings.faxarray number 1 is"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HostSubmitResult submitted = HostSubmitJob("SendFax", "", row.record);
        ASSERT_GT(submitted.job, 0) << submitted.error;
        EXPECT_EQ(sandbox().waitForJob(submitted.job), IPP_JSTATE_CANCELED) << "got another final state";
        // The job's own message, which the scheduler keeps from the backend's first ERROR line, names the fault.
        const auto attributes = sandbox().jobAttributes(submitted.job);
        const auto message = attributes.find("job-printer-state-message");
        ASSERT_NE(message, attributes.end()) << "the job has no message";
        EXPECT_NE(message->second.find(row.shown), std::string::npos)
            << "got the job's message \"" << message->second << "\", expected it to name: " << row.shown;
        std::string tag = "[Job " + std::to_string(submitted.job) + "] sendfax: job " + std::to_string(submitted.job) +
                          " is cancelled, its fax job record is not valid: ";
        std::string log = sandbox().errorLog();
        EXPECT_NE(log.find(tag + row.message), std::string::npos)
            << "expected the line \"" << tag << row.message << "\" in the log; its sendfax lines:\n"
            << [&] {
                   std::istringstream lines(log);
                   std::string shown;
                   for (std::string line; std::getline(lines, line);)
                       if (line.find(tag) != std::string::npos) shown += line + "\n";
                   return shown;
               }();
        EXPECT_FALSE(fs::exists(jobFolder(submitted.job))) << "a cancelled job left " << jobFolder(submitted.job);
        EXPECT_FALSE(fs::exists(sandbox().outbox() + "/." + std::to_string(submitted.job) + ".partial"));
        EXPECT_TRUE(sandbox().queueReady()) << "the queue stopped after a bad record";
    }
    HostSubmitResult good = HostSubmitJob("SendFax", "", faxRecord({"0312"}, {"Desk"}, "1"));
    ASSERT_GT(good.job, 0) << good.error;
    EXPECT_EQ(sandbox().waitForJob(good.job), IPP_JSTATE_COMPLETED) << "the queue took no job after the bad ones";
    EXPECT_TRUE(fs::exists(jobFolder(good.job) + "/plan.json"));
}

// Copies, collation and pages go to the job as the standard attributes (one copy of all pages sends none of them),
// the fax options under their own names.
TEST_F(PrintPath, CopiesPagesAndFaxOptionsReachTheJob) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        /// As the server tells them (a page is a range of one); "" for an attribute the job must not carry.
        std::map<std::string, std::string> attributes;
    };
    const std::vector<Row> rows = {
        {"three copies of some pages",
         {"--copies", "3", "--page-ranges", "1-3, 5"},
         {{"copies", "3"},
          {"multiple-document-handling", "separate-documents-collated-copies"},
          {"page-ranges", "1-3,5-5"}}},
        {"one copy of all pages", {}, {{"copies", ""}, {"multiple-document-handling", ""}, {"page-ranges", ""}}},
        {"one copy of one page", {"--page-ranges", "2"}, {{"copies", ""}, {"page-ranges", "2-2"}}},
        {"fax options",
         {"--fax-option", "number-of-retries=0", "--fax-option", "cover-sheet-subject=Invoice 12"},
         {{"number-of-retries", "0"}, {"cover-sheet-subject", "Invoice 12"}, {"retry-interval", ""}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"--queue", "SendFax"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        HostRun run = runHost(std::string(kSessionStart) + "print\n", args);
        int job = printedJob(run);
        ASSERT_GT(job, 0) << run.out << run.err;
        std::map<std::string, std::string> got = sandbox().jobAttributes(job);
        for (const auto& [name, value] : row.attributes) {
            auto it = got.find(name);
            EXPECT_EQ(it == got.end() ? "" : it->second, value) << "got the job's " << name << ", expected the row's";
        }
    }
}

// Without --ppd the queue's own PPD is the printer's: the fax queue has the panel, a plain queue none, a raw queue
// (no PPD of its own) is a plain printer, and a queue the server does not know ends the run before it starts.
// (AQueueTheServerLacksIsRefusedAndNothingIsSubmitted has that case with a default queue on the server.)
TEST_F(PrintPath, QueueWithoutPPDTakesTheQueuesOwnPPD) {
    std::string error;
    ASSERT_TRUE(sandbox().addQueue("Plain", samplePath("NoFaxPrinter.ppd"), "Room 2", &error)) << error;
    ASSERT_TRUE(sandbox().addQueue("Raw", "", "Basement", &error)) << error;
    struct Row {
        const char* queue;
        int status;
        nlohmann::json panels;  ///< the open answer's panel count (null: refused); "none": no answer
        const char* message;    ///< the start of stderr; "" for none
    };
    const Row rows[] = {
        {"SendFax", 0, 1, ""},
        {"Plain", 0, nullptr, ""},
        {"Raw", 0, nullptr, ""},
        {"NoSuchQueue", 4, "none", "pdehost: no queue NoSuchQueue on "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.queue);
        HostRun run = runHost("open\n", {"--queue", row.queue});
        EXPECT_EQ(run.exitCode, row.status) << run.err;
        auto answers = run.answers("open");
        EXPECT_EQ(answers.empty() ? nlohmann::json("none") : answers[0]["panels"], row.panels) << run.out;
        EXPECT_EQ(run.err.rfind(row.message, 0), 0u)
            << "got \"" << run.err << "\", expected it to begin \"" << row.message << "\"";
    }
}

// A --queue the server does not have is refused before the script runs, with or without a PPD of the host's own,
// and no other queue takes its place: nothing reaches the server's default queue, nor any other.
TEST_F(PrintPath, AQueueTheServerLacksIsRefusedAndNothingIsSubmitted) {
    CupsSandbox server;
    struct Restore {
        ~Restore() { setenv("CUPS_SERVER", sandbox().socket().c_str(), 1); }
    } restore;
    ASSERT_TRUE(server.started()) << server.error();
    ASSERT_TRUE(server.setDefaultQueue("SendFax"));
    struct Row {
        const char* name;
        List args;
    };
    const Row rows[] = {
        {"the queue's own PPD", {"--queue", "NoSuchQueue"}},
        {"a PPD of its own", {"--queue", "NoSuchQueue", "--ppd", samplePath("SendFaxSample.ppd")}},
        {"a name that is a path", {"--queue", "../SendFax", "--ppd", samplePath("SendFaxSample.ppd")}},
    };
    const std::string expected = "pdehost: no queue ";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostRun run = runHost(std::string(kSessionStart) + "save\nprint\n", row.args);
        EXPECT_EQ(run.exitCode, kHostSubmitFailedStatus) << run.out << run.err;
        const std::string says = expected + row.args[1] + " on " + server.socket() + ": ";
        EXPECT_EQ(run.err.rfind(says, 0), 0u) << "got \"" << run.err << "\", expected it to begin \"" << says << "\"";
        EXPECT_EQ(run.out, "") << "the script ran for a queue the server does not have";
        http_t* http = httpConnect2(server.socket().c_str(), ippPort(), nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
        ASSERT_NE(http, nullptr) << "the private scheduler does not answer";
        cups_job_t* jobs = nullptr;
        const int onDefault = cupsGetJobs2(http, &jobs, "SendFax", 0, CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(onDefault, jobs);
        httpClose(http);
        EXPECT_EQ(onDefault, 0) << "got jobs on the default queue, expected none";
        EXPECT_EQ(server.jobCount(), 0) << "got jobs on the server, expected none";
    }
}

TEST_F(PrintPath, BadInputGivesAMessageAndNoJob) {
    fs::path folder = fs::temp_directory_path();
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string says;  // part of the submitError
    };
    // The printer's PPD is named, so the session opens and the submission is what fails.
    const std::vector<Row> rows = {
        {"missing document",
         {"--queue", "SendFax", "--document", "/nonexistent/page.pdf"},
         "cannot read the document: /nonexistent/page.pdf"},
        {"document that is a folder",
         {"--queue", "SendFax", "--document", folder.string()},
         "cannot read the document: " + folder.string() + ": Is a directory"},
        {"record key holding a number",
         {"--queue", "SendFax", "--settings",
          writeTempFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        "<key>com.quorvel.print.Note</key><integer>5</integer></dict></plist>\n",
                        ".plist")},
         "com.quorvel.print.Note: the value is a number, not a string or a list of strings"},
    };
    const std::string script = std::string(kSessionStart) + "save\nprint\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int before = sandbox().jobCount();
        std::vector<std::string> args = row.args;
        args.insert(args.end(), {"--ppd", samplePath("SendFaxSample.ppd")});
        HostRun run = runHost(script, args);
        EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
        auto answers = run.answers("print");
        ASSERT_EQ(answers.size(), 1u) << run.out;
        std::string error = answers[0].value("submitError", "");
        EXPECT_NE(error.find(row.says), std::string::npos)
            << "got \"" << error << "\", expected it to say " << row.says;
        EXPECT_FALSE(answers[0].contains("job")) << answers[0].dump();
        EXPECT_EQ(sandbox().jobCount(), before) << "a failed submission made a job";
    }
}

// A document whose read fails after the job was created (pdehost's own /proc/self/mem: a regular file whose first
// page is never mapped) fails the submission; the job it created is cancelled, not left waiting for a document.
TEST_F(PrintPath, DocumentFailingPartWayCancelsTheJobItCreated) {
    const std::vector<int> before = sandbox().jobIds();
    HostRun run =
        runHost(std::string(kSessionStart) + "save\nprint\n", {"--queue", "SendFax", "--document", "/proc/self/mem"});
    EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
    auto answers = run.answers("print");
    ASSERT_EQ(answers.size(), 1u) << run.out;
    const std::string error = answers[0].value("submitError", "");
    ASSERT_NE(error.find("the document could not be read to its end"), std::string::npos)
        << "got \"" << error << "\", expected a read error after the job was created";
    EXPECT_FALSE(answers[0].contains("job")) << answers[0].dump();
    std::vector<int> created;
    for (int job : sandbox().jobIds())
        if (std::find(before.begin(), before.end(), job) == before.end()) created.push_back(job);
    for (int job : created) {
        const std::string state = sandbox().jobAttributes(job)["job-state"];
        EXPECT_EQ(state, "canceled") << "job " << job << ": got the state \"" << state
                                     << "\", expected the failed submission's job canceled";
    }
}

TEST_F(PrintPath, StoppedSchedulerGivesAMessageAndNoJob) {
    CupsSandbox stopped;
    ASSERT_TRUE(stopped.started()) << stopped.error();
    stopped.stop();
    setenv("CUPS_SERVER", stopped.socket().c_str(), 1);
    HostRun run = runHost(std::string(kSessionStart) + "save\nprint\n",
                          {"--queue", "SendFax", "--ppd", samplePath("SendFaxSample.ppd")});
    HostRun withoutPPD = runHost(std::string(kSessionStart), {"--queue", "SendFax"});
    setenv("CUPS_SERVER", sandbox().socket().c_str(), 1);
    EXPECT_EQ(withoutPPD.exitCode, 1) << withoutPPD.out;
    const std::string unreachable =
        "pdehost: cannot get the PPD of the queue SendFax from " + stopped.socket() + ": no scheduler answers there";
    EXPECT_EQ(withoutPPD.err.rfind(unreachable, 0), 0u)
        << "got \"" << withoutPPD.err << "\", expected it to begin \"" << unreachable << "\"";
    EXPECT_EQ(run.exitCode, 4) << run.out << run.err;
    auto answers = run.answers("print");
    ASSERT_EQ(answers.size(), 1u) << run.out;
    std::string error = answers[0].value("submitError", "");
    std::string expected = "cannot reach the print server " + stopped.socket();
    EXPECT_EQ(error.rfind(expected, 0), 0u) << "got \"" << error << "\", expected it to begin \"" << expected << "\"";
}

// The print server's reasons come in English, as the messages that carry them, under a German locale too: the
// system's reason for a scheduler that does not answer (libcups words it with strerror, which follows LANGUAGE) and
// the scheduler's for a queue that does not exist (libcups and the scheduler word it in the language of the
// messages locale, when a German locale is installed; the test makes one of its own when it can).
TEST_F(PrintPath, ThePrintServersReasonsAreInEnglishUnderAGermanLocale) {
    CupsSandbox stopped;
    ASSERT_TRUE(stopped.started()) << stopped.error();
    stopped.stop();
    struct Locale {
        const char* name;
        std::vector<std::pair<std::string, std::string>> env;
        bool german;  // whether the messages locale itself is German, not only LANGUAGE
    };
    const std::vector<std::pair<std::string, std::string>> english = {{"LC_ALL", "C.UTF-8"}, {"LANGUAGE", ""}};
    std::vector<Locale> locales = {
        {"LANG=de_DE.UTF-8, no such locale installed",
         {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANGUAGE", ""}, {"LOCPATH", "/nonexistent"}},
         false}};
    TempDir localeFolder;
    if (runProcess({"localedef", "-i", "de_DE", "-f", "UTF-8", localeFolder.path("de_DE.UTF-8")}).status <= 1 &&
        fs::is_directory(localeFolder.path("de_DE.UTF-8")))
        locales.push_back({"LANG=de_DE.UTF-8, the locale installed",
                           {{"LANG", "de_DE.UTF-8"},
                            {"LC_ALL", ""},
                            {"LC_MESSAGES", ""},
                            {"LANGUAGE", ""},
                            {"LOCPATH", localeFolder.root()}},
                           true});
    else
        std::cout << "[ NOTE ] no German locale could be made (localedef, the locales package): that half is not run\n";

    struct Row {
        const char* name;
        std::string server;
        std::vector<std::string> args;
        std::string script;
        std::string statusInWords;  // what a German libcups's own text becomes; empty: a system reason
    };
    const std::vector<Row> rows = {
        {"a scheduler that does not answer", stopped.socket(), {"--queue", "SendFax"}, kSessionStart, ""},
        {"a queue that does not exist",
         sandbox().socket(),
         {"--queue", "NoSuchQueue", "--ppd", samplePath("SendFaxSample.ppd")},
         std::string(kSessionStart) + "save\nprint\n",
         "not found (client-error-not-found)"},
    };
    // What the run said: its stderr, or its print answer's submitError.
    auto said = [](const HostRun& run) {
        auto answers = run.answers("print");
        return answers.size() == 1 ? answers[0].value("submitError", "") : run.err.substr(0, run.err.find('\n'));
    };
    for (const Row& row : rows) {
        auto withServer = [&row](std::vector<std::pair<std::string, std::string>> env) {
            env.emplace_back("CUPS_SERVER", row.server);
            return env;
        };
        const std::string inEnglish = said(runHostWithEnvironment(row.script, row.args, withServer(english)));
        ASSERT_NE(inEnglish.find(row.server), std::string::npos) << row.name << ": got \"" << inEnglish << "\"";
        for (const Locale& locale : locales) {
            std::string expected = inEnglish;
            if (locale.german && !row.statusInWords.empty())
                expected =
                    inEnglish.substr(0, inEnglish.find(row.server) + row.server.size()) + ": " + row.statusInWords;
            const std::string got = said(runHostWithEnvironment(row.script, row.args, withServer(locale.env)));
            EXPECT_EQ(got, expected) << row.name << " under " << locale.name << ": got \"" << got << "\", expected \""
                                     << expected << "\"";
        }
    }
}

/// Runs `work` in a child process that has become the user `name` (libcups's user too), and returns what it wrote to its pipe; "(no
/// such user)" or "(child failed)" when it cannot run so.
std::string asUser(const char* name, const std::function<std::string()>& work) {
    struct passwd* user = getpwnam(name);
    if (!user) return "(no such user)";
    int pipefd[2];
    if (pipe(pipefd) != 0) return "(child failed)";
    pid_t pid = fork();
    if (pid == 0) {
        close(pipefd[0]);
        if (setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0) _exit(1);
        cupsSetUser(name);
        std::string said = work();
        ssize_t ignored = write(pipefd[1], said.data(), said.size());
        (void)ignored;
        _exit(0);
    }
    close(pipefd[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(pipefd[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : "(child failed)";
}

/// Sends `request` to the sandbox and returns the status's name and the names of the attributes that came back.
std::string askSandbox(ipp_t* request, const char* resource) {
    http_t* http = httpConnect2(sandbox().socket().c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED,
                                1, 30000, nullptr);
    if (!http) return "(no connection)";
    ipp_t* response = cupsDoRequest(http, request, resource);
    std::string said = ippErrorString(cupsLastError());
    for (ipp_attribute_t* attr = response ? ippFirstAttribute(response) : nullptr; attr;
         attr = ippNextAttribute(response))
        if (ippGetName(attr))
            said += std::string(" ") + ippGetName(attr) + "=" + [&] {
                char value[256];
                ippAttributeString(attr, value, sizeof value);
                return std::string(value);
            }();
    ippDelete(response);
    httpClose(http);
    return said;
}

TEST_F(PrintPath, OtherUsersNeitherSeeAJobsRecordNorSubmitNorChangeTheQueue) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    HostSubmitResult submitted = HostSubmitJob("SendFax", "", faxRecord({"0312"}, {"Ito Hana"}, "1"));
    ASSERT_GT(submitted.job, 0) << submitted.error;
    ASSERT_EQ(sandbox().waitForJob(submitted.job), IPP_JSTATE_COMPLETED) << sandbox().errorLog().substr(0, 2000);
    const std::string jobURI = "ipp://localhost/jobs/" + std::to_string(submitted.job);
    const std::string printerURI = "ipp://localhost/printers/SendFax";
    const std::string starter = cupsUser();
    int before = sandbox().jobCount();

    struct Row {
        const char* name;
        std::function<std::string()> ask;  // run as nobody
        std::vector<std::string> mustSay, mustNotSay;
    };
    auto request = [&](ipp_op_t op, const char* uriName, const std::string& uri) {
        ipp_t* r = ippNewRequest(op);
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.c_str());
        // Claiming to be the starter changes nothing: the scheduler knows the caller by the socket.
        ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, starter.c_str());
        return r;
    };
    const std::vector<Row> rows = {
        {"reads a finished job's attributes",
         [&] {
             ipp_t* r = request(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", jobURI);
             ippAddString(r, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
             return askSandbox(r, "/jobs/");
         },
         {"successful-ok", "job-id="},
         {"com.quorvel.print", "Ito Hana", "0312"}},
        {"submits a job",
         [&] { return askSandbox(request(IPP_OP_CREATE_JOB, "printer-uri", printerURI), "/printers/SendFax"); },
         {"client-error-forbidden"},
         {"job-id="}},
        {"points the queue at another outbox",
         [&] {
             ipp_t* r = request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, "printer-uri", printerURI);
             ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "sendfax:/etc");
             return askSandbox(r, "/admin/");
         },
         {"client-error-forbidden"},
         {}},
    };
    for (const auto& row : rows) {
        std::string said = asUser("nobody", row.ask);
        for (const auto& text : row.mustSay)
            EXPECT_NE(said.find(text), std::string::npos)
                << row.name << ": got \"" << said << "\", expected it to hold " << text;
        for (const auto& text : row.mustNotSay)
            EXPECT_EQ(said.find(text), std::string::npos)
                << row.name << ": got \"" << said << "\", expected nothing of " << text;
    }
    EXPECT_EQ(sandbox().jobCount(), before) << "another user made a job";
    std::string uri = askSandbox(request(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", printerURI), "/");
    EXPECT_NE(uri.find("device-uri=sendfax:" + sandbox().outbox()), std::string::npos) << "got " << uri;
}

std::pair<int, std::string> sandboxScript(const std::vector<std::string>& args);

TEST_F(PrintPath, QueuedJobOutlivesAKilledSchedulerAndItsRestart) {
    CupsSandbox killed;
    ASSERT_TRUE(killed.started()) << killed.error();
    cupsSetServer(killed.socket().c_str());
    cups_option_t* options = nullptr;
    int count = cupsAddOption("job-hold-until", "indefinite", 0, &options);
    count = cupsAddOption("raw", "true", count, &options);
    int job = cupsPrintFile("SendFax", HostDefaultDocument().c_str(), "held", count, options);
    cupsFreeOptions(count, options);
    cupsSetServer(sandbox().socket().c_str());
    ASSERT_GT(job, 0) << cupsLastErrorString();
    std::ifstream pidFile(killed.dir() + "/cupsd.pid");
    pid_t pid = 0;
    pidFile >> pid;
    ASSERT_GT(pid, 0);
    // As a crash or a power loss would: no chance to write anything more.
    kill(pid, SIGKILL);
    for (int i = 0; i < 200 && kill(pid, 0) == 0; ++i) usleep(10000);
    char control[16];
    std::snprintf(control, sizeof control, "c%05d", job);
    EXPECT_TRUE(fs::exists(killed.dir() + "/spool/" + control))
        << "the held job " << job << " has no control file in " << killed.dir() << "/spool after the kill";
    EXPECT_NE(fileText(killed.dir() + "/cache/job.cache").find("<Job " + std::to_string(job) + ">"), std::string::npos)
        << "the job cache does not list job " << job;
    // A start on the same folder brings the scheduler back with the job it had.
    auto [status, said] =
        sandboxScript({"start", killed.dir(), "--backend", SF_TEST_BACKEND, "--owner", std::to_string(getpid())});
    ASSERT_EQ(status, 0) << said;
    const std::string state = killed.jobAttributes(job)["job-state"];
    EXPECT_EQ(state, "pending-held") << "the held job " << job << " after the restart: got job-state \"" << state
                                     << "\", expected pending-held";
}

}  // namespace

namespace {

/// Runs scripts/cups-sandbox with `args`; its exit status and what it said.
std::pair<int, std::string> sandboxScript(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {std::string(SF_TEST_SOURCE_DIR) + "/scripts/cups-sandbox"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessRun run = runProcess(argv, {.errorsIntoOutput = true});
    return {run.status, run.out};
}

bool processRuns(pid_t pid) { return pid > 0 && kill(pid, 0) == 0; }

pid_t pidIn(const std::string& dir) {
    std::ifstream in(dir + "/cupsd.pid");
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

TEST_F(PrintPath, SecondStartOnARunningFolderIsRefusedAndChangesNothing) {
    pid_t before = pidIn(sandbox().dir());
    auto [status, said] = sandboxScript({"start", sandbox().dir(), "--backend", SF_TEST_BACKEND});
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find("a scheduler already runs in " + sandbox().dir()), std::string::npos) << "got: " << said;
    EXPECT_EQ(pidIn(sandbox().dir()), before) << "the pid file changed";
    EXPECT_TRUE(processRuns(before)) << "the running scheduler went";
    EXPECT_TRUE(sandbox().queueReady()) << "the queue no longer takes jobs";
}

TEST(CupsSandboxScript, SchedulerEndsWithItsOwner) {
    pid_t owner = fork();
    if (owner == 0) {
        pause();
        _exit(0);
    }
    TempDir dir;
    auto [status, said] =
        sandboxScript({"start", dir.root(), "--backend", SF_TEST_BACKEND, "--owner", std::to_string(owner)});
    ASSERT_EQ(status, 0) << said;
    EXPECT_NE(said.find("export CUPS_SERVER=" + dir.root() + "/cups.sock"), std::string::npos) << "got: " << said;
    pid_t scheduler = pidIn(dir.root());
    ASSERT_TRUE(processRuns(scheduler)) << "no scheduler runs after the start";
    kill(owner, SIGKILL);
    waitpid(owner, nullptr, 0);
    // A bound for a loaded machine, not a speed check: the watcher looks five times a second.
    for (int i = 0; i < 400 && processRuns(scheduler); ++i) usleep(25000);
    bool stillRuns = processRuns(scheduler);
    if (stillRuns) sandboxScript({"stop", dir.root()});
    EXPECT_FALSE(stillRuns) << "the scheduler outlived its owner";
}

/// The names in `folder` and its subfolders, with each one's mode, one per line in order.
std::string treeOf(const std::string& folder) {
    std::vector<std::string> lines;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        struct stat info {};
        lstat(it->path().c_str(), &info);
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
        lines.push_back(fs::relative(it->path(), folder).string() + " " + mode);
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

unsigned modeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(CupsSandboxScript, StartRefusesAFolderThatIsNoSandboxAndTouchesNothing) {
    struct Row {
        const char* name;
        std::vector<std::string> files;  // what the person's folder holds
    };
    const std::vector<Row> rows = {
        {"a home with its own bin and notes", {"bin/my-tool", "notes.txt"}},
        {"only subfolders a sandbox would use", {"outbox/letter.pdf", "log/mine"}},
        {"only a hidden file", {".profile"}},
    };
    for (const auto& row : rows) {
        TempDir dir;
        for (const auto& file : row.files) dir.write(file, "mine");
        chmod(dir.root().c_str(), 0750);
        const std::string before = treeOf(dir.root());
        auto [status, said] = sandboxScript({"start", dir.root(), "--backend", SF_TEST_BACKEND});
        if (status == 0) sandboxScript({"stop", dir.root()});
        EXPECT_EQ(status, 1) << row.name << ": " << said;
        EXPECT_NE(said.find(dir.root() + ": the folder holds files and is no sandbox"), std::string::npos)
            << row.name << ": got \"" << said << "\"";
        EXPECT_EQ(treeOf(dir.root()), before) << row.name << ": the folder changed";
        EXPECT_EQ(modeOf(dir.root()), 0750u) << row.name << ": the folder's mode changed";
    }
}

TEST(CupsSandboxScript, StartTakesAnEmptyFolderThenItsOwnAgainAndKeepsTheMode) {
    TempDir dir;
    chmod(dir.root().c_str(), 0711);
    for (const char* round : {"empty folder", "earlier sandbox"}) {
        auto [status, said] = sandboxScript({"start", dir.root(), "--backend", SF_TEST_BACKEND});
        sandboxScript({"stop", dir.root()});
        EXPECT_EQ(status, 0) << round << ": " << said;
        EXPECT_EQ(modeOf(dir.root()), 0711u) << round << ": the folder's mode changed";
    }
    TempDir parent;
    const std::string fresh = parent.path("new/sandbox");
    auto [status, said] = sandboxScript({"start", fresh, "--backend", SF_TEST_BACKEND});
    sandboxScript({"stop", fresh});
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(modeOf(fresh), 0755u) << "a folder the script made";
}

TEST(CupsSandboxScript, MessagesNameTheRealProblem) {
    TempDir dir;
    dir.write("a-file", "x");
    dir.write("bad.ppd", "not a PPD\n");
    const std::string blank = dir.path("with blank");
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string firstLine;  // how the first line of what it says begins
        std::string notSaid;    // what it must not say (nothing when empty)
        int status = 1;         // its exit status: 1 a failure, 2 a usage error
    };
    const std::vector<Row> rows = {
        {"a folder as --backend",
         {"start", dir.path("sb1"), "--backend", dir.root()},
         "cups-sandbox: " + dir.root() + ": a folder, not the backend program"},
        {"a missing --backend",
         {"start", dir.path("sb2"), "--backend", dir.path("none")},
         "cups-sandbox: " + dir.path("none") + ": no such file",
         "not built"},
        {"a path with a blank",
         {"start", blank, "--backend", SF_TEST_BACKEND},
         "cups-sandbox: " + blank + ": the folder's path may hold only"},
        {"stop on a file", {"stop", dir.path("a-file")}, "cups-sandbox: " + dir.path("a-file") + ": not a folder"},
        {"stop on nothing", {"stop", dir.path("none")}, "cups-sandbox: " + dir.path("none") + ": no such folder"},
        {"stop with an argument that is no option",
         {"stop", dir.root(), "y"},
         "cups-sandbox: unexpected argument y",
         "option",
         2},
        {"stop with an option", {"stop", dir.root(), "--fax"}, "cups-sandbox: stop takes no option, got --fax", "", 2},
        {"a PPD lpadmin cannot read",
         {"start", dir.path("sb3"), "--backend", SF_TEST_BACKEND, "--ppd", dir.path("bad.ppd")},
         "cups-sandbox: cannot add the queue SendFax: lpadmin: Unable to open PPD"},
        {"more modem pairs than the network makes",
         {"start", dir.path("sb4"), "--backend", SF_TEST_BACKEND, "--fax", "--pairs", "6"},
         "cups-sandbox: --pairs 6: a number of modem pairs, 0 to 5"},
    };
    for (const auto& row : rows) {
        auto [status, said] = sandboxScript(row.args);
        if (status == 0) sandboxScript({"stop", row.args[1]});
        EXPECT_EQ(status, row.status) << row.name << ": " << said;
        std::string first = said.substr(0, said.find('\n'));
        EXPECT_EQ(first.rfind(row.firstLine, 0), 0u)
            << row.name << ": got \"" << first << "\", expected it to begin \"" << row.firstLine << "\"";
        if (!row.notSaid.empty()) {
            EXPECT_EQ(said.find(row.notSaid), std::string::npos)
                << row.name << ": got \"" << said << "\", expected nothing of \"" << row.notSaid << "\"";
        }
    }
    EXPECT_FALSE(fs::exists(blank)) << "a refused path was made";
    for (const char* made : {"sb1", "sb2", "sb4"}) EXPECT_FALSE(fs::exists(dir.path(made))) << made << " was made";
    EXPECT_FALSE(fs::exists(dir.path("sb3/cupsd.pid"))) << "the scheduler of a failed start was left";
}

/// Runs scripts/run-demo on the build folder `build` with `display` as DISPLAY (none when empty), without
/// WAYLAND_DISPLAY and without the fax network (test_fax_network takes that road); its exit status and what it
/// said.
std::pair<int, std::string> runDemo(const std::string& build, const std::string& display) {
    const ProcessRun run =
        runProcess({std::string(SF_TEST_SOURCE_DIR) + "/scripts/run-demo", build},
                   {.environment = {{"WAYLAND_DISPLAY", std::nullopt},
                                    {"DISPLAY", display.empty() ? std::nullopt : std::optional<std::string>(display)},
                                    {"SENDFAX_RUN_FAX", "0"}},
                    .errorsIntoOutput = true});
    return {run.status, run.out};
}

TEST(RunDemo, ExitStatusSaysWhetherTheJobReachedTheOutbox) {
    // A build folder of the real host and dialog, and either the real backend or one that takes the job and
    // files nothing.
    const std::string built = SF_TEST_BUILD_DIR;
    TempDir dir;
    for (const char* program : {"pdehost", "sendfax-dialog"})
        if (fs::exists(built + "/" + program)) fs::create_symlink(built + "/" + program, dir.path(program));
    dir.write("lost/driver/sendfax", "#!/bin/sh\nexit 0\n");
    chmod(dir.path("lost/driver/sendfax").c_str(), 0755);
    for (const char* program : {"pdehost", "sendfax-dialog"})
        if (fs::exists(built + "/" + program)) fs::create_symlink(built + "/" + program, dir.path("lost/") + program);
    fs::create_directories(dir.path("driver"));
    fs::create_symlink(SF_TEST_BACKEND, dir.path("driver/sendfax"));

    struct Row {
        const char* name;
        std::string build;
        std::string display;
        int status;
        std::string says;
    };
    const std::vector<Row> rows = {
        {"no display", dir.root(), "", 0, "== Outbox job "},
        {"a display no server answers", dir.root(), ":987", 0, "== Outbox job "},
        {"a backend that files nothing", dir.path("lost"), "", 1, "== No job reached the outbox."},
    };
    for (const auto& row : rows) {
        auto [status, said] = runDemo(row.build, row.display);
        EXPECT_EQ(status, row.status) << row.name << ": " << said;
        EXPECT_NE(said.find(row.says), std::string::npos)
            << row.name << ": got \"" << said << "\", expected it to say " << row.says;
    }
}

// make run's end with the fax network (scripts/fax-demo-report): a run in which no fax arrived fails and says so;
// one in which a fax arrived shows its first page as a PNG in the build folder.
TEST(RunDemo, FaxReportFailsWhenNoFaxArrived) {
    TempDir dir;
    fs::create_directories(dir.path("build"));
    fs::create_symlink(std::string(SF_TEST_BUILD_DIR) + "/pdehost", dir.path("build/pdehost"));
    fs::create_directories(dir.path("sandbox/outbox"));
    fs::create_directories(dir.path("sandbox/received"));
    const std::vector<std::string> report = {std::string(SF_TEST_SOURCE_DIR) + "/scripts/fax-demo-report",
                                             dir.path("sandbox"), dir.path("build")};
    const ProcessRun none = runProcess(report, {.errorsIntoOutput = true});
    EXPECT_EQ(none.status, 1) << "got " << none.out;
    EXPECT_NE(none.out.find("== No fax was received in " + dir.path("sandbox/received")), std::string::npos)
        << "got " << none.out;

    // A received fax as the fax server files it: a G3 TIFF.
    dir.write("page.ps", "%!PS\n/Helvetica findfont 24 scalefont setfont 72 700 moveto (Fax) show showpage\n");
    const ProcessRun made =
        runProcess({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=tiffg3",
                    "-sOutputFile=" + dir.path("sandbox/received/fax000000001.tif"), dir.path("page.ps")},
                   {.errorsIntoOutput = true});
    ASSERT_EQ(made.status, 0) << "ghostscript made no TIFF: " << made.out;
    const ProcessRun one = runProcess(report, {.errorsIntoOutput = true});
    EXPECT_EQ(one.status, 0) << "got " << one.out;
    EXPECT_NE(one.out.find("== 1 fax(es) received"), std::string::npos) << "got " << one.out;
    EXPECT_GT(fs::file_size(dir.path("build/received-first-page.png")), 0u) << "no first page";
}

}  // namespace
