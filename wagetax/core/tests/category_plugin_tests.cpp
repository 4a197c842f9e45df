// wagetaxcore as the host loads it: the category manager is made by its GUID through the factory
// and answers through its interfaces.
#include <gtest/gtest.h>

#include "kernel/getters.h"
#include "kernel/tests/support/test_host.h"
#include "testing/support/env.h"
#include "wagetax/core/records/category_manager.h"

namespace qwt::wagetax::test {
namespace {

// The managers the library hands out open their tables through the global services: the
// environment is set up here, not left to whichever case ran first.
class WagetaxCorePluginTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTENV(); }
};

TEST_F(WagetaxCorePluginTest, TheFactoryHandsOutTheCategoryManagerByItsGuid) {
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

// The wage manager and the three fee managers are service classes under their interfaces' GUIDs:
// the factory makes each by the GUID's text alone, and what it makes is the item's own manager.
TEST_F(WagetaxCorePluginTest, TheFactoryMakesTheWageAndFeeManagersByTheirGuids) {
    auto& host = qwt::test::TestHost::start();
    ASSERT_TRUE(host.loadModule("wagetaxcore.so"));
    struct Case {
        Guid iid;
        const char* guidText;
        const char* table;
        const char* sdxm;
    };
    const Case cases[] = {
        {IQWT_YKYJ_TaxItemManagerGZXJ::IID, "{CB589ECE-584C-4595-A43C-6B3F87337841}", "QWT_YKYJ_GZXJB", "0101"},
        {IQWT_YKYJ_TaxItemManagerLWBC::IID, "{FFAC7EC8-0175-4D96-B771-918A00B6D537}", "QWT_YKYJ_FGZXJB", "0400"},
        {IQWT_YKYJ_TaxItemManagerGCSD::IID, "{777A3559-01BF-462D-971B-CBF0DF624EF1}", "QWT_YKYJ_FGZXJB", "0500"},
        {IQWT_YKYJ_TaxItemManagerTXQSYFSD::IID, "{EB4AF757-5ECF-446F-B6F3-2552FBE067EB}", "QWT_YKYJ_FGZXJB", "0600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.iid.toString(), c.guidText);
        ComPtr<IInterface> made;
        ASSERT_TRUE(host.factory()->CreateService(c.guidText, c.iid, made)) << c.guidText;
        ASSERT_TRUE(made) << c.guidText;
        auto manager = made.as<IQWT_YKYJ_TaxItemManager>();
        ASSERT_TRUE(manager) << c.guidText;
        std::string text;
        manager->GetTableName(text);
        EXPECT_EQ(text, c.table) << c.guidText;
        manager->GetSDXM(text);
        EXPECT_EQ(text, c.sdxm) << c.guidText;
    }
}

}  // namespace
}  // namespace qwt::wagetax::test
