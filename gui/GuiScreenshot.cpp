// Window pictures through the window's own renderer.
#include "gui/GuiScreenshot.h"

#include "platform/FileAccess.h"

#include <glibmm/main.h>
#include <algorithm>
#include <chrono>

#include <gtk/gtk.h>
#include <gtkmm/widgetpaintable.h>

bool GuiWaitForFrame(Gtk::Window& window, int timeoutMs) {
    if (!window.get_visible()) return false;
    bool painted = false, timedOut = false;
    window.queue_draw();
    auto timeout = Glib::signal_timeout().connect(
        [&] {
            timedOut = true;
            return false;
        },
        static_cast<unsigned>(std::max(timeoutMs, 0)));
    // The frame clock exists once the window is realized; until then the loop runs on.
    sigc::connection afterPaint;
    GdkFrameClock* clock = nullptr;
    gulong handler = 0;
    auto onPaint = +[](GdkFrameClock*, gpointer flag) { *static_cast<bool*>(flag) = true; };
    while (!painted && !timedOut) {
        if (!clock && (clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj())))) {
            handler = g_signal_connect(clock, "after-paint", G_CALLBACK(onPaint), &painted);
            gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    if (clock && handler) g_signal_handler_disconnect(clock, handler);
    if (!timedOut) timeout.disconnect();
    return painted;
}

void GuiFitToContent(Gtk::Window& window) {
    // A fixed-size window's size request can cross an earlier configure of the X server and be lost; asking
    // for the size hints again makes GTK request its size anew.
    // A resizable window keeps the size it has unless its default size is dropped too.
    window.set_default_size(-1, -1);
    bool resizable = window.get_resizable();
    window.set_resizable(!resizable);
    window.set_resizable(resizable);
    window.queue_resize();
}

bool GuiWaitForSettledFrame(Gtk::Window& window, int timeoutMs) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        int left = timeoutMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                    std::chrono::steady_clock::now() - start)
                                                    .count());
        if (left <= 0 || !GuiWaitForFrame(window, left)) return false;
        Gtk::Requisition minimum, natural;
        window.get_preferred_size(minimum, natural);
        if (window.get_width() == natural.get_width() && window.get_height() == natural.get_height()) return true;
        GuiFitToContent(window);
    }
}

bool GuiWriteScreenshot(Gtk::Window& window, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    int width = window.get_width(), height = window.get_height();
    GskRenderer* renderer = gtk_native_get_renderer(GTK_NATIVE(window.gobj()));
    if (width <= 0 || height <= 0 || !renderer) return fail("the window " + window.get_title() + " is not shown");
    auto paintable = Gtk::WidgetPaintable::create(window);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    // The picture has the display's pixels: a window at scale 2 gives one twice as wide and high, drawn sharp.
    const int scale = std::max(1, window.get_scale_factor());
    gdk_paintable_snapshot(GDK_PAINTABLE(paintable->gobj()), GDK_SNAPSHOT(snapshot), width * scale, height * scale);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    if (!node) return fail("the window " + window.get_title() + " drew nothing");
    graphene_rect_t bounds =
        GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width * scale), static_cast<float>(height * scale));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    GBytes* png = texture ? gdk_texture_save_to_png_bytes(texture) : nullptr;
    if (texture) g_object_unref(texture);
    if (!png) return fail("the window " + window.get_title() + " could not be rendered");
    gsize size = 0;
    const char* bytes = static_cast<const char*>(g_bytes_get_data(png, &size));
    const std::string data(bytes ? bytes : "", bytes ? size : 0);
    g_bytes_unref(png);
    std::string refused;
    if (!FileAccess::writeFileAtomically(path, data, refused)) return fail("cannot write the screenshot: " + refused);
    return true;
}

bool GuiCaptureWindow(Gtk::Window& window, const std::string& path, std::string* error) {
    std::string reason;
    bool written = false;
    // A window the X server has not shown yet draws nothing: it is waited for again, a few times.
    for (int attempt = 0; attempt < 3 && !written; ++attempt)
        written = GuiWaitForSettledFrame(window) && GuiWriteScreenshot(window, path, &reason);
    if (!written && reason.empty()) reason = "the window " + window.get_title() + " was not drawn in time";
    if (!written && error) *error = reason;
    return written;
}
