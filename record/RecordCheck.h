// What the printer driver reads of a fax job record, the invariants a record must keep before a fax is sent, and
// the plan of the job that a valid record describes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/PMPrintSettings.h"

namespace jobrecord {

/// The record's values as the driver reads them: each is empty when the key is missing or holds the other shape.
struct FaxJobRecord {
    std::optional<std::string> mode;                  ///< PrintSettings.outputmenu
    std::optional<std::string> count;                 ///< PrintSettings.count
    std::optional<std::vector<std::string>> dialing;  ///< PrintSettings.faxarray, the numbers in dialing form
    std::optional<std::vector<std::string>> names;    ///< PrintSettings.namearray
    /// PresetSettings.faxarray, the numbers as entered (with their pauses); empty when missing or not a list, and
    /// never judged: the panel reads it back, the driver does not.
    std::optional<std::vector<std::string>> entered;
    std::optional<std::string> dialRestriction;  ///< PrintSettings.dialstrictCheckBox
    std::optional<std::string> verify;           ///< PrintSettings.dialstrictfaxnum
    /// The job's QVOutput choice when its job options carry one (set by the backend; a settings file has none).
    std::optional<std::string> outputChoice;
    /// "KEY holds a list, expected a string" and the like, for the driver's keys and for any record key whose
    /// value is neither a string nor a list of strings, and "KEY holds a control character" for any record text
    /// that breaks the record's text rule; written by readFaxJobRecord.
    std::vector<std::string> shapeProblems;
    /// The driver's keys that are there but hold the other shape (named once in shapeProblems, never as missing);
    /// written by readFaxJobRecord.
    std::vector<std::string> misshapenKeys;

    bool isFax() const;
};

/// Reads the driver's keys from `record` and notes every record key of another shape; absent settings read as a
/// record with every key missing.
FaxJobRecord readFaxJobRecord(const PMPrintSettings& record);

/// Whether `number` is a number in dialing form: only digits, "#", "*" and "-", and at least one digit.
bool isDialingForm(const std::string& number);

/// Every invariant the record breaks, each as one sentence naming the key and what it holds, in the order
/// below; empty for a valid record. Always: every record key holds a string or a list of strings of record
/// texts (recordTextProblem), and the driver's keys the shape they are read as; the output mode is "Facsimile" or "Printer", and agrees with the
/// job's QVOutput choice when there is one (the fax choice with "Facsimile", any other with "Printer"); dial
/// restriction is "ON" with a verify number (empty, or digits and the six dial symbols, at most 20) or "OFF"
/// twice. For a fax also: the count, in decimal, equals the dialing list's length and is 1..50; every dialing
/// form passes isDialingForm and holds at most 20 characters; the names list is as long as the dialing list. A
/// printer-mode record's lists are not judged; names are carried as they are, of any length.
std::vector<std::string> recordViolations(const FaxJobRecord& record);

/// The job's plan for the outbox: {"job","mode","count","dialRestriction":{"on","verify"},"destinations":[...]}
/// with each destination's dialing form and name; a printer-mode job has count 0 and no destinations, and the
/// verify text is "" while dial restriction is off. Meant for records without violations.
nlohmann::ordered_json faxPlan(const FaxJobRecord& record, long job);

}  // namespace jobrecord
