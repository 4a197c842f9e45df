// The hook through which the network library hands its managers to the global-variables service.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kernel/globalvars/netmanagers.h"
#include "net/netregister.h"

namespace qwt::test {
namespace {

int g_countedCalls = 0;

ComPtr<INetManager> CountingFactory() {
    ++g_countedCalls;
    return CreateCloudNetManager();
}

// The network library's own factories again at the end, whatever the test did.
struct NetFactoriesRestored {
    ~NetFactoriesRestored() { RegisterNetManagers(); }
};

TEST(NetManagerFactoriesTest, ManagersComeOnlyFromWhatTheNetworkLibraryRegistered) {
    NetFactoriesRestored restore;
    UnregisterNetManagerFactories();
    for (auto make : {&NewXmlNetManager, &NewSxfwNetManager, &NewJsonNetManager, &NewCloudNetManager}) {
        try {
            make();
            ADD_FAILURE() << "a manager without a registered factory";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "网络通信模块未加载，无法创建网络管理器");
        }
    }
    NetManagerFactories only;
    only.json = &CountingFactory;
    RegisterNetManagerFactories(only);
    EXPECT_TRUE(NewJsonNetManager());
    EXPECT_EQ(g_countedCalls, 1);
    EXPECT_THROW(NewXmlNetManager(), std::runtime_error);

    RegisterNetManagers();
    for (auto make : {&NewXmlNetManager, &NewSxfwNetManager, &NewJsonNetManager, &NewCloudNetManager}) {
        ComPtr<INetManager> a = make(), b = make();
        ASSERT_TRUE(a);
        EXPECT_NE(a.get(), b.get());  // a new manager per call: the service keeps its own
    }
}

}  // namespace
}  // namespace qwt::test
