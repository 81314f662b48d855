// Tests of dial restriction: the two layouts and the order in which the panel is rearranged, the reading of the
// mode from the print settings, and adds that need the number twice.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/DestinationHelpers.h"
#include "support/TestPPD.h"

namespace {

// The first entry holds the mode and the second the number for the verify field. Both are read as
// single texts; a list under either key counts as nothing usable.
constexpr const char* kCheckBoxKey = "com.quorvel.print.PrintSettings.dialstrictCheckBox";
constexpr const char* kVerifyKey = "com.quorvel.print.PrintSettings.dialstrictfaxnum";

std::string num(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// A complete host that writes its resize notices into the same log as the panel's controls.
class ResizeLoggingHost : public FakeHost {
public:
    // The answers are the operations the host says it offers. Leaving one out lets a test see how
    // the panel behaves with a host that lacks it.
    explicit ResizeLoggingHost(std::vector<SEL> answers = allHostSelectors()) : FakeHost(makeTestPPD(), answers) {}
    // The base call comes first and must stay, because the tests also read its resizeCount.
    void panelViewDidResize() override {
        FakeHost::panelViewDidResize();
        log.push_back("resize");
    }
    // Written to by this host and by the fixture's observers alike. One shared list is what makes
    // the order between control moves and resize notices visible.
    std::vector<std::string> log;
};

struct Frames {
    NSRect view, field, title, button;
    bool operator==(const Frames&) const = default;
};

Frames framesOf(const SendFaxPDE& p) {
    return {fieldsOf(p).custompdeView->frame(), fieldsOf(p).dialStrictEditCtrl->frame(),
            fieldsOf(p).dailaStrictTitle->frame(), fieldsOf(p).addButton->frame()};
}

// Gives x, y, width and height. The tests compare these texts instead of the structs, so a failure
// shows which number is off.
std::string describe(const NSRect& r) {
    return "[" + num(r.origin.x) + "," + num(r.origin.y) + "," + num(r.size.width) + "," + num(r.size.height) + "]";
}
std::string describe(const Frames& f) {
    return "view " + describe(f.view) + " field " + describe(f.field) + " title " + describe(f.title) + " button " +
           describe(f.button);
}

// Works out the expanded layout from the collapsed one. The view's height is set outright, 307 to
// 347, while the three controls move by fixed steps: 70 for the field, 55 for the title and 40 for
// the button. All other values stay, so an unexpected change of width or x fails the comparison.
Frames expanded(const Frames& collapsed) {
    Frames f = collapsed;
    f.view.size.height = 347.0;
    f.field.origin.y -= 70.0;
    f.title.origin.y -= 55.0;
    f.button.origin.y -= 40.0;
    return f;
}

// Opens a collapsed fax panel on a logging host and watches the four views that the rearranging
// touches. Tests act through click() and then compare frames, control states and the last log
// entries.
class DialRestriction : public ::testing::Test {
protected:
    void SetUp() override { open(allHostSelectors()); }
    // Also called by tests that need a host with fewer operations, and then replaces what SetUp
    // made. The old observations go first, since their callbacks hold plain pointers to views of
    // the panel that is about to be replaced.
    void open(std::vector<SEL> answers) {
        observations.clear();
        host = std::make_shared<ResizeLoggingHost>(std::move(answers));
        shown = makeFaxPanel(host);
        ASSERT_TRUE(shown.panel);
        // The moves worked out by expanded() hold only from this height, so a panel that opened at
        // another one would make the later comparisons meaningless.
        ASSERT_EQ(fieldsOf(p()).custompdeView->frame().size.height, 307.0) << "the panel opens collapsed";
        collapsed = framesOf(p());
        host->resizeCount = 0;  // showing the panel has told the host once already
        // The change itself is ignored for the three controls: whatever is reported, the line
        // gives the current y. A notice without a move therefore logs the same y again, which the
        // tests with an odd height rely on.
        watch(fieldsOf(p()).dialStrictEditCtrl, "field",
              [](const NSView& v, const NSChange&) { return num(v.frame().origin.y); });
        watch(fieldsOf(p()).dailaStrictTitle, "title",
              [](const NSView& v, const NSChange&) { return num(v.frame().origin.y); });
        watch(fieldsOf(p()).addButton, "button",
              [](const NSView& v, const NSChange&) { return num(v.frame().origin.y); });
        // The height alone could not tell a resize from a redraw request, so the latter is marked,
        // giving view 347 and then view 347 display.
        watch(fieldsOf(p()).custompdeView, "view", [](const NSView& v, const NSChange& c) {
            return num(v.frame().size.height) + (c.property == NSProperty::needsDisplay ? " display" : "");
        });
    }
    template <class F>
    void watch(const std::shared_ptr<NSView>& view, std::string name, F describeView) {
        // The callback gets a plain pointer and so does not keep the view alive. It is valid for
        // as long as the panel holds the view.
        NSView* raw = view.get();
        observations.push_back(view->observeChanges([this, raw, name, describeView](const NSChange& change) {
            host->log.push_back(name + " " + describeView(*raw, change));
        }));
    }
    /// The last six log entries: what the rearranging step does, in order.
    std::vector<std::string> lastSteps() const {
        const auto& log = host->log;
        // With fewer than six entries the whole log is returned, so the subtraction never goes
        // before the beginning, and the comparison fails showing the short log.
        return std::vector<std::string>(log.size() >= 6 ? log.end() - 6 : log.begin(), log.end());
    }
    // The log is emptied first, so the entries that follow belong to this click. A failed
    // assertion here leaves only this helper; the calling test goes on.
    void click() {
        host->log.clear();
        ASSERT_TRUE(fieldsOf(p()).dialstrictButton->userClick());
    }
    SendFaxPDE& p() { return *shown.panel; }

    // The order of the members matters when they are destroyed, which happens from the last to the
    // first: the observations go before the panel, and the host with the log goes after both.
    std::shared_ptr<ResizeLoggingHost> host;
    ShownPanel shown;
    Frames collapsed;
    std::vector<NSObservation> observations;
};

// Checks the same things in both directions. The controls move first, then the view gets its
// height and is marked for redrawing, and the host is told last, when the new size is already in
// place.
TEST_F(DialRestriction, OnExpandsAndOffReversesEveryMoveExactly) {
    const Frames open = expanded(collapsed);
    click();
    EXPECT_EQ(fieldsOf(p()).dialstrictButton->state(), NSControlStateValueOn);
    EXPECT_EQ(describe(framesOf(p())), describe(open));
    EXPECT_FALSE(fieldsOf(p()).dialStrictEditCtrl->isHidden());
    EXPECT_TRUE(fieldsOf(p()).dialStrictEditCtrl->isEnabled());
    EXPECT_FALSE(fieldsOf(p()).dailaStrictTitle->isHidden());
    EXPECT_TRUE(fieldsOf(p()).dailaStrictTitle->isEnabled());
    EXPECT_EQ(lastSteps(), (std::vector<std::string>{
                               "field " + num(open.field.origin.y), "title " + num(open.title.origin.y),
                               "button " + num(open.button.origin.y), "view 347", "view 347 display", "resize"}));

    // Gives the collapse something to empty; without it the checks of the text and the memory
    // below would pass on a field that was empty anyway.
    typeInto(fieldsOf(p()).dialStrictEditCtrl, "55");
    click();
    EXPECT_EQ(fieldsOf(p()).dialstrictButton->state(), NSControlStateValueOff);
    EXPECT_EQ(describe(framesOf(p())), describe(collapsed)) << "collapsing reverses each move exactly";
    EXPECT_TRUE(fieldsOf(p()).dialStrictEditCtrl->isHidden());
    EXPECT_FALSE(fieldsOf(p()).dialStrictEditCtrl->isEnabled());
    EXPECT_TRUE(fieldsOf(p()).dailaStrictTitle->isHidden());
    EXPECT_FALSE(fieldsOf(p()).dailaStrictTitle->isEnabled());
    EXPECT_EQ(fieldsOf(p()).dialStrictEditCtrl->stringValue(), "") << "collapsing empties the verify field";
    EXPECT_EQ(fieldsOf(p()).dialStrictfilterString.value_or("(none)"), "") << "and its memory";
    EXPECT_EQ(lastSteps(), (std::vector<std::string>{
                               "field " + num(collapsed.field.origin.y), "title " + num(collapsed.title.origin.y),
                               "button " + num(collapsed.button.origin.y), "view 307", "view 307 display", "resize"}));
    EXPECT_EQ(host->resizeCount, 2);
}

// A refused character puts the field back to its memory. The number is typed, the panel collapsed
// and opened again, and then a letter is tried: had the collapse emptied just the text, the letter
// would bring 55 back.
TEST_F(DialRestriction, EmptiedVerifyFieldForgetsTheNumberItHeld) {
    click();
    typeInto(fieldsOf(p()).dialStrictEditCtrl, "55");
    click();
    click();
    typeInto(fieldsOf(p()).dialStrictEditCtrl, "a");
    EXPECT_EQ(fieldsOf(p()).dialStrictEditCtrl->stringValue(), "") << "a refused keystroke must not bring back 55";
}

// The moves are relative and start from 307 or 347 only. At 320 the mode still goes on, but
// nothing moves and the verify field stays hidden. The six closing entries appear all the same,
// with the old positions.
TEST_F(DialRestriction, AnyOtherHeightKeepsTheLayoutButTellsTheHost) {
    fieldsOf(p()).custompdeView->setFrameSize(NSSize{collapsed.view.size.width, 320.0});
    Frames odd = framesOf(p());
    click();
    EXPECT_EQ(fieldsOf(p()).dialstrictButton->state(), NSControlStateValueOn);
    EXPECT_EQ(describe(framesOf(p())), describe(odd));
    EXPECT_TRUE(fieldsOf(p()).dialStrictEditCtrl->isHidden());
    EXPECT_EQ(lastSteps(), (std::vector<std::string>{
                               "field " + num(odd.field.origin.y), "title " + num(odd.title.origin.y),
                               "button " + num(odd.button.origin.y), "view 320", "view 320 display", "resize"}));
}

// The state is set by hand and the handler called directly, since there is no view to work with.
// The view is put back before framesOf, which dereferences it.
TEST_F(DialRestriction, WithoutPanelViewTheHostHearsNothing) {
    auto view = fieldsOf(p()).custompdeView;
    fieldsOf(p()).custompdeView.reset();
    fieldsOf(p()).dialstrictButton->setState(NSControlStateValueOn);
    p().clickDialiSrictButton(fieldsOf(p()).dialstrictButton);
    fieldsOf(p()).custompdeView = view;
    EXPECT_EQ(host->resizeCount, 0);
    EXPECT_EQ(describe(framesOf(p())), describe(collapsed)) << "no panel height, no layout change";
}

// A host that does not list the resize operation must not be called, yet this may not hold up the
// layout: the panel reaches 347 regardless.
TEST_F(DialRestriction, HostWithoutResizeOperationIsNotAsked) {
    std::vector<SEL> answers;
    for (const auto& s : allHostSelectors())
        if (s != kPDESelPanelViewDidResize) answers.push_back(s);
    open(answers);
    click();
    EXPECT_EQ(host->resizeCount, 0);
    EXPECT_EQ(fieldsOf(p()).custompdeView->frame().size.height, 347.0) << "the panel still expands";
}

// With the mode off, text in the number field is enough to enable Add; with it on, both fields
// need text. Here 123 and 9 differ and the button is on, because equality is tested only when it
// is clicked.
TEST_F(DialRestriction, AddButtonFollowsTheClickAtOnce) {
    typeInto(fieldsOf(p()).textBox, "123");
    ASSERT_TRUE(fieldsOf(p()).addButton->isEnabled());
    click();
    EXPECT_FALSE(fieldsOf(p()).addButton->isEnabled()) << "the verify field is still empty";
    typeInto(fieldsOf(p()).dialStrictEditCtrl, "9");
    EXPECT_TRUE(fieldsOf(p()).addButton->isEnabled()) << "both fields hold text, equal or not";
    click();
    EXPECT_TRUE(fieldsOf(p()).addButton->isEnabled()) << "off again: the number field alone decides";
}

// Goes through three outcomes: differing entries, equal entries, and equal entries of a number
// already listed. The comparison comes before the add checks, so a mismatch gives its own alert
// and leaves the memory at 0355, whereas an attempt that reaches the checks clears it.
TEST_F(DialRestriction, AddNeedsTheSameNumberTwice) {
    ScopedPresenter presenter;
    click();
    typeInto(fieldsOf(p()).textBox, "0355");
    typeInto(fieldsOf(p()).dialStrictEditCtrl, "0356");
    ASSERT_TRUE(fieldsOf(p()).addButton->userClick());
    EXPECT_EQ(recordedTexts(*presenter), expectedTexts({{"DIALRESTRICT_MAIN", "DIALRESTRICT_SUB"}}));
    EXPECT_TRUE(listOf(p()).empty());
    EXPECT_EQ(fieldsOf(p()).textBox->stringValue(), "0355");
    EXPECT_EQ(fieldsOf(p()).dialStrictEditCtrl->stringValue(), "0356");
    EXPECT_EQ(fieldsOf(p()).filterString.value_or("(none)"), "0355") << "a differing verify entry is no add attempt";

    presenter->alerts.clear();
    // Replaces the one character at index 3, so 0356 becomes 0355 and now matches the number
    // field.
    fieldsOf(p()).dialStrictEditCtrl->userReplaceCharacters(NSRange{3, 1}, "5");
    ASSERT_TRUE(fieldsOf(p()).addButton->userClick());
    EXPECT_TRUE(presenter->alerts.empty());
    ASSERT_EQ(listOf(p()).size(), 1u);
    EXPECT_EQ(listOf(p())[0].second, "0355");
    EXPECT_EQ(fieldsOf(p()).textBox->stringValue(), "");
    EXPECT_EQ(fieldsOf(p()).dialStrictEditCtrl->stringValue(), "");
    EXPECT_EQ(fieldsOf(p()).dialStrictfilterString.value_or("(none)"), "");
    EXPECT_FALSE(fieldsOf(p()).addButton->isEnabled());
    // The letter is refused and the field falls back to its memory. It stays empty only because
    // the add cleared the memory along with the text.
    typeInto(fieldsOf(p()).dialStrictEditCtrl, "x");
    EXPECT_EQ(fieldsOf(p()).dialStrictEditCtrl->stringValue(), "") << "the added number does not come back";

    presenter->alerts.clear();
    typeInto(fieldsOf(p()).textBox, "0355");
    typeInto(fieldsOf(p()).dialStrictEditCtrl, "0355");
    ASSERT_TRUE(fieldsOf(p()).addButton->userClick());
    EXPECT_EQ(recordedTexts(*presenter), expectedTexts({{"SameNumberMainAlert", "SameNumberAlert"}}));
    EXPECT_EQ(fieldsOf(p()).dialStrictEditCtrl->stringValue(), "0355") << "a refused add keeps both texts";
}

// One restore: the state before, the two stored entries and what must follow. An entry without a
// value means its key is not set at all.
struct RestoreCase {
    const char* what;
    bool startExpanded;  // the person had switched the mode on and typed 55 in the verify field
    std::optional<PMValue> mode;
    std::optional<PMValue> verify;
    long state;
    bool expandedAfter;
    std::string verifyText;
    // Listed apart from the text because the two can differ after a restore: on an expanded panel
    // with no stored number the field keeps 55 while the memory becomes empty.
    std::string memory;
};

// Two rules meet here: the stored mode decides whether the verify field is shown, and the chosen
// output decides whether it is enabled. With printer output it is therefore visible but off. The
// settings are filled in before the panel is made, because they are read while it opens.
TEST(DialRestrictionStored, VerifyFieldIsOnOnlyWhileFaxIsChosen) {
    struct Row {
        const char* name;
        const char* defaultOutput;
        bool on;
    };
    const Row rows[] = {
        {"printer chosen", "Printer", false},
        {"fax-only printer", "FAX", true},
    };
    for (const auto& row : rows) {
        TestPPDOptions o;
        o.outputDefault = row.defaultOutput;
        auto host = std::make_shared<FakeHost>(makeTestPPD(o));
        host->settings->setValue(kCheckBoxKey, PMValue("ON"), false);
        host->settings->setValue(kVerifyKey, PMValue("0123"), false);
        ShownPanel shown = makePanel(host);
        ASSERT_TRUE(shown.panel) << row.name;
        const SendFaxPDE& p = *shown.panel;
        ASSERT_FALSE(fieldsOf(p).dialStrictEditCtrl->isHidden())
            << row.name << ": the stored mode shows the verify field";
        const std::pair<const char*, std::shared_ptr<NSControl>> controls[] = {
            {"number field", fieldsOf(p).textBox},
            {"verify field", fieldsOf(p).dialStrictEditCtrl},
            {"verify label", fieldsOf(p).dailaStrictTitle}};
        for (const auto& [name, control] : controls)
            EXPECT_EQ(control->isEnabled(), row.on)
                << row.name << ": got " << name << " " << (control->isEnabled() ? "on" : "off") << ", expected "
                << (row.on ? "on" : "off");
    }
}

// Runs the restore from both layouts, so it has to expand, collapse or leave things as they are.
// The moves are relative, and expanding a panel that is already expanded would shift the controls
// twice; the comparison of the frames would show it.
TEST_F(DialRestriction, RestoreBringsTheLayoutInLineWithTheSettings) {
    using Strings = std::vector<std::string>;
    // Only the exact text ON switches the mode on: lower case, a trailing blank or a list all mean
    // off. With the mode off, a stored number is ignored and the verify field emptied. A list in
    // place of the number counts as no number, and the mode still goes on.
    const std::vector<RestoreCase> cases = {
        {"ON with a number, collapsed", false, PMValue("ON"), PMValue("0123"), 1, true, "0123", "0123"},
        {"ON without a number, collapsed", false, PMValue("ON"), std::nullopt, 1, true, "", ""},
        {"ON with a list for the number", false, PMValue("ON"), PMValue(Strings{"0123"}), 1, true, "", ""},
        {"ON with a number, already expanded", true, PMValue("ON"), PMValue("0123"), 1, true, "0123", "0123"},
        {"ON without a number, already expanded", true, PMValue("ON"), std::nullopt, 1, true, "55", ""},
        {"OFF, expanded", true, PMValue("OFF"), PMValue("0123"), 0, false, "", ""},
        {"nothing stored, expanded", true, std::nullopt, std::nullopt, 0, false, "", ""},
        {"on in lower case", true, PMValue("on"), std::nullopt, 0, false, "", ""},
        {"ON with a trailing blank", true, PMValue("ON "), std::nullopt, 0, false, "", ""},
        {"ON as a list", true, PMValue(Strings{"ON"}), PMValue("0123"), 0, false, "", ""},
        {"OFF, already collapsed", false, PMValue("OFF"), std::nullopt, 0, false, "", ""},
    };
    for (const auto& c : cases) {
        // Makes a new host and panel for each case, so neither settings nor layout carry over from
        // the one before.
        SetUp();
        const Frames open = expanded(collapsed);
        if (c.startExpanded) {
            click();
            typeInto(fieldsOf(p()).dialStrictEditCtrl, "55");
        }
        auto settings = host->settings;
        // Set after the panel has opened, so the explicit call below is what reads them. A case
        // without a value leaves the key unset, which is not the same as storing an empty text.
        if (c.mode) settings->setValue(kCheckBoxKey, *c.mode, false);
        if (c.verify) settings->setValue(kVerifyKey, *c.verify, false);
        host->log.clear();
        // The count is compared with this starting value, because the click that expands the panel
        // has already told the host once.
        const int resizes = host->resizeCount;

        p().setToDialStrictButton();

        const Frames want = c.expandedAfter ? open : collapsed;
        EXPECT_EQ(fieldsOf(p()).dialstrictButton->state(), c.state) << c.what;
        EXPECT_EQ(describe(framesOf(p())), describe(want)) << c.what;
        EXPECT_EQ(fieldsOf(p()).dialStrictEditCtrl->isHidden(), !c.expandedAfter) << c.what;
        EXPECT_EQ(fieldsOf(p()).dialStrictEditCtrl->stringValue(), c.verifyText) << c.what;
        EXPECT_EQ(fieldsOf(p()).dialStrictfilterString.value_or("(none)"), c.memory) << c.what;
        EXPECT_EQ(host->resizeCount, resizes + 1) << c.what << ": every restore tells the host";
        const std::string h = c.expandedAfter ? "347" : "307";
        EXPECT_EQ(lastSteps(),
                  (std::vector<std::string>{"field " + num(want.field.origin.y), "title " + num(want.title.origin.y),
                                            "button " + num(want.button.origin.y), "view " + h,
                                            "view " + h + " display", "resize"}))
            << c.what;
    }
}

// A host that offers no print settings differs from one whose settings lack the key. The row with
// nothing stored collapses an expanded panel; here the button, the layout, the typed 55 and the
// host's resize count stay as they were, and the memory alone is emptied.
TEST_F(DialRestriction, RestoreWithoutPrintSettingsOnlyResetsTheMemory) {
    std::vector<SEL> answers;
    for (const auto& s : allHostSelectors())
        if (s != kPDESelPrintSettings) answers.push_back(s);
    open(answers);
    host->settings->setValue(kCheckBoxKey, PMValue("ON"), false);  // there, but the host does not offer it
    click();
    typeInto(fieldsOf(p()).dialStrictEditCtrl, "55");
    const Frames before = framesOf(p());
    const int resizes = host->resizeCount;
    p().setToDialStrictButton();
    EXPECT_EQ(fieldsOf(p()).dialstrictButton->state(), NSControlStateValueOn);
    EXPECT_EQ(describe(framesOf(p())), describe(before));
    EXPECT_EQ(fieldsOf(p()).dialStrictEditCtrl->stringValue(), "55");
    EXPECT_EQ(fieldsOf(p()).dialStrictfilterString.value_or("(none)"), "");
    EXPECT_EQ(host->resizeCount, resizes);
}

}  // namespace
