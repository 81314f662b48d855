// Tests of the plug-in spine: the factory's three answers, construction and its refusal, observers over the
// panel's life, the title, kind, options and summary, the text lookup rule and alerts.
#include <gtest/gtest.h>

#include "FakeHost.h"
#include "PanelFixture.h"
#include "PanelHearing.h"
#include "PlatformPeers.h"
#include "TempBundle.h"
#include "TestPPD.h"
#include "destinations/AddressPanelController.h"
#include "platform/NSBundle.h"
#include "platform/NSNotificationCenter.h"
#include "platform/PMPageFormat.h"
#include "plugin/SendFaxPDE.h"
#include "plugin/SendFaxPlugIn.h"
#include "plugin/SendFaxStrings.h"

namespace {

// The empty choice list gives a fixture PPD that lacks QVOutput altogether, which is one of the
// things a panel refuses at construction.
std::string noFaxPPD() {
    TestPPDOptions o;
    o.outputChoices = "";
    return makeTestPPD(o);
}

class PlugInTest : public ::testing::Test {
protected:
    // Runs before each test body, so whatever a test builds through the plug-in starts from the
    // built bundle, even when the test before it swapped in another one.
    void SetUp() override { useBuiltBundle(); }
    SendFaxPDEPlugIn plugIn;
};

// The outer optional and the list inside it answer different questions. A list of size 0 means the
// type is not served here, and an absent list means a panel was refused. With a host that can
// carry a panel, even the empty type must therefore give a list, just one with nothing in it.
TEST_F(PlugInTest, FactoryGivesOnePanelForThePrintDialogOnly) {
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    struct Row {
        std::string type;
        // Each row has to fill this, because the loop dereferences it without a check.
        std::optional<std::size_t> panels;
    };
    const Row rows[] = {
        {kPrintDialogPDEType, 1},
        {"bdb091f4-e57f-11d3-b5cc-0050e4603277", 0},
        {"", 0},
        {"com.example.other-dialog", 0},
    };
    for (const auto& row : rows) {
        PDEPanelList list = plugIn.PDEPanelsForType(row.type, host);
        // Stops the test before the next line dereferences the list.
        ASSERT_TRUE(list.has_value()) << "type \"" << row.type << "\": got no list, expected a list";
        EXPECT_EQ(list->size(), *row.panels) << "type \"" << row.type << "\"";
    }
}

// The host has no QVOutput, so it could not carry a panel. The foreign type still gets an empty
// list from it, which shows that the type settles the answer before the host's shortcomings
// matter. A dialog that is not ours must not be told of a failure.
TEST_F(PlugInTest, RefusedPanelGivesNoListButForeignTypeGivesEmptyList) {
    auto host = std::make_shared<FakeHost>(noFaxPPD());
    EXPECT_FALSE(plugIn.PDEPanelsForType(kPrintDialogPDEType, host).has_value());
    auto foreign = plugIn.PDEPanelsForType("com.example.other-dialog", host);
    ASSERT_TRUE(foreign.has_value());
    EXPECT_TRUE(foreign->empty());
    EXPECT_FALSE(plugIn.PDEPanelsForType(kPrintDialogPDEType, nullptr).has_value()) << "no host information";
}

// Both calls share one host on purpose: a panel cached per host would make the two pointers equal
// and fail the comparison.
TEST_F(PlugInTest, EachPrintDialogGetsItsOwnPanel) {
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    auto first = plugIn.PDEPanelsForType(kPrintDialogPDEType, host);
    auto second = plugIn.PDEPanelsForType(kPrintDialogPDEType, host);
    ASSERT_TRUE(first && second && first->size() == 1 && second->size() == 1);
    EXPECT_NE((*first)[0], (*second)[0]);
    // The list in `first` accounts for the single reference. A plug-in that kept a copy of the
    // pointer would raise the count to 2 and keep the panel alive after the dialog had let go of
    // its list.
    EXPECT_EQ((*first)[0].use_count(), 1) << "the list is the panel's only holder";
}

// The fixture has already put the built bundle in place, so this is the second initialisation. The
// call must still answer true, because a repeated initialisation is no failure, while the global
// pluginBundle goes on pointing to the first one.
TEST_F(PlugInTest, SecondBundleIsIgnored) {
    auto kept = pluginBundle;
    TempBundle other;
    auto otherBundle = other.open();
    // Without this check a bundle that failed to open would turn the test into one of passing
    // null.
    ASSERT_TRUE(otherBundle);
    EXPECT_TRUE(plugIn.initWithBundle(otherBundle));
    EXPECT_EQ(pluginBundle, kept);
}

// The host is given as a function and not as a ready object, so that the loop creates it and is
// its only owner. A host kept in the table would already count one reference, and the check for a
// use count of 1 would fail whatever the panel did.
struct RefusalRow {
    const char* what;
    std::function<std::shared_ptr<FakeHost>()> host;
};

// Each row takes away one thing the panel needs. Beyond returning no panel, a refused construction
// must leave no trace: no reference to the host, no further questions to it, no submitted choice
// and no observation in the centre.
TEST(PanelConstructionTest, RefusedHostsAreReleasedAndTouchedNoFurther) {
    useBuiltBundle();
    const RefusalRow rows[] = {
        {"host without the change operation", [] { return HostWithoutChangeOperation(makeTestPPD()); }},
        {"host without a PPD", [] { return std::make_shared<FakeHost>(""); }},
        {"PPD without QVOutput", [] { return std::make_shared<FakeHost>(noFaxPPD()); }},
    };
    auto& center = NSNotificationCenter::defaultCenter();
    center.postNotificationName(kPMPrintDestinationPaperDidChangeNotification, nullptr);  // drops gone observers
    // Taken after the post above. Counted earlier, the number could include observers that died in
    // other tests. The post inside the loop would drop them, and the comparison with `before`
    // would then fail for no reason of the panel's.
    const std::size_t before = NSNotificationCenterTestPeer::observationCount(center, nullptr);
    for (const auto& row : rows) {
        auto host = row.host();
        auto panel = SendFaxPDE::initWithCallback(host);
        EXPECT_FALSE(panel) << row.what << ": got a panel, expected none";
        // The one reference is the local variable `host`. A higher count means the failed
        // construction stored the callback somewhere and did not let it go.
        EXPECT_EQ(host.use_count(), 1) << row.what << ": the callback reference was kept";
        // A half-built panel that still listened would answer this post by asking the host for its
        // print settings, which the counters checked next would show.
        center.postNotificationName(kPMPrintDestinationPaperDidChangeNotification, nullptr);
        EXPECT_EQ(host->printSettingsCalls + host->pageFormatCalls, 0) << row.what << ": the host was asked further";
        EXPECT_TRUE(host->submittedChoices.empty()) << row.what;
        EXPECT_EQ(NSNotificationCenterTestPeer::observationCount(center, nullptr), before)
            << row.what << ": an observation was left behind";
    }
}

// How many times the host was asked for its print settings while one paper change was posted: once for each
// observation of the panel's that heard it.
int paperChangesHeard(FakeHost& host) {
    // The difference is taken so that calls made while the panel was built or shown do not count.
    // Reading the counter straight after the post relies on the centre delivering inside the call.
    // Panels on other hosts may hear the post too, but they raise their own host's counter and not
    // this one.
    const int before = host.printSettingsCalls;
    NSNotificationCenter::defaultCenter().postNotificationName(kPMPrintDestinationPaperDidChangeNotification, nullptr);
    return host.printSettingsCalls - before;
}

// Follows one panel from construction to destruction. The paper observation must exist from the
// start, while picks wait for the first show. Destruction must then give back the host and both
// kinds of observation, even though the panel was never hidden or finalized.
TEST(PanelConstructionTest, PanelObservesPaperChangesFromConstructionToDestruction) {
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    auto shown = makePanel(host, false);
    ASSERT_TRUE(shown.panel);
    // Kept as a raw pointer because the panel is destroyed below. From then on it serves just as
    // the identity by which observations are counted, since the object behind it is gone.
    const NSObject* key = shown.panel.get();
    EXPECT_EQ(paperChangesHeard(*host), 1) << "paper changes are heard once from construction";
    EXPECT_EQ(picksHeard(*shown.panel), 0) << "picks are heard only once the panel is shown";
    EXPECT_EQ(readObject(*shown.panel, "pdePluginCallbackObject"), std::static_pointer_cast<NSObject>(host));
    EXPECT_NE(fieldsOf(shown.panel).ppd, nullptr);
    EXPECT_NE(fieldsOf(shown.panel).outputOptions, nullptr);
    // Compared with a filled optional, so a flag that cannot be read by that name fails here as
    // well as one that is false.
    EXPECT_EQ(readFlag(*shown.panel, "useConstraintHandling"), std::optional<bool>(true));
    EXPECT_FALSE(fieldsOf(shown.panel).isOpenVal);
    // The fixture holds a reference to the host besides the local one and the panel's. It has to
    // go first, or the use count after the panel's destruction could not come down to 1.
    shown.host.reset();
    shown.panel.reset();
    EXPECT_EQ(host.use_count(), 1) << "destruction releases the callback";
    // The centre holds its observers weakly, so only its list shows an observation left behind.
    EXPECT_EQ(NSNotificationCenterTestPeer::observationCount(NSNotificationCenter::defaultCenter(), key), 0u)
        << "the destroyed panel left its observations behind";
    EXPECT_EQ(paperChangesHeard(*host), 0) << "nobody is left to hear it";
}

// Show and hide need not come in pairs: two shows followed by one hide must end with no pick
// observation at all. If the second show added an observation instead of replacing the first, one
// pick would be heard twice.
TEST(PanelLifecycleTest, ShowObservesPicksOnceUntilHide) {
    auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()), false);
    ASSERT_TRUE(shown.panel);
    shown.panel->willShow();
    EXPECT_TRUE(fieldsOf(shown.panel).isOpenVal);
    EXPECT_EQ(picksHeard(*shown.panel), 1);
    shown.panel->willShow();
    EXPECT_EQ(picksHeard(*shown.panel), 1) << "a second show observes picks again, still once";
    // The working lists are filled by hand, since a fresh panel might have none and their absence
    // after the hide would then prove nothing.
    fieldsOf(shown.panel).anArrayFax = std::vector<std::string>{"1"};
    fieldsOf(shown.panel).anArrayName = std::vector<std::string>{""};
    EXPECT_TRUE(shown.panel->shouldHide());
    EXPECT_EQ(picksHeard(*shown.panel), 0) << "a hidden panel takes no picks";
    // Hiding ends the interest in picks alone. The paper observation belongs to the panel's whole
    // life, so one change must still be heard exactly once.
    EXPECT_EQ(paperChangesHeard(*shown.host), 1) << "paper changes are still heard, once";
    EXPECT_FALSE(fieldsOf(shown.panel).isOpenVal);
    EXPECT_FALSE(fieldsOf(shown.panel).anArrayFax);
    EXPECT_FALSE(fieldsOf(shown.panel).anArrayName);
}

// No willShow comes before the hide, so clearing the working lists must not depend on the panel
// being open.
TEST(PanelLifecycleTest, HideOfANeverShownPanelStillDropsTheLists) {
    useBuiltBundle();
    auto panel = SendFaxPDE::initWithCallback(std::make_shared<FakeHost>(makeTestPPD()));
    ASSERT_TRUE(panel);
    fieldsOf(panel).anArrayFax = std::vector<std::string>{"1"};
    fieldsOf(panel).anArrayName = std::vector<std::string>{"x"};
    EXPECT_TRUE(panel->shouldHide());
    EXPECT_FALSE(fieldsOf(panel).anArrayFax);
    EXPECT_FALSE(fieldsOf(panel).anArrayName);
}

TEST(PanelLifecycleTest, FinalizeDropsEveryObservation) {
    auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()), true);
    ASSERT_TRUE(shown.panel);
    // Proves that the panel made with `true` is already listening. Without it, the zero expected
    // after finalize could come from a panel that never observed anything.
    ASSERT_EQ(picksHeard(*shown.panel), 1);
    // Goes further than shouldHide, which leaves the paper observation in place: after finalize
    // neither kind of notification may reach the panel.
    shown.panel->finalize();
    EXPECT_EQ(picksHeard(*shown.panel), 0) << "picks were still heard";
    EXPECT_EQ(paperChangesHeard(*shown.host), 0) << "paper changes were still heard";
}

// Checks the wiring between the loaded view and the panel. An outlet or action that is not
// connected would otherwise show up as nothing more than a control that does nothing.
TEST(PanelViewTest, ViewLoadsOnceAndConnectsEveryOutlet) {
    auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()), false);
    ASSERT_TRUE(shown.panel);
    auto& p = *shown.panel;
    auto view = p.panelView();
    EXPECT_EQ(view, fieldsOf(p).custompdeView);
    EXPECT_EQ(p.panelView(), view) << "a second request returns the same view";
    // The connection states are read while this table is built, so it has to come after panelView.
    // Built earlier, it would record the outlets as they were before that request.
    const std::pair<const char*, bool> outlets[] = {
        {"outputPopup", bool(fieldsOf(p).outputPopup)},
        {"addButton", bool(fieldsOf(p).addButton)},
        {"addressBookButton", bool(fieldsOf(p).addressBookButton)},
        {"deleteButton", bool(fieldsOf(p).deleteButton)},
        {"textBox", bool(fieldsOf(p).textBox)},
        {"tabelView", bool(fieldsOf(p).tabelView)},
        {"_numArrayCtrl", bool(fieldsOf(p)._numArrayCtrl)},
        {"outputTitle", bool(fieldsOf(p).outputTitle)},
        {"inputNumberTitle", bool(fieldsOf(p).inputNumberTitle)},
        {"destinationTitle", bool(fieldsOf(p).destinationTitle)},
        {"dialstrictButton", bool(fieldsOf(p).dialstrictButton)},
        {"dialStrictEditCtrl", bool(fieldsOf(p).dialStrictEditCtrl)},
        {"dailaStrictTitle", bool(fieldsOf(p).dailaStrictTitle)},
    };
    for (const auto& [name, connected] : outlets) EXPECT_TRUE(connected) << name << " is not connected";
    // The loop above reports unconnected outlets but goes on. This stops the test before the lines
    // below call through the pointers.
    ASSERT_TRUE(fieldsOf(p).tabelView && fieldsOf(p)._numArrayCtrl && fieldsOf(p).deleteButton && fieldsOf(p).textBox);
    EXPECT_EQ(view->frame().size.height, 307.0);
    EXPECT_TRUE(fieldsOf(p).dialStrictEditCtrl->isHidden());
    EXPECT_TRUE(fieldsOf(p).dailaStrictTitle->isHidden());
    ASSERT_EQ(fieldsOf(p).tabelView->tableColumns().size(), 2u);
    EXPECT_EQ(fieldsOf(p).tabelView->tableColumns()[0]->valueKey(), "name");
    EXPECT_EQ(fieldsOf(p).tabelView->tableColumns()[1]->valueKey(), "fax");
    EXPECT_EQ(fieldsOf(p).tabelView->contentController(), fieldsOf(p)._numArrayCtrl);
    // Delete sends its message to the array controller and not to the panel, so it has no row in
    // the table of actions below, where the panel is the target throughout.
    EXPECT_EQ(fieldsOf(p).deleteButton->target(), fieldsOf(p)._numArrayCtrl) << "Delete reaches the array controller";
    EXPECT_EQ(fieldsOf(p).textBox->delegate(), shown.panel);
    EXPECT_EQ(fieldsOf(p).dialStrictEditCtrl->delegate(), shown.panel);
    // The selectors are compared letter by letter, odd spellings included. Renaming one here or in
    // the view alone would break the connection.
    const std::pair<std::shared_ptr<NSControl>, const char*> actions[] = {
        {fieldsOf(p).outputPopup, "requestNewOutput:"},
        {fieldsOf(p).tabelView, "clickDestnation:"},
        {fieldsOf(p).addButton, "pushAddButton:"},
        {fieldsOf(p).addressBookButton, "pushAddressBoookButton:"},
        {fieldsOf(p).dialstrictButton, "clickDialiSrictButton:"},
    };
    for (const auto& [control, selector] : actions) {
        EXPECT_EQ(control->action(), selector);
        EXPECT_EQ(control->target(), shown.panel) << selector;
    }
}

// A failed load must not be remembered: the panel works without a view for as long as the empty
// bundle is in place, and the next request starts afresh.
TEST(PanelViewTest, FailedLoadReturnsNoViewAndIsTriedAgain) {
    useBuiltBundle();
    auto panel = SendFaxPDE::initWithCallback(std::make_shared<FakeHost>(makeTestPPD()));
    ASSERT_TRUE(panel);
    {
        TempBundle empty;
        // Declared after `empty`, so it is destroyed first. The built bundle is back in place
        // before the temporary one goes away, and line by line the block leaves nothing behind for
        // the request that follows it.
        ScopedPluginBundle swap(empty.open());
        EXPECT_FALSE(panel->panelView());
        EXPECT_FALSE(fieldsOf(panel).textBox);
        panel->willShow();  // every control is absent: nothing may break
        EXPECT_TRUE(panel->shouldHide());
    }
    EXPECT_TRUE(panel->panelView()) << "the next request loads from the real bundle";
}

// A show without a view cannot build the popup's menu, and must not record it as built either.
// Were popupInited set too early, the second show would skip the work and leave the items without
// the choices that requestNewOutput submits.
TEST(PanelViewTest, ShownBeforeItsViewLoadedThePopupIsBuiltOnTheNextShow) {
    useBuiltBundle();
    auto host = std::make_shared<FakeHost>(makeTestPPD());
    // The fake host has to take the choice, because the test ends by checking that outputBin
    // followed the pick.
    host->choiceMode = FakeHost::ChoiceMode::Accept;
    auto panel = SendFaxPDE::initWithCallback(host);
    ASSERT_TRUE(panel);
    panel->willShow();
    EXPECT_FALSE(fieldsOf(panel).popupInited) << "got initialised, expected not: there is no popup yet";
    ASSERT_TRUE(panel->panelView());
    panel->willShow();
    EXPECT_TRUE(fieldsOf(panel).popupInited);
    auto menu = fieldsOf(panel).outputPopup->menu();
    // Guards the loop below, which reads items 0 and 1 by index.
    ASSERT_EQ(menu->numberOfItems(), 2);
    const char* choices[] = {"Printer", "FAX"};
    for (long i = 0; i < 2; ++i)
        EXPECT_EQ(menu->itemAtIndex(i)->representedObject().value_or("(none)"), choices[i])
            << "item " << i << " carries its choice";
    fieldsOf(panel).outputPopup->selectItemAtIndex(1);
    // Called by hand in place of the popup's action. Exactly one submission is expected
    // afterwards, so neither of the two shows may have submitted a choice of its own.
    panel->requestNewOutput(fieldsOf(panel).outputPopup);
    ASSERT_EQ(host->submittedChoices.size(), 1u) << "the fax pick reaches the host";
    EXPECT_EQ(host->submittedChoices[0].second, "FAX");
    EXPECT_EQ(fieldsOf(panel).outputBin, 1);
}

TEST(PanelProtocolTest, NameKindOptionsAndSummary) {
    auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()), false);
    ASSERT_TRUE(shown.panel);
    auto& p = *shown.panel;
    EXPECT_EQ(p.panelKind(), "com.quorvel.print.pde.CocoaSendFaxKind");
    EXPECT_EQ(p.supportedPPDOptionKeys(), std::vector<std::string>{"QVOutput"});
    struct Row {
        std::int32_t outputBin;
        std::string value;
    };
    // Only 0 reads as printer. The value -1, no known output, is summed up as fax, whereas the
    // print gate lets the same value through as a printer job, so the two cannot share one test of
    // the value. The texts go through the lookup here too, which keeps the rows independent of the
    // current language.
    const Row rows[] = {
        {0, SFLocalizedString(" Printer")}, {1, SFLocalizedString(" FAX")}, {-1, SFLocalizedString(" FAX")}};
    for (const auto& row : rows) {
        fieldsOf(p).outputBin = row.outputBin;
        auto summary = p.summaryInfo();
        ASSERT_EQ(summary.size(), 1u) << "outputBin " << row.outputBin;
        EXPECT_EQ(summary.begin()->first, SFLocalizedString(" QVOutput"));
        EXPECT_EQ(summary.begin()->second, row.value) << "outputBin " << row.outputBin;
    }
}

// The first lookup decides the title for the panel's life, so a later change of language must not
// alter it.
TEST(PanelProtocolTest, TitleIsLookedUpOnce) {
    auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()), false);
    ASSERT_TRUE(shown.panel);
    std::string first = shown.panel->panelName();
    EXPECT_EQ(first, "Send Fax");
    ScopedLanguage german("de");
    // Shows that a fresh lookup would give a different text now. If the German catalog were
    // absent, the next expectation would hold even for a panel that looked its title up again.
    ASSERT_EQ(SFLocalizedString("SendFax Title"), "Fax senden") << "the German catalog is in the bundle";
    EXPECT_EQ(shown.panel->panelName(), first) << "the title was looked up again";
}

// Names and order are both fixed by this list, so adding, renaming or moving a field of the panel
// means changing it here as well. The spelling of the names counts, since valueForKey and the read
// helpers find fields by them.
TEST(PanelProtocolTest, FieldsReadByNameInDeclarationOrder) {
    auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()), false);
    ASSERT_TRUE(shown.panel);
    const std::vector<std::string> expected = {"pdePluginCallbackObject",
                                               "thePDEName",
                                               "outputPopup",
                                               "addButton",
                                               "addressBookButton",
                                               "deleteButton",
                                               "textBox",
                                               "tabelView",
                                               "custompdeView",
                                               "_numArrayCtrl",
                                               "outputTitle",
                                               "inputNumberTitle",
                                               "destinationTitle",
                                               "dialstrictButton",
                                               "dialStrictEditCtrl",
                                               "dailaStrictTitle",
                                               "dialStrictfilterString",
                                               "outputBin",
                                               "inputString",
                                               "popupInited",
                                               "filterString",
                                               "anArrayName",
                                               "anArrayFax",
                                               "useConstraintHandling",
                                               "ppd",
                                               "outputOptions",
                                               "paperFlag",
                                               "isOpenVal",
                                               "addressPanelController",
                                               "mstrAddressFaxNum"};
    EXPECT_EQ(shown.panel->keyValueKeys(), expected);
    // A field holding no object reads as monostate, while the option pointer below reads as its
    // keyword text.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(shown.panel->valueForKey("addressPanelController")));
    EXPECT_EQ(std::get<std::string>(shown.panel->valueForKey("outputOptions")), "QVOutput");
}

struct LookupRow {
    std::string language;
    std::string key;
    std::string expected;
};

// A key that is found gives its translation, and an unknown key comes back exactly as it was
// passed. " Printer" becomes "Printer" or "Drucker" without the leading blank, but " No such
// caption" keeps its blank because nothing may trim it.
TEST(TextLookupTest, TranslationOrKeyItself) {
    useBuiltBundle();
    const LookupRow rows[] = {
        {"", " Printer", "Printer"}, {"de", " Printer", "Drucker"},    {"fr", " FAX", "Télécopie"},
        {"ja", "OK", "OK"},          {"de", "NoSuchKey", "NoSuchKey"}, {"", " No such caption", " No such caption"},
    };
    for (const auto& row : rows) {
        ScopedLanguage language(row.language);
        EXPECT_EQ(SFLocalizedString(row.key), row.expected)
            << "key \"" << row.key << "\" in \"" << row.language << "\"";
    }
}

TEST(TextLookupTest, ButtonTitlesComeFromTheStringsTableInEveryLanguage) {
    useBuiltBundle();
    struct Row {
        std::string language;
        std::string add, remove, book;
    };
    const Row rows[] = {
        {"en", "Add", "Delete", "Address Book"},
        {"de", "Hinzufügen", "Löschen", "Adressbuch"},
        {"fr", "Ajouter", "Supprimer", "Carnet d'adresses"},
        {"ja", "追加", "削除", "アドレス帳"},
    };
    for (const auto& row : rows) {
        // Set before the panel is made, because the button titles are read straight after that and
        // nothing here asks for them again. It is scoped to one pass, so the next row starts from
        // the earlier language.
        ScopedLanguage language(row.language);
        auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()));
        ASSERT_TRUE(shown.panel) << row.language;
        const SendFaxPDE& p = *shown.panel;
        const std::pair<std::string, std::string> titles[] = {{fieldsOf(p).addButton->title(), row.add},
                                                              {fieldsOf(p).deleteButton->title(), row.remove},
                                                              {fieldsOf(p).addressBookButton->title(), row.book}};
        for (const auto& [got, expected] : titles)
            EXPECT_EQ(got, expected) << row.language << ": got \"" << got << "\", expected \"" << expected << "\"";
    }
}

// With no translations to be had, the lookup has to fall back to the keys everywhere: in direct
// calls, in an alert and in the summary. Nothing may come out empty.
TEST(TextLookupTest, EmptyStringsTableShowsTheKeys) {
    TempBundle empty;
    ScopedPluginBundle swap(empty.open());
    ScopedPresenter presenter;
    EXPECT_EQ(SFLocalizedString(" Printer"), " Printer");
    EXPECT_EQ(SFLocalizedString(" FAX"), " FAX");
    auto panel = SendFaxPDE::initWithCallback(std::make_shared<FakeHost>(makeTestPPD()));
    ASSERT_TRUE(panel);
    panel->alertKind("PaperSizeMainAlert", "PaperSizeAlert");
    ASSERT_EQ(presenter->alerts.size(), 1u);
    EXPECT_EQ(presenter->alerts[0].title, "PaperSizeMainAlert");
    EXPECT_EQ(presenter->alerts[0].message, "PaperSizeAlert");
    EXPECT_EQ(presenter->alerts[0].button, "OK");
    // A new panel sums itself up as printer, although it was neither shown nor given a view.
    EXPECT_EQ(panel->summaryInfo(), (std::map<std::string, std::string>{{" QVOutput", " Printer"}}));
}

TEST(AlertTest, AlertShowsLocalizedTextsUnchangedWithOneButton) {
    auto shown = makePanel(std::make_shared<FakeHost>(makeTestPPD()), false);
    ASSERT_TRUE(shown.panel);
    ScopedPresenter presenter;
    shown.panel->alertKind("PaperSizeMainAlert", "PaperSizeAlert");
    ASSERT_EQ(presenter->alerts.size(), 1u);
    EXPECT_EQ(presenter->alerts[0].title, SFLocalizedString("PaperSizeMainAlert"));
    EXPECT_EQ(presenter->alerts[0].message, SFLocalizedString("PaperSizeAlert"));
    // The message holds a literal percent sign. Passing it on as a format string would garble it,
    // so the alert must hand the text over as plain text.
    EXPECT_NE(presenter->alerts[0].message.find("100%"), std::string::npos) << "the percent sign is shown as it stands";
    EXPECT_EQ(presenter->alerts[0].button, "OK");
    EXPECT_FALSE(fieldsOf(shown.panel).isOpenVal) << "an alert changes no state";
}

}  // namespace
