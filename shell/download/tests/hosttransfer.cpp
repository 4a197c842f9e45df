// Every download test runs as in the program: the test host's factory offers the host's
// transfer, through which the download client moves its bytes.
#include <gtest/gtest.h>

#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/http/register.h"

namespace {

class HostTransferEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        auto factory = qwt::test::TestHost::start().factory();
        ASSERT_TRUE(factory);
        qwt::RegisterHttpClient(factory.get(), qwt::test::appDir() + "/");
    }
    void TearDown() override { qwt::test::TestHost::stop(); }
};

[[maybe_unused]] ::testing::Environment* const hostTransferEnvironment =
    ::testing::AddGlobalTestEnvironment(new HostTransferEnvironment);

}  // namespace
