// The host's library preloader: what it loads is found loaded by a later opening, and its own
// references go at release without unloading what someone else opened meanwhile.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// The first library's entry is handed over on its own; once handed over the library stays, and
// without an entry to hand over (missing library or name, no libraries) the answer is nullptr,
// never a wait that does not end, and the library goes at release like the others.
TEST(LibraryPreloader, HandsOverTheFirstEntryAndKeepsOnlyAHandedOverLibrary) {
    ASSERT_FALSE(isLoaded(kAnchorage)) << "the test needs libraries nobody loaded yet";
    ASSERT_FALSE(isLoaded(kWin));
    {
        LibraryPreloader preloader({kAnchorage, kWin}, "AnchorageGetHost");
        void* entry = preloader.takeFirstEntry();
        ASSERT_NE(entry, nullptr);
        void* own = ::dlopen(kAnchorage.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(entry, ::dlsym(own, "AnchorageGetHost"));
        ::dlclose(own);
        preloader.release();
        EXPECT_FALSE(isLoaded(kWin));
        // The reference handed over is the taker's: dropped here, so that the cases stay apart.
        void* kept = ::dlopen(kAnchorage.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        ASSERT_NE(kept, nullptr) << "its entry was handed over";
        ::dlclose(kept);
        ::dlclose(kept);
        EXPECT_FALSE(isLoaded(kAnchorage));
    }
    for (const auto& [paths, name] :
         {std::pair{std::vector<std::string>{kWin}, std::string("NoSuchEntry")},
          std::pair{std::vector<std::string>{kWin}, std::string()},
          std::pair{std::vector<std::string>{"/nonexistent/none.so", kWin}, std::string("AnchorageGetHost")},
          std::pair{std::vector<std::string>{}, std::string("AnchorageGetHost")}}) {
        LibraryPreloader preloader(paths, name);
        EXPECT_EQ(preloader.takeFirstEntry(), nullptr) << name;
        preloader.release();
        EXPECT_FALSE(isLoaded(kWin)) << "nothing was handed over: " << name;
    }
}

}  // namespace
}  // namespace qwt::host
