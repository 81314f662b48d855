// Setting the program's name and its windows' class.
#include "gui/GuiIdentity.h"

#include <gtkmm/window.h>

// Xlib's macros clash with gtkmm's names: its headers come after gtkmm's.
#include <gdk/x11/gdkx.h>
#include <glib.h>

#include <X11/Xutil.h>

namespace {
/// Sets the class hint of the realized `window`'s X window.
void setClass(Gtk::Window& window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
    if (!surface || !GDK_IS_X11_SURFACE(surface)) return;
    GdkDisplay* display = gdk_surface_get_display(surface);
    XClassHint hint;
    hint.res_name = const_cast<char*>(kGuiApplicationId);
    hint.res_class = const_cast<char*>(kGuiApplicationId);
    XSetClassHint(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), &hint);
}
}  // namespace

void GuiSetUpIdentity() {
    g_set_prgname(kGuiApplicationId);
    g_set_application_name("SendFax");
}

void GuiClaimWindowClass(Gtk::Window& window) {
    if (window.get_realized()) setClass(window);
    window.signal_realize().connect([&window] { setClass(window); });
}
