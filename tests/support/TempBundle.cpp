// Temporary bundle folders, plug-in bundle replacement and environment settings for tests.
#include "TempBundle.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/NSBundle.h"
#include "plugin/SendFaxStrings.h"

// Gives tests temporary surroundings, each undone by its destructor: a bundle folder on disk, a
// replaced pluginBundle, an environment variable and the language. ScopedLanguage builds on
// ScopedEnv and applies the locale after each change. Objects that change the same thing must end
// in reverse order of creation, or an outdated value is restored.
TempBundle::TempBundle(const std::string& identifier) {
    char pattern[] = "/tmp/sf-bundle-XXXXXX";
    char* dir = mkdtemp(pattern);
    // path_ stays empty, which tells the destructor there is nothing to remove.
    if (!dir) return;
    path_ = dir;
    std::filesystem::create_directories(path_ + "/Contents/Resources");
    std::ofstream info(path_ + "/Contents/Info.plist");
    info << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         << "<key>CFBundleIdentifier</key><string>" << identifier << "</string>\n"
         << "<key>CFBundleExecutable</key><string>none.so</string>\n"
         << "<key>InterfaceResourceFormat</key><string>sendfax-nib-1</string>\n"
         << "<key>NSPrincipalClass</key><string>SendFaxPDEPlugIn</string>\n</dict>\n</plist>\n";
}

TempBundle::~TempBundle() {
    std::error_code ec;
    // The error_code form reports failure without throwing, as an exception leaving a destructor
    // would end the program.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::shared_ptr<NSBundle> TempBundle::open() const { return NSBundle::bundleWithPath(path_); }

ScopedPluginBundle::ScopedPluginBundle(std::shared_ptr<NSBundle> bundle) : saved_(pluginBundle) {
    pluginBundle = std::move(bundle);
}
ScopedPluginBundle::~ScopedPluginBundle() { pluginBundle = saved_; }

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) {
        // Tells a variable that was set to "" from one that was not set, so each is restored as it
        // was.
        had_ = true;
        old_ = old;
    }
    if (value.empty())
        unsetenv(name_.c_str());
    else
        setenv(name_.c_str(), value.c_str(), 1);
}
ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedLanguage::ScopedLanguage(const std::string& language) {
    language_.emplace("LANGUAGE", language);
    NSBundleSetUpLocale();
}

ScopedLanguage::~ScopedLanguage() {
    // A plain member would be restored only after this body, too late for the locale call.
    language_.reset();  // the earlier LANGUAGE first, then applied
    NSBundleSetUpLocale();
}
