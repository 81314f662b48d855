// GTK's own print dialog in the first-frame comparison: a GtkPrintUnixDialog on the print server CUPS_SERVER
// names, which lists that server's printers itself. It says {"host":"first-frame"} on standard output once its
// first frame is painted, and exits.
#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>

#include <cstdio>

int main() {
    if (!gtk_init_check()) {
        std::fprintf(stderr, "gtk_print_dialog: no display\n");
        return 1;
    }
    GtkWidget* dialog = gtk_print_unix_dialog_new("Print", nullptr);
    bool painted = false;
    gtk_window_present(GTK_WINDOW(dialog));
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    auto onPaint = +[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; };
    while (!painted) {
        if (!clock && (clock = gtk_widget_get_frame_clock(dialog)))
            handler = g_signal_connect(clock, "after-paint", G_CALLBACK(onPaint), &painted);
        g_main_context_iteration(nullptr, TRUE);
    }
    g_signal_handler_disconnect(clock, handler);
    std::printf("{\"host\":\"first-frame\"}\n");
    std::fflush(stdout);
    return 0;
}
