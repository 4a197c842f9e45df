// The host's library preloader: what it loads is found loaded by a later opening, and its own
// references go at release without unloading what someone else opened meanwhile.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
}  // namespace qwt::host
