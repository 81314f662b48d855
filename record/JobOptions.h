// The fax job record as CUPS job options: the lossless encoding of each record value into an option value that
// the print system carries unchanged, and its decoding on the driver's side (docs/job-options.md).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PMPrintSettings.h"
#include "record/RecordKeys.h"

namespace jobrecord {

/// The longest encoded value one job option carries: libcups writes each option as one IPP attribute of at most
/// 32 KiB, so a longer value goes on in continuation options "KEY.part2", "KEY.part3", ...
inline constexpr std::size_t kOptionBytes = 30000;
/// The most all of a record's options may hold together ("name=value " each): the scheduler passes a job's
/// options to its backend as one argument, and Linux refuses to start a program with an argument over 128 KiB,
/// so this leaves room for the scheduler's own options.
inline constexpr std::size_t kRecordOptionsBytes = 96 * 1024;
/// What a continuation option's name adds to the key, before its number.
inline constexpr std::string_view kContinuationMark = ".part";

/// One job option: its name (the record key) and its encoded value.
struct JobOption {
    std::string name;
    std::string value;
};

/// The encoded form of one record value: "s" and the escaped string, or "l" and ".element" for each element,
/// whatever its length (encodeRecord spreads it over options). Nothing, with the reason in `*error`, when the
/// value is neither a string nor a list of strings, or it (or an element) breaks the record's text rule.
std::optional<std::string> encodeValue(const PMValue& value, std::string* error);

/// The value an encoded option value stands for; nothing, with the reason in `*error`, for anything the encoder
/// cannot have written (an unknown form, a stray character, a broken escape, invalid UTF-8, a control character).
std::optional<PMValue> decodeValue(std::string_view encoded, std::string* error);

/// Why encodeRecord refuses the entry `key` = `value`, as "KEY: reason", or "" when it takes it or `key` is not
/// a record key: the key must be a job option name that does not end like a continuation option, the value
/// encodable. What a host stores under a record key is judged by this before it is stored.
std::string recordEntryProblem(const std::string& key, const PMValue& value);

/// The record's keys of `settings` as job options, in key order; other keys are left out. Each value longer than
/// kOptionBytes goes on in continuation options KEY.part2, KEY.part3, ... Absent settings give no options.
/// Nothing, with a message naming the key, when a key holds a character outside letters, digits and ". _ -",
/// ends like a continuation option's name, a value cannot be encoded, or the options together would hold more
/// than kRecordOptionsBytes.
std::optional<std::vector<JobOption>> encodeRecord(const PMPrintSettings& settings, std::string* error);

/// The result of decoding a job's options: the record, or the reason it could not be read.
struct DecodedRecord {
    PMPrintSettings record;  ///< set when decoding succeeded (it may hold no keys)
    std::string error;       ///< why decoding failed, naming the option; empty on success
    /// The job's QVOutput option (the PPD choice the job was printed with), when the options carry one.
    std::optional<std::string> outputChoice;
};

/// Decodes the record from a job's options as a backend receives them (argv[5]: "name=value" words, parsed by
/// libcups); options without the record prefix are ignored, continuation options are joined to their key. The
/// whole record or nothing: one undecodable value, a record option given twice (libcups would keep the last; names
/// compare without regard to case, as libcups compares them), or a continuation without its key or with a gap,
/// fails it all. This is the entry the fuzzer drives: any bytes in, a record or an error out.
DecodedRecord decodeOptions(std::string_view options);

}  // namespace jobrecord
