// The checks of the non-resident records: the common rules in their order with their texts, the
// expense-deduction standard, and the rules the wage, bonus, compensation and equity records add.
#include <gtest/gtest.h>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "nonres/core/records/taxitem_once.h"
#include "nonres/core/records/taxitem_wages.h"
#include "nonres/core/schema.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {
namespace {

// The payee is made while gtest constructs the fixture, before SetUp checks the environment, and
// NewPayee is called anew for each test. Tests hand it to fillRecord so that the missing-payee
// rule stays silent unless a case wants it.
class FJMVerifyTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_NRENV(); }
    ComPtr<INsrItem> payee_ = NewPayee("P-VERIFY", "玛丽");
};

// One row of the table. The values are texts set by property name in the order listed, and an
// empty messages list also means that Verify must return 0.
struct BadRecord {
    const char* what;
    const char* sdxm;
    bool withPayee;
    std::vector<std::pair<const char*, const char*>> values;
    std::vector<std::string> messages;  // "PropName|Type|ErrorMsg", in order
};

// Each row compares the whole message list, so an extra message, a missing one or a changed order
// fails just as a wrong text does.
TEST_F(FJMVerifyTest, CommonRulesFireInOrderWithTheirTexts) {
    // Untouched amounts count as 0, which explains some messages a row does not seem to ask for.
    // With income -1, exempt income 0 and other 0 both lie above it; with YNSE -2, a reduction of
    // 0 already exceeds the tax. A property keeps one message: JMSE -1 against YNSE -5 first
    // breaks the comparison, then the sign rule's text takes its place.
    const BadRecord cases[] = {
        {"nothing filled, no payee", "0401", false, {},
         {"XM|Error|纳税人信息不全，系统不能保存，请检查。", "SRE|Error|收入不能小于等于零，请检查。"}},
        {"a valid record", "0401", true, {{"SRE", "100"}}, {}},
        {"zero income of an item that may be zero", "0102", true, {{"SRE", "0"}}, {}},
        {"negative income of an item that may be zero: exempt and other now above it", "0905", true,
         {{"SRE", "-1"}},
         {"SRE|Error|收入不能小于零，请检查。", "MSSD|Error|免税收入不能大于收入，请检查。", "QT|Error|其他不能大于收入"}},
        {"dates reversed; equal dates pass", "0401", true,
         {{"SRE", "1"}, {"QSRQ", "2019-01-02"}, {"ZZRQ", "2019-01-01"}},
         {"QSRQ|Error|所得起始日期不能大于所得终止日期。"}},
        {"the limit passes", "0401", true, {{"SRE", "9999999999999.9999"}}, {}},
        {"a ten-thousandth past the limit", "0401", true, {{"SRE", "10000000000000"}, {"MSSD", "1"}},
         {"SRE|Error|项目[收入]数据超过了最大范围，请检查！"}},
        {"exempt above income, its range then not told", "0401", true,
         {{"SRE", "1"}, {"MSSD", "10000000000000"}}, {"MSSD|Error|免税收入不能大于收入，请检查。"}},
        {"exempt above income of equity is no error", "0109", true, {{"SRE", "1"}, {"MSSD", "2"}}, {}},
        {"other deductions without remark; then above income", "0401", true, {{"SRE", "500"}, {"QT", "100"}},
         {"BZ|Error|根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。"}},
        {"other deductions above income, remark not asked", "0401", true, {{"SRE", "50"}, {"QT", "100"}},
         {"QT|Error|其他不能大于收入"}},
        {"year-to-date wording of equity", "0109", true, {{"SRE", "50"}, {"QT", "100"}, {"MSSD", "-1"}},
         {"MSSD|Error|项目[本年累计免税收入]不能小于零！", "QT|Error|本年累计其他不能大于收入"}},
        {"negative amounts, one message each, in rule order", "0401", true,
         {{"SRE", "100"}, {"ZYKCDJZE", "-1"}, {"YNSE", "-2"}, {"YBTSE", "-3"}, {"YKJSE", "-4"}},
         {"ZYKCDJZE|Error|项目[准予扣除的捐赠额]不能小于零！", "YNSE|Error|项目[应纳税额]不能小于零！",
          "JMSE|Error|减免税额不能大于应纳税额。", "YBTSE|Error|项目[应补退税额]不能小于零！",
          "YKJSE|Error|项目[已缴税额]不能小于零！"}},
        {"reduction above the tax; the later sign rule replaces the text", "0401", true,
         {{"SRE", "100"}, {"YNSE", "-5"}, {"JMSE", "-1"}},
         {"YNSE|Error|项目[应纳税额]不能小于零！", "JMSE|Error|项目[减免税额]不能小于零！"}},
        {"reduction above the tax", "0401", true, {{"SRE", "100"}, {"YNSE", "5"}, {"JMSE", "6"}},
         {"JMSE|Error|减免税额不能大于应纳税额。"}},
        {"amounts past the limit", "0401", true,
         {{"SRE", "100"}, {"KCJJCXMHJ", "10000000000000"}, {"YKJSE", "10000000000000"}},
         {"KCJJCXMHJ|Error|项目[扣除及减除项目合计]数据超过了最大范围，请检查！",
          "YKJSE|Error|项目[已缴税额]数据超过了最大范围，请检查！"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = makeCom<TQWT_FJM_TaxItem>();
        // Income starts at zero, so a row that gives no SRE is a zero-income case. The row's
        // values must follow this call to override what it filled in.
        fillRecord(*r, c.withPayee ? payee_.get() : nullptr, c.sdxm, Currency());
        for (const auto& [name, value] : c.values) r->SetPropValueByName(name, value);
        EXPECT_EQ(r->Verify(""), c.messages.empty() ? 0 : -1);
        EXPECT_EQ(messageLines(r.get()), c.messages);
        // The empty row id given to Verify comes out as "-1" in every message; the next test
        // passes "7" and finds it unchanged.
        for (const auto& m : messages(r.get())) EXPECT_EQ(m["RowId"], "-1");
    }
}

TEST_F(FJMVerifyTest, ExpenseStandardOfItems0107And0111) {
    auto r = makeCom<TQWT_FJM_TaxItem>();
    fillRecord(*r, payee_.get(), "0107", money("100"), "201901");
    // 4000 is below the 5000 that applies in 201901, so the deduction is refused.
    r->SetJCFY(money("4000"));
    EXPECT_EQ(r->Verify("7"), -1);
    EXPECT_EQ(messageLines(r.get()).front(), "JCFY|Error|减除费用不符合规定(5000)！");
    EXPECT_EQ(messages(r.get()).front()["RowId"], "7");

    r->SetSDYF("201701");
    // The check is called directly here, without the other rules of Verify. Its message is read
    // from the back of the list because those of the earlier Verify may still stand before it.
    EXPECT_EQ(r->CheckJCFYBZ("1"), -1);
    EXPECT_EQ(messageLines(r.get()).back(), "JCFY|Error|减除费用不符合规定(5000或者5000)！");

    // Any other item passes whatever its deduction.
    r->SetSDXM("0401");
    // The old messages are emptied first. JCFY is still 4000, so the pass below comes from the
    // item code alone and not from a fitting amount.
    r->SetErrorMsg("");
    EXPECT_EQ(r->CheckJCFYBZ("1"), 0);
    r->SetSDXM("0111");
    r->SetSDYF("201901");
    r->SetJCFY(money("5000"));
    EXPECT_EQ(r->CheckJCFYBZ("1"), 0);
}

// SYGS selects the formula as a code, not as the formula's own number: "7" is formula (5). The day
// rules depend on it, so 0.3 days pass when it is empty, while 2.3 is refused under "0". Half days
// are multiples of 0.5: 2.5 is five halves, but 2.75 falls between two steps.
TEST_F(FJMVerifyTest, WageDayRulesOnlyWhenTheFormulaNeedsDays) {
    struct Case {
        const char* what;
        const char* sygs;
        const char* jnts;
        const char* jwts;
        std::vector<std::string> own;  // the messages after the common ones
    } cases[] = {
        {"no working days: three messages", "1", "0", "0",
         {"JNTS|Error|项目[收入所属工作期间公历天数]必须大于0", "JWTS|Error|项目[收入所属工作期间公历天数]必须大于0",
          "SRE|Error|录入的明细中项目[收入所属工作期间公历天数]必须大于0"}},
        {"half days pass", "0", "2.5", "0", {}},
        {"other fractions are refused", "0", "2.3", "2.75",
         {"JNTS|Error|项目[境内工作天数]只能为0.5的倍数，请检查！",
          "JWTS|Error|项目[境外工作天数]只能为0.5的倍数，请检查！"}},
        {"negative days", "2", "-1", "3",
         {"JNTS|Error|项目[境内天数]必须大于等于0"}},
        {"formula (5) has no day rules", "7", "0", "0", {}},
        {"an empty formula has no day rules", "", "0.3", "0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = makeCom<TQWT_FJM_TaxItemWJRZCGZXJ>();
        // A payee and an income of 100 satisfy the common rules, so the list compared below holds
        // the day rules' messages alone.
        fillRecord(*r, payee_.get(), "0102", money("100"));
        r->SetSYGS(c.sygs);
        r->SetJNTS(money(c.jnts));
        r->SetJWTS(money(c.jwts));
        // The result is not asserted, since the cases differ in outcome; the message list decides.
        r->Verify("");
        EXPECT_EQ(messageLines(r.get()), c.own);
    }
}

// Covers the amounts of a bonus record; the once-a-year rule has its own test below. Income is 0
// and JNZF and JWZF are left unset, so all three totals are refused, and the 10 days in JNTS keep
// the day rules quiet.
TEST_F(FJMVerifyTest, BonusRulesAndOneBonusAYear) {
    auto r = makeCom<TQWT_FJM_TaxItemWJRYSYJJ>();
    fillRecord(*r, payee_.get(), "0104", Currency());
    r->SetSYGS("2");
    r->SetJNTS(money("10"));
    r->SetPropValueByName("YXKCSF", "-1");
    EXPECT_EQ(r->Verify(""), -1);
    const std::vector<std::string> expected = {
        "YXKCSF|Error|项目[允许扣除的税费]不能小于零！",
        "JNZF|Error|项目[收入总额]不能小于等于零，请检查。",
        "JWZF|Error|项目[收入总额]不能小于等于零，请检查。",
        "SRE|Error|项目[当月取得数月奖金额]不能小于等于零，请检查。",
    };
    EXPECT_EQ(messageLines(r.get()), expected);
}

// The rule looks at stored rows, so this test needs the database: a bonus of 201903 is stored,
// then one of 201901 for the same payee is verified.
TEST_F(FJMVerifyTest, ASecondBonusOfTheYearIsRefusedWhenInserted) {
    auto db = TestEnv::get().db();
    ASSERT_TRUE(db);
    EnsureNonresSchema(db.get());
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    ASSERT_TRUE(cmd);
    std::string error;
    // Clears rows an earlier run may have left, for instance when an assertion stopped it before
    // the delete at the end. A leftover bonus would change which month is reported.
    ASSERT_TRUE(ExecCommand(cmd.get(), "DELETE FROM QWT_FJM_LDSDB WHERE NSRID = ?", {std::string("P-VERIFY")}, error));
    ASSERT_TRUE(ExecCommand(cmd.get(), "INSERT INTO QWT_FJM_LDSDB (KJYWRID, NSRID, SDYF, SDXM, SRE) VALUES (?, ?, ?, ?, ?)",
                            {std::int64_t{TestEnv::AgentId}, std::string("P-VERIFY"), std::string("201903"),
                             std::string("0104"), std::int64_t{1000}},
                            error))
        << error;

    auto r = makeCom<TQWT_FJM_TaxItemWJRYSYJJ>();
    fillRecord(*r, payee_.get(), "0104", money("100"), "201901");
    // The save type travels as a tag on the record. The same record passes as an update and is
    // refused as an insert, so the tag alone makes the difference.
    r->SetTagValue("SAVETYPE", "UPDATE");
    EXPECT_EQ(r->Verify(""), 0);
    r->SetTagValue("SAVETYPE", "INSERT");
    EXPECT_EQ(r->Verify(""), -1);
    const auto lines = messageLines(r.get());
    ASSERT_EQ(lines.size(), 1u);
    // The month named is 03, that of the stored row, not the 01 of the record being checked. The
    // text between the brackets is left unchecked.
    EXPECT_TRUE(lines[0].starts_with("XM|Error|该人员在[2019]年[03]月已填写[")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("]信息，一个人一个税款所属年度内只允许填写一次。")) << lines[0];
    // Saving the bonus again in its own month, or one of another year, passes.
    r->SetSDYF("201903");
    EXPECT_EQ(r->Verify(""), 0);
    r->SetSDYF("202001");
    EXPECT_EQ(r->Verify(""), 0);
    ASSERT_TRUE(ExecCommand(cmd.get(), "DELETE FROM QWT_FJM_LDSDB WHERE NSRID = ?", {std::string("P-VERIFY")}, error));
}

TEST_F(FJMVerifyTest, CompensationExemptionUpToThreeAverageWages) {
    testsupport::AnnualAverageWage wage("90000");
    // Proves that the dictionary really answers with the 90000 set above; with another wage the
    // edge cases below would miss the edge.
    ASSERT_EQ(GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetDDZGNDPJGZ(), money("90000"));
    // Three times 90000. The cases probe this value, one raw currency unit above it and a cent
    // below it.
    const Currency cap = money("270000");
    struct Case {
        Currency mssd;
        bool refused;
    } cases[] = {{cap, false}, {cap + Currency::fromRaw(1), true}, {cap - money("0.01"), false}};
    for (const auto& c : cases) {
        auto r = makeCom<TQWT_FJM_TaxItemJCLDHTYCXBC>();
        // Income is 271000, above each exempt amount tried, so the common rule that exempt income
        // may not exceed income cannot add a message of its own.
        fillRecord(*r, payee_.get(), "0108", cap + money("1000"));
        r->SetMSSD(c.mssd);
        r->Verify("");
        const auto lines = messageLines(r.get());
        EXPECT_EQ(lines, c.refused ? std::vector<std::string>{"MSSD|Error|超出免税收入上限！"}
                                   : std::vector<std::string>{});
    }
}

// Exempt income is measured against this month's and the earlier income together: 100 + 50 = 150.
// So 150 passes although it exceeds the month's 100, and 150.01 does not.
TEST_F(FJMVerifyTest, EquityRulesOnTheYearsTotals) {
    auto r = makeCom<TQWT_FJM_TaxItemGPQQXQSR>();
    fillRecord(*r, payee_.get(), "0109", money("100"));
    r->SetLJXQSR(money("50"));
    r->SetMSSD(money("150"));  // equal to this month's and the earlier income: passes
    r->Verify("");
    EXPECT_EQ(messageLines(r.get()), std::vector<std::string>{});
    r->SetMSSD(money("150.01"));
    r->SetLJXQSR(money("50"));
    // The test sets no tax on the record, so a reduction of 1 and a paid tax of 2 both exceed what
    // is due.
    r->SetJMSE(money("1"));
    r->SetYKJSE(money("2"));
    r->Verify("");
    const std::vector<std::string> expected = {
        "JMSE|Error|本年累计减免税额不能大于应纳税额！",
        "MSSD|Error|本年累计免税收入不能大于本月股权激励收入 + 本年累计股权激励收入（不含本月），请检查。",
        "YKJSE|Error|本年累计已缴税额不能大于应扣缴税额",
    };
    EXPECT_EQ(messageLines(r.get()), expected);
}

}  // namespace
}  // namespace qwt::nonres::test
