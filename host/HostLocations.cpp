// Finds the bundle and the samples for the hosts: the environment's plug-in folders, the build tree and the
// installed tree, each looked at relative to the running program.
#include "host/HostLocations.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The paths here are put together and tested with the system's own calls: a start of the host then maps no part
// of the C++ library's file-system code, which nothing else in a session uses.

/// `name` (a relative path) inside `folder`; `name` alone when `folder` is empty.
std::string joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

/// `path` without "." parts, repeated slashes and the ".." parts that follow a name (the name goes too); a ".."
/// at the root stays at the root. Read as text: links are not looked at.
std::string normalized(const std::string& path) {
    const bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part != ".." || !absolute) {
            parts.push_back(std::move(part));
        }
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out.empty() ? "." : out;
}

bool isKind(const std::string& path, mode_t kind) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

bool isBundle(const std::string& path) {
    return isKind(path, S_IFDIR) && isKind(joined(path, "Contents/Info.plist"), S_IFREG);
}

std::string installedPrivateFolder(const std::string& programFolder) {
    return normalized(joined(programFolder, "../lib/sendfax"));
}

std::string installedBundle(const std::string& programFolder) {
    return joined(joined(installedPrivateFolder(programFolder), "plugins"), kHostBundleName);
}

}  // namespace

HostEnvironment HostProcessEnvironment() {
    return [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    };
}

std::string HostProgramFolder() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self) return "";
    const std::string path(self, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<std::string> HostBundleCandidates(const HostEnvironment& environment, const std::string& programFolder) {
    std::vector<std::string> out;
    if (std::optional<std::string> path = environment("SENDFAX_PLUGIN_PATH")) {
        std::size_t start = 0;
        for (;;) {
            std::size_t colon = path->find(':', start);
            std::string folder = path->substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!folder.empty()) out.push_back(joined(folder, kHostBundleName));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    std::optional<std::string> data = environment("XDG_DATA_HOME");
    std::optional<std::string> home = environment("HOME");
    if (data && !data->empty() && (*data)[0] == '/')
        out.push_back(joined(joined(*data, "sendfax/plugins"), kHostBundleName));
    else if (home && !home->empty())
        out.push_back(joined(joined(*home, ".local/share/sendfax/plugins"), kHostBundleName));
    if (!programFolder.empty()) {
        out.push_back(joined(programFolder, kHostBundleName));
        out.push_back(installedBundle(programFolder));
    }
    out.push_back(SF_DEFAULT_BUNDLE);
    return out;
}

std::string HostFindBundle(const HostEnvironment& environment, const std::string& programFolder) {
    for (const auto& candidate : HostBundleCandidates(environment, programFolder))
        if (isBundle(candidate)) return candidate;
    return programFolder.empty() ? std::string(SF_DEFAULT_BUNDLE) : installedBundle(programFolder);
}

std::string HostSampleFile(const std::string& name, const std::string& programFolder) {
    if (!programFolder.empty()) {
        const std::string installed = joined(joined(programFolder, "../share/sendfax/samples"), name);
        if (isKind(installed, S_IFREG)) return normalized(installed);
    }
    return joined(SF_SOURCE_SAMPLES, name);
}

const char* HostBundleSearchHelp() {
    return "The bundle is the first SendFax.plugin found in: --bundle DIR; each folder of "
           "$SENDFAX_PLUGIN_PATH (separated by \":\"); $XDG_DATA_HOME/sendfax/plugins "
           "(~/.local/share/sendfax/plugins); beside the program (the build tree); the installed plug-in "
           "folder (PREFIX/lib/sendfax/plugins).\n";
}

std::vector<std::string> HostPrivateFolders(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    return {joined(programFolder, "lib"), installedPrivateFolder(programFolder)};
}
