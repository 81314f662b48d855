// The record's job-option encoding: every value the record can hold comes back exactly, through libcups's option
// parser as the scheduler hands options over; anything the encoder cannot have written is refused.
#include <gtest/gtest.h>

#include <cups/cups.h>
#include <plist/plist.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "record/JobOptions.h"

namespace {

using jobrecord::decodeOptions;
using jobrecord::decodeValue;
using jobrecord::encodeRecord;
using jobrecord::encodeValue;
using List = std::vector<std::string>;

// Builds the text for failure messages: a string in quotes, a list in brackets with each element
// quoted. Holds for those two forms only: std::get throws std::bad_variant_access when the value
// is of another kind, so rows with other kinds must not be passed here.
std::string describe(const PMValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
    std::string out = "[";
    // The size tells whether an element has been written yet. For the list a, b the text is "["
    // (size 1), so the first element gets no comma; after it the size is 4 and the second is
    // preceded by a comma and a blank.
    for (const auto& element : std::get<List>(value)) out += (out.size() > 1 ? ", \"" : "\"") + element + "\"";
    return out + "]";
}

/// The options as the scheduler writes them into a backend's argv[5]: "name=value" joined by blanks, with the
/// blanks, quotes, backslashes and commas of a value escaped by a backslash.
std::string schedulerForm(const std::vector<jobrecord::JobOption>& options) {
    std::string out;
    for (const auto& option : options) {
        // The blank goes in front of every option but the first, so the result neither begins nor
        // ends with one and an empty list gives an empty string.
        if (!out.empty()) out += ' ';
        out += option.name + '=';
        for (char c : option.value) {
            if (c == ' ' || c == '"' || c == '\'' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

// One value to encode and decode again. The rows serve two tests: one checks that the value
// survives, the other which characters its encoded form uses.
struct RoundTripRow {
    const char* name;
    PMValue value;
};

std::vector<RoundTripRow> roundTripRows() {
    std::string longName;
    // Each pass adds 23 bytes, so the name is 69,000 bytes long. Twelve of the 23 are Japanese and
    // nine are punctuation or blanks; with three characters for each escaped byte the encoded form
    // comes to about 195,000.
    for (int i = 0; i < 3000; ++i) longName += "東京, \"本社\" {x=1} ";
    // The pairs that differ least matter most: an empty list, a list of one empty string and an
    // empty string must stay three different values. Texts such as "%41" and ".part2" look like
    // the encoding's own escapes and marks, and must come back as plain text, not be interpreted.
    return {
        {"plain string", std::string("Facsimile")},
        {"empty string", std::string("")},
        {"dialing form with every dial character", std::string("0123-45#6*7")},
        {"number as typed, parentheses and commas", std::string("(03)5555,0100")},
        {"empty list", List{}},
        {"list of one empty string", List{""}},
        {"list of empty strings", List{"", "", ""}},
        {"list whose last element is empty", List{"a", ""}},
        {"names with commas, quotes, braces, equals and blanks",
         List{"Ito, Hana", "\"Sales\" 'desk'", "{braces}", "a=b", " lead and trail ", "back\\slash"}},
        {"elements holding the marks and escapes", List{".", "..", "l.", "s", "c,c", "%", "%41", ".part2"}},
        {"Japanese, accented and four-byte UTF-8", List{"山田 太郎", "Zoë Müller", "𝄞 clef", "東京本社"}},
        {"string longer than one option carries", longName},
        {"list longer than one option carries", List{longName, "", longName}},
    };
}

// Sends each row through encodeValue and straight back through decodeValue, with no option parser
// between them, so a failure here lies in the value encoding alone.
TEST(JobOptionValues, EveryValueTheRecordCanHoldComesBackExactly) {
    for (const auto& row : roundTripRows()) {
        SCOPED_TRACE(row.name);
        std::string error;
        std::optional<std::string> encoded = encodeValue(row.value, &error);
        // A fatal check, because the next line dereferences the result. It ends the whole test, so
        // the rows after a refused one are not tried in that run.
        ASSERT_TRUE(encoded) << "the encoder refused it: " << error;
        std::optional<PMValue> decoded = decodeValue(*encoded, &error);
        ASSERT_TRUE(decoded) << "the decoder refused " << encoded->substr(0, 80) << ": " << error;
        // Compared as whole variants, so a string that came back as a list of one element would
        // fail. The message is cut to 200 characters because the long rows hold tens of thousands
        // of bytes.
        EXPECT_TRUE(*decoded == row.value)
            << "got " << describe(*decoded).substr(0, 200) << ", expected " << describe(row.value).substr(0, 200);
    }
}

// The encoded form must pass unchanged through quoting, escaping and splitting at blanks. Keeping
// to letters, digits and four marks achieves that: blanks, quotes, backslashes, commas, braces and
// equals signs can appear only as percent escapes.
TEST(JobOptionValues, EncodedValuesUseOnlyCharactersNoParserTouches) {
    for (const auto& row : roundTripRows()) {
        std::string error;
        // A refused value becomes an empty string, in which no bad character can be found. The
        // round trip test above is the one that reports a refusal.
        std::string encoded = encodeValue(row.value, &error).value_or("");
        std::size_t bad =
            encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_%.");
        // The index into the text is evaluated only when the check fails, and then bad is a real
        // position, not npos.
        EXPECT_EQ(bad, std::string::npos) << row.name << ": got the character '" << encoded[bad] << "' in "
                                          << encoded.substr(0, 80) << ", expected only letters, digits and -_%.";
    }
}

// The refusal happens when the job is encoded, before anything is sent. One bad element is enough
// to refuse a whole list, as the name with the line feed shows.
TEST(JobOptionValues, EncoderRefusesControlCharactersAndInvalidUTF8) {
    struct Row {
        const char* name;
        PMValue value;
    };
    // The NUL row gives its length, 3, because a string built from the bare literal would end at
    // the NUL and hold just "a". The C1 row is valid UTF-8 (C2 9B is U+009B), so it must be
    // refused as a control character; C0 AF is an overlong form of the slash and must be refused
    // as bad UTF-8.
    const std::vector<Row> rows = {
        {"ESC in a string", std::string("03\x1b[2J")},
        {"line feed in a name", List{"ok", "two\nlines"}},
        {"tab", std::string("a\tb")},
        {"NUL", std::string("a\0b", 3)},
        {"DEL", std::string("a\x7f")},
        {"C1 control CSI", std::string("a\xc2\x9b")},
        {"invalid UTF-8", List{"\xff\xfe"}},
        {"overlong UTF-8", std::string("\xc0\xaf")},
    };
    for (const auto& row : rows) {
        std::string error;
        std::optional<std::string> encoded = encodeValue(row.value, &error);
        EXPECT_FALSE(encoded) << row.name << ": got " << encoded.value_or("") << ", expected a refusal";
        EXPECT_FALSE(error.empty()) << row.name << ": the refusal gives no reason";
    }
}

// Decoding is strict so that a value has one encoded form. The first character gives the form, s
// for a string and l for a list, and a dot opens each list element. Whatever departs from that is
// refused, not repaired.
TEST(JobOptionValues, DecoderRefusesWhatTheEncoderNeverWrites) {
    struct Row {
        const char* name;
        const char* encoded;
    };
    // "s%41" is refused although it could be read as A: the encoder writes A plainly, so this text
    // did not come from it. "true" is what libcups stores for an option given without a value. The
    // escaped controls show that the decoder checks the bytes after unescaping, as the encoder
    // checks them before escaping.
    const std::vector<Row> rows = {
        {"empty", ""},
        {"no form mark", "Facsimile"},
        {"boolean the option parser made", "true"},
        {"list without element mark", "labc"},
        {"lower-case hex", "sa%2cb"},
        {"escaped plain byte", "s%41"},
        {"truncated escape", "sab%2"},
        {"escape at the end", "sab%"},
        {"raw blank", "sa b"},
        {"raw quote", "sa\"b"},
        {"escaped control ESC", "s03%1B"},
        {"escaped DEL", "s%7F"},
        {"escaped C1 control", "s%C2%9B"},
        {"invalid UTF-8", "s%FF"},
        {"values joined by a comma", "sabc,sdef"},
        {"trailing comma", "sabc,"},
        {"dot inside a string", "sa.b"},
    };
    for (const auto& row : rows) {
        std::string error;
        std::optional<PMValue> decoded = decodeValue(row.encoded, &error);
        EXPECT_FALSE(decoded) << row.name << ": got " << (decoded ? describe(*decoded) : "") << ", expected a refusal";
        // The reason is part of the contract: callers pass the error text on, so a refusal that
        // leaves it empty counts as a failure.
        EXPECT_FALSE(error.empty()) << row.name << ": the refusal gives no reason";
    }
}

PMPrintSettings settingsOf(const std::vector<std::pair<std::string, PMValue>>& values) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    for (const auto& [key, value] : values) settings->setValue(key, value, false);
    return settings;
}

TEST(JobOptionRecord, RecordKeysAloneTravelAndComeBackThroughTheOptionParser) {
    PMPrintSettings settings = settingsOf({
        {"com.quorvel.print.PrintSettings.outputmenu", std::string("Facsimile")},
        {"com.quorvel.print.PrintSettings.namearray", List{"Ito, Hana", "{x}=\"y\"", "山田"}},
        {"com.quorvel.print.PrintSettings.faxarray", List{"03-1", "#2", "3*"}},
        {"com.quorvel.print.PrintSettings.count", std::string("3")},
        {"com.quorvel.print.PresetSettings.faxnum", std::string("")},
        {"PageSize", std::string("A4")},
        {"com.example.other", std::string("x")},
    });
    std::string error;
    auto options = encodeRecord(settings, &error);
    ASSERT_TRUE(options) << error;
    // Seven values are set, but PageSize and com.example.other are not record keys and stay
    // behind. The five others are short enough for one option each, so options and keys can be
    // counted as the same.
    EXPECT_EQ(options->size(), 5u) << "got " << options->size() << " options, expected the five record keys";
    // Other options of the job around the record, as the scheduler adds them.
    std::string argv5 = "finishings=3 " + schedulerForm(*options) + " job-uuid=urn:uuid:1 noCollate";
    jobrecord::DecodedRecord decoded = decodeOptions(argv5);
    ASSERT_TRUE(decoded.record) << decoded.error;
    std::map<std::string, PMValue> expected;
    // The expected record is the original settings filtered by isRecordKey, so the test follows
    // that function's idea of a record key and keeps no second list.
    for (const auto& [key, value] : settings->values())
        if (jobrecord::isRecordKey(key)) expected[key] = value;
    // Comparing the whole maps also proves that finishings, job-uuid and noCollate, placed around
    // the record, added no key of their own.
    EXPECT_TRUE(decoded.record->values() == expected)
        << "got " << decoded.record->values().size() << " keys, expected the record's " << expected.size();
}

TEST(JobOptionRecord, LongValuesGoOnInContinuationOptionsAndComeBackWhole) {
    std::string name;
    // Each pass adds 29 bytes, 21 of them Japanese and 8 punctuation or blanks. All are escaped,
    // so a pass takes 87 characters and the name 26,100, three times over in the list.
    for (int i = 0; i < 300; ++i) name += "東京本社, \"営業\" {部}=";  // 3 x 26 KB: more than one option, within a job
    const std::string key = "com.quorvel.print.PrintSettings.namearray";
    PMPrintSettings settings =
        settingsOf({{key, List(3, name)}, {"com.quorvel.print.PrintSettings.count", std::string("3")}});
    std::string error;
    auto options = encodeRecord(settings, &error);
    ASSERT_TRUE(options) << error;
    std::vector<std::string> names;
    for (const auto& option : *options) {
        names.push_back(option.name);
        // No part may exceed the limit, whichever part it is: the first option is held to it just
        // like the continuations.
        EXPECT_LE(option.value.size(), jobrecord::kOptionBytes) << option.name << " carries too much for one option";
    }
    // At least four options: one for count and three or more for the list. This must be fatal,
    // because names[1] and names[2] are read next.
    ASSERT_GE(names.size(), 4u) << ::testing::PrintToString(names);
    // The count option comes first, and the list follows under its own key. Continuations are
    // numbered from 2, the plain key being the first part.
    EXPECT_EQ(names[1], key) << ::testing::PrintToString(names);
    EXPECT_EQ(names[2], key + ".part2") << ::testing::PrintToString(names);
    // The scheduler may hand the options over in any order.
    std::reverse(options->begin(), options->end());
    // The options now arrive last part first, so the decoder has to order the parts by their
    // number and cannot simply append them as they come.
    jobrecord::DecodedRecord decoded = decodeOptions(schedulerForm(*options));
    ASSERT_TRUE(decoded.record) << decoded.error;
    EXPECT_TRUE(decoded.record->values() == settings->values()) << "the long list did not come back whole";

    struct Row {
        const char* name;
        std::string options;
        std::string says;
    };
    // A part that is absent must be reported, not skipped. With .part3 present and .part2 absent,
    // joining what is there would give a shorter but plausible list, and nobody would notice the
    // loss.
    const std::vector<Row> rows = {
        {"continuation without its key", key + ".part2=s", "without the option " + key},
        {"gap in the continuations", key + "=l.a " + key + ".part3=b", "continuation option .part2 is missing"},
    };
    for (const auto& row : rows) {
        jobrecord::DecodedRecord bad = decodeOptions(row.options);
        EXPECT_FALSE(bad.record) << row.name << ": got a record, expected none";
        EXPECT_NE(bad.error.find(row.says), std::string::npos) << row.name << ": got \"" << bad.error << "\"";
    }
    // On the way back such a key could not be told from the second part of namearray, so the
    // encoder has to refuse it even though the value itself is harmless.
    auto refused = encodeRecord(settingsOf({{key + ".part2", std::string("x")}}), &error);
    EXPECT_FALSE(refused) << "a key named like a continuation was encoded";
}

TEST(JobOptionRecord, OneUndecodableValueFailsTheWholeRecordNamingItsKey) {
    // The outputmenu value is in order and would decode alone. It still must not be returned,
    // since a record with count left out would pass for a complete one.
    jobrecord::DecodedRecord decoded = decodeOptions(
        "com.quorvel.print.PrintSettings.outputmenu=sFacsimile com.quorvel.print.PrintSettings.count=s%1B");
    EXPECT_FALSE(decoded.record) << "got a record, expected none";
    EXPECT_NE(decoded.error.find("com.quorvel.print.PrintSettings.count"), std::string::npos)
        << "got \"" << decoded.error << "\", expected the key named";
}

// Found by fuzz_job_options: the decoder took a record key the encoder refuses, so the record could not be
// sent on again as it came.
TEST(JobOptionRecord, DecoderRefusesKeysTheEncoderCannotHaveSent) {
    // The lone byte 8F is not valid UTF-8, and it stands in the middle of a key that begins like a
    // record key. The value sent with it is "s", a valid empty string, so the key is the only
    // possible cause of the refusal.
    const std::string key = "com.quorvel.print.PresetSettings.faxnumm.quorvel.p\x8Frint.PrintSettings.outputmenu";
    jobrecord::DecodedRecord decoded =
        decodeOptions("com.quorvel.print.PrintSettings.outputmenu=sPrinter " + key + "=s");
    EXPECT_FALSE(decoded.record) << "got a record of " << (decoded.record ? decoded.record->values().size() : 0)
                                 << " keys, expected none";
    EXPECT_NE(decoded.error.find(key), std::string::npos) << "got \"" << decoded.error << "\", expected the key named";
}

// The key becomes the option's name unescaped, so its characters matter. With the key
// com.quorvel.print.a=b and the value s1 the parser would split at the first equals sign and read
// the name com.quorvel.print.a with the value b=s1.
TEST(JobOptionRecord, EncoderRefusesKeysThatCannotBeOptionNames) {
    for (const char* key : {"com.quorvel.print.bad key", "com.quorvel.print.a=b", "com.quorvel.print.x,y"}) {
        std::string error;
        auto options = encodeRecord(settingsOf({{key, std::string("1")}}), &error);
        EXPECT_FALSE(options) << key << ": got options, expected a refusal";
        EXPECT_NE(error.find(key), std::string::npos) << "got \"" << error << "\", expected the key named";
    }
}

// A settings file may hold numbers, booleans, dictionaries or data under a record key; no job option can carry
// them, and the refusal names the key and what it holds (it once ended the program).
TEST(JobOptionRecord, EncoderRefusesValuesOfAnotherShapeNamingTheKey) {
    struct Row {
        const char* name;
        plist_t node;  ///< owned by the row until the value is made
        const char* says;
    };
    // The array is not const because each node is freed in the loop, once the value has been made
    // from it.
    Row rows[] = {
        {"integer", plist_new_uint(5), "a number"},
        {"boolean", plist_new_bool(1), "a boolean"},
        {"dictionary", plist_new_dict(), "a dictionary"},
        {"data", plist_new_data("ab", 2), "data"},
    };
    for (auto& row : rows) {
        // The value is used long after the node is freed on the next line, so the test depends on
        // PMOtherValue not needing the node any more.
        const PMValue value = PMOtherValue(row.node);
        plist_free(row.node);
        const std::string key = "com.quorvel.print.PrintSettings.count";
        std::string error;
        auto options = encodeRecord(settingsOf({{key, value}}), &error);
        EXPECT_FALSE(options) << row.name << ": got options, expected a refusal";
        EXPECT_NE(error.find(key), std::string::npos) << row.name << ": got \"" << error << "\", expected the key";
        EXPECT_NE(error.find(row.says), std::string::npos)
            << row.name << ": got \"" << error << "\", expected it to say " << row.says;
        // recordEntryProblem has to give the very text that encodeRecord gives, so that a value is
        // judged alike when it is set and when the job is submitted.
        EXPECT_EQ(jobrecord::recordEntryProblem(key, value), error) << row.name << ": set and submission disagree";
    }
}

// libcups keeps the last of two options of one name (compared without regard to case): a record key given twice
// could change a value the first copy set, so the record is refused. The same key inside another option's
// quoted value is no option of its own.
TEST(JobOptionRecord, ARecordOptionGivenTwiceFailsTheRecord) {
    const std::string mode = "com.quorvel.print.PrintSettings.outputmenu";
    const std::string count = "com.quorvel.print.PrintSettings.count";
    struct Row {
        const char* name;
        std::string options;
        std::string twice;  ///< the option named in the refusal; "" when the record is taken
    };
    // The refusal names the second copy in its own spelling, as the row in capitals shows. The
    // prefix "no" counts as a second copy because libcups reads noNAME as NAME=false. A repeated
    // continuation is refused even when both copies are equal. In the row with the escaped quote,
    // ending the quoted value at that quote would expose the inner key and wrongly report it
    // twice.
    const std::vector<Row> rows = {
        {"key twice", mode + "=sPrinter " + mode + "=sFacsimile", mode},
        {"key twice, other case", mode + "=sPrinter COM.QUORVEL.print.PrintSettings.OUTPUTMENU=sFacsimile",
         "COM.QUORVEL.print.PrintSettings.OUTPUTMENU"},
        {"key twice, once as a boolean", count + "=s1 no" + count, count},
        {"continuation twice", mode + "=sPr " + mode + ".part2=inter " + mode + ".part2=inter", mode + ".part2"},
        {"another owner's option twice", mode + "=sPrinter copies=1 copies=2", ""},
        {"key inside a quoted value", "job-name='x " + mode + "=sFacsimile' " + mode + "=sPrinter", ""},
        {"key inside a quoted value holding an escaped quote",
         "job-name='it\\'s " + mode + "=sFacsimile' " + mode + "=sPrinter", ""},
        {"key inside an escaped value", "job-name=x\\ " + mode + "=sFacsimile " + mode + "=sPrinter", ""},
        {"key inside a collection", "media-col={x=" + mode + "=sFacsimile} " + mode + "=sPrinter", ""},
    };
    for (const auto& row : rows) {
        jobrecord::DecodedRecord decoded = decodeOptions(row.options);
        if (row.twice.empty()) {
            ASSERT_TRUE(decoded.record) << row.name << ": got \"" << decoded.error << "\", expected the record";
            PMValue value;
            ASSERT_EQ(decoded.record->getValue(mode, value), noErr) << row.name;
            // The text inside the other option says Facsimile, so Printer shows that the value
            // came from the real option and not from the embedded one.
            EXPECT_EQ(value, PMValue(std::string("Printer"))) << row.name << ": got " << describe(value);
        } else {
            EXPECT_FALSE(decoded.record) << row.name << ": got a record, expected a refusal";
            // The error is compared whole, not searched, so changing its wording in the decoder
            // means changing it here.
            EXPECT_EQ(decoded.error, row.twice + ": the option is given more than once") << row.name;
        }
    }
}

// The choice is an ordinary option, not a record value: it carries no form mark, and its text is
// returned as given. The name matches without regard to case. Without the option the choice is
// nullopt, and the record is still accepted.
TEST(JobOptionRecord, TheJobsOutputChoiceIsReadWhereTheOptionsCarryOne) {
    struct Row {
        const char* name;
        std::string options;
        std::optional<std::string> choice;
    };
    const std::vector<Row> rows = {
        {"none", "copies=1", std::nullopt},
        {"fax", "QVOutput=FAX copies=1", "FAX"},
        {"printer, name in another case", "qvoutput=Printer", "Printer"},
    };
    for (const auto& row : rows) {
        jobrecord::DecodedRecord decoded = decodeOptions(row.options);
        ASSERT_TRUE(decoded.record) << row.name << ": " << decoded.error;
        EXPECT_EQ(decoded.outputChoice, row.choice) << row.name << ": got " << decoded.outputChoice.value_or("(none)")
                                                    << ", expected " << row.choice.value_or("(none)");
    }
}

// Having nothing to carry is no error in either direction. Null settings give an empty list of
// options, and options without record keys give a record with no keys, which callers can tell from
// the absent record that marks a refusal.
TEST(JobOptionRecord, NoSettingsAndNoRecordKeysGiveAnEmptyRecord) {
    std::string error;
    auto none = encodeRecord(nullptr, &error);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()) << "got " << none->size() << " options, expected none";
    jobrecord::DecodedRecord decoded = decodeOptions("finishings=3 job-uuid=urn:uuid:1");
    ASSERT_TRUE(decoded.record) << decoded.error;
    EXPECT_TRUE(decoded.record->values().empty()) << "got " << decoded.record->values().size() << " keys";
}

}  // namespace
