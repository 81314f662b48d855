// Text services of the address book's module: ICU collation keys for ordering people by name, the search
// folding that finds a name without regard to case or accents.
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

#include "platform/contacts/ABContactsParts.h"

namespace {

// One collator per locale, made on first use and kept; nothing when ICU cannot make one.
icu::Collator* collatorFor(const std::string& locale) {
    static std::map<std::string, std::unique_ptr<icu::Collator>> collators;
    auto found = collators.find(locale);
    if (found != collators.end()) return found->second.get();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(locale.empty() ? icu::Locale::getRoot() : icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status)) collator.reset();
    return collators.emplace(locale, std::move(collator)).first->second.get();
}

}  // namespace

std::vector<std::string> ABCollationKeys(const std::vector<std::string>& texts, const std::string& locale) {
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    icu::Collator* collator = collatorFor(locale);
    for (const auto& text : texts) {
        if (!collator) {
            keys.push_back(text);
            continue;
        }
        const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
        std::string key(64, '\0');
        int32_t length =
            collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (length > static_cast<int32_t>(key.size())) {
            key.resize(static_cast<std::size_t>(length));
            length = collator->getSortKey(unicode, reinterpret_cast<uint8_t*>(key.data()), length);
        }
        key.resize(length > 0 ? static_cast<std::size_t>(length - 1) : 0);  // without the closing 0 byte
        keys.push_back(std::move(key));
    }
    return keys;
}

std::string ABSearchKey(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decompose = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString decomposed = decompose->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    bare.foldCase();
    std::string out;
    bare.toUTF8String(out);
    return out;
}
