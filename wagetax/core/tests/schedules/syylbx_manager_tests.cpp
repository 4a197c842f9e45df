// The tax-deferred pension schedule's manager: who needs the schedule, stored rows, carrying rows
// forward, the cap, the checks, the agent's own deletes and saves that nest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/support/checks.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/syylbx_records.h"
#include "wagetax/core/units.h"
#include "wagetax/core/tests/schedules/syylbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::money;
using qwt::testsupport::TestEnv;

namespace syylbx_manager {

using SyylbxManager = SyylbxTest;

// With the flag set the cap is 1000 whatever the amounts are, even with no income and no premiums.
// Without it the smallest of the three limits wins, so premiums of 0 give a cap of 0.
TEST_F(SyylbxManager, MonthlyCapIsTheLeastOfPremiumsFixedMaximumAndSixPercent) {
    struct Case {
        bool fixed;
        const char *income, *premiums, *cap;
    } cases[] = {
        {false, "10000", "800", "600"},     // 6 % of the income
        {false, "20000", "800", "800"},     // the premiums
        {false, "20000", "1500", "1000"},   // the fixed maximum
        {false, "10000.09", "800", "600.01"},  // 600.0054 to the cent
        {false, "10000", "0", "0"},
        {true, "10000", "800", "1000"},
        {true, "0", "0", "1000"},
    };
    // The amounts stay text in the table and become Currency here, which keeps binary fractions
    // out of the expected cents.
    for (const Case& c : cases)
        EXPECT_EQ(manager_->GetSyylbxSx(c.fixed, money(c.income), money(c.premiums)), money(c.cap))
            << c.fixed << " " << c.income << " " << c.premiums;
}

// Init sorts payees into two lists: list A for those with a pension amount this month, and the
// other list for those who have stored rows but no such amount. The income rows below include one
// for each reason to be left out.
TEST_F(SyylbxManager, InitFindsItemisedPayeesOfTheAgentWithPensionAmounts) {
    auto both = payee("SY01", "甲", "110101199001010011");
    auto labour = payee("SY02", "乙", "110101199001010022");
    payee("SY03", "丙", "110101199001010033", 2);  // summary declaration
    payee("SY04", "丁", "110101199001010044", 1, OtherAgent);  // another agent's payee of the same id
    auto zero = payee("SY05", "戊", "110101199001010055");
    // SY01 has two income rows that count, 200 and 100, and the expected total is 300. The 700 of
    // the other agent and the 50 of the month before must not be added.
    income("QWT_YKYJ_GZXJB", "SY01", "200", "10000");
    income("QWT_YKYJ_FGZXJB", "SY01", "100", "5000", "0401");
    income("QWT_YKYJ_FGZXJB", "SY02", "100", "5000", "0401");
    income("QWT_YKYJ_QNJMXB", "SY02", "0", "90000");  // no pension amount: neither counts
    income("QWT_YKYJ_GZXJB", "SY03", "100", "10000");
    income("QWT_YKYJ_GZXJB", "SY04", "100", "10000");
    income("QWT_YKYJ_GZXJB", "SY09", "100", "10000");  // not in the register
    income("QWT_YKYJ_GZXJB", "SY01", "700", "10000", "0101", OtherAgent);
    income("QWT_YKYJ_GZXJB", "SY01", "50", "10000", "0101", TestEnv::AgentId, "201812");
    // Stored rows: one of a payee who needs them, one of a payee without a pension amount.
    stored("SY01", "201901", "ZH01", "300");
    // SY05 has a stored row but no income row, which is what puts the payee in the second list.
    stored("SY05", "201901", "ZH05", "100");

    // The second argument is false, so nothing is carried forward from earlier months; the
    // carry-forward test passes true.
    ASSERT_EQ(manager_->Init("201901", false), 0) << error().second;
    auto listA = summaryList();
    ASSERT_EQ(listA->GetCount(), 2);
    struct Expect {
        const char *nsrid, *bxhj, *sre;
        // The pension amounts add up, but the income does not: SY01 has 10000 and 5000 and is
        // expected at 10000, not 15000. For SY02 the 90000 is ignored because its row has no
        // pension amount.
        int rows;
    } expected[] = {{"SY01", "300", "10000", 1}, {"SY02", "100", "5000", 0}};
    for (const Expect& e : expected) {
        // Summaries are looked up by payee id, so the test does not depend on the order of the
        // list.
        auto s = summaryOf(listA.get(), e.nsrid);
        ASSERT_TRUE(s) << e.nsrid;
        EXPECT_EQ(s->GetBXHJ(), money(e.bxhj)) << e.nsrid;
        EXPECT_EQ(s->GetSRE(), money(e.sre)) << e.nsrid;
        ComPtr<IQWT_YKYJ_SYYLBXItems> rows;
        s->GetItems(rows);
        EXPECT_EQ(rows->GetCount(), e.rows) << e.nsrid;
    }
    ComPtr<IQWT_YKYJ_SYYLBXItem> row;
    ComPtr<IQWT_YKYJ_SYYLBXItems> rows;
    summaryOf(listA.get(), "SY01")->GetItems(rows);
    rows->GetItem(0, row);
    std::string month;
    row->GetSBKCYF_Q(month);
    EXPECT_EQ(month, "2019-01");  // stored "201901"
    EXPECT_EQ(row->GetSJLY(), 3);
    EXPECT_EQ(row->GetBQKCJE(), money("300"));

    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> listB;
    manager_->GetOtherSummarys(listB);
    ASSERT_EQ(listB->GetCount(), 1);
    EXPECT_TRUE(summaryOf(listB.get(), "SY05"));
    EXPECT_TRUE(manager_->CheckSYYLBXExist());
    (void)both, (void)labour, (void)zero;
}

TEST_F(SyylbxManager, DeletesTouchOnlyTheCurrentAgentsRows) {
    auto nsr = payee("SY10", "甲", "110101199001010101");
    payee("SY11", "乙", "110101199001010112");
    income("QWT_YKYJ_GZXJB", "SY10", "300", "10000");
    stored("SY10", "201901", "OLD", "300");
    stored("SY11", "201901", "GONE", "100");
    // The other agent has rows for the same payee ids and the same month, so a delete that filters
    // by payee and month without the agent would remove them.
    stored("SY10", "201901", "KEEP", "300", "500", OtherAgent);
    stored("SY11", "201901", "KEEP", "100", "500", OtherAgent);
    ASSERT_EQ(manager_->Init("201901", false), 0);

    auto s = summary(nsr.get(), "300", "10000", {detail(nsr.get(), "NEW", "300").get()});
    // Saving replaces the payee's stored rows for the month: OLD goes and NEW takes its place,
    // instead of the two standing side by side.
    ASSERT_EQ(manager_->SaveObject(s.get(), "SAVETYPE=DELETE;", nullptr), 0) << error().second;
    // This deletes the rows of payees who have no pension amount, here the row GONE of SY11.
    ASSERT_EQ(manager_->ClearZeroList(), 0) << error().second;

    // Agent 12 is the current one and 99 the other. One row left for agent 12 means that both
    // deletes did their work, and the two KEEP rows counted further down mean that neither went
    // beyond its agent.
    auto mine = rows("SELECT NSRID, SYYLZHBH, SBKCYF_Q, BQKCJE, LSID FROM QWT_YKYJ_SYYLBXMXB WHERE KJYWRID = 12");
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["SYYLZHBH"], "NEW");
    EXPECT_EQ(mine[0]["SBKCYF_Q"], "201901");  // stored without the dash
    EXPECT_EQ(mine[0]["BQKCJE"], "300");
    EXPECT_EQ(count("KJYWRID = 99 AND SYYLZHBH = 'KEEP'"), 2);
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> listB;
    // The list in memory has to be emptied along with the table, or SY11 would still be offered
    // for clearing.
    manager_->GetOtherSummarys(listB);
    EXPECT_EQ(listB->GetCount(), 0);
}

TEST_F(SyylbxManager, AFailedSaveUndoesOnlyItsOwnWorkInsideTheCallersTransaction) {
    auto nsr = payee("SY20", "甲", "110101199001010201");
    stored("SY20", "201901", "OLD", "300");
    refuseAccount();
    // FIRST comes before REFUSE so that the failure strikes after part of the new rows has been
    // written, which is the case where undoing matters.
    auto s = summary(nsr.get(), "300", "10000",
                     {detail(nsr.get(), "FIRST", "100").get(), detail(nsr.get(), "REFUSE", "200").get()});

    // The transaction belongs to the caller and already holds the MARK row when the save begins,
    // so the save has to nest inside it. Rolling back the outer transaction would lose MARK as
    // well.
    ASSERT_TRUE(db_->BeginTrans());
    stored("SY21", "201901", "MARK", "1");
    EXPECT_EQ(manager_->SaveObject(s.get(), "", nullptr), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("新增税延养老保险明细数据失败。")));
    // The caller's own work is still there; the payee keeps the old row, not half the new ones.
    EXPECT_EQ(count("SYYLZHBH = 'MARK'"), 1);
    EXPECT_EQ(count("NSRID = 'SY20' AND SYYLZHBH = 'OLD'"), 1);
    // Together with the count above, this shows that OLD is the one row of the payee: its deletion
    // was undone and FIRST did not stay.
    EXPECT_EQ(count("NSRID = 'SY20'"), 1);
    // The commit must still succeed after the failed save, which shows that the save left the
    // caller's transaction open.
    ASSERT_TRUE(db_->CommitTrans());
    EXPECT_EQ(count("SYYLZHBH = 'MARK'"), 1);
    EXPECT_EQ(summaryList()->GetCount(), 0);  // list A is not touched by a failed save
}

TEST_F(SyylbxManager, AListSaveIsAllOrNothingAndReportsTheFailure) {
    auto a = payee("SY30", "甲", "110101199001010301");
    auto b = payee("SY31", "乙", "110101199001010312");
    stored("SY30", "201901", "OLD-A", "300");
    stored("SY31", "201901", "OLD-B", "300");
    refuseAccount();
    auto list = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
    auto good = summary(a.get(), "300", "10000", {detail(a.get(), "NEW-A", "300").get()});
    auto bad = summary(b.get(), "300", "10000", {detail(b.get(), "REFUSE", "300").get()});
    // The good payee is added first, so its rows have to be taken back when the second payee
    // fails.
    list->Add(good.get());
    list->Add(bad.get());

    EXPECT_EQ(manager_->SaveObjects(list.get(), "", nullptr), -1);
    // The list save reports its own code and text, not the message about the detail row that the
    // single save gives.
    EXPECT_EQ(error(), std::make_pair(1000001, std::string("批量修改税延养老保险保存时失败。")));
    EXPECT_EQ(count("SYYLZHBH = 'OLD-A'"), 1);
    EXPECT_EQ(count("SYYLZHBH = 'OLD-B'"), 1);
    EXPECT_EQ(count("1 = 1"), 2);
    EXPECT_EQ(summaryList()->GetCount(), 0);

    // Without the refusal both are replaced and list A takes copies of them.
    exec("DROP TRIGGER syylbx_refuse");
    // The same list is saved again, so the failed attempt must have left its items usable. With
    // the trigger gone, REFUSE is an account number like any other.
    EXPECT_EQ(manager_->SaveObjects(list.get(), "", nullptr), 0) << error().second;
    EXPECT_EQ(count("SYYLZHBH IN ('NEW-A', 'REFUSE')"), 2);
    EXPECT_EQ(count("SYYLZHBH LIKE 'OLD%'"), 0);
    EXPECT_EQ(summaryList()->GetCount(), 2);
}

// Each summary passes the checks that come before the one it is meant to fail, and the name of the
// failing column comes back in field. Passing False as the last argument drops the row prefix from
// the message, and the wording for a duplicate changes too.
TEST_F(SyylbxManager, SummaryCheckOrderAndWording) {
    auto nsr = payee("SY40", "甲", "110101199001010401");
    std::string field;
    auto none = summary(nsr.get(), "300", "10000", {});
    EXPECT_EQ(manager_->VerifyObject(none.get(), field, ""), -1);
    EXPECT_EQ(error().second, "税延养老保险附表未填写完整，请补充完整后再进行申报。");

    // The deductions add up to 600 against a total of 300, so the sum is wrong as well. The check
    // code is what gets reported, which shows that rows are checked before the sum.
    auto badRow = summary(nsr.get(), "300", "10000", {detail(nsr.get(), "ZH1", "300").get(),
                                                     detail(nsr.get(), "ZH2", "300", "500", "123").get()});
    EXPECT_EQ(manager_->VerifyObject(badRow.get(), field, ""), -1);
    EXPECT_EQ(field, "BSJYM");
    EXPECT_EQ(error().second, "【行2】【报税校验码】必须为四位数字。");
    EXPECT_EQ(manager_->VerifyObject(badRow.get(), field, "False"), -1);
    EXPECT_EQ(error().second, "【报税校验码】必须为四位数字。");

    // The same policy twice, letters in another case.
    auto twice = summary(nsr.get(), "300", "10000", {detail(nsr.get(), "zh1", "100").get(),
                                                    detail(nsr.get(), "ZH1", "200").get()});
    EXPECT_EQ(manager_->VerifyObject(twice.get(), field, ""), -1);
    EXPECT_EQ(field, "SYYLZHBH+BSJYM");
    EXPECT_EQ(error().second, "【行2】税延养老账户编号/报税校验码【ZH1,1234】已存在，请勿重复添加。");
    EXPECT_EQ(manager_->VerifyObject(twice.get(), field, "False"), -1);
    EXPECT_EQ(error().second, "税延养老账户编号/报税校验码【ZH1,1234】已重复，请合并后导入。");

    auto uneven = summary(nsr.get(), "300", "10000", {detail(nsr.get(), "ZH1", "100").get(),
                                                     detail(nsr.get(), "ZH2", "150").get()});
    EXPECT_EQ(manager_->VerifyObject(uneven.get(), field, ""), -1);
    EXPECT_EQ(error(), std::make_pair(1, std::string("本期扣除金额之和与总税延养老保险费不一致，请检查。")));

    // The sum is 300, and the cap is at least 500, the least of premiums of 500 or more, the
    // maximum of 1000 and 600 from the income, so neither check objects.
    auto even = summary(nsr.get(), "300", "10000", {detail(nsr.get(), "ZH1", "100").get(),
                                                   detail(nsr.get(), "ZH2", "200").get()});
    EXPECT_EQ(manager_->VerifyObject(even.get(), field, ""), 0) << error().second;

    // Income 4,000: 6 % is 240 below the deduction of 300; a warning, not a refusal.
    auto over = summary(nsr.get(), "300", "4000", {detail(nsr.get(), "ZH1", "300").get()});
    // The result 1 stands for a warning: the caller gets a message, but the summary is not refused
    // as it would be with -1.
    EXPECT_EQ(manager_->VerifyObject(over.get(), field, ""), 1);
    EXPECT_EQ(error().second, "【甲：110101199001010401】本月税延养老保险扣除上限为240.00，您填写的值已超上限，请注意。");
}

TEST_F(SyylbxManager, CapCheckOfAListUsesEachPayeesMonthlyPremiums) {
    auto a = payee("SY50", "甲", "110101199001010501");
    auto b = payee("SY51", "乙", "110101199001010512");
    auto list = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
    // Premiums 800 against a deduction of 800: within the cap of 800.
    auto within = summary(a.get(), "800", "20000", {detail(a.get(), "ZH1", "800", "800").get()});
    // Premiums 500 against a deduction of 800: over the cap of 500.
    auto above = summary(b.get(), "800", "20000", {detail(b.get(), "ZH1", "800", "500").get()});
    list->Add(within.get());
    EXPECT_EQ(manager_->VerifySyylbxSx(list.get(), nullptr), 0) << error().second;
    list->Add(above.get());
    // For a list an exceeded cap gives -1, unlike the 1 that VerifyObject returns for a single
    // summary. The message names the second payee alone, as the first is still within the cap.
    EXPECT_EQ(manager_->VerifySyylbxSx(list.get(), nullptr), -1);
    EXPECT_EQ(error().second,
              "【乙：110101199001010512】本月税延养老保险扣除上限为500.00，您填写的值已超上限，请注意。\r\n\r\n");
    // A null list counts as nothing to check and passes.
    EXPECT_EQ(manager_->VerifySyylbxSx(nullptr, nullptr), 0);
}

TEST_F(SyylbxManager, DeclaringIsRefusedWithAReportOnlyForFailingPayees) {
    auto a = payee("SY60", "甲", "110101199001010601");
    auto b = payee("SY61", "乙", "110101199001010612");
    payee("SY62", "丙", "110101199001010623");
    // Six percent of 4000 is 240, below the deduction of 300. The sum itself is right, so this
    // payee must neither block declaring nor show up in the report.
    income("QWT_YKYJ_GZXJB", "SY60", "300", "4000");  // over the cap: a warning only
    stored("SY60", "201901", "ZH1", "300", "300");
    income("QWT_YKYJ_GZXJB", "SY61", "300", "10000");
    // The stored deduction is 100 against a pension amount of 300, and this is the mismatch that
    // blocks declaring.
    stored("SY61", "201901", "ZH1", "100");
    EXPECT_FALSE(manager_->GetCanDeclare());
    const std::string text = report();
    const std::string rule(51, '=');
    EXPECT_EQ(text.rfind(rule + "\r\n税延养老保险数据校验失败，详细错误信息如下：\r\n" + rule + "\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("证件号码【110101199001010612】 姓名【乙】：本期扣除金额之和与总税延养老保险费不一致，请检查。\r\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("110101199001010601"), std::string::npos) << text;

    // The row is changed directly in the table, behind the manager's back. The next call has to
    // work from the stored rows again, not from what it found the first time.
    exec("UPDATE QWT_YKYJ_SYYLBXMXB SET BQKCJE = 300 WHERE NSRID = 'SY61'");
    EXPECT_TRUE(manager_->GetCanDeclare()) << error().second;
    (void)a, (void)b;
}

// For January 2019 the eleven months before run from 201802 to 201812. A row of 201801 is one
// month too old, and within the window the most recent month with rows is used, not a mix of
// months.
TEST_F(SyylbxManager, CarryForwardTakesTheLatestOfTheElevenMonthsBefore) {
    payee("SY70", "甲", "110101199001010701");   // rows in 201812 and 201806: the first are taken
    payee("SY71", "乙", "110101199001010712");   // rows only twelve months before: none
    payee("SY72", "丙", "110101199001010723");   // rows that no longer add up: none
    payee("SY73", "丁", "110101199001010734");   // rows of this month already: kept as they are
    for (const char* id : {"SY70", "SY71", "SY72", "SY73"}) income("QWT_YKYJ_GZXJB", id, "300", "10000");
    stored("SY70", "201812", "RECENT-1", "100");
    stored("SY70", "201812", "RECENT-2", "200");
    stored("SY70", "201806", "OLDER", "300");
    stored("SY71", "201801", "YEAR-AGO", "300");
    // The carried rows must match this month's pension amount: 100 against 300 does not, so
    // nothing is taken over for SY72.
    stored("SY72", "201811", "SHORT", "100");
    stored("SY73", "201901", "CURRENT", "300");
    stored("SY73", "201812", "PREVIOUS", "300");
    // This row shares payee and month with the two that are carried; the agent alone tells it
    // apart.
    stored("SY70", "201812", "OTHER-AGENT", "300", "500", OtherAgent);

    ASSERT_EQ(manager_->Init("201901", true), 0) << error().second;
    auto carried = rows("SELECT NSRID, SYYLZHBH, SBKCYF_Q, SBKCYF_Z FROM QWT_YKYJ_SYYLBXMXB "
                        "WHERE KJYWRID = 12 AND SDYF = '201901' ORDER BY NSRID, SYYLZHBH");
    // The three are the two rows carried for SY70 and the row SY73 had already. The query sorts by
    // payee and account, which makes the positions below dependable.
    ASSERT_EQ(carried.size(), 3u);
    EXPECT_EQ(carried[0]["SYYLZHBH"], "RECENT-1");
    EXPECT_EQ(carried[0]["SBKCYF_Q"], "201901");
    EXPECT_EQ(carried[0]["SBKCYF_Z"], "201901");
    EXPECT_EQ(carried[1]["SYYLZHBH"], "RECENT-2");
    EXPECT_EQ(carried[2]["SYYLZHBH"], "CURRENT");
    // RECENT-1, RECENT-2 and PREVIOUS make three, so carrying forward copies rows and does not
    // move them.
    EXPECT_EQ(count("SDYF = '201812' AND KJYWRID = 12"), 3);  // the earlier rows stay

    auto s = summaryOf(summaryList().get(), "SY70");
    ASSERT_TRUE(s);
    // The state is 2 for the payee whose carried rows add up to 300, and 1 for SY72, who was left
    // without rows.
    EXPECT_EQ(s->GetVerifyState(), 2);
    EXPECT_EQ(summaryOf(summaryList().get(), "SY72")->GetVerifyState(), 1);
}

TEST_F(SyylbxManager, LoadObjectsLeavesTheListAlone) {
    auto list = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
    // The list is passed through a ComPtr that the call could replace, so the test compares the
    // pointer afterwards to show that the same object is still in it.
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> given(list.get());
    ComPtr<IQWT_YKYJ_SYYLBXQueryCondition> condition;
    manager_->NewQueryCondition(condition);
    EXPECT_EQ(manager_->LoadObjects(condition.get(), given, nullptr), 0);
    EXPECT_EQ(given.get(), static_cast<IQWT_YKYJ_SYYLBXSummaryItems*>(list.get()));
    EXPECT_EQ(condition->GetKJYWRID(), 0);
}

TEST_F(SyylbxManager, TheUnitLetsTheCategoryManagerHandOutTheSchedule) {
    // The fixture's doubles are given up first, so that the schedule obtained below comes from the
    // unit being registered here.
    doubles_.reset();
    // The vector is static because the lambda captures nothing and so can reach static variables
    // but no ordinary locals. It is cleared since it would otherwise keep its entries when the
    // test runs again in the same process.
    static std::vector<ServiceUnit> units;
    units.clear();
    AddSYYLBXUnits([](const ServiceUnit& unit) { units.push_back(unit); });
    ASSERT_EQ(units.size(), 1u);
    units[0].init();
    auto category = makeCom<TQWT_YKYJ_CategoryManager>();
    ComPtr<IQWT_YKYJ_SYYLBXManager> schedule;
    category->GetSYYLBXManager(schedule);
    // The unit is shut down and the managers released before the assertion, because a failed
    // ASSERT leaves the test at once and would skip the cleanup. The ComPtr keeps the schedule
    // alive for the call that follows.
    units[0].final();
    ReleaseCategoryManagers();
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->GetSyylbxSx(true, Currency(), Currency()), Currency::fromInt(1000));
}

}  // namespace syylbx_manager
}  // namespace qwt::wagetax::test
