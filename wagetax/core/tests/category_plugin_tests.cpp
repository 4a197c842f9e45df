// wagetaxcore as the host loads it: the category manager is made by its GUID through the factory
// and answers through its interfaces.
#include <gtest/gtest.h>

#include "kernel/getters.h"
#include "kernel/tests/support/test_host.h"
#include "wagetax/core/records/category_manager.h"

namespace qwt::wagetax::test {
namespace {

TEST(WagetaxCorePluginTest, TheFactoryHandsOutTheCategoryManagerByItsGuid) {
    auto& host = qwt::test::TestHost::start();
    ASSERT_TRUE(host.loadModule("wagetaxcore.so"));
    static IInterface* slot = nullptr;
    auto manager = getSingleton<IQWT_YKYJ_CategoryManager>("创建所得项目管理接口失败！", slot);
    ASSERT_TRUE(manager);
    EXPECT_EQ(IQWT_YKYJ_CategoryManager::IID.toString(), "{0688C2F6-B7AE-4D0F-9565-F680E8C8BF2E}");
    EXPECT_TRUE(manager.as<IBusinessObject>());
    EXPECT_EQ(manager->GetPropCount(), 0);
    // The same instance for every later request.
    ComPtr<IInterface> again;
    host.factory()->GetService(IQWT_YKYJ_CategoryManager::IID, again);
    EXPECT_EQ(again.as<IQWT_YKYJ_CategoryManager>().get(), manager.get());
    // The library's cached getter reaches the same one.
    EXPECT_EQ(GetYKYJCategoryManager().get(), manager.get());
    // The wage manager's unit registered its constructor: the library's own manager is handed out.
    ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
    manager->GetGZXJManager(wages);
    ASSERT_TRUE(wages);
    std::string table;
    wages->GetTableName(table);
    EXPECT_EQ(table, "QWT_YKYJ_GZXJB");
    EXPECT_EQ(manager->ReSet(), 0);
    ReleaseSingletonSlot(slot);
}

}  // namespace
}  // namespace qwt::wagetax::test
