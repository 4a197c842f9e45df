// The tax of the wage, bonus, compensation and equity-incentive records: the worked examples to
// the cent, the brackets of the monthly table at their edges, and the apportionment of wages.
#include <gtest/gtest.h>

#include "kernel/getters.h"
#include "kernel/rtl/text.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/rtl/text.h"
#include "nonres/core/records/taxitem_once.h"
#include "nonres/core/records/taxitem_wages.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {
namespace {

class FJMCalcTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_NRENV(); }
    // Made by the member initialiser, so before SetUp runs, and afresh for each test.
    ComPtr<INsrItem> payee_ = NewPayee("P-CALC", "约翰");
};

// One record of the case, filled by name, calculated; the named results read back by name.
struct Example {
    const char* what;
    // Used twice: it picks the record's class in recordOf and is also handed to fillRecord as the
    // item's code.
    const char* kind;  // "0102" wage, "0104" bonus, "0108" compensation, "0109" equity
    // Set in the order written, after fillRecord, so an input here replaces what the filling put
    // there.
    std::vector<std::pair<const char*, const char*>> inputs;
    std::vector<std::pair<const char*, const char*>> expected;
};

// Any code but the first three gives the equity record, so a mistyped kind is not reported here
// but shows up as wrong figures.
ComPtr<TQWT_FJM_TaxItem> recordOf(const std::string& kind) {
    if (kind == "0102") return makeCom<TQWT_FJM_TaxItemWJRZCGZXJ>();
    if (kind == "0104") return makeCom<TQWT_FJM_TaxItemWJRYSYJJ>();
    if (kind == "0108") return makeCom<TQWT_FJM_TaxItemJCLDHTYCXBC>();
    return makeCom<TQWT_FJM_TaxItemGPQQXQSR>();
}

// The wage rows give no JCFY, so the 5000 of a new wage record is deducted: 30000 x 10 / 30 =
// 10000, less 5000 is 5000, and 5000 x 10 % - 210 = 290. In formula (3) the two thirds are JWZF's
// share, 10000 / 30000, and JWTS's share, 10 / 30: 30000 x 8 / 9 = 26666.67. Without payments
// there is no share to take and the typed 500 gives way to 0. In the reduction row YINGKJSE is 290
// - 300 = -10, while YBTSE stops at 0.
TEST_F(FJMCalcTest, WorkedExamplesGiveTheirFiguresToTheCent) {
    // For bonus and equity the bracket is found by the sixth: 60000 / 6 = 10000, then (10000 x 10
    // % - 210) x 6 = 4740. SSKCS shows the plain 210, not six times it. Compensation is taxed
    // whole above MSSD: 100000 x 10 % - 2520 = 7480. With LJXQSR the equity tax is that of both
    // amounts together, 30000 + 30000, while BCYNSSDE keeps the record's own 30000.
    const Example examples[] = {
        {"formula (1): 30000 x 10 / 30", "0102", {{"SYGS", "0"}, {"JNZF", "30000"}, {"JNTS", "10"}, {"JWTS", "20"}},
         {{"GZTS", "30.00"}, {"SRE", "10000.00"}, {"YNSSDE", "5000.00"}, {"SL", "10.00"}, {"YNSE", "290.00"}}},
        {"formula (2): 30000 x 15 / 30", "0102",
         {{"SYGS", "2"}, {"JNZF", "20000"}, {"JWZF", "10000"}, {"JNTS", "15"}, {"JWTS", "15"}},
         {{"SRE", "15000.00"}, {"SRZE", "30000.00"}}},
        {"formula (3): 30000 x (1 - 1/3 x 1/3)", "0102",
         {{"SYGS", "3"}, {"JNZF", "20000"}, {"JWZF", "10000"}, {"JNTS", "20"}, {"JWTS", "10"}},
         {{"SRE", "26666.67"}}},
        {"formula (3) without payments", "0102", {{"SYGS", "3"}, {"SRE", "500"}, {"JNTS", "20"}, {"JWTS", "10"}},
         {{"SRE", "0.00"}, {"YNSE", "0.00"}}},
        {"formula (4) takes the inland payment", "0102", {{"SYGS", "1"}, {"JNZF", "8000"}}, {{"SRE", "8000.00"}}},
        {"formula (5) keeps the typed income", "0102", {{"SYGS", "7"}, {"SRE", "7000"}, {"JNZF", "1"}},
         {{"SRE", "7000.00"}, {"YNSSDE", "2000.00"}, {"SL", "3.00"}, {"YNSE", "60.00"}}},
        {"a reduction above the tax leaves a negative amount to withhold", "0102",
         {{"SRE", "10000"}, {"JMSE", "300"}, {"YKJSE", "5"}},
         {{"YNSE", "290.00"}, {"YINGKJSE", "-10.00"}, {"YBTSE", "0.00"}}},
        {"bonus: the sixth in the 10 % bracket", "0104", {{"SRE", "60000"}},
         {{"YNSSDE", "60000.00"}, {"SL", "10.00"}, {"SSKCS", "210.00"}, {"YNSE", "4740.00"}}},
        {"bonus: deductible taxes and other deductions", "0104", {{"SRE", "60600"}, {"YXKCSF", "400"}, {"QT", "200"}},
         {{"SQKCXMHJ", "600.00"}, {"YNSSDE", "60000.00"}, {"YNSE", "4740.00"}, {"KCJJCXMHJ", "600.00"}}},
        {"compensation above its exempt part: annual table", "0108", {{"SRE", "400000"}, {"MSSD", "300000"}},
         {{"YNSSDE", "100000.00"}, {"SL", "10.00"}, {"SSKCS", "2520.00"}, {"YNSE", "7480.00"}}},
        {"compensation all exempt", "0108", {{"SRE", "1000"}, {"MSSD", "1000"}},
         {{"YNSSDE", "0.00"}, {"YNSE", "0.00"}, {"YBTSE", "0.00"}}},
        {"equity: the year's sixth in the 10 % bracket", "0109", {{"SRE", "60000"}, {"YKJSE", "1000"}},
         {{"YNSSDE", "60000.00"}, {"SL", "10.00"}, {"YNSE", "4740.00"}, {"YBTSE", "3740.00"},
          {"BCYNSSDE", "60000.00"}, {"ZYKCJZE_SX", "60000.00"}}},
        {"equity: earlier income of the year counts", "0109", {{"SRE", "30000"}, {"LJXQSR", "30000"}},
         {{"YNSSDE", "60000.00"}, {"YNSE", "4740.00"}, {"BCYNSSDE", "30000.00"}}},
    };
    for (const auto& e : examples) {
        SCOPED_TRACE(e.what);
        auto r = recordOf(e.kind);
        fillRecord(*r, payee_.get(), e.kind, Currency());
        for (const auto& [name, value] : e.inputs) r->SetPropValueByName(name, value);
        // A failed assertion leaves the whole test, so the examples after it do not run; a wrong
        // figure below is only noted and the loop goes on.
        ASSERT_EQ(r->CalcTax(""), 0);
        std::string text;
        for (const auto& [name, value] : e.expected) {
            r->GetPropValueByName(name, text);
            // Compared as text, so the two decimals are part of what is expected: "290" would not
            // match "290.00".
            EXPECT_EQ(text, value) << name;
        }
    }
}

// Each upper bound belongs to the lower bracket: 3000 is still taxed at 3 %, 3000.01 already at 10
// %.
TEST_F(FJMCalcTest, MonthlyTableBracketEdgesAndACentEitherSide) {
    struct Edge {
        const char* taxable;
        const char* sl;
        const char* sskcs;
    } edges[] = {
        {"2999.99", "3.00", "0.00"},      {"3000", "3.00", "0.00"},         {"3000.01", "10.00", "210.00"},
        {"11999.99", "10.00", "210.00"},  {"12000", "10.00", "210.00"},     {"12000.01", "20.00", "1410.00"},
        {"24999.99", "20.00", "1410.00"}, {"25000", "20.00", "1410.00"},    {"25000.01", "25.00", "2660.00"},
        {"34999.99", "25.00", "2660.00"}, {"35000", "25.00", "2660.00"},    {"35000.01", "30.00", "4410.00"},
        {"54999.99", "30.00", "4410.00"}, {"55000", "30.00", "4410.00"},    {"55000.01", "35.00", "7160.00"},
        {"79999.99", "35.00", "7160.00"}, {"80000", "35.00", "7160.00"},    {"80000.01", "45.00", "15160.00"},
    };
    for (const auto& e : edges) {
        SCOPED_TRACE(e.taxable);
        auto r = makeCom<TQWT_FJM_TaxItemWJRZCGZXJ>();
        fillRecord(*r, payee_.get(), "0102", money(e.taxable));
        // Without this the wage's monthly deduction would come off first and the taxable amount
        // would no longer be the one in the table.
        r->SetJCFY(Currency());
        ASSERT_EQ(r->CalcTax(""), 0);
        std::string sl, quick;
        r->GetPropValueByName("SL", sl);
        r->GetPropValueByName("SSKCS", quick);
        EXPECT_EQ(sl, e.sl);
        EXPECT_EQ(quick, e.sskcs);
        // The tax is the bracket's rate less its quick deduction, to the cent.
        const Currency expected = money(e.taxable).mul(money(e.sl)).divInt(100).round2() - money(e.sskcs);
        // Worked from the table's own rate and deduction, not the record's. For 3000.01, 300.001
        // rounds to 300.00, and less 210 it is 90.00, the same tax as 3000 x 3 %: the quick
        // deduction keeps the tax from jumping at the edge.
        EXPECT_EQ(r->GetYNSE(), expected);
    }
}

// A bonus of several months and the equity income are taxed on a sixth: the bracket is that of
// the sixth (never the twelfth), the tax the sixth's six times, reckoned exactly in decimal so that
// a half cent is rounded up, not lost to binary fractions.
TEST_F(FJMCalcTest, TheSixthFindsTheBracketAndItsTaxIsExactToTheHalfCent) {
    // Rounding may come only at the end. 18000.06 / 6 = 3000.01 gives 300.001 - 210 = 90.001, and
    // six times that is 540.006, so 540.01; rounding the sixth's tax first would give 540.00.
    // Likewise 450000.50 x 35 % - 6 x 7160 = 114540.175, so 114540.18.
    struct Case {
        const char* kind;
        const char* taxable;
        const char* sl;
        const char* ynse;
    } cases[] = {
        {"0104", "18000", "3.00", "540.00"},            // the sixth at the 3 % bound
        {"0104", "18000.06", "10.00", "540.01"},        // a twelfth would still be in 3 %
        {"0104", "36000", "10.00", "2340.00"},          // a twelfth at the 3 % bound
        {"0104", "50.50", "3.00", "1.52"},              // 1.515
        {"0104", "18000.75", "10.00", "540.08"},        // 540.075
        {"0104", "450000.50", "35.00", "114540.18"},    // 114540.175
        {"0109", "18000.06", "10.00", "540.01"},
        {"0109", "50.50", "3.00", "1.52"},
        {"0109", "18000.75", "10.00", "540.08"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.taxable);
        auto r = recordOf(c.kind);
        fillRecord(*r, payee_.get(), c.kind, money(c.taxable));
        ASSERT_EQ(r->CalcTax(""), 0);
        std::string text;
        r->GetPropValueByName("YNSSDE", text);
        // The sixth serves the tax alone; YNSSDE keeps the full amount. Both sides are compared as
        // money because the table writes "18000" without decimals.
        EXPECT_EQ(money(text.c_str()), money(c.taxable));
        r->GetPropValueByName("SL", text);
        EXPECT_EQ(text, c.sl);
        r->GetPropValueByName("YNSE", text);
        EXPECT_EQ(text, c.ynse);
    }
}

TEST_F(FJMCalcTest, AFailedTaxLookupFallsBackToTheItemsRateAndNoTax) {
    // An item the tax-formula dictionary has no formula for, in a month before the monthly table
    // of 201710 applies to every item: its rate is 1 (100 %), the tax 0.
    for (const char* kind : {"0102", "0104", "0109"}) {
        SCOPED_TRACE(kind);
        auto r = recordOf(kind);
        fillRecord(*r, payee_.get(), "ZZZZ", money("60000"), "201701");
        // Figures left from before, so that the zeros below prove that CalcTax overwrote them and
        // did not merely leave them unset.
        r->SetSSKCS(money("7"));
        r->SetYNSE(money("8"));
        ASSERT_EQ(r->CalcTax(""), 0);
        // SL is held in percent, so the rate of 1 reads as 100. CalcTax still returns 0, and only
        // the figures tell that the lookup found nothing.
        EXPECT_EQ(r->GetSL(), money("100"));
        EXPECT_EQ(r->GetSSKCS(), Currency());
        EXPECT_EQ(r->GetYNSE(), Currency());
        EXPECT_EQ(r->GetYBTSE(), Currency());
    }
}

TEST_F(FJMCalcTest, NewWageStartsWithTheMonthlyDeduction) {
    const Currency standard = GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetYZSFYKCSBySDYF(TestEnv::Month);
    EXPECT_EQ(makeCom<TQWT_FJM_TaxItemWJRZCGZXJ>()->GetJCFY(), standard);
    // The dictionary's value is pinned apart from the comparison above, so a changed dictionary
    // and a record that ignores it fail on different lines.
    EXPECT_EQ(standard, money("5000"));
    EXPECT_EQ(makeCom<TQWT_FJM_TaxItemWJRYSYJJ>()->GetJCFY(), Currency());
    EXPECT_EQ(makeCom<TQWT_FJM_TaxItemJCLDHTYCXBC>()->GetJCFY(), Currency());
}

TEST_F(FJMCalcTest, CompensationWithoutPayeeIsNotCalculated) {
    auto r = makeCom<TQWT_FJM_TaxItemJCLDHTYCXBC>();
    fillRecord(*r, nullptr, "0108", money("400000"));
    // A mark that must survive: with no payee CalcTax returns -1 before it touches YNSE or fills
    // SREHS.
    r->SetYNSE(money("1"));
    EXPECT_EQ(r->CalcTax(""), -1);
    EXPECT_EQ(r->GetYNSE(), money("1"));
    EXPECT_EQ(r->GetSREHS(), Currency());
}

TEST_F(FJMCalcTest, ListsOfTheOneOffItems) {
    auto compensation = makeCom<TQWT_FJM_TaxItemJCLDHTYCXBC>();
    std::string list;
    // Starts at -1 so that the 0 checked below can only have come from the call.
    std::int32_t code = -1;
    ASSERT_EQ(compensation->GetSJGZNXSList(list, code), 0);
    EXPECT_EQ(code, 0);
    // Cuts off what precedes the first two steps, which must be the prompt alone. If those steps
    // are missing, find returns npos, the whole list is compared and the check fails.
    EXPECT_EQ(list.substr(0, list.find(",0.50,1.00,")), "－请选择－");
    EXPECT_TRUE(list.ends_with(",11.50,12.00")) << list;

    auto equity = makeCom<TQWT_FJM_TaxItemGPQQXQSR>();
    ASSERT_EQ(equity->GetGDYFSList(list, code), 0);
    const auto lines = split(list, "\r\n");
    // The prompt, twelve months and one line for more than twelve. A line's place is its value,
    // with the prompt at 0, so "3个月" reads back as 3 and the last line as 13.
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "－请选择－");
    EXPECT_EQ(lines[1], "1个月");
    EXPECT_EQ(lines[12], "12个月");
    EXPECT_EQ(lines[13], "12个月以上");
    EXPECT_EQ(equity->GDYFSFromText("12个月以上"), 13);
    EXPECT_EQ(equity->GDYFSFromText("3个月"), 3);
    std::string text;
    // A value past the end of the list, 15 here, takes the text of the last line, so text and
    // number do not round-trip above 13.
    equity->GDYFSToText(15, text);
    EXPECT_EQ(text, "12个月以上");
}

}  // namespace
}  // namespace qwt::nonres::test
