// The dialog's texts through gettext.
#include "gui/GuiText.h"

#include <libintl.h>
#include <sys/stat.h>

#include "host/HostLocations.h"

void GuiSetUpTexts() {
    const std::string program = HostProgramFolder();
    std::string folder = program + "/locale";
    struct stat info {};
    if (program.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        // The installed locale folder, as the build saw it from the program's folder, or at its absolute path.
        const std::string installed = SF_GUI_INSTALLED_LOCALE;
        folder = installed.front() == '/' ? installed : program + "/" + installed;
    }
    bindtextdomain(kGuiTextDomain, folder.c_str());
    bind_textdomain_codeset(kGuiTextDomain, "UTF-8");
}

std::string GuiText(const char* text) {
    if (!text || !*text) return "";
    return dgettext(kGuiTextDomain, text);
}

std::string GuiWithoutMnemonic(const std::string& text) {
    std::string plain = text;
    // Translations that give the mnemonic in parentheses after the text ("印刷(_P)") lose the parentheses too.
    for (std::size_t at; (at = plain.find("(_")) != std::string::npos && at + 3 < plain.size() + 0 &&
                         plain.size() > at + 3 && plain[at + 3] == ')';)
        plain.erase(at, 4);
    std::string out;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == '_' && i + 1 < plain.size()) ++i;
        out += plain[i];
    }
    return out;
}
