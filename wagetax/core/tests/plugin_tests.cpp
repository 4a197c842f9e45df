// wagetaxcore as the host loads it: the library loads into the factory beside globalsvc and
// payeecore, runs its units and withdraws its service caches when the host unloads it.
#include <gtest/gtest.h>

#include "testing/support/env.h"

namespace qwt::wagetax::test {
namespace {

TEST(WagetaxCorePlugin, LoadsInTheTestHost) {
    QWT_REQUIRE_WTENV();
    EXPECT_TRUE(WtEnv::get().loadWagetaxCore());
    // Loading twice is harmless.
    EXPECT_TRUE(WtEnv::get().loadWagetaxCore());
}

}  // namespace
}  // namespace qwt::wagetax::test
