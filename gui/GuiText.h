// The dialog's own texts in the person's language: a gettext domain of the dialog's, beside the panel's, whose
// translations of texts GTK's print dialog also shows are GTK's own.
#pragma once

#include <string>

/// The dialog's gettext domain.
inline constexpr const char* kGuiTextDomain = "sendfax-dialog";

/// Binds the dialog's domain to its catalogs: locale/ beside the program (the build tree), else the installed
/// locale folder (../share/locale by default). Call once, after the locale is set up.
void GuiSetUpTexts();

/// The translation of `text` (its English form, mnemonics as GTK writes them: "C_ollate"), or `text` itself.
std::string GuiText(const char* text);

/// `text` with its mnemonic underscore taken out ("C_ollate" gives "Collate"; "__" gives "_").
std::string GuiWithoutMnemonic(const std::string& text);
