// wagetaxcore as the host loads it: the library loads into the factory beside globalsvc and
// payeecore, runs its units and withdraws its service caches when the host unloads it.
#include <gtest/gtest.h>

#include "testing/support/env.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace {

TEST(WagetaxCorePlugin, LoadsInTheTestHost) {
    QWT_REQUIRE_TESTENV();
    EXPECT_TRUE(TestEnv::get().loadWagetaxCore());
    // Loading twice is harmless.
    EXPECT_TRUE(TestEnv::get().loadWagetaxCore());
}

}  // namespace
}  // namespace qwt::wagetax::test
