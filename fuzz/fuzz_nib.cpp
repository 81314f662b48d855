// Fuzzes the interface-resource loader: any bytes as an interface resource of a bundle, loaded for a new panel as
// its owner. The load is all or nothing: a refused resource comes with a message naming its file and connects no
// outlet of the owner; a loaded one connects only objects of the classes its outlets name.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SendFaxPDETestPeer.h"
#include "TempBundle.h"
#include "platform/NSBundle.h"
#include "plugin/SendFaxPDE.h"

namespace {
/// A bundle folder of this process with the Info.plist the tests use (so its resource format is the built
/// bundle's), made once; the fuzzer's bytes are its resource "Fuzz".
const std::shared_ptr<NSBundle>& fuzzBundle() {
    static const TempBundle folder("com.example.sendfax.fuzz");
    static const std::shared_ptr<NSBundle> bundle = folder.open();
    return bundle;
}

/// Writes `bytes` as the bundle's resource "Fuzz" and loads it for a new panel; false with `error` when refused.
bool loadAsResource(const std::string& bytes, const std::shared_ptr<SendFaxPDE>& owner, std::vector<id>* objects,
                    std::string* error) {
    {
        std::ofstream file(fuzzBundle()->resourcePath() + "/Fuzz.nib.json", std::ios::binary | std::ios::trunc);
        file << bytes;
    }
    return fuzzBundle()->loadNibNamed("Fuzz", owner, objects, error);
}

/// The panel's own resource loads in this bundle: without it every input would be refused and the run would test
/// nothing but the refusal.
void checkTheRealResourceLoads() {
    std::ifstream real(SF_FUZZ_RESOURCES_DIR "/SendFaxPDE.nib.json", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    auto owner = std::make_shared<SendFaxPDE>();
    std::vector<id> objects;
    std::string error;
    FUZZ_CHECK(loadAsResource(bytes, owner, &objects, &error), "the panel's own resource refused: " + error,
               "it loads");
    owner->finalize();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FUZZ_CHECK(fuzzBundle(), "no bundle", "the fuzz bundle");
    static const bool realLoads = (checkTheRealResourceLoads(), true);
    (void)realLoads;
    auto owner = std::make_shared<SendFaxPDE>();
    std::vector<id> objects;
    std::string error;
    const bool loaded = loadAsResource(std::string(reinterpret_cast<const char*>(data), size), owner, &objects, &error);
    if (!loaded) {
        FUZZ_CHECK(error.find("Fuzz.nib.json") != std::string::npos, "refused with " + shownText(error),
                   "a message naming the file");
        const auto fields = fieldsOf(*owner);
        FUZZ_CHECK(!fields.textBox && !fields.addButton && !fields.custompdeView && !fields.outputPopup,
                   "an outlet connected by a refused resource", "no outlet connected");
        FUZZ_CHECK(objects.empty(), std::to_string(objects.size()) + " objects of a refused resource", "none");
    } else {
        for (const auto& object : objects) FUZZ_CHECK(object, "an empty top-level object", "every one built");
    }
    owner->finalize();
    return 0;
}
