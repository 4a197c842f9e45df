// The figures of the labour, royalty, non-labour, annual-bonus and pension records to the cent:
// the worked examples as one table, the bracket edges of the monthly table (labour) and of the
// annual bonus, and the lease's flat expense up to 4,000.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "nonres/core/records/annualbonus.h"
#include "nonres/core/records/labour.h"
#include "nonres/core/records/nonlabour.h"
#include "nonres/core/records/pension.h"
#include "nonres/core/tests/support/incometypes.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {
namespace {

using TypeMake = std::function<ComPtr<IQWT_FJM_TaxItem>()>;

// One worked example. The record comes from a callable and not as a finished object, so it is
// built inside the loop under its own trace; the common base type lets records of different
// classes share one table.
struct TypeExample {
    const char* what;
    TypeMake make;                    // a calculated record
    std::vector<Figure> figures;  // property by name and its amount
};

class IncomeTypeExamplesTest : public ::testing::Test {
protected:
    // Starts with no wage query installed, so nothing left by another test can supply a wage.
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        SetWageQuery(nullptr);
    }
    // Runs even when an ASSERT has ended the test early, so a fake installed by a test is always
    // taken out again.
    void TearDown() override { SetWageQuery(nullptr); }
};

TEST_F(IncomeTypeExamplesTest, WorkedExamplesGiveTheirFiguresToTheCent) {
    // Labour at 10000: expenses of 2000 leave 8000, and 8000 at 10 % less 210 is 590. For 0402 a
    // further 2000 of business cost leaves 6000 and a tax of 390. Relief of 600 would give -10,
    // which stops at 0. In the rounding rows a fifth of 10000.025 is 2000.005 and goes up to
    // 2000.01, while a fifth of 10000.0249 is 2000.00498 and goes down to 2000.
    const std::vector<TypeExample> examples = {
        // labour remuneration
        {"0401 one payment", [] { return calculated<TQWT_FJM_TaxItemLWBC>("0401", "10000"); },
         {{"FY", "2000"}, {"ZYCB", "0"}, {"YNSSDE", "8000"}, {"SL", "10"}, {"SSKCS", "210"}, {"YNSE", "590"}}},
        {"0402 commission", [] { return calculated<TQWT_FJM_TaxItemLWBC>("0402", "10000"); },
         {{"FY", "2000"}, {"ZYCB", "2000"}, {"SQKCXMHJ", "2000"}, {"YNSSDE", "6000"}, {"YNSE", "390"}}},
        // The fifth on each side of half a cent.
        {"0401 a fifth at half a cent", [] { return calculated<TQWT_FJM_TaxItemLWBC>("0401", "10000.025"); },
         {{"FY", "2000.01"}}},
        {"0401 a fifth below half a cent", [] { return calculated<TQWT_FJM_TaxItemLWBC>("0401", "10000.0249"); },
         {{"FY", "2000"}}},
        {"0499 like 0401", [] { return calculated<TQWT_FJM_TaxItemLWBC>("0499", "10000"); },
         {{"ZYCB", "0"}, {"YNSE", "590"}}},
        {"0401 treaty relief 100",
         [] { return calculated<TQWT_FJM_TaxItemLWBC>("0401", "10000", [](auto& r) { r.SetXDJM(money("100")); }); },
         {{"YINGKJSE", "490"}, {"YBTSE", "490"}}},
        {"0401 treaty relief 600",
         [] { return calculated<TQWT_FJM_TaxItemLWBC>("0401", "10000", [](auto& r) { r.SetXDJM(money("600")); }); },
         {{"YINGKJSE", "0"}, {"YBTSE", "0"}}},
        // author's remuneration
        {"0500 thirty per cent exempt", [] { return calculated<TQWT_FJM_TaxItemGCSD>("0500", "10000"); },
         {{"FY", "2000"}, {"MSSD", "2400"}, {"YNSSDE", "5600"}, {"YNSE", "350"}, {"KCJJCXMHJ", "0"}}},
        {"0500 typed exempt within income less expenses",
         [] { return calculated<TQWT_FJM_TaxItemGCSD>("0500", "10000", [](auto& r) { r.SetMSSD(money("3000")); }); },
         {{"MSSD", "3000"}, {"YNSSDE", "5000"}}},
        {"0500 typed exempt above income less expenses",
         [] { return calculated<TQWT_FJM_TaxItemGCSD>("0500", "10000", [](auto& r) { r.SetMSSD(money("9000")); }); },
         {{"MSSD", "2400"}}},
        {"0500 income changed first resets the exempt part",
         [] {
             // The option lists the changed columns in order, and the order decides. With SRE
             // first, the typed 3000 is dropped and the exempt part becomes 30 % of 8000 again,
             // that is 2400.
             return calculated<TQWT_FJM_TaxItemGCSD>("0500", "10000", [](auto& r) { r.SetMSSD(money("3000")); },
                                                     "COL_USERCHANGE=SRE,MSSD;");
         },
         {{"MSSD", "2400"}}},
        {"0500 exempt part changed first stands",
         [] {
             // The same two columns the other way round: the typed 3000 is kept although the
             // income is listed as changed too.
             return calculated<TQWT_FJM_TaxItemGCSD>("0500", "10000", [](auto& r) { r.SetMSSD(money("3000")); },
                                                     "COL_USERCHANGE=MSSD,SRE;");
         },
         {{"MSSD", "3000"}}},
        // royalties
        {"0600 no treaty rate", [] { return calculated<TQWT_FJM_TaxItemTXQSYFSD>("0600", "10000"); },
         {{"FY", "2000"}, {"YNSSDE", "8000"}, {"SL", "10"}, {"YNSE", "590"}, {"XDJM", "0"}, {"YINGKJSE", "590"}}},
        {"0600 treaty rate 5",
         [] {
             // The treaty tax is 8000 at 5 %, that is 400, with no quick deduction. The relief is
             // the difference from the ordinary tax: 590 - 400 = 190.
             return calculated<TQWT_FJM_TaxItemTXQSYFSD>("0600", "10000", [](auto& r) { r.SetXDSL(money("5")); });
         },
         {{"XDJM", "190"}, {"YINGKJSE", "400"}}},
        {"0600 treaty rate 10",
         [] {
             // At 10 % the treaty tax would be 800, more than the ordinary 590. The relief stops
             // at 0 and does not turn into a surcharge of 210.
             return calculated<TQWT_FJM_TaxItemTXQSYFSD>("0600", "10000", [](auto& r) { r.SetXDSL(money("10")); });
         },
         {{"XDJM", "0"}, {"YINGKJSE", "590"}}},
        // interest, dividends and bonuses
        {"0701 half taxed",
         [] { return calculated<TQWT_FJM_TaxItemLGH>("0701", "1000", [](auto& r) { r.SetJJBL(money("50")); }); },
         {{"YNSSDE", "500"}, {"SL", "20"}, {"YNSE", "100"}, {"XDJM", "0"}, {"YINGKJSE", "100"}}},
        {"0701 half taxed, treaty rate 10",
         [] {
             // The treaty rate applies to the halved amount: 500 at 20 % is 100, 500 at 10 % is
             // 50, and the relief is the 50 between them.
             return calculated<TQWT_FJM_TaxItemLGH>("0701", "1000", [](auto& r) {
                 r.SetJJBL(money("50"));
                 r.SetXDSL(money("10"));
             });
         },
         {{"XDJM", "50"}, {"YINGKJSE", "50"}, {"YBTSE", "50"}}},
        {"0703 taxed in full whatever the share",
         [] { return calculated<TQWT_FJM_TaxItemLGH>("0703", "1000", [](auto& r) { r.SetJJBL(money("50")); }); },
         {{"JJBL", "100"}, {"YNSSDE", "1000"}, {"YNSE", "200"}}},
        {"0708 a quarter exempt at 10 per cent", [] { return calculated<TQWT_FJM_TaxItemLGH>("0708", "1000"); },
         {{"MSSD", "250"}, {"YNSSDE", "750"}, {"SL", "10"}, {"YNSE", "75"}}},
        {"0708 a larger typed exempt amount stands",
         [] { return calculated<TQWT_FJM_TaxItemLGH>("0708", "1000", [](auto& r) { r.SetMSSD(money("300")); }); },
         {{"MSSD", "300"}, {"YNSSDE", "700"}, {"YNSE", "70"}}},
        // property lease
        {"lease at 4,000", [] { return calculated<TQWT_FJM_TaxItemCCZL>("0801", "4000"); },
         {{"JCFY", "800"}, {"YNSSDE", "3200"}, {"YNSE", "640"}}},
        {"lease with taxes, 20 per cent",
         [] { return calculated<TQWT_FJM_TaxItemCCZL>("0801", "10000", [](auto& r) { r.SetYXKCSF(money("500")); }); },
         {{"JCFY", "1900"}, {"MSXMHJ", "2400"}, {"SQKCXMHJ", "500"}, {"YNSSDE", "7600"}, {"YNSE", "1520"}}},
        {"lease with taxes, 10 per cent",
         [] {
             // The expense is a fifth of the income after taxes: 10000 - 500 = 9500, a fifth is
             // 1900, and 7600 remains. The rate changes only the last step, from 1520 at 20 % to
             // 760 at 10 %.
             return calculated<TQWT_FJM_TaxItemCCZL>("0801", "10000", [](auto& r) {
                 r.SetYXKCSF(money("500"));
                 r.SetSL(money("10"));
             });
         },
         {{"YNSE", "760"}}},
        {"lease below the flat expense",
         [] { return calculated<TQWT_FJM_TaxItemCCZL>("0899", "500", [](auto& r) { r.SetYKJSE(money("30")); }); },
         {{"JCFY", "800"}, {"YNSSDE", "0"}, {"YNSE", "0"}, {"YBTSE", "-30"}, {"YINGKJSE", "0"}}},
        // property transfer
        {"0904 auction without voucher at 3 per cent",
         [] { return calculated<TQWT_FJM_TaxItemCCZRSD>("0904", "10000", [](auto& r) { r.SetSL(money("3")); }); },
         {{"YNSSDE", "10000"}, {"YNSE", "300"}}},
        {"0999 with voucher",
         [] {
             // With the voucher all three deductions count: 6000 + 500 + 500 = 7000, so 3000 is
             // taxed at 20 %. The rate isn't set here; the calculation supplies it.
             return calculated<TQWT_FJM_TaxItemCCZRSD>("0999", "10000", [](auto& r) {
                 r.SetSFTGCCYZPZ(1);
                 r.SetCCYZ(money("6000"));
                 r.SetYXKCSF(money("500"));
                 r.SetQT(money("500"));
             });
         },
         {{"SQKCXMHJ", "7000"}, {"YNSSDE", "3000"}, {"SL", "20"}, {"YNSE", "600"}}},
        {"0905 other deductions total",
         [] {
             // The offset and the other deductions add up to 1200 in QTHJ, but only the 200 enters
             // SQKCXMHJ. The taxable amount is therefore 10000 - 200 = 9800, and the tax 1960.
             return calculated<TQWT_FJM_TaxItemCCZRSD>("0905", "10000", [](auto& r) {
                 r.SetSFTGCCYZPZ(1);
                 r.SetTZDK(money("1000"));
                 r.SetQT(money("200"));
             });
         },
         {{"QTHJ", "1200"}, {"SQKCXMHJ", "200"}, {"YNSSDE", "9800"}, {"YNSE", "1960"}}},
        // incidental income
        {"1099 flat 20 per cent", [] { return calculated<TQWT_FJM_TaxItemORSD>("1099", "1000"); },
         {{"YNSSDE", "1000"}, {"SL", "20"}, {"YNSE", "200"}}},
        {"1002 as 1001", [] { return calculated<TQWT_FJM_TaxItemORSD>("1002", "1000"); },
         {{"SL", "20"}, {"YNSE", "200"}}},
        {"incidental exempt above income",
         [] {
             // An exempt amount above the income brings the taxable amount to 0, not to -200. The
             // reduction of 10 then shows the two results apart: YBTSE goes to -10 while YINGKJSE
             // stays at 0.
             return calculated<TQWT_FJM_TaxItemORSD>("1099", "1000", [](auto& r) {
                 r.SetMSSD(money("1200"));
                 r.SetZYKCDJZE(money("30"));
                 r.SetJMSE(money("10"));
             });
         },
         {{"YNSSDE", "0"}, {"YNSE", "0"}, {"KCJJCXMHJ", "30"}, {"YINGKJSE", "0"}, {"YBTSE", "-10"}}},
        // tax-deferred pension
        {"pension, a quarter exempt", [] { return calculatedWithPayee<TQWT_FJM_TaxItemSSDYXSYYLJ>("0114", "10000"); },
         {{"MSSD", "2500"}, {"YNSSDE", "7500"}, {"SL", "10"}, {"YNSE", "750"}}},
        {"pension, a larger typed exempt amount",
         [] {
             // The calculation would exempt a quarter, 2500. The larger typed 3000 is kept, so
             // 7000 is taxed at 10 %.
             return calculatedWithPayee<TQWT_FJM_TaxItemSSDYXSYYLJ>("0114", "10000",
                                                                    [](auto& r) { r.SetMSSD(money("3000")); });
         },
         {{"MSSD", "3000"}, {"YNSSDE", "7000"}, {"YNSE", "700"}}},
        {"pension, tax withheld above the tax",
         [] {
             // 750 less 800 withheld would be -50, but for the pension YBTSE stops at 0. The lease
             // example above, with 30 withheld and no tax, goes to -30, so the floor can't be
             // assumed for every record.
             return calculatedWithPayee<TQWT_FJM_TaxItemSSDYXSYYLJ>("0114", "10000",
                                                                    [](auto& r) { r.SetYKJSE(money("800")); });
         },
         {{"YBTSE", "0"}, {"YINGKJSE", "750"}}},
    };
    for (const auto& e : examples) {
        SCOPED_TRACE(e.what);
        auto r = e.make();
        // A missing record ends the whole test here, before its figures are read through the
        // pointer.
        ASSERT_TRUE(r);
        // EXPECT lets the remaining figures be compared after a mismatch, and the property name
        // tells which one failed.
        for (const auto& f : e.figures) EXPECT_EQ(amountOf(r.get(), f.prop), money(f.amount)) << f.prop;
    }
}

// The shortfall is the wage deduction less what the wage covers: 5000 - (3000 - 500) = 2500,
// leaving 33500 of a 36000 bonus. It is 0 when the wage covers the deduction or no wage record
// exists, so the calculation succeeds without a wage where Verify would refuse the record.
TEST_F(IncomeTypeExamplesTest, AnnualBonusTakesTheWageShortfallAndTheTwelfthsBracket) {
    auto wages = std::make_shared<FakeWageQuery>();
    SetWageQuery(wages);
    // The twelfth only selects the rate; the tax is taken on the whole amount with the quick
    // deduction subtracted once. The tax therefore jumps at an edge: 36000 at 3 % is 1080, while
    // 36000.01 at 10 % less 210 is 3390. The rows on both sides of each edge guard which bracket
    // the edge itself belongs to, the lower one.
    struct Case {
        const char* what;
        const char* bonus;
        const char* wage;      // SRE, JCFY, MSSD, SQKCXMHJ of the wage record; empty: none
        std::vector<Figure> figures;
    } cases[] = {
        {"wage short of its deduction", "36000", "3000,5000,0,500",
         {{"DYGZ", "3000"}, {"DYGZJCFY", "5000"}, {"YGZXJSDYJCFYECE", "2500"}, {"JCFY", "2500"}, {"YNSSDE", "33500"}}},
        {"wage above its deduction", "36000", "8000,5000,0,0",
         {{"YGZXJSDYJCFYECE", "0"}, {"JCFY", "0"}, {"YNSSDE", "36000"}, {"SL", "3"}, {"YNSE", "1080"}}},
        {"no wage record", "36000", "", {{"DYGZ", "0"}, {"YGZXJSDYJCFYECE", "0"}, {"YNSE", "1080"}}},
        {"bonus below the shortfall", "1000", "3000,5000,0,500", {{"YNSSDE", "0"}, {"YNSE", "0"}}},
        // the bracket is the twelfth of what is left after the shortfall, a cent either side of the edge
        {"a shortfall that brings the bonus to the 3 % edge", "36000.01", "4999.99,5000,0,0",
         {{"YGZXJSDYJCFYECE", "0.01"}, {"YNSSDE", "36000"}, {"SL", "3"}, {"SSKCS", "0"}, {"YNSE", "1080"}}},
        {"a shortfall that leaves the bonus a cent above it", "36000.02", "4999.99,5000,0,0",
         {{"YNSSDE", "36000.01"}, {"SL", "10"}, {"SSKCS", "210"}, {"YNSE", "3390"}}},
        // the annual table's edges are twelve times the monthly ones
        {"35,999.99", "35999.99", "", {{"SL", "3"}, {"SSKCS", "0"}, {"YNSE", "1080"}}},
        {"36,000.00", "36000", "", {{"SL", "3"}, {"SSKCS", "0"}, {"YNSE", "1080"}}},
        {"36,000.01", "36000.01", "", {{"SL", "10"}, {"SSKCS", "210"}, {"YNSE", "3390"}}},
        {"143,999.99", "143999.99", "", {{"SL", "10"}, {"YNSE", "14190"}}},
        {"144,000.00", "144000", "", {{"SL", "10"}, {"YNSE", "14190"}}},
        {"144,000.01", "144000.01", "", {{"SL", "20"}, {"SSKCS", "1410"}, {"YNSE", "27390"}}},
        {"300,000.00", "300000", "", {{"SL", "20"}, {"YNSE", "58590"}}},
        {"300,000.01", "300000.01", "", {{"SL", "25"}, {"SSKCS", "2660"}, {"YNSE", "72340"}}},
        {"420,000.00", "420000", "", {{"SL", "25"}, {"YNSE", "102340"}}},
        {"420,000.01", "420000.01", "", {{"SL", "30"}, {"SSKCS", "4410"}, {"YNSE", "121590"}}},
        {"660,000.00", "660000", "", {{"SL", "30"}, {"YNSE", "193590"}}},
        {"660,000.01", "660000.01", "", {{"SL", "35"}, {"SSKCS", "7160"}, {"YNSE", "223840"}}},
        {"960,000.00", "960000", "", {{"SL", "35"}, {"YNSE", "328840"}}},
        {"960,000.01", "960000.01", "", {{"SL", "45"}, {"SSKCS", "15160"}, {"YNSE", "416840"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The one fake serves all rows, so it is given its wage anew each time; an empty text
        // takes away the record of the row before.
        wages->setWage(c.wage);
        auto r = makeCom<TQWT_FJM_TaxItemQNJ>();
        fillRecord(*r, nullptr, "0103", money(c.bonus));
        // There is no payee to take the identifier from, so it is set by hand before the
        // calculation, which must hand it to the wage query.
        r->SetNSRID("Q0001");
        ASSERT_EQ(r->CalcTax(""), 0);
        for (const auto& f : c.figures) EXPECT_EQ(amountOf(r.get(), f.prop), money(f.amount)) << f.prop;
        EXPECT_EQ(wages->lastNsrid, "Q0001");
    }
}

// The tax is 36000 at 3 %, that is 1080, and the two results treat a reduction above it
// differently.
TEST_F(IncomeTypeExamplesTest, AnnualBonusTaxMayGoBelowTheReliefWhileTaxToPayStopsAtZero) {
    auto wages = std::make_shared<FakeWageQuery>();
    SetWageQuery(wages);
    auto r = makeCom<TQWT_FJM_TaxItemQNJ>();
    fillRecord(*r, nullptr, "0103", money("36000"));
    r->SetJMSE(money("1200"));
    r->SetYKJSE(money("50"));
    ASSERT_EQ(r->CalcTax(""), 0);
    // 1080 - 1200 = -120, kept below zero here, unlike YINGKJSE in the labour and incidental
    // examples.
    EXPECT_EQ(r->GetYINGKJSE(), money("-120"));
    // The 50 withheld is taken from zero and not from -120, which would give -170.
    EXPECT_EQ(r->GetYBTSE(), money("-50"));
}

TEST_F(IncomeTypeExamplesTest, LabourFollowsTheMonthlyTableAtEveryBracketEdge) {
    // SRE = taxable / 0.8 for 0401; a cent either side moves the taxable amount a cent.
    struct Case {
        const char* sre;
        const char* ynssde;
        const char* sl;
        const char* ynse;
    } cases[] = {
        {"3749.99", "2999.99", "3", "90"},     {"3750", "3000", "3", "90"},         {"3750.01", "3000.01", "10", "90"},
        {"14999.99", "11999.99", "10", "990"}, {"15000", "12000", "10", "990"},     {"15000.01", "12000.01", "20", "990"},
        {"31250", "25000", "20", "3590"},      {"31250.01", "25000.01", "25", "3590"},
        {"43750", "35000", "25", "6090"},      {"43750.01", "35000.01", "30", "6090"},
        {"68750", "55000", "30", "12090"},     {"68750.01", "55000.01", "35", "12090"},
        {"100000", "80000", "35", "20840"},    {"100000.01", "80000.01", "45", "20840"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sre);
        auto r = calculated<TQWT_FJM_TaxItemLWBC>("0401", c.sre);
        // The expense is rounded to the cent before it is subtracted. For 3750.01 a fifth is
        // 750.002, taken as 750, and 3000.01 remains, just inside the 10 % bracket.
        EXPECT_EQ(r->GetYNSSDE(), money(c.ynssde));
        EXPECT_EQ(r->GetSL(), money(c.sl));
        EXPECT_EQ(r->GetYNSE(), money(c.ynse));
    }
}

// The limit is compared with the income less the exempt income and taxes, not with the income
// itself: 4500 - 300 - 200 = 4000 still gets the flat 800. A cent more gives a fifth of 4000.01,
// that is 800.002, which is not rounded to the cent as the labour expense is.
TEST_F(IncomeTypeExamplesTest, LeaseExpenseIsFlatUpTo4000AndAFifthAbove) {
    struct Case {
        const char* sre;
        const char* mssd;
        const char* yxkcsf;
        const char* jcfy;
    } cases[] = {
        {"3999.99", "0", "0", "800"},
        {"4000", "0", "0", "800"},
        {"4000.01", "0", "0", "800.002"},
        {"5000", "0", "0", "1000"},
        {"4500", "300", "200", "800"},     // income less exempt income and taxes is exactly 4,000
        {"4500.01", "300", "200", "800.002"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sre);
        auto r = calculated<TQWT_FJM_TaxItemCCZL>("0899", c.sre, [&](auto& rec) {
            rec.SetMSSD(money(c.mssd));
            rec.SetYXKCSF(money(c.yxkcsf));
            // The odd amount matches none of the expected results, so a calculation that kept it
            // would fail every row.
            rec.SetJCFY(money("123"));  // typed: replaced by the calculation
        });
        EXPECT_EQ(r->GetJCFY(), money(c.jcfy));
    }
}

TEST_F(IncomeTypeExamplesTest, RuralCooperativeGroupIsHalvedOnlyWithTheSetting) {
    auto config = GetGlobalSysConfig();
    ASSERT_TRUE(config);
    // Only the payee marks the record as belonging to the group; the item and income are ordinary
    // ones.
    auto group = NewPayee("NCXYS", "农村信用社", "", "50", "NCXYS0000000000");
    struct Case {
        bool setting;
        const char* ynssde;
    } cases[] = {{true, "500.02"}, {false, "1000.03"}};
    for (const auto& c : cases) {
        config->SetNCXYSJB(c.setting);
        auto r = makeCom<TQWT_FJM_TaxItemLGH>();
        fillRecord(*r, group.get(), "0703", money("1000.03"));
        ASSERT_EQ(r->CalcTax(""), 0);
        // The payee is recognised in both rows, so the setting governs only the halving and not
        // the recognition.
        EXPECT_TRUE(r->GetNCXYS());
        // Half of 1000.03 is 500.015, which goes up to 500.02; the income ends in an odd cent so
        // that the rounding is covered as well.
        EXPECT_EQ(r->GetYNSSDE(), money(c.ynssde)) << c.setting;
    }
    // The configuration object is global, so the setting is switched off to keep the halving out
    // of the tests that follow.
    config->SetNCXYSJB(false);
}

}  // namespace
}  // namespace qwt::nonres::test
