// Fuzzes the bundle's information property list: any bytes as Contents/Info.plist of a bundle folder. Opening
// the bundle never crashes; it gives a bundle or a message naming the file, never both and never neither.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "platform/NSBundle.h"

namespace {
/// A bundle folder of this process, made once.
const std::string& bundleFolder() {
    static const std::string root = [] {
        const std::string path = fuzzScratchPath("bundle") + ".plugin";
        ::mkdir(path.c_str(), 0700);
        ::mkdir((path + "/Contents").c_str(), 0700);
        return path;
    }();
    return root;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string infoPath = bundleFolder() + "/Contents/Info.plist";
    {
        std::ofstream file(infoPath, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::string error;
    const auto bundle = NSBundle::bundleWithPath(bundleFolder(), &error);
    if (bundle) {
        FUZZ_CHECK(error.empty(), "a bundle and the message " + shownText(error), "no message");
        (void)bundle->executablePath();
        (void)bundle->principalClassName();
    } else {
        FUZZ_CHECK(error.find(bundleFolder()) != std::string::npos, "refused with " + shownText(error),
                   "a message naming the file");
    }
    return 0;
}
