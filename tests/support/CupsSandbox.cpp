// Starts and stops the test programs' private CUPS scheduler and asks it about its jobs and its queue over IPP.
#include "CupsSandbox.h"

#include "FileText.h"
#include "Process.h"

#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

/// Runs `program` with `args` (no shell, looked up on PATH); its output in `*output`, its exit status returned.
int runProgram(const std::string& program, const std::vector<std::string>& args, std::string* output) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessRun run = runProcess(argv, {.errorsIntoOutput = true});
    // The text is appended, not assigned, so addQueue can gather the output of three commands in
    // one string.
    if (output) *output += run.out;
    return run.status;
}

/// Runs the sandbox script with `args`; its output in `*output`, its exit status returned.
int runScript(const std::vector<std::string>& args, std::string* output) {
    return runProgram(std::string(SF_TEST_SOURCE_DIR) + "/scripts/cups-sandbox", args, output);
}

http_t* connect(const std::string& socket) {
    // The socket's path stands in for the host name, which CUPS takes as a local domain socket.
    // The connection is blocking and gives up after 30000 ms; the result is null on failure, and
    // otherwise the caller must close it with httpClose.
    return httpConnect2(socket.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 30000, nullptr);
}

}  // namespace

CupsSandbox::CupsSandbox() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/sf-cups-XXXXXX";
    if (!mkdtemp(pattern)) {
        // Returning here leaves dir_ empty and started_ false, so the destructor neither runs the
        // script nor removes a folder.
        error_ = "cannot make a temporary folder";
        return;
    }
    dir_ = pattern;
    // The folder is the test's own: searchable by the scheduler's helpers and by the other users some tests act as.
    chmod(dir_.c_str(), 0755);
    std::string output;
    // The process id tells the script whose life the scheduler is tied to.
    int status = runScript({"start", dir_, "--backend", SF_TEST_BACKEND, "--owner", std::to_string(getpid())}, &output);
    started_ = status == 0;
    if (!started_) error_ = "cups-sandbox start " + dir_ + " gave status " + std::to_string(status) + ": " + output;
    // Set even when the start failed, so that CUPS clients run from this process look for the
    // sandbox's socket and not for the machine's own scheduler.
    setenv("CUPS_SERVER", socket().c_str(), 1);
}

CupsSandbox::~CupsSandbox() {
    // The scheduler has to end before its folder is removed, as its socket and logs lie in there.
    // The removal takes an error code so that a failure cannot throw out of the destructor.
    stop();
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
}

void CupsSandbox::stop() {
    if (!started_) return;
    // Cleared before the script runs, so a second call, such as the destructor's after a test's
    // own stop(), returns at once.
    started_ = false;
    runScript({"stop", dir_}, nullptr);
}

std::string CupsSandbox::errorLog() const { return fileText(dir_ + "/log/error_log"); }

// Asks for the job's state over one connection, up to 600 times with 50 ms between the tries,
// which is about 30 seconds plus the time of the requests. If the bound is reached, state is still
// 0 and that is returned.
int CupsSandbox::waitForJob(int job) const {
    http_t* http = connect(socket());
    if (!http) return 0;
    std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    int state = 0;
    // A bound for a scheduler on a loaded machine, not a speed check: a job normally ends within a second.
    for (int attempt = 0; attempt < 600 && state == 0; ++attempt) {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ipp_t* response = cupsDoRequest(http, request, "/jobs/");
        // A failed request or a response without the attribute gives 0 here, which counts as not
        // final, so the loop tries again.
        ipp_attribute_t* attr = response ? ippFindAttribute(response, "job-state", IPP_TAG_ENUM) : nullptr;
        int now = attr ? ippGetInteger(attr, 0) : 0;
        ippDelete(response);
        // The final states have the highest numbers: a job being processed (5) sleeps and is asked
        // about again, while 7, 8 or 9 is stored in state and ends the loop.
        if (now >= IPP_JSTATE_CANCELED)
            state = now;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    httpClose(http);
    return state;
}

int CupsSandbox::jobCount() const {
    http_t* http = connect(socket());
    if (!http) return -1;
    cups_job_t* jobs = nullptr;
    // No queue name and a 0 for "my jobs" ask for the jobs of every user on every queue. CUPS
    // answers -1 on failure, which is passed on as the result, and cupsFreeJobs does nothing for
    // such a count.
    int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return count;
}

std::vector<int> CupsSandbox::jobIds() const {
    std::vector<int> ids;
    http_t* http = connect(socket());
    if (!http) return ids;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    // A count of -1 runs no round, so a failed request gives an empty list just as a failed
    // connection does.
    for (int i = 0; i < count; ++i) ids.push_back(jobs[i].id);
    cupsFreeJobs(count, jobs);
    httpClose(http);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool CupsSandbox::queueReady(const std::string& queue) const {
    http_t* http = connect(socket());
    if (!http) return false;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    std::string uri = "ipp://localhost/printers/" + queue;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ipp_t* response = cupsDoRequest(http, request, "/");
    ipp_attribute_t* accepting =
        response ? ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN) : nullptr;
    ipp_attribute_t* state = response ? ippFindAttribute(response, "printer-state", IPP_TAG_ENUM) : nullptr;
    // A missing attribute counts as not ready. An idle (3) or processing (4) queue that accepts
    // jobs is ready; a stopped one (5) is not, even if it still accepts jobs. The values must be
    // read before ippDelete, since the attributes belong to the response.
    bool ready = accepting && ippGetBoolean(accepting, 0) && state && ippGetInteger(state, 0) != IPP_PSTATE_STOPPED;
    ippDelete(response);
    httpClose(http);
    return ready;
}

bool CupsSandbox::addQueue(const std::string& queue, const std::string& ppd, const std::string& location,
                           std::string* error) const {
    std::string output;
    // The place of -E matters to lpadmin: after -p it enables the queue and lets it accept jobs,
    // while before it would ask for an encrypted connection.
    std::vector<std::string> args = {"-h", socket(), "-p", queue, "-E", "-v", "sendfax:" + outbox(), "-L", location};
    if (!ppd.empty()) args.insert(args.end(), {"-P", ppd});
    int status = runProgram("lpadmin", args, &output);
    // Each command runs only if the one before it succeeded, so status holds the first failure and
    // output ends with that command's text.
    if (status == 0) status = runProgram("cupsenable", {"-h", socket(), queue}, &output);
    if (status == 0) status = runProgram("cupsaccept", {"-h", socket(), queue}, &output);
    if (status != 0 && error) *error = "lpadmin -p " + queue + " gave status " + std::to_string(status) + ": " + output;
    return status == 0;
}

bool CupsSandbox::stopQueue(const std::string& queue, const std::string& reason) const {
    return runProgram("cupsdisable", {"-h", socket(), "-r", reason, queue}, nullptr) == 0;
}

bool CupsSandbox::setDefaultQueue(const std::string& queue) const {
    return runProgram("lpadmin", {"-h", socket(), "-d", queue}, nullptr) == 0;
}

std::map<std::string, std::string> CupsSandbox::jobAttributes(int job) const {
    std::map<std::string, std::string> out;
    http_t* http = connect(socket());
    if (!http) return out;
    std::string uri = "ipp://localhost/jobs/" + std::to_string(job);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(http, request, "/jobs/");
    for (ipp_attribute_t* attr = response ? ippFirstAttribute(response) : nullptr; attr;
         attr = ippNextAttribute(response)) {
        const char* name = ippGetName(attr);
        // Separators between attribute groups have no name and are passed over.
        if (!name) continue;
        char value[1024];
        // Values are cut to fit the buffer, 1023 characters and the ending null. A name that
        // occurs twice keeps its last value.
        ippAttributeString(attr, value, sizeof value);
        out[name] = value;
    }
    ippDelete(response);
    httpClose(http);
    return out;
}
