// Tests of the window's widgets in this process, inside an Xvfb session: each control takes exactly its frame
// (and needs no more), the panel is 307 or 347 px high, controls have accessible names, Tab follows reading
// order, and the picker runs as a modal window transient for the dialog.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <gtkmm/listview.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <libintl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "gui/GuiBookReader.h"
#include "gui/GuiDialog.h"
#include "gui/GuiFace.h"
#include "gui/GuiPresenter.h"
#include "gui/GuiScreenshot.h"
#include "gui/GuiText.h"
#include "host/HostPanelKeys.h"
#include "host/HostSession.h"
#include "platform/AddressBook.h"
#include "platform/NSBundle.h"
#include "platform/NSWindow.h"
#include "platform/PDEPlugIn.h"
#include "support/HostRunner.h"

namespace {

/// Script lines given one by one, with a probe run when a line is asked for while a modal window runs.
class ProbedLines : public HostLineSource {
public:
    explicit ProbedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    std::optional<HostScriptLine> next() override {
        while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
        if (probe && NSApplication::sharedApplication().modalWindow()) probe();
        if (at_ >= lines_.size()) return std::nullopt;
        ++at_;
        return HostScriptLine{static_cast<int>(at_), lines_[at_ - 1]};
    }
    std::function<void()> probe;

private:
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
};

/// The dialog around a session on the sample printer, wired as the program wires it.
class WindowFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        NSBundleSetUpLocale();
        if (gtk_init_check()) Gtk::init_gtkmm_internals();
    }

    void SetUp() override {
        ASSERT_NE(gdk_display_get_default(), nullptr) << "no display: run this test under xvfb-run";
        HostRunOptions options = HostDefaultRunOptions();
        options.contactsPath = samplePath("contacts/sample.vcf");
        session_ = HostSession::open(options, noScript_, answers_, messages_);
        ASSERT_TRUE(session_) << messages_.str();
        dialog_ = std::make_unique<GuiDialog>(session_->ppd().nickname(),
                                              std::vector<GuiPaper>{{"Letter", "US Letter"}}, std::string("Letter"));
        presenter_ = std::make_shared<GuiPresenter>(session_->output(), *dialog_, true);
        face_ = std::make_unique<GuiFace>(*dialog_, *presenter_, [this] { return session_->panel(); });
        face_->setHost(&session_->host());
        session_->setFace(face_.get());
        dialog_->window().present();
    }

    void TearDown() override {
        if (session_) session_->finish(false);
        face_.reset();
        presenter_.reset();
        if (dialog_) dialog_->window().hide();
        dialog_.reset();
    }

    /// Runs `lines` through the window; `probe` runs whenever a line is asked for inside a modal run.
    void run(const std::vector<std::string>& lines, std::function<void()> probe = nullptr) {
        ProbedLines source(lines);
        source.probe = std::move(probe);
        session_->usePresenter(presenter_, source);
        session_->runLines(source);
        GuiWaitForSettledFrame(dialog_->window());
    }

    /// What the picker says of its address book `contacts` above its lists, and how many people it shows.
    std::pair<std::string, std::size_t> pickerSays(const std::string& contacts) {
        ABAddressBook::setDefaultFile(contacts);
        ABAddressBook::setSharedAddressBook(nullptr);
        std::pair<std::string, std::size_t> seen = {"", 99};
        run({"open", "view", "show", "output 1", "addressbook", "close"}, [&] {
            if (presenter_->modalWindows().empty()) return;
            for (const auto& control : presenter_->modalWindows().back()->tree().controls())
                if (auto picker = dynamic_cast<GuiPicker*>(control.get()))
                    seen = {picker->bookMessage(), picker->peopleShown().size()};
        });
        ABAddressBook::setDefaultFile(samplePath("contacts/sample.vcf"));
        ABAddressBook::setSharedAddressBook(nullptr);
        return seen;
    }

    /// The panel's control under `key`, as the host reads it.
    std::shared_ptr<NSView> panelView(const char* key) {
        KVValue v = session_->panel()->valueForKey(key);
        auto object = std::get_if<id>(&v);
        return object ? std::dynamic_pointer_cast<NSView>(*object) : nullptr;
    }

    GuiControl* control(const char* key) {
        GuiViewTree* tree = dialog_->panelTree();
        return tree ? tree->find<GuiControl>(panelView(key).get()) : nullptr;
    }

    std::istringstream noScript_;
    std::ostringstream answers_, messages_;
    std::unique_ptr<HostSession> session_;
    std::unique_ptr<GuiDialog> dialog_;
    std::shared_ptr<GuiPresenter> presenter_;
    std::unique_ptr<GuiFace> face_;
};

const std::vector<std::string> kFaxShown = {"open", "view", "show", "output 1"};

/// The panel's height in its interface resource: controls keep their distance to the panel's top as it gives it.
constexpr double kResourceHeight = 307;

/// Every shown control's widget sits at its model frame (flipped to a top-left origin in the resource's height,
/// however tall the panel has grown) and needs no more height than the frame gives.
void expectControlsAtTheirFrames(GuiViewTree& tree) {
    Gtk::Widget* root = tree.widget();
    ASSERT_NE(root, nullptr);
    for (const auto& c : tree.controls()) {
        auto view = c->model();
        if (!view || view->isHidden() || c.get() == tree.controls().front().get()) continue;
        NSRect f = view->frame();
        graphene_rect_t got;
        ASSERT_TRUE(gtk_widget_compute_bounds(c->widget().gobj(), root->gobj(), &got)) << view->identifier();
        double top = kResourceHeight - f.origin.y - f.size.height;
        EXPECT_EQ(std::vector<double>({got.origin.x, got.origin.y, got.size.width, got.size.height}),
                  std::vector<double>({f.origin.x, top, f.size.width, f.size.height}))
            << view->identifier() << ": got the widget's bounds, expected its frame";
        int minimum = 0, natural = 0, minBase = 0, natBase = 0;
        c->widget().measure(Gtk::Orientation::VERTICAL, static_cast<int>(f.size.width), minimum, natural, minBase,
                            natBase);
        EXPECT_LE(minimum, f.size.height)
            << view->identifier() << " needs " << minimum << " px, its frame gives " << f.size.height;
    }
}

TEST_F(WindowFixture, ControlsTakeTheirFramesInBothLayouts) {
    run(kFaxShown);
    GuiViewTree* tree = dialog_->panelTree();
    ASSERT_NE(tree, nullptr) << "the panel is not shown";
    EXPECT_EQ(tree->widget()->get_height(), 307);
    expectControlsAtTheirFrames(*tree);

    run({"dialrestrict"});
    ASSERT_EQ(dialog_->panelTree(), tree) << "the panel was rendered again instead of following its models";
    EXPECT_EQ(tree->widget()->get_height(), 347);
    EXPECT_TRUE(control(HostPanelKeys::kVerifyField)->widget().get_visible());
    expectControlsAtTheirFrames(*tree);

    run({"dialrestrict"});
    EXPECT_EQ(tree->widget()->get_height(), 307);
    EXPECT_FALSE(control(HostPanelKeys::kVerifyField)->widget().get_visible());
}

/// The separators of `widget` and its descendants that are drawn.
int drawnSeparators(Gtk::Widget& widget) {
    int count = dynamic_cast<Gtk::Separator*>(&widget) && widget.get_mapped() ? 1 : 0;
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling())
        count += drawnSeparators(*child);
    return count;
}

// A printer without a panel shows no empty section between two lines: one line parts the print settings from the
// buttons; a panel shown comes between two.
TEST_F(WindowFixture, ThePanelsSectionShowsOnlyWithAPanel) {
    GuiWaitForSettledFrame(dialog_->window());
    EXPECT_EQ(drawnSeparators(dialog_->window()), 1) << "without a panel";
    run(kFaxShown);
    EXPECT_EQ(drawnSeparators(dialog_->window()), 2) << "with the panel";
}

TEST_F(WindowFixture, ControlsHaveAccessibleNames) {
    run(kFaxShown);
    run({"dialrestrict"});
    struct Row {
        const char* key;
        const char* name;
    };
    const Row rows[] = {
        {HostPanelKeys::kOutputPopup, "Output"},
        {HostPanelKeys::kNumberField, "Fax number"},
        {HostPanelKeys::kVerifyField, "Verify number"},
        {HostPanelKeys::kAddButton, "Add"},
        {HostPanelKeys::kDestinationTable, "Destinations"},
        {HostPanelKeys::kDeleteButton, "Delete"},
        {HostPanelKeys::kAddressBookButton, "Address Book"},
        {HostPanelKeys::kDialRestrictButton, "Dial restriction"},
    };
    for (const auto& row : rows) {
        GuiControl* c = control(row.key);
        ASSERT_NE(c, nullptr) << row.key;
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(c->widget().gobj()),
                                                            GTK_ACCESSIBLE_PROPERTY_LABEL, row.name);
        EXPECT_EQ(mismatch, nullptr) << row.key << ": got the name \"" << (mismatch ? mismatch : "")
                                     << "\", expected \"" << row.name << "\"";
        g_free(mismatch);
    }
}

/// The same window with the texts in German, whose words the resource's frames were not made for.
class GermanWindowFixture : public WindowFixture {
protected:
    void SetUp() override {
        const char* language = std::getenv("LANGUAGE");
        savedLanguage_ = language ? std::optional<std::string>(language) : std::nullopt;
        ::setenv("LANGUAGE", "de", 1);
        NSBundleSetUpLocale();
        // The dialog's own catalogs are those of the build, beside the program.
        const std::string catalogs = std::filesystem::path(SF_TEST_DIALOG).parent_path() / "locale";
        bindtextdomain(kGuiTextDomain, catalogs.c_str());
        bind_textdomain_codeset(kGuiTextDomain, "UTF-8");
        WindowFixture::SetUp();
    }
    void TearDown() override {
        WindowFixture::TearDown();
        if (savedLanguage_)
            ::setenv("LANGUAGE", savedLanguage_->c_str(), 1);
        else
            ::unsetenv("LANGUAGE");
        NSBundleSetUpLocale();
    }
    std::optional<std::string> savedLanguage_;
};

/// Whether `label` answers a tooltip query at its middle, as GTK asks it when the pointer rests there.
bool answersTooltip(Gtk::Widget& label) {
    GtkTooltip* tooltip = GTK_TOOLTIP(g_object_new(GTK_TYPE_TOOLTIP, nullptr));
    gboolean shown = FALSE;
    g_signal_emit_by_name(label.gobj(), "query-tooltip", label.get_width() / 2, label.get_height() / 2, FALSE, tooltip,
                          &shown);
    g_object_unref(tooltip);
    return shown;
}

// A label its frame cuts ("Nummer bestäti…") shows its whole text as a tooltip; one that fits shows none.
TEST_F(GermanWindowFixture, CutLabelsShowTheirWholeTextAsATooltip) {
    std::vector<std::string> lines = kFaxShown;
    lines.push_back("dialrestrict");
    run(lines);
    struct Row {
        const char* key;
        const char* text;  ///< the label's whole text
        bool cut;          ///< the frame is too narrow for it
    };
    const Row rows[] = {
        {"dailaStrictTitle", "Nummer bestätigen:", true},
        {"outputTitle", "Ausgabe:", false},
    };
    for (const Row& row : rows) {
        auto* label = dynamic_cast<GuiLabel*>(control(row.key));
        ASSERT_NE(label, nullptr) << row.key;
        EXPECT_EQ(label->text(), row.text) << row.key;
        auto* widget = dynamic_cast<Gtk::Label*>(&label->widget());
        ASSERT_NE(widget, nullptr) << row.key;
        auto layout = widget->get_layout();
        ASSERT_TRUE(layout) << row.key;
        EXPECT_EQ(layout->is_ellipsized(), row.cut) << row.key << ": got the layout cut or not, expected the row's";
        EXPECT_EQ(answersTooltip(*widget), row.cut) << row.key << ": got a tooltip or none, expected the row's";
    }
}

TEST_F(WindowFixture, TabFollowsReadingOrder) {
    run(kFaxShown);
    run({"type number 1", "add", "type number 2"});
    GuiControl* popup = control(HostPanelKeys::kOutputPopup);
    ASSERT_NE(popup, nullptr);
    popup->widget().grab_focus();
    const char* keys[] = {HostPanelKeys::kOutputPopup,       HostPanelKeys::kNumberField,
                          HostPanelKeys::kAddButton,         HostPanelKeys::kDestinationTable,
                          HostPanelKeys::kDeleteButton,      HostPanelKeys::kAddressBookButton,
                          HostPanelKeys::kDialRestrictButton};
    auto owner = [&](GtkWidget* focus) -> std::string {
        for (const char* key : keys) {
            GuiControl* c = control(key);
            if (c && focus && (focus == c->widget().gobj() || gtk_widget_is_ancestor(focus, c->widget().gobj())))
                return key;
        }
        return "(outside the panel)";
    };
    std::vector<std::string> order;
    for (int step = 0; step < 20 && order.size() < 8; ++step) {
        std::string now = owner(gtk_root_get_focus(GTK_ROOT(dialog_->window().gobj())));
        if (order.empty() || order.back() != now) order.push_back(now);
        gtk_widget_child_focus(GTK_WIDGET(dialog_->window().gobj()), GTK_DIR_TAB_FORWARD);
    }
    std::vector<std::string> expected(std::begin(keys), std::end(keys));
    expected.push_back("(outside the panel)");
    EXPECT_EQ(order, expected);
}

TEST_F(WindowFixture, NumberFieldHasTheFocusWhenThePanelShowsWithFax) {
    // Fax is chosen, the panel hides (the focus goes elsewhere) and shows again.
    run({"open", "view", "show", "output 1", "hide"});
    dialog_->paperChoice().grab_focus();
    run({"show"});
    GuiControl* number = control(HostPanelKeys::kNumberField);
    ASSERT_NE(number, nullptr);
    GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(dialog_->window().gobj()));
    EXPECT_TRUE(focus && (focus == number->widget().gobj() || gtk_widget_is_ancestor(focus, number->widget().gobj())))
        << "the focus is on " << (focus ? G_OBJECT_TYPE_NAME(focus) : "nothing");
}

// Enter in either number field presses Add when Add may be pressed: in the verify field too, where a person who
// has typed the number twice under dial restriction presses it.
TEST_F(WindowFixture, EnterInANumberFieldAdds) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;  // after the panel shows with fax
        const char* field;               // the field Enter is pressed in
        nlohmann::json list;             // the destination list afterwards
    };
    const Row rows[] = {
        {"number field", {"type number 0311"}, HostPanelKeys::kNumberField, {{{"name", ""}, {"fax", "0311"}}}},
        {"verify field under dial restriction",
         {"dialrestrict", "type number 0311", "type verify 0311"},
         HostPanelKeys::kVerifyField,
         {{{"name", ""}, {"fax", "0311"}}}},
        {"verify field with Add disabled (no number typed)",
         {"dialrestrict", "type verify 0311"},
         HostPanelKeys::kVerifyField,
         nlohmann::json::array()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        run(kFaxShown);
        run(row.lines);
        auto* entry = dynamic_cast<GuiTextEntry*>(control(row.field));
        ASSERT_NE(entry, nullptr) << "no text entry for " << row.field;
        g_signal_emit_by_name(entry->entry().gobj(), "activate");  // what the entry says when Enter is pressed
        answers_.str("");
        run({"state"});
        const auto state = nlohmann::json::parse(answers_.str(), nullptr, false);
        ASSERT_TRUE(state.is_object()) << "got " << answers_.str() << ", expected one state answer";
        EXPECT_EQ(state["list"], row.list)
            << "got the list " << state["list"].dump() << ", expected " << row.list.dump();
    }
}

TEST_F(WindowFixture, PickerRunsModallyForTheDialog) {
    struct Seen {
        std::size_t windows = 0;
        bool modal = false, transient = false, visible = false;
        std::string title;
    } seen;
    run({"open", "view", "show", "output 1", "addressbook", "pick 1 0", "to", "close", "state"}, [&] {
        if (presenter_->modalWindows().empty()) return;
        Gtk::Window& picker = presenter_->modalWindows().back()->window();
        seen.windows = presenter_->modalWindows().size();
        seen.modal = picker.get_modal();
        seen.transient = picker.get_transient_for() == &dialog_->window();
        seen.visible = picker.get_visible();
        seen.title = picker.get_title();
    });
    EXPECT_EQ(seen.windows, 1u);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.transient);
    EXPECT_TRUE(seen.visible);
    EXPECT_FALSE(seen.title.empty());
    EXPECT_TRUE(presenter_->modalWindows().empty()) << "the picker's window is still running after close";
    EXPECT_NE(answers_.str().find("\"cmd\":\"to\",\"taken\":true"), std::string::npos) << answers_.str();
}

// The destination list shows the destination just added, also when the list has grown past its height.
TEST_F(WindowFixture, AnAddedDestinationIsScrolledIntoView) {
    run(kFaxShown);
    for (int n = 0; n < 12; ++n) run({"type number 03555501" + std::to_string(10 + n), "add"});
    GuiControl* table = control(HostPanelKeys::kDestinationTable);
    ASSERT_NE(table, nullptr);
    auto scroller = dynamic_cast<Gtk::ScrolledWindow*>(&table->widget());
    ASSERT_NE(scroller, nullptr) << "the destination table is not in a scrolled window";
    auto adjustment = scroller->get_vadjustment();
    ASSERT_GT(adjustment->get_upper(), adjustment->get_page_size())
        << "12 rows fit the list: the fixture shows nothing";
    EXPECT_EQ(adjustment->get_value() + adjustment->get_page_size(), adjustment->get_upper())
        << "got the list scrolled to " << adjustment->get_value() << " of " << adjustment->get_upper()
        << ", expected its end (page " << adjustment->get_page_size() << ")";
}

// A number's row too long for its list is cut at its start: the end of the number stays in view.
TEST_F(WindowFixture, ANumberCutByItsListKeepsItsEnd) {
    const std::string book = writeTempFile(
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Longname;Maximiliane;;;\r\nFN:Maximiliane Longname\r\n"
        "TEL;TYPE=FAX,WORK:+49 (0) 30 / 1234 - 5678 - 9012 - 3\r\nEND:VCARD\r\n",
        ".vcf");
    ABAddressBook::setDefaultFile(book);
    ABAddressBook::setSharedAddressBook(nullptr);
    std::string text;
    bool cut = false;
    int endIndex = -1;
    run({"open", "view", "show", "output 1", "addressbook", "pick 0", "close"}, [&] {
        if (presenter_->modalWindows().empty()) return;
        GuiWaitForSettledFrame(presenter_->modalWindows().back()->window());
        for (const auto& control : presenter_->modalWindows().back()->tree().controls()) {
            auto picker = dynamic_cast<GuiPicker*>(control.get());
            if (!picker) continue;
            for (Gtk::Widget* row = picker->valuesList().get_first_child(); row; row = row->get_next_sibling()) {
                auto label = dynamic_cast<Gtk::Label*>(row->get_first_child());
                if (!label) continue;
                auto layout = label->get_layout();
                text = label->get_text();
                cut = layout->is_ellipsized();
                // The character at the label's right edge: the number's last digit when the start is cut.
                int index = 0, trailing = 0;
                layout->xy_to_index((label->get_width() - 2) * PANGO_SCALE, label->get_height() / 2 * PANGO_SCALE,
                                    index, trailing);
                endIndex = index;
            }
        }
    });
    ABAddressBook::setDefaultFile(samplePath("contacts/sample.vcf"));
    ABAddressBook::setSharedAddressBook(nullptr);
    ASSERT_FALSE(text.empty()) << "no number row was shown";
    EXPECT_TRUE(cut) << "the row \"" << text << "\" fits its list: the fixture does not show the cut";
    EXPECT_EQ(endIndex, static_cast<int>(text.size()) - 1)
        << "got byte " << endIndex << " of \"" << text << "\" at the row's right edge, expected its last";
}

/// `count` vCards of "Anna PersonNNNN" (the number `width` digits wide), each with the fax number 555 010 NNNN.
std::string numberedCards(int count, int width) {
    std::string cards;
    char card[160];
    for (int i = 0; i < count; ++i) {
        std::snprintf(card, sizeof card,
                      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person%0*d;Anna;;;\r\nFN:Anna Person%0*d\r\n"
                      "TEL;TYPE=FAX:555 010 %0*d\r\nEND:VCARD\r\n",
                      width, i, width, i, width, i);
        cards += card;
    }
    return cards;
}

// The people list's rows are made as they come into view: each search shows the names of the people it leaves,
// and no row of a person it dropped.
TEST_F(WindowFixture, PickerRowsShowThePeopleEachSearchLeaves) {
    ABAddressBook::setDefaultFile(writeTempFile(numberedCards(3000, 4), ".vcf"));
    ABAddressBook::setSharedAddressBook(nullptr);
    // The rows in view before each line once the picker runs.
    std::vector<std::vector<std::string>> seen;
    run({"open", "view", "show", "output 1", "addressbook", "search person029", "search PERSON2999", "search", "close"},
        [&] {
            if (presenter_->modalWindows().empty()) return;
            GuiWaitForSettledFrame(presenter_->modalWindows().back()->window());
            std::vector<std::string> rows;
            for (const auto& control : presenter_->modalWindows().back()->tree().controls())
                if (auto picker = dynamic_cast<GuiPicker*>(control.get()))
                    for (Gtk::Widget* row = picker->peopleList().get_first_child(); row; row = row->get_next_sibling())
                        if (auto label = dynamic_cast<Gtk::Label*>(row->get_first_child()); label && row->get_mapped())
                            rows.push_back(label->get_text());
            seen.push_back(rows);
        });
    ABAddressBook::setDefaultFile(samplePath("contacts/sample.vcf"));
    ABAddressBook::setSharedAddressBook(nullptr);
    ASSERT_EQ(seen.size(), 4u) << "the probe did not run before each line of the picker";
    auto describe = [](const std::vector<std::string>& rows) {
        std::string out;
        for (const auto& row : rows) out += "\"" + row + "\" ";
        return out;
    };
    for (std::size_t at : {0u, 3u}) {
        ASSERT_GE(seen[at].size(), 3u) << "got " << describe(seen[at]);
        EXPECT_LT(seen[at].size(), 200u) << "rows were made for people out of view";
        EXPECT_EQ(seen[at][0], "Anna Person0000") << "got " << describe(seen[at]);
        EXPECT_EQ(seen[at][2], "Anna Person0002") << "got " << describe(seen[at]);
    }
    std::vector<std::string> tens;
    for (int i = 290; i < 300; ++i) tens.push_back("Anna Person0" + std::to_string(i));
    EXPECT_EQ(seen[1], tens) << "after \"search person029\" got " << describe(seen[1]);
    EXPECT_EQ(seen[2], std::vector<std::string>{"Anna Person2999"})
        << "after \"search PERSON2999\" got " << describe(seen[2]);
}

// A large contacts file is read off the main thread: the picker opens at once saying it is reading, the script's
// next lines wait for the people, and the people come once, in order.
TEST_F(WindowFixture, PickerSaysItIsReadingThenShowsThePeople) {
    constexpr int kPeople = 20000;
    ABAddressBook::setDefaultFile(writeTempFile(numberedCards(kPeople, 5), ".vcf"));
    ABAddressBook::setSharedAddressBook(nullptr);
    int handedOver = 0;
    std::optional<std::pair<std::string, std::size_t>> opened, loaded;
    std::vector<std::string> numbers;
    {
        GuiBookReader reader;
        sigc::connection counting = GuiBookReader::signalRead().connect([&] { ++handedOver; });
        auto pickerOf = [](GuiModalWindow& window) -> GuiPicker* {
            for (const auto& control : window.tree().controls())
                if (auto picker = dynamic_cast<GuiPicker*>(control.get())) return picker;
            return nullptr;
        };
        // Nothing runs the main loop between the start of the read and the picker's window being built, so the
        // book cannot have been handed over yet, however fast the thread is.
        auto shown = presenter_->onModalShown;
        presenter_->onModalShown = [&](GuiModalWindow& window) {
            if (shown) shown(window);
            if (GuiPicker* picker = pickerOf(window)) opened = {picker->bookMessage(), picker->peopleShown().size()};
        };
        run({"open", "view", "show", "output 1", "addressbook", "pick 1 0", "close"}, [&] {
            if (presenter_->modalWindows().empty() || loaded) return;
            if (GuiPicker* picker = pickerOf(*presenter_->modalWindows().back())) {
                std::vector<std::string> people = picker->peopleShown();
                loaded = {picker->bookMessage(), people.size()};
                if (people.size() > 1) numbers = {people[0], people[1]};
            }
        });
        counting.disconnect();
        presenter_->onModalShown = shown;
    }
    ABAddressBook::setDefaultFile(samplePath("contacts/sample.vcf"));
    ABAddressBook::setSharedAddressBook(nullptr);
    ASSERT_TRUE(opened) << "the picker's window was not built";
    EXPECT_EQ(opened->first, "Reading contacts…") << "as the picker opened";
    EXPECT_EQ(opened->second, 0u) << "people shown as the picker opened";
    ASSERT_TRUE(loaded) << "no picker line ran";
    EXPECT_EQ(loaded->first, "") << "once read";
    EXPECT_EQ(loaded->second, static_cast<std::size_t>(kPeople)) << "people shown once read";
    EXPECT_EQ(numbers, (std::vector<std::string>{"Anna Person00000", "Anna Person00001"}));
    EXPECT_EQ(handedOver, 1) << "times the read book was handed over";
    EXPECT_NE(answers_.str().find("\"cmd\":\"pick\",\"taken\":true"), std::string::npos) << "got " << answers_.str();
}

// Closing the window while a large contacts file is read stops the read instead of waiting for its end: the
// window's reader, ended as the window's run ends, is gone before the read has made a quarter of the people, and
// hands nothing over. Each card read sets at least two properties (its name's, its flags), which
// ABPerson::changeCount counts.
TEST_F(WindowFixture, ClosingStopsAContactsReadUnderWay) {
    constexpr int kPeople = 100000;
    ABAddressBook::setDefaultFile(writeTempFile(numberedCards(kPeople, 6), ".vcf"));
    ABAddressBook::setSharedAddressBook(nullptr);
    int handedOver = 0;
    sigc::connection counting = GuiBookReader::signalRead().connect([&] { ++handedOver; });
    const std::uint64_t before = ABPerson::changeCount();
    bool reading = false;
    {
        GuiBookReader reader;
        reading = ABAddressBook::sharedAddressBook()->loadReport().reading;
    }
    const std::uint64_t changes = ABPerson::changeCount() - before;
    while (g_main_context_iteration(nullptr, FALSE)) {}
    counting.disconnect();
    ABAddressBook::setDefaultFile(samplePath("contacts/sample.vcf"));
    ABAddressBook::setSharedAddressBook(nullptr);
    EXPECT_TRUE(reading) << "the shared book was read before the reader started";
    EXPECT_LT(changes, static_cast<std::uint64_t>(kPeople / 4) * 2)
        << "properties set by the read before the reader was gone: got " << changes << ", expected fewer than "
        << kPeople / 4 * 2 << " (a quarter of the " << kPeople << " people)";
    EXPECT_EQ(handedOver, 0) << "times a stopped read was handed over";
}

// A contacts file that cannot be read is said in the picker itself, above its empty lists, in the person's
// language, then the file and the reason.
TEST_F(WindowFixture, PickerSaysWhatCouldNotBeReadOfTheAddressBook) {
    auto [said, people] = pickerSays("/nonexistent/contacts.vcf");
    EXPECT_EQ(said.rfind("No contacts could be read.\n", 0), 0u) << "got \"" << said << "\"";
    EXPECT_NE(said.find("/nonexistent/contacts.vcf"), std::string::npos) << "got \"" << said << "\"";
    EXPECT_EQ(people, 0u);
}

TEST_F(GermanWindowFixture, PickerSaysInGermanThatNoContactsCouldBeRead) {
    auto [said, people] = pickerSays("/nonexistent/contacts.vcf");
    EXPECT_EQ(said.rfind("Es konnten keine Kontakte gelesen werden.\n", 0), 0u) << "got \"" << said << "\"";
    EXPECT_EQ(people, 0u);
}

// The widgets inside the controls say names too, never their class: the destination table's view, its rows and
// cells, the output popup's button; the picker's To button has a description.
TEST_F(WindowFixture, InnerWidgetsCarryNamesAScreenReaderCanSay) {
    std::string toDescription = "(none)";
    run({"open", "view", "show", "output 1", "type number 0312", "add", "addressbook", "close"}, [&] {
        if (presenter_->modalWindows().empty()) return;
        for (const auto& c : presenter_->modalWindows().back()->tree().controls())
            if (c->ownTitle() == "To") {
                char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(c->widget().gobj()),
                                                                    GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                                                    "Adds the selected number to the fax destinations");
                toDescription = mismatch ? mismatch : "";
                g_free(mismatch);
            }
    });
    EXPECT_EQ(toDescription, "") << "got the To button's description mismatch";
    auto table = dynamic_cast<GuiTable*>(control(HostPanelKeys::kDestinationTable));
    ASSERT_NE(table, nullptr);
    auto popup = dynamic_cast<GuiPopup*>(control(HostPanelKeys::kOutputPopup));
    ASSERT_NE(popup, nullptr);
    struct Row {
        const char* what;
        Gtk::Widget* widget;
        const char* name;
    };
    Gtk::Widget* cell = nullptr;
    // The first cell of the first row of the view's list (not of its header): the label the factory made sits
    // in the cell widget.
    for (Gtk::Widget* w = table->columnView().get_first_child(); w && !cell; w = w->get_next_sibling())
        for (Gtk::Widget* row = dynamic_cast<Gtk::ListView*>(w) ? w->get_first_child() : nullptr; row && !cell;
             row = row->get_next_sibling())
            if (Gtk::Widget* first = row->get_first_child();
                first && dynamic_cast<Gtk::Label*>(first->get_first_child()))
                cell = first;
    ASSERT_NE(cell, nullptr) << "no cell found in the destination table";
    const Row rows[] = {
        {"the table's view", &table->columnView(), "Destinations"},
        {"the first row", cell->get_parent(), "0312"},
        {"its name cell", cell, "Name: "},
        {"the popup's button", popup->dropDown().get_first_child(), "Output"},
    };
    for (const auto& row : rows) {
        ASSERT_NE(row.widget, nullptr) << row.what;
        char* mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(row.widget->gobj()),
                                                            GTK_ACCESSIBLE_PROPERTY_LABEL, row.name);
        EXPECT_EQ(mismatch, nullptr) << row.what << ": got the name \"" << (mismatch ? mismatch : "")
                                     << "\", expected \"" << row.name << "\"";
        g_free(mismatch);
    }
}

}  // namespace
