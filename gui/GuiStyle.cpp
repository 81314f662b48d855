// The dialog's stylesheet, installed once on the default display.
#include "gui/GuiStyle.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include "platform/NSView.h"

namespace {
// Controls lose the minimum heights and vertical padding of the theme so that an entry fits 22 px, a push
// button 28 px and a popup 26 px; the text keeps its size. Dimmed labels use the theme's insensitive colour.
const char* const kStylesheet = R"css(
.sf-rendered entry, .sf-rendered entry.flat, .sf-rendered searchentry {
  min-height: 0; padding-top: 0; padding-bottom: 0; margin: 0;
}
.sf-rendered button, .sf-rendered dropdown > button, .sf-rendered dropdown > button.toggle {
  min-height: 0; min-width: 0; padding-top: 0; padding-bottom: 0; margin: 0;
}
.sf-rendered checkbutton { min-height: 0; padding: 0; margin: 0; }
.sf-rendered checkbutton check { min-width: 14px; min-height: 14px; margin: 0 4px 0 0; }
.sf-rendered label { min-height: 0; padding: 0; margin: 0; }
.sf-rendered columnview row { min-height: 0; }
.sf-rendered columnview row cell { padding-top: 1px; padding-bottom: 1px; }
.sf-rendered columnview header button { min-height: 0; padding-top: 1px; padding-bottom: 1px; }
.sf-rendered list row { min-height: 0; padding-top: 2px; padding-bottom: 2px; }
.sf-rendered .sf-dim { color: alpha(currentColor, 0.45); }
)css";
}  // namespace

void GuiInstallStylesheet() {
    static bool installed = false;
    if (installed) return;
    auto display = Gdk::Display::get_default();
    if (!display) return;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(kStylesheet);
    Gtk::StyleContext::add_provider_for_display(display, provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    installed = true;
}

std::string GuiColorClass(const NSColor& color) { return color == NSColor::disabledControlTextColor() ? "sf-dim" : ""; }
