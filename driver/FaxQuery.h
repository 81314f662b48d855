// Reading the state of fax jobs from a HylaFAX server over its client-server protocol (what faxstat reads):
// one connection per look, the server's job parameters as it reports them.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace jobrecord {

/// One job's parameters as the server reports them ("STATE" -> "SLEEPING", "STATUS" -> "No answer from remote",
/// "NPAGES", "TOTPAGES", "TOTDIALS", "COMMID", ...); `known` is false when the server has no such job.
struct FaxJobParameters {
    bool known = false;
    std::map<std::string, std::string> values;
    std::string value(const std::string& key) const;  ///< the parameter's text, "" when absent
    int number(const std::string& key) const;         ///< the parameter as a count, 0 when absent or not one
};

/// Connects to `host`:`port`, logs in as `user` and reads every job of `jobs`. Nothing, with the reason in
/// `*error` ("cannot reach the fax server at HOST:PORT: ..."), when the server cannot be reached, refuses the
/// user, or does not answer within `timeOut`; a job the server does not know gives a result with known false.
std::optional<std::vector<FaxJobParameters>> queryFaxJobs(const std::string& host, int port, const std::string& user,
                                                          const std::vector<std::string>& jobs,
                                                          std::chrono::seconds timeOut, std::string* error);

}  // namespace jobrecord
