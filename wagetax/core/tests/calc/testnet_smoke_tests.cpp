// The stand-in environment of the download tests: a cloud-channel request reaches it.
#include <gtest/gtest.h>

#include "testing/support/net.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestNet;

namespace {

TEST(TestNetTest, CloudRequestReachesTheStandIn) {
    QWT_REQUIRE_TESTNET();
    auto cloud = TestNet::get().cloud();
    ASSERT_TRUE(cloud);
    ComPtr<INetInfo> info;
    cloud->NewNetInfo("ND001", info);
    ASSERT_TRUE(info);
    info->SetRequestData(R"({"djxh":"1"})");
    cloud->HttpPost(info.get());
    EXPECT_EQ(TestNet::get().postCount("ND001"), 1);
    EXPECT_EQ(TestNet::get().lastRequest().value("channel", ""), "cloud");
}

}  // namespace
}  // namespace qwt::wagetax::test
