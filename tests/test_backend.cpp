// The sendfax backend run in process as cupsd would start it: discovery, its device URI, the CUPS status of each
// outcome, and an outbox that holds a whole job or nothing.
#include <gtest/gtest.h>

#include <cups/backend.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/Backend.h"
#include "driver/Cancel.h"
#include "driver/Outbox.h"
#include "record/JobOptions.h"
#include "settings/FaxRecordAccess.h"
#include "support/FileText.h"
#include "support/HostRunner.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using List = std::vector<std::string>;

// The status starts at -1, which is no CUPS backend status, so a run that was never filled in
// cannot pass for CUPS_BACKEND_OK (0).
struct BackendRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the backend inside the test process, with string streams in place of the three standard
// ones. `args` leaves out the program's name: job id, user, title, copies, options and, for a
// sixth, the document's path. `document` is what standard input delivers; output and messages are
// kept apart because discovery is checked on one and errors on the other.
BackendRun runWith(const std::vector<std::string>& args, const std::string& uri, const std::string& document = "") {
    std::istringstream in(document);
    std::ostringstream out, err;
    BackendRun run;
    run.status = jobrecord::runBackend(args, uri, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

/// The job options of `record`, as the scheduler passes them: the job's uuid, then the record's own options. A
/// record the codec refuses fails the test and gives the uuid alone.
std::string optionsOf(const PMPrintSettings& record) {
    std::string error;
    const auto encoded = jobrecord::encodeRecord(record, &error);
    // ADD_FAILURE marks the test as failed but lets the function go on, which it must, since it
    // returns a string; the ASSERT macros need a void function.
    if (!encoded) ADD_FAILURE() << "the record was refused: " << error;
    std::string options = "job-uuid=urn:uuid:1";
    // value_or returns a vector by value, and the loop keeps that temporary alive to its end, so
    // `option` stays valid. A refused record gives an empty vector and no passes.
    for (const auto& option : encoded.value_or(std::vector<jobrecord::JobOption>{}))
        options += " " + option.name + "=" + option.value;
    return options;
}

/// A record in output `mode` with both dial checks off.
std::shared_ptr<PMPrintSettingsObject> recordIn(const char* mode) {
    auto record = std::make_shared<PMPrintSettingsObject>();
    record->setValue(kFaxKeyOutputMenu, std::string(mode), false);
    record->setValue(kFaxKeyDialStrictCheckBox, std::string(kFaxOff), false);
    record->setValue(kFaxKeyDialStrictFaxNum, std::string(kFaxOff), false);
    return record;
}

/// The job options of a fax record for `numbers` (without names) with `count`.
std::string faxOptions(const List& numbers, const std::string& count) {
    auto record = recordIn(kFaxOutputFacsimile);
    record->setValue(kFaxKeyPrintFaxArray, numbers, false);
    // Parentheses, not braces: one empty name for each number, so {"0312", "0313"} gets two.
    // Numbers and names therefore agree in length, and a wrong `count` is the sole disagreement a
    // row can bring in.
    record->setValue(kFaxKeyNameArray, List(numbers.size(), ""), false);
    // Taken from the caller and not from numbers.size(), so that a test can make a record whose
    // count is wrong, such as two numbers with "1".
    record->setValue(kFaxKeyCount, count, false);
    return optionsOf(record);
}

/// The job options of a valid printer-mode record.
std::string printerOptions() { return optionsOf(recordIn(kFaxOutputPrinter)); }

// The names directly in `folder`, hidden ones included, without their paths. A folder that cannot
// be opened gives an empty list, just as an empty folder does, so emptiness alone does not prove
// that the folder exists. The order is whatever the file system returns: sort before comparing
// more than one name.
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    return names;
}

// CUPS runs a backend without arguments to ask which devices it offers. The device URI is empty
// here, so the listing may not depend on one.
TEST(SendfaxBackend, WithoutArgumentsListsItsDeviceForDiscovery) {
    BackendRun run = runWith({}, "");
    EXPECT_EQ(run.status, CUPS_BACKEND_OK);
    // The whole output is compared, final newline included, because the scheduler parses this
    // line: device class, URI, make and model, then description. The URI is the bare scheme, since
    // discovery knows of no outbox.
    EXPECT_EQ(run.out, "direct sendfax \"Unknown\" \"SendFax fax outbox\"\n");
}

TEST(SendfaxBackend, DeviceURINamesAnAbsoluteOutbox) {
    struct Row {
        const char* uri;
        // nullopt means that the URI must be refused.
        std::optional<std::string> outbox;
    };
    // One slash and three slashes give the same path, while two slashes introduce a host, which
    // this function refuses. ".." is refused as a whole path component, in the middle or at the
    // end, but "a..b" is an ordinary name. In "sp\x1bool" the escape ends at the "o", which is no
    // hex digit, so the path holds one control character; a letter from a to f there would become
    // part of the escape.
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
    // A real, writable outbox, so that a row which wrongly got past the argument checks would
    // leave something for the last check to find.
    const std::string uri = "sendfax:" + dir.root();
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string uri;
        const char* says;
    };
    // The counts exclude the program's name: four arguments lack the options, and seven are one
    // more than the form with a document path. The texts are matched as substrings, so "expected
    // 5" is enough for the second row.
    const std::vector<Row> rows = {
        {"too few arguments", {"1", "root", "t", "1"}, uri, "ERROR: sendfax: 4 arguments, expected 5 or 6"},
        {"too many arguments", {"1", "root", "t", "1", "", "f", "g"}, uri, "ERROR: sendfax: 7 arguments, expected 5"},
        {"job id that is not a number", {"x1", "root", "t", "1", ""}, uri, "ERROR: sendfax: the job id x1"},
        {"job id zero", {"0", "root", "t", "1", ""}, uri, "ERROR: sendfax: the job id 0"},
        {"device URI of another scheme", {"1", "root", "t", "1", ""}, "file:/tmp", "does not name an outbox"},
    };
    for (const auto& row : rows) {
        BackendRun run = runWith(row.args, row.uri);
        // FAILED and not CANCEL: the fault lies in how the backend was called, not in the job's
        // record. CUPS then applies the queue's error policy, while CANCEL drops the job.
        EXPECT_EQ(run.status, CUPS_BACKEND_FAILED) << row.name << ": " << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos)
            << row.name << ": got \"" << run.err << "\", expected it to say " << row.says;
    }
    EXPECT_TRUE(entries(dir.root()).empty()) << "a refused run wrote into the outbox";
}

// CANCEL tells the scheduler to drop the job. Another attempt would bring the same options and
// meet the same refusal.
TEST(SendfaxBackend, BadRecordCancelsTheJobAndWritesNothing) {
    TempDir dir;
    const std::string uri = "sendfax:" + dir.root();
    struct Row {
        const char* name;
        std::string options;
        const char* says;
    };
    // The mismatched records pass the encoder, or optionsOf would fail the test, so it is the
    // backend that must refuse them. The row with "03a" has two faults, two numbers against a
    // count of 1 and a letter in a number, and fixes that the count is reported first. Extra
    // options are appended after the record's own, each with a leading space as separator.
    const std::vector<Row> rows = {
        {"no record at all", "job-uuid=urn:uuid:1", "outputmenu is missing"},
        {"undecodable value", "com.quorvel.print.PrintSettings.count=s%1B", "the fax job record cannot be read"},
        {"count mismatch", faxOptions({"0312", "0313"}, "1"), "count is 1 but"},
        {"count mismatch, then a letter", faxOptions({"0312", "03a"}, "1"), "count is 1 but"},
        {"printer choice for a fax record", faxOptions({"0312"}, "1") + " QVOutput=Printer",
         "outputmenu is \"Facsimile\" but the job's QVOutput choice \"Printer\" prints"},
        {"fax choice for a printer record", printerOptions() + " QVOutput=FAX",
         "outputmenu is \"Printer\" but the job's QVOutput choice \"FAX\" faxes"},
        {"a record key given twice", faxOptions({"0312"}, "1") + " com.quorvel.print.PrintSettings.count=s1",
         "com.quorvel.print.PrintSettings.count: the option is given more than once"},
    };
    for (const auto& row : rows) {
        // The job id can stay 7 for all rows because no row may leave an entry behind; the check
        // at the end of the loop holds that.
        BackendRun run = runWith({"7", "root", "t", "1", row.options}, uri, "page");
        EXPECT_EQ(run.status, CUPS_BACKEND_CANCEL) << row.name << ": " << run.err;
        // The scheduler keeps the first ERROR line as the job's message: it must name the fault itself.
        const std::size_t at = run.err.find("ERROR: ");
        // Has to stop the test here: substr with a position of npos would throw.
        ASSERT_NE(at, std::string::npos) << row.name << ": no ERROR: line";
        // Cuts out one line, from "ERROR: " up to the newline. Without a newline, find gives npos,
        // the length becomes huge and substr stops at the end of the text.
        const std::string first = run.err.substr(at, run.err.find('\n', at) - at);
        EXPECT_NE(first.find(row.says), std::string::npos)
            << row.name << ": got the first ERROR line \"" << first << "\", expected it to say " << row.says;
        EXPECT_TRUE(entries(dir.root()).empty()) << row.name << ": a cancelled job wrote into the outbox";
    }
}

// A record the fax server cannot be given safely is cancelled before anything is written or submitted; the first
// ERROR line, which the scheduler keeps as the job's message, names the value and the limit or reason.
TEST(SendfaxBackend, AFaxServerJobWithAValueTheClientCannotTakeIsCancelled) {
    TempDir dir;
    struct Row {
        const char* name;
        // Set on a record built in the loop, because faxOptions gives its numbers empty names.
        std::string destinationName;
        std::string says;
    };
    // The long name has 10000 bytes against a limit of 250, and the message may quote just its
    // first 40 followed by an ellipsis, so that the scheduler's job message stays readable. The
    // second name is short and fails on its "@" alone.
    const std::vector<Row> rows = {
        {"a name over the fax server's limit, quoted by its start", std::string(10000, 'N'),
         "the name \"" + std::string(40, 'N') + "…\" (10000 bytes) is longer than 250 bytes"},
        {"a name holding the number's mark", "Desk@0999", "the name \"Desk@0999\" holds \"@\" or \"#\""},
    };
    for (const auto& row : rows) {
        auto record = recordIn(kFaxOutputFacsimile);
        record->setValue(kFaxKeyPrintFaxArray, List{"0312"}, false);
        record->setValue(kFaxKeyNameArray, List{row.destinationName}, false);
        record->setValue(kFaxKeyCount, std::string("1"), false);
        // Port 1 answers nothing: the job must end before it is tried.
        BackendRun run =
            runWith({"9", "root", "t", "1", optionsOf(record)}, "sendfax://127.0.0.1:1" + dir.root(), "page");
        // CANCEL shows that the record was judged first. An attempt to reach the server would have
        // ended in a connection error instead.
        EXPECT_EQ(run.status, CUPS_BACKEND_CANCEL) << row.name << ": " << run.err;
        const std::size_t at = run.err.find("ERROR: ");
        ASSERT_NE(at, std::string::npos) << row.name << ": no ERROR: line in " << run.err;
        const std::string first = run.err.substr(at, run.err.find('\n', at) - at);
        EXPECT_NE(first.find(row.says), std::string::npos)
            << row.name << ": got the first ERROR line \"" << first << "\", expected it to say " << row.says;
        EXPECT_TRUE(entries(dir.root()).empty()) << row.name << ": a cancelled job wrote into the outbox";
    }
}

// A job's QVOutput choice that agrees with its record is taken; so is a job without one, which goes by the record.
TEST(SendfaxBackend, AnOutputChoiceThatAgreesWithTheRecordIsTaken) {
    TempDir dir;
    struct Row {
        const char* name;
        std::string options;
        std::string says;
    };
    const std::vector<Row> rows = {
        {"fax choice, fax record", faxOptions({"0312"}, "1") + " QVOutput=FAX", "Fax job 21"},
        {"printer choice, printer record", printerOptions() + " QVOutput=Printer", "Print job 22"},
        {"no choice, printer record", printerOptions(), "Print job 23"},
    };
    // Finished jobs stay in the outbox that the rows share, and a second job with the same id
    // would be refused, so each row takes the next id. The expected texts hold 21, 22 and 23:
    // adding or moving a row means renumbering them.
    int job = 21;
    for (const auto& row : rows) {
        BackendRun run = runWith({std::to_string(job++), "root", "t", "1", row.options}, "sendfax:" + dir.root(), "p");
        EXPECT_EQ(run.status, CUPS_BACKEND_OK) << row.name << ": " << run.err;
        // The wording tells which way the job went, "Fax job" or "Print job"; the status alone
        // would be OK for either.
        EXPECT_NE(run.err.find(row.says), std::string::npos) << row.name << ": got \"" << run.err << "\"";
    }
}

// Five arguments, so no document path: the backend has to take the document from standard input.
TEST(SendfaxBackend, GoodJobFromStandardInputFillsItsFolder) {
    TempDir dir;
    BackendRun run = runWith({"12", "root", "t", "1", faxOptions({"0312"}, "1")}, "sendfax:" + dir.root(), "%PDF-x");
    ASSERT_EQ(run.status, CUPS_BACKEND_OK) << run.err;
    // Equality with the single name "12" also shows that the hidden partial folder the job was
    // built in is gone.
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"12"});
    EXPECT_EQ(fileText(dir.path("12/document")), "%PDF-x");
    EXPECT_TRUE(fs::exists(dir.path("12/record.plist")));
    EXPECT_TRUE(fs::exists(dir.path("12/plan.json")));
}

TEST(SendfaxBackend, OutboxProblemsFailTheJobAndLeaveWhatIsThere) {
    TempDir dir;
    // A file under a name the backend does not use, so that a job which replaced or added to the
    // folder would show in the listing.
    dir.write("5/keep.txt", "earlier job");
    const std::string options = faxOptions({"0312"}, "1");
    BackendRun taken = runWith({"5", "root", "t", "1", options}, "sendfax:" + dir.root(), "new");
    // Trouble with the outbox is FAILED, not CANCEL: the job itself is good and may succeed once
    // the outbox is put right.
    EXPECT_EQ(taken.status, CUPS_BACKEND_FAILED) << taken.err;
    EXPECT_NE(taken.err.find("already holds a job"), std::string::npos) << taken.err;
    EXPECT_EQ(entries(dir.path("5")), std::vector<std::string>{"keep.txt"}) << "the earlier job's folder changed";

    BackendRun missing = runWith({"6", "root", "t", "1", options}, "sendfax:" + dir.path("nowhere"), "new");
    EXPECT_EQ(missing.status, CUPS_BACKEND_FAILED) << missing.err;
    EXPECT_NE(missing.err.find(dir.path("nowhere")), std::string::npos) << missing.err;

    // The sixth argument names the document, so standard input, empty here, is not the source. The
    // path does not exist, which makes the job fail with an outbox that is in order.
    BackendRun noDocument =
        runWith({"8", "root", "t", "1", options, dir.path("no-such-document")}, "sendfax:" + dir.root());
    EXPECT_EQ(noDocument.status, CUPS_BACKEND_FAILED) << noDocument.err;
    EXPECT_NE(noDocument.err.find("cannot read the document"), std::string::npos) << noDocument.err;
    // Covers all three runs: neither a folder for job 8 nor its partial one may remain beside the
    // earlier job's.
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"5"}) << "a failed job left something in the outbox";
}

/// What the backend program said and how it ended.
struct ProgramRun {
    int exitCode = -1;  ///< its exit status; -1 when a signal ended it
    int signal = 0;     ///< the signal that ended it, or 0
    std::string err;
};

/// A running backend program (or `program` running it) with only the environment `environment`, its standard
/// input the file `input` or, when that is empty, a pipe the test writes to.
class BackendProcess {
public:
    // Forks, joins the child's standard input and error to the test, then runs `program` with
    // `args`, which leave out the program's name. If a pipe cannot be made, pid_ stays -1 and no
    // child exists.
    BackendProcess(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                   const std::string& input = "", const std::string& program = SF_TEST_BACKEND) {
        int errPipe[2], inPipe[2];
        if (pipe(errPipe) != 0 || pipe(inPipe) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            int in = input.empty() ? inPipe[0] : open(input.c_str(), O_RDONLY);
            dup2(in, 0);
            dup2(errPipe[1], 2);
            // The child drops the test's ends of both pipes. Were it to keep the write end of its
            // own input, it would never read an end of file, even after the test closed its side.
            close(errPipe[0]);
            close(inPipe[1]);
            // Nothing of the test's environment may leak in: a DEVICE_URI set there would spoil
            // the row that runs without one. putenv stores the pointer and not a copy, which is
            // fine here because the strings live until the exec.
            clearenv();
            for (const auto& setting : environment) putenv(const_cast<char*>(setting.c_str()));
            // An ignored signal stays ignored across exec, and write() below ignores SIGPIPE in
            // the test process for good, so later children would inherit that.
            signal(SIGPIPE, SIG_DFL);  // the backend runs as the scheduler starts it, whatever the test ignores
            execProgramOrExit(program, args);
        }
        // The test drops the child's ends in turn. While it held the error pipe's write end, the
        // read loop in finish() would never end; while it held the input's read end, writing to an
        // ended program would not fail with EPIPE.
        close(errPipe[1]);
        close(inPipe[0]);
        err_ = errPipe[0];
        in_ = inPipe[1];
    }
    // Cleans up when an ASSERT leaves the test before finish(). SIGKILL comes first so that
    // finish() cannot wait on a program that goes on running. The check on pid_ matters: kill with
    // -1 would signal every process this user may signal.
    ~BackendProcess() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            finish();
        }
    }
    // For sending signals; use it before finish(), because a reaped process's number can be given
    // to another one.
    pid_t pid() const { return pid_; }
    /// Writes to the program's standard input; a program that has already ended (as a refused job does) makes
    /// the write fail with EPIPE instead of ending the test with SIGPIPE.
    void write(const std::string& text) {
        signal(SIGPIPE, SIG_IGN);
        // The result is dropped on purpose, since a refused job may have ended already. The
        // leading :: is needed because this member hides the system call. The call blocks when the
        // text is larger than the pipe holds, until the program reads or ends.
        [[maybe_unused]] ssize_t written = ::write(in_, text.data(), text.size());
    }
    void closeInput() {
        if (in_ >= 0) close(in_);
        // Marks the input as closed, so that a later call, such as the one in finish(), does not
        // close a descriptor number that may by then belong to something else.
        in_ = -1;
    }
    /// Waits until the program ends; what it said and how it ended.
    ProgramRun finish() {
        // Comes first: the program may be waiting for the end of its document while the test waits
        // for the end of its messages, and neither would move.
        closeInput();
        ProgramRun run;
        char buffer[4096];
        // Reads until the last writer of the error pipe is gone, and only then waits for the
        // process. The other way round, a program with more to say than the pipe holds would block
        // for good.
        for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) run.err.append(buffer, static_cast<size_t>(n));
        close(err_);
        int status = 0;
        waitpid(pid_, &status, 0);
        // Tells the destructor that the process is reaped. Call finish() once: by now both
        // descriptors are closed.
        waited_ = true;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return run;
    }

private:
    pid_t pid_ = -1;
    int err_ = -1, in_ = -1;
    bool waited_ = false;
};

/// Waits (with a bound for a loaded machine, not a speed check) until `path` exists.
bool appears(const std::string& path) {
    // At most 1000 waits of 5 ms, so about five seconds before it gives up.
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(path)) return true;
        usleep(5000);
    }
    return false;
}

TEST(SendfaxBackend, MessagesNameTheRealProblem) {
    TempDir dir;
    dir.write("a-file", "x");
    const std::string options = faxOptions({"0312"}, "1");
    struct Row {
        const char* name;
        std::vector<std::string> environment;
        std::string says;
        // Left empty when the row has nothing to forbid.
        std::string mustNotSay;
    };
    // The first row forbids the program's own path, which must not be reported as though it were
    // the device URI. The second and third keep two causes apart: a missing outbox may not be
    // called "not a folder".
    const std::vector<Row> rows = {
        {"run by hand without DEVICE_URI", {}, "ERROR: sendfax: no device URI", SF_TEST_BACKEND},
        {"an outbox that does not exist",
         {"DEVICE_URI=sendfax:" + dir.path("nowhere")},
         "ERROR: sendfax: job 3: " + dir.path("nowhere") + ": the outbox does not exist",
         "not a folder"},
        {"an outbox that is a file",
         {"DEVICE_URI=sendfax:" + dir.path("a-file")},
         "ERROR: sendfax: job 3: " + dir.path("a-file") + ": the outbox is not a folder",
         ""},
    };
    for (const auto& row : rows) {
        BackendProcess backend({"3", "root", "t", "1", options}, row.environment);
        backend.write("page");
        ProgramRun run = backend.finish();
        EXPECT_EQ(run.exitCode, CUPS_BACKEND_FAILED) << row.name << ": " << run.err;
        EXPECT_NE(run.err.find(row.says), std::string::npos)
            << row.name << ": got \"" << run.err << "\", expected it to say " << row.says;
        // find("") succeeds at position 0, so without this guard a row with nothing to forbid
        // would fail.
        if (!row.mustNotSay.empty()) {
            EXPECT_EQ(run.err.find(row.mustNotSay), std::string::npos)
                << row.name << ": got \"" << run.err << "\", expected nothing of " << row.mustNotSay;
        }
    }
    EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"a-file"}) << "a failed run wrote something";
}

TEST(SendfaxBackend, FailedReadOfStandardInputFailsTheJob) {
    struct Row {
        const char* name;
        std::string input;                 // the file on standard input
        std::vector<std::string> wrapper;  // what runs the backend
        std::string reason;
    };
    // "/" can be opened for reading but not read, so the error comes from the first read. In the
    // second row, "<&-" closes standard input, and exec puts the backend in the shell's place, so
    // the exit status seen is the backend's own.
    const std::vector<Row> rows = {
        {"a folder", "/", {}, "Is a directory"},
        // The descriptors the backend opens itself (its outbox, its job's folder) are no standard input.
        {"none (closed)", "", {"/bin/sh", "-c", "exec \"$0\" \"$@\" <&-"}, "Bad file descriptor"},
    };
    for (const auto& row : rows) {
        // A new outbox for each row; writing .keep is what creates the folder.
        TempDir dir;
        dir.write("outbox/.keep", "");
        std::vector<std::string> args = {"11", "root", "t", "1", faxOptions({"0312"}, "1")};
        // The two inserts build the wrapper's command line from the back: first the backend's path
        // goes before the job's arguments, then the wrapper without its first element, which is
        // the program to run. The result is -c, the script, the backend, 11, root and so on; the
        // shell takes the backend's path as $0 and the rest as "$@".
        if (!row.wrapper.empty()) args.insert(args.begin(), SF_TEST_BACKEND);
        if (!row.wrapper.empty()) args.insert(args.begin(), row.wrapper.begin() + 1, row.wrapper.end());
        BackendProcess backend(args, {"DEVICE_URI=sendfax:" + dir.path("outbox")}, row.input,
                               row.wrapper.empty() ? SF_TEST_BACKEND : row.wrapper[0]);
        ProgramRun run = backend.finish();
        EXPECT_EQ(run.exitCode, CUPS_BACKEND_FAILED) << row.name << ": " << run.err;
        const std::string expected = "standard input cannot be read: " + row.reason;
        EXPECT_NE(run.err.find(expected), std::string::npos)
            << row.name << ": got \"" << run.err << "\", expected it to hold \"" << expected << "\"";
        EXPECT_EQ(entries(dir.path("outbox")), std::vector<std::string>{".keep"})
            << row.name << ": a job without its document was filed";
    }
}

/// What `user` can do in the folder `folder` holding plan.json: "read" and/or "write" (a new file), as a child
/// process that takes on the user.
std::string whatUserCan(const passwd& user, const std::string& folder) {
    // A child does the probing because a root process that gives up its user id cannot take it
    // back, and the test still needs root afterwards.
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first: once the user id is no longer root, setgid would be refused. Exit
        // status 100 lies outside the answers 0 to 3, so the parent reports it as a failure and
        // not as a lack of rights.
        if (setgid(user.pw_gid) != 0 || setuid(user.pw_uid) != 0) _exit(100);
        int can = 0;
        // A braced list is evaluated from left to right, so the read attempt ends up as the higher
        // bit. With reading alone, `can` goes from 0 to 1 and then to 2; with both it is 3. O_EXCL
        // makes the second attempt about creating a new file.
        for (int fd : {open((folder + "/plan.json").c_str(), O_RDONLY),
                       open((folder + "/planted").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600)}) {
            can = can * 2 + (fd >= 0 ? 1 : 0);
            if (fd >= 0) close(fd);
        }
        // _exit, so that the child does not run the test program's exit handlers or flush its copy
        // of buffered output.
        _exit(can);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 3) return "(child failed)";
    const int can = WEXITSTATUS(status);  // 2: read, 1: write
    return std::string(can & 2 ? "read" : "") + (can == 3 ? " " : "") + (can & 1 ? "write" : "");
}

// The job's user reads its entry and may put nothing in it: the folder stays root's, so nothing the user does can
// redirect what root writes there later (status.json, the cancel mark).
TEST(SendfaxBackend, OutboxEntryIsPrivateToTheJobsUser) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to the job's user needs root";
    struct passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // getpwnam returns storage that a later lookup may overwrite, and the backend runs in this
    // same process, so the entry is copied. Just the numeric ids are used from the copy.
    const passwd user = *nobody;
    struct Row {
        const char* name;
        const char* user;  // argv[2]
        uid_t files;       // the files' owner
        unsigned folderMode;
        gid_t folderGroup;
        std::string userCan;  // what nobody can do in the folder
    };
    // For a known user the folder is root's with the user's group and mode 0750: the group may
    // enter and list but not create, while the files, mode 0600, are the user's own. For an
    // unknown user and for root all of it stays root's, and "nobody" can do nothing there.
    const std::vector<Row> rows = {
        {"an existing user", "nobody", user.pw_uid, 0750, user.pw_gid, "read"},
        {"a user this machine does not know", "no-such-user-sf", 0, 0700, 0, ""},
        {"root", "root", 0, 0700, 0, ""},
    };
    // A fixed umask, so that the modes found do not depend on the shell the tests were started
    // from.
    mode_t before = umask(022);
    for (const auto& row : rows) {
        TempDir dir;
        // "nobody" must be able to pass through the temporary folder; otherwise the probe would
        // fail above the job's folder and say nothing about it.
        chmod(dir.root().c_str(), 0755);
        BackendRun run = runWith({"4", row.user, "t", "1", faxOptions({"0312"}, "1")}, "sendfax:" + dir.root(), "x");
        ASSERT_EQ(run.status, CUPS_BACKEND_OK) << row.name << ": " << run.err;
        for (const char* name : {"4", "4/record.plist", "4/document", "4/plan.json"}) {
            struct stat info {};
            // lstat, so that a symbolic link would be judged itself and not by its target.
            ASSERT_EQ(lstat(dir.path(name).c_str(), &info), 0) << name;
            const bool folder = std::string(name) == "4";
            const unsigned mode = folder ? row.folderMode : 0600;
            const uid_t owner = folder ? 0 : row.files;
            // The mask 07777 takes in the setuid, setgid and sticky bits, so one of those set by
            // mistake fails the check as well.
            EXPECT_EQ(info.st_mode & 07777, mode) << row.name << ": " << name << " has mode " << std::oct
                                                  << (info.st_mode & 07777) << ", expected " << mode << std::dec;
            EXPECT_EQ(info.st_uid, owner)
                << row.name << ": " << name << " belongs to uid " << info.st_uid << ", expected " << owner;
            if (folder) {
                EXPECT_EQ(info.st_gid, row.folderGroup)
                    << row.name << ": the folder's group is " << info.st_gid << ", expected " << row.folderGroup;
            }
        }
        const std::string can = whatUserCan(user, dir.path("4"));
        EXPECT_EQ(can, row.userCan) << row.name << ": nobody can \"" << can << "\", expected \"" << row.userCan << "\"";
    }
    umask(before);
}

TEST(SendfaxBackend, EveryFileIsOnDiskBeforeAndAfterTheRename) {
    const char* strace = "/usr/bin/strace";
    if (access(strace, X_OK) != 0) GTEST_SKIP() << "strace is missing (scripts/install-deps.sh)";
    TempDir dir;
    dir.write("outbox/.keep", "");
    const std::string trace = dir.path("trace");
    const std::string outbox = dir.path("outbox");
    // -f follows child processes and -o keeps the trace out of standard error, which stays the
    // backend's own. strace exits with the traced program's status, so the check on run.exitCode
    // still judges the backend.
    BackendProcess backend({"-f", "-y", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2", "-o", trace,
                            SF_TEST_BACKEND, "9", "root", "t", "1", faxOptions({"0312"}, "1")},
                           // The sanitizers' leak check cannot run under ptrace.
                           {"DEVICE_URI=sendfax:" + outbox, "ASAN_OPTIONS=detect_leaks=0"}, "", strace);
    backend.write("%PDF-x");
    ProgramRun run = backend.finish();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each step's line in the trace, in order: a sync names the file by its descriptor's path (-y).
    std::vector<std::string> calls;
    std::istringstream lines(fileText(trace));
    for (std::string line; std::getline(lines, line);) {
        // "sync(" matches both fsync and fdatasync. A line such as
        // fsync(5</out/.9.partial/document>) becomes "sync /out/.9.partial/document".
        std::size_t sync = line.find("sync(");
        std::size_t open = line.find('<'), close = line.find('>');
        if (sync != std::string::npos && open != std::string::npos && close > open)
            calls.push_back("sync " + line.substr(open + 1, close - open - 1));
        else if (line.find("rename") != std::string::npos && line.find(".9.partial\", ") != std::string::npos)
            calls.push_back("rename");
    }
    const std::string partial = outbox + "/.9.partial";
    std::string shown;
    for (const auto& call : calls) shown += "\n  " + call;
    // The position of the first matching call, or -1 when there is none.
    auto at = [&](const std::string& call) {
        auto it = std::find(calls.begin(), calls.end(), call);
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    };
    const int rename = at("rename");
    ASSERT_GE(rename, 0) << "no rename of the partial folder in the trace:" << shown;
    // The empty name stands for the partial folder itself, whose sync puts the names of the three
    // files on disk. Without it a crash could leave a renamed folder that lacks some of them.
    for (const std::string file : {"/record.plist", "/document", "/plan.json", ""}) {
        int synced = at("sync " + partial + file);
        // The lower bound is needed: a sync that never happened gives -1, which is also less than
        // `rename`.
        EXPECT_TRUE(synced >= 0 && synced < rename)
            << partial + file << " is not synced before the rename; the trace:" << shown;
    }
    // The search starts at the rename, because an earlier sync of the outbox would not make the
    // new name durable.
    auto outboxSync = std::find(calls.begin() + rename, calls.end(), "sync " + outbox);
    EXPECT_NE(outboxSync, calls.end()) << "the outbox is not synced after the rename; the trace:" << shown;
}

/// Document streams that deliver `pieces`, raising SIGTERM as the scheduler's cancel would, before the piece
/// numbered `signalAt` (pieces.size() for after the last).
class SignallingInput : public std::streambuf {
public:
    // The pieces may not be empty, since underflow() hands out the first character of each.
    SignallingInput(std::vector<std::string> pieces, std::size_t signalAt)
        : pieces_(std::move(pieces)), signalAt_(signalAt) {}

protected:
    int_type underflow() override {
        // raise() returns after the handler has run in this thread, so the cancel falls at an
        // exact point of the copy and needs no timing. The stream buffer calls underflow() when
        // the current piece is used up.
        if (next_ == signalAt_) raise(SIGTERM);
        if (next_ >= pieces_.size()) return traits_type::eof();
        // A reference, because setg points into the string itself; a local copy would be gone when
        // the reader gets to it.
        std::string& piece = pieces_[next_++];
        setg(piece.data(), piece.data(), piece.data() + piece.size());
        return traits_type::to_int_type(piece[0]);
    }

private:
    std::vector<std::string> pieces_;
    std::size_t signalAt_;
    std::size_t next_ = 0;
};

class SendfaxCancel : public ::testing::Test {
protected:
    // Has to come before a signal is raised: with the default action, SIGTERM would end the whole
    // test program.
    void SetUp() override { jobrecord::watchForCancel(); }
    void TearDown() override {
        jobrecord::watchForCancel();
        // Comes last, so that the default action is what later tests in this process find.
        signal(SIGTERM, SIG_DFL);
    }
};

TEST_F(SendfaxCancel, CancelDuringTheCopyLeavesNothingAfterItKeepsTheMarkedJob) {
    // Pieces as large as the outbox writer's reads, so that the end of the document comes with a read of its own.
    const std::string piece(1 << 16, 'p');
    struct Row {
        const char* name;
        std::size_t signalAt;
        std::vector<std::string> outbox;  // what the outbox holds after the run
        bool marked;
    };
    // With 1, the signal comes before the second piece, so the document is incomplete and nothing
    // may be filed. With 2, both pieces have been read, so the job is filed whole and carries the
    // mark; the status is CANCEL in both cases.
    const std::vector<Row> rows = {
        {"while the document is copied", 1, {}, false},
        {"with the document's end", 2, {"5"}, true},
    };
    for (const auto& row : rows) {
        // The second row expects a complete copy, so the cancel raised in the first must not carry
        // over into it.
        jobrecord::watchForCancel();
        TempDir dir;
        SignallingInput pieces({piece, piece}, row.signalAt);
        std::istream in(&pieces);
        std::ostringstream out, err;
        int status = jobrecord::runBackend({"5", "root", "t", "1", faxOptions({"0312"}, "1")}, "sendfax:" + dir.root(),
                                           in, out, err);
        EXPECT_EQ(status, CUPS_BACKEND_CANCEL) << row.name << ": " << err.str();
        EXPECT_EQ(entries(dir.root()), row.outbox) << row.name << ": " << err.str();
        EXPECT_EQ(fs::exists(dir.path("5/cancelled")), row.marked) << row.name;
        if (row.marked) {
            std::error_code ec;
            // Two pieces of 65536 bytes, 131072 in all. The error-code form returns the largest
            // value instead of throwing when the file is missing, so the comparison fails with a
            // message.
            EXPECT_EQ(fs::file_size(dir.path("5/document"), ec), 2 * piece.size()) << row.name << ": " << ec.message();
        }
    }
}

TEST(SendfaxBackend, KilledOrCancelledProgramLeavesNoPartialJob) {
    const std::string options = faxOptions({"0312"}, "1");
    struct Row {
        const char* name;
        int signal;
        bool partialAfterSignal;  // before the next job's start sweeps it
    };
    // SIGTERM can be caught, so the program removes its partial folder itself. SIGKILL cannot, so
    // the folder stays until another job sweeps it.
    const std::vector<Row> rows = {
        {"cancelled by the scheduler (SIGTERM)", SIGTERM, false},
        {"killed (SIGKILL)", SIGKILL, true},
    };
    for (const auto& row : rows) {
        TempDir dir;
        const std::string partial = dir.path(".21.partial");
        BackendProcess backend({"21", "root", "t", "1", options}, {"DEVICE_URI=sendfax:" + dir.root()});
        // More than a Linux pipe usually holds (65536 bytes), so this returns once the program has
        // started to read. The input stays open afterwards, which keeps the job from finishing
        // before the signal.
        backend.write(std::string(100000, 'p'));
        ASSERT_TRUE(appears(partial + "/document")) << row.name << ": the copy never began";
        // Sent before finish(), which closes the input: in the other order the program could see a
        // complete document and file the job.
        kill(backend.pid(), row.signal);
        ProgramRun run = backend.finish();
        EXPECT_EQ(fs::exists(partial), row.partialAfterSignal) << row.name << ": " << run.err;
        EXPECT_FALSE(fs::exists(dir.path("21"))) << row.name << ": a job that did not finish was filed";

        // Another job id in the same outbox: its start has to clear what job 21 left, so the
        // listing below must hold 22 alone.
        BackendRun next = runWith({"22", "root", "t", "1", options}, "sendfax:" + dir.root(), "next");
        ASSERT_EQ(next.status, CUPS_BACKEND_OK) << row.name << ": " << next.err;
        EXPECT_EQ(entries(dir.root()), std::vector<std::string>{"22"}) << row.name << ": " << next.err;
    }
}

TEST(SendfaxBackend, SweepTakesOnlyPartialJobsNoBackendHolds) {
    TempDir dir;
    // Two partial jobs, one of which gets locked below, and three names to be left alone: a
    // partial name without a job number, another hidden folder and a finished job.
    for (const char* name : {".3.partial/document", ".4.partial/document", ".x.partial/keep", ".hidden/keep", "7/keep"})
        dir.write(name, "x");
    int held = open(dir.path(".4.partial").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    // flock belongs to the opened descriptor and not to the process, so this lock keeps out the
    // sweep even though it runs in the same process, just as a running backend's would.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::vector<std::string> removed = jobrecord::sweepAbandonedEntries(dir.root());
    // Closing releases the lock, so it has to wait until the sweep is over.
    close(held);
    EXPECT_EQ(removed, std::vector<std::string>{".3.partial"});
    std::vector<std::string> left = entries(dir.root());
    // The listing has no fixed order. Sorted by byte, "." comes before the digits, which puts "7"
    // last.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".4.partial", ".hidden", ".x.partial", "7"}));
}

}  // namespace
