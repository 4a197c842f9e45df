// The per-item tax formulas against the real tax-formula and parameter dictionaries: each class's
// deduction, rate and formula, the relief check, the cumulative basic deduction with its 60,000
// rule, and the classes that keep a negative tax to withhold.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kernel/rtl/datetime.h"
#include "wagetax/core/calc/calcitems.h"
#include "wagetax/core/tests/support/calcenv.h"

namespace qwt::wagetax::test {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// The month and the payee are set before the listed values, which go in as text through the same
// by-name property access that AmountOf reads back. The answer for a name is not checked here, so
// a misspelt name shows up only later as a wrong amount. Without a payee argument the row has
// none, which is enough for a calculation that stops at the income check.
ComPtr<TYKYJCalcItem> NewRow(CalcItemKind kind, const Values& values, INsrItem* payee = nullptr,
                             const std::string& month = "201901") {
    auto row = MakeCalcItem(kind);
    row->SetSDYF(month);
    if (payee) row->SetNsrItem(payee);
    for (const auto& [name, value] : values) row->SetPropValueByName(name, value);
    return row;
}

// Amounts are read back as text and parsed, so the by-name access is tested together with the
// formula. Text that does not parse records a failure and then counts as 0. The test goes on to
// the other amounts, but it stays failed even where 0 was the expected value.
Currency AmountOf(TYKYJCalcItem* row, const std::string& name) {
    std::string text;
    row->GetPropValueByName(name, text);
    auto value = Currency::parse(text);
    EXPECT_TRUE(value) << name << " reads " << text;
    return value.value_or(Currency());
}

// Meant for literals in the tests: the parsed value is taken without a check, so the text must be
// a valid amount.
Currency Money(const std::string& text) { return Currency::parse(text).value(); }

// Runs CalcTax once and checks the answer and every listed amount.
void ExpectCalc(TYKYJCalcItem* row, const std::string& params, std::int32_t result, const Values& expected) {
    // The amounts below are compared even when the expected answer is -1, because several classes
    // store their results before they fail. Both checks let the test continue, so one run shows
    // each wrong amount of a row, with the row's own error text beside an unexpected answer.
    EXPECT_EQ(row->CalcTax(params), result) << ErrorText(row);
    for (const auto& [name, value] : expected) EXPECT_EQ(AmountOf(row, name), Money(value)) << name;
}

// Input and expected amounts are property names with their values as text. Properties left out of
// the expected list are not compared, so a case names just the ones it is about.
struct FormulaCase {
    const char* name;
    CalcItemKind kind;
    Values input;
    std::int32_t result;
    Values expected;
};

// A fresh row is made for every case, so no stored result passes from one case to the next. The
// rows share the payee, take the default month 201901 and are calculated with an empty parameter
// text. Cases that need another month or parameters have to call NewRow and ExpectCalc themselves.
void RunCases(const std::vector<FormulaCase>& cases, INsrItem* payee) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = NewRow(c.kind, c.input, payee);
        ExpectCalc(row.get(), "", c.result, c.expected);
    }
}

TEST(CalcItemsTest, EachKindMakesItsClassWithTheDictionaryCode) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    const struct {
        CalcItemKind kind;
        const char* className;
        const char* sdxm;
    } kinds[] = {
        {CalcItemKind::Wage, "TYKYJCalcItemWage", "0100"},
        {CalcItemKind::Labor, "TYKYJCalcItemLabor", "0400"},
        {CalcItemKind::Royalty, "TYKYJCalcItemRoyalty", "0500"},
        {CalcItemKind::Franchise, "TYKYJCalcItemFranchise", "0600"},
        {CalcItemKind::QNJ, "TYKYJCalcItemQNJ", "0103"},
        {CalcItemKind::NJLQ, "TYKYJCalcItemNJLQ", "0110"},
        {CalcItemKind::JCLDHTYCXBC, "TYKYJCalcItemJCLDHTYCXBC", "0108"},
        {CalcItemKind::TQTX, "TYKYJCalcItemTQTX", "0111"},
        {CalcItemKind::GQJL, "TYKYJCalcItemGQJL", "0109"},
        {CalcItemKind::YQFZRSR, "TYKYJCalcItemYQFZRSR", "0112"},
        {CalcItemKind::DWDJXZGSF, "TYKYJCalcItemDWDJXZGSF", "0113"},
        {CalcItemKind::NTBC, "TYKYJCalcItemNTBC", "0107"},
        {CalcItemKind::SSDYXSYYLJ, "TYKYJCalcItemSSDYXSYYLJ", "0114"},
    };
    for (const auto& k : kinds) {
        // The row is made without NewRow: neither month nor payee is set, so class and code must
        // be right as soon as the row exists.
        auto row = MakeCalcItem(k.kind);
        // This check ends the test on a null row, because the next lines use the pointer.
        ASSERT_TRUE(row) << k.className;
        EXPECT_STREQ(row->ClassName(), k.className);
        std::string sdxm;
        row->GetSDXM(sdxm);
        EXPECT_EQ(sdxm, k.sdxm) << k.className;
    }
}

// The common formula through the classes with fixed or annual rates.
TEST(CalcItemsTest, BaseFormulaDeductsRatesAndFloorsTheTaxes) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    // Royalty: 10,000 - 2,000 - 2,400 = 5,600, and 20 % of it is 1,120; the loaded JCFY of 800 is
    // reset to 0 and not deducted. Franchise: ZXKC, ZXFJKC and QTKC make KCXMHJ 600, replacing the
    // loaded 99,999, while ZYKCDJZE is taken off separately: 5,000 - 600 - 400 = 4,000. Its tax of
    // 800 less 50 relief is 750, less 100 withheld 650. At 36,000.01 the tax is 3,600.001 - 2,520,
    // which rounds to the same 1,080 as at 36,000.00, so only SL and SSKCS show the change of
    // bracket. Termination: 50,000 - 3,500 - 500 = 46,000.
    RunCases(
        {
            {"author's remuneration: 20 % of income less expenses and tax-free part", CalcItemKind::Royalty,
             {{"SRE", "10000"}, {"FY", "2000"}, {"MSSR", "2400"}, {"JCFY", "800"}},
             0,
             {{"JCFY", "0"}, {"YNSSDE", "5600"}, {"SL", "20"}, {"SSKCS", "0"}, {"YNSE", "1120"}, {"YINGKJSE", "1120"},
              {"YBTSE", "1120"}}},
            {"royalties: the deduction items are summed before they are subtracted", CalcItemKind::Franchise,
             {{"SRE", "5000"}, {"ZXKC", "100"}, {"ZXFJKC", "200"}, {"QTKC", "300"}, {"ZYKCDJZE", "400"},
              {"KCXMHJ", "99999"}, {"JMSE", "50"}, {"YKJSE", "100"}},
             0,
             {{"KCXMHJ", "600"}, {"YNSSDE", "4000"}, {"YNSE", "800"}, {"YINGKJSE", "750"}, {"YBTSE", "650"}}},
            {"income below the deductions gives nothing to pay", CalcItemKind::Royalty,
             {{"SRE", "1000"}, {"FY", "800"}, {"ZXKC", "300"}},
             0,
             {{"YNSSDE", "0"}, {"YNSE", "0"}, {"YINGKJSE", "0"}, {"YBTSE", "0"}}},
            {"tax already withheld above the tax due gives no refund", CalcItemKind::Royalty,
             {{"SRE", "10000"}, {"FY", "2000"}, {"MSSR", "2400"}, {"YKJSE", "2000"}},
             0,
             {{"YINGKJSE", "1120"}, {"YBTSE", "0"}}},
            {"relief above the tax fails after storing floored amounts", CalcItemKind::Royalty,
             {{"SRE", "10000"}, {"FY", "2000"}, {"MSSR", "2400"}, {"JMSE", "2000"}},
             -1,
             {{"YNSE", "1120"}, {"YINGKJSE", "0"}, {"YBTSE", "0"}}},
            {"the exact product is rounded to the cent", CalcItemKind::SSDYXSYYLJ,
             {{"SRE", "1234.56"}, {"MSSR", "308.64"}},
             0,
             {{"SL", "10"}, {"YNSSDE", "925.92"}, {"YNSE", "92.59"}}},
            {"the product is not rounded to four places first", CalcItemKind::JCLDHTYCXBC,
             {{"SRE", "0.1665"}},
             0,
             {{"SL", "3"}, {"YNSE", "0"}}},  // 3 % is 0.004995: half a cent only after rounding twice
            {"annual table: 36,000.00 is the top of the first bracket", CalcItemKind::JCLDHTYCXBC,
             {{"SRE", "36000"}},
             0,
             {{"SL", "3"}, {"SSKCS", "0"}, {"YNSE", "1080"}}},
            {"annual table: 36,000.01 starts the second bracket", CalcItemKind::JCLDHTYCXBC,
             {{"SRE", "36000.01"}},
             0,
             {{"SL", "10"}, {"SSKCS", "2520"}, {"YNSE", "1080"}}},
            {"termination compensation keeps no basic deduction", CalcItemKind::JCLDHTYCXBC,
             {{"SRE", "50000"}, {"JCFY", "5000"}, {"ZXKC", "1000"}, {"ZXFJKC", "2000"}, {"QTKC", "500"},
              {"ZYKCDJZE", "500"}},
             0,
             {{"JCFY", "0"}, {"YNSSDE", "46000"}, {"SL", "10"}, {"YNSE", "2080"}}},
        },
        payee.get());
}

TEST(CalcItemsTest, IncomeCheckFailsBeforeAnyFormula) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    // The preset YNSE of 7 is a marker. Income below the deductions gives a tax of 0, so a formula
    // that ran in spite of the negative income would have replaced the 7. The row also has no
    // payee, and the message for this failure does not name one.
    auto row = NewRow(CalcItemKind::Royalty, {{"SRE", "-1"}, {"YNSE", "7"}});
    EXPECT_EQ(row->CalcTax(""), -1);
    EXPECT_EQ(ErrorText(row.get()), "【收入】不能小于0。");
    EXPECT_EQ(AmountOf(row.get(), "YNSE"), Currency::fromInt(7));  // nothing computed
}

TEST(CalcItemsTest, ReliefAboveTaxNamesThePayeeAndTheItem) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001", "李四", "110101199003070011");
    // The tax is 20 % of 1,000, that is 200, which is less than the relief of 500. The name and
    // the document number given to the payee above must turn up in the message, together with the
    // item's name, so that a user can find the row among many.
    auto row = NewRow(CalcItemKind::Royalty, {{"SRE", "1000"}, {"JMSE", "500"}}, payee.get());
    EXPECT_EQ(row->CalcTax(""), -1);
    EXPECT_EQ(row->lastError()->GetErrorCode(), 1);
    EXPECT_EQ(ErrorText(row.get()),
              "姓名【李四】证件类型【居民身份证】证件号码【110101199003070011】所得项目【稿酬所得】"
              "应纳税额不能小于减免税额。");

    // The wage class lets the same relief pass.
    auto wage = NewRow(CalcItemKind::Wage, {{"SRE", "1000"}, {"JMSE", "500"}}, payee.get());
    // The basic deduction for January is 5,000, so an income of 1,000 leaves no taxable income and
    // a tax of 0. The amount to withhold would be -500, but it is floored at 0 and the answer is
    // still success, unlike the royalty row with the same amounts.
    ExpectCalc(wage.get(), "", 0, {{"YNSE", "0"}, {"YINGKJSE", "0"}, {"YBTSE", "0"}});
}

// The cumulative basic deduction of wages: what the dictionary gives for the month and the
// payee's dates, the keys of the parameter text and the refusal of a late 60,000.
TEST(CalcItemsTest, WageBasicDeductionFollowsTheDictionaryAndTheParameters) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    const struct {
        const char* name;
        const char* month;
        const char* params;
        const char* held;  // JCFY loaded by the manager
        std::int32_t result;
        const char* jcfy;
        const char* message;  // part of LastError, or empty
    } cases[] = {
        {"January", "201901", "", "0", 0, "5000", ""},
        {"March: three months", "201903", "", "0", 0, "15000", ""},
        {"January takes 60,000 whatever was held", "201901", "SFKC6W=1;", "0", 0, "60000", ""},
        {"March: 60,000 after 60,000 held", "201903", "SFKC6W=1;", "60000", 0, "60000", ""},
        {"March: 60,000 refused after 15,000", "201903", "SFKC6W=1;", "15000", -1, "15000",
         "姓名【张三】证件类型【居民身份证】证件号码【110101199003070011】：上一属期未按照6万扣除累计减除费用。"},
        {"JCFY=0 keeps the loaded deduction", "201903", "JCFY=0;SFKC6W=1;", "12345.67", 0, "12345.67", ""},
        {"a month before the policy fails with the dictionary's reason", "201812", "", "0", -1, "0",
         "不能小于政策生效日期"},
    };
    // The plain deduction is 5,000 for each month of the year so far, so March gives 15,000. With
    // SFKC6W=1 it becomes 60,000, but after January only if the row already holds 60,000: March
    // with 15,000 held is refused. JCFY=0 has priority over SFKC6W=1 when both are given, so the
    // held 12,345.67 stays untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto payee = AddPayee("P001");
        auto row = NewRow(CalcItemKind::Wage, {{"SRE", "100000"}, {"JCFY", c.held}}, payee.get(), c.month);
        EXPECT_EQ(row->CalcTax(c.params), c.result) << ErrorText(row.get());
        // The deduction is compared after a failure too. The refused 60,000 leaves the 15,000 in
        // place, and the month before the policy leaves 0.
        EXPECT_EQ(AmountOf(row.get(), "JCFY"), Money(c.jcfy));
        // An empty text means that the case expects no message. The others are searched for as a
        // part of the error text, so wording around them does not matter.
        if (*c.message) {
            EXPECT_NE(ErrorText(row.get()).find(c.message), std::string::npos) << ErrorText(row.get());
        }
    }
}

TEST(CalcItemsTest, WageBasicDeductionFollowsThePayee) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    const struct {
        const char* name;
        std::int32_t sfkcjcfy;
        TDateTime hired;
        TDateTime left;
        const char* jcfy;
    } cases[] = {
        {"no basic deduction taken", 0, encodeDate(2018, 1, 1), TDateTime(), "0"},
        {"hired in February", 1, encodeDate(2019, 2, 15), TDateTime(), "10000"},
        {"left in February", 1, encodeDate(2018, 1, 1), encodeDate(2019, 2, 10), "10000"},
        {"no hire date counts from January", 1, MinDateTime, TDateTime(), "15000"},
    };
    // In March, hiring on 15 February counts February and March, and leaving on 10 February counts
    // January and February. Both give 2 x 5,000 = 10,000, so a month that is only partly worked
    // counts in full. A default TDateTime as leaving date sets no end, and MinDateTime as hire
    // date sets no beginning, which gives the full three months.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto payee = AddPayee("P001");
        payee->SetSFKCJCFY(c.sfkcjcfy);
        payee->SetRZSGRQ(c.hired);
        payee->SetLZRQ(c.left);
        // The loaded JCFY of 777 matches none of the expected values. It shows that the deduction
        // is worked out afresh from the payee, even where the outcome is 0 because the payee takes
        // no basic deduction.
        auto row = NewRow(CalcItemKind::Wage, {{"SRE", "100000"}, {"JCFY", "777"}}, payee.get(), "201903");
        EXPECT_EQ(row->CalcTax(""), 0) << ErrorText(row.get());
        EXPECT_EQ(AmountOf(row.get(), "JCFY"), Money(c.jcfy));
    }
}

TEST(CalcItemsTest, WageTaxIsCumulativeOnTheAnnualTable) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    // Income and deductions are the totals of the year up to March: 30,000 - 15,000 - 6,000 =
    // 9,000, taxed at 3 % gives 270. The 100 already withheld comes off last, leaving 170 for this
    // month.
    auto row = NewRow(CalcItemKind::Wage,
                      {{"SRE", "30000"}, {"ZXKC", "3000"}, {"ZXFJKC", "3000"}, {"YKJSE", "100"}}, payee.get(),
                      "201903");
    // SFKC6W=0 gives the same 3 x 5,000 as a text without the key; just the value 1 asks for the
    // 60,000.
    ExpectCalc(row.get(), "SFKC6W=0;", 0,
               {{"JCFY", "15000"}, {"KCXMHJ", "6000"}, {"YNSSDE", "9000"}, {"SL", "3"}, {"YNSE", "270"},
                {"YINGKJSE", "270"}, {"YBTSE", "170"}});
    EXPECT_EQ(static_cast<TYKYJCalcItemBase*>(row.get())->CalcParams(), "SFKC6W=0;");

    // Above 144,000.00 a year the third bracket applies.
    auto high = NewRow(CalcItemKind::Wage, {{"SRE", "200000"}}, payee.get(), "201912");
    // December brings 12 x 5,000 = 60,000 of basic deduction, so 200,000 leaves 140,000 of taxable
    // income. That is in the second bracket: 14,000 - 2,520 = 11,480.
    ExpectCalc(high.get(), "", 0,
               {{"JCFY", "60000"}, {"YNSSDE", "140000"}, {"SL", "10"}, {"SSKCS", "2520"}, {"YNSE", "11480"}});
}

// Every rate of both tables, each at an exact half cent that rounds up. The amounts are ones whose
// product taken in binary floating point lands just below the half and loses the cent: taxable
// income x (rate / 100), or the quick deduction taken off before rounding. A quarter is exact in
// binary, so at 25 % only the quick deduction (annual) or a hundredth taken before the rate
// (monthly) goes wrong. The 20 % amounts need a third decimal: with whole cents a fifth never
// ends in half a cent.
TEST(CalcItemsTest, EveryRateOfBothTablesRoundsTheExactHalfCentUp) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    const struct {
        CalcItemKind kind;  // wages: the annual table; annual bonus: the monthly one, on a twelfth
        const char* income;
        const char* rate;
        const char* quick;
        const char* tax;
    } cases[] = {
        {CalcItemKind::Wage, "5148.50", "3", "0", "154.46"},
        {CalcItemKind::Wage, "65537.65", "10", "2520", "4033.77"},
        {CalcItemKind::Wage, "166286.425", "20", "16920", "16337.29"},
        {CalcItemKind::Wage, "317143.10", "25", "31920", "47365.78"},
        {CalcItemKind::Wage, "454287.75", "30", "52920", "83366.33"},
        {CalcItemKind::Wage, "702857.70", "35", "85920", "160080.20"},
        {CalcItemKind::Wage, "1108575.90", "45", "181920", "316939.16"},
        {CalcItemKind::QNJ, "5148.50", "3", "0", "154.46"},
        {CalcItemKind::QNJ, "65537.65", "10", "210", "6343.77"},
        {CalcItemKind::QNJ, "166286.425", "20", "1410", "31847.29"},
        {CalcItemKind::QNJ, "409600.42", "25", "2660", "99740.11"},
        {CalcItemKind::QNJ, "454287.75", "30", "4410", "131876.33"},
        {CalcItemKind::QNJ, "702857.70", "35", "7160", "238840.20"},
        {CalcItemKind::QNJ, "1165717.90", "45", "15160", "509413.06"},
    };
    // Wage at 10 %: 65,537.65 gives 6,553.765, less 2,520 is 4,033.765, rounded up to 4,033.77.
    // The bonus looks up its rate by a twelfth, about 5,461.47, but taxes the whole amount and
    // takes the quick deduction once: 6,553.765 - 210 = 6,343.765, rounded up to 6,343.77. When an
    // amount is changed, the exact result must still end in half a cent, or the case no longer
    // tests the rounding.
    for (const auto& c : cases) {
        auto row = NewRow(c.kind, {}, payee.get());
        // The trace text uses the row's class name, so it has to come after the row is made.
        SCOPED_TRACE(std::string(row->ClassName()) + " at " + c.rate + " %");
        row->SetSRE(Money(c.income));
        // The wage's basic deduction stays 0, as loaded: the income is the taxable income.
        ExpectCalc(row.get(), c.kind == CalcItemKind::Wage ? "JCFY=0;" : "", 0,
                   {{"SL", c.rate}, {"SSKCS", c.quick}, {"YNSE", c.tax}, {"YINGKJSE", c.tax}});
        // Taxable income keeps its third decimal: 166,286.425 must come back unrounded, because 20
        // % of it has to be exactly 33,257.285 for the half cent to arise.
        EXPECT_EQ(row->GetYNSSDE(), Money(c.income));
    }
}

TEST(CalcItemsTest, LabourSubItemsDecideDeductionRateAndReliefCheck) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    const struct {
        const char* name;
        const char* sdzm;
        Values input;
        std::int32_t result;
        Values expected;
    } cases[] = {
        {"general labour: the formula's 20 %, tax from SL on the taxable income", "0401",
         {{"SRE", "10000"}, {"FY", "2000"}, {"JCFY", "5000"}},
         0,
         {{"JCFY", "0"}, {"YNSSDE", "8000"}, {"SL", "20"}, {"SSKCS", "0"}, {"YNSE", "1600"}}},
        {"other one-off labour in the 30 % bracket", "0499",
         {{"SRE", "50000"}, {"FY", "10000"}},
         0,
         {{"YNSSDE", "40000"}, {"SL", "30"}, {"SSKCS", "2000"}, {"YNSE", "10000"}}},
        {"one-off labour fails the relief check", "0401",
         {{"SRE", "1000"}, {"FY", "800"}, {"JMSE", "100"}},
         -1,
         {{"YNSE", "40"}, {"YINGKJSE", "0"}}},
        {"insurance commission: cumulative deduction and annual table", "0402",
         {{"SRE", "20000"}, {"FY", "4000"}},
         0,
         {{"JCFY", "5000"}, {"YNSSDE", "11000"}, {"SL", "3"}, {"YNSE", "330"}}},
        {"continuous labour lets relief above the tax pass", "0489",
         {{"SRE", "6000"}, {"JMSE", "100"}},
         0,
         {{"JCFY", "5000"}, {"YNSE", "30"}, {"YINGKJSE", "0"}}},
    };
    // One-off: 8,000 at 20 % is 1,600, and 40,000 at 30 % less 2,000 is 10,000. Continuous: 20,000
    // - 4,000 - 5,000 = 11,000 at 3 % is 330. The relief cases differ in the same way: 0401 has a
    // tax of 40 against 100 of relief and fails, while 0489 has 30 against 100 and passes with 0
    // to withhold.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case table is const, so the input is copied before the sub-item is added. SDZM
        // decides which set of rules applies: the same class drops the loaded basic deduction for
        // 0401 and fills in 5,000 for 0402.
        Values input = c.input;
        input.emplace_back("SDZM", c.sdzm);
        auto row = NewRow(CalcItemKind::Labor, input, payee.get());
        ExpectCalc(row.get(), "", c.result, c.expected);
    }

    // "JCFY=0" keeps the deduction the manager loaded for continuous labour.
    auto kept = NewRow(CalcItemKind::Labor, {{"SDZM", "0403"}, {"SRE", "20000"}, {"JCFY", "10000"}}, payee.get(),
                       "201903");
    // Taxable income is 20,000 less the held 10,000. The deduction has to come from the loaded row
    // here, as the parameter keeps the class from working it out anew.
    ExpectCalc(kept.get(), "JCFY=0;", 0, {{"JCFY", "10000"}, {"YNSSDE", "10000"}});
}

// Annual bonus, annuity, early retirement, equity incentives, the two monthly-rate items, the
// pension and internal retirement: relief above the tax leaves a negative tax to withhold.
TEST(CalcItemsTest, UnclampedClassesStoreNegativeTaxToWithholdBeforeFailing) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    const struct {
        CalcItemKind kind;
        Values input;
        const char* ynse;
    } cases[] = {
        {CalcItemKind::QNJ, {{"SRE", "10000"}}, "300"},
        {CalcItemKind::NJLQ, {{"YNSSDE", "10000"}, {"FTYFS", "12"}}, "300"},
        {CalcItemKind::TQTX, {{"SRE", "10000"}, {"YNSSDE", "10000"}, {"FTYFS", "1"}}, "300"},
        {CalcItemKind::GQJL, {{"SRE", "10000"}}, "300"},
        {CalcItemKind::YQFZRSR, {{"SRE", "10000"}}, "300"},
        {CalcItemKind::DWDJXZGSF, {{"SRE", "10000"}}, "300"},
        {CalcItemKind::SSDYXSYYLJ, {{"SRE", "3000"}}, "300"},
        {CalcItemKind::NTBC, {{"SRE", "15000"}, {"FTYFS", "10"}}, "300"},
    };
    // The inputs are chosen so that the tax is 300 in every class, for instance 3,000 at 10 % for
    // the pension, or 15,000 less the 5,000 basic deduction at 3 % for internal retirement. Relief
    // of 500 then leaves -200 in YINGKJSE, where the royalty class stores 0. Taking off the 50
    // already withheld would give -250, but YBTSE is floored at 0 here too.
    for (const auto& c : cases) {
        auto row = NewRow(c.kind, c.input, payee.get());
        SCOPED_TRACE(row->ClassName());
        row->SetJMSE(Currency::fromInt(500));
        row->SetYKJSE(Currency::fromInt(50));
        ExpectCalc(row.get(), "", -1, {{"YNSE", c.ynse}, {"YINGKJSE", "-200"}, {"YBTSE", "0"}});
        EXPECT_NE(ErrorText(row.get()).find("应纳税额不能小于减免税额"), std::string::npos) << ErrorText(row.get());
    }
}

TEST(CalcItemsTest, MonthlyRateItemsTakeTheRateOfATwelfth) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    // A twelfth of 36,000.00 is 3,000.00, the top of the first monthly bracket; a twelfth of
    // 36,000.12 is 3,000.01, so the whole bonus is taxed at 10 %: 3,600.012 - 210 = 3,390.01 after
    // rounding. With the shortfall, 38,000 - 1,000 JCFY - 1,000 KCXMHJ leaves 36,000, and the ZXKC
    // of 700 is not added to KCXMHJ. For 120,000 the twelfth is 10,000 and the tax 12,000 - 210 =
    // 11,790.
    RunCases(
        {
            {"bonus: a twelfth of 36,000.00 is in the first bracket", CalcItemKind::QNJ,
             {{"SRE", "36000"}},
             0,
             {{"YNSSDE", "36000"}, {"SL", "3"}, {"SSKCS", "0"}, {"YNSE", "1080"}, {"YINGKJSE", "1080"}}},
            {"bonus: a twelfth of 36,000.12 is in the second", CalcItemKind::QNJ,
             {{"SRE", "36000.12"}},
             0,
             {{"SL", "10"}, {"SSKCS", "210"}, {"YNSE", "3390.01"}}},
            {"bonus: the wage's shortfall is the deduction, the manager's KCXMHJ is kept", CalcItemKind::QNJ,
             {{"SRE", "38000"}, {"YGZXJSDYJCFYECE", "1000"}, {"KCXMHJ", "1000"}, {"ZXKC", "700"}},
             0,
             {{"JCFY", "1000"}, {"KCXMHJ", "1000"}, {"YNSSDE", "36000"}, {"YNSE", "1080"}}},
            {"heads of central enterprises", CalcItemKind::YQFZRSR,
             {{"SRE", "120000"}, {"JCFY", "5000"}},
             0,
             {{"JCFY", "0"}, {"YNSSDE", "120000"}, {"SL", "10"}, {"SSKCS", "210"}, {"YNSE", "11790"}}},
            {"housing sold below cost", CalcItemKind::DWDJXZGSF,
             {{"SRE", "30000"}, {"MSSR", "6000"}},
             0,
             {{"YNSSDE", "24000"}, {"SL", "3"}, {"YNSE", "720"}}},
        },
        payee.get());
}

TEST(CalcItemsTest, AnnuityRateFollowsHowItIsReceived) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    // The annuity taxes the loaded YNSSDE; the SRE of 9,999 has no part in the tax. FTYFS picks
    // the method. Monthly: 5,000 at 10 % less 210 is 290. Quarterly: 9,000.03 / 3 = 3,000.01,
    // whose tax of 90.001 is taken three times, 270.003, and rounds to 270. Yearly: 100,000 at 10
    // % less 2,520 is 7,480.
    RunCases(
        {
            {"monthly: the monthly table on the whole amount", CalcItemKind::NJLQ,
             {{"SRE", "9999"}, {"YNSSDE", "5000"}, {"FTYFS", "1"}},
             0,
             {{"JCFY", "0"}, {"YNSSDE", "5000"}, {"SL", "10"}, {"SSKCS", "210"}, {"YNSE", "290"}}},
            {"quarterly: three months of a third, each rounded", CalcItemKind::NJLQ,
             {{"SRE", "9999"}, {"YNSSDE", "9000.03"}, {"FTYFS", "3"}},
             0,
             {{"SL", "10"}, {"SSKCS", "210"}, {"YNSE", "270"}}},
            // 90.00165 a month keeps its eight places: three of it are 270.00495, not 270.0051.
            {"quarterly: each month's tax is rounded to eight places before the three are added",
             CalcItemKind::NJLQ,
             {{"SRE", "9999"}, {"YNSSDE", "9000.0495"}, {"FTYFS", "3"}},
             0,
             {{"YNSE", "270"}}},
            // The quarter's tax is 270.025 exactly, but a month rounded to eight places is
            // 90.00833333, and three of it 270.02499999.
            {"quarterly: the eighth place decides the cent", CalcItemKind::NJLQ,
             {{"SRE", "9999"}, {"YNSSDE", "9000.25"}, {"FTYFS", "3"}},
             0,
             {{"YNSE", "270.02"}}},
            {"yearly: the annual table", CalcItemKind::NJLQ,
             {{"SRE", "120000"}, {"YNSSDE", "100000"}, {"FTYFS", "12"}},
             0,
             {{"SL", "10"}, {"SSKCS", "2520"}, {"YNSE", "7480"}}},
            {"no receiving mode", CalcItemKind::NJLQ,
             {{"SRE", "9999"}, {"YNSSDE", "5000"}, {"FTYFS", "0"}},
             -1,
             {{"YNSE", "0"}}},
        },
        payee.get());
    // FTYFS is not set at all here and ends like the explicit 0 above: without a receiving mode
    // there is no table to take a rate from, so the calculation fails with this message instead of
    // assuming a mode.
    auto row = NewRow(CalcItemKind::NJLQ, {{"YNSSDE", "5000"}}, payee.get());
    EXPECT_EQ(row->CalcTax(""), -1);
    EXPECT_EQ(ErrorText(row.get()), "税款计算-税率判断异常。");
}

TEST(CalcItemsTest, EarlyRetirementTaxesTheYearlyShare) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    // The tax works on the loaded YNSSDE. Two years: half of 80,000 is 40,000, its tax is 4,000 -
    // 2,520 = 1,480, and twice that is 2,960. KCXMHJ is 120,000 + 1,000, so JCFY is part of it and
    // FY is not. Three years: a third of 100,000 is below 36,000, so 3 % applies, although the
    // whole amount would be in the 10 % bracket. Zero years succeed with no tax, whereas the
    // annuity fails on a FTYFS of 0.
    RunCases(
        {
            {"two years: the rate of half, the tax of both", CalcItemKind::TQTX,
             {{"SRE", "200000"}, {"JCFY", "120000"}, {"YNSSDE", "80000"}, {"FTYFS", "2"}, {"ZXKC", "1000"},
              {"FY", "5000"}},
             0,
             {{"KCXMHJ", "121000"}, {"YNSSDE", "80000"}, {"SL", "10"}, {"SSKCS", "2520"}, {"YNSE", "2960"},
              {"JCFY", "120000"}}},
            {"three years: a third in four places only picks the rate", CalcItemKind::TQTX,
             {{"SRE", "100000"}, {"YNSSDE", "100000"}, {"FTYFS", "3"}},
             0,
             {{"YNSSDE", "100000"}, {"SL", "3"}, {"YNSE", "3000"}}},
            {"no years: no tax", CalcItemKind::TQTX,
             {{"SRE", "100000"}, {"YNSSDE", "100000"}, {"FTYFS", "0"}},
             0,
             {{"YNSE", "0"}, {"YINGKJSE", "0"}, {"YBTSE", "0"}}},
        },
        payee.get());
}

TEST(CalcItemsTest, EquityIncentiveAddsTheYearsEarlierIncome) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    // First case: 30,000 + 20,000 - 1,000 = 49,000, and 4,900 - 2,520 = 2,380; the loaded KCXMHJ
    // is used as it stands. In the second the tax-free 6,000 is more than this month's income of
    // 1,000 but equals the year's 1,000 + 5,000, so the income check has to compare with the
    // total.
    RunCases(
        {
            {"earlier income joins, FY and JCFY stay out", CalcItemKind::GQJL,
             {{"SRE", "30000"}, {"LJSRE", "20000"}, {"KCXMHJ", "1000"}, {"FY", "3000"}, {"JCFY", "5000"}},
             0,
             {{"YNSSDE", "49000"}, {"JCFY", "5000"}, {"SL", "10"}, {"SSKCS", "2520"}, {"YNSE", "2380"}}},
            {"tax-free income up to the year's total passes", CalcItemKind::GQJL,
             {{"SRE", "1000"}, {"LJSRE", "5000"}, {"MSSR", "6000"}},
             0,
             {{"YNSSDE", "0"}, {"YNSE", "0"}}},
        },
        payee.get());
}

TEST(CalcItemsTest, InternalRetirementTakesOffTheTaxOfTheWageAlone) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    // JCFY is the month's deduction: the plain monthly value reads 0 in this environment.
    auto row = NewRow(CalcItemKind::NTBC, {{"SRE", "100000"}, {"DYGZ", "8000"}, {"FTYFS", "10"}, {"FY", "999"}},
                      payee.get());
    // The rate comes from one month's share: 100,000 / 10 + 8,000 - 5,000 = 13,000, which gives 20
    // % and 1,410. The tax is taken on the whole: (100,000 + 8,000 - 5,000) x 20 % - 1,410 =
    // 19,190. The tax on the wage alone, 3,000 x 3 % = 90, then comes off, leaving 19,100. The FY
    // of 999 is not deducted.
    ExpectCalc(row.get(), "", 0,
               {{"JCFY", "5000"}, {"SL", "20"}, {"SSKCS", "1410"}, {"YNSE", "19100"}, {"YINGKJSE", "19100"}});
    // The cast is valid because the row was made with the NTBC kind. The rate and quick deduction
    // of the wage alone are read through the class itself.
    auto* ntbc = static_cast<TYKYJCalcItemNTBC*>(row.get());
    EXPECT_EQ(ntbc->DYGZSL(), Currency::fromInt(3));
    EXPECT_EQ(ntbc->DYGZSSKCS(), Currency());

    // Without a wage the month's share falls below the deduction: the lowest rate applies.
    auto noWage = NewRow(CalcItemKind::NTBC, {{"SRE", "10000"}, {"FTYFS", "3"}}, payee.get());
    // A third of 10,000 is 3,333.33, below the basic deduction of 5,000, so the share is negative
    // and the table has no bracket for it. The tax itself is still (10,000 - 5,000) x 3 % = 150.
    ExpectCalc(noWage.get(), "", 0, {{"SL", "3"}, {"YNSE", "150"}});

    // No months to retirement: a failure without a message.
    auto none = NewRow(CalcItemKind::NTBC, {{"SRE", "10000"}, {"FTYFS", "0"}}, payee.get());
    // The answer is the sole sign of this failure. A caller that looks just for an error text
    // would take the row for calculated.
    EXPECT_EQ(none->CalcTax(""), -1);
    EXPECT_EQ(ErrorText(none.get()), "");
}

TEST(CalcItemsTest, RecalculationStartsFromTheInputs) {
    QWT_REQUIRE_TESTENV();
    CalcEnv env;
    auto payee = AddPayee("P001");
    auto row = NewRow(CalcItemKind::Royalty, {{"SRE", "10000"}, {"FY", "2000"}, {"MSSR", "2400"}}, payee.get());
    ASSERT_EQ(row->CalcTax("A=1;"), 0);
    // The second run must give the same 1,120 as the first, so stored results such as YNSSDE and
    // YNSE may not feed into the next calculation. The parameter text is replaced by the latest
    // one and not appended to.
    ASSERT_EQ(row->CalcTax("A=2;"), 0);
    EXPECT_EQ(AmountOf(row.get(), "YNSE"), Currency::fromInt(1120));
    EXPECT_EQ(static_cast<TYKYJCalcItemBase*>(row.get())->CalcParams(), "A=2;");

    // The own formulas do not keep the parameter text.
    auto bonus = NewRow(CalcItemKind::QNJ, {{"SRE", "36000"}}, payee.get());
    // The calculation succeeds as usual with the unknown key A, but CalcParams stays empty for
    // this class, so the text cannot be read back from the row afterwards.
    ASSERT_EQ(bonus->CalcTax("A=1;"), 0);
    EXPECT_EQ(static_cast<TYKYJCalcItemBase*>(bonus.get())->CalcParams(), "");
}

}  // namespace
}  // namespace qwt::wagetax::test
