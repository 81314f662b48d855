// Finds the bundle and the samples for the hosts: the environment's plug-in folders, the build tree and the
// installed tree, each looked at relative to the running program.
#include "host/HostLocations.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string joined(const std::string& folder, const std::string& name) { return (fs::path(folder) / name).string(); }

bool isBundle(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec) && fs::is_regular_file(fs::path(path) / "Contents" / "Info.plist", ec);
}

std::string installedPrivateFolder(const std::string& programFolder) {
    return (fs::path(programFolder) / ".." / "lib" / "sendfax").lexically_normal().string();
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
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : self.parent_path().string();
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
        fs::path installed = fs::path(programFolder) / ".." / "share" / "sendfax" / "samples" / name;
        std::error_code ec;
        if (fs::is_regular_file(installed, ec)) return installed.lexically_normal().string();
    }
    return joined(SF_SOURCE_SAMPLES, name);
}

const char* HostBundleSearchHelp() {
    return "The bundle is the first SendFax.plugin found in: --bundle DIR; each folder of $SENDFAX_PLUGIN_PATH\n"
           "(separated by \":\"); $XDG_DATA_HOME/sendfax/plugins (~/.local/share/sendfax/plugins); beside the\n"
           "program (the build tree); the installed plug-in folder (PREFIX/lib/sendfax/plugins).\n";
}

std::vector<std::string> HostPrivateFolders(const std::string& programFolder) {
    if (programFolder.empty()) return {};
    return {joined(programFolder, "lib"), installedPrivateFolder(programFolder)};
}
