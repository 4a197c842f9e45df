// The return's per-item totals the declaration view shows: every item of the return in its
// order, the payees and income read from the declaration sub-table's row of the item.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/dicts_match.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/declare/sbcb.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax::test {

using namespace qwt::testsupport;

namespace itemtotals_cases {  // named: batched compilation puts other files beside this one

TEST(ReturnItemTotals, PayeesAndIncomeAreTheSubTablesRowsInTheReturnsOrder) {
    QWT_REQUIRE_TESTENV();
    ASSERT_TRUE(TestEnv::get().loadWagetaxCore());
    EnsureDeclareSchema(TestEnv::get().db().get());
    exec("DELETE FROM QWT_YKYJ_SBCB");
    ComPtr<IInterface> instance;
    GetYKYJSBCBManager(instance);
    ComPtr<IQWT_YKYJ_SBCBManager> sbcb;
    As(instance, sbcb);
    ASSERT_TRUE(sbcb);
    // Rows of the month for wages, the bonus and general labour; another month's row beside them.
    const std::map<std::string, std::pair<std::int32_t, const char*>> stored{
        {"0101", {3, "9000.50"}}, {"0103", {1, "500"}}, {"0400", {2, "800.25"}}};
    auto put = [&](const std::string& sdyf, const std::string& sdxm, std::int32_t sbrs, const char* sre) {
        auto r = makeCom<TQWT_YKYJ_SBCBItem>();
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(sdyf);
        r->SetKJYF(sdyf);
        r->SetSDXM(sdxm);
        r->SetSBRS(sbrs);
        r->SetSBRC(sbrs);
        r->SetSRE(money(sre));
        r->SetGXBZ(0);
        ASSERT_EQ(sbcb->SaveObject(r.get(), "SAVETYPE=INSERT;", nullptr), 0);
    };
    for (const auto& [sdxm, figures] : stored) put(TestEnv::Month, sdxm, figures.first, figures.second);
    put("201812", "0101", 40, "1.00");

    auto category = GetYKYJCategoryManager();
    ASSERT_TRUE(category);
    ASSERT_EQ(category->ReSet(), 0);  // the managers read the rows anew
    ComPtr<IYKYJDeclareManager> declare;
    category->GetDeclareManager(declare);
    ASSERT_TRUE(declare);
    ComPtr<IQWT_DeclareItemTotals> totals;
    ASSERT_EQ(declare->GetItemTotals(totals), 0);
    ASSERT_TRUE(totals);
    ASSERT_EQ(totals->GetCount(), 14);

    const char* order[] = {"0101", "0103", "0107", "0110", "0108", "0112", "0113",
                           "0111", "0500", "0400", "0402", "0600", "0109", "0114"};
    for (std::int32_t i = 0; i < totals->GetCount(); ++i) {
        ComPtr<IQWT_DeclareItemTotal> total;
        totals->GetTotal(i, total);
        ASSERT_TRUE(total);
        std::string sdxm;
        total->GetSDXM(sdxm);
        SCOPED_TRACE(sdxm);
        EXPECT_EQ(sdxm, order[i]);
        // The sub-table's row of the item (a default row of zeros when none is stored).
        ComPtr<IQWT_YKYJ_SBCBItem> row;
        ASSERT_EQ(sbcb->GetSBCBItem(row, TestEnv::Month, sdxm), 0);
        EXPECT_EQ(total->GetPersonCount(), row->GetSBRS());
        if (sdxm != "0109") EXPECT_EQ(total->GetCurrentIncome(), row->GetSRE());
    }
    ComPtr<IQWT_DeclareItemTotal> wages;
    totals->GetTotal(0, wages);
    EXPECT_EQ(wages->GetPersonCount(), 3);
    EXPECT_EQ(wages->GetCurrentIncome(), money("9000.50"));
    ComPtr<IQWT_DeclareItemTotal> labour;
    totals->GetTotal(9, labour);
    EXPECT_EQ(labour->GetPersonCount(), 2);
    EXPECT_EQ(labour->GetCurrentIncome(), money("800.25"));
    exec("DELETE FROM QWT_YKYJ_SBCB");
    category->ReSet();
}

// An item's income of the month is its sub-table row plus its summary declarations: the largest
// total money holds is kept, one past it refuses the totals naming the item and the total; a summary
// total the database cannot give refuses them too, never counting the summaries as zero.
TEST(ReturnItemTotals, AnItemTotalPastTheRangeOfMoneyOrUnreadableRefusesNamingTheItemAndTheTotal) {
    QWT_REQUIRE_TESTENV();
    ASSERT_TRUE(TestEnv::get().loadWagetaxCore());
    EnsureParameterRules();
    EnsureWagetaxSchema(TestEnv::get().db().get());
    EnsureDeclareSchema(TestEnv::get().db().get());
    ComPtr<IHZSBKTXXCodeDict> summaryItems;
    GetCodeDictService()->GetHZSBKTXXCodeDict(summaryItems);
    ASSERT_TRUE(summaryItems);
    auto clean = [&] {
        exec("DELETE FROM QWT_YKYJ_SBCB");
        exec("DELETE FROM QWT_YKYJ_HZSJMXB");
        removeRule("hzsbktxx");
        summaryItems->UpdateDict(1);
    };
    clean();
    ASSERT_NO_FATAL_FAILURE(writeRule("hzsbktxx", R"({"hzsbktxxLb":["0402"]})"));
    summaryItems->UpdateDict(1);
    ComPtr<IInterface> instance;
    GetYKYJSBCBManager(instance);
    ComPtr<IQWT_YKYJ_SBCBManager> sbcb;
    As(instance, sbcb);
    ASSERT_TRUE(sbcb);
    auto row = makeCom<TQWT_YKYJ_SBCBItem>();
    row->SetKJYWRID(TestEnv::AgentId);
    row->SetSDYF(TestEnv::Month);
    row->SetKJYF(TestEnv::Month);
    row->SetSDXM("0402");
    row->SetSBRS(1);
    row->SetSBRC(1);
    row->SetSRE(money("900000000000000"));
    row->SetGXBZ(0);
    ASSERT_EQ(sbcb->SaveObject(row.get(), "SAVETYPE=INSERT;", nullptr), 0);
    struct Case {
        std::vector<const char*> summaries;  // the stored income of each summary row
        const char* refusal;                 // nullptr: the totals are given
    };
    const Case cases[] = {
        {{"22337203685477"}, nullptr},
        {{"22337203685478"}, "金额合计超出范围：所得项目[0402]的收入额的合计超过了最大范围，请检查！"},
        // The database's own sum overflows and fails: the manager reads no total at all.
        {{"9223372036854775807", "1"}, "所得项目[0402]的汇总申报合计读取失败：查询数据库信息失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summaries.front());
        exec("DELETE FROM QWT_YKYJ_HZSJMXB");
        int n = 0;
        for (const char* summary : c.summaries) {
            exec(std::string("INSERT INTO QWT_YKYJ_HZSJMXB (KJYWRID, SDXM, SDYF, SL, SRE, LJSRE, YNSE, JMSE, YKJSE, "
                             "YBTSE, WYID, KJYF, QSRQ, ZZRQ, GXBZ) VALUES (") +
                 std::to_string(TestEnv::AgentId) + ", '0402', '" + TestEnv::Month + "', 0, " + summary +
                 ", 0, 0, 0, 0, 0, 'S" + std::to_string(++n) + "', '" + TestEnv::Month +
                 "', '2019-01-01', '2019-01-31', 1)");
        }
        auto category = GetYKYJCategoryManager();
        ASSERT_TRUE(category);
        ASSERT_EQ(category->ReSet(), 0);
        // The item keeps its sub-table row in memory: read the stored one.
        ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> labourItem;
        category->GetAccumulateLWBCManager(labourItem);
        ASSERT_TRUE(labourItem);
        labourItem->ClearMemItems();
        ComPtr<IYKYJDeclareManager> declare;
        category->GetDeclareManager(declare);
        ASSERT_TRUE(declare);
        ComPtr<IQWT_DeclareItemTotals> totals;
        const std::int32_t result = declare->GetItemTotals(totals);
        if (!c.refusal) {
            ASSERT_EQ(result, 0);
            ComPtr<IQWT_DeclareItemTotal> labour;
            totals->GetTotal(10, labour);
            ASSERT_TRUE(labour);
            EXPECT_EQ(labour->GetCurrentIncome(), money("922337203685477"));
            continue;
        }
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(totals);
        ComPtr<IErrorInfo> error;
        declare->GetErrorInfo(error);
        ASSERT_TRUE(error);
        std::string text;
        error->GetErrorMsg(text);
        EXPECT_EQ(text, c.refusal);
    }
    clean();
    GetYKYJCategoryManager()->ReSet();
}

// A total of an item's own records the database cannot give (here its result table is gone)
// refuses the return's totals naming the item, never showing the item's tax as zero.
TEST(ReturnItemTotals, AnItemsOwnTotalTheDatabaseCannotGiveRefusesNamingTheItem) {
    QWT_REQUIRE_TESTENV();
    ASSERT_TRUE(TestEnv::get().loadWagetaxCore());
    EnsureWagetaxSchema(TestEnv::get().db().get());
    EnsureDeclareSchema(TestEnv::get().db().get());
    auto category = GetYKYJCategoryManager();
    ASSERT_TRUE(category);
    ASSERT_EQ(category->ReSet(), 0);
    ComPtr<IYKYJDeclareManager> declare;
    category->GetDeclareManager(declare);
    ASSERT_TRUE(declare);
    ComPtr<IQWT_DeclareItemTotals> totals;
    ASSERT_EQ(declare->GetItemTotals(totals), 0);  // the same reads, the table in place

    exec("ALTER TABLE QWT_YKYJ_GZXJFCB RENAME TO QWT_YKYJ_GZXJFCB_AWAY");
    const std::int32_t result = declare->GetItemTotals(totals);
    exec("ALTER TABLE QWT_YKYJ_GZXJFCB_AWAY RENAME TO QWT_YKYJ_GZXJFCB");
    EXPECT_EQ(result, -1);
    EXPECT_FALSE(totals);
    ComPtr<IErrorInfo> error;
    declare->GetErrorInfo(error);
    ASSERT_TRUE(error);
    std::string text;
    error->GetErrorMsg(text);
    EXPECT_EQ(text.rfind("所得项目[0101]的合计读取失败：", 0), 0u) << text;
}

}  // namespace itemtotals_cases
}  // namespace qwt::wagetax::test
