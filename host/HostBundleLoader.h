// Loads a print-dialog extension bundle: opens the bundle folder, loads its executable and makes its principal
// class, handing it its own bundle.
#pragma once

#include <memory>
#include <string>

class NSBundle;
class PDEPlugIn;

/// A loaded plug-in: its bundle and the principal object that makes its panels. The executable stays loaded
/// for the rest of the process, so the objects it made stay valid whatever their lifetime.
struct HostLoadedPlugIn {
    std::shared_ptr<NSBundle> bundle;
    std::shared_ptr<PDEPlugIn> plugIn;
};

/// Loads the bundle at `path`: Info.plist, executable (dlopen now and local), principal class, initWithBundle:.
/// Returns an empty plug-in and a message naming the file that failed in `*error` when any step fails (an empty
/// path, a missing folder or Info.plist, an executable that cannot be loaded, a principal class that is not
/// registered or is not a print-dialog plug-in).
HostLoadedPlugIn HostLoadPlugIn(const std::string& path, std::string* error);
