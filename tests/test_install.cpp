// `cmake --install` into a temporary prefix: the layout, the installed programs running on the installed samples
// with the installed bundle, and the order in which the hosts look for the bundle.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FileText.h"
#include "HostRunner.h"
#include "Process.h"
#include "host/HostLocations.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

/// Runs `argv` with standard input from `input` (a file, or /dev/null) and the environment changed by `env`
/// (a value of none unsets the variable).
ProcessRun runProgram(const std::vector<std::string>& argv,
                      const std::map<std::string, std::optional<std::string>>& env,
                      const std::string& input = "/dev/null") {
    ProcessOptions options{.inputPath = input};
    // Copies the map pair by pair; a pair without a value stays in the list as the order to unset
    // that variable.
    options.environment.assign(env.begin(), env.end());
    return runProcess(argv, options);
}

/// `cmake --install` of the build into `prefix`, of the default component (every install rule), so that its list
/// goes to install_manifest_Unspecified.txt and the person's install_manifest.txt, which `make uninstall` reads,
/// stays as their own last install wrote it.
std::vector<std::string> installCommand(const std::string& prefix) {
    return {SF_TEST_CMAKE, "--install", SF_TEST_BUILD_DIR, "--prefix", prefix, "--component", "Unspecified"};
}

/// The files (not folders) under `root`, each as its path below it.
std::vector<std::string> filesUnder(const std::string& root) {
    std::vector<std::string> files;
    // With an error code the walk does not throw when a folder cannot be opened: a missing root
    // gives an empty list, and an error midway ends the loop with what was found so far.
    std::error_code error;
    // The root's text is cut off the front, so with root "/tmp/a" the file "/tmp/a/bin/x" is
    // listed as "/bin/x", its slash kept.
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (!it->is_directory()) files.push_back(it->path().string().substr(root.size()));
    return files;
}

/// One installed tree for the whole program.
class Installed : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since an install is too much to repeat for
    // each test. The prefix folder must exist before the command is built from its path. The
    // outcome is kept, not judged, here; SetUp does that.
    static void SetUpTestSuite() {
        prefix_ = new TempDir();
        work_ = new TempDir();
        install_ = new ProcessRun(runProgram(installCommand(prefix_->root()), {}));
    }
    static void TearDownTestSuite() {
        delete install_;
        delete work_;
        delete prefix_;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so after a failed install
    // each test reports the installer's output instead of a list of missing files.
    void SetUp() override { ASSERT_EQ(install_->status, 0) << install_->out << install_->err; }

    static std::string at(const std::string& relative) { return prefix_->path(relative); }
    /// The environment of a person with no plug-ins of their own: an empty home and data folder.
    std::map<std::string, std::optional<std::string>> cleanEnvironment() const {
        // No value unsets the plug-in path, so one set on the machine cannot decide which bundle
        // is found. The data and home folders lie under the work folder, and the CUPS server is a
        // socket path there that these tests do not create.
        return {{"SENDFAX_PLUGIN_PATH", std::nullopt},
                {"XDG_DATA_HOME", work_->path("data")},
                {"HOME", work_->path("home")},
                {"CUPS_SERVER", work_->path("no-server.sock")}};
    }

    static TempDir* prefix_;
    static TempDir* work_;
    static ProcessRun* install_;
};

// Null until SetUpTestSuite fills them. They are static because GoogleTest makes a new Installed
// object for each test, while the tree has to last for the whole suite.
TempDir* Installed::prefix_ = nullptr;
TempDir* Installed::work_ = nullptr;
ProcessRun* Installed::install_ = nullptr;

TEST_F(Installed, LaysOutProgramsBundleBackendSamplesAndDocs) {
    for (const char* path :
         {"bin/pdehost", "lib/sendfax/libsfplatform.so", "lib/sendfax/sfaddressbook.so",
          "lib/sendfax/plugins/SendFax.plugin/Contents/Info.plist",
          "lib/sendfax/plugins/SendFax.plugin/Contents/Linux/SendFax.so",
          "lib/sendfax/plugins/SendFax.plugin/Contents/Resources/SendFaxPDE.nib.json", "lib/cups/backend/sendfax",
          "share/sendfax/samples/SendFaxSample.ppd", "share/sendfax/samples/FaxPage.pdf",
          "share/sendfax/samples/demo.pdescript", "share/sendfax/samples/settings/SavedFaxJob.plist",
          "share/doc/sendfax/README.md", "share/doc/sendfax/job-options.md"}) {
        // EXPECT rather than ASSERT, so that one run names each missing path. A folder at one of
        // these paths fails too, as a regular file is asked for.
        EXPECT_TRUE(fs::is_regular_file(at(path))) << "expected " << path << " in the installed tree";
    }
}

TEST_F(Installed, DialogCatalogsAreWhereTheInstalledDialogLooks) {
#ifndef SF_TEST_DIALOG_LOCALE
    GTEST_SKIP() << "the dialog is not built";
#else
    const std::string locale = SF_TEST_DIALOG_LOCALE;
    // An absolute locale folder is not below the temporary prefix, so there is nothing to find in
    // the installed tree. A relative one is taken from the program's folder: "../share/locale"
    // gives "bin/../share/locale/de/LC_MESSAGES/sendfax-dialog.mo".
    if (locale.front() == '/') GTEST_SKIP() << "the locale folder is outside the prefix: " << locale;
    for (const char* lang : {"de", "fr", "ja"}) {
        const std::string catalog = "bin/" + locale + "/" + lang + "/LC_MESSAGES/sendfax-dialog.mo";
        EXPECT_TRUE(fs::is_regular_file(at(catalog))) << "expected " << catalog << " in the installed tree";
    }
#endif
}

TEST_F(Installed, InstalledHostReadsContactsThroughTheInstalledAddressBookModule) {
    // The commands go into a file because runProgram feeds standard input from a path; the host
    // reads them from there, one to a line.
    const std::string script = writeTempFile("open\nview\nshow\noutput 1\naddressbook\nstate\nclose\n", ".pdescript");
    ProcessRun run = runProgram({at("bin/pdehost"), "run", "--ppd", at("share/sendfax/samples/SendFaxSample.ppd"),
                                 "--contacts", at("share/sendfax/samples/contacts/sample.vcf")},
                                cleanEnvironment(), script);
    EXPECT_EQ(run.status, 0) << run.err;
    // Looked for apart from the exit status, so that a module that fails to load is told as such
    // and not just as a contact missing from the output.
    EXPECT_EQ(run.err.find("cannot be loaded"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\"Rowan Hollis\""), std::string::npos) << "got\n" << run.out;
}

TEST_F(Installed, InstalledHostRunsTheInstalledSamplesWithTheInstalledBundle) {
    // The demo script is given as standard input, and both the PPD and the script come from the
    // installed tree. No bundle is named, so the host has to find one by its own search.
    ProcessRun run = runProgram({at("bin/pdehost"), "run", "--ppd", at("share/sendfax/samples/SendFaxSample.ppd")},
                                cleanEnvironment(), at("share/sendfax/samples/demo.pdescript"));
    EXPECT_EQ(run.status, 0) << run.err;
    // The answers are matched as exact text, so the order of the JSON members and the lack of
    // spaces count as well.
    EXPECT_NE(run.out.find("{\"cmd\":\"view\",\"view\":true}"), std::string::npos) << "got\n" << run.out;
    EXPECT_NE(run.out.find("{\"cmd\":\"print\",\"result\":true}"), std::string::npos) << "got\n" << run.out;

    ProcessRun record = runProgram(
        {at("bin/pdehost"), "record", at("share/sendfax/samples/settings/SavedFaxJob.plist")}, cleanEnvironment());
    EXPECT_EQ(record.status, 0) << record.out << record.err;

    // Called without arguments, a CUPS backend lists its devices: class, URI, make and model, then
    // description. The whole output is compared, so an extra line would fail as well.
    ProcessRun backend = runProgram({at("lib/cups/backend/sendfax")}, cleanEnvironment());
    EXPECT_EQ(backend.status, 0) << backend.err;
    EXPECT_EQ(backend.out, "direct sendfax \"Unknown\" \"SendFax fax outbox\"\n");

    ProcessRun help = runProgram({at("bin/pdehost"), "--help"}, cleanEnvironment());
    EXPECT_NE(help.out.find("$SENDFAX_PLUGIN_PATH"), std::string::npos) << "--help does not tell the search:\n"
                                                                        << help.out;
}

TEST_F(Installed, PluginPathComesBeforeTheInstalledBundle) {
    // A bundle in the plug-in path that cannot load shows which bundle the installed host took.
    TempDir plugins;
    // This property list has an empty dictionary and the bundle holds no program, so it is found
    // by the search but fails on loading.
    plugins.write("SendFax.plugin/Contents/Info.plist", "<plist><dict></dict></plist>");
    auto env = cleanEnvironment();
    // The first part is a folder that does not exist, so the search must pass over it and go on to
    // the next. The clean environment was copied into `env`, and this setting holds for this run
    // alone.
    env["SENDFAX_PLUGIN_PATH"] = "/nonexistent:" + plugins.root();
    ProcessRun run = runProgram({at("bin/pdehost"), "run"}, env, at("share/sendfax/samples/demo.pdescript"));
    // Failing is the wanted result: had the host passed over the broken bundle or tried the
    // installed one first, the demo script would run and the status would be 0, as in the test
    // above.
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find(plugins.path("SendFax.plugin")), std::string::npos)
        << "got \"" << run.err << "\", expected the plug-in path's bundle named";
}

// `make uninstall DESTDIR=D` removes every file that `DESTDIR=D cmake --install` put there, by the manifest that
// lists them without D.
TEST(Uninstall, RemovesUnderDestdirEveryFileTheInstallPutThere) {
    TempDir root;
    TempDir build;
    // A prefix no machine has, so that an uninstall that missed DESTDIR would remove nothing of the machine's.
    const std::string prefix = "/nonexistent/sendfax-uninstall-test";
    // The prefix goes on the command line and DESTDIR into the environment, so files land below
    // the temporary root while the manifest names them by the prefix alone.
    ProcessRun install = runProgram(installCommand(prefix), {{"DESTDIR", root.root()}});
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    // substr(1) drops the leading slash, which makes the prefix a path relative to the root. This
    // check also keeps the test from passing on an install that put nothing there.
    ASSERT_TRUE(fs::is_regular_file(root.path(prefix.substr(1) + "/bin/pdehost"))) << "DESTDIR install put no pdehost";
    // Counted before the uninstall, since the number serves the failure message below.
    const std::size_t installed = filesUnder(root.root()).size();
    // The manifest as a person's `cmake --install` leaves it, in a build folder of the test's own.
    build.write("install_manifest.txt", fileText(std::string(SF_TEST_BUILD_DIR) + "/install_manifest_Unspecified.txt"));

    // BUILD points make at the folder holding the copied manifest, so the uninstall reads that
    // copy. DESTDIR is given again, because the manifest's paths lack it and would otherwise name
    // places outside the root.
    ProcessRun removed = runProgram({"make", "--no-print-directory", "-C", SF_TEST_SOURCE_DIR, "uninstall",
                                     "BUILD=" + build.root(), "DESTDIR=" + root.root()},
                                    {});
    EXPECT_EQ(removed.status, 0) << removed.out << removed.err;
    // Only files are listed, so empty folders that the uninstall leaves behind do not fail the
    // test.
    std::vector<std::string> left = filesUnder(root.root());
    EXPECT_TRUE(left.empty()) << left.size() << " of the " << installed << " installed files are left, the first "
                              << (left.empty() ? "" : left.front());
}

// The environment is handed in as a function, so the order can be checked without touching the
// process's own variables or the disk. Each row gives the candidates that its variables add in
// front; the three fixed ones are appended below.
TEST(BundleSearch, CandidatesInOrder) {
    struct Row {
        const char* name;
        std::map<std::string, std::string> env;
        std::vector<std::string> leading;  // the candidates before the program's own two and the build tree's
    };
    // In the last row "/a::/b:" splits into "/a", "", "/b" and "", and the two empty parts give no
    // candidate. The home folder still follows, so the plug-in path goes ahead of the person's
    // folder and does not replace it.
    const std::vector<Row> rows = {
        {"nothing set", {}, {}},
        {"home only", {{"HOME", "/home/p"}}, {"/home/p/.local/share/sendfax/plugins/SendFax.plugin"}},
        {"data home wins over home",
         {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/data"}},
         {"/data/sendfax/plugins/SendFax.plugin"}},
        {"relative data home is ignored",
         {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "data"}},
         {"/home/p/.local/share/sendfax/plugins/SendFax.plugin"}},
        {"plug-in path first, empty parts skipped",
         {{"SENDFAX_PLUGIN_PATH", "/a::/b:"}, {"HOME", "/home/p"}},
         {"/a/SendFax.plugin", "/b/SendFax.plugin", "/home/p/.local/share/sendfax/plugins/SendFax.plugin"}},
    };
    for (const auto& row : rows) {
        // Tells an unset variable from one with a value by returning none. It refers to `row`, so
        // it must not be used past this turn of the loop.
        HostEnvironment env = [&row](const std::string& name) -> std::optional<std::string> {
            auto it = row.env.find(name);
            if (it == row.env.end()) return std::nullopt;
            return it->second;
        };
        std::vector<std::string> expected = row.leading;
        // For a program in /opt/sf/bin the order is the program's own folder, then lib beside that
        // folder, then the build tree. Comparing whole vectors catches a wrong order as well as a
        // missing or extra candidate.
        expected.push_back("/opt/sf/bin/SendFax.plugin");
        expected.push_back("/opt/sf/lib/sendfax/plugins/SendFax.plugin");
        expected.push_back(SF_TEST_BUNDLE_DIR);
        std::vector<std::string> got = HostBundleCandidates(env, "/opt/sf/bin");
        EXPECT_EQ(got, expected) << row.name << ": got " << ::testing::PrintToString(got) << ", expected "
                                 << ::testing::PrintToString(expected);
    }
}

TEST(BundleSearch, InstalledFolderIsTheProgramsParentsLib) {
    struct Row {
        const char* name;
        const char* programFolder;
        const char* installed;  // the installed bundle's candidate
        const char* privateFolder;
    };
    // The parent is worked out on the path's text after tidying: "/opt/sf/x/../bin" becomes
    // "/opt/sf/bin" and then "/opt/sf". Three edges need care: the root is its own parent, "bin"
    // has an empty parent and so gives "lib/...", and the parent of ".." is "../..", not the empty
    // path that dropping its last part would give.
    const std::vector<Row> rows = {
        {"plain", "/opt/sf/bin", "/opt/sf/lib/sendfax/plugins/SendFax.plugin", "/opt/sf/lib/sendfax"},
        {"trailing slash", "/opt/sf/bin/", "/opt/sf/lib/sendfax/plugins/SendFax.plugin", "/opt/sf/lib/sendfax"},
        {"repeated slashes and dots", "/opt//sf/./bin", "/opt/sf/lib/sendfax/plugins/SendFax.plugin",
         "/opt/sf/lib/sendfax"},
        {"a .. inside", "/opt/sf/x/../bin", "/opt/sf/lib/sendfax/plugins/SendFax.plugin", "/opt/sf/lib/sendfax"},
        {"the root", "/", "/lib/sendfax/plugins/SendFax.plugin", "/lib/sendfax"},
        {"relative", "sf/bin", "sf/lib/sendfax/plugins/SendFax.plugin", "sf/lib/sendfax"},
        {"relative, one part", "bin", "lib/sendfax/plugins/SendFax.plugin", "lib/sendfax"},
        {"relative, above", "..", "../../lib/sendfax/plugins/SendFax.plugin", "../../lib/sendfax"},
    };
    // With no variable set, nothing comes in front of the fixed candidates, so index 1 is the
    // installed bundle in each row.
    const HostEnvironment none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    for (const auto& row : rows) {
        std::vector<std::string> got = HostBundleCandidates(none, row.programFolder);
        // Must be fatal, because got[1] below would read past the end of a shorter vector.
        ASSERT_EQ(got.size(), 3u) << row.name;
        EXPECT_EQ(got[1], row.installed) << row.name << ": got " << got[1] << ", expected " << row.installed;
        // The second private folder is the one that holds plugins/SendFax.plugin, so both
        // functions have to agree on the same lib folder for each spelling of the program's path.
        std::vector<std::string> folders = HostPrivateFolders(row.programFolder);
        ASSERT_EQ(folders.size(), 2u) << row.name;
        EXPECT_EQ(folders[1], row.privateFolder)
            << row.name << ": got " << folders[1] << ", expected " << row.privateFolder;
    }
}

// What makes a folder count as a bundle here is its Contents/Info.plist. The text "x" is no
// property list, so the search goes by the file being there and not by what it says.
TEST(BundleSearch, FirstBundleThatExistsIsTaken) {
    TempDir dir;
    dir.write("path/SendFax.plugin/Contents/Info.plist", "x");
    dir.write("data/sendfax/plugins/SendFax.plugin/Contents/Info.plist", "x");
    dir.write("empty/SendFax.plugin/Contents/README", "not a bundle: no Info.plist");
    // The folder without an Info.plist is put first on purpose: the search must go on to the
    // second part of the plug-in path instead of stopping at the first SendFax.plugin folder.
    std::map<std::string, std::string> vars = {{"SENDFAX_PLUGIN_PATH", dir.path("empty") + ":" + dir.path("path")},
                                               {"XDG_DATA_HOME", dir.path("data")}};
    // Holds `vars` by reference, so each erase below changes what the next search sees without
    // making a new function.
    HostEnvironment env = [&vars](const std::string& name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
    EXPECT_EQ(HostFindBundle(env, dir.path("bin")), dir.path("path/SendFax.plugin"));
    // Removing the winner's variable each time lets the next place in the order show itself: first
    // the data folder, then the build tree, as the temporary folder has no bundle in bin or lib.
    vars.erase("SENDFAX_PLUGIN_PATH");
    EXPECT_EQ(HostFindBundle(env, dir.path("bin")), dir.path("data/sendfax/plugins/SendFax.plugin"));
    vars.erase("XDG_DATA_HOME");
    // Nothing of the person's: the build tree's bundle, which exists while the tests run.
    EXPECT_EQ(HostFindBundle(env, dir.path("bin")), SF_TEST_BUNDLE_DIR);
}

}  // namespace
