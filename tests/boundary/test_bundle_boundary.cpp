// Loads the built bundle the way the print-dialog host does (dlopen, local) and casts across the boundary: the
// classes both sides share have one vtable (in the platform library) and one type information, and the host's
// objects reach the bundle's panel as what they are.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>

#include "host/HostBundleLoader.h"
#include "host/HostCallback.h"
#include "host/HostPPD.h"
#include "platform/NSApplication.h"
#include "platform/NSBundle.h"
#include "platform/PDEPlugIn.h"
#include "platform/PMPrintSettings.h"
#include "support/Process.h"

namespace {

/// Where the bundle's executable finds the symbol `mangled`: the loader looks in the program's global scope first,
/// then in the bundle and what it links. Nothing when none defines it.
void* bundleResolves(void* bundleHandle, const std::string& mangled) {
    void* symbol = dlsym(RTLD_DEFAULT, mangled.c_str());
    return symbol ? symbol : dlsym(bundleHandle, mangled.c_str());
}

/// The file that holds `symbol`; "" for none.
std::string fileHolding(void* symbol) {
    Dl_info info{};
    if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) return "";
    return info.dli_fname;
}

/// The symbols `file` defines, hidden ones included, as nm lists them from its symbol table; none when nm fails.
std::set<std::string> definedSymbolsOf(const std::string& file) {
    std::set<std::string> names;
    const ProcessRun nm = runProcess({"nm", "--defined-only", "--format=posix", file});
    if (nm.status != 0) return names;
    std::istringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string name = line.substr(0, line.find_first_of(" @"));
        if (!name.empty()) names.insert(name);
    }
    return names;
}

struct Shared {
    const char* name;
    const std::type_info& type;
};

class BundleBoundary : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        loaded_ = HostLoadPlugIn(SF_TEST_BUNDLE_DIR, &error);
        ASSERT_TRUE(loaded_.plugIn) << error;
        handle_ = dlopen(loaded_.bundle->executablePath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        ASSERT_TRUE(handle_) << "the bundle's executable is not loaded: " << dlerror();
    }
    void TearDown() override {
        if (handle_) dlclose(handle_);
    }
    HostLoadedPlugIn loaded_;
    void* handle_ = nullptr;
};

TEST_F(BundleBoundary, SharedClassesHaveOneVtableAndOneTypeInformationTakenFromTheProgram) {
    const Shared shared[] = {
        {"NSObject", typeid(NSObject)},
        {"PDEPanel", typeid(PDEPanel)},
        {"PDEPluginCallback", typeid(PDEPluginCallback)},
        {"PDEPlugIn", typeid(PDEPlugIn)},
        {"NSApplicationPresenter", typeid(NSApplicationPresenter)},
    };
    const std::string bundleFile = loaded_.bundle->executablePath();
    const std::set<std::string> defined = definedSymbolsOf(bundleFile);
    ASSERT_TRUE(defined.count("_ZTV16SendFaxPDEPlugIn")) << "nm did not list the symbols " << bundleFile << " defines";
    for (const auto& row : shared) {
        for (const char* prefix : {"_ZTV", "_ZTI"}) {
            // The bundle holds no copy of its own: it takes the symbol from the program that loads it, where the
            // class's first virtual function is defined (the platform library, or a copy the program holds).
            const std::string symbol = prefix + std::string(row.type.name());
            EXPECT_FALSE(defined.count(symbol)) << row.name << ": got " << symbol << " defined in the bundle, "
                                                << "expected it taken from the program";
            const std::string file = fileHolding(bundleResolves(handle_, symbol));
            EXPECT_FALSE(file.empty() || file == bundleFile)
                << row.name << ": got " << symbol << " from \"" << file << "\", expected the program's";
        }
        // The type information the bundle binds to is the very object this program's casts use.
        const void* typeInfo = bundleResolves(handle_, "_ZTI" + std::string(row.type.name()));
        EXPECT_EQ(typeInfo, static_cast<const void*>(&row.type))
            << row.name << ": got type information at " << typeInfo << " in \""
            << fileHolding(const_cast<void*>(typeInfo)) << "\", expected this program's at "
            << static_cast<const void*>(&row.type);
    }
}

TEST_F(BundleBoundary, ObjectsCastBothWays) {
    std::string error;
    std::unique_ptr<HostPPD> ppd =
        HostPPD::open(std::string(SF_TEST_SOURCE_DIR) + "/samples/SendFaxSample.ppd", &error);
    ASSERT_TRUE(ppd) << error;
    auto host = std::make_shared<PrintDialogHost>(ppd.get(), std::make_shared<PMPrintSettingsObject>(),
                                                  HostCapabilities{}, nullptr);
    // The bundle takes the host's object as its callback (a cast made inside the bundle) and makes its panel.
    PDEPanelList panels = loaded_.plugIn->PDEPanelsForType(kPrintDialogPDEType, host);
    ASSERT_TRUE(panels && panels->size() == 1) << "got no panel: the bundle did not see the host as a callback";
    id object = panels->front();
    EXPECT_TRUE(std::dynamic_pointer_cast<PDEPanel>(object)) << "got the bundle's panel as no PDEPanel here";
    EXPECT_FALSE(std::dynamic_pointer_cast<PDEPlugIn>(object)) << "got the panel as a plug-in";
    id plugIn = loaded_.plugIn;
    EXPECT_TRUE(std::dynamic_pointer_cast<PDEPlugIn>(plugIn)) << "got the principal object as no PDEPlugIn here";
}

}  // namespace
