// A private CUPS scheduler for one test program: started by scripts/cups-sandbox in a temp folder of its own,
// stopped by its pid when the guard goes, and by the script's watcher should the program die first.
#pragma once

#include <map>
#include <string>
#include <vector>

class CupsSandbox {
public:
    /// Starts a scheduler with the queue "SendFax" on the sample fax PPD and the built backend; started() says
    /// whether it runs, error() why not. CUPS_SERVER is pointed at it for this process and what it runs.
    CupsSandbox();
    ~CupsSandbox();
    CupsSandbox(const CupsSandbox&) = delete;
    CupsSandbox& operator=(const CupsSandbox&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    const std::string& dir() const { return dir_; }
    std::string socket() const { return dir_ + "/cups.sock"; }
    std::string outbox() const { return dir_ + "/outbox"; }
    /// The scheduler's error log (LogLevel debug) as it stands.
    std::string errorLog() const;

    /// Ends the scheduler (the socket stays pointed at, so clients meet a stopped server); idempotent.
    void stop();

    /// The job's state once it is final (7 canceled, 8 aborted, 9 completed); 0 when it is not final within a
    /// generous bound or cannot be asked.
    int waitForJob(int job) const;
    /// How many jobs the scheduler knows, finished ones included; -1 when it cannot be asked.
    int jobCount() const;
    /// The ids of every job the scheduler knows, finished ones included, in increasing order; none when it cannot
    /// be asked.
    std::vector<int> jobIds() const;
    /// Whether the queue accepts jobs and is not stopped.
    bool queueReady(const std::string& queue = "SendFax") const;

    /// Adds the queue `queue` on `ppd` ("": a raw queue, without PPD) (its device the same outbox), described by
    /// `location`, accepting jobs and enabled; false with the message of lpadmin in `*error` when it could not be
    /// added.
    bool addQueue(const std::string& queue, const std::string& ppd, const std::string& location,
                  std::string* error = nullptr) const;
    /// Stops `queue` with `reason` as its state message (cupsdisable -r); false when it could not be stopped.
    bool stopQueue(const std::string& queue, const std::string& reason) const;
    /// Makes `queue` the server's default destination; false when it could not be set.
    bool setDefaultQueue(const std::string& queue) const;
    /// The job's attributes as text, "name=value" each, values joined by ","; empty when it cannot be asked.
    std::map<std::string, std::string> jobAttributes(int job) const;

private:
    std::string dir_;
    bool started_ = false;
    std::string error_;
};
