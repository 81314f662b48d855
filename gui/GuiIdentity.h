// The program's name on the desktop: its application id, which the X window class, the accessible application
// and the .desktop file kept in gui/ all carry.
#pragma once

namespace Gtk {
class Window;
}

/// The application id, also the .desktop file's name and its StartupWMClass.
inline constexpr const char* kGuiApplicationId = "com.quorvel.print.SendFaxDialog";

/// Names the program by its application id; call before GTK opens the display.
void GuiSetUpIdentity();

/// Gives `window` the application id as both parts of its X window class (GTK would make the class's first
/// letter a capital) once it is realized; on other displays nothing needs doing.
void GuiClaimWindowClass(Gtk::Window& window);
