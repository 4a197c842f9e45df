// The platform pension records' exchanges against the tax-server stand-in: the download with the
// month's pension credential replaces the month's rows, the upload sends the schedule and marks
// the credential used.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/syylbx_manager.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/schedules/zbx_sfpz.h"
#include "wagetax/core/tests/schedules/zbx_syylbx_fixture.h"
#include "wagetax/core/tests/support/checks.h"
#include "wagetax/core/tests/support/wtnet.h"

namespace qwt::wagetax::test {

namespace {

class ZbxSyylbxNetTest : public ZbxSyylbxTest {
protected:
    void SetUp() override {
        ZbxSyylbxTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WtNet::get().ok()) << WtNet::get().error();
        WtNet::get().reset();
        SetManagerConstructor(YkyjManagerKind::ZBXZDDK, [] {
            auto manager = makeCom<TQWT_YKYJ_ZBXZDDKManager>();
            return ComPtr<IInterface>(static_cast<IQWT_YKYJ_ZBXZDDKManager*>(manager.get()));
        });
        EnsureZbxSfpzSchema(db_.get());
        exec("DELETE FROM QWT_YKYJ_ZBXSFPZXXB");
        ComPtr<IQWT_YKYJ_ZBXSFPZInfo> info;
        ZbxCredentialManager()->NewSFPZInfo(info);
        info->SetKJYWRID(WtEnv::AgentId);
        info->SetSDYF(WtEnv::Month);
        info->SetPZLX(kZbxPensionCredential);
        info->SetSFPZ("PZ-PENSION");
        ASSERT_EQ(ZbxCredentialManager()->SaveSFPZInfo(info.get()), 0);
    }
    void TearDown() override {
        if (db_) exec("DELETE FROM QWT_YKYJ_ZBXSFPZXXB");
        ZbxSyylbxTest::TearDown();
    }
    std::string credentialUse() {
        auto r = rows("SELECT SFSC, SCSJ FROM QWT_YKYJ_ZBXSFPZXXB WHERE PZLX=1");
        return r.empty() ? "<none>" : r[0]["SFSC"] + (r[0]["SCSJ"].empty() ? "" : " used");
    }
};

TEST_F(ZbxSyylbxNetTest, DownloadReplacesTheMonthsRowsWithTheAnswersRecords) {
    platformRow("ZBX001", "张三", "110101199003070011", "ZH001");
    platformRow("ZBX001", "张三", "110101199003070011", "ZH009", OtherAgent);
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> items;
    ASSERT_EQ(zbx_->DownLoadSYYLBXXX(items, nullptr), 0) << zbxError().second;
    ASSERT_TRUE(items);
    EXPECT_EQ(items->GetCount(), 0);
    EXPECT_EQ(WtNet::get().postCount("NO010"), 1);
    const auto last = WtNet::get().lastRequest();
    EXPECT_EQ(last["headers"].value("sfpz", ""), "PZ-PENSION");
    const auto body = nlohmann::json::parse(last.value("body", ""), nullptr, false);
    EXPECT_EQ(body.value("skssqq", ""), "2019-01-01");
    EXPECT_EQ(body.value("skssqz", ""), "2019-01-31");
    // The answer's empty list replaced the agent's month; another agent's rows stay.
    auto left = rows("SELECT KJYWRID, SYYLZHBH FROM QWT_YKYJ_SYYLBXMXB_ZBX");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]["SYYLZHBH"], "ZH009");
}

TEST_F(ZbxSyylbxNetTest, UploadSendsTheScheduleAndMarksTheCredentialUsed) {
    auto schedule = makeCom<TQWT_YKYJ_SYYLBXManager>();
    SetManagerConstructor(YkyjManagerKind::SYYLBX, handOut(schedule));
    // Nothing in the schedule: nothing is sent and the credential stays unused.
    EXPECT_EQ(zbx_->UpLoadSYYLBXXX(nullptr, nullptr), 0) << zbxError().second;
    EXPECT_EQ(WtNet::get().postCount("J061"), 0);
    EXPECT_EQ(credentialUse(), "0");

    payee("ZBX001", "张三", "110101199003070011");
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, GJ) VALUES (?, 'ZBX001', '张三', '201', "
         "'110101199003070011', 'CHN')",
         [&](IDBCommand* c) { c->BindInt64(1, WtEnv::AgentId); });
    income("QWT_YKYJ_GZXJB", "ZBX001", "300", "10000");
    stored("ZBX001", WtEnv::Month, "ZH001", "300", "300");
    EXPECT_EQ(zbx_->UpLoadSYYLBXXX(nullptr, nullptr), 0) << zbxError().second;
    EXPECT_EQ(WtNet::get().postCount("J061"), 1);
    const auto last = WtNet::get().lastRequest();
    EXPECT_EQ(last["headers"].value("sfpz", ""), "PZ-PENSION");
    const auto body = nlohmann::json::parse(last.value("body", ""), nullptr, false);
    EXPECT_EQ(body.value("pzzldm", ""), "BDA0610135");
    ASSERT_EQ(body["mxsjx"].size(), 1u);
    EXPECT_EQ(body["mxsjx"][0].value("syylzhbh", ""), "ZH001");
    EXPECT_EQ(body["mxsjx"][0].value("ndbf", ""), "6000");
    EXPECT_EQ(credentialUse(), "1 used");
}

}  // namespace

}  // namespace qwt::wagetax::test
