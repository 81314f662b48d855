// End-to-end tests of the window sendfax-dialog, run inside one Xvfb session: every scenario script gives the
// same answers, exit status and written settings through the window as through pdehost; real X key events
// (xdotool) type, add, print, dismiss an alert and cancel, also on a printer the plug-in refuses; screenshots
// follow the panel's two layouts.
#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "gui/GuiPrinters.h"
#include "gui/GuiProgram.h"
#include "host/HostInspect.h"
#include "host/HostOptions.h"
#include "host/HostRecord.h"
#include "host/HostScript.h"
#include "host/HostSubmit.h"
#include "support/CupsSandbox.h"
#include "support/FileText.h"
#include "support/HostRunner.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

/// Runs `program` with `args` and `input` on standard input; killed when it has not ended in 30 s (status -1).
ProcessRun runProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, {.input = input}, 30);
}

/// What xdotool says on standard output given `args`, without its last line end.
std::string xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out = runProcess(argv).out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

/// The sample printer with fax as the PPD's default output, so the panel shows with fax chosen.
std::string faxDefaultPPD() {
    std::string ppd = fileText(samplePath("SendFaxSample.ppd"));
    const std::string from = "*DefaultQVOutput: Printer", to = "*DefaultQVOutput: FAX";
    auto at = ppd.find(from);
    if (at != std::string::npos) ppd.replace(at, from.size(), to);
    return writeTempFile(ppd, ".ppd");
}

// ---- The same answers through both hosts ----

struct Scenario {
    std::string name;
    std::string script;
    std::vector<std::string> args;
};

const std::string kOpen = "open\nview\nshow\n";

std::vector<Scenario> inlineScenarios() {
    std::string contacts = samplePath("contacts/sample.vcf");
    return {
        {"FaxWithTwoDestinations",
         kOpen + "output 1\ntype number 12a3\nadd\npaste number (06)5555,0199\nadd\nselect 0 1\nstate\nsave\nprint\n"
                 "settings\n"},
        {"EditsOverSelectionsAndErasing",
         kOpen + "output 1\ntype number 0355\nerase number 2\ntype number 9x9\nerase number\ntype number 12\nstate\n"},
        {"DialRestrictionTwiceTyped",
         kOpen + "output 1\ndialrestrict\nstate\ntype number 0312\ntype verify 0312\nadd\ntype number 55\n"
                 "type verify 56\nadd\ndialrestrict\nstate\n"},
        {"PickerSeveralPicksInARow",
         kOpen + "output 1\naddressbook\npick 1 0\nto\npick 2\nto\npick 0 0\nto\npick none\nclose\nstate\nsave\n",
         {"--contacts", contacts}},
        {"AlertsOfTheNumberAndTheGate", kOpen + "output 1\ntype number ---\nadd\nprint\ntype number 1\nadd\nadd\n"},
        {"DeleteSelectedRows",
         kOpen + "output 1\ntype number 1\nadd\ntype number 2\nadd\ntype number 3\nadd\nselect 0 2\ndelete\n"
                 "click-list\nstate\n"},
        {"DestroyAndOpenAgain", kOpen + "output 1\ntype number 1\nadd\nsave\ndestroy\n" + kOpen + "state\n"},
        {"HostRefusesAndMarks", kOpen + "host refuse\noutput 1\nhost accept\noutput 1\nmark QVOutput Printer\nstate\n"},
        {"EmptyPastes", kOpen + "output 1\npaste number\ntype number 12\npaste number \npaste verify\nstate\nsave\n"},
        {"PaperChanges", kOpen + "output 1\npaper Legal\npaper 841.9 1190.6 A3\npaper 612 792\nstate\n"},
        {"ScriptErrorsFailTheRun", "add\nopen\nadd\nbogus\nview\nshow\npick 0\nstate\n"},
        {"PickerLeftOpenAtTheEnd", kOpen + "output 1\naddressbook\npick 0\n", {"--contacts", contacts}},
        {"NoFaxPrinter", kOpen + "state\n", {"--ppd", samplePath("NoFaxPrinter.ppd")}},
        {"RestoredSettings",
         kOpen + "restore\nstate\nsave\n",
         {"--settings", samplePath("settings/SavedFaxJob.plist")}},
    };
}

/// The scenario scripts kept as files: the demo, the screenshots' and every .pdescript of the tests.
std::vector<Scenario> fileScenarios() {
    std::vector<Scenario> out;
    std::vector<fs::path> roots = {fs::path(SF_TEST_SOURCE_DIR) / "samples", fs::path(SF_TEST_SOURCE_DIR) / "docs",
                                   fs::path(SF_TEST_SOURCE_DIR) / "tests"};
    for (const auto& root : roots) {
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".pdescript") continue;
            std::string name = fs::relative(entry.path(), SF_TEST_SOURCE_DIR).string();
            out.push_back({name, fileText(entry.path().string()), {"--contacts", samplePath("contacts/sample.vcf")}});
        }
    }
    return out;
}

void expectSameSession(const Scenario& s) {
    std::string script = writeTempFile(s.script, ".pdescript");
    std::string pdehostOut = writeTempFile("", ".plist"), dialogOut = writeTempFile("", ".plist");
    std::vector<std::string> pdehostArgs = {"run", "--out", pdehostOut};
    pdehostArgs.insert(pdehostArgs.end(), s.args.begin(), s.args.end());
    pdehostArgs.push_back(script);
    std::vector<std::string> dialogArgs = {"--out", dialogOut, "--script", script};
    dialogArgs.insert(dialogArgs.end(), s.args.begin(), s.args.end());

    ProcessRun headless = runProgram(SF_TEST_PDEHOST, pdehostArgs, "");
    ProcessRun window = runProgram(SF_TEST_DIALOG, dialogArgs, "");
    SCOPED_TRACE(s.name);
    EXPECT_EQ(window.status, headless.status) << "sendfax-dialog stderr:\n" << window.err;
    auto got = linesOf(window.out), expected = linesOf(headless.out);
    for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        std::string g = i < got.size() ? got[i] : "(no line)", e = i < expected.size() ? expected[i] : "(no line)";
        EXPECT_EQ(g, e) << "answer line " << i + 1 << ": got the window's, expected pdehost's";
        if (g != e) break;
    }
    EXPECT_EQ(fileText(dialogOut), fileText(pdehostOut)) << "the --out files differ";
    EXPECT_FALSE(expected.empty()) << "pdehost answered nothing: " << headless.err;
}

TEST(BothHosts, InlineScenariosAnswerAlike) {
    for (const auto& s : inlineScenarios()) expectSameSession(s);
}

TEST(BothHosts, ScenarioFilesAnswerAlike) {
    auto scenarios = fileScenarios();
    ASSERT_FALSE(scenarios.empty()) << "no .pdescript file found under samples/, docs/ or tests/";
    for (const auto& s : scenarios) expectSameSession(s);
}

TEST(BothHosts, ScriptFromStandardInput) {
    std::string script = kOpen + "output 1\ntype number 12a3\nadd\nstate\n";
    ProcessRun headless = runProgram(SF_TEST_PDEHOST, {"run", "-"}, script);
    ProcessRun window = runProgram(SF_TEST_DIALOG, {"--script", "-"}, script);
    EXPECT_EQ(window.status, 0) << window.err;
    EXPECT_EQ(window.out, headless.out);
}

// A file the dialog cannot read is named in a message that begins with the dialog's own name, as pdehost's begin
// with its own.
TEST(BothHosts, MessagesCarryTheirProgramsName) {
    const std::string missing = "/nonexistent/printer.ppd";
    ProcessRun headless = runProgram(SF_TEST_PDEHOST, {"run", "--ppd", missing, "-"}, "");
    ProcessRun window = runProgram(SF_TEST_DIALOG, {"--ppd", missing, "--script", "-"}, "");
    EXPECT_EQ(headless.err.rfind("pdehost: cannot read the PPD: " + missing, 0), 0u) << "got " << headless.err;
    EXPECT_EQ(window.err.rfind("sendfax-dialog: cannot read the PPD: " + missing, 0), 0u) << "got " << window.err;
    EXPECT_NE(window.status, 0) << "the dialog opened on a PPD it cannot read";
    // One check of --region for both: "UK" is no code of the phone-number data ("GB" is).
    ProcessRun headlessRegion = runProgram(SF_TEST_PDEHOST, {"run", "--region", "UK", "-"}, "");
    ProcessRun windowRegion = runProgram(SF_TEST_DIALOG, {"--region", "UK", "--script", "-"}, "");
    EXPECT_EQ(headlessRegion.status, 1) << headlessRegion.err;
    EXPECT_EQ(windowRegion.status, 1) << windowRegion.err;
    EXPECT_EQ(headlessRegion.err.rfind("pdehost run: --region UK is not a country", 0), 0u) << headlessRegion.err;
    EXPECT_EQ(windowRegion.err.rfind("sendfax-dialog: --region UK is not a country", 0), 0u) << windowRegion.err;
    // One DOCUMENT: a second one is refused, not taken in the first one's place.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--script", "-", "a.pdf", "b.pdf"},
          std::vector<std::string>{"--document", "a.pdf", "--script", "-", "b.pdf"}}) {
        ProcessRun two = runProgram(SF_TEST_DIALOG, args, "");
        EXPECT_EQ(two.status, 1) << "two documents: " << two.err;
        EXPECT_EQ(two.err.rfind("sendfax-dialog: unexpected argument b.pdf: the document is a.pdf\n", 0), 0u)
            << "got " << two.err;
    }
    ProcessRun folder = runProgram(SF_TEST_DIALOG, {"--script", "/tmp"}, "");
    EXPECT_EQ(folder.status, 1) << "a script that is a folder: " << folder.err;
    EXPECT_EQ(folder.err.rfind("sendfax-dialog: cannot read the script: /tmp: Is a directory", 0), 0u)
        << "got " << folder.err;
}

// What a program cannot write to standard output (a full device) is said and fails the run, as GNU tools do.
TEST(BothHosts, AWriteErrorOnStandardOutputFailsEveryProgram) {
    struct Row {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        std::string input;
        const char* message;
    };
    const std::string sandbox = std::string(SF_TEST_SOURCE_DIR) + "/scripts/cups-sandbox";
    const std::vector<Row> rows = {
        {"pdehost run", SF_TEST_PDEHOST, {"run", "-"}, "settings\n", "pdehost: write error on standard output"},
        {"pdehost --help", SF_TEST_PDEHOST, {"--help"}, "", "pdehost: write error on standard output"},
        {"sendfax-dialog --help", SF_TEST_DIALOG, {"--help"}, "", "sendfax-dialog: write error on standard output"},
        {"the backend listing its device", SF_TEST_BACKEND, {}, "", "ERROR: write error on standard output"},
        {"cups-sandbox --help", sandbox, {"--help"}, "", "cups-sandbox: write error on standard output"},
        {"cups-sandbox --version", sandbox, {"--version"}, "", "cups-sandbox: write error on standard output"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", row.program};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        ProcessOptions options;
        options.input = row.input;
        const ProcessRun run = runProcess(argv, options, 30);
        EXPECT_EQ(run.status, 1) << row.name << ": " << run.err;
        EXPECT_NE(run.err.find(row.message), std::string::npos)
            << row.name << ": got \"" << run.err << "\", expected \"" << row.message << "\"";
    }
}

// A message naming a file with ESC, BEL and a C1 control in its name shows them escaped, in both hosts alike.
TEST(BothHosts, ControlsInMessagesAreEscapedAlike) {
    const std::string missing =
        "/nonexistent/\x1b]0;title\x07\xc2\x9b"
        "2J.ppd";
    ProcessRun headless = runProgram(SF_TEST_PDEHOST, {"run", "--ppd", missing, "-"}, "");
    ProcessRun window = runProgram(SF_TEST_DIALOG, {"--ppd", missing, "--script", "-"}, "");
    const std::string prefix = "pdehost: ";
    ASSERT_EQ(headless.err.rfind(prefix, 0), 0u) << headless.err;
    EXPECT_EQ(window.err, "sendfax-dialog: " + headless.err.substr(prefix.size()));
    for (const char* raw : {"\x1b", "\x07", "\xc2\x9b"})
        EXPECT_EQ(window.err.find(raw), std::string::npos) << "a raw control in: " << window.err;
}

// ---- Screenshots ----

/// Width and height of a PNG file from its header; {0, 0} when it is no PNG.
std::pair<unsigned, unsigned> pngSize(const std::string& path) {
    std::string data = fileText(path);
    if (data.size() < 24 || data.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&](std::size_t at) {
        return (unsigned(static_cast<unsigned char>(data[at])) << 24) |
               (unsigned(static_cast<unsigned char>(data[at + 1])) << 16) |
               (unsigned(static_cast<unsigned char>(data[at + 2])) << 8) |
               unsigned(static_cast<unsigned char>(data[at + 3]));
    };
    return {be(16), be(20)};
}

std::pair<unsigned, unsigned> screenshotOf(const std::string& script, std::vector<std::string> args = {}) {
    std::string png = writeTempFile("", ".png");
    std::string scriptPath = writeTempFile(script, ".pdescript");
    args.insert(args.end(), {"--script", scriptPath, "--screenshot", png});
    ProcessRun run = runProgram(SF_TEST_DIALOG, args, "");
    EXPECT_EQ(run.status, 0) << run.err;
    return pngSize(png);
}

// A display at scale 2 gives a picture of twice the window's size in each direction.
TEST(Screenshots, TakenAtTheDisplaysScale) {
    auto plain = screenshotOf(kOpen + "output 1\n");
    setenv("GDK_SCALE", "2", 1);
    auto doubled = screenshotOf(kOpen + "output 1\n");
    unsetenv("GDK_SCALE");
    ASSERT_GT(plain.first, 0u);
    EXPECT_EQ(doubled, std::make_pair(plain.first * 2, plain.second * 2))
        << "got " << doubled.first << "x" << doubled.second << " at scale 2, " << plain.first << "x" << plain.second
        << " at scale 1";
}

TEST(Screenshots, HeightFollowsThePanelsLayout) {
    auto collapsed = screenshotOf(kOpen + "output 1\n");
    auto expanded = screenshotOf(kOpen + "output 1\ndialrestrict\n");
    auto collapsedAgain = screenshotOf(kOpen + "output 1\ndialrestrict\ndialrestrict\n");
    ASSERT_GT(collapsed.second, 307u) << "the dialog is no taller than its panel";
    EXPECT_EQ(expanded.second - collapsed.second, 347u - 307u)
        << "got " << collapsed.second << " px collapsed and " << expanded.second << " px expanded";
    EXPECT_EQ(collapsedAgain, collapsed);
    EXPECT_EQ(expanded.first, collapsed.first);
}

TEST(Screenshots, TopmostWindowIsTaken) {
    // The picker left open at the end is captured at its frame's size; an alert raised by the last line is
    // captured while it is up (smaller than the dialog).
    auto dialog = screenshotOf(kOpen + "output 1\n");
    auto picker =
        screenshotOf(kOpen + "output 1\naddressbook\npick 0\n", {"--contacts", samplePath("contacts/sample.vcf")});
    auto alert = screenshotOf(kOpen + "output 1\nprint\n");
    EXPECT_EQ(picker, (std::pair<unsigned, unsigned>{560, 420}));
    EXPECT_GT(alert.first, 0u);
    EXPECT_LT(alert.second, dialog.second)
        << "got an alert " << alert.second << " px high, the dialog " << dialog.second;
}

// The screenshot goes where --out's settings would: a link keeps pointing at the picture it names, and a path
// that can never hold one is refused with its reason before the window opens, left as it was.
TEST(Screenshots, WrittenAsTheSettingsFileIs) {
    const fs::path dir = fs::path(writeTempFile("", ".dir"));
    fs::remove(dir);
    fs::create_directory(dir);
    const std::string target = (dir / "picture.png").string();
    fs::create_symlink(target, dir / "link.png");
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.png");
    fs::create_symlink(dir / "loop-b.png", dir / "loop-a.png");
    fs::create_symlink(dir / "loop-a.png", dir / "loop-b.png");
    struct Row {
        const char* name;
        std::string path;
        const char* reason;  // nullptr when the picture is written
        fs::file_type left;  // what the path is afterwards
    };
    const std::vector<Row> rows = {
        {"a link to a new file", (dir / "link.png").string(), nullptr, fs::file_type::symlink},
        {"a FIFO", (dir / "fifo.png").string(), "not a regular file (a FIFO)", fs::file_type::fifo},
        {"a device", "/dev/null", "not a regular file (a device)", fs::file_type::character},
        {"a folder", (dir / "folder.png").string(), "Is a directory", fs::file_type::directory},
        {"a loop of links", (dir / "loop-a.png").string(), "Too many levels of symbolic links", fs::file_type::symlink},
    };
    const std::string script = writeTempFile(kOpen, ".pdescript");
    for (const Row& row : rows) {
        ProcessRun run = runProgram(SF_TEST_DIALOG, {"--script", script, "--screenshot", row.path}, "");
        EXPECT_EQ(fs::symlink_status(row.path).type(), row.left) << row.name << ": the path was replaced";
        if (!row.reason) {
            EXPECT_EQ(run.status, 0) << row.name << ": " << run.err;
            EXPECT_EQ(fileText(target).substr(1, 3), "PNG") << row.name << ": the link's file holds no picture";
            continue;
        }
        const std::string expected = "sendfax-dialog: cannot write the screenshot: " + row.path + ": " + row.reason;
        EXPECT_EQ(run.status, 1) << row.name;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), expected) << row.name;
    }
    fs::remove_all(dir);
}

// ---- Real key events ----

/// A running dialog a person types into through xdotool; killed at the end of the test if still running.
class TypedDialog {
public:
    explicit TypedDialog(std::vector<std::string> args) : out_(writeTempFile("", ".plist")) {
        std::filesystem::remove(out_);
        args.insert(args.begin(), {SF_TEST_DIALOG, "--out", out_});
        process_ = std::make_unique<Process>(args);
        window_ = waitForWindows(1).front();
        focus(window_);
    }
    /// The visible windows of the dialog's process, once there are `count` (empty after 10 s).
    std::vector<std::string> waitForWindows(std::size_t count) {
        for (int tenth = 0; tenth < 100; ++tenth) {
            auto ids = linesOf(xdotool({"search", "--onlyvisible", "--pid", std::to_string(process_->pid())}));
            if (ids.size() == count) return ids;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::vector<std::string>(count, "");
    }
    /// Gives `window` the keyboard; the program gets a moment to take the focus change before keys arrive.
    void focus(const std::string& window) {
        xdotool({"windowfocus", "--sync", window});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    void type(const std::string& text) { xdotool({"type", "--delay", "30", "--", text}); }
    /// Presses `keys`, blank-separated key names ("space Down Return"), one after the other.
    void key(const std::string& keys) {
        std::vector<std::string> args = {"key", "--delay", "60"};
        std::istringstream names(keys);
        for (std::string name; names >> name;) args.push_back(name);
        xdotool(args);
    }
    /// The window's height on the screen; 0 when it cannot be told.
    int height(const std::string& window) {
        std::string geometry = xdotool({"getwindowgeometry", "--shell", window});
        auto at = geometry.find("HEIGHT=");
        return at == std::string::npos ? 0 : std::atoi(geometry.c_str() + at + 7);
    }
    /// Waits for the program's end; its exit status.
    int exit() { return process_->wait(10).status; }
    const std::string& window() const { return window_; }
    const std::string& outPath() const { return out_; }
    std::string err() const { return process_->errorsSoFar(); }

private:
    std::string out_, window_;
    std::unique_ptr<Process> process_;  ///< the running dialog, killed with this object if it still runs
};

TEST(Keys, TypeAddAndPrint) {
    TypedDialog dialog({"--ppd", faxDefaultPPD()});
    ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
    // The number field has the focus: the panel shows with fax chosen.
    dialog.type("12a3");
    dialog.key("Return");
    dialog.type("0355550100");
    dialog.key("Return");
    dialog.key("ctrl+Return");
    EXPECT_EQ(dialog.exit(), 0) << dialog.err();
    std::string settings = fileText(dialog.outPath());
    EXPECT_NE(settings.find("<string>123</string>"), std::string::npos) << "got settings:\n" << settings;
    EXPECT_NE(settings.find("<string>0355550100</string>"), std::string::npos) << "got settings:\n" << settings;
    EXPECT_NE(settings.find("<string>2</string>"), std::string::npos) << "no count of 2 in:\n" << settings;
}

TEST(Keys, AlertIsDismissedByEnterAndEscapeCancels) {
    TypedDialog dialog({"--ppd", faxDefaultPPD()});
    ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
    dialog.type("---");
    dialog.key("Return");
    auto windows = dialog.waitForWindows(2);
    ASSERT_FALSE(windows.front().empty()) << "the invalid number raised no alert window";
    for (const auto& w : windows)
        if (w != dialog.window()) dialog.focus(w);
    dialog.key("Return");
    EXPECT_FALSE(dialog.waitForWindows(1).front().empty()) << "Enter did not dismiss the alert";
    dialog.focus(dialog.window());
    dialog.key("Escape");
    EXPECT_EQ(dialog.exit(), 3) << dialog.err();
    EXPECT_FALSE(fs::exists(dialog.outPath())) << "a cancelled dialog wrote " << dialog.outPath();
}

// With dial restriction on, pressing Add (Tab to it, Space) gives the number field the focus for the next number.
TEST(Keys, AddWithDialRestrictionReturnsToTheNumberField) {
    TypedDialog dialog({"--ppd", faxDefaultPPD()});
    ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
    // From the number field to the dial restriction box, on, and back to the number field.
    dialog.key("Tab Tab Tab space shift+Tab shift+Tab shift+Tab shift+Tab");
    for (const char* number : {"0312", "0345"}) {
        dialog.type(number);
        dialog.key("Tab");
        dialog.type(number);
        dialog.key("Tab space");
    }
    dialog.key("ctrl+Return");
    EXPECT_EQ(dialog.exit(), 0) << dialog.err();
    std::string settings = fileText(dialog.outPath());
    EXPECT_NE(settings.find("<string>0312</string>"), std::string::npos) << "got settings:\n" << settings;
    EXPECT_NE(settings.find("<string>0345</string>"), std::string::npos) << "got settings:\n" << settings;
}

// The picker opens with the search field focused; Escape there closes the picker and leaves the dialog open. Each
// list is one Tab stop whose arrows move the selection: the number taken is the one the arrows chose.
TEST(Keys, PickerByKeyboard) {
    TypedDialog dialog({"--ppd", faxDefaultPPD(), "--contacts", samplePath("contacts/sample.vcf")});
    ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
    // From the number field: the destination list, then Address Book.
    dialog.key("Tab Tab space");
    ASSERT_FALSE(dialog.waitForWindows(2).front().empty()) << "Address Book opened no picker";
    dialog.key("Escape");
    EXPECT_FALSE(dialog.waitForWindows(1).front().empty()) << "Escape in the search field did not close the picker";
    dialog.focus(dialog.window());
    dialog.key("space");
    ASSERT_FALSE(dialog.waitForWindows(2).front().empty()) << "Address Book opened no picker the second time";
    // Into the people (third person), into the numbers (second number), then To.
    dialog.key("Tab Down Down Tab Down Tab space Escape");
    EXPECT_FALSE(dialog.waitForWindows(1).front().empty()) << "the picker did not close";
    dialog.focus(dialog.window());
    dialog.key("ctrl+Return");
    EXPECT_EQ(dialog.exit(), 0) << dialog.err();
    std::string settings = fileText(dialog.outPath());
    EXPECT_NE(settings.find("555-010-7701"), std::string::npos) << "got settings:\n" << settings;
    EXPECT_EQ(settings.find("555-010-7700"), std::string::npos) << "got settings:\n" << settings;
}

// A printer the plug-in refuses has no panel, and a person's Print still prints: the settings are written and the
// job reaches the queue; Cancel cancels.
TEST(Keys, RefusedPrinterPrintsPlainly) {
    CupsSandbox server;
    ASSERT_TRUE(server.started()) << server.error();
    struct Row {
        const char* name;
        bool queue;            ///< --queue names the sandbox's queue
        const char* keys;      ///< what the person presses
        int status;            ///< the dialog's exit status
        bool settingsWritten;  ///< --out exists afterwards
        int jobs;              ///< jobs the server holds after the row (the rows run in order)
    };
    const Row rows[] = {
        {"PrintWithoutQueue", false, "ctrl+Return", 0, true, 0},
        {"PrintToQueue", true, "ctrl+Return", 0, true, 1},
        {"CancelWithoutQueue", false, "Escape", 3, false, 1},
        {"CancelWithQueue", true, "Escape", 3, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"--ppd", samplePath("NoFaxPrinter.ppd")};
        if (row.queue) args.insert(args.end(), {"--queue", "SendFax"});
        TypedDialog dialog(args);
        ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
        dialog.key(row.keys);
        EXPECT_EQ(dialog.exit(), row.status) << dialog.err();
        EXPECT_EQ(fs::exists(dialog.outPath()), row.settingsWritten) << "--out " << dialog.outPath();
        EXPECT_EQ(server.jobCount(), row.jobs) << "got the server's job count, expected the row's";
    }
}

// ---- The program on the desktop ----

// The .desktop file kept in the tree is valid, and its StartupWMClass is the class of every window of the dialog.
TEST(Desktop, FileIsValidAndNamesTheWindowsClass) {
    const std::string desktop = std::string(SF_TEST_SOURCE_DIR) + "/gui/com.quorvel.print.SendFaxDialog.desktop";
    ProcessRun validated = runProcess({"desktop-file-validate", desktop});
    EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
    std::string wmClass;
    for (const auto& line : linesOf(fileText(desktop)))
        if (line.rfind("StartupWMClass=", 0) == 0) wmClass = line.substr(15);
    ASSERT_EQ(wmClass, "com.quorvel.print.SendFaxDialog") << "the file's StartupWMClass";

    // The dialog and an alert it raises (an invalid number added).
    TypedDialog dialog({"--ppd", faxDefaultPPD()});
    ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
    dialog.type("---");
    dialog.key("Return");
    std::vector<std::string> windows = dialog.waitForWindows(2);
    ASSERT_FALSE(windows.front().empty()) << "the invalid number raised no alert window";
    for (const auto& w : windows) {
        std::string shown = xdotool({"getwindowname", w});
        ProcessRun hint = runProcess({"xprop", "-id", w, "WM_CLASS"});
        EXPECT_EQ(hint.out, "WM_CLASS(STRING) = \"" + wmClass + "\", \"" + wmClass + "\"\n") << "window " << shown;
    }
}

// ---- Printers of the print server, copies and pages ----

/// A private scheduler with the fax queue "SendFax" (at the front desk) and the plain queue "Plain" (in room 2,
/// stopped: out of paper), which is the default.
class TwoQueues {
public:
    TwoQueues() {
        if (!server.started()) return;
        // libcups keeps the server it found first; this process's own listings ask this scheduler.
        cupsSetServer(server.socket().c_str());
        std::string error;
        ready = server.addQueue("Plain", samplePath("NoFaxPrinter.ppd"), "Room 2", &error) &&
                server.addQueue("SendFax", samplePath("SendFaxSample.ppd"), "Front desk", &error) &&
                server.stopQueue("Plain", "out of paper") && server.setDefaultQueue("Plain");
        if (!ready) problem = error.empty() ? "the queues could not be set up" : error;
    }
    /// The printer URI's queue of `job`: what follows "/printers/".
    std::string queueOf(int job) const {
        std::string uri = server.jobAttributes(job)["job-printer-uri"];
        auto at = uri.rfind("/printers/");
        return at == std::string::npos ? uri : uri.substr(at + 10);
    }
    /// The number of the newest job; 0 when there is none.
    int lastJob() const { return server.jobCount(); }
    CupsSandbox server;
    bool ready = false;
    std::string problem;
};

TEST(Printers, TheServersQueuesWithStateAndLocationDefaultFirst) {
    TwoQueues queues;
    ASSERT_TRUE(queues.ready) << queues.server.error() << queues.problem;
    std::vector<std::string> got;
    for (const auto& printer : GuiListPrinters()) got.push_back(GuiPrinterLine(printer));
    EXPECT_EQ(got, (std::vector<std::string>{"Plain — stopped: out of paper — Room 2", "SendFax — idle — Front desk"}));
}

// Without --ppd the dialog opens on the default queue (the plain one: no panel) and a person's printer choice
// makes the panel anew; Print submits to the printer chosen.
TEST(Printers, ChoosingAPrinterMakesItsPanelAndPrintsThere) {
    TwoQueues queues;
    ASSERT_TRUE(queues.ready) << queues.server.error() << queues.problem;
    struct Row {
        const char* name;
        const char* keys;     ///< after the dialog opened, with the printer choice focused
        bool panelShown;      ///< the window is as tall as one with the panel afterwards
        const char* printer;  ///< the queue the job went to
    };
    const Row rows[] = {
        {"default printer", "", false, "Plain"},
        {"to the fax printer", "space Down Return", true, "SendFax"},
        {"there and back", "space Down Return space Up Return", false, "Plain"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TypedDialog dialog({});
        ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
        if (*row.keys) dialog.key(row.keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int height = dialog.height(dialog.window());
        EXPECT_EQ(height > 500, row.panelShown) << "got a window " << height << " px high";
        int before = queues.lastJob();
        dialog.key("ctrl+Return");
        EXPECT_EQ(dialog.exit(), 0) << dialog.err();
        ASSERT_EQ(queues.lastJob(), before + 1) << "no job was submitted";
        EXPECT_EQ(queues.queueOf(queues.lastJob()), row.printer);
    }
}

// A --queue the server does not have is refused, not replaced by the default printer: a script's session ends
// before its first line, a person's window says why and closes at Enter or Escape; nothing reaches any queue.
TEST(Printers, AQueueTheServerLacksIsRefusedNotReplacedByTheDefault) {
    TwoQueues queues;
    ASSERT_TRUE(queues.ready) << queues.server.error() << queues.problem;
    const std::string says = "sendfax-dialog: no queue NoSuchQueue on " + queues.server.socket() + ": ";
    auto jobsOnTheDefault = [] {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "Plain", 0, CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(count, jobs);
        return count;
    };
    {
        SCOPED_TRACE("a script that prints");
        ProcessRun run =
            runProgram(SF_TEST_DIALOG, {"--queue", "NoSuchQueue", "--script", "-"}, "open\nview\nshow\nsave\nprint\n");
        EXPECT_EQ(run.status, kHostSubmitFailedStatus) << run.out << run.err;
        EXPECT_EQ(run.out, "") << "the script ran for a queue the server does not have";
        EXPECT_NE(run.err.find(says), std::string::npos) << "got \"" << run.err << "\", expected " << says;
    }
    struct Person {
        const char* name;
        std::vector<std::string> args;
        const char* key;  ///< what dismisses the window that says why
    };
    const Person people[] = {
        {"the queue's own PPD, Enter", {"--queue", "NoSuchQueue"}, "Return"},
        {"a PPD of the dialog's own, Escape",
         {"--queue", "NoSuchQueue", "--ppd", samplePath("NoFaxPrinter.ppd")},
         "Escape"},
    };
    for (const Person& person : people) {
        SCOPED_TRACE(person.name);
        TypedDialog dialog(person.args);
        ASSERT_FALSE(dialog.window().empty()) << "no window said why: " << dialog.err();
        EXPECT_LT(dialog.height(dialog.window()), 200) << "got the Print dialog, expected the window that says why";
        dialog.key(person.key);
        EXPECT_EQ(dialog.exit(), kHostSubmitFailedStatus) << dialog.err();
        EXPECT_NE(dialog.err().find(says), std::string::npos) << "got \"" << dialog.err() << "\", expected " << says;
        EXPECT_FALSE(std::filesystem::exists(dialog.outPath())) << "settings were written for a refused queue";
    }
    EXPECT_EQ(jobsOnTheDefault(), 0) << "got jobs on the default queue, expected none";
    EXPECT_EQ(queues.lastJob(), 0) << "got jobs on the server, expected none";
}

// A raw queue has no PPD of its own and still takes jobs, as it does from any print dialog: chosen, it shows no
// panel (also after the fax printer's), offers papers of its own, and Print submits there.
TEST(Printers, AQueueWithoutPPDPrintsPlainly) {
    TwoQueues queues;
    ASSERT_TRUE(queues.ready) << queues.server.error() << queues.problem;
    std::string error;
    ASSERT_TRUE(queues.server.addQueue("Raw", "", "Basement", &error)) << error;
    struct Row {
        const char* name;
        const char* keys;  ///< after the dialog opened on the default (plain) printer, the choice focused
    };
    const Row rows[] = {
        {"from the plain printer", "space Down Return"},
        {"from the fax printer", "space Down Down Return space Up Return"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TypedDialog dialog({});
        ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
        dialog.key(row.keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int height = dialog.height(dialog.window());
        EXPECT_LT(height, 500) << "got a window " << height << " px high: a panel is shown";
        int before = queues.lastJob();
        dialog.key("ctrl+Return");
        EXPECT_EQ(dialog.exit(), 0) << dialog.err();
        EXPECT_EQ(dialog.err().find("cannot"), std::string::npos) << dialog.err();
        ASSERT_EQ(queues.lastJob(), before + 1) << "no job was submitted";
        EXPECT_EQ(queues.queueOf(queues.lastJob()), "Raw");
    }
}

// Copies, collation and pages reach the job as its standard attributes, whether the options set them or a person's
// keys do; pages that are no page range keep the dialog open and submit nothing.
TEST(Printers, CopiesAndPagesReachTheJob) {
    TwoQueues queues;
    ASSERT_TRUE(queues.ready) << queues.server.error() << queues.problem;
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* keys;  ///< then Ctrl+Return prints
        /// The job's attributes as the server tells them; "" for one it must not carry. Empty: no job, the
        /// dialog stays open.
        std::map<std::string, std::string> attributes;
    };
    const Row rows[] = {
        {"set by the options",
         {"--copies", "2", "--page-ranges", "3-4"},
         "",
         {{"copies", "2"},
          {"multiple-document-handling", "separate-documents-collated-copies"},
          {"page-ranges", "3-4"}}},
        {"typed by a person",
         {},
         "alt+s ctrl+a 4 Tab alt+o alt+e 1 minus 2 comma 6",
         {{"copies", "4"},
          {"multiple-document-handling", "separate-documents-uncollated-copies"},
          {"page-ranges", "1-2,6-6"}}},
        {"one copy of all pages",
         {"--page-ranges", "2"},
         "alt+a",
         {{"copies", ""}, {"multiple-document-handling", ""}, {"page-ranges", ""}}},
        {"a range that runs backwards", {}, "alt+e 5 minus 2", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = {"--ppd", samplePath("SendFaxSample.ppd"), "--queue", "SendFax"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        TypedDialog dialog(args);
        ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
        int before = queues.lastJob();
        if (*row.keys) dialog.key(row.keys);
        dialog.key("ctrl+Return");
        if (row.attributes.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_FALSE(dialog.waitForWindows(1).front().empty()) << "the dialog closed on a bad range";
            dialog.key("Escape");
            EXPECT_EQ(dialog.exit(), 3) << dialog.err();
            EXPECT_EQ(queues.lastJob(), before) << "a job was submitted with a bad range";
            continue;
        }
        EXPECT_EQ(dialog.exit(), 0) << dialog.err();
        ASSERT_EQ(queues.lastJob(), before + 1) << "no job was submitted";
        auto got = queues.server.jobAttributes(queues.lastJob());
        for (const auto& [name, value] : row.attributes) {
            auto it = got.find(name);
            EXPECT_EQ(it == got.end() ? "" : it->second, value) << "got the job's " << name << ", expected the row's";
        }
    }
}

// A printer change saves the old panel's values into the job's settings and the new panel takes them up: two
// destinations added on one fax queue are still there, and printed, after a change to another fax queue.
TEST(Printers, DestinationsSurviveAChangeToAnotherFaxPrinter) {
    CupsSandbox server;
    ASSERT_TRUE(server.started()) << server.error();
    cupsSetServer(server.socket().c_str());
    std::string error;
    const std::string faxPPD = faxDefaultPPD();
    ASSERT_TRUE(server.addQueue("Plain", samplePath("NoFaxPrinter.ppd"), "Room 2", &error) &&
                server.addQueue("FaxA", faxPPD, "Front desk", &error) &&
                server.addQueue("FaxB", faxPPD, "Back office", &error) && server.setDefaultQueue("Plain"))
        << error;
    TypedDialog dialog({});
    ASSERT_FALSE(dialog.window().empty()) << "no dialog window appeared: " << dialog.err();
    // The printer choice has the focus: on to FaxA, whose panel shows with fax chosen and the number field focused.
    dialog.key("space Down Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    dialog.type("0355550100");
    dialog.key("Return");
    dialog.type("0355550111");
    dialog.key("Return");
    // Copies, back to the paper size and the printer choice; on to FaxB.
    dialog.key("alt+s shift+Tab shift+Tab space Down Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int before = server.jobCount();
    dialog.key("ctrl+Return");
    EXPECT_EQ(dialog.exit(), 0) << dialog.err();
    ASSERT_EQ(server.jobCount(), before + 1) << "no job was submitted";
    std::string uri = server.jobAttributes(server.jobCount())["job-printer-uri"];
    EXPECT_EQ(uri.substr(uri.rfind('/') + 1), "FaxB") << "got the job's printer " << uri;
    std::string settings = fileText(dialog.outPath());
    for (const char* number : {"<string>0355550100</string>", "<string>0355550111</string>"})
        EXPECT_NE(settings.find(number), std::string::npos) << "no " << number << " in the settings:\n" << settings;
}

}  // namespace

// Each program's --help lists exactly the options its own table holds, within 80 columns, and its manual page
// names each of them; --version answers on standard output; an unknown option gives one line and the hint.
TEST(Programs, HelpVersionAndManualPagesAgreeWithTheOptionTables) {
    const std::string source = SF_TEST_SOURCE_DIR;
    // The options cups-sandbox's start takes, read from the arms of its parsing loop ("  --name) ...").
    std::vector<std::string> sandboxOptions;
    const std::regex arm("^  (--[a-z][a-z-]*)\\) .*");
    for (const auto& line : linesOf(fileText(source + "/scripts/cups-sandbox")))
        if (std::smatch m; std::regex_match(line, m, arm)) sandboxOptions.push_back(m[1]);
    ASSERT_FALSE(sandboxOptions.empty()) << "no option arms found in scripts/cups-sandbox";
    std::vector<std::string> pdehostOptions;
    for (const auto& row : HostRunOptionTable()) pdehostOptions.push_back(row.name);
    for (const auto& row : HostInspectOptionTable()) pdehostOptions.push_back(row.name);
    for (const auto& row : HostRecordOptionTable()) pdehostOptions.push_back(row.name);
    pdehostOptions.push_back("--json");
    struct Row {
        std::string program;
        std::string manPage;
        std::vector<std::string> options;  // from the program's own table
        int usageStatus;                   // the documented status of a usage error
    };
    const std::vector<Row> rows = {
        {SF_TEST_PDEHOST, "man/pdehost.1", pdehostOptions, 1},
        {SF_TEST_DIALOG, "man/sendfax-dialog.1", GuiOptionNames(), 1},
        {SF_TEST_BACKEND, "man/cups-sendfax.8", {}, 1},
        {source + "/scripts/cups-sandbox", "man/cups-sandbox.1", sandboxOptions, 2},
    };
    std::regex optionWord("--[a-z][a-z-]*");
    for (const Row& row : rows) {
        std::vector<std::string> options = row.options;
        options.insert(options.end(), {"--help", "--version"});
        ProcessRun help = runProcess({row.program, "--help"});
        EXPECT_EQ(help.status, 0) << row.program << " --help: " << help.err;
        std::set<std::string> listed;
        for (const auto& line : linesOf(help.out)) {
            EXPECT_LE(line.size(), 80u) << row.program << " --help, a line of " << line.size() << " columns: " << line;
            for (std::sregex_iterator at(line.begin(), line.end(), optionWord), end; at != end; ++at)
                listed.insert(at->str());
        }
        // The man page's roff writes a hyphen of an option as "\-".
        std::string man = fileText(source + "/" + row.manPage);
        for (std::size_t at; (at = man.find("\\-")) != std::string::npos;) man.replace(at, 2, "-");
        for (const auto& option : options) {
            EXPECT_TRUE(listed.count(option)) << row.program << " --help does not list " << option;
            EXPECT_TRUE(std::regex_search(man, std::regex(option + "(?![a-z-])")))
                << row.manPage << " does not name " << option;
        }
        for (const auto& word : listed)
            if (std::find(options.begin(), options.end(), word) == options.end() && word != "--queue's")
                ADD_FAILURE() << row.program << " --help lists " << word << ", which its option table does not hold";

        ProcessRun version = runProcess({row.program, "--version"});
        EXPECT_EQ(version.status, 0) << row.program << " --version: " << version.err;
        EXPECT_NE(version.out.find("(SendFax) "), std::string::npos)
            << row.program << " --version: got " << version.out;

        // The option first, and where a command's options go.
        std::vector<std::vector<std::string>> unknowns = {{row.program, "--no-such-option"}};
        if (row.program == SF_TEST_PDEHOST) unknowns.push_back({row.program, "run", "--no-such-option"});
        if (row.program.find("cups-sandbox") != std::string::npos)
            unknowns.push_back({row.program, "start", "/nonexistent/sandbox", "--no-such-option"});
        for (const auto& unknown : unknowns) {
            const std::string said = unknown.size() > 2 ? row.program + " " + unknown[1] : row.program;
            ProcessRun refused = runProcess(unknown);
            EXPECT_EQ(refused.status, row.usageStatus) << said << " --no-such-option: " << refused.err;
            EXPECT_TRUE(refused.out.empty()) << said << " --no-such-option wrote on stdout: " << refused.out;
            EXPECT_NE(refused.err.find("unknown option --no-such-option"), std::string::npos)
                << said << " --no-such-option: got " << refused.err;
            const std::string name = unknown[0].substr(unknown[0].rfind('/') + 1);
            const std::string hint = "Try '" + name + " --help' for more information.";
            const std::vector<std::string> lines = linesOf(refused.err);
            EXPECT_EQ(lines.size(), 2u) << said << " --no-such-option: got " << refused.err;
            EXPECT_EQ(lines.empty() ? "" : lines.back(), hint) << said << " --no-such-option: got the last line";
        }
    }
}
