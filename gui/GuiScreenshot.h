// Pictures of windows: waiting until a window has drawn its current state, and writing it as a PNG.
#pragma once

#include <string>

#include <gtkmm/window.h>

/// Runs the main loop until `window` has painted a frame that began after this call (at most `timeoutMs`);
/// false when no frame came in time or the window is not shown.
bool GuiWaitForFrame(Gtk::Window& window, int timeoutMs = 10000);

/// Asks the X server again for `window`'s preferred size (when a resize request was lost on the way).
void GuiFitToContent(Gtk::Window& window);

/// Runs the main loop until `window` has its preferred size and has painted at that size (a window that grows or
/// shrinks is resized by the X server first), at most `timeoutMs`; false when that did not happen in time.
bool GuiWaitForSettledFrame(Gtk::Window& window, int timeoutMs = 10000);

/// Renders `window` as it is drawn now and writes it to `path` as a PNG of its size at scale 1, as
/// FileAccess::writeFileAtomically writes (a link's file replaced; a folder, FIFO or device refused). False with a
/// message in `*error` when the window has no size or renderer, or "cannot write the screenshot: <path>: <reason>".
bool GuiWriteScreenshot(Gtk::Window& window, const std::string& path, std::string* error);

/// Writes `window` to `path` as GuiWriteScreenshot does once it has settled (GuiWaitForSettledFrame), waiting again
/// a few times for a window the X server has not shown yet. False with the reason in `*error`, "the window TITLE
/// was not drawn in time" when it never drew.
bool GuiCaptureWindow(Gtk::Window& window, const std::string& path, std::string* error);
