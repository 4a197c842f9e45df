// The host's library preloader: what it loads is found loaded by a later opening, and its own
// references go at release without unloading what someone else opened meanwhile.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/preload.h"

namespace qwt::host {
namespace {

const std::string kAnchorage = std::string(QWT_APP_DIR) + "/libanchorage.so";
const std::string kWin = std::string(QWT_APP_DIR) + "/libqwt_win.so";

bool isLoaded(const std::string& path) {
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
}

TEST(LibraryPreloader, LoadsBesideTheCallerAndReleasesOnlyItsOwnReferences) {
    ASSERT_FALSE(isLoaded(kAnchorage)) << "the test needs libraries nobody loaded yet";
    ASSERT_FALSE(isLoaded(kWin));
    LibraryPreloader preloader({kAnchorage, "/nonexistent/none.so", kWin});
    preloader.wait();
    EXPECT_EQ(preloader.loaded(), 2u) << "a missing library is skipped";
    EXPECT_TRUE(isLoaded(kAnchorage));

    // The user opens one of them meanwhile: it stays after the release, the other goes.
    void* mine = ::dlopen(kWin.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mine, nullptr);
    preloader.release();
    EXPECT_FALSE(isLoaded(kAnchorage)) << "nobody else opened it";
    EXPECT_TRUE(isLoaded(kWin));
    ::dlclose(mine);
    preloader.release();  // a second release has nothing left to drop
}

TEST(LibraryPreloader, TheServiceConfigurationsPluginsInTheirOrder) {
    char pattern[] = "/tmp/qwt-preload-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string file = folder + "/ServiceConfig.app";
    std::ofstream(file) << "<?xml version=\"1.0\"?><ServiceConfig><Module Path=\"globalsvc.so\"/><Module Path=\"\"/>"
                           "<Module Path=\"/opt/x/appcore.so\"/></ServiceConfig>";
    EXPECT_EQ(ServiceConfigModules(file),
              (std::vector<std::string>{folder + "/globalsvc.so", "/opt/x/appcore.so"}));
    EXPECT_TRUE(ServiceConfigModules(folder + "/none.app").empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qwt::host
