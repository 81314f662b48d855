// Where the hosts find what they load by default: the plug-in bundle (searched in a fixed order) and the sample
// files (the installed ones beside the program, else the source tree's).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

/// The folder name of the bundle in every plug-in folder.
inline constexpr const char* kHostBundleName = "SendFax.plugin";

/// Looks up an environment variable: its value, or none when it is not set.
using HostEnvironment = std::function<std::optional<std::string>(const std::string& name)>;

/// The process's own environment.
HostEnvironment HostProcessEnvironment();

/// The folder of the running program ("" when it cannot be told).
std::string HostProgramFolder();

/// The folders that hold the libraries and modules of a program in `programFolder`, in order: lib/ beside it (the
/// build tree) and ../lib/sendfax (the installed tree). None for an empty `programFolder`.
std::vector<std::string> HostPrivateFolders(const std::string& programFolder);

/// The places a bundle is looked for, in order: each folder of $SENDFAX_PLUGIN_PATH (":"-separated, empty parts
/// skipped), $XDG_DATA_HOME/sendfax/plugins (or ~/.local/share/sendfax/plugins when XDG_DATA_HOME is unset or
/// not absolute), beside the program (`programFolder`, the build tree), the installed plug-in folder
/// (`programFolder`/../lib/sendfax/plugins), and last the build tree the program was built in. Each entry is
/// the bundle's path (the folder joined with kHostBundleName).
std::vector<std::string> HostBundleCandidates(const HostEnvironment& environment, const std::string& programFolder);

/// The first candidate that is a folder holding Contents/Info.plist; when none is, the installed one, so the
/// load fails naming it.
std::string HostFindBundle(const HostEnvironment& environment, const std::string& programFolder);

/// The sample file `name` (relative to samples/): the installed copy (`programFolder`/../share/sendfax/samples)
/// when it exists, else the source tree's.
std::string HostSampleFile(const std::string& name, const std::string& programFolder);

/// The search order as --help tells it.
const char* HostBundleSearchHelp();
