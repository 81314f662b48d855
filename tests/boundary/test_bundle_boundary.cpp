// Loads the built bundle the way the print-dialog host does (dlopen, local) and casts across the boundary: the
// classes both sides share have one vtable and one type information, in the platform library, and the host's
// objects reach the bundle's panel as what they are.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <typeinfo>

#include "host/HostBundleLoader.h"
#include "host/HostCallback.h"
#include "host/HostPPD.h"
#include "platform/NSApplication.h"
#include "platform/NSBundle.h"
#include "platform/PDEPlugIn.h"
#include "platform/PMPrintSettings.h"

namespace {

/// The file that holds the symbol `mangled` as the bundle's executable resolves it; "" when none does.
std::string fileDefining(void* bundleHandle, const std::string& mangled) {
    void* symbol = dlsym(bundleHandle, mangled.c_str());
    Dl_info info{};
    if (!symbol || !dladdr(symbol, &info) || !info.dli_fname) return "";
    return info.dli_fname;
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

TEST_F(BundleBoundary, SharedClassesKeepTheirVtableInThePlatformLibrary) {
    const Shared shared[] = {
        {"NSObject", typeid(NSObject)},
        {"PDEPanel", typeid(PDEPanel)},
        {"PDEPluginCallback", typeid(PDEPluginCallback)},
        {"PDEPlugIn", typeid(PDEPlugIn)},
        {"NSApplicationPresenter", typeid(NSApplicationPresenter)},
    };
    for (const auto& row : shared) {
        for (const char* prefix : {"_ZTV", "_ZTI"}) {
            std::string file = fileDefining(handle_, prefix + std::string(row.type.name()));
            EXPECT_NE(file.find("libsfplatform"), std::string::npos)
                << row.name << " (" << prefix << "): got it from \"" << file << "\", expected the platform library";
        }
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
