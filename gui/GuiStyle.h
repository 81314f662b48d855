// The dialog's stylesheet: each control of a rendered interface resource takes exactly the frame the resource
// gives it (GTK's default minimum heights are larger than the resource's frames), and model text colours.
#pragma once

#include <string>

struct NSColor;

/// The style class every widget rendered from an interface resource carries.
inline const char* const kGuiRenderedClass = "sf-rendered";

/// Installs the stylesheet on the default display; a second call, or a call without a display, does nothing.
void GuiInstallStylesheet();

/// The style class that shows a model text colour, "" for the colours drawn as normal text.
std::string GuiColorClass(const NSColor& color);
