// The platform pension records' exchanges against the tax-server stand-in: the download with the
// month's pension credential replaces the month's rows, the upload sends the schedule and marks
// the credential used.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/logmask.h"
#include "testing/support/checks.h"
#include "testing/support/net.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/schedules/syylbx_manager.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/schedules/zbx_sfpz.h"
#include "wagetax/core/tests/schedules/zbx_syylbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

namespace {

class ZbxSyylbxNetTest : public ZbxSyylbxTest {
protected:
    void SetUp() override {
        ZbxSyylbxTest::SetUp();
        if (HasFatalFailure()) return;
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(TestNet::get().cloud());
        ASSERT_TRUE(TestNet::get().sxfw());
        SetManagerConstructor(YkyjManagerKind::ZBXZDDK, [] {
            auto manager = makeCom<TQWT_YKYJ_ZBXZDDKManager>();
            return ComPtr<IInterface>(static_cast<IQWT_YKYJ_ZBXZDDKManager*>(manager.get()));
        });
        EnsureZbxSfpzSchema(db_.get());
        exec("DELETE FROM QWT_YKYJ_ZBXSFPZXXB");
        // The month's pension credential, as the view fetches it before a download.
        ASSERT_EQ(ZbxCredentialManager()->DownLoadSFPZInfo("", kZbxPensionCredential, nullptr), 0);
        ComPtr<IQWT_YKYJ_ZBXSFPZInfo> info;
        ASSERT_EQ(ZbxCredentialManager()->LoadCurSFPZInfo(kZbxPensionCredential, info), 0);
        info->GetSFPZ(sfpz_);
        ASSERT_FALSE(sfpz_.empty());
    }
    void TearDown() override {
        if (db_) exec("DELETE FROM QWT_YKYJ_ZBXSFPZXXB");
        ZbxSyylbxTest::TearDown();
    }
    std::string credentialUse() {
        auto r = rows("SELECT SFSC, SCSJ FROM QWT_YKYJ_ZBXSFPZXXB WHERE PZLX=1");
        return r.empty() ? "<none>" : r[0]["SFSC"] + (r[0]["SCSJ"].empty() ? "" : " used");
    }
    // The declaration record whose time goes with the upload.
    static ComPtr<IQWT_DeclareInfo> declared() {
        auto info = makeCom<TYKYJDeclareInfo>();
        info->SetSBSJ(encodeDateTime(2019, 2, 10, 9, 30, 0));
        return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(info.get()));
    }
    std::string sfpz_;
};

TEST_F(ZbxSyylbxNetTest, DownloadReplacesTheMonthsRowsWithTheAnswersRecords) {
    auto known = payee("ZBX001", "张三", "110101199003070011");
    known->SetGH("G01");
    const std::string rule = ZbxRuleOfDocumentType("201");
    ASSERT_TRUE(TestNet::get().putState(
        "no010.policies",
        nlohmann::json::array({{{"sxclsjid", "LS1"}, {"xm", "张三"}, {"gj", "156"}, {"zjlx", rule},
                                {"zjhm", "110101199003070011"}, {"syylzhbh", "ZH001"}, {"bsjym", "A1B2"},
                                {"ndbf", "1234.5"}, {"ydbf", "300"}, {"ydpjbf", "800"}, {"jfqq", "2019-01-01"},
                                {"jfzq", "2019-12-31"}, {"sbkcyf", "2019-01-01"}, {"sjxgsj", "2019-01-02 10:00:00"}},
                               {{"sxclsjid", "LS2"}, {"xm", "外人"}, {"zjlx", "NO"}, {"zjhm", "X1"},
                                {"syylzhbh", "ZH002"}, {"bsjym", "C3D4"}, {"ydbf", "300"}}})));
    platformRow("ZBX001", "张三", "110101199003070011", "ZH-OLD");
    platformRow("ZBX001", "张三", "110101199003070011", "ZH009", OtherAgent);
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> items;
    ASSERT_EQ(zbx_->DownLoadSYYLBXXX(items, nullptr), 0) << zbxError().second;
    ASSERT_EQ(items->GetCount(), 2);
    EXPECT_EQ(TestNet::get().postCount("NO010"), 1);
    const auto last = TestNet::get().lastRequest();
    // The stand-in keeps what it was sent as a log line would show it: a random voucher may hold
    // a run of digits that reads as a card number.
    EXPECT_EQ(last["headers"].value("sfpz", ""), maskSecrets(sfpz_));
    const auto body = nlohmann::json::parse(last.value("body", ""), nullptr, false);
    EXPECT_EQ(body.value("skssqq", ""), "2019-01-01");
    EXPECT_EQ(body.value("skssqz", ""), "2019-01-31");

    auto stored = rows("SELECT KJYWRID, LSID, NSRID, ZZLX, SYYLZHBH, NDBF, BQKCJE, SBKCYF, JFQZ, BDZT "
                       "FROM QWT_YKYJ_SYYLBXMXB_ZBX WHERE KJYWRID=" + std::to_string(TestEnv::AgentId) +
                       " ORDER BY LSID");
    ASSERT_EQ(stored.size(), 2u);  // the month's earlier rows are gone
    EXPECT_EQ(stored[0]["NSRID"], "ZBX001");
    EXPECT_EQ(stored[0]["ZZLX"], "201");
    EXPECT_EQ(money(stored[0]["NDBF"].c_str()).toString(2), "1234.50");
    EXPECT_EQ(money(stored[0]["BQKCJE"].c_str()).toString(2), "1000.00");
    EXPECT_EQ(stored[0]["JFQZ"], "2019-12-31");
    EXPECT_EQ(stored[0]["BDZT"], "01");
    EXPECT_EQ(stored[1]["NSRID"], "");  // no document type of that rule code, no payee
    EXPECT_EQ(stored[1]["ZZLX"], "");
    EXPECT_EQ(stored[1]["SBKCYF"], "201901");
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> first;
    items->GetItem(0, first);
    std::string gh;
    first->GetGH(gh);
    EXPECT_EQ(gh, "G01");
    EXPECT_EQ(count("1=1"), 0);  // the pension schedule is not touched
    EXPECT_EQ(rows("SELECT 1 FROM QWT_YKYJ_SYYLBXMXB_ZBX WHERE SYYLZHBH='ZH009'").size(), 1u);
}

TEST_F(ZbxSyylbxNetTest, AnAnswerThatIsNoJsonOrEmptyFailsWithAMessageAndKeepsTheRows) {
    platformRow("ZBX001", "张三", "110101199003070011", "ZH001");
    for (const char* answer : {"<html>busy</html>", " "}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(TestNet::get().putState("no010.answer", answer));
        ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> items;
        EXPECT_EQ(zbx_->DownLoadSYYLBXXX(items, nullptr), -1);
        auto [code, message] = zbxError();
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(rows("SELECT 1 FROM QWT_YKYJ_SYYLBXMXB_ZBX").size(), 1u);
    }
    // The same for the upload's acknowledgement: the credential is not marked used.
    SetManagerConstructor(YkyjManagerKind::SYYLBX, handOut(makeCom<TQWT_YKYJ_SYYLBXManager>()));
    payee("ZBX001", "张三", "110101199003070011");
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, GJ) VALUES (?, 'ZBX001', '张三', '201', "
         "'110101199003070011', '156')",
         [&](IDBCommand* c) { c->BindInt64(1, TestEnv::AgentId); });
    income("QWT_YKYJ_GZXJB", "ZBX001", "300", "10000");
    stored("ZBX001", TestEnv::Month, "ZH001", "300", "300");
    ASSERT_TRUE(TestNet::get().putState("j061.answer", " "));
    EXPECT_EQ(zbx_->UpLoadSYYLBXXX(declared().get(), nullptr), -1);
    EXPECT_FALSE(zbxError().second.empty());
    EXPECT_EQ(credentialUse(), "0");
}

TEST_F(ZbxSyylbxNetTest, UploadSendsTheScheduleAndMarksTheCredentialUsed) {
    auto schedule = makeCom<TQWT_YKYJ_SYYLBXManager>();
    SetManagerConstructor(YkyjManagerKind::SYYLBX, handOut(schedule));
    // Nothing in the schedule: nothing is sent and the credential stays unused.
    EXPECT_EQ(zbx_->UpLoadSYYLBXXX(declared().get(), nullptr), 0) << zbxError().second;
    EXPECT_EQ(TestNet::get().postCount("J061"), 0);
    EXPECT_EQ(credentialUse(), "0");

    payee("ZBX001", "张三", "110101199003070011");
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, GJ) VALUES (?, 'ZBX001', '张三', '201', "
         "'110101199003070011', '156')",
         [&](IDBCommand* c) { c->BindInt64(1, TestEnv::AgentId); });
    income("QWT_YKYJ_GZXJB", "ZBX001", "300", "10000");
    stored("ZBX001", TestEnv::Month, "ZH001", "300", "300");
    EXPECT_EQ(zbx_->UpLoadSYYLBXXX(declared().get(), nullptr), 0) << zbxError().second;
    EXPECT_EQ(TestNet::get().postCount("J061"), 1);
    const auto last = TestNet::get().lastRequest();
    // The stand-in keeps what it was sent as a log line would show it: a random voucher may hold
    // a run of digits that reads as a card number.
    EXPECT_EQ(last["headers"].value("sfpz", ""), maskSecrets(sfpz_));
    const auto body = nlohmann::json::parse(last.value("body", ""), nullptr, false);
    EXPECT_EQ(body.value("pzzldm", ""), "BDA0610135");
    EXPECT_EQ(body.value("fbscsj", ""), "2019-02-10 09:30:00");
    ASSERT_EQ(body["mxsjx"].size(), 1u);
    EXPECT_EQ(body["mxsjx"][0].value("syylzhbh", ""), "ZH001");
    EXPECT_EQ(body["mxsjx"][0].value("ndbf", ""), "6000");
    EXPECT_EQ(credentialUse(), "1 used");
}

}  // namespace

}  // namespace qwt::wagetax::test
