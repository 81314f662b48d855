// Loads a print-dialog extension bundle and makes its principal class, as the print dialog does.
#include "host/HostBundleLoader.h"

#include <dlfcn.h>

#include "platform/NSBundle.h"
#include "platform/NSObject.h"
#include "platform/PDEPlugIn.h"

namespace {
void fail(std::string* error, const std::string& message) {
    if (error) *error = message;
}
}  // namespace

HostLoadedPlugIn HostLoadPlugIn(const std::string& path, std::string* error) {
    if (path.empty()) {
        fail(error, "no bundle given");
        return {};
    }
    std::string bundleError;
    auto bundle = NSBundle::bundleWithPath(path, &bundleError);
    if (!bundle) {
        fail(error, bundleError.empty() ? path + ": not a bundle" : bundleError);
        return {};
    }
    std::string executable = bundle->executablePath();
    if (executable.empty()) {
        fail(error, path + "/Contents/Info.plist: names no CFBundleExecutable");
        return {};
    }
    std::string principal = bundle->principalClassName();
    if (principal.empty()) {
        fail(error, path + "/Contents/Info.plist: names no NSPrincipalClass");
        return {};
    }
    // Loading runs the executable's static initializers, which register its classes. The handle is never
    // closed: the registry and every object made keep pointing into the executable's code.
    void* handle = dlopen(executable.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        fail(error, executable + ": cannot load the bundle's executable: " + (why ? why : "unknown error"));
        return {};
    }
    NSClassFactory factory = NSClassFromString(principal);
    if (!factory) {
        fail(error, executable + ": the principal class " + principal + " is not registered by the executable");
        return {};
    }
    auto plugIn = as<PDEPlugIn>(factory());
    if (!plugIn) {
        fail(error, executable + ": the principal class " + principal + " is not a print-dialog plug-in");
        return {};
    }
    if (!plugIn->initWithBundle(bundle)) {
        fail(error, executable + ": " + principal + " refused initWithBundle:");
        return {};
    }
    return {bundle, plugIn};
}
