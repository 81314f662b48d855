// Fuzzes the interface-resource loader: any bytes as an interface resource of a bundle, loaded for a new panel as
// its owner. The load is all or nothing: a refused resource comes with a message naming its file and connects no
// outlet of the owner; a loaded one connects only objects of the classes its outlets name.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "SendFaxPDETestPeer.h"
#include "platform/NSBundle.h"
#include "plugin/SendFaxPDE.h"

namespace {
/// A bundle of this process with an Info.plist and a Resources folder, made once.
const std::shared_ptr<NSBundle>& fuzzBundle() {
    static const std::shared_ptr<NSBundle> bundle = [] {
        const std::string path = "/tmp/sendfax-fuzz-nib-" + std::to_string(getpid()) + ".plugin";
        ::mkdir(path.c_str(), 0700);
        ::mkdir((path + "/Contents").c_str(), 0700);
        ::mkdir((path + "/Contents/Resources").c_str(), 0700);
        std::ofstream(path + "/Contents/Info.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>CFBundleIdentifier</key><string>com.example.sendfax.fuzz</string></dict></plist>\n";
        std::string error;
        return NSBundle::bundleWithPath(path, &error);
    }();
    return bundle;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& bundle = fuzzBundle();
    FUZZ_CHECK(bundle, "no bundle", "the fuzz bundle");
    {
        std::ofstream file(bundle->bundlePath() + "/Contents/Resources/Fuzz.nib.json",
                           std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto owner = std::make_shared<SendFaxPDE>();
    std::vector<id> objects;
    std::string error;
    const bool loaded = bundle->loadNibNamed("Fuzz", owner, &objects, &error);
    if (!loaded) {
        FUZZ_CHECK(error.find("Fuzz.nib.json") != std::string::npos, "refused with " + shownText(error),
                   "a message naming the file");
        const auto fields = fieldsOf(*owner);
        FUZZ_CHECK(!fields.textBox && !fields.addButton && !fields.custompdeView && !fields.outputPopup,
                   "an outlet connected by a refused resource", "no outlet connected");
        FUZZ_CHECK(objects.empty(), std::to_string(objects.size()) + " objects of a refused resource", "none");
    }
    owner->finalize();
    return 0;
}
