// The declaration confirmation items of the item manager over a scripted message centre: the
// month's payees asked for, those who agreed left out, and nobody asked for an agent outside the
// duty or a month already sent; the centre's refusal reaches the manager's last error.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/bo/declare/confirmations.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/notice.h"
#include "kernel/tests/support/notice_centre.h"
#include "sharexfer/core/tests/xsgenv.h"

namespace qwt::sharexfer::test {
namespace {

using ScriptedCentre = qwt::test::ScriptedNoticeCentre;

class XsgConfirmTest : public XsgTest {
protected:
    void SetUp() override {
        // The centre is in place before the managers are made: their list comes from it.
        if (auto factory = GetServiceFactory()) {
            factory->GetService(INoticeManager::IID, previous_);
            factory->RegisterService(INoticeManager::IID, static_cast<INoticeManager*>(centre_.get()));
        }
        XsgTest::SetUp();
        enrol({{"P1", "张三", "110101199003070011"}, {"P2", "李四", "110101199003070022"},
               {"P3", "王五", "110101199003070033"}});
        ASSERT_EQ(insert({record("P1"), record("P2"), record("P3")}), 0) << lastError();
        declare_->ResetDeclareInfo();
    }
    void TearDown() override {
        if (auto agent = GetGlobalKjywrInfo()) agent->SetSFMYBMDBZ("");
        XsgTest::TearDown();
        if (auto factory = GetServiceFactory()) factory->RegisterService(INoticeManager::IID, previous_.get());
    }
    std::vector<std::string> pending() {
        mgr_->LoadDeclareConfirmationItems(kMonth, nullptr);
        ComPtr<INoticeInfos> items;
        mgr_->GetDeclareConfirmationItems(items);
        std::vector<std::string> ids;
        for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
            ComPtr<IBusinessObject> entry;
            items->GetItem(i, entry);
            std::string id;
            entry->GetPropValueByName("NSRID", id);
            ids.push_back(id);
        }
        return ids;
    }

    ComPtr<ScriptedCentre> centre_ = makeCom<ScriptedCentre>();
    ComPtr<IInterface> previous_;
};

TEST_F(XsgConfirmTest, TheMonthsPayeesWhoHaveNotAgreedArePending) {
    centre_->states = {{"P2", "3"}, {"P3", "1"}};
    EXPECT_EQ(pending(), (std::vector<std::string>{"P1", "P3"}));
    ASSERT_EQ(centre_->asked.size(), 1u);
    EXPECT_EQ(centre_->asked[0].sdyf, kMonth);
    EXPECT_EQ(centre_->asked[0].ids, "P1,P2,P3");
    EXPECT_EQ(lastError(), "");
}

TEST_F(XsgConfirmTest, NobodyIsAskedForAnExemptAgentOrAMonthAlreadySent) {
    centre_->states = {};
    ASSERT_EQ(pending().size(), 3u);  // the list is refilled, not added to
    ASSERT_EQ(pending().size(), 3u);

    GetGlobalKjywrInfo()->SetSFMYBMDBZ("1");
    EXPECT_TRUE(pending().empty());
    GetGlobalKjywrInfo()->SetSFMYBMDBZ("0");

    Exec("UPDATE QWT_FLSD_XSGZR_SBZB SET SBBZ=2 WHERE KJYWRID=? AND SDYF=?",
         {std::int64_t{TestEnv::AgentId}, std::string(kMonth)});
    declare_->ResetDeclareInfo();
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(centre_->asked.size(), 2u);  // only the first two loads asked
}

TEST_F(XsgConfirmTest, TheCentresRefusalIsTheManagersLastError) {
    centre_->states = {};
    ASSERT_EQ(pending().size(), 3u);
    centre_->refuse = true;
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(lastError(), "查询确认邀请状态失败：服务器繁忙。");
}

}  // namespace
}  // namespace qwt::sharexfer::test
