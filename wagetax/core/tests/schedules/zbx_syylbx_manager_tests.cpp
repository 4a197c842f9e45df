// The platform pension manager: reading the platform's records, loading the stored ones with
// their deduction state and filters.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "testing/support/checks.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/tests/schedules/zbx_syylbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::TestEnv;

namespace {

using ZbxSyylbxManagerTest = ZbxSyylbxTest;


// Reads a record's property as text by its name, so the tests can check stored fields such as
// SYYLZHBH and derived ones such as DKZTCaption in the same way.
std::string zbxTextOf(IQWT_YKYJ_ZBXSYYLBXItem* item, const char* name) {
    std::string out;
    item->GetPropValueByName(name, out);
    return out;
}

TEST_F(ZbxSyylbxManagerTest, ReadsThePlatformsRecord) {
    // The platform sends its own code for a document type. Taking that code from the lookup lets
    // the cases check the way back to 201, and the assertion below keeps an empty code from
    // passing unnoticed.
    const std::string alias = ZbxRuleOfDocumentType("201");
    ASSERT_FALSE(alias.empty());
    struct Case {
        nlohmann::json element;
        const char *zzlx, *ndbf, *ydbf, *ydpjbf, *bqkcje, *sbkcyf, *jfqz;
    };
    // BQKCJE follows from the two monthly premiums, limited to 1000: 300 + 800 = 1100 gives 1000,
    // and 300 alone stays 300. The end date is read from the key jfzq, so the second case, which
    // has jfqz, leaves JFQZ empty. A missing sbkcyf falls back to the month passed in, an unknown
    // document code gives an empty type, and "abc" counts as zero.
    const Case cases[] = {
        {{{"zjlx", alias}, {"ydbf", "300"}, {"ydpjbf", "800"}, {"ndbf", "1234.5"}, {"jfzq", "2019-12-31"},
          {"sbkcyf", "2019-03-01"}},
         "201", "1234.5000", "300.0000", "800.0000", "1000.0000", "201903", "2019-12-31"},
        {{{"zjlx", alias}, {"ydbf", "300"}, {"jfqz", "2019-12-31"}}, "201", "0.0000", "300.0000", "0.0000", "300.0000",
         "201901", ""},
        {{{"zjlx", "NO-SUCH"}, {"ydbf", 12.34567}, {"ydpjbf", "abc"}}, "", "0.0000", "12.3457", "0.0000", "12.3457",
         "201901", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element.dump());
        // The case is const, so the fields common to all cases are added to a copy.
        nlohmann::json element = c.element;
        element["sxclsjid"] = "LS9";
        element["xm"] = "甲";
        element["zjhm"] = "110101199003070011";
        auto item = ZbxSyylbxFromDownload(element, TestEnv::Month);
        EXPECT_EQ(zbxTextOf(item.get(), "ZZLX"), c.zzlx);
        EXPECT_EQ(item->GetNDBF().toString(4), c.ndbf);
        EXPECT_EQ(item->GetYDBF().toString(4), c.ydbf);
        EXPECT_EQ(item->GetYDPJBF().toString(4), c.ydpjbf);
        EXPECT_EQ(item->GetBQKCJE().toString(4), c.bqkcje);
        EXPECT_EQ(zbxTextOf(item.get(), "SBKCYF"), c.sbkcyf);
        EXPECT_EQ(zbxTextOf(item.get(), "JFQZ"), c.jfqz);
        EXPECT_EQ(zbxTextOf(item.get(), "PushtotaxID"), "LS9");
        EXPECT_EQ(zbxTextOf(item.get(), "BDZT"), "01");
        // The conversion alone assigns no payee; the stored rows get theirs in the manager's
        // download.
        EXPECT_EQ(zbxTextOf(item.get(), "NsrID"), "");
    }
}

TEST_F(ZbxSyylbxManagerTest, LoadsTheMonthWithItsDeductionStateAndFilters) {
    auto a = payee("ZBX001", "张三", "110101199003070011");
    // Set on the payee and not on the platform row; reading "G001" from the loaded record below
    // shows that it is taken from the payee.
    a->SetGH("G001");
    payee("ZBX002", "李四", "110101199003070022");
    platformRow("ZBX001", "张三", "110101199003070011", "ZH001");
    platformRow("ZBX002", "李四", "110101199003070022", "ZH%02");
    platformRow("", "王五", "110101199003070033", "ZH003");
    // The same person under another agent. ZH004 is in none of the expected lists, because loading
    // is bound to the current agent.
    platformRow("ZBX001", "张三", "110101199003070011", "ZH004", OtherAgent);
    // The first payee has a pension deduction in the annuity table only.
    income("QWT_YKYJ_NJLQMXB", "ZBX001", "200", "5000", "0110");
    // This payee has an income row, but its pension amount is zero, so ZH%02 still counts as not
    // deducted.
    income("QWT_YKYJ_GZXJB", "ZBX002", "0", "5000");

    struct Case {
        const char *xm, *account, *dkzt;
        std::vector<std::string> accounts;
    };
    const Case cases[] = {
        {"", "", "", {"ZH%02", "ZH001", "ZH003"}},
        {"", "", "1", {"ZH001"}},
        {"", "", "0", {"ZH%02", "ZH003"}},
        {"张", "", "", {"ZH001"}},
        {"", "%", "", {"ZH%02"}},  // the user's "%" is a character, not a wildcard
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xm) + "|" + c.account + "|" + c.dkzt);
        ComPtr<IQWT_YKYJ_ZBXSYYLBXQueryCondition> condition;
        zbx_->NewQueryCondition(condition);
        // An empty string leaves that filter off, so the first case returns all three records of
        // the agent.
        condition->SetXM(c.xm);
        condition->SetSYYLZHBH(c.account);
        condition->SetDKZT(c.dkzt);
        ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> items;
        ASSERT_EQ(zbx_->LoadObjects(items, condition.get(), nullptr), 0) << zbxError().second;
        std::vector<std::string> accounts;
        for (int i = 0; i < items->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
            items->GetItem(i, item);
            accounts.push_back(zbxTextOf(item.get(), "SYYLZHBH"));
        }
        // Loading order is not part of this check. The expected lists are written in sorted order,
        // where "%" comes before "0".
        std::sort(accounts.begin(), accounts.end());
        EXPECT_EQ(accounts, c.accounts);
    }
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItems> items;
    ASSERT_EQ(zbx_->LoadObjects(items, nullptr, nullptr), 0);
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> first;
    // The loop leaves the matching record in first, wherever it stands in the list.
    for (int i = 0; i < items->GetCount(); ++i) {
        items->GetItem(i, first);
        if (zbxTextOf(first.get(), "SYYLZHBH") == "ZH001") break;
    }
    EXPECT_EQ(zbxTextOf(first.get(), "GH"), "G001");
    // The caption comes from the 200 in the annuity table; the wage table has no row for this
    // payee.
    EXPECT_EQ(zbxTextOf(first.get(), "DKZTCaption"), "已抵扣");
    EXPECT_EQ(first->GetNDBF().toString(2), "1234.50");
    EXPECT_EQ(zbxTextOf(first.get(), "SJXGSJ"), "2019-01-02 10:00:00");

    // Without the income tables to look in the loading refuses.
    ComPtr<IStringList> none;
    GetListFactory()->NewStringList(none);
    // The empty list replaces the manager's income tables for later calls too, so this check has
    // to come last.
    zbx_->SetSDXMTables(none.get());
    EXPECT_EQ(zbx_->LoadObjects(items, nullptr, nullptr), -1);
    EXPECT_EQ(zbxError(), std::make_pair(1, std::string("查询数据异常，请联系软件开发商。")));
}

}  // namespace

}  // namespace qwt::wagetax::test

namespace qwt::wagetax::test {

namespace {

// Adds the pension schedule's manager, from which the upload body is built, and staff rows for the
// payees' identity data.
class ZbxSyylbxUploadTest : public ZbxSyylbxTest {
protected:
    void SetUp() override {
        ZbxSyylbxTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked before going on.
        if (HasFatalFailure()) return;
        schedule_ = makeCom<TQWT_YKYJ_SYYLBXManager>();
        // Registers schedule_ as the manager handed out for this kind, so the code under test
        // works with the instance the fixture holds.
        SetManagerConstructor(YkyjManagerKind::SYYLBX, handOut(schedule_));
    }
    void staff(const std::string& nsrid, const std::string& xm, const std::string& zzhm,
               std::int32_t agent = TestEnv::AgentId) {
        exec("INSERT INTO QWT_NSRJCXXZB (KJYWRID, NSRID, XM, ZZLX, ZZHM, GJ) VALUES (?, ?, ?, '201', ?, 'CHN')",
             [&](IDBCommand* c) {
                 c->BindInt64(1, agent);
                 c->BindText(2, nsrid);
                 c->BindText(3, xm);
                 c->BindText(4, zzhm);
             });
    }
    ComPtr<TQWT_YKYJ_SYYLBXManager> schedule_;
};

TEST_F(ZbxSyylbxUploadTest, BodyListsTheSchedulesRowsOfPayeesWithAPensionAmount) {
    payee("ZBX001", "张三", "110101199003070011");
    payee("ZBX002", "李四", "110101199003070022");
    staff("ZBX001", "张三", "110101199003070011");
    staff("ZBX002", "李四", "110101199003070022");
    // The same NSRID under another agent, with another name and number. The body must show 张三, so
    // the staff lookup has to go by agent as well as by payee.
    staff("ZBX001", "别家", "999", OtherAgent);
    income("QWT_YKYJ_GZXJB", "ZBX001", "300", "10000");
    stored("ZBX001", TestEnv::Month, "ZH001", "300", "300");
    // The payee has a pension amount, yet this row with 0 and -1 must not appear: the body is
    // expected to hold ZH001 alone.
    stored("ZBX001", TestEnv::Month, "ZH002", "0", "-1");
    // A zero yearly premium is left out of the row altogether, which the check for a missing ndbf
    // key confirms.
    exec("UPDATE QWT_YKYJ_SYYLBXMXB SET NDBF=0 WHERE SYYLZHBH='ZH001'");
    // No pension amount this month: the row goes and is not uploaded.
    stored("ZBX002", TestEnv::Month, "ZH003", "100", "100");

    std::string body;
    EXPECT_EQ(zbx_->GenerateData(nullptr, nullptr, body), 0) << zbxError().second;
    // ordered_json keeps the keys as they were written. Plain json would sort them, and the order
    // check below would say nothing about the body.
    auto json = nlohmann::ordered_json::parse(body);
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"pzzldm", "tbrsf", "skssqq", "skssqz", "fbscsj", "mxsjx"}));
    EXPECT_EQ(json["pzzldm"], "BDA0610135");
    EXPECT_EQ(json["tbrsf"], "扣缴义务人");
    EXPECT_EQ(json["skssqq"], "2019-01-01");
    EXPECT_EQ(json["skssqz"], "2019-01-31");
    ASSERT_EQ(json["mxsjx"].size(), 1u);
    const auto& row = json["mxsjx"][0];
    EXPECT_EQ(row["xm"], "张三");
    EXPECT_EQ(row["gj"], "CHN");
    EXPECT_EQ(row["zjhm"], "110101199003070011");
    EXPECT_EQ(row["syylzhbh"], "ZH001");
    EXPECT_EQ(row["bsjym"], "1234");
    // The deduction month goes out as a range, so 201901 becomes its first and last day.
    EXPECT_EQ(row["sbkcyfq"], "2019-01-01");
    EXPECT_EQ(row["sbkcyfz"], "2019-01-31");
    EXPECT_FALSE(row.contains("ndbf"));
    EXPECT_EQ(row["ydbf"], "300");
    EXPECT_EQ(row["bqkcje"], "300");
    // Generating the body also changes the schedule: the row of the payee without a pension amount
    // is deleted from the table.
    EXPECT_EQ(count("NSRID='ZBX002'"), 0);

    // Nothing left for the month: nothing to upload.
    exec("DELETE FROM QWT_YKYJ_SYYLBXMXB");
    // 1 means there was nothing to send, which keeps it apart from 0 for a finished body.
    EXPECT_EQ(zbx_->GenerateData(nullptr, nullptr, body), 1);
}

}  // namespace

}  // namespace qwt::wagetax::test
