// Tests of the model classification, the paper limits and the paper-change observer with its exception guard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "SendFaxPDETestPeer.h"
#include "destinations/AddressPanelController.h"
#include "platform/NSException.h"
#include "platform/NSNotificationCenter.h"
#include "platform/PMPageFormat.h"
#include "plugin/SendFaxStrings.h"
#include "support/ControlledPanel.h"
#include "support/FakeHost.h"
#include "support/PanelHearing.h"
#include "support/TestPPD.h"

namespace {

// The file name contains "QVInk", the part of the path that the classification rows below depend
// on.
const std::string kInkIcon = "/usr/share/sendfax/printers/SendFaxTest/QVInkTest.png";

std::string standardPPD() { return makeTestPPD(); }

/// A panel whose model class comes from `ppdText`, classified once as construction does.
ControlledPanel classified(const std::string& ppdText) {
    // The panel is already classified while it is built. Clearing the flag and calling
    // getmodelVersion again makes the bits the result of this one call.
    ControlledPanel p(std::make_shared<FakeHost>(ppdText));
    fieldsOf(p.panel).paperFlag = 0;
    p.panel->getmodelVersion();
    return p;
}

// Names the three known bits for failure messages. A flag holding only other bits also prints as
// "none", so the numeric comparison in the check decides, not this text.
std::string bits(int flag) {
    std::string out;
    if (flag & paperFlagSizeError) out += "SizeError ";
    if (flag & paperFlagA3Model) out += "A3Model ";
    if (flag & paperFlagA3SizeError) out += "A3SizeError ";
    return out.empty() ? "none" : out;
}

// ---- Model classification ----

struct ModelRow {
    const char* what;
    std::string iconPath;
    int modelNumber;
    std::string pageSizes;
    std::string extra;
    bool a3Model;
};

// Three conditions must hold together for the A3 model: "QVInk" somewhere in the icon path, in
// that spelling; the model number exactly 11; and QvA3 or A3.ShortGrain among the page sizes. Most
// refused rows break one condition and keep the others, so a failure points to the condition that
// changed.
TEST(ModelClass, FromIconPathModelNumberAndPageSizes) {
    // Model 111 would slip through if the number were compared as text that merely contains 11.
    // The folder row shows that the whole path is searched, not just the file name.
    const ModelRow rows[] = {
        {"ink icon, 11, QvA3", kInkIcon, 11, "Letter QvA3", "", true},
        {"ink icon, 11, A3.ShortGrain", kInkIcon, 11, "Letter A3.ShortGrain", "", true},
        {"ink icon inside a folder name", "/usr/share/sendfax/printers/QVInkJet/printer.png", 11, "QvA3", "", true},
        {"ink icon, 11, neither A3 size", kInkIcon, 11, "Letter A4 Tabloid A3.Fullbleed", "", false},
        {"plain icon, 11, both A3 sizes", "/usr/share/sendfax/printers/SendFaxTest/Laser.png", 11, "QvA3 A3.ShortGrain",
         "", false},
        {"icon spelled in small letters", "/usr/share/sendfax/printers/SendFaxTest/qvink.png", 11, "QvA3", "", false},
        {"ink icon, model 10", kInkIcon, 10, "QvA3", "", false},
        {"ink icon, model 12", kInkIcon, 12, "QvA3", "", false},
        {"ink icon, model 111", kInkIcon, 111, "QvA3 A3.ShortGrain", "", false},
        {"ink icon, no model number", kInkIcon, 0, "QvA3 A3.ShortGrain", "", false},
        {"no icon, 11, QvA3", "", 11, "QvA3", "", false},
        {"icon attribute with an empty value", "", 11, "QvA3", "*APPrinterIconPath: \"\"\n", false},
    };
    for (const auto& row : rows) {
        TestPPDOptions o;
        o.iconPath = row.iconPath;
        o.modelNumber = row.modelNumber;
        o.pageSizes = row.pageSizes;
        // The default stays QvA3 even in the row that does not list that size and expects a
        // standard model, so naming it as the default must not count as offering it.
        o.defaultPageSize = "QvA3";
        o.extra = row.extra;
        auto p = classified(makeTestPPD(o));
        EXPECT_EQ((fieldsOf(p.panel).paperFlag & paperFlagA3Model) != 0, row.a3Model)
            << row.what << ": got " << bits(fieldsOf(p.panel).paperFlag) << ", expected "
            << (row.a3Model ? "A3 model" : "standard");
        // Classification must not touch the size bits; those belong to readPageSetup, which has
        // not been asked for here.
        EXPECT_EQ(fieldsOf(p.panel).paperFlag & ~paperFlagA3Model, 0) << row.what << ": only the model bit may be set";
    }
}

TEST(ModelClass, WithoutPPDStaysStandard) {
    auto panel = std::make_shared<SendFaxPDE>();
    // This panel has no host to ask for a PPD. The call must return without one and leave the flag
    // at its initial zero.
    panel->getmodelVersion();
    EXPECT_EQ(fieldsOf(panel).paperFlag, 0);
}

// ---- Paper limits ----

struct PaperRow {
    // A paper and the size bits it should cause. The model bit is not part of the row: checkPapers
    // adds it, since it is the same for the whole table.
    double width;
    double height;
    std::optional<std::string> name;
    int expectedSizeBits;  // paperFlagSizeError / paperFlagA3SizeError
};

std::string describe(const PaperRow& r) {
    return std::to_string(r.width) + " x " + std::to_string(r.height) + " \"" + r.name.value_or("(no name)") + "\"";
}

// Runs all rows on one panel, so the flag carries over from row to row. An acceptable paper after
// a refused one therefore also proves that readPageSetup clears the old size bit while keeping the
// model bit.
void checkPapers(const std::string& ppdText, const std::vector<PaperRow>& rows, int modelBit) {
    auto p = classified(ppdText);
    // The model bit selects which limits apply, so with a wrong classification all the rows below
    // would be measured against the wrong limits. The check is fatal for that reason.
    ASSERT_EQ(fieldsOf(p.panel).paperFlag, modelBit);
    for (const auto& row : rows) {
        p.host->setPaper(row.width, row.height, row.name);
        p.panel->readPageSetup();
        EXPECT_EQ(fieldsOf(p.panel).paperFlag, modelBit | row.expectedSizeBits)
            << describe(row) << ": got " << bits(fieldsOf(p.panel).paperFlag) << ", expected "
            << bits(modelBit | row.expectedSizeBits);
    }
}

// A standard model takes papers less than 613 wide and less than 1009 high. Fractions are allowed
// for: 612.9 and 1008.99 pass, 613 and 1009 do not. The name plays no part here, so
// Letter.Fullbleed passes and A3.Fullbleed fails only because 842 is too wide.
TEST(PaperLimits, StandardModel) {
    // Each comparison with NaN is false, so a test written only as "too large" would let it pass.
    // Infinity and 1e300 do not fit an integer, and converting them to one before comparing would
    // be undefined.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    checkPapers(standardPPD(),
                {
                    {612, 792, "Letter", 0},
                    {612, 1008, "Legal", 0},
                    {595.28, 841.89, "A4", 0},
                    {612.9, 792, "Letter", 0},
                    {612, 1008.99, "Legal", 0},
                    {613, 792, "Wide613", paperFlagSizeError},
                    {612, 1009, "Tall1009", paperFlagSizeError},
                    {792, 1224, "Tabloid", paperFlagSizeError},
                    {612, 792, "Letter.Fullbleed", 0},
                    {842, 1191, "A3.Fullbleed", paperFlagSizeError},
                    {612, 792, std::nullopt, 0},
                    {nan, 792, "Letter", paperFlagSizeError},
                    {612, inf, "Letter", paperFlagSizeError},
                    {1e300, 792, "Letter", paperFlagSizeError},
                },
                0);
}

// The A3 ink model takes papers less than 843 wide and less than 1225 high and reports a refusal
// in its own bit. Here the name counts too: A3.Fullbleed and Tabloid.Fullbleed are refused in
// upper or lower case although their sizes fit, while Letter.Fullbleed passes. A missing or empty
// name leaves the decision to the size.
TEST(PaperLimits, A3InkModel) {
    checkPapers(makeA3InkPPD(),
                {
                    {842, 1191, "QvA3", 0},
                    {792, 1224, "Tabloid", 0},
                    {842.9, 1224.9, "QvA3", 0},
                    {612, 1008, "Legal", 0},
                    {843, 1191, "QvA3", paperFlagA3SizeError},
                    {842, 1225, "QvA3", paperFlagA3SizeError},
                    {843, 1191, std::nullopt, paperFlagA3SizeError},
                    {1191, 1684, "A2", paperFlagA3SizeError},
                    {842, 1191, "A3.Fullbleed", paperFlagA3SizeError},
                    {792, 1224, "Tabloid.Fullbleed", paperFlagA3SizeError},
                    {842, 1191, "a3.fullbleed", paperFlagA3SizeError},
                    {792, 1224, "TABLOID.FULLBLEED", paperFlagA3SizeError},
                    {612, 792, "Letter.Fullbleed", 0},
                    {842, 1191, "A3", 0},
                    {792, 1224, "Tabloid", 0},
                    {842, 1191, std::nullopt, 0},
                    {842, 1191, "", 0},
                },
                paperFlagA3Model);
}

// ---- Where readPageSetup stops ----

class FailingPaperFormat : public PMPageFormatObject {
public:
    // Fails with a status and a null paper, so a caller that went on without looking at the status
    // would have nothing to measure.
    OSStatus paper(PMPaper& out) const override {
        out = nullptr;
        return kPMInvalidParameter;
    }
};
class PaperWithoutWidth : public PMPaperObject {
public:
    PaperWithoutWidth() : PMPaperObject(2000, 2000, "Huge") {}
    // Writes 2000 and still reports failure. Code that ignored the status would find the paper too
    // large and set a size bit, which the test would see.
    OSStatus width(double& out) const override {
        out = 2000;
        return kPMInvalidParameter;
    }
};
class PaperWithoutHeight : public PMPaperObject {
public:
    PaperWithoutHeight() : PMPaperObject(2000, 2000, "Huge") {}
    // The width of this paper succeeds with 2000, already over either limit. The stop at the
    // height must still leave both size bits clear, so no verdict may be kept from the width
    // alone.
    OSStatus height(double& out) const override {
        out = 2000;
        return kPMInvalidParameter;
    }
};

// The host is given as a function, so each one is built when its row runs and no row inherits
// another's settings or page format.
struct StopRow {
    const char* what;
    std::function<std::shared_ptr<FakeHost>()> host;
    bool dropsObservations;
};

// When the paper cannot be read, stale size bits must go and the model bit must stay. Of all the
// stops, only null print settings from the host also end the panel's observations; the others
// leave both in place, so a later paper change is still noticed.
TEST(ReadPageSetup, EveryStopLeavesBothSizeBitsClear) {
    const std::string ppdText = standardPPD();
    // A paper far over the limits makes a missed stop visible: reading on past the absent print
    // settings would set a size bit.
    auto onHugePaper = [](std::shared_ptr<FakeHost> h) {
        h->setPaper(2000, 2000, "Huge");
        return h;
    };
    const StopRow rows[] = {
        {"host without print settings", [&] { return onHugePaper(HostWithoutPrintSettings(ppdText)); }, false},
        {"host giving no print settings",
         [&] {
             auto h = onHugePaper(std::make_shared<FakeHost>(ppdText));
             h->settings = nullptr;
             return h;
         },
         true},
        {"host without page format", [&] { return HostWithoutPageFormat(ppdText); }, false},
        {"host giving no page format",
         [&] {
             auto h = std::make_shared<FakeHost>(ppdText);
             h->pageFormatValue = nullptr;
             return h;
         },
         false},
        {"page format without paper",
         [&] {
             auto h = std::make_shared<FakeHost>(ppdText);
             h->pageFormatValue = std::make_shared<PMPageFormatObject>();
             return h;
         },
         false},
        {"page format whose paper fails",
         [&] {
             auto h = std::make_shared<FakeHost>(ppdText);
             h->pageFormatValue = std::make_shared<FailingPaperFormat>();
             return h;
         },
         false},
        {"paper whose width fails",
         [&] {
             auto h = std::make_shared<FakeHost>(ppdText);
             h->pageFormatValue = std::make_shared<PMPageFormatObject>(std::make_shared<PaperWithoutWidth>());
             return h;
         },
         false},
        {"paper whose height fails",
         [&] {
             auto h = std::make_shared<FakeHost>(ppdText);
             h->pageFormatValue = std::make_shared<PMPageFormatObject>(std::make_shared<PaperWithoutHeight>());
             return h;
         },
         false},
    };
    auto& centre = NSNotificationCenter::defaultCenter();
    for (const auto& row : rows) {
        ControlledPanel p(row.host());
        // Set after construction, because construction classifies the panel and would overwrite
        // bits set earlier. The A3 bit has no backing in the standard PPD, which shows that
        // readPageSetup keeps it without classifying again.
        fieldsOf(p.panel).paperFlag = paperFlagSizeError | paperFlagA3SizeError | paperFlagA3Model;  // stale bits
        centre.removeObserver(p.panel.get());  // exactly the two observations of a shown panel, made below
        centre.addObserver(p.panel, "checkPageSizeChange:", kPMPrintDestinationPaperDidChangeNotification);
        centre.addObserver(p.panel, "getvalue:", kQVNGetValueNotification);

        p.panel->readPageSetup();

        EXPECT_EQ(fieldsOf(p.panel).paperFlag, paperFlagA3Model)
            << row.what << ": got " << bits(fieldsOf(p.panel).paperFlag) << ", expected the model bit only";
        const bool kept = !row.dropsObservations;
        EXPECT_EQ(hearsPaperChanges(*p.panel), kept) << row.what << ": paper changes heard after the stop";
        // The count is exact: 2 would mean that an observation had been registered twice, which is
        // why the observers were removed before being added.
        EXPECT_EQ(picksHeard(*p.panel), kept ? 1 : 0) << row.what << ": picks heard after the stop";
        // The centre is shared by the whole process, so observations left here would reach into
        // later rows and tests.
        centre.removeObserver(p.panel.get());
    }
}

// Without a callback there is no host to ask, yet the size bits are still cleared and the model
// bit kept, just as at the stops above.
TEST(ReadPageSetup, WithoutCallbackClearsTheSizeBits) {
    auto panel = std::make_shared<SendFaxPDE>();
    fieldsOf(panel).paperFlag = paperFlagSizeError | paperFlagA3Model;
    panel->readPageSetup();
    EXPECT_EQ(fieldsOf(panel).paperFlag, paperFlagA3Model);
}

// ---- The paper-change observer ----

class PaperChange : public ::testing::Test {
protected:
    // Names p.panel at the end of the test, so a test that replaces p gets the replacement removed
    // from the shared centre.
    void TearDown() override { NSNotificationCenter::defaultCenter().removeObserver(p.panel.get()); }
    // Item 1 is fax and item 0 the printer. Only the popup is changed; a test that cares about
    // outputBin sets that field itself.
    void selectOutput(long index) { fieldsOf(p.panel).outputPopup->selectItemAtIndex(index); }
    void observe() {
        // Exactly the two observations of a shown panel: construction's own paper observation is made again here.
        NSNotificationCenter::defaultCenter().removeObserver(p.panel.get());
        NSNotificationCenter::defaultCenter().addObserver(
            p.panel, "checkPageSizeChange:", kPMPrintDestinationPaperDidChangeNotification);
        NSNotificationCenter::defaultCenter().addObserver(p.panel, "getvalue:", kQVNGetValueNotification);
    }

    // Declared before the panel, so it is in place while the panel is built and is destroyed after
    // it. The alerts are read from it instead of being shown.
    ScopedPresenter presenter;
    ControlledPanel p{std::make_shared<FakeHost>(standardPPD())};
};

// The handler is called directly, so the count does not depend on how often the panel is
// registered. Two calls with the same unfaxable paper must give two alerts: the panel does not
// remember that it has already warned.
TEST_F(PaperChange, AlertsEachTimeWhileTheFaxItemIsSelected) {
    selectOutput(1);
    p.host->setPaper(792, 1224, "Tabloid");
    p.panel->checkPageSizeChange(nullptr);
    p.panel->checkPageSizeChange(nullptr);
    ASSERT_EQ(presenter->alerts.size(), 2u);
    for (const auto& alert : presenter->alerts) {
        EXPECT_EQ(alert.title, SFLocalizedString("PaperSizeMainAlert"));
        EXPECT_EQ(alert.message, SFLocalizedString("PaperSizeAlert"));
        EXPECT_EQ(alert.button, SFLocalizedString("OK"));
    }
    EXPECT_EQ(fieldsOf(p.panel).outputPopup->indexOfSelectedItem(), 1) << "the output stays fax";
}

// The popup and outputBin are set against each other in both halves. With outputBin 0 and the fax
// item selected the alert comes; with outputBin 1 and the printer item it does not, and the count
// stays at 1.
TEST_F(PaperChange, AsksThePopupNotOutputBin) {
    fieldsOf(p.panel).outputBin = 0;
    selectOutput(1);
    p.host->setPaper(613, 792);
    p.panel->checkPageSizeChange(nullptr);
    EXPECT_EQ(presenter->alerts.size(), 1u);

    fieldsOf(p.panel).outputBin = 1;
    selectOutput(0);
    p.panel->checkPageSizeChange(nullptr);
    EXPECT_EQ(presenter->alerts.size(), 1u) << "no alert while the printer item is selected";
    // The bits follow the paper whatever the output is, so they are already right if the user
    // turns to fax later.
    EXPECT_EQ(fieldsOf(p.panel).paperFlag, paperFlagSizeError) << "but the bits are still updated";
}

TEST_F(PaperChange, A3InkModelGivesTheA3Alert) {
    p = ControlledPanel(std::make_shared<FakeHost>(makeA3InkPPD()));
    p.panel->getmodelVersion();
    selectOutput(1);
    // At 842 by 1191 this paper is within the A3 limits and is refused for its name alone, so the
    // alert also proves that the name check runs on this path.
    p.host->setPaper(842, 1191, "A3.Fullbleed");
    p.panel->checkPageSizeChange(nullptr);
    ASSERT_EQ(presenter->alerts.size(), 1u);
    EXPECT_EQ(presenter->alerts[0].message, SFLocalizedString("PaperSizeA3Alert"));
}

TEST_F(PaperChange, FaxablePaperGivesNoAlert) {
    selectOutput(1);
    // A stale bit is planted first. If the handler decided on the alert before reading the new
    // paper, it would warn about Legal.
    fieldsOf(p.panel).paperFlag = paperFlagSizeError;
    p.host->setPaper(612, 1008, "Legal");
    p.panel->checkPageSizeChange(nullptr);
    EXPECT_TRUE(presenter->alerts.empty());
    EXPECT_EQ(fieldsOf(p.panel).paperFlag, 0);
}

// Runs the given function in the middle of reading the page setup, at the point where the panel
// asks for the width. If the function returns, the paper behaves as an ordinary Letter.
class PaperRaising : public PMPaperObject {
public:
    explicit PaperRaising(std::function<void()> raise) : PMPaperObject(612, 792, "Letter"), raise_(std::move(raise)) {}
    OSStatus width(double& out) const override {
        raise_();
        out = 612;
        return noErr;
    }

private:
    std::function<void()> raise_;
};

// Thrown as its own type, so the guard must catch NSException as a base class and not just objects
// of exactly that class.
class DerivedException : public NSException {
public:
    DerivedException() : NSException("SFTestException", "derived") {}
};

// A platform exception must not leave the handler. The guard ends every observation of the panel,
// not just the paper one, and raises no alert although the fax item is selected.
TEST_F(PaperChange, PlatformExceptionIsCaughtAndEndsEveryObservation) {
    const std::pair<const char*, std::function<void()>> raisers[] = {
        {"NSException", [] { NSException::raise(NSInternalInconsistencyException, "paper went away"); }},
        {"a class derived from NSException", [] { throw DerivedException(); }},
    };
    for (const auto& [what, raise] : raisers) {
        // Registered anew in each round, because the round before ended both observations; without
        // this the second round would pass without having shown anything.
        observe();
        selectOutput(1);
        p.host->pageFormatValue = std::make_shared<PMPageFormatObject>(std::make_shared<PaperRaising>(raise));
        EXPECT_NO_THROW(p.panel->checkPageSizeChange(nullptr)) << what;
        EXPECT_FALSE(hearsPaperChanges(*p.panel)) << what << ": paper changes are still heard";
        EXPECT_EQ(picksHeard(*p.panel), 0) << what << ": every observation ends, the picker's too";
        EXPECT_TRUE(presenter->alerts.empty()) << what;
    }
}

// The guard is for platform exceptions only. Another C++ exception goes through to the caller, and
// the panel then keeps both observations.
TEST_F(PaperChange, OtherExceptionsReachThePoster) {
    observe();
    selectOutput(1);
    p.host->pageFormatValue = std::make_shared<PMPageFormatObject>(
        std::make_shared<PaperRaising>([] { throw std::runtime_error("not the platform's"); }));
    EXPECT_THROW(p.panel->checkPageSizeChange(nullptr), std::runtime_error);
    // The raising paper is replaced before the observations are checked, since any new reading of
    // it would throw again.
    p.host->setPaper(612, 792, "Letter");
    EXPECT_TRUE(hearsPaperChanges(*p.panel)) << "the paper observation stays";
    EXPECT_EQ(picksHeard(*p.panel), 1) << "the pick observation stays";
}

}  // namespace

namespace {

// ---- The observer as construction registers it, reached through the default centre ----

class PaperChangeThroughCentre : public ::testing::Test {
protected:
    // Uses the observation that construction itself makes, where the tests above register their
    // own. A failed assertion here keeps the test body from running with a null panel.
    void SetUp() override {
        panel = SendFaxPDE::initWithCallback(host);
        ASSERT_TRUE(panel);
    }
    // Called once the panel exists, so construction has read an ordinary paper and the exception
    // can come only from a posted change.
    void raiseFromWidth(std::function<void()> raise) {
        host->pageFormatValue = std::make_shared<PMPageFormatObject>(std::make_shared<PaperRaising>(std::move(raise)));
    }
    // Observers run inside this call, so an exception that the panel lets through comes out here,
    // where the tests can catch it.
    void post() {
        NSNotificationCenter::defaultCenter().postNotificationName(kPMPrintDestinationPaperDidChangeNotification,
                                                                   nullptr);
    }

    // The members are built in this order: the presenter first, then the host, and the panel only
    // in SetUp, so both are ready when it is constructed.
    ScopedPresenter presenter;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>(standardPPD());
    std::shared_ptr<SendFaxPDE> panel;
};

TEST_F(PaperChangeThroughCentre, PosterSeesNoPlatformExceptionAndLaterChangesAreNotSeen) {
    // Establishes that the panel hears changes to begin with; otherwise the check for silence
    // after the exception would prove nothing.
    ASSERT_TRUE(hearsPaperChanges(*panel));
    raiseFromWidth([] { NSException::raise(NSInvalidArgumentException, "bad paper"); });
    EXPECT_NO_THROW(post());
    EXPECT_FALSE(hearsPaperChanges(*panel)) << "paper changes are still heard";

    // The second exception is deliberately one that the guard does not catch. If the panel were
    // still registered it would come out of post, so a quiet second post proves that the handler
    // was not run.
    raiseFromWidth([] { throw std::runtime_error("would reach the poster if still observed"); });
    EXPECT_NO_THROW(post()) << "the panel no longer observes paper changes";
}

// The counterpart to the test above: the exception crosses both the guard and the centre to reach
// the poster, and the panel stays registered for the next change.
TEST_F(PaperChangeThroughCentre, OtherExceptionPassesToThePoster) {
    raiseFromWidth([] { throw std::logic_error("not the platform's"); });
    EXPECT_THROW(post(), std::logic_error);
    // A readable paper again, so that checking for the observation does not meet the exception a
    // second time.
    host->setPaper(612, 792, "Letter");
    EXPECT_TRUE(hearsPaperChanges(*panel)) << "the paper observation stays";
}

}  // namespace
