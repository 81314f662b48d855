// Temporary bundle folders for tests: an Info.plist, and optionally the built bundle's resources.
#pragma once

#include <memory>
#include <optional>
#include <string>

class NSBundle;

/// A bundle folder under /tmp with identifier `identifier` and no resources at all (an empty strings table,
/// no interface resources); removed when the object goes away.
class TempBundle {
public:
    explicit TempBundle(const std::string& identifier = "com.example.sendfax.test.empty");
    ~TempBundle();
    const std::string& path() const { return path_; }
    std::shared_ptr<NSBundle> open() const;

private:
    std::string path_;
};

/// Replaces pluginBundle for the lifetime of the object, restoring the earlier one afterwards.
class ScopedPluginBundle {
public:
    explicit ScopedPluginBundle(std::shared_ptr<NSBundle> bundle);
    ~ScopedPluginBundle();

private:
    std::shared_ptr<NSBundle> saved_;
};

/// Sets an environment variable for the lifetime of the object (empty value: unset), restoring it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

/// Sets LANGUAGE for the lifetime of the object and applies it (NSBundleSetUpLocale), restoring and applying the
/// earlier value afterwards.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::string& language);
    ~ScopedLanguage();

private:
    std::optional<ScopedEnv> language_;
};
