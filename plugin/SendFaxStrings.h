// The localized text of a key in the plug-in's bundle, the key being its own fallback.
#pragma once

#include <memory>
#include <string>

class NSBundle;

/// The process-wide bundle of the plug-in; empty until the first initWithBundle:.
extern std::shared_ptr<NSBundle> pluginBundle;

/// The text of `key` in the user's language from pluginBundle; the key itself when there is no bundle or no entry.
std::string SFLocalizedString(const std::string& key);
