// The bare window of the first-frame comparison: a gtkmm window with the widgets of the Print dialog (printer and
// paper rows, the panel's labels, entries, popup, buttons, check box and two-column table at their frames,
// Cancel and Print), built directly, without bundle, PPD or models. It says {"host":"first-frame"} on standard
// output once its first frame is painted, and exits.
#include <gtk/gtk.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <iostream>

namespace {

// Takes a frame measured from the panel's bottom edge and turns it into the top-based position
// Gtk::Fixed uses, 307 being the panel's height: the "Output:" label at 274 with height 18 lands
// at y = 307 - 274 - 18 = 15. The widget is returned so that a caller can go on to hide it.
Gtk::Widget& at(Gtk::Fixed& fixed, Gtk::Widget& widget, int x, int yFromBottom, int width, int height) {
    widget.set_size_request(width, height);
    fixed.put(widget, x, 307 - yFromBottom - height);
    return widget;
}

// The label is managed, so the container it is put in owns it; an xalign of 0 keeps the text at
// the left of a frame wider than itself.
Gtk::Label& label(const char* text) {
    auto l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    return *l;
}

}  // namespace

int main() {
    if (!gtk_init_check()) {
        std::cerr << "bare_window: no display\n";
        return 1;
    }
    // No Gtk::Application is made here to set up gtkmm, so this has to run before the first gtkmm
    // object is built.
    Gtk::init_gtkmm_internals();

    Gtk::Window window;
    window.set_title("Print");
    window.set_resizable(false);
    auto content = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    content->set_margin(12);
    auto grid = Gtk::make_managed<Gtk::Grid>();
    grid->attach(label("Printer:"), 0, 0);
    grid->attach(label("A printer"), 1, 0);
    grid->attach(label("Paper Size:"), 0, 1);
    grid->attach(*Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create({"US Letter", "US Legal", "A4"})), 1, 1);
    content->append(*grid);

    auto panel = Gtk::make_managed<Gtk::Fixed>();
    // The height must stay equal to the 307 in at(), or every frame shifts vertically.
    panel->set_size_request(520, 307);
    at(*panel, label("Output:"), 20, 274, 125, 18);
    at(*panel, *Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create({"Printer", "Fax"})), 150, 269, 220, 26);
    at(*panel, label("Fax number:"), 20, 234, 125, 18);
    at(*panel, *Gtk::make_managed<Gtk::Entry>(), 150, 230, 220, 22);
    at(*panel, *Gtk::make_managed<Gtk::Button>("Add"), 385, 227, 115, 28);
    auto verify = Gtk::make_managed<Gtk::Entry>();
    // This frame (265 to 287 from the bottom) overlaps the output popup's (269 to 295), so the
    // entry is built but kept hidden.
    at(*panel, *verify, 150, 265, 220, 22).set_visible(false);
    at(*panel, label("Verify number:"), 20, 253, 125, 18).set_visible(false);
    at(*panel, label("Destinations:"), 20, 176, 200, 18);
    auto rows = Gtk::StringList::create({});
    auto table = Gtk::make_managed<Gtk::ColumnView>(Gtk::MultiSelection::create(rows));
    for (const char* title : {"Name", "Fax number"}) {
        auto factory = Gtk::SignalListItemFactory::create();
        // Only setup is connected: the model has no rows, so there is no text to bind.
        factory->signal_setup().connect(
            [](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*Gtk::make_managed<Gtk::Label>()); });
        table->append_column(Gtk::ColumnViewColumn::create(title, factory));
    }
    auto scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(*table);
    at(*panel, *scroller, 20, 50, 480, 122);
    at(*panel, *Gtk::make_managed<Gtk::Button>("Delete"), 20, 12, 95, 28);
    at(*panel, *Gtk::make_managed<Gtk::Button>("Address Book"), 120, 12, 150, 28);
    at(*panel, *Gtk::make_managed<Gtk::CheckButton>("Dial restriction"), 290, 15, 210, 22);
    content->append(*panel);

    auto buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_halign(Gtk::Align::END);
    buttons->append(*Gtk::make_managed<Gtk::Button>("Cancel"));
    buttons->append(*Gtk::make_managed<Gtk::Button>("Print"));
    content->append(*buttons);
    window.set_child(*content);

    bool painted = false;
    window.present();
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    auto onPaint = +[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; };
    // The clock exists only once the window is realized, so it is looked for on each pass and
    // connected once; the blocking iteration sleeps between events.
    while (!painted) {
        if (!clock && (clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()))))
            handler = g_signal_connect(clock, "after-paint", G_CALLBACK(onPaint), &painted);
        g_main_context_iteration(nullptr, TRUE);
    }
    // The handler holds the address of the local painted, which is destroyed before window, so it
    // is disconnected first. The clock is set here, since only the handler can end the loop.
    g_signal_handler_disconnect(clock, handler);
    std::cout << "{\"host\":\"first-frame\"}" << std::endl;
    return 0;
}
