// The backend's hand-off to a fax server, with stand-ins for HylaFAX: a client script that records what it was
// given (or misbehaves) and a server on loopback that reports job states from a script; and the status a job
// leaves in its outbox entry as `pdehost status` reads it.
#include <gtest/gtest.h>

#include <cups/backend.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "driver/FaxServer.h"
#include "record/FaxStatus.h"
#include "record/MessageValue.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using jobrecord::FaxHandOff;
using jobrecord::FaxTools;
using Parameters = std::map<std::string, std::string>;

// Returns an empty string for a file that does not exist, so a missing argument record or journal
// shows up as a failed comparison and not as an error here.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits at line feeds. A final line feed adds no empty element, so "a\nb\n" gives two lines and
// empty text gives none; the tests that count lines rely on this. An empty line in the middle is
// kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

/// A HylaFAX server stand-in on 127.0.0.1: each look (one connection) takes the next step of each job's script;
/// the last step stays. A job without a script is unknown to it.
class ScriptedServer {
public:
    // Binds to port 0, so the kernel picks a free port and tests can run side by side. The socket
    // is already listening when the thread starts, so a client that connects as soon as the
    // constructor returns waits in the backlog and is not refused.
    explicit ScriptedServer(std::map<std::string, std::vector<Parameters>> scripts) : scripts_(std::move(scripts)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // The address still holds port 0 at this point; getsockname overwrites it with the port
        // the kernel chose, which the fixture needs for its hand-off.
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::listen(fd_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: the flag is set first so that the loop does not go round again, then the
    // shutdown wakes a thread blocked in accept, which closing the descriptor alone would not do
    // on Linux. The join comes last and also waits for a conversation in progress, which ends when
    // the client quits or closes its connection.
    ~ScriptedServer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    int looks() const { return looks_; }

private:
    // Connections are served one after the other, and the counter moves only once a connection is
    // closed. All jobs asked about in one connection are therefore answered from the same step,
    // and a test that sees looks() reach 2 knows that two whole conversations are over.
    void serve() {
        while (!stopping_) {
            int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) return;
            answer(client);
            ::close(client);
            ++looks_;
        }
    }
    // MSG_NOSIGNAL keeps a client that hung up early from raising SIGPIPE, which would end the
    // whole test process.
    void say(int client, const std::string& text) { ::send(client, text.data(), text.size(), MSG_NOSIGNAL); }
    // Greets first, as the client waits for the 220 line, then answers one command per round until
    // QUIT or the end of the connection. The job chosen by JOB is remembered for the JPARM that
    // follows, and only within this connection.
    void answer(int client) {
        say(client, "220 stand-in server ready.\r\n");
        std::string buffer, job;
        char chunk[512];
        for (;;) {
            std::size_t end;
            // TCP keeps no message borders: a command may arrive in pieces or several at once.
            // Reading goes on only while no full line is buffered, so "JOB 11\r\nJPARM\r\n"
            // received in one piece is answered in two rounds without a second recv.
            while ((end = buffer.find("\r\n")) == std::string::npos) {
                ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                if (n <= 0) return;
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
            std::string command = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            // rfind with position 0 can match only at the start, so this is a prefix test that
            // does not search the rest of the command.
            if (command.rfind("USER ", 0) == 0) {
                say(client, "230 User logged in.\r\n");
            } else if (command.rfind("JOB ", 0) == 0) {
                job = command.substr(4);
                if (scripts_.count(job))
                    say(client, "200 Current job: jobid: " + job + ".\r\n");
                else
                    say(client, "500 Cannot set job " + job + "; job does not exist.\r\n");
            } else if (command == "JPARM") {
                // The number of finished looks is the index of the step, held at the last one.
                // With two steps, look 0 gets the first, look 1 the second, and look 5 still the
                // second, so a final state such as DONE can be asked for any number of times.
                const auto& steps = scripts_[job];
                const Parameters& now =
                    steps[std::min<std::size_t>(static_cast<std::size_t>(looks_), steps.size() - 1)];
                // A reply of several lines in the manner of FTP: "217-" opens it, the indented
                // lines carry the parameters, and "217 " with a blank closes it. A client reads on
                // until that last form, so the closing line must keep its blank.
                std::string reply = "217-Job state: jobid " + job + "\r\n";
                for (const auto& [key, value] : now) reply += "    " + key + ": " + value + "\r\n";
                say(client, reply + "217 End of job " + job + " state.\r\n");
            } else if (command == "QUIT") {
                say(client, "221 Goodbye.\r\n");
                return;
            } else {
                say(client, "500 " + command + ": not understood.\r\n");
            }
        }
    }

    // Job number to its steps, in the order the looks get them. After construction only the
    // server's thread uses it, so it needs no lock.
    std::map<std::string, std::vector<Parameters>> scripts_;
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the server's thread counts while the test's threads read it, as the cancel
    // test does to time its request.
    std::atomic<int> looks_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

/// A job parameter set as the server reports it.
Parameters state(const std::string& s, int dials, int pages = 0, int total = 2, const std::string& status = "") {
    // The values are text, as they travel on the wire. The defaults describe a two-page fax of
    // which no page is confirmed yet and about which the server has nothing to say.
    return {{"STATE", s},
            {"TOTDIALS", std::to_string(dials)},
            {"NPAGES", std::to_string(pages)},
            {"TOTPAGES", std::to_string(total)},
            {"STATUS", status}};
}

/// A hand-off of two destinations into `dir`'s outbox, with stand-in clients that write what they got.
struct Fixture {
    TempDir dir;
    FaxHandOff handOff;
    FaxTools tools;

    /// `sendfax` and `faxrm` are shell bodies of the stand-ins; each first writes its arguments, one a line.
    Fixture(const std::string& sendfax, const std::string& faxrm, int port) {
        // The document lies inside the job's own entry, outbox/7, where status.json is later
        // looked for; the journal lies one level up and is shared by the outbox.
        dir.write("outbox/7/document", "%PDF-1.4\n");
        handOff.job = 7;
        handOff.user = "anna";
        handOff.outbox = dir.path("outbox");
        handOff.entry = dir.path("outbox/7");
        handOff.document = dir.path("outbox/7/document");
        handOff.server = {"127.0.0.1", port, dir.path("outbox")};
        // One destination with a name and one without, so that both forms of the client's argument
        // occur: "Anna Berg@5551234" and the bare "09991234". Tests refer to them by position, 0
        // and 1.
        handOff.destinations = {{"5551234", "Anna Berg"}, {"09991234", ""}};
        tools.sendfax = script("sendfax", sendfax);
        tools.faxrm = script("faxrm", faxrm);
        // Short times keep the tests quick: a script of four steps is through after a few polls of
        // 20 ms, and a server that cannot be reached is given up after about a second.
        tools.poll = std::chrono::milliseconds(20);
        tools.clientTimeOut = std::chrono::seconds(5);
        tools.unreachable = std::chrono::seconds(1);
    }

    // The arguments are recorded before the body runs, so they are there even if the body exits
    // with an error. They are appended, so the records of several runs follow each other, each
    // closed by its FAXUSER line; tests count runs this way. printf is used because echo could
    // take an argument such as "-n" as its own option.
    std::string script(const std::string& name, const std::string& body) {
        const std::string path = dir.path(name);
        dir.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >>" + dir.path(name + ".args") +
                            "\necho \"FAXUSER=$FAXUSER\" >>" + dir.path(name + ".args") + "\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // `err` receives what the hand-off writes to its message stream, the "INFO:" and "ERROR:"
    // lines CUPS reads from a backend's standard error. The return value is the backend's exit
    // status.
    int run(std::string& err) {
        std::ostringstream out;
        int status = jobrecord::sendToFaxServer(handOff, tools, out);
        err = out.str();
        return status;
    }

    // Parsing throws if the file is missing or is not whole JSON, so a test that gets a value back
    // also knows that a complete status was written.
    nlohmann::json status() const { return nlohmann::json::parse(readText(dir.path("outbox/7/status.json"))); }
    std::vector<std::string> journal() const { return lines(readText(dir.path("outbox/journal.jsonl"))); }
};

// The client's reply when it queued both destinations, in the order they were given: 11 becomes
// the job of 5551234 and 12 that of 09991234. The servers' scripts in the tests use these two
// numbers.
const char* kQueuesTwo =
    "echo 'request id is 11 (group id 11) for host 127.0.0.1 (1 file)'\n"
    "echo 'request id is 12 (group id 12) for host 127.0.0.1 (1 file)'";

TEST(FaxServerURI, NamesHostPortAndOutbox) {
    struct Row {
        const char* uri;
        bool names;
        std::string host;
        int port;
        std::string outbox;
    };
    // Rows that name no server leave host, port and outbox at their empty values, as the loop does
    // not compare them. A URI without a port gets 4559, and 65536 is the first number that no
    // longer fits a port.
    const std::vector<Row> rows = {
        {"sendfax://127.0.0.1/var/spool/fax", true, "127.0.0.1", 4559, "/var/spool/fax"},
        {"sendfax://faxhost.example:4600/var/spool/fax", true, "faxhost.example", 4600, "/var/spool/fax"},
        {"sendfax:/var/spool/fax", false},         // the outbox-only form
        {"sendfax:///var/spool/fax", false},       // the outbox-only form, empty authority
        {"sendfax://-h/var/spool/fax", false},     // a host the client would read as an option
        {"sendfax://fax host/var/spool", false},   // a blank in the host
        {"sendfax://fax;id/var/spool", false},     // a character no host name has
        {"sendfax://faxhost:0/var/spool", false},  // port out of range
        {"sendfax://faxhost:65536/var/spool", false},
        {"sendfax://faxhost:45x9/var/spool", false},
        {"sendfax://faxhost/../etc", false},  // the outbox's own checks hold
        {"sendfax://faxhost", false},         // no outbox
        {"ipp://faxhost/var/spool", false},
    };
    for (const auto& row : rows) {
        auto got = jobrecord::faxServerOfDeviceURI(row.uri);
        // ASSERT and not EXPECT: a row that should name a server but does not would otherwise go
        // on to compare nothing.
        ASSERT_EQ(got.has_value(), row.names) << row.uri;
        if (!got) continue;
        EXPECT_EQ(got->host, row.host) << row.uri;
        EXPECT_EQ(got->port, row.port) << row.uri;
        EXPECT_EQ(got->outbox, row.outbox) << row.uri;
    }
}

TEST(FaxOptions, DefaultsAndWhatEachOptionTakes) {
    std::string error;
    // job-uuid and copies stand for what CUPS passes along with any job. Reading the whole option
    // string must skip them, while setFaxOption, asked for one option by name, refuses a name it
    // does not know.
    auto defaults = jobrecord::readFaxOptions("job-uuid=urn:uuid:1 copies=1", &error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_EQ(defaults->retries, 2);
    EXPECT_EQ(defaults->retryInterval, 300);
    EXPECT_TRUE(defaults->fine);
    EXPECT_FALSE(defaults->coverSheet);

    // Single and double quotes both hold a value with blanks together, and the quotes are not part
    // of the value. Each number differs from its default, so an option that was silently dropped
    // would be noticed.
    auto set = jobrecord::readFaxOptions(
        "number-of-retries=0 retry-interval=60 retry-time-out=600 fax-resolution=standard cover-sheet=standard "
        "cover-sheet-from='Anna Berg' cover-sheet-subject=\"Invoice 12\" cover-sheet-message='Two pages follow.'",
        &error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->retries, 0);
    EXPECT_EQ(set->retryInterval, 60);
    EXPECT_EQ(set->retryTimeOut, 600);
    EXPECT_FALSE(set->fine);
    EXPECT_TRUE(set->coverSheet);
    EXPECT_EQ(set->coverFrom, "Anna Berg");
    EXPECT_EQ(set->coverSubject, "Invoice 12");
    EXPECT_EQ(set->coverMessage, "Two pages follow.");
}

TEST(FaxOptions, BadValuesAreRefusedNamingTheOption) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"number-of-retries", "-1"},
        {"number-of-retries", "21"},
        {"number-of-retries", "two"},
        {"retry-interval", "5min"},
        {"retry-interval", "86401"},
        {"retry-time-out", "59"},
        {"fax-resolution", "superfine"},
        {"cover-sheet", "yes"},
        {"cover-sheet-from", "-o root"},
        {"cover-sheet-subject", " Invoice"},
        {"cover-sheet-message", "line one\nline two"},
        {"cover-sheet-from", "say \"hi\""},
        {"cover-sheet-from", "Anna <mallory@example.com>"},  // the address the server's notices go to
        {"cover-sheet-subject", std::string(251, 'x')},
        {"cover-page", "none"},  // no such option
    };
    for (const auto& [name, value] : rows) {
        // Fresh options for each row, so a value that slipped in with one row cannot affect the
        // next. The error must start with the option's name and "=", and the retries must still be
        // at their default of 2, which the rows for number-of-retries would change if a refused
        // value were stored.
        jobrecord::FaxOptions options;
        std::string error;
        EXPECT_FALSE(jobrecord::setFaxOption(options, name, value, &error)) << name << "=" << value;
        EXPECT_EQ(error.rfind(name + "=", 0), 0u) << "got \"" << error << "\", expected it to name " << name;
        EXPECT_EQ(options.retries, 2) << "a refused option changed the options";
    }
}

// A message quotes a long value by its first characters and its size, so that the job's one-line message stays
// readable; a short one whole.
TEST(MessageValue, ALongValueIsShownByItsStartAndSize) {
    // "é" takes two bytes in UTF-8, so this text has 41 characters and 82 bytes. The limit counts
    // characters and the size shown counts bytes: the first 40 characters are 80 bytes, hence
    // substr(0, 80) below. A cut at 40 bytes would show only 20 characters.
    std::string accents;
    for (int i = 0; i < 41; ++i) accents += "é";
    struct Row {
        const char* name;
        std::string value;
        std::string quoted;
    };
    const std::vector<Row> rows = {
        {"empty", "", "\"\""},
        {"short, whole", "Anna", "\"Anna\""},
        {"40 characters, whole", std::string(40, 'a'), "\"" + std::string(40, 'a') + "\""},
        {"41 characters, cut", std::string(41, 'a'), "\"" + std::string(40, 'a') + "…\" (41 bytes)"},
        {"cut between characters, not inside one", accents, "\"" + accents.substr(0, 80) + "…\" (82 bytes)"},
        {"quote and backslash escaped", "say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
        {"controls escaped", "a\nb", "\"a\\x0ab\""},
    };
    for (const auto& row : rows) EXPECT_EQ(jobrecord::quotedMessageValue(row.value), row.quoted) << row.name;
    jobrecord::FaxOptions options;
    std::string error;
    // The same shortening inside an option's error: 40 characters are shown, then the full size of
    // 10000 bytes. Here the value stands without quotes after the option's name, unlike the quoted
    // form above.
    EXPECT_FALSE(jobrecord::setFaxOption(options, "cover-sheet-message", std::string(10000, 'm'), &error));
    EXPECT_EQ(error, "cover-sheet-message=" + std::string(40, 'm') + "… (10000 bytes): longer than 250 bytes");
}

TEST(FaxHandOff, AValueTheClientCouldMisreadCancelsTheJobBeforeAnythingRuns) {
    struct Row {
        const char* what;
        std::string number, name, user;
        const char* named;  // what the message must quote
    };
    const std::vector<Row> rows = {
        {"name read as an option", "5551234", "-d 0999", "anna", "-d 0999"},
        {"name with a line break", "5551234", "Anna\nJOB 1", "anna", "Anna\\x0aJOB 1"},
        {"name with the number's mark", "5551234", "Anna@0999", "anna", "Anna@0999"},
        {"name ending in a blank", "5551234", "Anna ", "anna", "Anna "},
        {"number read as an option", "-5551234", "Anna", "anna", "-5551234"},
        {"user read as an option", "5551234", "Anna", "-oroot", "-oroot"},
    };
    for (const auto& row : rows) {
        Fixture f(kQueuesTwo, "", 1);
        f.handOff.destinations = {{row.number, row.name}};
        f.handOff.user = row.user;
        std::string err;
        EXPECT_EQ(f.run(err), CUPS_BACKEND_CANCEL) << row.what;
        // The message has to quote the offending value so that the user can find it. A line break
        // in it must appear as \x0a, or the name could break the one-line message and pass for a
        // second one.
        EXPECT_NE(err.find(row.named), std::string::npos) << row.what << ": got " << err;
        EXPECT_FALSE(fs::exists(f.dir.path("sendfax.args"))) << row.what << ": the client ran";
    }
}

TEST(FaxHandOff, SubmitsEveryDestinationAsOneArgumentVector) {
    ScriptedServer server({{"11", {state("DONE", 1, 2)}}, {"12", {state("DONE", 1, 2)}}});
    Fixture f(kQueuesTwo, "", server.port());
    f.handOff.options.retries = 0;
    f.handOff.options.coverSheet = true;
    // The cover page's texts go in ISO 8859-1, each character outside it as "?".
    f.handOff.options.coverFrom = "Jürgen Groß & Co.";
    f.handOff.options.coverMessage = "請求書 €5";
    // The semicolon and blanks must arrive inside one argument. If the command went through a
    // shell, this subject would be split or run, and the comparison with the expected list would
    // fail.
    f.handOff.options.coverSubject = "Invoice; rm -rf /";
    std::string err;
    ASSERT_EQ(f.run(err), CUPS_BACKEND_OK) << err;
    const std::vector<std::string> expected = {"-h",
                                               "127.0.0.1:" + std::to_string(server.port()),
                                               "-m",
                                               "-t",
                                               "1",
                                               "-T",
                                               "1",
                                               "-I",
                                               "300",
                                               "-k",
                                               "now + 60 minutes",
                                               "-f",
                                               "J\xFCrgen Gro\xDF & Co. <anna>",
                                               "-r",
                                               "Invoice; rm -rf /",
                                               "-c",
                                               "??? ?5",
                                               "-d",
                                               "Anna Berg@5551234",
                                               "-d",
                                               "09991234",
                                               f.handOff.document,
                                               "FAXUSER=anna"};
    EXPECT_EQ(lines(readText(f.dir.path("sendfax.args"))), expected);
}

TEST(FaxHandOff, FollowsEachDestinationToItsEnd) {
    // 11 is answered at the second look; 12 is not answered, retried once, then given up.
    ScriptedServer server({
        {"11", {state("ACTIVE", 1, 0), state("DONE", 1, 2)}},
        {"12",
         {state("ACTIVE", 1, 0), state("SLEEPING", 1, 0, 2, "No answer from remote"), state("ACTIVE", 2, 0),
          state("FAILED", 2, 0, 2, "No answer from remote; too many attempts to dial")}},
    });
    Fixture f(kQueuesTwo, "", server.port());
    std::string err;
    EXPECT_EQ(f.run(err), CUPS_BACKEND_FAILED);

    // Look by look: first both are ACTIVE; then 11 is DONE and 12 is SLEEPING, which gives "1 of 2
    // sent, 1 retrying"; then 12 dials again; at the fourth look it has FAILED with two dials. One
    // destination not sent is enough to make the whole job aborted.
    nlohmann::json status = f.status();
    EXPECT_EQ(status["job"], 7);
    EXPECT_EQ(status["state"], "aborted");
    EXPECT_EQ(status["destinations"][0]["state"], "sent");
    EXPECT_EQ(status["destinations"][0]["faxJob"], "11");
    EXPECT_EQ(status["destinations"][0]["pages"], 2);
    EXPECT_EQ(status["destinations"][1]["state"], "failed");
    EXPECT_EQ(status["destinations"][1]["tries"], 2);
    EXPECT_EQ(status["destinations"][1]["reason"], "No answer from remote; too many attempts to dial");

    EXPECT_NE(err.find("INFO: 1 of 2 sent, 1 retrying: No answer from remote\n"), std::string::npos) << err;
    // The last message is the one the job keeps: it names the number not sent and why.
    std::vector<std::string> said = lines(err);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(),
              "ERROR: Fax job 7 not sent to 09991234 (No answer from remote; too many attempts to dial, "
              "0 of 2 pages confirmed)");

    // The journal gets a line for each outcome of a try and none for mere progress: one for the
    // first number and two for the second. They are grouped by number below so that the test does
    // not depend on how the lines of the two destinations are mixed. The number after "#" is the
    // try, so the second failure reads "failed#2".
    std::vector<std::string> journal = f.journal();
    ASSERT_EQ(journal.size(), 3u) << readText(f.dir.path("outbox/journal.jsonl"));
    std::map<std::string, std::vector<std::string>> results;
    for (const auto& line : journal) {
        auto j = nlohmann::json::parse(line);
        results[j["number"]].push_back(j["result"].get<std::string>() + "#" + std::to_string(j["attempt"].get<int>()));
    }
    EXPECT_EQ(results["5551234"], (std::vector<std::string>{"sent#1"}));
    EXPECT_EQ(results["09991234"], (std::vector<std::string>{"retrying#1", "failed#2"}));
}

TEST(FaxHandOff, LastPageUnconfirmedIsAFailureWithThePagesConfirmed) {
    ScriptedServer server(
        {{"11", {state("FAILED", 1, 1, 2, "No response to MPS repeated 3 times")}}, {"12", {state("DONE", 1, 2)}}});
    Fixture f(kQueuesTwo, "", server.port());
    std::string err;
    EXPECT_EQ(f.run(err), CUPS_BACKEND_FAILED);
    // The first destination failed after one of its two pages was confirmed. That count must
    // survive in the status and in the message, so that the sender knows how much arrived.
    nlohmann::json d = f.status()["destinations"][0];
    EXPECT_EQ(d["state"], "failed");
    EXPECT_EQ(d["pages"], 1);
    EXPECT_NE(err.find("5551234 (No response to MPS repeated 3 times, 1 of 2 pages confirmed)"), std::string::npos)
        << err;
}

// status.json is the entry's as its other files are: 0600 whatever the umask, the job's user's.
TEST(FaxHandOff, StatusFileIsPrivateToTheJobsUser) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to the job's user needs root";
    struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    ScriptedServer server({{"11", {state("DONE", 1, 2)}}, {"12", {state("DONE", 1, 2)}}});
    Fixture f(kQueuesTwo, "", server.port());
    f.handOff.user = "nobody";
    // With this mask a file created in the usual way would get mode 0644, so 0600 can only come
    // from the code setting it on purpose. The mask belongs to the whole process and is put back
    // before the first check, as a failed ASSERT leaves the test at once.
    mode_t before = umask(022);
    std::string err;
    int status = f.run(err);
    umask(before);
    EXPECT_EQ(status, CUPS_BACKEND_OK) << err;
    struct stat info {};
    // lstat looks at the entry itself and not at what a link points to. The mask 07777 below drops
    // the file type and keeps the permission bits along with setuid, setgid and sticky.
    ASSERT_EQ(lstat(f.dir.path("outbox/7/status.json").c_str(), &info), 0) << err;
    EXPECT_EQ(info.st_mode & 07777, 0600u)
        << "status.json has mode " << std::oct << (info.st_mode & 07777) << ", expected 600";
    EXPECT_EQ(info.st_uid, nobody->pw_uid)
        << "status.json belongs to uid " << info.st_uid << ", expected " << nobody->pw_uid;
}

TEST(FaxHandOff, AClientOrServerThatFailsIsNeverReportedAsSent) {
    struct Row {
        const char* what;
        const char* sendfax;
        bool serverUp;
        const char* reason;  // in each destination's reason
    };
    // The server reports both jobs as DONE wherever it is up, so a hand-off that trusted the
    // server without checking the client's reply would report success. Exit status 0 is not enough
    // either: there must be a request id for each destination. In the last row the client succeeds
    // but nobody can be asked how the jobs ended.
    const std::vector<Row> rows = {
        {"client fails", "echo 'Can not reach service 4559 at host \"127.0.0.1\".'; exit 1", true,
         "Can not reach service 4559"},
        {"client queues one of two", "echo 'request id is 11 (group id 11) for host h (1 file)'", true,
         "queued 1 of 2 destinations"},
        {"client says nothing", "exit 0", true, "queued 0 of 2 destinations"},
        {"server down after submission", kQueuesTwo, false, "cannot reach the fax server at 127.0.0.1:"},
    };
    for (const auto& row : rows) {
        // Optional because one row runs without a server. It is built in place, since its thread
        // and atomics cannot be copied, and it lives until the end of the row, past the hand-off
        // that talks to it.
        std::optional<ScriptedServer> server;
        int port = 9;  // discard: nothing listens there
        if (row.serverUp) {
            server.emplace(std::map<std::string, std::vector<Parameters>>{{"11", {state("DONE", 1, 2)}},
                                                                          {"12", {state("DONE", 1, 2)}}});
            port = server->port();
        }
        Fixture f(row.sendfax, "echo 'Job removed.'", port);
        std::string err;
        EXPECT_EQ(f.run(err), CUPS_BACKEND_FAILED) << row.what << ": " << err;
        nlohmann::json status = f.status();
        EXPECT_EQ(status["state"], "aborted") << row.what;
        for (const auto& d : status["destinations"]) {
            EXPECT_EQ(d["state"], "failed") << row.what;
            EXPECT_NE(d["reason"].get<std::string>().find(row.reason), std::string::npos)
                << row.what << ": got " << d["reason"];
        }
        EXPECT_NE(err.find("ERROR: "), std::string::npos) << row.what;
        // What a half-done submission queued is taken back.
        if (std::string(row.what) == "client queues one of two") {
            EXPECT_EQ(lines(readText(f.dir.path("faxrm.args")))[2], "11");
        }
    }
}

TEST(FaxHandOff, ADestinationTheServerRefusesIsOfferedAgainAlone) {
    // The stand-in takes the first destination and refuses the second as HylaFAX's server words it, for the
    // number of runs given; a run with one destination left is the second one's.
    const std::string refuses =
        "n=$(cat runs 2>/dev/null || echo 0); n=$((n + 1)); echo $n >runs\n"
        "if [ $n -eq 1 ]; then echo 'request id is 11 (group id 11) for host 127.0.0.1 (1 file)'; fi\n"
        "if [ $n -le $REFUSALS ]; then echo \"504 Cannot submit job $((20 + n)); null or missing DIALSTRING "
        "parameter.\"; exit 255; fi\n"
        "echo 'request id is 12 (group id 12) for host 127.0.0.1 (1 file)'";
    struct Row {
        const char* what;
        int refusals;                      // runs in which the server refuses the second destination
        int result;                        // the backend's exit status
        const char* state;                 // the job's state in status.json
        std::vector<std::string> removed;  // the jobs faxrm was asked to remove, in order
    };
    // Refused once: run 1 queues 11 and refuses job 21, run 2 has one refusal behind it and queues
    // 12, so only 21 is removed. Refused in every run: jobs 21, 22 and 23 are refused in turn, and
    // then 11, queued in run 1, is taken back as well because the hand-off as a whole failed. The
    // list of removed jobs fits only as long as kSubmitAttempts is 3.
    const std::vector<Row> rows = {
        {"refused once", 1, CUPS_BACKEND_OK, "completed", {"21"}},
        {"refused in every run", jobrecord::kSubmitAttempts, CUPS_BACKEND_FAILED, "aborted", {"21", "22", "23", "11"}},
    };
    for (const auto& row : rows) {
        ScriptedServer server({{"11", {state("DONE", 1, 2)}}, {"12", {state("DONE", 1, 2)}}});
        Fixture f("cd \"$(dirname \"$0\")\"; REFUSALS=" + std::to_string(row.refusals) + "\n" + refuses,
                  "echo \"Job $3 removed.\"", server.port());
        // No pause between the submissions, as the test is about which destinations are offered
        // and not about when.
        f.tools.resubmit = std::chrono::seconds(0);
        std::string err;
        EXPECT_EQ(f.run(err), row.result) << row.what << ": " << err;
        nlohmann::json status = f.status();
        EXPECT_EQ(status["state"], row.state) << row.what << ": " << status.dump();
        // Each later run offers only the destination that was refused.
        std::vector<std::string> args = lines(readText(f.dir.path("sendfax.args")));
        EXPECT_EQ(std::count(args.begin(), args.end(), "Anna Berg@5551234"), 1) << row.what;
        // One run more than there were refusals, but no more than the attempts allowed: min(1 + 1,
        // 3) = 2 in the first row and min(3 + 1, 3) = 3 in the second.
        EXPECT_EQ(std::count(args.begin(), args.end(), "09991234"),
                  std::min(row.refusals + 1, jobrecord::kSubmitAttempts))
            << row.what;
        std::vector<std::string> removed;
        std::vector<std::string> faxrm = lines(readText(f.dir.path("faxrm.args")));
        // Each faxrm run leaves four lines, its three arguments and FAXUSER, so the job numbers
        // are at 2, 6, 10 and so on. An argument more or less in the call would shift them.
        for (std::size_t i = 2; i < faxrm.size(); i += 4) removed.push_back(faxrm[i]);
        EXPECT_EQ(removed, row.removed) << row.what;
    }
}

TEST(FaxHandOff, ADocumentTheServerCouldNotPrepareIsOfferedAgainAlone) {
    // Run 1 queues both destinations as 11 and 12; each later run queues the one it is given as 12 + run.
    const std::string queues =
        "cd \"$(dirname \"$0\")\"; n=$(cat runs 2>/dev/null || echo 0); n=$((n + 1)); echo $n >runs\n"
        "if [ $n -eq 1 ]; then echo 'request id is 11 (group id 11) for host h (1 file)'; "
        "echo 'request id is 12 (group id 12) for host h (1 file)'; "
        "else echo \"request id is $((12 + n)) (group id $((12 + n))) for host h (1 file)\"; fi";
    const Parameters unprepared =
        state("FAILED", 0, 0, 2, "Document preparation failed: Can not open document file docq/doc1.pdf;01");
    struct Row {
        const char* what;
        std::map<std::string, std::vector<Parameters>> server;
        const char* first;  // the first destination's end
        int runs;           // sendfax runs in all
    };
    // The numbers follow from the script: run 2 queues 12 + 2 = 14 and run 3 queues 15, so 13
    // never occurs. The first row ends with 14 sent after two runs; in the second 11, 14 and 15
    // all fail in preparation and the attempts are used up.
    const std::vector<Row> rows = {
        {"prepared the second time",
         {{"11", {unprepared}}, {"12", {state("DONE", 1, 2)}}, {"14", {state("DONE", 1, 2)}}},
         "sent",
         2},
        {"never prepared",
         {{"11", {unprepared}}, {"12", {state("DONE", 1, 2)}}, {"14", {unprepared}}, {"15", {unprepared}}},
         "failed",
         jobrecord::kSubmitAttempts},
    };
    for (const auto& row : rows) {
        ScriptedServer server(row.server);
        Fixture f(queues, "", server.port());
        std::string err;
        f.run(err);
        nlohmann::json status = f.status();
        EXPECT_EQ(status["destinations"][0]["state"], row.first) << row.what << ": " << status.dump();
        EXPECT_EQ(status["destinations"][1]["state"], "sent") << row.what;
        EXPECT_EQ(status["state"], std::string(row.first) == "sent" ? "completed" : "aborted") << row.what;
        std::vector<std::string> args = lines(readText(f.dir.path("sendfax.args")));
        // The runs are counted by how often the first destination was offered. The second was sent
        // from run 1 and must be offered once only, or its recipient would get the fax twice.
        EXPECT_EQ(std::count(args.begin(), args.end(), "Anna Berg@5551234"), row.runs) << row.what;
        EXPECT_EQ(std::count(args.begin(), args.end(), "09991234"), 1) << row.what << ": only the unprepared one again";
    }
}

TEST(FaxHandOff, ACancelRemovesWhatIsStillQueuedAndReadsFaxrmsReply) {
    // faxrm exits 0 whatever happened: its reply says whether the job went.
    ScriptedServer server({{"11", {state("ACTIVE", 1, 0)}}, {"12", {state("SLEEPING", 1, 0)}}});
    Fixture f(kQueuesTwo,
              "case \"$3\" in 11) echo 'Job 11 removed.' ;; *) echo \"460 Failed to kill job $3.\" ;; esac; exit 0",
              server.port());
    // The request is a flag shared by the whole process, so it is cleared before the run and again
    // afterwards; left set, it would cancel the hand-offs of later tests.
    jobrecord::faxCancelRequested().store(false);
    // Waits for two finished looks, so the cancel comes when both jobs are queued and being
    // followed. Neither job's script ever reaches an end, so it is this request that ends the run.
    std::thread canceller([&] {
        while (server.looks() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        jobrecord::faxCancelRequested().store(true);
    });
    std::string err;
    int result = f.run(err);
    // Joined before the flag is cleared, so that the thread cannot set it again afterwards.
    canceller.join();
    jobrecord::faxCancelRequested().store(false);
    EXPECT_EQ(result, CUPS_BACKEND_CANCEL) << err;
    nlohmann::json status = f.status();
    EXPECT_EQ(status["state"], "canceled");
    // Job 11 is canceled because faxrm's reply says it was removed. Job 12 got a refusal with the
    // same exit status 0, so it must not be called canceled: it counts as failed, with the reply
    // as its reason. The job as a whole is still canceled.
    EXPECT_EQ(status["destinations"][0]["state"], "canceled");
    EXPECT_EQ(status["destinations"][1]["state"], "failed");
    EXPECT_NE(status["destinations"][1]["reason"].get<std::string>().find("460 Failed to kill job 12"),
              std::string::npos)
        << status.dump();
}

/// The exit status and rows of `pdehost status` on an entry whose destinations are in `states`.
TEST(FaxStatusShow, ExitStatusSaysWhetherEverythingWasSent) {
    struct Row {
        std::vector<const char*> states;
        int exit;
    };
    // A destination still under way outweighs one that failed: failed with pending gives
    // kStatusPending, as the outcome is not settled yet. Once all have ended, a single one that
    // was not sent gives kStatusNotSent.
    const std::vector<Row> rows = {
        {{"sent", "sent"}, jobrecord::kStatusAllSent},      {{"sent", "failed"}, jobrecord::kStatusNotSent},
        {{"canceled"}, jobrecord::kStatusNotSent},          {{"sent", "retrying"}, jobrecord::kStatusPending},
        {{"failed", "pending"}, jobrecord::kStatusPending}, {{"sending"}, jobrecord::kStatusPending},
    };
    for (const auto& row : rows) {
        TempDir dir;
        jobrecord::JobStatus status;
        status.job = 3;
        for (const char* s : row.states) {
            jobrecord::DestinationStatus d;
            d.number = "5551234";
            d.name = "Anna Berg";
            d.state = s;
            d.reason = std::string(s) == "failed" ? "No answer from remote" : "";
            status.destinations.push_back(d);
        }
        std::string error;
        ASSERT_TRUE(jobrecord::writeStatusFile(dir.root(), status, &error)) << error;
        std::ostringstream out, err;
        EXPECT_EQ(jobrecord::showFaxStatus(dir.root(), false, out, err), row.exit) << out.str();
        // One line on top of the destinations' rows, so two destinations give three lines. A
        // reason must therefore stay on its destination's row.
        EXPECT_EQ(lines(out.str()).size(), row.states.size() + 1) << out.str();
        EXPECT_NE(out.str().find(std::string("Anna Berg  5551234  ") + row.states[0]), std::string::npos) << out.str();
    }
}

TEST(FaxStatusShow, AnOutboxShowsEachEntryAndJsonIsTheFilesContent) {
    TempDir dir;
    // Written with 12 first and expected with 3 first, which neither the order of writing nor a
    // sort by text gives, as "12" comes before "3" there. The entries must be sorted as numbers.
    for (long job : {12L, 3L}) {
        jobrecord::JobStatus status;
        status.job = job;
        jobrecord::DestinationStatus d;
        d.number = std::to_string(job);
        d.state = "sent";
        status.destinations.push_back(d);
        std::string error;
        fs::create_directories(dir.path(std::to_string(job)));
        ASSERT_TRUE(jobrecord::writeStatusFile(dir.path(std::to_string(job)), status, &error)) << error;
    }
    std::ostringstream out, err;
    EXPECT_EQ(jobrecord::showFaxStatus(dir.root(), true, out, err), jobrecord::kStatusAllSent);
    std::vector<std::string> shown = lines(out.str());
    ASSERT_EQ(shown.size(), 2u);
    // Both sides are parsed, so only the content has to agree and not the spacing. The output
    // holds one whole JSON value per line, one for each entry.
    EXPECT_EQ(nlohmann::json::parse(shown[0]), nlohmann::json::parse(readText(dir.path("3/status.json"))));
    EXPECT_EQ(nlohmann::json::parse(shown[1])["job"], 12);
}

TEST(FaxStatusShow, WhatCannotBeReadExitsOne) {
    struct Row {
        const char* what;
        const char* content;  // nullptr: no status.json
    };
    const std::vector<Row> rows = {
        {"no status file", nullptr},
        {"not JSON", "{\"job\": 1, "},
        {"no destinations", "{\"job\": 1}"},
        {"a destination without state", "{\"job\": 1, \"destinations\": [{\"number\": \"1\"}]}"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        if (row.content) dir.write("status.json", row.content);
        std::ostringstream out, err;
        EXPECT_EQ(jobrecord::showFaxStatus(dir.root(), false, out, err), jobrecord::kStatusUnreadable) << row.what;
        EXPECT_FALSE(err.str().empty()) << row.what;
    }
    // A path that is no folder is named with what it is or why it cannot be looked at.
    TempDir dir;
    dir.write("a-file", "x");
    // A link to itself can never be resolved, which makes the system report too many levels of
    // links. It stands for a path that exists but cannot be looked at, as opposed to one that is
    // missing.
    fs::create_symlink(dir.path("loop"), dir.path("loop"));
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"/nonexistent/outbox", ": No such file or directory"},
        {dir.path("a-file"), ": is not an outbox or an outbox entry (not a folder)"},
        {dir.path("loop"), ": Too many levels of symbolic links"},
    };
    for (const auto& [path, reason] : paths) {
        std::ostringstream out, err;
        EXPECT_EQ(jobrecord::showFaxStatus(path, false, out, err), jobrecord::kStatusUnreadable) << path;
        EXPECT_EQ(err.str(), "pdehost status: " + path + reason + "\n")
            << "got \"" << err.str() << "\", expected the path and" << reason;
    }
}

// Jobs only filed in the outbox (no fax server took them) have no status: the message says so and names them.
TEST(FaxStatusShow, FiledJobsAreSaidToHaveNoStatus) {
    struct Row {
        const char* what;
        std::vector<std::string> entries;  // the outbox's entries, each holding only its plan
        std::string at;                    // the path shown, below the outbox
        std::string reason;
    };
    // The entry named is the lowest by number, 3 and not 12, and the others are only counted, so
    // the message stays short for a large outbox. An empty outbox gets the same words as a single
    // entry without a status, as there is no entry to name.
    const std::vector<Row> rows = {
        {"an entry", {"7"}, "7", ": holds no status.json"},
        {"an outbox of one filed job", {"7"}, "", ": no entry holds a status.json (entry 7)"},
        {"an outbox of filed jobs", {"12", "3", "40"}, "", ": no entry holds a status.json (entry 3 and 2 more)"},
        {"an empty outbox", {}, "", ": holds no status.json"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        for (const auto& entry : row.entries) dir.write(entry + "/plan.json", "{}");
        const std::string path = row.at.empty() ? dir.root() : dir.path(row.at);
        std::ostringstream out, err;
        EXPECT_EQ(jobrecord::showFaxStatus(path, false, out, err), jobrecord::kStatusUnreadable) << row.what;
        const std::string expected =
            "pdehost status: " + path + row.reason + ": only a job handed to a fax server has a status\n";
        EXPECT_EQ(err.str(), expected) << row.what;
    }
}

}  // namespace
