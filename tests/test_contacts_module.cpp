// The address book's module: loaded only when the picker first opens, linked by none of the host, the bundle and
// the platform library, and when it is missing, an empty address book with one message instead of a crash.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "HostRunner.h"
#include "Process.h"

namespace {

// The address book's module and the libraries that only it may bring in.
const std::vector<std::string> kAddressBookLibraries = {"sfaddressbook.so", "libebook-contacts", "libicuuc",
                                                        "libicui18n", "libphonenumber"};

const std::string kOpen = "open\nview\nshow\noutput 1\n";

// The libraries of `text` (the loader's LD_DEBUG=files report, or ldd's list) among kAddressBookLibraries.
std::vector<std::string> addressBookLibrariesIn(const std::string& text) {
    std::vector<std::string> found;
    for (const auto& library : kAddressBookLibraries)
        if (text.find(library) != std::string::npos) found.push_back(library);
    return found;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
    return out.empty() ? "none" : out;
}

/// What ldd says of `file`, its errors included.
std::string lddOutput(const std::string& file) { return runProcess({"ldd", file}, {.errorsIntoOutput = true}).out; }

TEST(ContactsModule, ASessionLoadsTheAddressBooksLibrariesOnlyWhenThePickerOpens) {
    struct Row {
        const char* what;
        std::string script;
        std::vector<std::string> args;
        bool loaded;
        std::string message;  // part of what stderr says, "" for nothing in particular
    };
    const std::vector<Row> rows = {
        {"a fax session without the picker",
         kOpen + "type number 5550100\nadd\nsave\nprint\n",
         {"--contacts", samplePath("contacts/sample.vcf")},
         false,
         ""},
        {"a missing contacts file is said at start without loading the reader",
         kOpen,
         {"--contacts", "/nonexistent/sendfax/contacts.vcf"},
         false,
         "no contacts file at /nonexistent/sendfax/contacts.vcf"},
        {"a session that opens the picker",
         kOpen + "addressbook\nclose\n",
         {"--contacts", samplePath("contacts/sample.vcf")},
         true,
         ""},
    };
    for (const auto& row : rows) {
        HostRun run = runHostWithEnvironment(row.script, row.args, {{"LD_DEBUG", "files"}});
        ASSERT_EQ(run.exitCode, 0) << row.what << "\n" << run.out;
        const std::vector<std::string> loaded = addressBookLibrariesIn(run.err);
        const std::vector<std::string> expected = row.loaded ? kAddressBookLibraries : std::vector<std::string>{};
        EXPECT_EQ(loaded, expected) << row.what << ": got " << joined(loaded) << " loaded, expected "
                                    << joined(expected);
        if (!row.message.empty()) {
            EXPECT_NE(run.err.find(row.message), std::string::npos)
                << row.what << ": stderr does not say \"" << row.message << "\"";
        }
    }
}

TEST(ContactsModule, TheHostTheBundleAndThePlatformDoNotLinkTheAddressBooksLibraries) {
    const std::vector<std::string> files = {SF_TEST_PDEHOST,
                                            std::string(SF_TEST_BUNDLE_DIR) + "/Contents/Linux/SendFax.so",
                                            std::string(SF_TEST_LIB_DIR) + "/libsfplatform.so"};
    for (const auto& file : files) {
        const std::string libraries = lddOutput(file);
        ASSERT_NE(libraries.find("libc.so"), std::string::npos) << "ldd did not list " << file << ": " << libraries;
        const std::vector<std::string> linked = addressBookLibrariesIn(libraries);
        EXPECT_TRUE(linked.empty()) << file << ": got " << joined(linked) << " linked, expected none";
    }
    const std::string module = lddOutput(std::string(SF_TEST_LIB_DIR) + "/sfaddressbook.so");
    EXPECT_NE(module.find("libebook-contacts"), std::string::npos) << "the module does not link the vCard library";
}

// pdehost holds the platform's code and looks for the module in its own folders (lib/ beside it in the build
// tree): a copy of it beside a module file the loader cannot use opens the picker on an empty address book, and
// the person hears why once.
TEST(ContactsModule, AMissingModuleIsAnEmptyAddressBookWithOneMessage) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sf-contacts-no-module";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "lib");
    std::filesystem::copy_file(SF_TEST_PDEHOST, folder / "pdehost");
    // Beside it the platform library, which a pdehost without the start-up tuning links.
    std::filesystem::copy_file(std::string(SF_TEST_LIB_DIR) + "/libsfplatform.so", folder / "lib" / "libsfplatform.so");
    {
        std::FILE* broken = std::fopen((folder / "lib" / "sfaddressbook.so").c_str(), "w");
        ASSERT_TRUE(broken);
        std::fclose(broken);
    }
    const std::string script = writeTempFile(kOpen + "addressbook\npick 0 0\nstate\nclose\n", ".pdescript");
    const std::string out = runProcess({(folder / "pdehost").string(), "run", "--ppd", samplePath("SendFaxSample.ppd"),
                                        "--contacts", samplePath("contacts/sample.vcf")},
                                       {.inputPath = script, .errorsIntoOutput = true})
                                .out;
    std::filesystem::remove_all(folder);
    const std::string expected =
        "the address book's reader " + (folder / "lib" / "sfaddressbook.so").string() + " cannot be loaded (";
    EXPECT_NE(out.find(expected), std::string::npos)
        << "got \"" << out << "\", expected it to say \"" << expected << "...\"";
    EXPECT_NE(out.find("\"people\":[]"), std::string::npos) << "the picker did not open on an empty book:\n" << out;
    EXPECT_NE(out.find("{\"cmd\":\"pick\",\"taken\":false}"), std::string::npos) << "a pick was taken:\n" << out;
}

}  // namespace
