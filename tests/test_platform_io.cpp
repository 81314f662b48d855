// Tests of the platform layer's file-backed parts: print-settings files and values, the page format's paper,
// keyed archives, bundles with their localized strings, and the loading of interface resources.
#include <gtest/gtest.h>

#include <plist/plist.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/NSArrayController.h"
#include "platform/NSBundle.h"
#include "platform/NSKeyedArchiver.h"
#include "platform/NSView.h"
#include "platform/NSWindow.h"
#include "platform/PMPageFormat.h"
#include "platform/PMPrintSettings.h"
#include "support/FileText.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

/// A property list whose root dictionary holds `body`.
std::string plistDict(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

// Gives a value of each kind its own spelling, so that comparing texts also compares kinds. A text
// is quoted, a list of strings has a blank after each item, as in ["a" "b" ], and other values use
// their JSON form, as in ["a",1]. Only an empty list reads "[]" in both list forms.
std::string describe(const PMValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
    if (const auto* other = std::get_if<PMOtherValue>(&value)) return other->json();
    std::string out = "[";
    for (const auto& item : std::get<std::vector<std::string>>(value)) out += "\"" + item + "\" ";
    return out + "]";
}

/// The JSON form of the value stored under `key` ("absent" when there is none).
std::string jsonOf(const PMPrintSettings& settings, const std::string& key) {
    // Absent settings and a missing key give the same answer, so a test that compares texts fails
    // with a readable message instead of following a null pointer. A stored text "absent" cannot
    // be mistaken for it, because describe() puts quotes around texts.
    if (!settings) return "absent";
    auto it = settings->values().find(key);
    if (it == settings->values().end()) return "absent";
    return describe(it->second);
}

// ---- print settings ----

TEST(PrintSettingsFile, RoundTripKeepsEveryKeyAndValue) {
    TempDir dir;
    auto settings = std::make_shared<PMPrintSettingsObject>();
    // The rows pair each kind of value with keys and texts that could be lost on the way: an empty
    // list, an empty text, characters beyond ASCII, markup, and blanks at both ends. The literal
    // is split before the "e" because a hex escape takes every hex digit that follows it, so \x9F
    // and "e" would otherwise become one escape.
    const std::map<std::string, PMValue> values = {
        {"com.quorvel.print.PrintSettings.faxarray", std::vector<std::string>{"0123-456", "(03)1234,5"}},
        {"com.quorvel.print.PrintSettings.count", std::string("2")},
        {"com.quorvel.print.PresetSettings.faxnum", std::vector<std::string>{}},
        {"empty.string", std::string("")},
        {"utf8.\xE5\x90\x8D\xE5\x89\x8D", std::string("Gr\xC3\xBC\xC3\x9F"
                                                      "e \xE2\x98\x8E \xF0\x9F\x98\x80")},
        {"markup<&>\"'", std::string("<string>&amp;</string> ]]> \"quoted\"")},
        {"spaces", std::string("  leading and trailing  ")},
    };
    for (const auto& [key, value] : values) ASSERT_EQ(settings->setValue(key, value, false), noErr) << key;

    const std::string path = dir.path("settings.plist");
    PMFileResult written = PMPrintSettingsWriteFile(settings, path);
    ASSERT_TRUE(written.ok) << written.message;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"settings.plist"}) << "no temporary file may stay behind";

    PMPrintSettings read;
    PMFileResult result = PMPrintSettingsReadFile(path, &read);
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(read);
    // Equal sizes together with the lookup of every expected key below prove that the two key sets
    // are the same. The lookup alone would not notice a key that was added.
    EXPECT_EQ(read->values().size(), values.size());
    for (const auto& [key, value] : values) {
        auto it = read->values().find(key);
        ASSERT_NE(it, read->values().end()) << "key " << key << " was lost";
        // This compares the variants themselves, so the kind must match as well as the content.
        // The empty list, for example, has to come back as a list of strings and not as a
        // PMOtherValue, which describe() would show the same way.
        EXPECT_EQ(it->second, value) << "key " << key << ": got " << describe(it->second) << ", expected "
                                     << describe(value);
    }
}

TEST(PrintSettingsFile, AbsentSettingsWriteAnEmptyDictionary) {
    PMPrintSettings read;
    // Null settings must still give a complete document with an empty dictionary as its root,
    // since the reader refuses a text that has no root element.
    PMFileResult result = PMPrintSettingsFromXML(PMPrintSettingsToXML(nullptr), "empty", &read);
    ASSERT_TRUE(result.ok) << result.message;
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->values().empty());
}

TEST(PrintSettingsFile, FailedWriteLeavesTheEarlierFileWhole) {
    TempDir dir;
    const std::string path = dir.path("settings.plist");
    auto small = std::make_shared<PMPrintSettingsObject>();
    small->setValue("kept", std::string("earlier"), false);
    ASSERT_TRUE(PMPrintSettingsWriteFile(small, path).ok);
    // The bytes are taken before the failing write, so the check at the end compares whole
    // contents and not just whether the file exists.
    const std::string before = fileText(path);

    auto large = std::make_shared<PMPrintSettingsObject>();
    // 8192 characters are well over the 1024 bytes allowed below, so the write is sure to hit the
    // limit however little the markup around the value takes.
    large->setValue("big", std::string(8192, 'x'), false);
    // The file-size limit makes the write fail half way, as a full disk would.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit of the copy is lowered. The hard limit stays as it was, because a
    // process without privileges could not raise it again and the rest of the test run would keep
    // the small limit.
    struct rlimit limited = saved;
    limited.rlim_cur = 1024;
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored
    // the write returns EFBIG instead, so this has to be in place before the limit is lowered.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The limit holds for the whole process, including anything the test program itself writes to
    // a file. The result is therefore only stored here, and it is checked after the limit and then
    // the signal handler are put back.
    PMFileResult result = PMPrintSettingsWriteFile(large, path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("settings.plist"), std::string::npos) << result.message;
    // The message must carry the system's own reason as well as the file name, so a failure for
    // some other cause would not pass this test.
    EXPECT_NE(result.message.find(std::strerror(EFBIG)), std::string::npos) << result.message;
    EXPECT_EQ(fileText(path), before) << "the earlier file was changed";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"settings.plist"}) << "the temporary file stayed behind";
}

TEST(PrintSettingsFile, WriteIntoAMissingFolderFails) {
    TempDir dir;
    const std::string path = dir.path("no-such-folder/settings.plist");
    // The folder is not created on the way: the write has to fail with ENOENT and name the full
    // path it was given, not just the file name.
    PMFileResult result = PMPrintSettingsWriteFile(std::make_shared<PMPrintSettingsObject>(), path);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(std::strerror(ENOENT)), std::string::npos) << result.message;
}

// `expected` may be any part of the message, because the test searches for it and checks
// separately that the message begins with the path. Rows that leave `missing` out get a file,
// which may be an empty one.
struct RejectedFile {
    const char* name;
    std::string text;  ///< file contents; written unless `missing`
    std::string expected;
    bool missing = false;
};

TEST(PrintSettingsFile, RejectsWholeFileWithANamedReason) {
    // A valid entry placed before the faulty one. A reader that handed out what it had collected
    // up to the fault would show itself by leaving settings in `out`.
    const std::string good = "<key>good</key><string>read first</string>\n";
    const RejectedFile rows[] = {
        {"empty key", plistDict(good + "<key></key><string>x</string>\n"), "settings.plist: a key is empty"},
        {"root is a list",
         "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<array><string>a</string></array>\n</plist>\n",
         "settings.plist: the root is a list, expected a dictionary"},
        {"root is a string", "<plist version=\"1.0\"><string>a</string></plist>", "the root is a string"},
        {"mismatched tag",
         "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<string>x</strin>\n"
         "</dict>\n</plist>\n",
         "settings.plist:5: not a valid XML property list (end tag </strin> does not match <string> of line 5)"},
        {"truncated", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n",
         "settings.plist:5: not a valid XML property list (the text ends inside <dict> of line 3)"},
        {"unknown element", "<plist version=\"1.0\">\n<dict>\n<key>a</key>\n<number>1</number>\n</dict>\n</plist>\n",
         "settings.plist:4: not a valid XML property list (unknown element <number>)"},
        {"not XML", "key = value\n", "settings.plist:1: not a valid XML property list"},
        {"empty file", "", "settings.plist:1: not a valid XML property list (no root element)"},
        {"value without key", plistDict("<string>x</string>\n"), "settings.plist: not a valid XML property list"},
        {"missing file", "", std::string("settings.plist: ") + std::strerror(ENOENT), true},
    };
    for (const auto& row : rows) {
        // Each row gets a folder of its own, so the "missing file" row cannot find the file that
        // an earlier row wrote.
        TempDir dir;
        const std::string path = dir.path("settings.plist");
        if (!row.missing) dir.write("settings.plist", row.text);
        // The out-parameter starts out holding settings. That is what lets the check for an empty
        // `out` show that a failed read clears it and does not merely leave it alone.
        PMPrintSettings out = std::make_shared<PMPrintSettingsObject>();
        PMFileResult result = PMPrintSettingsReadFile(path, &out);
        EXPECT_FALSE(result.ok) << row.name << ": a bad file was read";
        EXPECT_FALSE(out) << row.name << ": *out was not left empty";
        EXPECT_NE(result.message.find(row.expected), std::string::npos)
            << row.name << ": got \"" << result.message << "\", expected it to contain \"" << row.expected << "\"";
        // With a start position of 0, rfind can match only at the very beginning, so a result of 0
        // means that the message starts with the path.
        EXPECT_EQ(result.message.rfind(path, 0), 0u)
            << row.name << ": the message does not begin with the path: " << result.message;
    }
}

struct ShapeRow {
    const char* name;
    std::string body;  ///< the value element under key "x"
    std::string json;  ///< how the value reads back
};

TEST(PrintSettingsFile, KeepsValuesOfEveryShape) {
    // The expected texts also fix the kind of each value. A list made only of texts becomes a list
    // of strings and shows as ["a" "b" ], while one number among the items keeps it as another
    // value, shown as ["a",1]. The real 0.1 must come back in its short form, and the largest
    // integer must not lose digits through a floating-point number.
    const ShapeRow rows[] = {
        {"integer", "<integer>3</integer>", "3"},
        {"negative integer", "<integer>-42</integer>", "-42"},
        {"largest integer", "<integer>9223372036854775807</integer>", "9223372036854775807"},
        {"real", "<real>1.5</real>", "1.5"},
        {"real that binary cannot write short", "<real>0.1</real>", "0.1"},
        {"true", "<true/>", "true"},
        {"false", "<false/>", "false"},
        {"date", "<date>2026-12-24T09:30:15Z</date>", R"({"date":"2026-12-24T09:30:15Z"})"},
        {"date before 2001", "<date>1999-01-02T03:04:05Z</date>", R"({"date":"1999-01-02T03:04:05Z"})"},
        {"data", "<data>AAEC</data>", R"({"data":"AAEC"})"},
        {"dictionary", "<dict><key>a</key><string>b</string><key>n</key><integer>1</integer></dict>",
         R"({"a":"b","n":1})"},
        {"nested list", "<array><array/></array>", "[[]]"},
        {"list with a number", "<array><string>a</string><integer>1</integer></array>", R"(["a",1])"},
        {"list of strings stays a list of strings", "<array><string>a</string><string>b</string></array>",
         "[\"a\" \"b\" ]"},
    };
    for (const auto& row : rows) {
        PMPrintSettings read;
        // The row's value follows the key "x", and "s.plist" is only the name to be used in
        // messages, since the text comes from memory.
        PMFileResult result = PMPrintSettingsFromXML(plistDict("<key>x</key>" + row.body + "\n"), "s.plist", &read);
        ASSERT_TRUE(result.ok) << row.name << ": " << result.message;
        EXPECT_EQ(jsonOf(read, "x"), row.json)
            << row.name << ": got " << jsonOf(read, "x") << ", expected " << row.json;

        // The second pass writes what was just read and reads it again. It is compared with the
        // same expected text, so a kind or digit lost by the writer shows here, although the first
        // pass succeeded.
        PMPrintSettings again;
        result = PMPrintSettingsFromXML(PMPrintSettingsToXML(read), "written", &again);
        ASSERT_TRUE(result.ok) << row.name << ": " << result.message;
        EXPECT_EQ(jsonOf(again, "x"), row.json)
            << row.name << ": written back, got " << jsonOf(again, "x") << ", expected " << row.json;
    }
}

// Two files another program's standard property-list writer made from one dictionary, as XML and as binary.
TEST(PrintSettingsFile, ReadsWhatAnotherWriterWroteAsXMLAndBinary) {
    // One table serves both files, which ties the XML and the binary reader to the same results.
    // Note the kinds: faxnum is a number here and so has no quotes, and 3.0 inside "Mixed" keeps
    // its decimal part to stay a real.
    const std::map<std::string, std::string> expected = {
        {"Blob", R"({"data":"AAFhYg=="})"},
        {"Collate", "true"},
        {"Copies", "2"},
        {"Created", R"({"date":"2026-12-24T09:30:15Z"})"},
        {"Duplex", "false"},
        {"Empty", "[]"},
        {"Largest", "9223372036854775807"},
        {"Media", R"({"Names":["a",2.5],"Tray":1})"},
        {"Mixed", R"([1,"two",3.0,true])"},
        {"Negative", "-5"},
        {"Scale", "0.1"},
        {"Tiny", "1e-10"},
        {"com.quorvel.print.PresetSettings.faxarray", "[\"0123\" \"(03)45,6\" ]"},
        {"com.quorvel.print.PresetSettings.faxnum", "12345"},
        {"com.quorvel.print.PrintSettings.namearray", "[\"Ann\" \"Bob\" ]"},
    };
    for (const char* file : {"OtherWriter.plist", "OtherWriterBinary.plist"}) {
        const std::string path = std::string(SF_TEST_SOURCE_DIR) + "/tests/fixtures/" + file;
        PMPrintSettings read;
        PMFileResult result = PMPrintSettingsReadFile(path, &read);
        ASSERT_TRUE(result.ok) << file << ": " << result.message;
        // Calling front() on the list is fine here, because the streamed part of a gtest assertion
        // is evaluated only when the assertion fails, which for this one means that the list has
        // an entry.
        EXPECT_TRUE(result.warnings.empty()) << file << ": " << result.warnings.front();
        ASSERT_EQ(read->values().size(), expected.size()) << file;
        for (const auto& [key, json] : expected)
            EXPECT_EQ(jsonOf(read, key), json)
                << file << " key " << key << ": got " << jsonOf(read, key) << ", expected " << json;

        TempDir dir;
        ASSERT_TRUE(PMPrintSettingsWriteFile(read, dir.path("out.plist")).ok) << file;
        // The writer has one output form: settings read from the binary file are written as XML
        // too.
        EXPECT_NE(fileText(dir.path("out.plist")).find("<?xml"), std::string::npos) << file << ": not written as XML";
        PMPrintSettings again;
        ASSERT_TRUE(PMPrintSettingsReadFile(dir.path("out.plist"), &again).ok) << file;
        for (const auto& [key, json] : expected)
            EXPECT_EQ(jsonOf(again, key), json) << file << " written back, key " << key;
    }
}

TEST(PrintSettingsFile, RefusesABrokenBinaryList) {
    TempDir dir;
    // The first 100 bytes keep the leading mark that tells a binary list from XML, but the trailer
    // at the end of the file, which says where the objects are, is cut off. The file is thus
    // recognised as binary and then refused as broken.
    dir.write("cut.plist",
              fileText(std::string(SF_TEST_SOURCE_DIR) + "/tests/fixtures/OtherWriterBinary.plist").substr(0, 100));
    // Starts non-null so that the check below proves the failed read emptied it.
    PMPrintSettings read = std::make_shared<PMPrintSettingsObject>();
    PMFileResult result = PMPrintSettingsReadFile(dir.path("cut.plist"), &read);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(read);
    EXPECT_EQ(result.message, dir.path("cut.plist") + ": not a valid binary property list");
}

/// The binary property list of `root` with each "~~~" of its texts made NUL characters (in the UTF-16 form the
/// writer uses for a text beyond ASCII, and in the ASCII form): a binary list can carry NUL characters, which no C
/// string handed to libplist can.
std::string binaryWithNuls(plist_t root) {
    // Takes over `root` and frees it, with everything it holds. A caller must not use or free the
    // tree afterwards, and needs a new one for each call.
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string out(bytes ? bytes : "", bytes ? length : 0);
    plist_to_bin_free(bytes);
    plist_free(root);
    // Each match is replaced by as many NULs as it has bytes. The lengths and offsets stored
    // elsewhere in the binary list therefore stay right, and only the characters change. The loop
    // ends because a replaced stretch no longer holds a "~" to match.
    const auto replaceAll = [&out](const std::string& from) {
        for (std::size_t at = out.find(from); at != std::string::npos; at = out.find(from, at))
            out.replace(at, from.size(), std::string(from.size(), '\0'));
    };
    // In big-endian UTF-16 each "~" is a zero byte followed by the character, so three of them are
    // six bytes. The length is passed explicitly because a string made from the bare literal would
    // end at its first zero byte.
    replaceAll(std::string("\0~\0~\0~", 6));
    replaceAll("~~~");
    return out;
}

// libplist stops the process when it is asked for a key that holds a NUL; such a file is refused, however deep the
// key, while a NUL in a value is read as before.
TEST(PrintSettingsFile, RefusesABinaryListWhoseKeyHoldsANul) {
    struct Row {
        const char* name;
        std::function<plist_t()> make;
        bool ok;
    };
    const Row rows[] = {
        {"a key of the settings (UTF-16)",
         [] {
             plist_t d = plist_new_dict();
             plist_dict_set_item(d, "com.example.\u00fc~~~b", plist_new_string("x"));
             return d;
         },
         false},
        {"a key inside a value",
         [] {
             // A dictionary takes ownership of a node that is set into it, so `inner` is not freed
             // here. It goes when the outer dictionary is freed.
             plist_t inner = plist_new_dict();
             plist_dict_set_item(inner, "\u00fc~~~j", plist_new_string("v"));
             plist_t d = plist_new_dict();
             plist_dict_set_item(d, "com.example.outer", inner);
             return d;
         },
         false},
        {"a value only",
         [] {
             plist_t d = plist_new_dict();
             plist_dict_set_item(d, "com.example.a", plist_new_string("\u00fcx~~~y"));
             return d;
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.write("nul.plist", binaryWithNuls(row.make()));
        PMPrintSettings read;
        PMFileResult result = PMPrintSettingsReadFile(dir.path("nul.plist"), &read);
        EXPECT_EQ(result.ok, row.ok) << result.message;
        if (!row.ok) {
            // The whole message is compared. It names the file but not the key, and it is the same
            // for a key of the settings and for a key deep inside a value.
            EXPECT_EQ(result.message, dir.path("nul.plist") + ": a key holds a NUL character");
        }
    }
}

/// The bytes of string literal `text`, the NUL characters written into it included.
template <std::size_t N>
std::string withNul(const char (&text)[N]) {
    // N counts the NUL that the compiler adds at the end of a literal, hence N - 1. Building the
    // string from the pointer alone would stop at the first NUL inside the text.
    return std::string(text, N - 1);
}

// libplist copies a text as a C string, so a value kept as it was read (one that is not a text or a list of
// texts) whose keys or texts hold a NUL came out shorter than its length said, and writing or showing it read past
// the copy's end (found by fuzz_restore). Such a file is refused; a NUL in a text or a list of texts, which the
// settings hold themselves, is read as before (and refused when the settings are written).
TEST(PrintSettingsFile, RefusesAFileWhoseValueHoldsANulInside) {
    struct Row {
        const char* name;
        std::string bytes;
        bool ok;
    };
    // `fill` adds entries to a new dictionary, which binaryWithNuls() then encodes and frees. The
    // lambdas in the rows must therefore not keep or free the nodes they create.
    const auto binary = [](std::function<void(plist_t)> fill) {
        plist_t d = plist_new_dict();
        fill(d);
        return binaryWithNuls(d);
    };
    // The refused rows have the NUL inside a nested value, one that the settings keep in the form
    // it was read. The list holding only texts is accepted with its NUL, and the last row shows
    // that a nested dictionary as such is no reason to refuse.
    const Row rows[] = {
        {"XML: a key inside a list", withNul("<dict><key>m</key><array><key>\0p</key><array/></array></dict>"), false},
        {"XML: a text inside a dictionary",
         withNul("<dict><key>m</key><dict><key>k</key><string>a\0b</string></dict></dict>"), false},
        {"binary: a text in a dictionary", binary([](plist_t d) {
             plist_t inner = plist_new_dict();
             plist_dict_set_item(inner, "k", plist_new_string("\u00fcx~~~y"));
             plist_dict_set_item(d, "m", inner);
         }),
         false},
        {"binary: a list of texts", binary([](plist_t d) {
             plist_t list = plist_new_array();
             plist_array_append_item(list, plist_new_string("a~~~b"));
             plist_dict_set_item(d, "m", list);
         }),
         true},
        {"binary: a dictionary without a NUL", binary([](plist_t d) {
             plist_t inner = plist_new_dict();
             plist_dict_set_item(inner, "k", plist_new_string("v"));
             plist_dict_set_item(d, "m", inner);
         }),
         true},
    };
    for (const auto& row : rows) {
        TempDir dir;
        dir.write("nul.plist", row.bytes);
        PMPrintSettings read;
        PMFileResult result = PMPrintSettingsReadFile(dir.path("nul.plist"), &read);
        EXPECT_EQ(result.ok, row.ok) << row.name << ": got " << (result.ok ? "read" : result.message);
        if (!row.ok) {
            // The message names the settings key "m" under which the value is stored, not the
            // inner key or text where the NUL is.
            const std::string expected = dir.path("nul.plist") + ": the value of \"m\" holds a NUL character inside";
            EXPECT_EQ(result.message, expected) << row.name << ": got " << result.message << ", expected " << expected;
        }
    }
}

// `warnings` is the complete list expected, in order. An empty one means that reading must not
// warn at all.
struct RepeatRow {
    const char* name;
    std::string body;
    std::string kept;  ///< the value of "a" that is read
    std::vector<std::string> warnings;
};

TEST(PrintSettingsFile, ARepeatedKeyKeepsTheLastValueAndSaysSo) {
    const RepeatRow rows[] = {
        {"given twice",
         "<key>a</key><string>1</string>\n<key>b</key><string>x</string>\n<key>a</key><string>2</string>\n",
         "\"2\"",
         {"s.plist:6: key \"a\" is given again; the last value is kept"}},
        {"spelled with a reference",
         "<key>a</key><string>1</string>\n<key>&#97;</key><string>3</string>\n",
         "\"3\"",
         {"s.plist:5: key \"a\" is given again; the last value is kept"}},
        {"in a nested dictionary",
         "<key>a</key><dict><key>k</key><true/><key>k</key><false/></dict>\n",
         R"({"k":false})",
         {"s.plist:4: key \"k\" is given again in a dictionary under \"a\"; the last value is kept"}},
        {"same name in two dictionaries is no repeat",
         "<key>a</key><string>1</string>\n<key>d</key><dict><key>a</key><string>2</string></dict>\n",
         "\"1\"",
         {}},
        {"an escape in the name is shown escaped",
         "<key>a</key><string>1</string>\n<key>\xc2\x9b</key><string>1</string><key>\xc2\x9b</key><string>2</string>\n",
         "\"1\"",
         {"s.plist:5: key \"\\u009b\" is given again; the last value is kept"}},
    };
    for (const auto& row : rows) {
        PMPrintSettings read;
        PMFileResult result = PMPrintSettingsFromXML(plistDict(row.body), "s.plist", &read);
        ASSERT_TRUE(result.ok) << row.name << ": " << result.message;
        EXPECT_EQ(jsonOf(read, "a"), row.kept)
            << row.name << ": got " << jsonOf(read, "a") << ", expected " << row.kept;
        // A repeat is not an error: the read succeeds, and the warning is the only trace of the
        // value that was dropped.
        EXPECT_EQ(result.warnings, row.warnings)
            << row.name << ": got " << (result.warnings.empty() ? "none" : result.warnings.front());
    }
}

// `key` and `value` are stored beside a harmless entry. `named` is what follows the path at the
// start of the message, so an empty one marks a row that must be written and read back.
struct UnwritableRow {
    const char* name;
    std::string key;
    PMValue value;
    std::string named;  ///< what the message names; "" when the value is written
};

TEST(PrintSettingsFile, WritesOnlyWhatXMLCarriesAndReadsItBackTheSame) {
    PMPrintSettings nested;
    // The reader accepts the reference &#1; in a key and yields U+0001, a character that XML 1.0
    // does not allow. Reading is thus how the test gets a nested dictionary the writer has to
    // refuse. The last row takes this value from `nested`.
    ASSERT_TRUE(PMPrintSettingsFromXML(plistDict("<key>d</key><dict><key>in&#1;ner</key><string>v</string></dict>\n"),
                                       "nested", &nested)
                    .ok);
    // An XML reader turns a bare carriage return into a line feed, so the first row passes only if
    // the writer spells it in another way. Two details of the literals matter: the text with a NUL
    // needs its length given, and "form\x0c" is split from "feed" because f, e and d are hex
    // digits that would join the escape.
    const UnwritableRow rows[] = {
        {"tab, line feed and carriage return", "k", std::string("a\tb\nc\rd\r\n"), ""},
        {"C1 and DEL are XML characters", "k", std::string("a\xc2\x85\x7f"), ""},
        {"markup characters", "k", std::string("<&>]]>"), ""},
        {"escape", "k", std::string("title\x1b]0;x\x07"), "the value of \"k\""},
        {"NUL", "k", std::string("a\0b", 3), "the value of \"k\" holds a NUL"},
        {"U+FFFF", "k", std::string("\xef\xbf\xbf"), "the value of \"k\""},
        {"invalid UTF-8", "k", std::string("\xff"), "the value of \"k\""},
        {"overlong UTF-8", "k", std::string("\xc0\xaf"), "the value of \"k\""},
        {"in a list", "k",
         std::vector<std::string>{"ok",
                                  "form\x0c"
                                  "feed"},
         "the value of \"k\""},
        {"in the key", "bad\x01key", std::string("v"), "the key \"bad\\x01key\""},
        {"in a nested key", "d", nested->values().at("d"), "the key \"d/in\\x01ner\""},
    };
    for (const auto& row : rows) {
        TempDir dir;
        auto settings = std::make_shared<PMPrintSettingsObject>();
        // A valid entry goes with the one under test, so a refusal has to cover the whole file and
        // not just leave out the entry that cannot be written.
        settings->setValue("before", std::string("kept"), false);
        settings->setValue(row.key, row.value, false);
        const std::string path = dir.path("out.plist");
        PMFileResult result = PMPrintSettingsWriteFile(settings, path);
        if (row.named.empty()) {
            ASSERT_TRUE(result.ok) << row.name << ": " << result.message;
            PMPrintSettings read;
            ASSERT_TRUE(PMPrintSettingsReadFile(path, &read).ok) << row.name;
            EXPECT_EQ(jsonOf(read, row.key), describe(row.value))
                << row.name << ": got " << jsonOf(read, row.key) << ", expected " << describe(row.value);
        } else {
            EXPECT_FALSE(result.ok) << row.name << ": written";
            // The folder was new, so the path must still be free: the refusal may not leave even
            // an empty or partial file under the final name.
            EXPECT_FALSE(fs::exists(path)) << row.name << ": a file was written";
            EXPECT_EQ(result.message.rfind(path + ": " + row.named, 0), 0u)
                << row.name << ": got \"" << result.message << "\", expected it to begin with \"" << path << ": "
                << row.named << "\"";
        }
    }
}

TEST(PrintSettingsFile, RefusesHostileNestingWithoutCrashing) {
    // The elements are properly closed, so depth is the only thing wrong with the text. A reader
    // that called itself once per level without a limit would run out of stack at 200000 levels.
    std::string deep;
    for (int level = 0; level < 200000; ++level) deep += "<array>";
    for (int level = 0; level < 200000; ++level) deep += "</array>";
    PMPrintSettings out = std::make_shared<PMPrintSettingsObject>();
    PMFileResult result = PMPrintSettingsFromXML(plistDict("<key>a</key>" + deep), "deep.plist", &out);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(out);
    // The text is compared only up to "nested more than", which leaves the limit itself to the
    // test that checks the exact depth.
    EXPECT_NE(result.message.find("deep.plist: not a valid XML property list (nested more than"), std::string::npos)
        << result.message;
}

/// A binary property list written byte by byte, so that shapes no writer makes (a graph far deeper than a stack
/// holds, entries shared again and again, an entry inside itself) can be built: each object is its encoded bytes,
/// references are four bytes wide.
class BinaryList {
public:
    /// Adds an object and answers its index.
    std::uint32_t add(std::string bytes) {
        // Nothing is checked or shared: equal bytes added twice become two objects. To share an
        // object, use the index returned here in more than one list.
        objects_.push_back(std::move(bytes));
        return static_cast<std::uint32_t>(objects_.size() - 1);
    }
    // The length in the marker counts bytes, and this kind of object holds ASCII only, so the text
    // must not go beyond ASCII.
    std::uint32_t text(const std::string& ascii) { return add(marker(0x50, ascii.size()) + ascii); }
    std::uint32_t array(const std::vector<std::uint32_t>& items) {
        return add(marker(0xA0, items.size()) + refs(items));
    }
    std::uint32_t dict(const std::vector<std::uint32_t>& keys, const std::vector<std::uint32_t>& values) {
        // All key references come first, then all value references. One count covers both, taken
        // from `keys`, so the two lists must have the same length.
        return add(marker(0xD0, keys.size()) + refs(keys) + refs(values));
    }
    /// Makes object `index` (added as a placeholder) an array of `items`.
    void setArray(std::uint32_t index, const std::vector<std::uint32_t>& items) {
        // An array that holds itself needs its own index, which is known only after it has been
        // added. Hence the two steps: add("") reserves the index, and this call fills in the
        // bytes. It has to happen before bytes(), which measures where each object starts.
        objects_[index] = marker(0xA0, items.size()) + refs(items);
    }
    /// The file's bytes, with `root` as its top object.
    std::string bytes(std::uint32_t root) const {
        // Lays the file out as header, objects, offset table and trailer. The header is 8 bytes
        // long, so the first object starts at offset 8.
        std::string out = "bplist00";
        std::vector<std::uint32_t> offsets;
        for (const std::string& object : objects_) {
            offsets.push_back(static_cast<std::uint32_t>(out.size()));
            out += object;
        }
        // Taken before the offsets are appended, because the trailer has to say where the table
        // begins.
        const std::uint64_t table = out.size();
        for (std::uint32_t offset : offsets) out += be(offset, 4);
        // The trailer has 32 bytes: six zeros, the width of an offset, the width of a reference,
        // and three 8-byte numbers for the object count, the top object and the table's place.
        // Both widths are 4 and must agree with the 4 passed to be() above and in refs().
        out += std::string(6, '\0') + '\4' + '\4';
        return out + be(objects_.size(), 8) + be(root, 8) + be(table, 8);
    }

private:
    static std::string be(std::uint64_t value, int width) {
        std::string out;
        // Writes the highest byte first, as the format requires: be(0x0102, 4) gives the bytes 00
        // 00 01 02.
        for (int k = width - 1; k >= 0; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
        return out;
    }
    static std::string marker(unsigned kind, std::size_t count) {
        // The upper half of the marker byte holds the kind and the lower half the count, so a list
        // of 2 starts with A2. Counts from 15 on do not fit: the lower half becomes F and the
        // count follows as a 4-byte integer, whose own marker is 12. A dictionary of 40 entries
        // starts with DF 12 00 00 00 28.
        if (count < 15) return std::string(1, static_cast<char>(kind | count));
        return std::string(1, static_cast<char>(kind | 0x0F)) + '\x12' + be(count, 4);
    }
    static std::string refs(const std::vector<std::uint32_t>& items) {
        std::string out;
        for (std::uint32_t item : items) out += be(item, 4);
        return out;
    }
    // An object's position here is its reference number in the file, so entries may be appended or
    // overwritten but never removed or reordered.
    std::vector<std::string> objects_;
};

/// A settings dictionary {"a": [[...["x"]...]]} with `lists` lists around the text, in binary.
std::string binaryNested(int lists) {
    // Built from the inside out, without recursion, so 100000 levels cost the test no stack. For
    // two lists the objects are 0 "a", 1 "x", 2 a list of 1, 3 a list of 2, and 4 the dictionary,
    // which becomes the top object.
    BinaryList list;
    const std::uint32_t key = list.text("a");
    std::uint32_t inner = list.text("x");
    for (int k = 0; k < lists; ++k) inner = list.array({inner});
    return list.bytes(list.dict({key}, {inner}));
}

/// The same dictionary as binaryNested(), in XML.
std::string xmlNested(int lists) {
    std::string open, close;
    for (int k = 0; k < lists; ++k) open += "<array>", close += "</array>";
    return plistDict("<key>a</key>" + open + "<string>x</string>" + close);
}

// libplist recurses once per level and frees the same way, and builds an entry once for each reference to it:
// a binary list is held to the depth an XML one is, and to no more values than it has bytes, before libplist
// builds anything. The XML form of the same dictionary is given the same answer.
TEST(PrintSettingsFile, RefusesHostileBinaryShapesBeforeParsing) {
    // The XML form nests <plist>, <dict>, the lists and <string>: 125 lists make the 128 levels taken.
    constexpr int kDeepestTaken = 125;
    // Each level names the level below twice, so the values double while the file grows by only 13
    // bytes: 9 for the list and 4 for its offset. At 30 levels, 455 bytes stand for more than two
    // thousand million values.
    const auto shared = [](int levels) {
        BinaryList list;
        const std::uint32_t key = list.text("a");
        std::uint32_t inner = list.text("x");
        for (int k = 0; k < levels; ++k) inner = list.array({inner, inner});
        return list.bytes(list.dict({key}, {inner}));
    };
    const auto selfHolding = [] {
        BinaryList list;
        const std::uint32_t key = list.text("a");
        // The empty object is only a placeholder that yields an index. setArray() replaces it
        // before bytes() is called.
        const std::uint32_t loop = list.add("");
        list.setArray(loop, {loop});
        return list.bytes(list.dict({key}, {loop}));
    };
    // A list of `lists` lists first met near the top, then met again `deeper` lists further down.
    const auto sharedDeeper = [](int lists, int deeper) {
        BinaryList list;
        const std::uint32_t key = list.text("a");
        std::uint32_t deep = list.text("x");
        for (int k = 0; k < lists; ++k) deep = list.array({deep});
        std::uint32_t again = deep;
        for (int k = 0; k < deeper; ++k) again = list.array({again});
        // `deep` comes first, so it is met at a small depth before it is met again through
        // `again`. A check that remembered only that an object had been visited would miss the
        // greater depth. With (100, 30) the longer path has 1 + 30 + 100 = 131 lists, over the 125
        // allowed, and with (100, 20) it has 121.
        return list.bytes(list.dict({key}, {list.array({deep, again})}));
    };
    const auto sharedTexts = [] {
        BinaryList list;
        const std::uint32_t value = list.text("same");
        // The first key is "a" because the loop below looks for that key in every list that is
        // read. The 40 entries share one text, yet the 81 values they make are far fewer than the
        // file's bytes, so sharing as such is accepted.
        std::vector<std::uint32_t> keys = {list.text("a")};
        for (int k = 1; k < 40; ++k) keys.push_back(list.text("k" + std::to_string(k)));
        return list.bytes(list.dict(keys, std::vector<std::uint32_t>(keys.size(), value)));
    };
    struct Row {
        const char* name;
        std::string binary;
        std::string xml;      // the same dictionary in XML; empty when it has no XML form
        const char* refused;  // the reason in the message; nullptr when the list is read
    };
    const std::vector<Row> rows = {
        {"nested as deep as an XML list may", binaryNested(kDeepestTaken), xmlNested(kDeepestTaken), nullptr},
        {"one level deeper", binaryNested(kDeepestTaken + 1), xmlNested(kDeepestTaken + 1),
         "nested more than 128 levels deep"},
        {"deeper than libplist's stack holds", binaryNested(100000), "", "nested more than 128 levels deep"},
        {"a list shared by both items of its parent, 30 times over", shared(30), "",
         "its shared entries make more values than the file has bytes"},
        // shared(6) expands to 129 values in 143 bytes, shared(7) to 257 in 156.
        {"a list shared 6 times over, fewer values than bytes", shared(6), "", nullptr},
        {"a list shared 7 times over, more values than bytes but not twice as many", shared(7), "",
         "its shared entries make more values than the file has bytes"},
        {"a deep list met again deeper than an XML list may nest", sharedDeeper(100, 30), "",
         "nested more than 128 levels deep"},
        {"a deep list met again as deep as an XML list may nest", sharedDeeper(100, 20), "", nullptr},
        {"a list holding itself", selfHolding(), "", "an entry holds itself"},
        {"one text shared by every key", sharedTexts(), "", nullptr},
    };
    for (const Row& row : rows) {
        // The same checks run on both forms, which is how the test holds them to one limit and one
        // wording of the reason.
        for (const std::string* text : {&row.binary, &row.xml}) {
            if (text->empty()) continue;
            // Compares addresses and not contents: `text` points at one of the two members of the
            // row.
            const char* form = text == &row.binary ? "binary" : "XML";
            PMPrintSettings read = std::make_shared<PMPrintSettingsObject>();
            // Despite its name the function takes the binary form too, and the messages checked
            // below show that it tells the two forms apart by their content.
            PMFileResult result = PMPrintSettingsFromXML(*text, "s.plist", &read);
            if (!row.refused) {
                EXPECT_TRUE(result.ok) << row.name << " (" << form << "): " << result.message;
                EXPECT_TRUE(read && read->values().count("a") == 1) << row.name << " (" << form << "): nothing read";
                // The checks after this point are for refused lists only, and they append
                // row.refused to a string, which must not be done with a null pointer.
                continue;
            }
            EXPECT_FALSE(result.ok) << row.name << " (" << form << "): read";
            EXPECT_FALSE(read) << row.name << " (" << form << "): settings kept";
            const std::string expected =
                std::string("s.plist: not a valid ") + form + " property list (" + row.refused + ")";
            EXPECT_EQ(result.message, expected) << row.name;
        }
    }
}

TEST(PrintSettingsValues, LockedKeyRefusesLaterWrites) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    ASSERT_EQ(PMPrintSettingsSetValue(settings, "locked", PMValue(std::string("first")), true), noErr);
    EXPECT_EQ(PMPrintSettingsSetValue(settings, "locked", PMValue(std::string("second")), false), kPMValueLocked);
    // Asking for a lock does not help either: once a key is locked, its value stays whatever the
    // last argument of a later call says.
    EXPECT_EQ(PMPrintSettingsSetValue(settings, "locked", PMValue(std::string("third")), true), kPMValueLocked);
    ASSERT_EQ(PMPrintSettingsSetValue(settings, "open", PMValue(std::string("first")), false), noErr);
    // The replacement is a list where a text was stored, so a key is not bound to the kind of its
    // first value.
    EXPECT_EQ(PMPrintSettingsSetValue(settings, "open", PMValue(std::vector<std::string>{"a"}), false), noErr);

    std::optional<PMValue> value;
    ASSERT_EQ(PMPrintSettingsGetValue(settings, "locked", &value), noErr);
    EXPECT_EQ(value, PMValue(std::string("first"))) << "got " << (value ? describe(*value) : "nothing");
    ASSERT_EQ(PMPrintSettingsGetValue(settings, "open", &value), noErr);
    EXPECT_EQ(value, PMValue(std::vector<std::string>{"a"})) << "an unlocked key is replaced";
}

TEST(PrintSettingsValues, RemovalTakesAnUnlockedKeyAwayAndNothingElse) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    settings->setValue("open", std::string("x"), false);
    settings->setValue("locked", std::string("y"), true);
    settings->setValue("other", std::string("z"), false);
    EXPECT_EQ(PMPrintSettingsRemoveValue(settings, "open"), noErr);
    // Removing a key that is not there counts as success, since the wanted state is already
    // reached. Only a locked key, an empty key or absent settings give an error.
    EXPECT_EQ(PMPrintSettingsRemoveValue(settings, "never stored"), noErr);
    EXPECT_EQ(PMPrintSettingsRemoveValue(settings, "locked"), kPMValueLocked);
    EXPECT_EQ(PMPrintSettingsRemoveValue(settings, ""), kPMInvalidParameter);
    EXPECT_EQ(PMPrintSettingsRemoveValue(nullptr, "other"), kPMInvalidParameter);
    std::vector<std::string> keys;
    for (const auto& entry : settings->values()) keys.push_back(entry.first);
    // The complete list of keys is compared, so this also shows that the refused calls above took
    // nothing away.
    EXPECT_EQ(keys, (std::vector<std::string>{"locked", "other"}));
}

TEST(PrintSettingsValues, BadArgumentsChangeNothing) {
    auto settings = std::make_shared<PMPrintSettingsObject>();
    settings->setValue("key", std::string("kept"), false);
    // An absent value is an invalid argument and not a way to remove the key. The checks below
    // confirm that the stored value is still there.
    EXPECT_EQ(PMPrintSettingsSetValue(settings, "key", std::nullopt, false), kPMInvalidParameter);
    EXPECT_EQ(PMPrintSettingsSetValue(settings, "", PMValue(std::string("x")), false), kPMInvalidParameter);
    EXPECT_EQ(PMPrintSettingsSetValue(nullptr, "key", PMValue(std::string("x")), false), kPMInvalidParameter);
    EXPECT_EQ(settings->values().size(), 1u);
    EXPECT_EQ(settings->values().at("key"), PMValue(std::string("kept")));

    struct Row {
        const char* name;
        PMPrintSettings settings;
        std::string key;
        OSStatus expected;
    };
    // A key that is merely not stored has its own code, so a caller can tell it from a wrong call,
    // such as an empty key or absent settings.
    const Row rows[] = {
        {"missing key", settings, "other", kPMKeyNotFound},
        {"empty key", settings, "", kPMInvalidParameter},
        {"absent settings", nullptr, "key", kPMInvalidParameter},
    };
    for (const auto& row : rows) {
        // Filled beforehand so that the test can see each failing call clear it. A caller then
        // never takes an old value for the answer.
        std::optional<PMValue> value = PMValue(std::string("stale"));
        EXPECT_EQ(PMPrintSettingsGetValue(row.settings, row.key, &value), row.expected) << row.name;
        EXPECT_FALSE(value) << row.name << ": the out-parameter was not reset";
    }
    EXPECT_EQ(PMPrintSettingsGetValue(settings, "key", nullptr), kPMInvalidParameter);
}

// ---- page format ----

TEST(PageFormatPaper, SizeAndNameWithAbsentInputs) {
    auto named = std::make_shared<PMPaperObject>(595.0, 842.0, std::string("A4"));
    auto unnamed = std::make_shared<PMPaperObject>(612.0, 792.0, std::nullopt);
    auto format = std::make_shared<PMPageFormatObject>(named);

    // Starts with the other paper, so the comparison after the call shows that the variable really
    // was set to the paper of the format.
    PMPaper paper = unnamed;
    ASSERT_EQ(PMGetPageFormatPaper(format, &paper), noErr);
    EXPECT_EQ(paper, named);
    EXPECT_EQ(PMGetPageFormatPaper(nullptr, &paper), kPMInvalidParameter);
    EXPECT_FALSE(paper) << "an absent format must not leave a paper behind";
    EXPECT_EQ(PMGetPageFormatPaper(format, nullptr), kPMInvalidParameter);

    double width = 0, height = 0;
    EXPECT_EQ(PMPaperGetWidth(named, &width), noErr);
    EXPECT_EQ(PMPaperGetHeight(named, &height), noErr);
    EXPECT_EQ(width, 595.0);
    EXPECT_EQ(height, 842.0);
    std::string name = "stale";
    EXPECT_EQ(PMPaperGetPPDPaperName(named, &name), noErr);
    EXPECT_EQ(name, "A4");
    // A paper without a name is a valid paper, so the answer is that the name was not found. An
    // absent paper, in the next call, is an invalid argument.
    EXPECT_EQ(PMPaperGetPPDPaperName(unnamed, &name), kPMKeyNotFound);
    EXPECT_EQ(PMPaperGetPPDPaperName(nullptr, &name), kPMInvalidParameter);
    EXPECT_EQ(PMPaperGetWidth(nullptr, &width), kPMInvalidParameter);
    EXPECT_EQ(PMPaperGetHeight(nullptr, &height), kPMInvalidParameter);
}

// ---- keyed archives ----

/// A record with a required and an optional field; refuses an archive without the required one.
class ArchivedPair : public NSObject, public NSCoding {
public:
    // The name has to be the one registered in SetUp(). It also appears in the archive, where the
    // tests on malformed data look for it.
    std::string className() const override { return "TestArchivedPair"; }
    void encodeWithCoder(NSCoder& coder) const override {
        coder.encodeObject(first, "first");
        // An absent `second` is handed over as it is. The coder stores nothing for it, and
        // decoding later finds no key and gives an absent value again.
        coder.encodeObject(second, "second");
    }
    bool initWithCoder(const NSCoder& coder) override {
        // The required field is checked before any member is set, so a refused archive leaves the
        // object as it was made. An empty text counts as present; only a missing key is refused.
        auto decoded = coder.decodeObjectForKey("first");
        if (!decoded) return false;
        first = *decoded;
        second = coder.decodeObjectForKey("second");
        return true;
    }
    std::string first;
    std::optional<std::string> second;
};

/// A registered class that does not adopt the archiving protocol.
class NotCoding : public NSObject {
public:
    std::string className() const override { return "TestNotCoding"; }
};

class KeyedArchive : public ::testing::Test {
protected:
    void SetUp() override {
        // An archive names its class as text, and the registered function is what turns that name
        // into a new object. The registration outlives the test object, so TearDown() takes both
        // names out again.
        NSRegisterClass("TestArchivedPair", [] { return std::make_shared<ArchivedPair>(); });
        NSRegisterClass("TestNotCoding", [] { return std::make_shared<NotCoding>(); });
    }
    void TearDown() override {
        NSUnregisterClass("TestArchivedPair");
        NSUnregisterClass("TestNotCoding");
    }
    static std::shared_ptr<ArchivedPair> pair(std::string first, std::optional<std::string> second) {
        auto made = std::make_shared<ArchivedPair>();
        made->first = std::move(first);
        made->second = std::move(second);
        return made;
    }
};

TEST_F(KeyedArchive, RoundTrip) {
    struct Row {
        std::string first;
        std::optional<std::string> second;
    };
    // The last two rows tell an empty second text from an absent one, which must not become the
    // same thing in the archive. The last row also has an empty required text, which has to be
    // accepted.
    const Row rows[] = {
        {"Taro \xE5\xB1\xB1\xE7\x94\xB0", std::string("03-1234-5678")},
        {"<&> \"quoted\" ]]>", std::string("")},
        {"", std::nullopt},
    };
    for (const auto& row : rows) {
        const std::string data = NSKeyedArchiver::archivedDataWithRootObject(pair(row.first, row.second));
        ASSERT_FALSE(data.empty()) << row.first;
        auto back = as<ArchivedPair>(NSKeyedUnarchiver::unarchiveObjectWithData(data));
        ASSERT_TRUE(back) << "row " << row.first << " did not come back";
        EXPECT_EQ(back->first, row.first);
        EXPECT_EQ(back->second, row.second) << "row " << row.first << ": got " << back->second.value_or("(nothing)");
    }
}

TEST_F(KeyedArchive, EncodingNothingStoresNothing) {
    NSCoder coder;
    coder.encodeObject(std::string("value"), "key");
    // Encoding an absent value under a key already in use takes the earlier value away, so the
    // coder never keeps a stale one.
    coder.encodeObject(std::nullopt, "key");
    coder.encodeObject(std::nullopt, "other");
    EXPECT_FALSE(coder.decodeObjectForKey("key"));
    EXPECT_FALSE(coder.decodeObjectForKey("other"));
    EXPECT_TRUE(coder.values().empty());
}

TEST_F(KeyedArchive, OnlyCodingObjectsAreArchived) {
    // A null object and an object that cannot be archived both give empty data. The last check
    // closes the circle: empty data gives no object.
    EXPECT_EQ(NSKeyedArchiver::archivedDataWithRootObject(nullptr), "");
    EXPECT_EQ(NSKeyedArchiver::archivedDataWithRootObject(std::make_shared<NotCoding>()), "");
    EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(""));
}

TEST_F(KeyedArchive, MalformedDataGivesNoObject) {
    const std::string valid = NSKeyedArchiver::archivedDataWithRootObject(pair("one", std::string("two")));
    // The unedited archive must be readable first. Otherwise every edit below would seem to be
    // refused while the cause lay elsewhere.
    ASSERT_TRUE(as<ArchivedPair>(NSKeyedUnarchiver::unarchiveObjectWithData(valid))) << valid;

    struct Edit {
        const char* name;
        std::string from;
        std::string to;
    };
    const Edit edits[] = {
        {"other archiver", kNSKeyedArchiverDefaultName, "OtherArchiver"},
        {"other version", "<integer>1</integer>", "<integer>2</integer>"},
        {"version as text", "<integer>1</integer>", "<string>1</string>"},
        {"unknown class", "TestArchivedPair", "TestNoSuchClass"},
        {"class that does not code", "TestArchivedPair", "TestNotCoding"},
        {"empty class", "TestArchivedPair", ""},
        {"value not a string", "<string>one</string>", "<integer>5</integer>"},
        {"value a list", "<string>one</string>", "<array><string>one</string></array>"},
        {"required key missing", "<key>first</key>", "<key>other</key>"},
        {"no objects", "<key>$objects</key>", "<key>$things</key>"},
    };
    for (const auto& edit : edits) {
        std::string data = valid;
        std::size_t at = data.find(edit.from);
        // An edit whose text is not found would leave the archive valid or stop the test at
        // replace(), so a change in the archive's format is reported here with the missing text.
        // Only the first occurrence is replaced.
        ASSERT_NE(at, std::string::npos) << edit.name << ": the archive has no " << edit.from;
        data.replace(at, edit.from.size(), edit.to);
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(data)) << edit.name << " gave an object";
    }

    // The dictionaries are opened and never closed. The data must be refused without using up the
    // stack, whether the reader notices the depth or the missing end first.
    std::string deep = "<plist>";
    for (int level = 0; level < 100000; ++level) deep += "<dict><key>k</key>";
    const std::pair<const char*, std::string> raw[] = {
        {"empty", ""},
        {"not XML", "archive"},
        {"half an archive", valid.substr(0, valid.size() / 2)},
        {"root a list", "<plist><array><string>x</string></array></plist>"},
        {"bytes", std::string("\0\x01\xFF<plist><dict>\0</dict></plist>", 30)},
        {"hostile nesting", deep},
    };
    for (const auto& [name, data] : raw) {
        EXPECT_FALSE(NSKeyedUnarchiver::unarchiveObjectWithData(data)) << name << " gave an object";
    }
}

// ---- bundles ----

const char* const kBundleId = "com.example.sendfax.iotest";

// The entry with the empty msgid is the catalog's header, which gettext returns when it is asked
// for an empty text. The catalog also has a key with a leading blank and a translation with %
// signs, both of which have to come back untouched.
const char* const kGermanPo =
    "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
    "msgid \"Hello\"\nmsgstr \"Hallo\"\n\n"
    "msgid \"Greeting\"\nmsgstr \"Gr\xC3\xBC\xC3\x9F"
    "e\"\n\n"
    "msgid \" Printer\"\nmsgstr \" Drucker\"\n\n"
    "#, no-c-format\nmsgid \"Done 100%\"\nmsgstr \"Fertig 100% %s %d\"\n";
// The English text differs from its key on purpose, so a test can tell a hit in this catalog from
// the fallback to the key.
const char* const kEnglishPo =
    "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
    "msgid \"Hello\"\nmsgstr \"Hello (English)\"\n";

/// A bundle folder built in a temporary folder: Info.plist, German and English catalogs compiled with msgfmt.
class TestBundle {
public:
    explicit TestBundle(bool withCatalogs = true) {
        // The integer and the list are there for the test that only string values are kept. The
        // resource format is needed by the interface tests, because loading is refused when the
        // bundle names none.
        dir_.write("Test.plugin/Contents/Info.plist",
                   plistDict(std::string("<key>CFBundleIdentifier</key><string>") + kBundleId +
                             "</string>\n"
                             "<key>CFBundleExecutable</key><string>Test.so</string>\n"
                             "<key>NSPrincipalClass</key><string>TestPrincipal</string>\n"
                             "<key>InterfaceResourceFormat</key><string>sendfax-nib-1</string>\n"
                             "<key>CFBundleVersion</key><integer>3</integer>\n"
                             "<key>LSItems</key><array><string>x</string></array>\n"));
        // Without catalogs the constructor does not run msgfmt, so tests that need no translations
        // do not depend on that tool.
        if (withCatalogs) {
            compile("de", kGermanPo);
            compile("en", kEnglishPo);
        }
    }
    std::string path() const { return dir_.path("Test.plugin"); }
    void writeResource(const std::string& name, const std::string& text) const {
        dir_.write("Test.plugin/Contents/Resources/" + name, text);
    }
    std::shared_ptr<NSBundle> open() const {
        std::string error;
        auto bundle = NSBundle::bundleWithPath(path(), &error);
        // A function that returns a value cannot use the ASSERT macros, so a failure is only
        // recorded here and null is returned. Callers therefore check the pointer before they use
        // it.
        EXPECT_TRUE(bundle) << error;
        return bundle;
    }

private:
    void compile(const std::string& language, const char* po) const {
        const std::string source = dir_.path(language + ".po");
        dir_.write(language + ".po", po);
        // This is the layout gettext expects: a folder per language, then LC_MESSAGES, then a file
        // named after the text domain. The domain here is the bundle identifier.
        const std::string folder = "Test.plugin/Contents/Resources/locale/" + language + "/LC_MESSAGES";
        // msgfmt does not create the folder of its output file, so the folder has to exist before
        // the command runs.
        fs::create_directories(dir_.path(folder));
        const std::string command = "msgfmt -o '" + dir_.path(folder + "/" + kBundleId + ".mo") + "' '" + source + "'";
        // An ASSERT returns from the function it stands in and cannot be used in a constructor,
        // which is one reason for this step to be a function of its own.
        ASSERT_EQ(std::system(command.c_str()), 0) << "msgfmt failed: " << command;
    }

    TempDir dir_;
};

TEST(BundleOpen, ReadsTheInformationList) {
    TestBundle built(false);
    auto bundle = built.open();
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleIdentifier(), kBundleId);
    // The executable's bare name from the information list is placed under Contents/Linux. The
    // path is only put together here, as the test bundle contains no such file.
    EXPECT_EQ(bundle->executablePath(), built.path() + "/Contents/Linux/Test.so");
    EXPECT_EQ(bundle->principalClassName(), "TestPrincipal");
    EXPECT_EQ(bundle->resourcePath(), built.path() + "/Contents/Resources");
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("CFBundleVersion")) << "only string values are kept";
}

TEST(BundleOpen, RefusesWithTheFileNamed) {
    TempDir dir;
    // Writing a resource makes the bundle folder exist while its Info.plist does not, which
    // separates this case from the folder that is absent altogether.
    dir.write("NoInfo.plugin/Contents/Resources/x", "");
    dir.write("NoId.plugin/Contents/Info.plist", plistDict("<key>CFBundleName</key><string>x</string>\n"));
    dir.write("Broken.plugin/Contents/Info.plist", "<plist><dict><key>a</key></plist>");
    dir.write("File.plugin", "not a folder");
    struct Row {
        const char* folder;
        std::string expected;
    };
    const Row rows[] = {
        {"NoInfo.plugin", dir.path("NoInfo.plugin/Contents/Info.plist") + ": " + std::strerror(ENOENT)},
        {"NoId.plugin", dir.path("NoId.plugin/Contents/Info.plist") + ": no CFBundleIdentifier"},
        {"Broken.plugin", dir.path("Broken.plugin/Contents/Info.plist") + ":1: not a valid XML property list"},
        {"Absent.plugin", dir.path("Absent.plugin") + ": " + std::strerror(ENOENT)},
        {"File.plugin", dir.path("File.plugin") + ": not a folder"},
    };
    for (const auto& row : rows) {
        std::string error;
        EXPECT_FALSE(NSBundle::bundleWithPath(dir.path(row.folder), &error)) << row.folder;
        // Only the beginning is compared, because the parser's detailed reason may follow the part
        // given in the row.
        EXPECT_EQ(error.rfind(row.expected, 0), 0u)
            << row.folder << ": got \"" << error << "\", expected \"" << row.expected << "\"";
    }
    EXPECT_FALSE(NSBundle::bundleWithPath(dir.path("NoInfo.plugin"))) << "no error out-parameter is fine";
}

/// Sets the language variables for one test and puts the process's back afterwards.
class LocalizedStrings : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // A variable that is unset is kept apart from one that is empty, so that each can be
            // put back exactly. The value is copied at once, as later changes to the environment
            // may invalidate the pointer that getenv() returned.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        // The first restore lets the locale be set up from the process's own variables. The second
        // puts them back once more, so the values that remain are the saved ones whatever the
        // set-up did to them.
        restore();
        NSBundleSetUpLocale();
        restore();
    }
    /// Sets the variables (nothing: unset) and sets the locale up as a host does at start.
    void useLanguage(std::optional<std::string> language, std::optional<std::string> lang = "C.UTF-8",
                     std::optional<std::string> all = std::nullopt) {
        set("LANGUAGE", language);
        set("LC_ALL", all);
        set("LC_MESSAGES", std::nullopt);
        set("LANG", lang);
        // Has to come after the variables are set, since the set-up works from them. LC_MESSAGES
        // is always unset, because it ranks above LANG and a value from the surrounding process
        // would change the result.
        NSBundleSetUpLocale();
    }
    std::string text(const std::string& key, const std::string& value = "", const std::string& table = "") {
        return bundle_->localizedStringForKey(key, value, table);
    }

    TestBundle built_;
    // Uses `built_`, so it must stay declared after it: members are initialised in the order of
    // their declaration. The bundle is opened before a test picks a language, so lookups have to
    // follow a later change.
    std::shared_ptr<NSBundle> bundle_ = built_.open();

private:
    // Has to name every variable that useLanguage() changes. One left out would keep the test's
    // value for the rest of the run.
    static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    static void set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    void restore() {
        // A saved absent value unsets the variable again instead of leaving it empty.
        for (const auto& [name, value] : saved_) set(name.c_str(), value);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(LocalizedStrings, LooksUpInTheUsersLanguage) {
    ASSERT_TRUE(bundle_);
    useLanguage("de");
    struct Row {
        std::string key, value, table, expected;
    };
    // When nothing is found the answer is the given value, or the key if that value is empty. The
    // rows naming the table "Other" fall back in the same way although the key is in the catalog,
    // because no catalog belongs to that table. An empty key never returns the catalog's header.
    const Row rows[] = {
        {"Hello", "Hello", "", "Hallo"},
        {"Greeting", "Greeting", "",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {" Printer", " Printer", "", " Drucker"},
        {"Done 100%", "Done 100%", "", "Fertig 100% %s %d"},
        {"Missing %s", "Missing %s", "", "Missing %s"},
        {"Missing", "", "", "Missing"},
        {"Missing", "Fallback", "", "Fallback"},
        {"", "", "", ""},
        {"", "Fallback", "", "Fallback"},
        {"Hello", "Hello", "Other", "Hello"},
        {"Hello", "", "Other", "Hello"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(text(row.key, row.value, row.table), row.expected)
            << "key \"" << row.key << "\", value \"" << row.value << "\", table \"" << row.table << "\"";
    }
}

TEST_F(LocalizedStrings, UserLanguageComesFromTheEnvironment) {
    ASSERT_TRUE(bundle_);
    struct Row {
        const char* name;
        std::optional<std::string> language, lang, all;
        std::string expected;
    };
    // LANGUAGE may list several languages, and "fr:de" gives German because the bundle has no
    // French. If none fits, English is used. A territory is dropped when needed, so de_AT finds
    // "de". GNU gettext by itself ignores LANGUAGE in the plain C locale, so that row depends on
    // the set-up. All rows run in one process, so each must also undo the one before.
    const Row rows[] = {
        {"LANGUAGE", "de", "C.UTF-8", std::nullopt, "Hallo"},
        {"LANGUAGE list", "fr:de", "C.UTF-8", std::nullopt, "Hallo"},
        {"language the bundle lacks", "fr", "C.UTF-8", std::nullopt, "Hello (English)"},
        {"no language at all", std::nullopt, "C.UTF-8", std::nullopt, "Hello (English)"},
        {"empty LANGUAGE", "", std::nullopt, "C.UTF-8", "Hello (English)"},
        {"LANG of a locale that is not installed", std::nullopt, "de_DE.UTF-8", std::nullopt, "Hallo"},
        {"LC_ALL before LANG", std::nullopt, "fr_FR.UTF-8", "de_AT.UTF-8", "Hallo"},
        {"plain C locale", "de", "C", std::nullopt, "Hallo"},
        {"back to German after English", "de", "C.UTF-8", std::nullopt, "Hallo"},
    };
    for (const auto& row : rows) {
        useLanguage(row.language, row.lang, row.all);
        EXPECT_EQ(text("Hello", "Hello"), row.expected) << row.name;
    }
}

TEST_F(LocalizedStrings, BundleWithoutCatalogsGivesTheFallback) {
    TestBundle bare(false);
    // This bundle has the same identifier as the fixture's own bundle, which is open and has
    // German texts. The fallback must be given all the same, so a lookup may not reach the other
    // bundle's catalogs through the shared name.
    auto bundle = bare.open();
    ASSERT_TRUE(bundle);
    useLanguage("de");
    EXPECT_EQ(bundle->localizedStringForKey("Hello", "Hello", ""), "Hello");
    EXPECT_EQ(bundle->localizedStringForKey(" Printer", "", ""), " Printer");
}

// ---- interface resources ----

/// An owner with four outlets and one action, counting every outlet connection it receives.
class NibOwner : public NSObject {
public:
    static const NSClassNames& classNames() {
        // The table is built once, on the first call, and extends the one of NSObject. The loader
        // finds outlets and actions by these names, which have to match the names used in the
        // panel resource.
        static const NSClassNames names = NSClassNamesOf<NibOwner>(NSObject::classNames())
                                              .outlet("nameField",
                                                      [](NibOwner& o, const id& value) {
                                                          o.nameField = as<NSTextField>(value);
                                                          // Counted on every call, whatever object arrives, so
                                                          // a test can tell that no connection was tried from
                                                          // one that delivered nothing.
                                                          ++o.outletCalls;
                                                      })
                                              .outlet("okButton",
                                                      [](NibOwner& o, const id& value) {
                                                          o.okButton = as<NSButton>(value);
                                                          ++o.outletCalls;
                                                      })
                                              .outlet("window",
                                                      [](NibOwner& o, const id& value) {
                                                          o.window = as<NSWindow>(value);
                                                          ++o.outletCalls;
                                                      })
                                              .outlet("records",
                                                      [](NibOwner& o, const id& value) {
                                                          o.records = as<NSArrayController>(value);
                                                          ++o.outletCalls;
                                                      })
                                              .action("pushOK:", [](NibOwner& o, const id& sender) {
                                                  ++o.pushes;
                                                  // The sender is kept so that a test can check that
                                                  // the action received the button itself.
                                                  o.lastSender = sender;
                                              });
        return names;
    }
    // Loading goes through this virtual call, so an owner passed as a general object still shows
    // the outlets and actions of its own class.
    const NSClassNames& names() const override { return classNames(); }
    std::string className() const override { return "TestNibOwner"; }

    std::shared_ptr<NSTextField> nameField;
    std::shared_ptr<NSButton> okButton;
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<NSArrayController> records;
    int outletCalls = 0;
    int pushes = 0;
    id lastSender;
};

// The other tests edit this text through panelWith(), which looks for exact pieces, so a change of
// spacing or order here can break their rows. Messages number the connections from 1: the action
// of okButton is 1 and the content of the table is 4. The id "owner" stands for the object passed
// to the loader and is not among the objects.
const char* const kPanelNib = R"({
  "format": "sendfax-nib-1",
  "comment": "a window with a field, a check box, a popup and a table",
  "objects": [
    {"id": "window", "class": "NSWindow", "title": "Records", "frame": [10, 20, 300, 200],
     "contentView": {"id": "content", "class": "NSView", "frame": [0, 0, 300, 200], "subviews": [
       {"id": "nameField", "class": "NSTextField", "frame": [20, 150, 200, 22], "text": "Gr\u00fc\u00dfe", "editable": false},
       {"id": "okButton", "class": "NSButton", "frame": [20, 100, 90, 28], "title": "OK", "buttonType": "switch", "state": 1},
       {"id": "kind", "class": "NSPopUpButton", "items": ["one", "two"], "enabled": false, "hidden": true},
       {"id": "table", "class": "NSTableView", "columns": [{"id": "n", "key": "name", "header": "Name"}, {"id": "f", "key": "fax"}]}
     ]}},
    {"id": "records", "class": "NSArrayController"}
  ],
  "outlets": {"nameField": "nameField", "okButton": "okButton", "window": "window", "records": "records"},
  "connections": [
    {"type": "action", "from": "okButton", "selector": "pushOK:", "to": "owner"},
    {"type": "delegate", "from": "nameField", "to": "owner"},
    {"type": "delegate", "from": "window", "to": "owner"},
    {"type": "content", "from": "table", "to": "records"}
  ]
})";

TEST(NibLoading, BuildsTheObjectsAndConnectsTheOwner) {
    TestBundle built(false);
    built.writeResource("Panel.nib.json", kPanelNib);
    auto bundle = built.open();
    ASSERT_TRUE(bundle);
    auto owner = std::make_shared<NibOwner>();
    std::vector<id> topLevel;
    // Filled beforehand to show that a successful load clears the text, so a caller can reuse one
    // variable for several loads.
    std::string error = "stale";
    ASSERT_TRUE(bundle->loadNibNamed("Panel", owner, &topLevel, &error)) << error;
    EXPECT_EQ(error, "");

    // Only the entries of the "objects" list are handed out, in their order. The views nested in
    // the window are reached through the window.
    ASSERT_EQ(topLevel.size(), 2u);
    EXPECT_EQ(topLevel[0], owner->window);
    EXPECT_EQ(topLevel[1], owner->records);
    // One call for each of the four outlets: none was skipped and none was connected twice.
    EXPECT_EQ(owner->outletCalls, 4);

    ASSERT_TRUE(owner->window);
    EXPECT_EQ(owner->window->title(), "Records");
    EXPECT_EQ(owner->window->frame(), NSMakeRect(10, 20, 300, 200));
    EXPECT_EQ(owner->window->delegate(), owner);
    auto content = owner->window->contentView();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->identifier(), "content");
    std::vector<std::string> ids;
    for (const auto& view : content->subviews()) ids.push_back(view->identifier());
    // The subviews must keep the order of the resource, and the lookups by index further down
    // depend on that.
    EXPECT_EQ(ids, (std::vector<std::string>{"nameField", "okButton", "kind", "table"}));

    ASSERT_TRUE(owner->nameField);
    EXPECT_EQ(owner->nameField->stringValue(),
              "Gr\xC3\xBC\xC3\x9F"
              "e");
    EXPECT_FALSE(owner->nameField->isEditable());
    EXPECT_EQ(owner->nameField->frame(), NSMakeRect(20, 150, 200, 22));
    EXPECT_EQ(owner->nameField->delegate(), owner);

    ASSERT_TRUE(owner->okButton);
    EXPECT_EQ(owner->okButton->title(), "OK");
    EXPECT_EQ(owner->okButton->buttonType(), NSButtonTypeSwitch);
    EXPECT_EQ(owner->okButton->state(), NSControlStateValueOn);
    EXPECT_EQ(owner->okButton->target(), owner);
    EXPECT_EQ(owner->okButton->action(), "pushOK:");
    // Goes the whole way from the button through its target and selector to the function
    // registered in classNames(), which then counts the push and keeps the sender.
    EXPECT_TRUE(owner->okButton->sendAction());
    EXPECT_EQ(owner->pushes, 1);
    EXPECT_EQ(owner->lastSender, owner->okButton);

    // Index 2 is the entry "kind" and index 3, used below, is "table". Neither has an outlet in
    // the owner, so they are found by position.
    auto popup = as<NSPopUpButton>(content->subviews()[2]);
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->numberOfItems(), 2);
    EXPECT_EQ(popup->menu()->itemAtIndex(1)->title(), "two");
    EXPECT_FALSE(popup->isEnabled());
    EXPECT_TRUE(popup->isHidden());

    auto table = as<NSTableView>(content->subviews()[3]);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->tableColumns().size(), 2u);
    EXPECT_EQ(table->tableColumns()[0]->identifier(), "n");
    // A column has two names: "id" becomes its identifier and "key" says which field of a record
    // it shows. The two differ here so that mixing them up would be noticed.
    EXPECT_EQ(table->tableColumns()[0]->valueKey(), "name");
    EXPECT_EQ(table->tableColumns()[0]->headerCell()->stringValue(), "Name");
    EXPECT_EQ(table->tableColumns()[1]->valueKey(), "fax");
    // The "content" connection must lead to the same controller object that the owner got through
    // its outlet, not to a second one.
    EXPECT_EQ(table->contentController(), owner->records);
}

/// The panel resource with one text replaced; the replaced text must occur in it.
std::string panelWith(const std::string& from, const std::string& to) {
    std::string text = kPanelNib;
    std::size_t at = text.find(from);
    if (at == std::string::npos) {
        // Reports the failure without stopping, as this function returns a value and is called
        // while the table of rows is being built. Without the report, an edit that changed nothing
        // would test the intact panel.
        ADD_FAILURE() << "the panel resource has no " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

TEST(NibLoading, TheBundleNamesTheFormatOfItsResources) {
    TempDir dir;
    // Written by hand because TestBundle always names a format. The resource itself is valid and
    // names its own format, so the refusal can only come from the missing entry in Info.plist.
    dir.write("Plain.plugin/Contents/Info.plist",
              plistDict(std::string("<key>CFBundleIdentifier</key><string>") + kBundleId + "</string>\n"));
    dir.write("Plain.plugin/Contents/Resources/Panel.nib.json",
              "{\"format\": \"sendfax-nib-1\", \"objects\": [{\"id\": \"a\", \"class\": \"NSView\"}]}");
    auto bundle = NSBundle::bundleWithPath(dir.path("Plain.plugin"));
    ASSERT_TRUE(bundle);
    std::vector<id> topLevel;
    std::string error;
    EXPECT_FALSE(bundle->loadNibNamed("Panel", nullptr, &topLevel, &error)) << "got a resource of an unnamed format";
    EXPECT_NE(error.find(kNSBundleInterfaceResourceFormatKey), std::string::npos)
        << "got \"" << error << "\", expected it to say the Info.plist names no format";
}

TEST(NibLoading, AFaultyResourceConnectsNothing) {
    // Builds 100 views, each inside the one before, which is over the limit of 64. Apart from the
    // depth the resource is well formed.
    std::string nested = R"({"format": "sendfax-nib-1", "objects": [)";
    for (int level = 0; level < 100; ++level)
        nested += R"({"id": "v)" + std::to_string(level) + R"(", "class": "NSView", "subviews": [)";
    for (int level = 0; level < 100; ++level) nested += "]}";
    nested += "]}";
    // Takes the place of a plain value in two rows. The message has to say just "a JSON array",
    // since printing or walking 200000 levels by recursion could exhaust the stack.
    const std::string deepValue = std::string(200000, '[') + std::string(200000, ']');

    struct Row {
        const char* name;
        std::optional<std::string> resource;  ///< nothing: no file
        std::string expected;                 ///< the message after "<path>"
    };
    const Row rows[] = {
        {"missing file", std::nullopt, std::string(": ") + std::strerror(ENOENT)},
        {"syntax error",
         "{\n  \"format\": \"sendfax-nib-1\",\n  \"objects\": [\n    {\"id\": \"a\", \"class\": \"NSView\"}\n"
         "    {\"id\": \"b\", \"class\": \"NSView\"}\n  ]\n}\n",
         ":5: syntax error while parsing array"},
        {"unterminated string", "{\n  \"format\": \"sendfax-nib-1\",\n  \"objects\": [\"a\n  ]\n}\n",
         ":3: syntax error"},
        {"unknown class", panelWith("\"class\": \"NSPopUpButton\"", "\"class\": \"NSNoSuchView\""),
         ": object \"kind\": unknown class \"NSNoSuchView\""},
        {"unknown outlet",
         panelWith("\"records\": \"records\"}", "\"records\": \"records\", \"nosuchOutlet\": \"kind\"}"),
         ": outlet \"nosuchOutlet\": the owner (TestNibOwner) has no such outlet"},
        {"target without the action", panelWith("\"pushOK:\"", "\"noSuchAction:\""),
         ": connection 1 (action from \"okButton\"): the target (TestNibOwner) does not answer noSuchAction:"},
        {"outlet to an unknown id", panelWith("\"window\": \"window\"", "\"window\": \"nowhere\""),
         ": outlet \"window\": unknown id \"nowhere\""},
        {"duplicate id", panelWith("\"id\": \"kind\"", "\"id\": \"nameField\""), ": duplicate id \"nameField\""},
        {"misspelt property", panelWith("\"hidden\": true", "\"hiden\": true"),
         ": object \"kind\": unknown property \"hiden\""},
        {"property of another class", panelWith("\"items\": [\"one\", \"two\"]", "\"title\": \"x\""),
         ": object \"kind\" (NSPopUpButton) has no property \"title\""},
        {"content to a view", panelWith("\"to\": \"records\"", "\"to\": \"content\""),
         ": connection 4 (content from \"table\"): NSView is not an array controller"},
        {"other format", panelWith("sendfax-nib-1", "sendfax-nib-2"), ": \"format\" is not \"sendfax-nib-1\""},
        {"hostile nesting", nested, ": objects nested more than 64 deep"},
        {"hostile value", panelWith("\"from\": \"okButton\"", "\"from\": " + deepValue),
         ": connection 1 (action from a JSON array): the object reference is not a string"},
        {"object not an object", panelWith("{\"id\": \"records\", \"class\": \"NSArrayController\"}", deepValue),
         ": an object is a JSON array, expected a JSON object"},
    };
    for (const auto& row : rows) {
        TestBundle built(false);
        if (row.resource) built.writeResource("Panel.nib.json", *row.resource);
        auto bundle = built.open();
        ASSERT_TRUE(bundle);
        const std::string path = built.path() + "/Contents/Resources/Panel.nib.json";
        auto owner = std::make_shared<NibOwner>();
        // Holds an object from the start, so that the check at the end shows that a failed load
        // empties the list.
        std::vector<id> topLevel = {owner};
        std::string error;
        EXPECT_FALSE(bundle->loadNibNamed("Panel", owner, &topLevel, &error)) << row.name << " loaded";
        EXPECT_EQ(error.rfind(path + row.expected, 0), 0u)
            << row.name << ": got \"" << error << "\", expected \"" << path + row.expected << "...\"";
        // Several faults are in the connections, which the resource lists after the outlets. Zero
        // calls therefore mean that everything was checked before the first outlet was connected,
        // and a failed load leaves no owner half connected.
        EXPECT_EQ(owner->outletCalls, 0) << row.name << ": outlets were connected";
        EXPECT_TRUE(topLevel.empty()) << row.name << ": objects were handed out";
    }
}

}  // namespace
