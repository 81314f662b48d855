// The floor of the session comparison in C++: opens the PPD, marks its defaults and keeps the path in an empty
// property list, linking nothing but libcups, libstdc++ and libplist.
#include <cups/ppd.h>
#include <plist/plist.h>

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: bare_ppd_cxx FILE.ppd\n";
        return 2;
    }
    const std::string path = argv[1];
    std::unique_ptr<ppd_file_t, void (*)(ppd_file_t*)> ppd(ppdOpenFile(path.c_str()), ppdClose);
    if (!ppd) {
        std::cerr << "bare_ppd_cxx: cannot open " << path << "\n";
        return 1;
    }
    ppdMarkDefaults(ppd.get());
    plist_t settings = plist_new_dict();
    plist_dict_set_item(settings, "ppd", plist_new_string(path.c_str()));
    plist_free(settings);
    return 0;
}
