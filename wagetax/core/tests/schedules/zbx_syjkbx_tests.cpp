// The insurance platform's health policies: a policy's check against the income records, the
// automatic deduction into the income records and the schedule in one transaction, the loading
// with its filters, and the exchanges with the stand-in (credential, download and upload).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/datetime.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/checks.h"
#include "testing/support/net.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/schedules/zbx_sfpz.h"
#include "wagetax/core/tests/schedules/zbx_syjkbx_fixture.h"
#include "wagetax/core/tests/schedules/sched_testsupport.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::TestNet;

namespace zbx_syjkbx {

using Lines = std::vector<std::string>;
using json = nlohmann::json;

// The body of the stand-in's last request as JSON.
json sentBody() {
    // The recorded body may be JSON already or still a text. Parsing runs without exceptions, so a
    // malformed text gives a discarded value and the expectations that follow fail instead of the
    // test aborting.
    json body = TestNet::get().lastRequest()["body"];
    return body.is_string() ? json::parse(body.get<std::string>(), nullptr, false) : body;
}

constexpr const char* kIdA = "110101198503120025";
constexpr const char* kIdB = "110105199007150030";
constexpr const char* kIdC = "310115197809220046";
// Both codes have 18 characters, the length the policy check accepts; the 19-character case
// further down is this first code with one digit more.
const std::string kCode1 = "201901011234567801";
const std::string kCode2 = "201903021234567811";

std::string amountOf(IQWT_YKYJ_TaxItem* r) {
    std::string out;
    r->GetPropValueByName("BQQTKC.SYJKBX", out);
    return out;
}

// ---- a policy's check ---------------------------------------------------------------------------

TEST_F(ZbxHealthTest, VerifyWritesTheDeductionIntoEveryRecordOfThePayeeAndThenChecksThePolicy) {
    // Two wage records belong to the same payee, and one policy of 150 is written in full to both,
    // not split between them.
    auto a = person("Z00001", "张伟", kIdA);
    auto first = wage(a.get(), "10000");
    auto second = wage(a.get(), "8000");
    ComPtr<IQWT_YKYJ_TaxItems> records = list({first.get(), second.get()});
    std::string field = "untouched", message = "untouched";
    // The wage item's code reaches the regular-wage records.
    EXPECT_EQ(policy(kIdA, kCode1, "150")->Verify(records.get(), field, "SDXM=0100;", message), 0) << message;
    EXPECT_EQ(field, "untouched");
    EXPECT_EQ(amountOf(first.get()), "150.00");
    EXPECT_EQ(amountOf(second.get()), "150.00");

    // Now the first record carries an amount: the next policy stops there.
    EXPECT_EQ(policy(kIdA, kCode2, "50")->Verify(records.get(), field, "SDXM=0100;", message), -1);
    EXPECT_EQ(field, "SYJKBX");
    EXPECT_EQ(message, "已在[正常工资薪金]中税前扣除[商业健康保险]150.00，无需进行商业健康险税优抵扣。");
}

// The first case breaks two rules, an unknown document and an empty code, and the missing wage
// record is what gets reported. So the payee is matched before the policy's own fields are looked
// at.
TEST_F(ZbxHealthTest, VerifyMatchesFirstThenChecksThePolicyFieldsInOrder) {
    auto a = person("Z00001", "张伟", kIdA);
    struct Case {
        const char* what;
        std::function<void(IQWT_YKYJ_ZBXSYJKBXItem*)> change;
        int result;
        const char* field;
        const char* message;
    };
    // The cases sit on the limits. A code starting with 2014 fails and one with 2015 passes. A
    // monthly premium of 2400 equals the yearly one and passes, while 2400.0001 fails, so the
    // comparison is exact to four decimals and is not rounded to cents.
    const Case cases[] = {
        {"no record of the payee, whatever the fields", [](IQWT_YKYJ_ZBXSYJKBXItem* p) { p->SetZZHM(kIdB); p->SetSYSBM(""); },
         -1, "SYJKBX", "未填写[正常工资薪金]，无需进行商业健康险税优抵扣。"},
        {"empty code", [](IQWT_YKYJ_ZBXSYJKBXItem* p) { p->SetSYSBM(""); }, -1, "SYSBM", "税优识别码不能为空。"},
        {"code of 2014", [](IQWT_YKYJ_ZBXSYJKBXItem* p) { p->SetSYSBM("201401011234567801"); }, -1, "SYSBM",
         "税优识别码不符合规则，请修改。"},
        {"code of 19 characters", [](IQWT_YKYJ_ZBXSYJKBXItem* p) { p->SetSYSBM("2019010112345678011"); }, -1, "SYSBM",
         "税优识别码不符合规则，请修改。"},
        {"no effective date", [](IQWT_YKYJ_ZBXSYJKBXItem* p) { p->SetBDSXRQ(""); }, -1, "BDSXRQ",
         "保单生效日期不能为空，请补充。"},
        {"negative yearly premium", [](IQWT_YKYJ_ZBXSYJKBXItem* p) { p->SetNDBF(money("-1")); }, -1, "NDBF",
         "项目[年度保费]不能小于等于0！"},
        {"monthly above yearly by a ten-thousandth",
         [](IQWT_YKYJ_ZBXSYJKBXItem* p) { p->SetYDBF(money("2400.0001")); }, -1, "YDBF",
         "月度保费不能大于年度保费，请修改。"},
        {"monthly equal to yearly", [](IQWT_YKYJ_ZBXSYJKBXItem* p) { p->SetYDBF(money("2400")); }, 0, "", ""},
        {"code of 2015", [](IQWT_YKYJ_ZBXSYJKBXItem* p) { p->SetSYSBM("201501011234567801"); }, 0, "", ""},
    };
    for (const auto& c : cases) {
        // Verify writes the deduction into the record it matches, so a record carried over from an
        // earlier case would stop the next one with the message about an existing deduction. The
        // wage rows that pile up in the double do no harm, as Verify sees just the list passed to
        // it.
        auto record = wage(a.get(), "10000");
        ComPtr<IQWT_YKYJ_TaxItems> records = list({record.get()});
        auto p = policy(kIdA, kCode1, "100");
        c.change(p.get());
        std::string field, message;
        EXPECT_EQ(p->Verify(records.get(), field, "SDXM=0100;", message), c.result) << c.what;
        EXPECT_EQ(field, c.field) << c.what;
        EXPECT_EQ(message, c.message) << c.what;
    }
}

// ---- the automatic deduction ----------------------------------------------------------------------

TEST_F(ZbxHealthTest, DeductionSavesPassedPoliciesIntoRecordsAndScheduleAndReportsEveryPolicy) {
    // Three policies for three outcomes: A has a wage record without a deduction and succeeds, B
    // already has 50 deducted, and C is enrolled but has no wage record.
    auto a = person("Z00001", "张伟", kIdA);
    auto b = person("Z00002", "李娜", kIdB);
    person("Z00003", "王强", kIdC);
    wage(a.get(), "10000");
    wage(b.get(), "10000", "50");  // deducted already
    // A's policy with another code is in the schedule already: a new row beside it.
    exec("INSERT INTO QWT_YKYJ_SYJKBXMXB (KJYWRID, SYSBM, SDYF, NSRID, NDBF, YDBF, BQKCJE, SJLY, LSID) VALUES (12, '" +
         kCode2 + "', '201901', 'Z00001', 1, 1, 30, 1, 'OLD')");
    auto pa = policy(kIdA, kCode1, "150");
    // The schedule row is stored under this payee id, as the expected rows below show.
    pa->SetNsrID("Z00001");
    auto items = policies({pa.get(), policy(kIdB, kCode1, "80").get(), policy(kIdC, kCode1, "60").get()});

    // The call returns 0 although two of the three policies fail. The result for each policy goes
    // into the manager's message, so a caller has to read that text to learn what was refused.
    ASSERT_EQ(health_->ImportToDOZA(items.get(), "0100", nullptr), 0) << managerMessage();
    const std::string result = managerMessage();
    // rfind with position 0 can match only at the very start, so this checks a prefix without
    // searching the rest of the text.
    EXPECT_EQ(result.rfind("自动扣除结果信息\r\n" + std::string(51, '=') + "\r\n\r\n", 0), 0u) << result;
    EXPECT_NE(result.find("证件号码[110105199007150030] 已在[正常工资薪金]中税前扣除[商业健康保险]50.00"), std::string::npos)
        << result;
    EXPECT_NE(result.find("证件号码[310115197809220046] 未填写[正常工资薪金]"), std::string::npos) << result;
    EXPECT_NE(result.find("本次需自动扣除3人，其中成功1人，失败2人。"), std::string::npos) << result;
    // One save covers the whole batch, and its options ask for an update of existing records.
    EXPECT_EQ(wages_->saveOptions, (Lines{"SAVETYPE=UPDATE;"}));
    // B keeps the earlier 50; the refused policy's 80 must not reach the wage table.
    EXPECT_EQ(wageAmounts(), (Lines{"Z00001 150.00", "Z00002 50.00"}));
    // The new row takes the first and last day of the declaration month, 2019-01-01 and
    // 2019-01-31, and LS-0025 from A's policy. The row seeded under the other code keeps its
    // amount, source and empty dates, so the code is part of what identifies a schedule row.
    EXPECT_EQ(scheduleRows(), (Lines{"Z00001 " + kCode1 + " 150.00 0 LS-0025 2019-01-01 2019-01-31",
                                     "Z00001 " + kCode2 + " 30.00 1 OLD  "}));

    // The same policy again updates its row in place.
    wages_->records.clear();
    exec("UPDATE QWT_YKYJ_GZXJB SET SYJKBX = 0");
    wage(a.get(), "10000");
    pa->SetBQKCJE(money("120"));
    ASSERT_EQ(health_->ImportToDOZA(policies({pa.get()}).get(), "0100", nullptr), 0) << managerMessage();
    // The amount goes from 150 to 120 and there are still two rows, so the repeated policy did not
    // add a third.
    EXPECT_EQ(scheduleRows(), (Lines{"Z00001 " + kCode1 + " 120.00 0 LS-0025 2019-01-01 2019-01-31",
                                     "Z00001 " + kCode2 + " 30.00 1 OLD  "}));
}

// The wage records are saved before the schedule, and the trigger then makes the schedule's insert
// fail. One recorded save together with a wage amount of 0.00 proves that the save ran and was
// rolled back; without a shared transaction the wage table would show 150.00 with no schedule row
// behind it.
TEST_F(ZbxHealthTest, AFailedScheduleRowLeavesRecordsAndScheduleAsTheyWere) {
    auto a = person("Z00001", "张伟", kIdA);
    wage(a.get(), "10000");
    exec("CREATE TEMP TRIGGER zbx_refuse BEFORE INSERT ON QWT_YKYJ_SYJKBXMXB BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto pa = policy(kIdA, kCode1, "150");
    pa->SetNsrID("Z00001");
    EXPECT_EQ(health_->ImportToDOZA(policies({pa.get()}).get(), "0100", nullptr), -1);
    EXPECT_THAT(managerMessage(), ::testing::StartsWith("执行数据库操作失败，请联系主管税务机关。原因："));
    EXPECT_EQ(wages_->saveOptions.size(), 1u) << "the records were saved before the schedule failed";
    EXPECT_EQ(wageAmounts(), (Lines{"Z00001 0.00"}));
    EXPECT_EQ(scheduleRows(), Lines{});
}

// Both refusals return -1 and put no text into the manager's message, so a caller cannot count on
// an explanation here. The income item decides before the list does: an empty list under 0501 is
// already refused.
TEST_F(ZbxHealthTest, DeductionRefusesItemsItDoesNotServeAndANullList) {
    EXPECT_EQ(health_->ImportToDOZA(nullptr, "0100", nullptr), -1);
    EXPECT_EQ(health_->ImportToDOZA(policies({}).get(), "0501", nullptr), -1);
    EXPECT_EQ(managerMessage(), "");
}

// Document A is registered under agent 13 only, document B under agent 12. Matching by document
// without the agent would give A's row the id of another agent's payee.
TEST_F(ZbxHealthTest, DownloadedRowsTakePayeeIdsOfTheAgentsOwnRegisterOnly) {
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM) VALUES (13, 'OTHER', '甲', '201', ?)",
         [](IDBCommand* c) { c->BindText(1, kIdA); });
    exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM) VALUES (12, 'OWN', '乙', '201', ?)",
         [](IDBCommand* c) { c->BindText(1, kIdB); });
    for (const char* id : {kIdA, kIdB})
        exec("INSERT INTO QWT_YKYJ_SYJKBXMXB_ZBX (KJYWRID, SDYF, ZZLX, ZZHM, NSRID) VALUES (12, '201901', '201', ?, '')",
             [&](IDBCommand* c) { c->BindText(1, id); });
    ComPtr<IErrorInfo> error;
    health_->GetErrorInfo(error);
    ASSERT_TRUE(ZbxSyncPayeeIds("QWT_YKYJ_SYJKBXMXB_ZBX", error.get()));
    Lines ids;
    for (auto& r : rows("SELECT ZZHM, NSRID FROM QWT_YKYJ_SYJKBXMXB_ZBX ORDER BY ZZHM")) ids.push_back(r["ZZHM"] + " " + r["NSRID"]);
    // The first line ends in a space because its NSRID stayed empty, while the second took OWN.
    EXPECT_EQ(ids, (Lines{std::string(kIdA) + " ", std::string(kIdB) + " OWN"}));
    exec("DELETE FROM QWT_NSRJCXXZB WHERE NSRID IN ('OTHER', 'OWN')");
}

// ---- loading ------------------------------------------------------------------------------------------

TEST_F(ZbxHealthTest, LoadingFiltersByStateNameAndCodeAndTellsTheDeductionState) {
    // Only this payee is enrolled, with staff number G01; the other two stored policies have none,
    // which leaves a gap of two spaces in their expected lines.
    person("Z00001", "张伟", kIdA, "G01");
    struct Row {
        const char *nsrid, *xm, *zzhm, *sysbm, *bdsxrq, *bdzt;
    };
    // The third policy takes effect on 2019-02-01, after declaration month 201901, and so is
    // missing from every expected result below. The percent sign in the second name is there for
    // the name filter.
    const Row stored[] = {{"Z00001", "张伟", kIdA, "201901011234567801", "2019-01-01", "01"},
                          {"Z00002", "李%娜", kIdB, "201901011234567802", "2018-06-01", "02"},
                          {"Z00003", "王强", kIdC, "201901011234567803", "2019-02-01", "01"}};  // not yet in force
    for (const auto& r : stored)
        exec("INSERT INTO QWT_YKYJ_SYJKBXMXB_ZBX (KJYWRID, SDYF, LSID, NSRID, XM, GJ, ZZLX, ZZHM, SYSBM, NDBF, YDBF, "
             "NDKDKBF, YDKDKBF, BQKCJE, BDSXRQ, SJXGSJ, BDZT) VALUES (12, '201901', 'L', ?, ?, '156', '201', ?, ?, "
             "1234.5, 100, 1234.5, 100, 100, ?, '', ?)",
             [&](IDBCommand* c) {
                 c->BindText(1, r.nsrid);
                 c->BindText(2, r.xm);
                 c->BindText(3, r.zzhm);
                 c->BindText(4, r.sysbm);
                 c->BindText(5, r.bdsxrq);
                 c->BindText(6, r.bdzt);
             });
    // Z00002 deducted in the annuity table only.
    exec("INSERT INTO QWT_YKYJ_NJLQMXB (KJYWRID, NSRID, SDYF, SDXM, KJYF, SRE, SYJKBX) VALUES (12, 'Z00002', "
         "'201901', '0110', '201902', 5000, 100)");
    // Runs one load and turns each policy into a line of payee id, deduction state, staff number
    // and yearly premium. The premium is printed with two decimals, so the stored 1234.5 reads
    // 1234.50.
    auto load = [&](const char* bdzt, const char* xm, const char* sysbm, const char* dkzt) {
        ComPtr<IQWT_YKYJ_ZBXSYJKBXQueryCondition> condition;
        health_->NewQueryCondition(condition);
        condition->SetBDZT(bdzt);
        condition->SetXM(xm);
        condition->SetSYSBM(sysbm);
        condition->SetDKZT(dkzt);
        ComPtr<IQWT_YKYJ_ZBXSYJKBXItems> items;
        EXPECT_EQ(health_->LoadObjects(items, condition.get(), nullptr), 0) << managerMessage();
        Lines out;
        for (int i = 0; items && i < items->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> p;
            items->GetItem(i, p);
            std::string id, state, gh;
            p->GetNsrID(id);
            p->GetDKZTCaption(state);
            p->GetGH(gh);
            out.push_back(id + " " + state + " " + gh + " " + p->GetNDBF().toString(2));
        }
        exec("SELECT 1");
        return out;
    };
    // State 00 covers both 01 and 02. Z00002 counts as deducted although its amount is in the
    // annuity table alone, so the deduction state is not read from the wage table only.
    EXPECT_EQ(load("00", "", "", ""), (Lines{"Z00001 未抵扣 G01 1234.50", "Z00002 已抵扣  1234.50"}));
    EXPECT_EQ(load("01", "", "", ""), (Lines{"Z00001 未抵扣 G01 1234.50"}));
    // The percent sign has to be taken literally. As a LIKE wildcard it would match both names and
    // return two lines instead of one.
    EXPECT_EQ(load("00", "%", "", ""), (Lines{"Z00002 已抵扣  1234.50"}));
    // The code filter matches a part of the code: 802 finds the one ending in those digits.
    EXPECT_EQ(load("", "", "802", ""), (Lines{"Z00002 已抵扣  1234.50"}));
    // This filter works on the computed deduction state, so Z00002 drops out because of its
    // annuity record.
    EXPECT_EQ(load("00", "", "", "0"), (Lines{"Z00001 未抵扣 G01 1234.50"}));
    exec("DELETE FROM QWT_YKYJ_NJLQMXB");
}

// ---- the exchanges with the stand-in -----------------------------------------------------------------

class ZbxHealthNetTest : public ZbxHealthTest {
protected:
    void SetUp() override {
        ZbxHealthTest::SetUp();
        if (HasFatalFailure()) return;
        QWT_REQUIRE_TESTNET();
        ASSERT_TRUE(TestNet::get().cloud());
        ASSERT_TRUE(TestNet::get().sxfw());
    }
    // An ASSERT inside a helper leaves only the helper, so a test goes on after a failed download
    // and then fails at whatever needs the credential.
    void download() {
        ASSERT_EQ(credentials()->DownLoadSFPZInfo("", 0, nullptr), 0) << credentialError();
    }
};

TEST_F(ZbxHealthNetTest, CredentialRequestCarriesTheConfiguredPasswordAndFailsOnABadAnswer) {
    // The stand-in takes the digest of an empty text unless told otherwise: the setting's default.
    download();
    const json sent = sentBody();
    EXPECT_EQ(sent.value("rzfs", ""), "0001");
    EXPECT_EQ(sent.value("data", ""), "MTAwMTEyMzQ1Njc4OTA=");
    std::string sfpz;
    loadCredential(0)->GetSFPZ(sfpz);
    EXPECT_EQ(sfpz.rfind("SFPZ", 0), 0u) << sfpz;

    ASSERT_TRUE(TestNet::get().putState("no005.password", "configured-password"));
    EXPECT_EQ(credentials()->DownLoadSFPZInfo("", 0, nullptr), -1);
    EXPECT_EQ(credentialError(), "申报密码错误，无法获取身份凭证。");
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    ASSERT_TRUE(subApp);
    ASSERT_TRUE(subApp->WriteSysConfigDat("SysConfig", kZbxPasswordSetting, "configured-password"));
    // The result is kept and checked only after the setting has been put back; a failing assertion
    // in between would leave the configured password behind for later tests.
    const std::int32_t configured = credentials()->DownLoadSFPZInfo("", 0, nullptr);
    subApp->WriteSysConfigDat("SysConfig", kZbxPasswordSetting, "");
    EXPECT_EQ(configured, 0) << credentialError();
    ASSERT_TRUE(TestNet::get().putState("no005.password", ""));
    // The successful download replaced the credential, so it is read again to have the right text
    // to compare with after the failure below.
    loadCredential(0)->GetSFPZ(sfpz);

    // An answer that is no JSON stores nothing and says why.
    ASSERT_TRUE(TestNet::get().putState("no005.answer", "not json"));
    EXPECT_EQ(credentials()->DownLoadSFPZInfo("", 0, nullptr), -1);
    EXPECT_FALSE(credentialError().empty());
    std::string kept;
    loadCredential(0)->GetSFPZ(kept);
    // A failed download must not touch the stored credential: the previous one stays usable.
    EXPECT_EQ(kept, sfpz);
}

// The credential is fetched first because the policy request has to carry it in its sfpz header,
// which is checked below.
TEST_F(ZbxHealthNetTest, DownloadReadsThePoliciesAndReplacesTheMonthsRows) {
    person("Z00001", "张伟", kIdA, "G01");
    download();
    // The first policy is complete. The second has an unknown document type, a premium that is no
    // number and several fields left out, to show that bad values do not stop the download.
    const json seeded = json::array(
        {{{"sxclsjid", "JK1"}, {"xm", "张伟"}, {"gj", "156"}, {"zjlx", "201"}, {"zjhm", kIdA}, {"ssyhm", kCode1},
          {"ndbf", "1234.5"}, {"ydbf", "200"}, {"ndkdkbf", "2400"}, {"ydkdkbf", "200.00005"}, {"bdsxrq", "2019-01-01"},
          {"sjxgsj", "2019-01-05 10:20:30"}},
         {{"sxclsjid", "JK2"}, {"xm", "某人"}, {"zjlx", "XYZ"}, {"zjhm", kIdB}, {"ssyhm", kCode2}, {"ndbf", "abc"}}});
    ASSERT_TRUE(TestNet::get().putState("no009.policies", seeded));
    ComPtr<IQWT_YKYJ_ZBXSYJKBXItems> items;
    ASSERT_EQ(health_->DownLoadSYJKBXXX(items, nullptr), 0) << managerMessage();
    ASSERT_EQ(items->GetCount(), 2);
    // The period comes from the declaration month: 201901 becomes the first and last day of
    // January 2019.
    EXPECT_EQ(sentBody(), (json{{"skssqq", "2019-01-01"}, {"skssqz", "2019-01-31"}}));
    EXPECT_FALSE(TestNet::get().lastRequest()["headers"].value("sfpz", "").empty());
    Lines stored;
    for (auto& r : rows("SELECT LSID, NSRID, ZZLX, printf('%.2f', NDBF) AS N, printf('%.2f', BQKCJE) AS B, BDZT "
                        "FROM QWT_YKYJ_SYJKBXMXB_ZBX ORDER BY LSID"))
        stored.push_back(r["LSID"] + " " + r["NSRID"] + " " + r["ZZLX"] + " " + r["N"] + " " + r["B"] + " " + r["BDZT"]);
    // In the second row the payee id and the document type are empty, hence the three spaces, and
    // the premium abc is stored as 0.00. Both rows get state 01 although the answer carries no
    // state.
    EXPECT_EQ(stored, (Lines{"JK1 Z00001 201 1234.50 200.00 01", "JK2   0.00 0.00 01"}));
    std::string gh;
    ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> first;
    items->GetItem(0, first);
    first->GetGH(gh);
    EXPECT_EQ(gh, "G01");

    // An answer that is no JSON keeps the rows; an empty list replaces them with none.
    ASSERT_TRUE(TestNet::get().putState("no009.answer", "<html>busy</html>"));
    // The old rows may be removed only once an answer has been read successfully, so both are
    // still there after this failure.
    EXPECT_EQ(health_->DownLoadSYJKBXXX(items, nullptr), -1);
    EXPECT_FALSE(managerMessage().empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QWT_YKYJ_SYJKBXMXB_ZBX"), 2);
    ASSERT_TRUE(TestNet::get().putState("no009.answer", "{\"type\":\"SUCCESS\"}"));
    // Valid JSON that lacks the policy list is an error with its own message. It must not be taken
    // for an empty list, which below is a success that clears the table.
    EXPECT_EQ(health_->DownLoadSYJKBXXX(items, nullptr), -1);
    EXPECT_EQ(managerMessage(), "保险信息平台反馈报文缺少数据列表，请稍后重试。");
    ASSERT_TRUE(TestNet::get().putState("no009.answer", ""));
    ASSERT_TRUE(TestNet::get().putState("no009.policies", json::array()));
    EXPECT_EQ(health_->DownLoadSYJKBXXX(items, nullptr), 0) << managerMessage();
    EXPECT_EQ(items->GetCount(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM QWT_YKYJ_SYJKBXMXB_ZBX"), 0);
}

// Covers a failed upload followed by a good one on the same data, so the first must leave the
// credential unused and the schedule ready to be sent again.
TEST_F(ZbxHealthNetTest, UploadSendsTheSchedulesRowsAndMarksTheCredentialUsed) {
    auto a = person("Z00001", "张伟", kIdA);
    auto b = person("Z00002", "李娜", kIdB);
    wage(a.get(), "10000", "100");
    wage(b.get(), "10000", "100");
    // The two schedule rows differ in their premiums: Z00001 has a yearly premium of 0 and a
    // monthly one of 100, Z00002 has 1200.5 and -1. The checks on the sent rows below rest on
    // these values.
    for (const char* sql :
         {"INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, GJ) VALUES (12, 'Z00001', '张伟', '201', "
          "'110101198503120025', '156')",
          "INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, GJ) VALUES (12, 'Z00002', '李娜', '201', "
          "'110105199007150030', '156')",
          "INSERT INTO QWT_YKYJ_SYJKBXMXB (KJYWRID, SYSBM, SDYF, NSRID, NDBF, YDBF, BQKCJE, BDSXRQ) VALUES (12, "
          "'201901011234567801', '201901', 'Z00001', 0, 100, 100, '2019-01-01')",
          "INSERT INTO QWT_YKYJ_SYJKBXMXB (KJYWRID, SYSBM, SDYF, NSRID, NDBF, YDBF, BQKCJE, BDSXRQ) VALUES (12, "
          "'201901011234567802', '201901', 'Z00002', 1200.5, -1, 100, '2019-01-01')"})
        exec(sql);
    // The upload works with the stored credential, whose used mark is checked below, so one has to
    // be fetched first.
    download();
    auto record = makeCom<TYKYJDeclareInfo>();
    // The declaration's time goes out as fbscsj, down to the second: 2019-02-10 09:30:05.
    record->SetSBSJ(encodeDateTime(2019, 2, 10, 9, 30, 5));
    ComPtr<IQWT_DeclareInfo> source(static_cast<IQWT_DeclareInfo*>(record.get()));

    ASSERT_TRUE(TestNet::get().putState("j025.answer", "oops"));
    EXPECT_EQ(health_->UpLoadSYJKBXXX(source.get(), nullptr), -1);
    // An unreadable answer does not count as an upload, so the used mark stays 0.
    EXPECT_EQ(loadCredential(0)->GetSFSC(), 0);

    ASSERT_TRUE(TestNet::get().putState("j025.answer", ""));
    ASSERT_EQ(health_->UpLoadSYJKBXXX(source.get(), nullptr), 0) << managerMessage();
    const json sent = sentBody();
    EXPECT_EQ(sent.value("pzzldm", ""), "BDA0610135");
    EXPECT_EQ(sent.value("fbscsj", ""), "2019-02-10 09:30:05");
    // Two rows are in the schedule but one is sent: the one with the monthly premium of -1 is left
    // out, and the upload still succeeds.
    ASSERT_EQ(sent["mxsjx"].size(), 1u) << sent.dump();
    const json row = sent["mxsjx"][0];
    // A yearly premium of 0 is omitted from the row rather than sent as 0, while the monthly 100
    // goes out as text without decimals.
    EXPECT_FALSE(row.contains("ndbf"));
    EXPECT_EQ(row.value("ydbf", ""), "100");
    EXPECT_EQ(row.value("zjlx", ""), "201");
    EXPECT_EQ(row.value("bdsxrq", ""), "2019-01-01");
    ComPtr<IQWT_YKYJ_ZBXSFPZInfo> used = loadCredential(0);
    // The mark is stored in the table, not just held in memory, since the credential is loaded
    // again after the upload.
    EXPECT_EQ(used->GetSFSC(), 1);
    exec("DELETE FROM QWT_NSRJCXXZB WHERE NSRID IN ('Z00001', 'Z00002')");
}

}  // namespace zbx_syjkbx
}  // namespace qwt::wagetax::test

namespace qwt::wagetax::test {
namespace zbx_syjkbx {

// A print layout binds to these fields, so their names, order, types and sizes are compared as a
// whole; renaming or moving one fails here.
TEST_F(ZbxHealthTest, ThePrintDataSetHasThePrintsFieldsAndARowPerPolicy) {
    auto p = policy(kIdA, kCode1, "100");
    p->SetGH("G01");
    p->SetXM("张伟");
    p->SetGJ("156");
    p->SetNDKDKBF(money("2400"));
    p->SetYDKDKBF(money("200.5"));
    p->SetDKZT("1");
    p->SetSJXGSJ("2019-01-05 10:20:30");
    ComPtr<IMemDataSet> data = health_->DoCreatePrintDataSet(policies({p.get()}).get());
    ASSERT_TRUE(data) << managerMessage();
    Lines fields;
    for (int f = 0; f < data->GetFieldCount(); ++f) {
        std::string name;
        data->GetFieldName(f, name);
        // Joins name, type and size into one text, such as GH:1:80. The four premium fields have
        // type 6 and size 0, the others type 1 with a size.
        fields.push_back(name + ":" + std::to_string(data->GetFieldType(f)) + ":" + std::to_string(data->GetFieldSize(f)));
    }
    EXPECT_EQ(fields, (Lines{"GH:1:80", "XM:1:100", "GJ:1:100", "ZZLX:1:100", "ZZHM:1:100", "SYSBM:1:140", "NDBF:6:0",
                             "NDKDKBF:6:0", "YDBF:6:0", "YDKDKBF:6:0", "BDSXRQ:1:140", "DKZT:1:140", "SJXGSJ:1:140"}));
    ASSERT_EQ(data->GetRecordCount(), 1);
    Lines row;
    for (int f = 0; f < data->GetFieldCount(); ++f) {
        std::string text;
        data->GetText(0, f, text);
        row.push_back(text);
    }
    // Codes are turned into readable text for print: country, document type and deduction state,
    // where 1 reads 已抵扣. Amounts drop trailing zeros, so 200.5 stays 200.5 and 2400 has no
    // decimals, unlike in the export.
    EXPECT_EQ(row, (Lines{"G01", "张伟", ZbxCountryShortName("156"), ZbxDocumentTypeName("201"), kIdA, kCode1, "2400",
                          "2400", "200", "200.5", "2019-01-01", "已抵扣", "2019-01-05 10:20:30"}));
    // The expected row takes its document name from the same function as the code under test. If
    // that returned an empty text, both sides would agree and prove nothing, hence this check.
    EXPECT_FALSE(ZbxDocumentTypeName("201").empty());
}

}  // namespace zbx_syjkbx
}  // namespace qwt::wagetax::test

namespace qwt::wagetax::test {
namespace zbx_syjkbx {

// The first policy leaves the country and the update time unset, and the two deductible premiums
// as well, to show how gaps are exported.
TEST_F(ZbxHealthTest, TheExportWritesAPolicyPerRowBelowTheTemplatesHeader) {
    auto p = policy(kIdA, kCode1, "100");
    p->SetGH("G01");
    p->SetXM("张伟");
    p->SetNDBF(money("1234.5"));
    p->SetDKZT("0");
    // The folder object has to stay alive until the workbook has been read back below.
    const qwt::test::TempFolder tmp("zbx_export_");
    const auto& folder = tmp.path();
    const auto file = folder / "policies.xlsx";
    ASSERT_EQ(health_->ExportObjects(policies({p.get(), policy(kIdB, kCode2, "50").get()}).get(), file.string(),
                                     nullptr),
              0)
        << managerMessage();
    // The workbook is read by an outside Python script. The export's own result is asserted before
    // this, so that part is still tested on a machine where the script cannot run and the rest is
    // skipped.
    const json sheets = ReadFirstSheets({file});
    if (sheets.is_discarded()) GTEST_SKIP() << "python3 with openpyxl is not at hand";
    ASSERT_TRUE(sheets.is_array() && sheets.size() == 1u) << sheets.dump();
    const json& rowsRead = sheets[0];
    // One header row and two policies, so the data starts at index 1.
    ASSERT_EQ(rowsRead.size(), 3u) << rowsRead.dump();
    EXPECT_EQ(rowsRead[0][0], "工号");
    // Amounts are written as text with two decimals: 1234.5 becomes 1234.50, and an unset premium
    // 0.00. Unset texts, here the country and the update time, come back as empty cells, and state
    // 0 reads 未抵扣.
    EXPECT_EQ(rowsRead[1], (json{"G01", "张伟", nullptr, ZbxDocumentTypeName("201"), kIdA, kCode1, "1234.50", "0.00",
                                 "200.00", "0.00", "2019-01-01", "未抵扣", nullptr}));
    // Column 4 is the document number; finding the second policy's there shows that the rows keep
    // the order of the list.
    EXPECT_EQ(rowsRead[2][4], kIdB);
}

}  // namespace zbx_syjkbx
}  // namespace qwt::wagetax::test
