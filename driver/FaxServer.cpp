// The hand-off to a HylaFAX server: HylaFAX's clients run by absolute path with an argument vector (never a
// shell), each value checked first; the server's jobs followed over its protocol until each has ended.
#include "driver/FaxServer.h"

#include <cups/backend.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <thread>

#include "driver/Backend.h"
#include "driver/Cancel.h"
#include "driver/FaxQuery.h"
#include "driver/Outbox.h"
#include "platform/FileAccess.h"
#include "platform/NSString.h"
#include "record/FaxStatus.h"
#include "record/MessageValue.h"
#include "record/RecordCheck.h"

extern char** environ;

namespace jobrecord {

namespace {

/// The protocol's and the client's words for a job's states.
constexpr const char* kServerActive = "ACTIVE";
constexpr const char* kServerDone = "DONE";
constexpr const char* kServerFailed = "FAILED";

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

std::string utcNow() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

/// What one run of a client gave: its exit status (-1 when it could not run or was stopped) and its output.
struct ClientRun {
    int status = -1;
    std::string output;   ///< standard output and standard error together
    std::string problem;  ///< why it did not run to its end; empty when it did
};

/// Runs `program` with `args` (no shell), FAXUSER set to `user`, collecting its output; a run longer than
/// `timeOut` is ended.
ClientRun runClient(const std::string& program, const std::vector<std::string>& args, const std::string& user,
                    std::chrono::seconds timeOut) {
    ClientRun run;
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "FAXUSER=", 8) != 0) env.emplace_back(*e);
    env.push_back("FAXUSER=" + user);
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words = args;
    words.insert(words.begin(), program);
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        run.problem = std::string("no pipe: ") + FileAccess::systemReason(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        run.problem = program + " cannot be run: " + FileAccess::systemReason(spawned);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    bool timedOut = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        char chunk[4096];
        ssize_t n = ::read(pipeFds[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (run.output.size() < 1 << 20) run.output.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    if (timedOut) ::kill(pid, SIGKILL);
    int waited = 0;
    while (::waitpid(pid, &waited, 0) < 0 && errno == EINTR) {}
    if (timedOut) {
        run.problem = program + " did not end within " + std::to_string(timeOut.count()) + " s";
        return run;
    }
    if (WIFEXITED(waited))
        run.status = WEXITSTATUS(waited);
    else
        run.problem = program + " ended by signal " + std::to_string(WTERMSIG(waited));
    return run;
}

/// The client's output as one line for a message.
std::string oneLine(const std::string& output) {
    std::string line;
    for (char c : output) {
        if (c == '\n' || c == '\r' || c == '\t') {
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return NSStringByEscapingControls(line);
}

/// `text` as the fax server writes it on the cover page (ISO 8859-1, what faxcover's PostScript shows): each
/// character outside that set becomes "?", so no other character can turn into one the checks refuse.
std::string coverText(const std::string& text) {
    std::string out;
    for (char16_t unit : NSStringToUTF16(text)) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) continue;  // a pair's second half: its first gave the "?"
        out += unit < 0x100 ? static_cast<char>(unit) : '?';
    }
    return out;
}

/// The arguments of the sendfax run that submits the destinations from `first` to before `end`, each its own job.
std::vector<std::string> submitArguments(const FaxHandOff& h, std::size_t first, std::size_t end) {
    const FaxOptions& o = h.options;
    std::vector<std::string> args = {"-h", h.server.host + ":" + std::to_string(h.server.port)};
    args.push_back(o.fine ? "-m" : "-l");
    const std::string calls = std::to_string(o.retries + 1);
    args.insert(args.end(), {"-t", calls, "-T", calls, "-I", std::to_string(o.retryInterval)});
    args.insert(args.end(), {"-k", "now + " + std::to_string((o.retryTimeOut + 59) / 60) + " minutes"});
    if (o.coverSheet) {
        // The sender's identity names the cover page's From; its address stays the job's user, who gets the
        // server's notices as without it.
        if (!o.coverFrom.empty()) args.insert(args.end(), {"-f", coverText(o.coverFrom) + " <" + h.user + ">"});
        if (!o.coverSubject.empty()) args.insert(args.end(), {"-r", coverText(o.coverSubject)});
        if (!o.coverMessage.empty()) args.insert(args.end(), {"-c", coverText(o.coverMessage)});
    } else {
        args.push_back("-n");
    }
    for (std::size_t i = first; i < std::min(end, h.destinations.size()); ++i) {
        const FaxDestination& d = h.destinations[i];
        args.insert(args.end(), {"-d", d.name.empty() ? d.number : coverText(d.name) + "@" + d.number});
    }
    args.push_back(h.document);
    return args;
}

/// The job ids of sendfax's "request id is N (group id G) for host H (F files)" lines, in order.
std::vector<std::string> submittedJobs(const std::string& output) {
    std::vector<std::string> jobs;
    const std::string mark = "request id is ";
    std::size_t at = 0;
    while ((at = output.find(mark, at)) != std::string::npos) {
        at += mark.size();
        std::size_t end = output.find_first_not_of("0123456789", at);
        if (end != at) jobs.push_back(output.substr(at, end - at));
    }
    return jobs;
}

/// How the server's reason begins when it failed a job because it could not prepare its documents.
constexpr std::string_view kPreparationFailed = "Document preparation failed";

/// The job the server refused to take in sendfax's output ("504 Cannot submit job N; ..."); "" when it refused none.
std::string refusedJob(const std::string& output) {
    const std::string mark = "Cannot submit job ";
    std::size_t at = output.find(mark);
    if (at == std::string::npos || at < 4 || output[at - 1] != ' ' || output[at - 4] != '5' ||
        !std::isdigit(static_cast<unsigned char>(output[at - 3])) ||
        !std::isdigit(static_cast<unsigned char>(output[at - 2])))
        return "";
    at += mark.size();
    std::size_t end = output.find_first_not_of("0123456789", at);
    return output.substr(at, (end == std::string::npos ? output.size() : end) - at);
}

/// "1 of 2 sent, 1 retrying: No answer from remote".
std::string summary(const JobStatus& status) {
    std::size_t sent = 0;
    for (const auto& d : status.destinations) sent += d.state == faxstate::kSent;
    std::string text = std::to_string(sent) + " of " + std::to_string(status.destinations.size()) + " sent";
    for (const char* state :
         {faxstate::kSending, faxstate::kRetrying, faxstate::kPending, faxstate::kFailed, faxstate::kCanceled}) {
        std::size_t count = 0;
        std::string reason;
        for (const auto& d : status.destinations)
            if (d.state == state) {
                ++count;
                if (reason.empty()) reason = d.reason;
            }
        if (count == 0) continue;
        text += ", " + std::to_string(count) + " " + state;
        bool withReason = std::string(state) == faxstate::kRetrying || std::string(state) == faxstate::kFailed;
        if (withReason && !reason.empty()) text += ": " + reason;
    }
    return text;
}

/// The state a destination is in by what the server reports of its job.
void takeParameters(DestinationStatus& d, const FaxJobParameters& p, bool cancelling) {
    const std::string state = p.value("STATE");
    d.pages = p.number("NPAGES");
    d.totalPages = p.number("TOTPAGES");
    d.tries = p.number("TOTDIALS");
    if (!p.value("STATUS").empty() || state == kServerDone) d.reason = NSStringByEscapingControls(p.value("STATUS"));
    if (state == kServerActive)
        d.state = faxstate::kSending;
    else if (state == kServerDone)
        d.state = destinationStateOfCall(true, d.pages, d.totalPages);
    else if (state == kServerFailed)
        d.state = cancelling ? faxstate::kCanceled : faxstate::kFailed;
    else
        d.state = d.tries > 0 ? faxstate::kRetrying : faxstate::kPending;
}

/// Whether the job is to be cancelled: the scheduler's SIGTERM (driver/Cancel.h) or faxCancelRequested.
bool cancelling() { return faxCancelRequested().load() || cancelRequested(); }

/// Follows one job's destinations at the server; owns its status and journal.
class Follower {
public:
    Follower(const FaxHandOff& handOff, const FaxTools& tools, std::ostream& err)
        : h_(handOff), tools_(tools), err_(err) {
        status_.job = h_.job;
        for (const auto& d : h_.destinations) {
            DestinationStatus row;
            row.number = d.number;
            row.name = d.name;
            status_.destinations.push_back(std::move(row));
        }
        journaled_.assign(status_.destinations.size(), 0);
        offered_.assign(status_.destinations.size(), 1);
    }

    int run() {
        if (!submit()) return CUPS_BACKEND_FAILED;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(h_.options.retryTimeOut) + tools_.grace;
        std::string lastSummary;
        int unreachable = 0;
        while (!allFinished()) {
            if (cancelling()) {
                cancelAll();
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                giveUp("not finished within the retry time-out of " + std::to_string(h_.options.retryTimeOut) + " s");
                break;
            }
            std::string error;
            if (!look(&error)) {
                err_ << "INFO: " << NSStringByEscapingControls(error) << "\n";
                // The server may be restarting: only misses for longer than tools_.unreachable give the job up.
                if (++unreachable * tools_.poll > tools_.unreachable) {
                    giveUp(error);
                    break;
                }
            } else {
                unreachable = 0;
            }
            std::string now = summary(status_);
            if (now != lastSummary) {
                err_ << "INFO: " << now << "\n";
                bool sending = false;
                for (const auto& d : status_.destinations) sending = sending || d.state == faxstate::kSending;
                err_ << "STATE: " << (sending ? "+" : "-") << "connecting-to-device\n";
                lastSummary = now;
                save();
            }
            if (allFinished()) break;
            pause();
        }
        return finish();
    }

private:
    bool submit() {
        // The server may refuse one job of a run it otherwise takes; the destinations from that one on are offered
        // again in a run of their own, a few times. Any other failure ends the submission at once.
        std::vector<std::string> jobs;
        ClientRun run;
        for (int attempt = 1;; ++attempt) {
            run = runClient(tools_.sendfax, submitArguments(h_, jobs.size(), h_.destinations.size()), h_.user,
                            tools_.clientTimeOut);
            std::vector<std::string> taken = submittedJobs(run.output);
            jobs.insert(jobs.end(), taken.begin(), taken.end());
            const std::string refused = run.problem.empty() && run.status != 0 ? refusedJob(run.output) : "";
            if (refused.empty()) break;
            // The refused job may stay at the server, held: it is removed so nothing of it is ever sent.
            runClient(tools_.faxrm, removeArguments(refused), h_.user, tools_.clientTimeOut);
            if (jobs.size() >= status_.destinations.size() || attempt == kSubmitAttempts || cancelling()) break;
            err_ << "INFO: sendfax: the fax server refused a destination (" << oneLine(run.output)
                 << "); offering it again\n";
            wait(tools_.resubmit);
        }
        if (run.status != 0 || jobs.size() != status_.destinations.size()) {
            // Whatever the client did queue is taken back, so nothing is sent that the job reports as failed.
            for (const auto& job : jobs) runClient(tools_.faxrm, removeArguments(job), h_.user, tools_.clientTimeOut);
            std::string why = !run.problem.empty() ? run.problem
                              : run.status != 0    ? tools_.sendfax + " failed (exit status " +
                                                      std::to_string(run.status) + "): " + oneLine(run.output)
                                                : tools_.sendfax + " queued " + std::to_string(jobs.size()) + " of " +
                                                      std::to_string(status_.destinations.size()) +
                                                      " destinations: " + oneLine(run.output);
            for (auto& d : status_.destinations) {
                d.state = faxstate::kFailed;
                d.reason = why;
                d.ended = utcNow();
            }
            status_.state = faxstate::kAborted;
            save();
            err_ << "ERROR: sendfax: job " << h_.job << ": the fax server did not take the job: " << why << "\n";
            return false;
        }
        const std::string when = utcNow();
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            status_.destinations[i].faxJob = jobs[i];
            status_.destinations[i].submitted = when;
        }
        save();
        err_ << "INFO: Fax job " << h_.job << ": " << jobs.size() << " destination(s) queued at the fax server "
             << h_.server.host << ":" << h_.server.port << "\n";
        return true;
    }

    std::vector<std::string> removeArguments(const std::string& job) const {
        return {"-h", h_.server.host + ":" + std::to_string(h_.server.port), job};
    }

    bool look(std::string* error) {
        std::vector<std::string> jobs;
        std::vector<std::size_t> rows;
        for (std::size_t i = 0; i < status_.destinations.size(); ++i)
            if (!status_.destinations[i].finished()) {
                jobs.push_back(status_.destinations[i].faxJob);
                rows.push_back(i);
            }
        if (jobs.empty()) return true;
        auto found = queryFaxJobs(h_.server.host, h_.server.port, h_.user, jobs, tools_.clientTimeOut, error);
        if (!found) return false;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            DestinationStatus& d = status_.destinations[rows[k]];
            if (!(*found)[k].known) {
                d.state = faxstate::kFailed;
                d.reason = "the fax server no longer has job " + d.faxJob;
            } else {
                takeParameters(d, (*found)[k], false);
                if (unprepared(d) && offered_[rows[k]] < kSubmitAttempts && !cancelling()) offerAgain(rows[k]);
            }
            if (d.finished()) d.ended = utcNow();
            journal(rows[k]);
        }
        return true;
    }

    /// Whether the server failed destination `d` before any call because it could not prepare its document.
    static bool unprepared(const DestinationStatus& d) {
        return d.state == faxstate::kFailed && d.tries == 0 && d.reason.rfind(kPreparationFailed, 0) == 0;
    }

    /// Offers destination `i` to the server again in a sendfax run of its own, so it gets a document of its own;
    /// the two jobs of one run share the server's copy of the document, and the server's preparation of the one
    /// can take it from under the other. When the run does not queue it, the destination stays failed.
    void offerAgain(std::size_t i) {
        DestinationStatus& d = status_.destinations[i];
        ++offered_[i];
        ClientRun run = runClient(tools_.sendfax, submitArguments(h_, i, i + 1), h_.user, tools_.clientTimeOut);
        std::vector<std::string> jobs = submittedJobs(run.output);
        if (!run.problem.empty() || run.status != 0 || jobs.size() != 1) {
            for (const auto& job : jobs) runClient(tools_.faxrm, removeArguments(job), h_.user, tools_.clientTimeOut);
            err_ << "INFO: sendfax: " << d.number << " could not be offered again: " << oneLine(run.output) << "\n";
            return;
        }
        err_ << "INFO: sendfax: the fax server could not prepare the document for " << d.number << " (" << d.reason
             << "); offered again as job " << jobs[0] << "\n";
        d.faxJob = jobs[0];
        d.state = faxstate::kPending;
        d.reason.clear();
        d.ended.clear();
        d.submitted = utcNow();
    }

    /// One journal line for each call of destination `i` that has ended since the last.
    void journal(std::size_t i) {
        const DestinationStatus& d = status_.destinations[i];
        int ended = d.state == faxstate::kSending ? d.tries - 1 : d.tries;
        while (journaled_[i] < ended) {
            ++journaled_[i];
            bool last = journaled_[i] == ended;
            nlohmann::ordered_json line;
            line["time"] = utcNow();
            line["job"] = h_.job;
            line["faxJob"] = d.faxJob;
            line["number"] = d.number;
            line["name"] = d.name;
            line["attempt"] = journaled_[i];
            line["result"] = last && d.finished() ? d.state : std::string(faxstate::kRetrying);
            line["pages"] = d.pages;
            line["totalPages"] = d.totalPages;
            line["reason"] = d.reason;
            std::string error;
            if (!appendJournal(h_.outbox, line, &error))
                err_ << "INFO: sendfax: " << NSStringByEscapingControls(error) << "\n";
        }
    }

    void cancelAll() {
        err_ << "INFO: Fax job " << h_.job << " cancelled: removing its destinations from the fax server\n";
        for (std::size_t i = 0; i < status_.destinations.size(); ++i) {
            DestinationStatus& d = status_.destinations[i];
            if (d.finished()) continue;
            ClientRun run = runClient(tools_.faxrm, removeArguments(d.faxJob), h_.user, tools_.clientTimeOut);
            // faxrm's exit status says nothing: its reply does ("Job N removed.", "460 Failed to kill job").
            const bool removed =
                run.output.find("removed") != std::string::npos || run.output.find("aborted") != std::string::npos;
            if (removed) {
                d.state = faxstate::kCanceled;
                d.reason = "cancelled";
            } else {
                d.state = faxstate::kFailed;
                d.reason = "cancelled, but the fax server did not remove job " + d.faxJob + ": " +
                           (run.problem.empty() ? oneLine(run.output) : run.problem);
            }
            d.ended = utcNow();
            journal(i);
        }
        cancelled_ = true;
    }

    void giveUp(const std::string& why) {
        for (std::size_t i = 0; i < status_.destinations.size(); ++i) {
            DestinationStatus& d = status_.destinations[i];
            if (d.finished()) continue;
            if (!d.faxJob.empty()) runClient(tools_.faxrm, removeArguments(d.faxJob), h_.user, tools_.clientTimeOut);
            d.state = faxstate::kFailed;
            d.reason = why;
            d.ended = utcNow();
        }
    }

    int finish() {
        bool allSent = true;
        std::string notSent;
        for (const auto& d : status_.destinations) {
            if (d.state == faxstate::kSent) continue;
            allSent = false;
            if (d.state != faxstate::kFailed) continue;
            notSent += (notSent.empty() ? "" : "; ") + d.number + " (" +
                       (d.reason.empty() ? std::string("no reason given") : d.reason) +
                       (d.totalPages > 0 ? ", " + std::to_string(d.pages) + " of " + std::to_string(d.totalPages) +
                                               " pages confirmed"
                                         : std::string()) +
                       ")";
        }
        status_.state = allSent ? faxstate::kCompleted : cancelled_ ? faxstate::kCanceled : faxstate::kAborted;
        save();
        err_ << "STATE: -connecting-to-device\n";
        if (allSent) {
            err_ << "INFO: Fax job " << h_.job << ": " << summary(status_) << "\n";
            return CUPS_BACKEND_OK;
        }
        if (cancelled_) {
            err_ << "INFO: Fax job " << h_.job << " cancelled: " << summary(status_) << "\n";
            return CUPS_BACKEND_CANCEL;
        }
        err_ << "ERROR: Fax job " << h_.job << " not sent to " << notSent << "\n";
        return CUPS_BACKEND_FAILED;
    }

    bool allFinished() const {
        for (const auto& d : status_.destinations)
            if (!d.finished()) return false;
        return true;
    }

    void save() {
        std::string error;
        if (!writeStatusFile(h_.entry, status_, &error) ||
            !settleOutboxFile((std::filesystem::path(h_.entry) / kOutboxStatusFile).string(), h_.user, &error))
            err_ << "INFO: sendfax: " << NSStringByEscapingControls(error) << "\n";
    }

    /// Waits one poll interval; a SIGTERM ends the wait early.
    void pause() { wait(tools_.poll); }

    /// Waits `span`; a SIGTERM ends the wait early.
    void wait(std::chrono::milliseconds span) {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
        timespec left{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        while (::nanosleep(&left, &left) != 0 && errno == EINTR && !cancelling()) {}
    }

    const FaxHandOff& h_;
    const FaxTools& tools_;
    std::ostream& err_;
    JobStatus status_;
    std::vector<int> journaled_;  ///< per destination, the calls already in the journal
    std::vector<int> offered_;    ///< per destination, the sendfax runs that queued it
    bool cancelled_ = false;
};

}  // namespace

std::optional<FaxServerURI> faxServerOfDeviceURI(const std::string& uri) {
    const std::string scheme = std::string(kBackendScheme) + "://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::size_t slash = uri.find('/', scheme.size());
    if (slash == std::string::npos) return std::nullopt;
    std::string authority = uri.substr(scheme.size(), slash - scheme.size());
    if (authority.empty()) return std::nullopt;
    FaxServerURI server;
    std::size_t colon = authority.find(':');
    server.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
        auto port = wholeNumber(std::string_view(authority).substr(colon + 1), 1, 65535);
        if (!port) return std::nullopt;
        server.port = *port;
    }
    if (server.host.empty() || server.host[0] == '-' || server.host.size() > 253) return std::nullopt;
    for (char c : server.host)
        if (!isHostCharacter(c)) return std::nullopt;
    std::optional<std::string> outbox = outboxOfDeviceURI(std::string(kBackendScheme) + ":" + uri.substr(slash));
    if (!outbox) return std::nullopt;
    server.outbox = *outbox;
    return server;
}

const char* destinationStateOfCall(bool wentThrough, int pagesConfirmed, int totalPages) {
    return wentThrough && totalPages > 0 && pagesConfirmed >= totalPages ? faxstate::kSent : faxstate::kFailed;
}

std::vector<std::string> handOffProblems(const FaxHandOff& h) {
    std::vector<std::string> problems;
    auto check = [&](const std::string& what, const std::string& value, bool allowEmpty) {
        std::string reason = value.empty() && !allowEmpty ? "is empty" : unsafeClientValue(value);
        if (!reason.empty()) problems.push_back(what + " " + quotedMessageValue(value) + " " + reason);
    };
    check("the job's user", h.user, false);
    if (h.user.find_first_of(" @") != std::string::npos)
        problems.push_back("the job's user " + quotedMessageValue(h.user) + " holds a blank or \"@\"");
    for (const auto& d : h.destinations) {
        check("the number", d.number, false);
        check("the name", d.name, true);
        if (d.name.find_first_of("@#") != std::string::npos)
            problems.push_back("the name " + quotedMessageValue(d.name) +
                               " holds \"@\" or \"#\", which the client reads as the number's start");
        if (d.name.size() > kFaxTextMaxBytes)
            problems.push_back("the name " + quotedMessageValue(d.name) + " is longer than " +
                               std::to_string(kFaxTextMaxBytes) + " bytes");
    }
    check("the cover page's sender", h.options.coverFrom, true);
    check("the cover page's subject", h.options.coverSubject, true);
    check("the cover page's message", h.options.coverMessage, true);
    return problems;
}

namespace {

/// Whether `h` holds a value handOffProblems refuses, each then said on an "ERROR:" line of `err`. The scheduler
/// keeps the first ERROR line as the job's message, so that line names the first problem itself.
bool refusedHandOff(const FaxHandOff& h, std::ostream& err) {
    const std::vector<std::string> problems = handOffProblems(h);
    if (problems.empty()) return false;
    err << "ERROR: sendfax: job " << h.job
        << ": cannot be given to the fax server safely, the job is cancelled: " << problems.front() << "\n";
    for (std::size_t i = 1; i < problems.size(); ++i) err << "ERROR: sendfax: " << problems[i] << "\n";
    return true;
}

}  // namespace

std::atomic<bool>& faxCancelRequested() {
    static std::atomic<bool> requested{false};
    return requested;
}

std::optional<FaxHandOff> faxHandOffOf(long job, const std::vector<std::string>& args, const FaxServerURI& server,
                                       const FaxJobRecord& record, std::ostream& err, int& refused) {
    refused = CUPS_BACKEND_CANCEL;
    std::string error;
    std::optional<FaxOptions> options = readFaxOptions(args.size() > 4 ? args[4] : "", &error);
    if (!options) {
        err << "ERROR: sendfax: job " << job
            << ": a fax option is refused, the job is cancelled: " << NSStringByEscapingControls(error) << "\n";
        return std::nullopt;
    }
    FaxHandOff h;
    h.job = job;
    h.user = args.size() > 1 ? args[1] : "";
    h.server = server;
    h.outbox = server.outbox;
    h.entry = (std::filesystem::path(server.outbox) / std::to_string(job)).string();
    h.document = (std::filesystem::path(h.entry) / kOutboxDocumentFile).string();
    h.options = *options;
    const auto& numbers = record.dialing.value_or(std::vector<std::string>{});
    const auto& names = record.names.value_or(std::vector<std::string>{});
    for (std::size_t i = 0; i < numbers.size(); ++i)
        h.destinations.push_back({numbers[i], i < names.size() ? names[i] : ""});
    if (refusedHandOff(h, err)) return std::nullopt;
    refused = CUPS_BACKEND_OK;
    return h;
}

int sendToFaxServer(const FaxHandOff& handOff, const FaxTools& tools, std::ostream& err) {
    if (refusedHandOff(handOff, err)) return CUPS_BACKEND_CANCEL;
    Follower follower(handOff, tools, err);
    return follower.run();
}

}  // namespace jobrecord
