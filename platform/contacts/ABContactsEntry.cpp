// The address book's module entry: the one ABContactsModule instance, made of the module's parts.
#include "platform/contacts/ABContactsParts.h"

namespace {

// Passes each call straight to the free function of the matching part and has no fields of its
// own, so state that outlasts a call, such as the collators kept per locale, lives in the parts.
class ContactsModule final : public ABContactsModule {
public:
    ABVCardReadResult readVCards(ABByteSource& source, const ABReadLimits& limits) override {
        return ABReadVCardStream(source, limits);
    }
    ABDialingForm dialingForm(const std::string& number, const std::string& region) override {
        return ABDialingFormFrom(number, region);
    }
    int countryCallingCode(const std::string& region) override { return ABCountryCallingCode(region); }
    // Empty unless `number` is only digits and hyphens and valid for `region`; a leading "+"
    // already gives "".
    std::string globalTelURI(const std::string& number, const std::string& region) override {
        return ABGlobalTelURI(number, region);
    }
    std::vector<std::string> collationKeys(const std::vector<std::string>& texts, const std::string& locale) override {
        return ABCollationKeys(texts, locale);
    }
    std::string searchKey(const std::string& text) override { return ABSearchKey(text); }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) ABContactsModule* ABContactsModuleInstance() {
    // Built once, on the first call, and shared by every caller; the pointer is borrowed and must
    // not be deleted.
    static ContactsModule module;
    return &module;
}
