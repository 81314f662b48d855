// The fax road end to end: a job printed to the sandbox's "SendFax" queue goes to its private HylaFAX server, real
// calls are made between software modems, and the pages that arrive, the outbox's status and journal, the CUPS
// job's end and `pdehost status` are checked. Needs root (namespaces, the fax server runs as uucp).
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/FileText.h"
#include "support/HostRunner.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

/// The rows at the top of a received page that carry the fax server's tagline.
constexpr int kTaglineRows = 40;

const std::string kSandbox = std::string(SF_TEST_SOURCE_DIR) + "/scripts/cups-sandbox";

/// A page as rows of packed bits (1 = black), as libtiff decodes it.
struct Page {
    int width = 0, height = 0;
    std::vector<std::vector<unsigned char>> rows;
};

/// Every page of a bilevel TIFF, black as 1; empty when it cannot be read.
std::vector<Page> readPages(const std::string& path) {
    std::vector<Page> pages;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return pages;
    do {
        Page page;
        uint32_t width = 0, height = 0;
        uint16_t photometric = PHOTOMETRIC_MINISWHITE;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        page.width = static_cast<int>(width);
        page.height = static_cast<int>(height);
        std::vector<unsigned char> row(static_cast<std::size_t>(TIFFScanlineSize(tiff)));
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tiff, row.data(), y) < 0) break;
            std::vector<unsigned char> bits(row.begin(), row.begin() + (width + 7) / 8);
            if (photometric == PHOTOMETRIC_MINISBLACK)
                for (auto& b : bits) b = static_cast<unsigned char>(~b);
            page.rows.push_back(std::move(bits));
        }
        pages.push_back(std::move(page));
    } while (TIFFReadDirectory(tiff));
    TIFFClose(tiff);
    return pages;
}

/// The rows of `got` below the tagline that differ from `expected`, as "first-last (count)"; "" when none. The
/// fax server chops white rows off the end of the last page, so rows missing at the end must be white.
std::string differingRows(const Page& got, const Page& expected) {
    int count = 0, first = -1, last = -1;
    for (int y = kTaglineRows; y < expected.height; ++y) {
        const auto& want = expected.rows[static_cast<std::size_t>(y)];
        bool same = y < static_cast<int>(got.rows.size())
                        ? got.rows[static_cast<std::size_t>(y)] == want
                        : std::all_of(want.begin(), want.end(), [](unsigned char b) { return b == 0; });
        if (same) continue;
        ++count;
        if (first < 0) first = y;
        last = y;
    }
    if (count == 0) return "";
    return std::to_string(first) + "-" + std::to_string(last) + " (" + std::to_string(count) + " rows)";
}

/// How many of the tagline's rows at the top of `got` differ from `expected`; 0 when the page has no tagline.
int taglineRows(const Page& got, const Page& expected) {
    int count = 0;
    for (int y = 0; y < kTaglineRows && y < static_cast<int>(got.rows.size()) && y < expected.height; ++y)
        if (got.rows[static_cast<std::size_t>(y)] != expected.rows[static_cast<std::size_t>(y)]) ++count;
    return count;
}

/// A job's state and message as the scheduler tells them; state 0 when it cannot be asked.
struct JobState {
    int state = 0;
    std::string message;
};

JobState jobState(int job) {
    JobState out;
    http_t* http =
        httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
    if (!http) return out;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(http, request, "/jobs/");
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) out.state = ippGetInteger(a, 0);
    if (ipp_attribute_t* a = ippFindAttribute(response, "job-printer-state-message", IPP_TAG_TEXT))
        out.message = ippGetString(a, 0, nullptr);
    ippDelete(response);
    httpClose(http);
    return out;
}

/// Waits until the job is final (a bound for calls on a loaded machine, not a speed check).
JobState waitForEnd(int job) {
    JobState now;
    for (int i = 0; i < 3000; ++i) {
        now = jobState(job);
        if (now.state >= IPP_JSTATE_CANCELED) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return now;
}

nlohmann::json readJson(const std::string& path) {
    nlohmann::json j = nlohmann::json::parse(fileText(path), nullptr, false);
    return j.is_discarded() ? nlohmann::json() : j;
}

/// The demo's session with its two numbers replaced.
std::string sessionFor(const std::vector<std::string>& numbers) {
    std::string script = "open\nview\nshow\noutput 1\n";
    for (const auto& n : numbers) script += "type number " + n + "\nadd\n";
    return script + "save\nprint\n";
}

class FaxNetwork : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (getuid() != 0 || !fs::exists("/usr/sbin/faxq") || !fs::exists("/usr/bin/iaxmodem")) return;
        char pattern[] = "/tmp/sf-fax-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = new std::string(pattern);
        fs::permissions(*dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        ProcessRun start = runProcess(
            {kSandbox, "start", *dir_, "--backend", SF_TEST_BACKEND, "--owner", std::to_string(getpid()), "--fax"},
            {.errorsIntoOutput = true});
        started_ = start.status == 0;
        if (!started_) startError_ = new std::string(start.out);
        setenv("CUPS_SERVER", (*dir_ + "/cups.sock").c_str(), 1);
        // The document as the job carries it, and as HylaFAX renders it at fine resolution (the reference).
        const std::string fixture = std::string(SF_TEST_SOURCE_DIR) + "/tests/fixtures/fax/two-pages.ps";
        runProcess({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite", "-sPAPERSIZE=a4",
                    "-sOutputFile=" + *dir_ + "/two-pages.pdf", fixture});
        // HylaFAX's converter (its bin/pdf2fax.gs) renders an A4 page 1728 pixels wide: 209.10 pixels per inch.
        runProcess({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=tiffg4", "-sPAPERSIZE=a4", "-dFIXEDMEDIA",
                    "-r209.10x196", "-sOutputFile=" + *dir_ + "/reference.tif", *dir_ + "/two-pages.pdf"});
    }
    static void TearDownTestSuite() {
        if (!dir_) return;
        runProcess({kSandbox, "stop", *dir_}, {.discardOutput = true});
        std::error_code ignored;
        fs::remove_all(*dir_, ignored);
        delete dir_;
        dir_ = nullptr;
    }
    void SetUp() override {
        if (!dir_) GTEST_SKIP() << "needs root, HylaFAX and iaxmodem (scripts/install-deps.sh)";
        ASSERT_TRUE(started_) << "cups-sandbox start --fax failed: " << (startError_ ? *startError_ : "");
    }
    static std::string path(const std::string& name) { return *dir_ + "/" + name; }

    /// Prints the two-page document to the queue with `numbers` and these fax options; the job id, or 0.
    static int print(const std::vector<std::string>& numbers, const std::vector<std::string>& faxOptions) {
        std::vector<std::string> args = {"--queue", "SendFax", "--document", path("two-pages.pdf")};
        for (const auto& o : faxOptions) args.insert(args.end(), {"--fax-option", o});
        HostRun run = runHost(sessionFor(numbers), args);
        auto answers = run.answers("print");
        if (answers.empty() || !answers[0].contains("job")) {
            ADD_FAILURE() << "no job: " << run.out << run.err;
            return 0;
        }
        return answers[0]["job"].get<int>();
    }

    static std::string* dir_;
    static std::string* startError_;
    static bool started_;
};

std::string* FaxNetwork::dir_ = nullptr;
std::string* FaxNetwork::startError_ = nullptr;
bool FaxNetwork::started_ = false;

TEST_F(FaxNetwork, OneNumberAnsweredOneNotAbortsTheJobNamingTheFailedOne) {
    int job = print({"5551234", "0999-1234"}, {"number-of-retries=0"});
    ASSERT_GT(job, 0);
    JobState end = waitForEnd(job);
    EXPECT_EQ(end.state, IPP_JSTATE_ABORTED) << end.message;
    EXPECT_NE(end.message.find("not sent to 0999-1234 (Busy signal detected"), std::string::npos)
        << "got the job's message \"" << end.message << "\"";

    const std::string entry = path("outbox/" + std::to_string(job));
    nlohmann::json status = readJson(entry + "/status.json");
    ASSERT_TRUE(status.is_object()) << fileText(entry + "/status.json");
    EXPECT_EQ(status["state"], "aborted");
    ASSERT_EQ(status["destinations"].size(), 2u);
    const auto& sent = status["destinations"][0];
    const auto& failed = status["destinations"][1];
    EXPECT_EQ(sent["number"], "5551234");
    EXPECT_EQ(sent["state"], "sent");
    EXPECT_EQ(sent["pages"], 2);
    EXPECT_EQ(sent["totalPages"], 2);
    EXPECT_EQ(failed["state"], "failed");
    EXPECT_EQ(failed["tries"], 1);
    EXPECT_EQ(failed["reason"], "Busy signal detected; too many attempts to dial") << status.dump();

    // One journal line per call: each number called once.
    std::map<std::string, std::string> results;
    std::istringstream journal(fileText(path("outbox/journal.jsonl")));
    for (std::string line; std::getline(journal, line);) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        if (j["job"] == job) results[j["number"]] += j["result"].get<std::string>() + " ";
    }
    EXPECT_EQ(results["5551234"], "sent ");
    EXPECT_EQ(results["0999-1234"], "failed ");

    ProcessRun shown = runProcess({SF_TEST_PDEHOST, "status", entry}, {.errorsIntoOutput = true});
    EXPECT_EQ(shown.status, 3) << shown.out;

    // The pages that arrived are the document as the server renders it, outside the tagline's rows, and each
    // carries the tagline.
    std::vector<std::string> received;
    for (const auto& f : fs::directory_iterator(path("received")))
        if (f.path().extension() == ".tif") received.push_back(f.path().string());
    ASSERT_EQ(received.size(), 1u) << "one fax arrives, from the answered number";
    std::vector<Page> got = readPages(received[0]), expected = readPages(path("reference.tif"));
    ASSERT_EQ(expected.size(), 2u) << "ghostscript rendered no reference";
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].width, expected[i].width) << "page " << i + 1;
        EXPECT_LE(got[i].height, expected[i].height) << "page " << i + 1;
        EXPECT_EQ(differingRows(got[i], expected[i]), "") << "page " << i + 1 << ": rows below the tagline differ";
        EXPECT_GT(taglineRows(got[i], expected[i]), 0)
            << "page " << i + 1 << ": the top " << kTaglineRows << " rows are the document's, expected a tagline";
    }
}

TEST_F(FaxNetwork, ACancelDuringTheCallLeavesNothingQueued) {
    int job = print({"5551235"}, {});
    ASSERT_GT(job, 0);
    const std::string statusFile = path("outbox/" + std::to_string(job) + "/status.json");
    bool calling = false;
    for (int i = 0; i < 600 && !calling; ++i) {
        nlohmann::json s = readJson(statusFile);
        calling = s.is_object() && s["destinations"][0]["state"] == "sending";
        if (!calling) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(calling) << fileText(statusFile);
    ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, "SendFax", job, 0), IPP_STATUS_OK) << cupsLastErrorString();
    JobState end = waitForEnd(job);
    EXPECT_EQ(end.state, IPP_JSTATE_CANCELED);
    // The scheduler calls the job cancelled at once; its backend goes on to take the call back and say so.
    nlohmann::json status;
    for (int i = 0; i < 600; ++i) {
        status = readJson(statusFile);
        if (status.is_object() && status["state"] != "processing") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(status["state"], "canceled") << status.dump();
    EXPECT_EQ(status["destinations"][0]["state"], "canceled") << status.dump();
    // The fax server holds no job any more (its send queue keeps only its sequence file).
    bool empty = false;
    for (int i = 0; i < 600 && !empty; ++i) {
        empty = true;
        for (const auto& f : fs::directory_iterator(path("fax/spool/sendq")))
            empty = empty && f.path().filename().string().rfind('q', 0) != 0;
        if (!empty) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(empty) << "a job is left in the fax server's send queue";
}

}  // namespace
