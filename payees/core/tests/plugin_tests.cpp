// payeecore as the host loads it: the register is created by its GUID through the factory and
// answers through its interface only.
#include <gtest/gtest.h>

#include "kernel/getters.h"
#include "kernel/tests/support/test_host.h"
#include "payees/core/tests/payees_env.h"

namespace qwt::payees::test {
namespace {

TEST(PayeeCorePluginTest, FactoryCreatesTheRegisterByItsGuid) {
    FreshFolder();  // starts the test host
    ASSERT_TRUE(qwt::test::TestHost::start().loadModule("payeecore.so"));
    static IInterface* slot = nullptr;
    ComPtr<ITaxNsrManager> manager = getSingleton<ITaxNsrManager>("创建纳税人管理接口失败！", slot);
    ASSERT_TRUE(manager);
    EXPECT_FALSE(manager->IsInitialized());
    ComPtr<INsrItems> items;
    manager->GetNsrItems(items);
    EXPECT_FALSE(items);
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    std::string msg;
    error->GetErrorMsg(msg);
    EXPECT_EQ(msg, "请先调用TTaxNsrManager.Init函数");
    // Objects it makes are reached through their interfaces.
    ComPtr<INsrItem> item;
    manager->NewNsrItem(item);
    ASSERT_TRUE(item);
    item->SetXM("长江");
    item->GetXM_PY(msg);
    EXPECT_EQ(msg, "zj,cj");
    ComPtr<INsrQueryCondition> condition;
    manager->NewQueryCondition(condition);
    ASSERT_TRUE(condition);
    EXPECT_TRUE(condition.as<IQueryCondition>());
    ComPtr<INsrItems> list;
    manager->NewNsrItems(list);
    ASSERT_TRUE(list.as<IItems>());
    list->AddNsr(item.get());
    item->SetNSRID("abc");
    EXPECT_EQ(list->IndexOfNSRID("ABC"), 0);
    ReleaseSingletonSlot(slot);
}

}  // namespace
}  // namespace qwt::payees::test
