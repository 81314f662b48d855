// The printer's PPD as the host holds it: opened from a file with its defaults marked, and the few questions
// the host asks of it (marked choices, page sizes, choice markings with their constraint conflicts).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/PPDChoiceMarking.h"

/// A page size of the PPD: its keyword and its size in points.
struct HostPageSize {
    std::string name;
    double width = 0;
    double length = 0;
};

/// The outcome of marking a choice: whether the PPD knows it, the conflicts the marking leaves, and whether the
/// constraint rule refused it.
using HostMarkResult = PPDMarkResult;

/// The most options (*OpenUI and *JCLOpenUI entries) the host lets libcups read: libcups's reading grows with the
/// square of the options (seconds at 20,000, ten times that at 60,000), so a larger PPD is refused before.
constexpr long kHostPPDMaximumOptions = 20000;

/// The number of lines that open an option ("*OpenUI" or "*JCLOpenUI" at the start of a line) in the PPD open on
/// `fd`, plain or gzip-compressed as libcups reads it; the count stops once it passes `limit`. The descriptor's
/// offset is left where it was. -1 when the file cannot be read.
long HostPPDCountOptions(int fd, long limit);

/// Sets the process's allocator up for reading large PPDs (with the start-up tuning; else it does nothing); a program
/// calls it once, before it opens its first PPD. libcups grows its table of constraints one entry at a time; past
/// 128 KiB the allocator keeps such a table in a mapping of its own and moves it with a system call for every 4 KiB
/// it grows. Growing the heap 4 MiB at a time keeps the table at its top, where it grows in place.
void HostPPDSetUpAllocator();

class HostPPD {
public:
    /// Opens `path` and marks its defaults; a PPD of more than kHostPPDMaximumOptions options is refused unread. Returns empty with "FILE:LINE: <libcups text>" in `*error` (the line
    /// left out when libcups names none) when the file is missing or is not a PPD.
    static std::unique_ptr<HostPPD> open(const std::string& path, std::string* error);
    ~HostPPD();
    HostPPD(const HostPPD&) = delete;
    HostPPD& operator=(const HostPPD&) = delete;

    ppd_file_t* ppd() const { return ppd_; }
    const std::string& path() const { return path_; }

    /// The keyword of the marked choice of `option`, or nothing when the option is unknown or has none marked.
    std::optional<std::string> markedChoice(const std::string& option) const;
    /// Marks `choice` of `option` (ppdMarkOption) and reports the conflicts; an unknown option or choice marks
    /// nothing and comes back with known false.
    HostMarkResult mark(const std::string& option, const std::string& choice);
    /// Marks `choice` of `option` by the print dialog's constraint rule (PPDMarkChoiceUnderConstraints): refused,
    /// with the earlier marking put back, when the marking makes the option itself conflict.
    HostMarkResult markUnderConstraints(const std::string& option, const std::string& choice);

    /// The page size `name` (PaperDimension via ppdPageSize), or nothing when the PPD has no such size.
    std::optional<HostPageSize> pageSize(const std::string& name) const;
    /// The marked page size, or nothing when none is marked and the PPD names no default.
    std::optional<HostPageSize> markedPageSize() const;

    /// The printer's name as the PPD gives it (NickName, else ModelName), "" when it gives neither.
    std::string nickname() const;

    /// The value of attribute `name` (any specifier), or nothing when the PPD has none.
    std::optional<std::string> attribute(const std::string& name) const;
    /// The PPD's model number (cupsModelNumber), 0 when it gives none.
    int modelNumber() const;

    struct Choice {
        std::string keyword;
        std::string text;
    };
    /// The choices of `option` in PPD order; empty for an unknown option.
    std::vector<Choice> choices(const std::string& option) const;
    /// The default choice keyword of `option` (its defchoice), or nothing for an unknown option.
    std::optional<std::string> defaultChoice(const std::string& option) const;

private:
    HostPPD(ppd_file_t* ppd, std::string path) : ppd_(ppd), path_(std::move(path)) {}
    ppd_file_t* ppd_ = nullptr;
    std::string path_;
};
