// The destination record: its two texts, their key-value names "name" and "fax", and its keyed archive form.
#include "destinations/NumController.h"

namespace {
constexpr const char* kArchiveKeyName = "UCBKeyNAME";
constexpr const char* kArchiveKeyFax = "UCBKeyFAX";

// Registers the record class when the library is loaded and takes it back when the library goes away, so the
// registry never keeps a factory whose code has been unloaded.
struct NumControllerRegistrar {
    NumControllerRegistrar() { NumController::registerClass(); }
    ~NumControllerRegistrar() { NSUnregisterClass("NumController"); }
};
const NumControllerRegistrar numControllerRegistrar;
}  // namespace

NumController::NumController() : _pstrName("TEST DESU"), _pstrFax("Unknown") {}

const NSClassNames& NumController::classNames() {
    static const NSClassNames names = NSClassNamesOf<NumController>(NSObject::classNames())
                                          .key("name", [](const NumController& r) -> KVValue { return r._pstrName; })
                                          .key("fax", [](const NumController& r) -> KVValue { return r._pstrFax; });
    return names;
}

NumController::~NumController() = default;

// Writes the name under "UCBKeyNAME", then the number under "UCBKeyFAX".
void NumController::encodeWithCoder(NSCoder& coder) const {
    coder.encodeObject(_pstrName, kArchiveKeyName);
    coder.encodeObject(_pstrFax, kArchiveKeyFax);
}

// Always makes a record: a key the archive lacks leaves that field as it was.
bool NumController::initWithCoder(const NSCoder& coder) {
    if (auto name = coder.decodeObjectForKey(kArchiveKeyName)) _pstrName = *name;
    if (auto fax = coder.decodeObjectForKey(kArchiveKeyFax)) _pstrFax = *fax;
    return true;
}

// Replaces the number; an empty text is kept as it is.
void NumController::setFax(const std::string& fax) { _pstrFax = fax; }

// Replaces the name; an empty text is kept as it is (typed destinations have no name).
void NumController::setName(const std::string& name) { _pstrName = name; }

void NumController::registerClass() {
    NSRegisterClass("NumController", []() -> id { return std::make_shared<NumController>(); });
}
