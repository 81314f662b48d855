// `pdehost record`: the record's invariants judged row by row (exit 0 valid, 3 broken, 1 unreadable), the readable
// and JSON Lines forms, and the IPP FaxOut destination-uris a record maps to.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <plist/plist.h>
#include <nlohmann/json.hpp>

#include "host/HostCommands.h"
#include "record/FaxOutIPP.h"
#include "settings/FaxRecordAccess.h"
#include "support/RowNames.h"
#include "support/TempDir.h"

namespace {

using List = std::vector<std::string>;
using Values = std::vector<std::pair<std::string, PMValue>>;

// The status starts at -1, which no test here expects as an exit code, so a run that never filled
// it in cannot pass as a result.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the record subcommand inside the test process: "record" goes in front of the arguments,
// standard input is empty, and both output streams are captured as strings. Callers pass only what
// follows the subcommand, so a test of another subcommand has to call HostMain itself.
ToolRun runTool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"record"};
    all.insert(all.end(), args.begin(), args.end());
    std::istringstream in;
    std::ostringstream out, err;
    ToolRun run;
    run.status = HostMain(all, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

/// A fax record as the panel writes it for `numbers` (dialing forms) and `names`, dial restriction off.
Values faxRecord(const List& numbers, const List& names) {
    // The same list goes in as the numbers entered and as the dialing forms, so a record from here
    // has the two in agreement until a test replaces one. The count is taken from the list's size,
    // which means a lone "NULL" sentinel counts as 1 and a caller wanting 0 has to overwrite it.
    return {{kFaxKeyOutputMenu, std::string(kFaxOutputFacsimile)},
            {kFaxKeyPresetFaxNum, std::string(kFaxSentinel)},
            {kFaxKeyPresetFaxArray, numbers},
            {kFaxKeyPrintFaxArray, numbers},
            {kFaxKeyNameArray, names},
            {kFaxKeyCount, std::to_string(numbers.size())},
            {kFaxKeyDialStrictCheckBox, std::string(kFaxOff)},
            {kFaxKeyDialStrictFaxNum, std::string(kFaxOff)},
            {kFaxKeyPrintFaxNum, std::string(kFaxSentinel)}};
}

// Takes the record by value and returns the changed copy, so calls can be nested and the base
// record stays as it was. A key already present has its value replaced in place and keeps its
// position; a new key is appended.
Values with(Values values, const std::string& key, const PMValue& value) {
    for (auto& [k, v] : values)
        if (k == key) {
            v = value;
            return values;
        }
    values.emplace_back(key, value);
    return values;
}

// Leaves the record unchanged if the key is not in it, so a misspelt key would quietly test the
// unmodified record.
Values without(Values values, const std::string& key) {
    std::erase_if(values, [&](const auto& kv) { return kv.first == key; });
    return values;
}

/// A value of another shape than the record's, made from the property-list node `node` (which it frees).
PMValue other(plist_t node) {
    // The value has to be made before the node is freed on the next line, as the node cannot be
    // read after that.
    PMValue value = PMOtherValue(node);
    plist_free(node);
    return value;
}

// Makes distinct numbers of six digits: numbered(50) runs from 031000 to 031049. Each is a plain,
// short dialing form, so the rows of fifty and fifty-one destinations can differ only in what they
// say about the count.
List numbered(int count) {
    List out;
    for (int i = 0; i < count; ++i) out.push_back("03" + std::to_string(1000 + i));
    return out;
}

// One record and the verdict expected on it. An empty violations list stands for exit 0 and a
// valid line, a filled one for exit 3, so a row needs no separate status.
struct InvariantRow {
    const char* name;
    Values record;
    std::vector<std::string> violations;  // a part of each expected violation line, in order; none: valid
};

// Rows are derived from two valid records, one fax and one printer job, by changing as few keys as
// the case needs. A new row should do the same, because the test compares the number of violations
// too, and a side effect of the change would show up as an extra line.
std::vector<InvariantRow> invariantRows() {
    // The two numbers cover the characters a dialing form may hold: digits, a hyphen, # and *. The
    // empty second name shows that a destination without a name is valid as long as the names list
    // keeps one element per number.
    const Values fax = faxRecord({"035555-0100", "#12*3"}, {"Ito, Hana", ""});
    // The sentinel list has one element, so faxRecord sets the count to "1"; the outer call puts
    // it back to "0", since the sentinel is no destination.
    const Values printer = with(with(faxRecord({"NULL"}, {"NULL"}), kFaxKeyOutputMenu, std::string("Printer")),
                                kFaxKeyCount, std::string("0"));
    // Limits are tested from both sides: 50 destinations pass and 51 fail, 20 characters pass and
    // 21 fail. One change can break several rules: the fax without destinations has count 0, which
    // is out of range, differs from the one-element list, and leaves "NULL" as a number. For a
    // printer job the lists and count are not judged, so "abc" with count 7 passes, but its dial
    // restriction keys must still be there. Rows that alter only the dialing list also show that
    // its disagreement with the numbers entered is no violation here.
    return {
        {"fax with two destinations", fax, {}},
        {"fax with fifty destinations", faxRecord(numbered(50), List(50, "")), {}},
        {"printer job with the sentinel lists", printer, {}},
        {"printer job with lists no fax could carry",
         with(with(printer, kFaxKeyPrintFaxArray, List{"abc", ""}), kFaxKeyCount, std::string("7")),
         {}},
        {"dial restriction on with a verify number",
         with(with(fax, kFaxKeyDialStrictCheckBox, std::string("ON")), kFaxKeyDialStrictFaxNum,
              std::string("(03)5555,0100")),
         {}},
        {"dial restriction on with a verify number of twenty characters",
         with(with(fax, kFaxKeyDialStrictCheckBox, std::string("ON")), kFaxKeyDialStrictFaxNum,
              std::string("(03)5555,0100-12*#99")),
         {}},
        {"dial restriction on with a verify number of twenty-one characters",
         with(with(fax, kFaxKeyDialStrictCheckBox, std::string("ON")), kFaxKeyDialStrictFaxNum, std::string(21, '5')),
         {"dialstrictfaxnum is \"555555555555555555555\", expected a verify number"}},
        {"dial restriction on with the verify field emptied by the add",
         with(with(fax, kFaxKeyDialStrictCheckBox, std::string("ON")), kFaxKeyDialStrictFaxNum, std::string("")),
         {}},
        {"output mode neither fax nor printer",
         with(fax, kFaxKeyOutputMenu, std::string("Fax")),
         {"outputmenu is \"Fax\", expected \"Facsimile\" or \"Printer\""}},
        {"output mode missing", without(fax, kFaxKeyOutputMenu), {"outputmenu is missing"}},
        {"dial restriction on with letters for the verify number",
         with(with(fax, kFaxKeyDialStrictCheckBox, std::string("ON")), kFaxKeyDialStrictFaxNum, std::string("abc")),
         {"dialstrictfaxnum is \"abc\", expected a verify number"}},
        {"dial restriction off with a verify number",
         with(fax, kFaxKeyDialStrictFaxNum, std::string("0312")),
         {"dialstrictfaxnum is \"0312\", expected \"OFF\" with dial restriction OFF"}},
        {"dial restriction in lower case",
         with(fax, kFaxKeyDialStrictCheckBox, std::string("on")),
         {"dialstrictCheckBox is \"on\", expected \"ON\" or \"OFF\""}},
        {"dial restriction keys missing in a printer job",
         without(without(printer, kFaxKeyDialStrictCheckBox), kFaxKeyDialStrictFaxNum),
         {"dialstrictCheckBox is missing", "dialstrictfaxnum is missing"}},
        {"count larger than the dialing list",
         with(fax, kFaxKeyCount, std::string("3")),
         {"count is 3 but com.quorvel.print.PrintSettings.faxarray holds 2 numbers"}},
        {"fax without destinations",
         with(with(with(fax, kFaxKeyPrintFaxArray, List{"NULL"}), kFaxKeyNameArray, List{"NULL"}), kFaxKeyCount,
              std::string("0")),
         {"count is 0, expected 1 to 50", "count is 0 but", "faxarray number 1 is \"NULL\""}},
        {"fifty-one destinations",
         faxRecord(numbered(51), List(51, "")),
         {"count is 51, expected 1 to 50 destinations"}},
        {"count with a leading zero",
         with(fax, kFaxKeyCount, std::string("02")),
         {"count is \"02\", expected a number"}},
        {"letter in a dialing form",
         with(fax, kFaxKeyPrintFaxArray, List{"03a5", "#12*3"}),
         {"faxarray number 1 is \"03a5\", expected digits, #, * and -"}},
        {"dialing form without a digit", with(fax, kFaxKeyPrintFaxArray, List{"035", "#-*"}), {"number 2 is \"#-*\""}},
        {"parentheses left in a dialing form",
         with(fax, kFaxKeyPrintFaxArray, List{"(03)55", "1"}),
         {"number 1 is \"(03)55\""}},
        {"names list shorter than the numbers",
         with(fax, kFaxKeyNameArray, List{"Ito, Hana"}),
         {"namearray holds 1 names for 2 numbers"}},
        {"dialing list stored as a string",
         with(fax, kFaxKeyPrintFaxArray, std::string("0312")),
         {"faxarray holds a string, expected a list of strings"}},
        {"count stored as a number",
         with(fax, kFaxKeyCount, other(plist_new_uint(2))),
         {"count holds a number, expected a string"}},
        {"dialing list stored as a dictionary",
         with(fax, kFaxKeyPrintFaxArray, other(plist_new_dict())),
         {"faxarray holds a dictionary, expected a list of strings"}},
        {"another record key holding a boolean",
         with(fax, "com.quorvel.print.Note", other(plist_new_bool(0))),
         {"com.quorvel.print.Note holds a boolean, expected a string or a list of strings"}},
        {"another record key holding data",
         with(printer, "com.quorvel.print.Logo", other(plist_new_data("\x89PNG", 4))),
         {"com.quorvel.print.Logo holds data, expected a string or a list of strings"}},
        {"a key of another owner holding a number", with(fax, "com.example.copies", other(plist_new_uint(2))), {}},
        {"another record key holding a tab",
         with(fax, "com.quorvel.print.Note", std::string("a\tb")),
         {"com.quorvel.print.Note holds a control character"}},
        {"a name holding DEL",
         with(fax, kFaxKeyNameArray, List{"Ito\x7f", ""}),
         {"namearray element 1 holds a control character"}},
        {"a number of twenty digits", with(fax, kFaxKeyPrintFaxArray, List{std::string(20, '1'), "#12*3"}), {}},
        {"a number longer than a fax number",
         with(fax, kFaxKeyPrintFaxArray, List{std::string(10000, '1'), "#12*3"}),
         {"faxarray number 1 holds 10000 characters, expected at most 20"}},
    };
}

class RecordInvariants : public ::testing::TestWithParam<InvariantRow> {};

// Writes the row's record to a settings file, has the tool judge it in JSON Lines form, and
// compares exit status, verdict line and violations. The violations collected there then serve as
// the expected text for the readable form, which ties the two outputs together.
TEST_P(RecordInvariants, ToolListsEveryBrokenInvariant) {
    const InvariantRow& row = GetParam();
    TempDir dir;
    auto settings = std::make_shared<PMPrintSettingsObject>();
    for (const auto& [key, value] : row.record) settings->setValue(key, value, false);
    std::string path = dir.path("job.plist");
    // Stops the test here on failure, since without the file the tool would report an unreadable
    // path and hide the real cause.
    ASSERT_TRUE(PMPrintSettingsWriteFile(settings, path).ok);

    ToolRun run = runTool({"--json", path});
    int expectedStatus = row.violations.empty() ? 0 : 3;
    EXPECT_EQ(run.status, expectedStatus) << "got exit " << run.status << ", expected " << expectedStatus << "\n"
                                          << run.out << run.err;
    std::vector<std::string> got;
    // Stays false if the tool prints no verdict line at all, so a missing verdict fails just as a
    // wrong one does.
    bool validLine = false;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        // With exceptions turned off, a bad line comes back as a discarded value, and the
        // assertion below can then show the line itself.
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "not a JSON line: " << line;
        if (j.contains("violation")) got.push_back(j["violation"].get<std::string>());
        // Compares the printed verdict with the expected one: for a row with violations, "valid":
        // false gives false == false, so validLine becomes true.
        if (j.contains("valid")) validLine = j["valid"] == row.violations.empty();
    }
    EXPECT_TRUE(validLine) << "no {\"valid\":" << row.violations.empty() << "} line in\n" << run.out;
    // This has to be an assertion that ends the test: the loop below indexes the row's list by the
    // size of the tool's list, and a longer one would read past the end.
    ASSERT_EQ(got.size(), row.violations.size()) << "got the violations\n  " << ::testing::PrintToString(got);
    // Violations are matched by position, so the order in which the tool reports them is part of
    // what is tested. Each expected text need only occur somewhere in the line.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NE(got[i].find(row.violations[i]), std::string::npos)
            << "violation " << i + 1 << ": got \"" << got[i] << "\", expected it to say \"" << row.violations[i]
            << "\"";

    // The readable form says the same.
    ToolRun text = runTool({path});
    // The readable form must end with the same exit code; the output format has no say in the
    // verdict.
    EXPECT_EQ(text.status, expectedStatus) << text.out;
    for (const auto& v : got)
        EXPECT_NE(text.out.find("  - " + v), std::string::npos) << "the readable form lacks \"" << v << "\":\n"
                                                                << text.out;
}

INSTANTIATE_TEST_SUITE_P(Rows, RecordInvariants, ::testing::ValuesIn(invariantRows()), RowNameOf());

TEST(RecordTool, ReadableFormShowsTheDestinationsInOrder) {
    TempDir dir;
    auto settings = std::make_shared<PMPrintSettingsObject>();
    for (const auto& [key, value] : faxRecord({"035555-0100", "#12*3"}, {"Ito, Hana", "山田"}))
        settings->setValue(key, value, false);
    // A key that does not belong to the fax record, added so that the last check can show the tool
    // leaves it out.
    settings->setValue("PageSize", std::string("A4"), false);
    std::string path = dir.path("job.plist");
    ASSERT_TRUE(PMPrintSettingsWriteFile(settings, path).ok);
    ToolRun run = runTool({path});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // Each part is searched for on its own, so the printed numbering is what proves the order:
    // "1." must stand with the first number and name, "2." with the second. The closing line
    // breaks make sure nothing follows on those lines.
    for (const char* part : {"a fax to 2 destination(s), dial restriction off:\n", "  1. 035555-0100  \"Ito, Hana\"\n",
                             "  2. #12*3  \"山田\"\n", "valid: the record keeps every invariant\n"})
        EXPECT_NE(run.out.find(part), std::string::npos) << "got\n" << run.out << "expected it to hold\n" << part;
    EXPECT_EQ(run.out.find("PageSize"), std::string::npos) << "a key outside the record was shown:\n" << run.out;
}

// Every line of --json is JSON a strict reader takes, whatever the record holds: DEL and the C1 controls as \u
// escapes, a value of another shape as the settings answer shows it.
TEST(RecordTool, JsonLinesCarryEveryValueAJsonReaderTakes) {
    TempDir dir;
    auto settings = std::make_shared<PMPrintSettingsObject>();
    // The helper returns by value, so the loop keeps the temporary record alive until it ends. If
    // it returned a reference to its argument, the loop would read a destroyed list.
    for (const auto& [key, value] :
         with(faxRecord({"0312"}, {"Ito\x7f\xc2\x9b"}), "com.quorvel.print.Note", other(plist_new_uint(5))))
        settings->setValue(key, value, false);
    std::string path = dir.path("job.plist");
    ASSERT_TRUE(PMPrintSettingsWriteFile(settings, path).ok);
    ToolRun run = runTool({"--json", path});
    // Both the control characters in the name and the number under the extra key break invariants,
    // hence 3. The record must be printed all the same, which the checks below rely on.
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    nlohmann::json record;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << "not a JSON line: " << line;
        if (j.contains("record")) record = j["record"];
    }
    // Compared after parsing, so the escapes have been turned back into characters and the
    // original bytes must come out. The null default makes a missing key fail the comparison
    // rather than throw.
    EXPECT_EQ(record.value(kFaxKeyNameArray, nlohmann::json()), nlohmann::json::array({"Ito\x7f\xc2\x9b"}))
        << "got " << record.dump();
    // The value must stay a JSON number; the string "5" would not compare equal.
    EXPECT_EQ(record.value("com.quorvel.print.Note", nlohmann::json()), 5) << "got " << record.dump();
}

// Covers three ways a path can fail to give a record: no such file, a property list cut off after
// a key, and a directory. The message must be on the error stream, as the output stream is not
// searched for the path.
TEST(RecordTool, UnreadableFilesExitOneNamingTheFile) {
    TempDir dir;
    dir.write("broken.plist", "<plist><dict><key>a</key>");
    for (const std::string& path : {dir.path("missing.plist"), dir.path("broken.plist"), dir.root()}) {
        ToolRun run = runTool({path});
        EXPECT_EQ(run.status, 1) << path << ": got exit " << run.status << ", expected 1\n" << run.out;
        EXPECT_NE(run.err.find(path), std::string::npos) << "got \"" << run.err << "\", expected it to name " << path;
    }
}

// destination-uris as PWG 5100.15 defines it: a tel: URI of RFC 3966 per destination and no name member (the
// collection has none); global form where the country is known and the number valid there, local form in the
// calling code's context otherwise; a number with a pause refused, never passed on as a separator.
TEST(RecordTool, IppMapsDialingFormsToTelURIs) {
    struct Row {
        const char* name;
        Values record;
        const char* region;
        // 0 when every destination could be mapped, 5 when the record was refused.
        int status;
        nlohmann::json uris;  ///< the destination-uris expected; null when refused
        // Empty for rows that are accepted. Searching for an empty string succeeds at once, so for
        // those rows the comparison of the URIs is what decides.
        const char* says;     ///< part of the refusal
    };
    const List dialing = {"035555-0100", "#12*3"};
    const Values fax = faxRecord(dialing, {"Ito, Hana", "山田"});
    // The first number as a user might type it. Dropping the parentheses gives the dialing form
    // 035555-0100, so the two lists still agree and the mapping goes ahead.
    const Values entered = with(fax, kFaxKeyPresetFaxArray, List{"(03)5555-0100", "#12*3"});
    // The innermost braces form a key and value, the next an object, the outer ones the array. The
    // # has to be written %23, because a bare # would start a URI's fragment; the * may stay. The
    // local form needs the phone-context, as the digits alone do not say which country they belong
    // to.
    const nlohmann::json local = {{{"destination-uri", "tel:035555-0100;phone-context=+81"}},
                                  {{"destination-uri", "tel:%2312*3;phone-context=+81"}}};
    // The leading 0 is a trunk prefix used inside the country, so 03 5555-0100 becomes
    // +81-3-5555-0100. The second entry holds # and * and is no valid number in the country, so it
    // stays local within the same record.
    const nlohmann::json global = {{{"destination-uri", "tel:+81-3-5555-0100"}},
                                   {{"destination-uri", "tel:%2312*3;phone-context=+81"}}};
    // A bare calling code gives the local form even for a number that has a global one; only a
    // country leads to the global form. The last three rows turn on the numbers as entered:
    // "9,0355550100" is dialed as "9-0355550100", so the dialing form alone cannot show that the
    // hyphen was a pause. If the entered list is absent, or does not reduce to the dialing forms,
    // as 0355550100 does not to 035555-0100, the whole record is refused.
    const Row rows[] = {
        {"calling code: local form", fax, "+81", 0, local, ""},
        {"calling code without plus", fax, "81", 0, local, ""},
        {"country: global form", entered, "JP", 0, global, ""},
        {"country in lower case", fax, "jp", 0, global, ""},
        {"number not valid in the country stays local",
         faxRecord({"0312"}, {""}),
         "JP",
         0,
         {{{"destination-uri", "tel:0312;phone-context=+81"}}},
         ""},
        {"a pause", with(faxRecord({"9-0355550100"}, {""}), kFaxKeyPresetFaxArray, List{"9,0355550100"}), "JP", 5,
         nullptr, "number 1 (9-0355550100) holds a pause"},
        {"numbers as entered missing", without(fax, kFaxKeyPresetFaxArray), "+81", 5, nullptr,
         "a pause cannot be told from a separator"},
        {"numbers as entered not the dialing forms", with(fax, kFaxKeyPresetFaxArray, List{"0355550100", "#12*3"}),
         "+81", 5, nullptr, "a pause cannot be told from a separator"},
    };
    for (const auto& row : rows) {
        TempDir dir;
        auto settings = std::make_shared<PMPrintSettingsObject>();
        for (const auto& [key, value] : row.record) settings->setValue(key, value, false);
        std::string path = dir.path("job.plist");
        ASSERT_TRUE(PMPrintSettingsWriteFile(settings, path).ok);
        ToolRun run = runTool({"--json", "--ipp", "--region", row.region, path});
        EXPECT_EQ(run.status, row.status) << row.name << ": " << run.out << run.err;
        // Remains null if no line carries the URIs, which equals the null a refused row expects. A
        // refusal that still printed destinations would therefore fail.
        nlohmann::json got;
        std::string refusal;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            // A line that is not JSON parses to a discarded value, which is no object, so it is
            // skipped here instead of failing the test.
            if (j.is_object() && j.contains("ipp")) got = j["ipp"]["destination-uris"];
            if (j.is_object() && j.contains("ippError")) refusal = j["ippError"];
        }
        EXPECT_EQ(got, row.uris) << row.name << ": got " << got.dump() << ", expected " << row.uris.dump();
        EXPECT_NE(refusal.find(row.says), std::string::npos)
            << row.name << ": got the refusal \"" << refusal << "\", expected it to say " << row.says;
        // The readable form shows the same URIs or the same refusal.
        ToolRun text = runTool({"--ipp", "--region", row.region, path});
        EXPECT_EQ(text.status, row.status) << row.name << ": " << text.out;
        // Iterating over null runs zero times, so refused rows check only the refusal text below.
        // The line break in the search string keeps a longer URI from matching.
        for (const auto& uri : row.uris)
            EXPECT_NE(text.out.find("destination-uri=" + uri["destination-uri"].get<std::string>() + "\n"),
                      std::string::npos)
                << row.name << ": got\n"
                << text.out;
        if (*row.says) {
            EXPECT_NE(text.out.find(row.says), std::string::npos) << row.name << ": got\n" << text.out;
        }
    }
}

// A number no tel: URI of IPP's size can hold is refused, naming the limit; the record check's own limit on a
// number keeps the panel's records far below it.
TEST(RecordTool, IppRefusesAURIOverIPPsLimit) {
    // The record is filled in by hand and passed straight to the mapping, because the tool's own
    // check would already report a number of more than 20 characters.
    jobrecord::FaxJobRecord record = jobrecord::readFaxJobRecord(nullptr);
    record.mode = kFaxOutputFacsimile;
    // "tel:" and 1020 digits make 1024 characters, over the limit before the phone-context is even
    // added.
    record.dialing = List{std::string(1020, '1')};
    // The numbers as entered must match the dialing forms, or the mapping would refuse the record
    // over a possible pause and never reach the length.
    record.entered = record.dialing;
    jobrecord::FaxOutExport refused = jobrecord::faxOutDestinations(record, "+81");
    EXPECT_TRUE(refused.destinations.empty());
    EXPECT_NE(refused.error.find("more than the 1023 of an IPP uri"), std::string::npos) << "got " << refused.error;
    record.dialing = List{std::string(996, '1')};  // "tel:" + 996 + ";phone-context=+81" = 1023
    // The earlier assignment made a copy, so the entered list still holds the longer number and
    // has to be set again.
    record.entered = record.dialing;
    jobrecord::FaxOutExport taken = jobrecord::faxOutDestinations(record, "+81");
    EXPECT_EQ(taken.destinations.size(), 1u) << taken.error;
}

// The record itself can be mapped, so each refusal comes from the arguments alone. That is why
// exit 1 is expected here and not the 5 of a record that cannot be mapped.
TEST(RecordTool, IppNeedsARegionItKnows) {
    TempDir dir;
    auto settings = std::make_shared<PMPrintSettingsObject>();
    for (const auto& [key, value] : faxRecord({"0312"}, {""})) settings->setValue(key, value, false);
    std::string path = dir.path("job.plist");
    ASSERT_TRUE(PMPrintSettingsWriteFile(settings, path).ok);

    struct Refusal {
        std::vector<std::string> args;
        const char* says;
    };
    // Two kinds of bad region get different messages. XQ and UK have the shape of a country code
    // but are not known as one (the United Kingdom's code is GB). The others have the shape of
    // neither a country nor a calling code: 0, four digits, a letter with a digit, and an empty
    // value, which the message shows in quotes.
    for (const auto& refusal : std::vector<Refusal>{{{"--ipp", path}, "--ipp needs --region"},
                                                    {{"--ipp", "--region", "XQ", path}, "not a country the phone"},
                                                    {{"--ipp", "--region", "UK", path}, "--region UK is not a country"},
                                                    {{"--ipp", "--region", "0", path}, "is neither a country"},
                                                    {{"--ipp", "--region", "1234", path}, "is neither a country"},
                                                    {{"--ipp", "--region", "J1", path}, "is neither a country"},
                                                    {{"--ipp", "--region", "", path}, "--region \"\" is neither"}}) {
        ToolRun refused = runTool(refusal.args);
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_NE(refused.err.find(refusal.says), std::string::npos)
            << "got \"" << refused.err << "\", expected it to say " << refusal.says;
        // The region must be judged before anything is printed, so that a script reading the
        // output never gets a record without the URIs it asked for.
        EXPECT_TRUE(refused.out.empty()) << "a refused --ipp still printed:\n" << refused.out;
    }
}

// pdehost escapes DEL and the C1 controls on their way to the terminal; a --json line carries them as \u escapes,
// which every JSON reader takes, not as the terminal's \x7f. A status.json written elsewhere may hold them.
TEST(StatusTool, JsonLinesHoldOnlyEscapesAJsonReaderTakes) {
    TempDir dir;
    // The literal is split because a hex escape takes in every hex digit that follows: "\x7f"
    // directly before B would be read as \x7fB, and \x85 before C likewise. The last piece is an
    // ordinary non-ASCII character, which has to survive next to the control characters.
    const std::string name =
        "A\x7f"
        "B\xc2\x85"
        "C \xe5\xb1\xb1";
    const nlohmann::json status = {
        {"job", 5}, {"destinations", {{{"number", "0312"}, {"name", name}, {"state", "sent"}, {"reason", "\x7f"}}}}};
    std::filesystem::create_directories(dir.path("5"));
    // By default dump() escapes control characters below 0x20 but writes DEL and the C1 controls
    // as they are, so the file really holds the raw bytes the tool has to escape.
    dir.write("5/status.json", status.dump() + "\n");

    std::istringstream in;
    std::ostringstream out, err;
    // Called directly because runTool would put "record" in front of the arguments.
    EXPECT_EQ(HostMain({"status", "--json", dir.path("5")}, in, out, err), 0) << err.str();
    const std::string line = out.str().substr(0, out.str().find('\n'));
    const nlohmann::json shown = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(shown.is_discarded()) << "not a JSON line: " << line;
    EXPECT_EQ(shown, status) << "got " << line;
}

}  // namespace
