// Loading the address book's module with dlopen on first use, and the byte source's interface.
#include "platform/ABContactsModule.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace {

struct ModuleState {
    std::vector<std::string> folders;    // where the program keeps the module (ABContactsModuleSetSearchFolders)
    bool tried = false;                  // a load was attempted
    ABContactsModule* module = nullptr;  // the loaded module's instance; stays loaded until the process ends
    std::string failure;                 // why the load failed
};

ModuleState& state() {
    static ModuleState s;
    return s;
}

// The folder of the platform library, found from the address of one of its functions; "" when the platform is
// part of the program itself (the first object of the loader's list), which has no folder of modules beside it.
std::string platformFolder() {
    Dl_info info{};
    link_map* image = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&ABContactsModulePath), &info, reinterpret_cast<void**>(&image),
                RTLD_DL_LINKMAP) == 0 ||
        !info.dli_fname)
        return "";
    if (image && !image->l_prev) return "";
    std::string file = info.dli_fname;
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

// The module along the program's own library path, as the loader reports it for the program (LD_LIBRARY_PATH,
// then the program's RUNPATH, then the system's folders): the first folder that holds the file; "" when none
// does. (A bare name given to dlopen would be looked up along the path of whatever calls dlopen, which is not
// always the program: a sanitizer's runtime intercepts it.)
std::string moduleAlongProgramPath() {
    void* program = dlopen(nullptr, RTLD_LAZY);
    if (!program) return "";
    std::string found;
    Dl_serinfo size{};
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
        std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* paths = reinterpret_cast<Dl_serinfo*>(storage.data());
        if (dlinfo(program, RTLD_DI_SERINFOSIZE, paths) == 0 && dlinfo(program, RTLD_DI_SERINFO, paths) == 0) {
            for (unsigned i = 0; i < paths->dls_cnt && found.empty(); ++i) {
                // A folder named relative to the current one (an empty entry is the current folder itself) is
                // not looked in: the module would come from wherever the program is run.
                const char* folder = paths->dls_serpath[i].dls_name;
                if (!folder || folder[0] != '/') continue;
                const std::string candidate = std::string(folder) + "/" + kABContactsModuleFile;
                if (::access(candidate.c_str(), F_OK) == 0) found = candidate;
            }
        }
    }
    dlclose(program);
    return found;
}

}  // namespace

ABByteSource::~ABByteSource() = default;
ABContactsModule::~ABContactsModule() = default;

void ABContactsModuleSetSearchFolders(std::vector<std::string> folders) { state().folders = std::move(folders); }

std::string ABContactsModulePath() {
    const std::string folder = platformFolder();
    if (!folder.empty()) return folder + "/" + kABContactsModuleFile;
    for (const std::string& named : state().folders) {
        if (named.empty() || named[0] != '/') continue;  // only absolute folders, as below
        const std::string candidate = named + "/" + kABContactsModuleFile;
        if (::access(candidate.c_str(), F_OK) == 0) return candidate;
    }
    const std::string found = moduleAlongProgramPath();
    return found.empty() ? kABContactsModuleFile : found;
}

bool ABContactsModuleIsLoaded() { return state().module != nullptr; }

ABContactsModule* ABContactsModuleShared(std::string* message) {
    ModuleState& s = state();
    if (!s.tried) {
        s.tried = true;
        const std::string path = ABContactsModulePath();
        // The handle is kept for the life of the process: the vCard library cannot be unloaded safely.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            s.failure = "the address book's reader " + path + " cannot be loaded (" +
                        (reason ? reason : "unknown reason") + "); the address book is empty";
        } else if (auto entry = reinterpret_cast<ABContactsModule* (*)()>(dlsym(handle, kABContactsModuleEntry))) {
            s.module = entry();
            if (!s.module)
                s.failure = "the address book's reader " + path + " did not start; the address book is empty";
        } else {
            s.failure = "the address book's reader " + path + " has no entry " + kABContactsModuleEntry +
                        "; the address book is empty";
        }
    }
    if (message) *message = s.module ? "" : s.failure;
    return s.module;
}
