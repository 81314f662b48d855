// The standard job attributes a Print dialog sets besides the panel's record: how many copies, whether they are
// collated, and which pages print.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

/// The most copies a dialog offers, as GTK's print dialog does.
inline constexpr int kHostMaxCopies = 999;

/// What the person chose in the dialog's General section.
struct HostJobOptions {
    int copies = 1;          ///< 1 to kHostMaxCopies
    bool collate = true;     ///< copies printed as whole sets (only sent with more than one copy)
    std::string pageRanges;  ///< "" all pages, else the ranges as HostParsePageRanges writes them ("1-3,5")
    /// The fax options (record/FaxOptions.h) as NAME and VALUE, each checked, sent as job options of those names.
    std::vector<std::pair<std::string, std::string>> faxOptions;
};

/// Reads a page range as a person types it: pages and ranges "N" or "N-M" (1 <= N <= M), separated by commas,
/// blanks anywhere. Returns the ranges written plainly ("1-3,5"), or none with the reason in `*error` for empty
/// text, a page 0, a range that runs backwards, or anything that is not a number, "-" or ",".
std::optional<std::string> HostParsePageRanges(const std::string& text, std::string* error);

/// Reads a copy count: a whole number from 1 to kHostMaxCopies; none with the reason in `*error` otherwise.
std::optional<int> HostParseCopies(const std::string& text, std::string* error);

/// The options as CUPS job options: "copies" and "multiple-document-handling" for more than one copy,
/// "page-ranges" when pages are chosen; nothing for one copy of all pages.
std::vector<std::pair<std::string, std::string>> HostJobAttributes(const HostJobOptions& options);
