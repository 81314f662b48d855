// The plug-in's process-wide bundle and the lookup of localized texts in it.
#include "plugin/SendFaxStrings.h"

#include "platform/NSBundle.h"

std::shared_ptr<NSBundle> pluginBundle;

std::string SFLocalizedString(const std::string& key) {
    if (!pluginBundle) return key;
    return pluginBundle->localizedStringForKey(key, key, "");
}
