// The tax-formula dictionary: the built-in rate tables, the formula file (dated brackets before
// undated ones, bracket choice, parameters, errors) and the cumulative basic deduction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "codedict/factories.h"
#include "codedict/jsgs.h"
#include "codedict/tests/dict_env.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/securitysettings.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/folderwatch.h"
#include "kernel/tests/support/log_tail.h"
#include "kernel/tests/support/test_host.h"
#include "platform/hostsvc/base/tbasefuncs.h"

namespace qwt {
namespace {

using test::DictEnv;

using test::money;

// Items: 0401 three dated brackets on a taxable amount (its undated brackets come first in the
// file and must be ignored); 0500 undated only; 0600 two validity periods; 0999 a rate formula
// and user parameters; 0901 no brackets; 0902 a bracket that starts above small amounts;
// 0904 a broken tax formula; 0905 a broken selection; 0906 a division by zero.
constexpr const char* kFormulas = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <individual_income_tax>
    <id>1</id><sdxm>一般劳务报酬所得</sdxm><sdxm_bm>0401</sdxm_bm><sf_hs>0</sf_hs><qzd>800</qzd>
    <case>max(0-max(qzd-jsje,0-jsje*0.8),0)</case>
    <formulas>
      <design_formulas><low>0</low><max>max</max><jsgs>jsje*0.99</jsgs><jsgs_sl>0.99</jsgs_sl><jsgs_sskcs>0</jsgs_sskcs></design_formulas>
    </formulas>
    <formulas_v2 qsrq="20190101" zzrq="99991231">
      <design_formulas><low>0</low><max>20000</max><jsgs>max(0-max(qzd-jsje,0-jsje*0.8),0)*0.2</jsgs><jsgs_kce>qzd</jsgs_kce><jsgs_sl>0.2</jsgs_sl><jsgs_sskcs>0</jsgs_sskcs></design_formulas>
      <design_formulas><low>20000</low><max>50000</max><jsgs>max(0-max(qzd-jsje,0-jsje*0.8),0)*0.3-2000</jsgs><jsgs_sl>0.3</jsgs_sl><jsgs_sskcs>2000</jsgs_sskcs></design_formulas>
      <design_formulas><low>50000</low><max>MAX</max><jsgs>max(0-max(qzd-jsje,0-jsje*0.8),0)*0.4-7000</jsgs><jsgs_sl>0.4</jsgs_sl><jsgs_sskcs>7000</jsgs_sskcs></design_formulas>
    </formulas_v2>
  </individual_income_tax>
  <individual_income_tax>
    <id>2</id><sdxm>稿酬所得</sdxm><sdxm_bm>0500</sdxm_bm><qzd>0</qzd><case>jsje</case>
    <formulas>
      <design_formulas><low>0</low><max>max</max><jsgs>jsje*0.8*0.14</jsgs><jsgs_sl>0.14</jsgs_sl><jsgs_sskcs>0</jsgs_sskcs></design_formulas>
    </formulas>
  </individual_income_tax>
  <individual_income_tax>
    <id>3</id><sdxm>特许权使用费所得</sdxm><sdxm_bm>0600</sdxm_bm><qzd>0</qzd><case>jsje</case>
    <formulas_v2 qsrq="20180101" zzrq="20181231">
      <design_formulas><low>0</low><max>max</max><jsgs>jsje*0.2</jsgs><jsgs_sl>0.2</jsgs_sl><jsgs_sskcs>0</jsgs_sskcs></design_formulas>
      <design_formulas><low>0</low><max>max</max><jsgs>jsje*0.03</jsgs><jsgs_sl>3</jsgs_sl><jsgs_sskcs>0</jsgs_sskcs></design_formulas>
    </formulas_v2>
    <formulas_v2 qsrq="20190101" zzrq="99991231">
      <design_formulas><low>0</low><max>max</max><jsgs>jsje*0.1</jsgs><jsgs_sl>0.1</jsgs_sl><jsgs_sskcs>0</jsgs_sskcs></design_formulas>
    </formulas_v2>
  </individual_income_tax>
  <individual_income_tax>
    <id>4</id><sdxm>其他财产转让所得</sdxm><sdxm_bm>0999</sdxm_bm><qzd>0</qzd><case>jsje-kcx</case>
    <formulas_v2 qsrq="20190101" zzrq="99991231">
      <design_formulas><low>0</low><max>max</max><jsgs>(jsje-kcx)*0.2-kc</jsgs><jsgs_sl>(jsje&gt;10000):0.2</jsgs_sl><jsgs_sskcs>jsje*0</jsgs_sskcs></design_formulas>
    </formulas_v2>
  </individual_income_tax>
  <individual_income_tax><id>5</id><sdxm_bm>0901</sdxm_bm><case>jsje</case></individual_income_tax>
  <individual_income_tax>
    <id>6</id><sdxm_bm>0902</sdxm_bm><case>jsje</case>
    <formulas><design_formulas><low>100</low><max>max</max><jsgs>jsje</jsgs><jsgs_sl>0.2</jsgs_sl><jsgs_sskcs>0</jsgs_sskcs></design_formulas></formulas>
  </individual_income_tax>
  <individual_income_tax>
    <id>7</id><sdxm_bm>0904</sdxm_bm><case>jsje</case>
    <formulas><design_formulas><low>0</low><max>max</max><jsgs>(jsje*0.2</jsgs><jsgs_sl>0.2</jsgs_sl><jsgs_sskcs>5</jsgs_sskcs></design_formulas></formulas>
  </individual_income_tax>
  <individual_income_tax>
    <id>8</id><sdxm_bm>0905</sdxm_bm><case>(jsje+1</case>
    <formulas><design_formulas><low>0</low><max>max</max><jsgs>jsje</jsgs><jsgs_sl>0.2</jsgs_sl><jsgs_sskcs>0</jsgs_sskcs></design_formulas></formulas>
  </individual_income_tax>
  <individual_income_tax>
    <id>9</id><sdxm_bm>0906</sdxm_bm><qzd>0</qzd><case>jsje</case>
    <formulas><design_formulas><low>0</low><max>max</max><jsgs>jsje/(qzd-qzd)</jsgs><jsgs_sl>0.2</jsgs_sl><jsgs_sskcs>0</jsgs_sskcs></design_formulas></formulas>
  </individual_income_tax>
  <other_element/>
</root>
)";

// Stands in for the services the dictionary consults, with fixed answers, so every expected amount
// below can be worked out by hand. A flat 5000 for each month, for example, makes three counted
// months come to 15000 in the cumulative deduction tests.
TJSGSNeighbours testNeighbours() {
    TJSGSNeighbours n;
    n.incomeMonth = [] { return std::string("202003"); };
    // Codes starting with 01, and 0903, answer false here. That is what sends item 0101 to the
    // monthly rate table in the wage test, while codes such as 0401 go to the formulas.
    n.isNonWageItem = [](const std::string& code) { return !startsText(code, "01") && code != "0903"; };
    n.restrictedShareItem = [] { return std::string("0903"); };
    // Only hire kinds 01 and 99 count as first hires. The cumulative deduction cases rely on this:
    // 02 must be treated as an ordinary start.
    n.isFirstHire = [](const std::string& s) { return s == "01" || s == "99"; };
    n.monthlyBasicDeduction = [](const std::string&) { return Currency::fromInt(5000); };
    n.baseFuncs = [] { return ComPtr<IBaseFuncs>(DictEnv::get().baseFuncs()); };
    return n;
}

// Each test gets its own dictionary with no formulas in it. Loading is a separate step, because
// some tests need the state before any file was read.
class Jsgs : public ::testing::Test {
protected:
    void SetUp() override {
        DictEnv::get();
        dict = makeCom<TJSGSCodeDict>(testNeighbours());
    }
    // A failed assertion here leaves only this helper, not the calling test. The test is marked as
    // failed but still runs on with whatever items the dictionary holds.
    void load() { ASSERT_EQ(dict->LoadFormulaText(kFormulas), 0); }
    // Asks the dictionary for its recorded error, so it has to be called right after the call
    // under test, before another failure replaces the record.
    std::int32_t errorCode() {
        ComPtr<IErrorInfo> e;
        dict->GetErrorInfo(e);
        return e->GetErrorCode();
    }
    std::string errorMsg() {
        ComPtr<IErrorInfo> e;
        dict->GetErrorInfo(e);
        std::string s;
        e->GetErrorMsg(s);
        return s;
    }
    // Everything one calculation hands back. The amounts are kept even when rc is -1, since
    // several tests check what a failed call leaves in them.
    struct Result {
        std::int32_t rc;
        Currency tax, rate, quick;
    };
    // The defaults describe the common case: March 2020, no user parameters, kind "1". Tests name
    // only what they vary.
    Result calc(const std::string& item, const char* amount, const std::string& month = "202003",
                const std::string& params = {}, const std::string& kind = "1") {
        // Value-initialised, so an amount that differs from the default after a failure was
        // written by the call itself.
        Result r{};
        // The amount sits between the output parameters: tax comes before it, rate and quick
        // deduction after it. Swapping arguments of the same type here would still compile.
        r.rc = dict->GetSeSlSskcs(item, r.tax, money(amount), r.rate, r.quick, month, kind, params);
        return r;
    }
    ComPtr<TJSGSCodeDict> dict;
};

TEST_F(Jsgs, CaptionAndTypeId) {
    std::string name, key;
    dict->GetDictName(name);
    dict->GetDictKey(key);
    EXPECT_EQ(name, "计算公式");
    EXPECT_EQ(key, "1002");
}

// A bracket includes its upper bound: 36000 is still taxed at 3, and 36000.01 moves to 10 with
// 2520 off. Zero and negative amounts fall into the first bracket.
TEST_F(Jsgs, AnnualTableBracketsExcludeTheirLowerBound) {
    struct Case {
        std::int32_t kind;
        double x;
        int rate;
        int quick;
    };
    // The kind decides what the amount is measured against. For kind 3 the first limit is 36000;
    // for kind 1 it is 1080, which is 36000 at 3 percent. Kind 4 has no brackets, yet the call
    // still succeeds and gives 0 and 0.
    for (Case c : {Case{3, 36000, 3, 0}, Case{3, 36000.01, 10, 2520}, Case{3, 0, 3, 0}, Case{3, -50, 3, 0},
                   Case{3, 144000, 10, 2520}, Case{3, 960000.01, 45, 181920}, Case{2, 800000, 45, 181920},
                   Case{1, 1080, 3, 0}, Case{1, 1080.5, 10, 2520}, Case{4, 5000, 0, 0}}) {
        Currency rate, quick;
        EXPECT_TRUE(dict->GetYearTaxRate(c.kind, "201901", c.x, rate, quick));
        // The table gives rates as whole percents, 3 or 10, whereas GetSeSlSskcs reports fractions
        // such as 0.1.
        EXPECT_EQ(rate, Currency::fromInt(c.rate)) << c.kind << " " << c.x;
        EXPECT_EQ(quick, Currency::fromInt(c.quick)) << c.kind << " " << c.x;
    }
}

TEST_F(Jsgs, AnnualTableRefusesMonthsBeforeOctober2017) {
    // Both start at 9 so that the zeros checked below prove the refusal resets the outputs.
    // Starting from zero, an untouched output would pass unnoticed.
    Currency rate = Currency::fromInt(9), quick = Currency::fromInt(9);
    EXPECT_FALSE(dict->GetYearTaxRate(3, "201709", 5000, rate, quick));
    EXPECT_TRUE(rate.isZero());
    EXPECT_TRUE(quick.isZero());
    EXPECT_EQ(errorCode(), 1);
    EXPECT_EQ(errorMsg(), "所得月份低于【201709】时不适用年度税率表。");
}

// The same 3000 falls into different brackets on either side of the change: in 201709 it is above
// the 1500 limit and gives 10 less 105, in 201710 it is exactly the new first limit and stays at
// 3.
TEST_F(Jsgs, MonthlyTableDependsOnTheMonth) {
    struct Case {
        const char* month;
        std::int32_t kind;
        double x;
        int rate;
        int quick;
    };
    // The limit for kind 2 is the kind 3 limit less its tax: 1500 less 3 percent (45) is 1455, so
    // 1455.01 is already in the second bracket. Kind 0 has no table and gives zeros.
    for (Case c : {Case{"201709", 3, 3000, 10, 105}, Case{"201710", 3, 3000, 3, 0}, Case{"201709", 3, 1500, 3, 0},
                   Case{"201709", 2, 1455.01, 10, 105}, Case{"201801", 3, 80000.01, 45, 15160},
                   Case{"201801", 1, -1, 3, 0}, Case{"201801", 0, 100, 0, 0}}) {
        Currency rate, quick;
        dict->GetMonthTaxRate(c.kind, c.month, c.x, rate, quick);
        EXPECT_EQ(rate, Currency::fromInt(c.rate)) << c.month << " " << c.x;
        EXPECT_EQ(quick, Currency::fromInt(c.quick)) << c.month << " " << c.x;
    }
    // These two months pin the switch between the old and the new table, the same one the wage
    // calculation below depends on.
    EXPECT_FALSE(dict->IsNewRatePeriod("201709"));
    EXPECT_TRUE(dict->IsNewRatePeriod("201710"));
}

TEST_F(Jsgs, WagesFollowTheMonthlyTableWithoutAnyFormula) {
    // No formula file is loaded, so success here can only come from the built-in table: 5000 * 0.1
    // = 500, less 210, is 290.
    auto r = calc("0101", "5000", "201710");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.rate, money("0.1"));
    EXPECT_EQ(r.quick, Currency::fromInt(210));
    EXPECT_EQ(r.tax, Currency::fromInt(290));
    // The product is rounded to cents before the quick deduction goes off.
    r = calc("0101", "3333.335", "201710");
    EXPECT_EQ(r.tax, money("123.33"));  // 333.3335 -> 333.33, less 210
    // Before October 2017 wages go to the formulas, and there are none loaded.
    r = calc("0101", "5000", "201709");
    EXPECT_EQ(r.rc, -1);
    // The code for having no formulas at all, distinct from the one for an item that is missing
    // from a loaded file.
    EXPECT_EQ(errorCode(), 2000008);
}

TEST_F(Jsgs, DatedBracketsTakePrecedenceOverUndatedOnes) {
    load();
    // Points into the dictionary's own list, as the reference to the second item does further
    // down. Both must be read before the list is loaded again.
    const TTaxType* item = nullptr;
    for (const auto& t : dict->items())
        if (t.sdxm_bm == "0401") item = &t;
    ASSERT_NE(item, nullptr);
    // Three, not four: the undated bracket, though first in the file, is dropped once dated ones
    // exist. Had it been kept, its jsje*0.99 would match every amount.
    EXPECT_EQ(item->formulaCount, 3);
    EXPECT_EQ(item->formulas[0].qsrq, "20190101");
    EXPECT_EQ(item->formulas[0].zzrq, "99991231");
    // The flags tell texts that need evaluating from plain numbers: the selection text and "qzd"
    // are formulas, while the rate "0.2" is a number that can be used directly.
    EXPECT_TRUE(item->caseIsFormula);
    EXPECT_TRUE(item->formulas[0].kceIsFormula);
    EXPECT_FALSE(item->formulas[0].slIsFormula);
    // An item with undated brackets only keeps them, valid for all time.
    const auto& royalty = dict->items()[1];
    ASSERT_EQ(royalty.formulas.size(), 1u);
    // The widest possible bounds for month texts, so an undated bracket passes the same date check
    // as a dated one and needs no special case.
    EXPECT_EQ(royalty.formulas[0].qsrq, "00000000");
    EXPECT_EQ(royalty.formulas[0].zzrq, "99999999");
    // One entry per tax item element. The item without brackets counts, the unrelated element at
    // the end of the file does not.
    EXPECT_EQ(dict->items().size(), 9u);

    // A file cut off in the middle loads nothing and keeps the items it had.
    const std::string text = kFormulas;
    // Four complete items stand before the cut, but none of them may replace the current list: a
    // load takes effect as a whole or not at all.
    EXPECT_EQ(dict->LoadFormulaText(text.substr(0, text.find("<id>5</id>"))), -1);
    EXPECT_EQ(errorCode(), 1000001);
    EXPECT_EQ(dict->items().size(), 9u);
}

// The bracket is chosen by the value of the item's selection formula, not by the raw amount. For
// 25000 under 0401 that value is max(0-max(800-25000,0-20000),0) = 20000, the upper bound of the
// first bracket, which still belongs to it: 20000 * 0.2 = 4000.
TEST_F(Jsgs, BracketChoiceByAmountAndMonth) {
    load();
    struct Case {
        const char* item;
        const char* amount;
        const char* month;
        const char* tax;
        const char* rate;
        const char* quick;
    };
    // For 0600 in 201806 two brackets cover the same range, with 0.2 and 0.03; the expected 200
    // shows that the first in file order wins. In 201906 only the second validity period applies,
    // which gives 100.
    for (Case c : {Case{"0401", "3000", "202003", "440", "0.2", "0"},
                   Case{"0401", "25000", "202003", "4000", "0.2", "0"},  // 20000 exactly: first bracket
                   Case{"0401", "30000", "202003", "5200", "0.3", "2000"},
                   Case{"0401", "100000", "202003", "25000", "0.4", "7000"},
                   Case{"0500", "0", "202003", "0", "0.14", "0"},  // 0 is taken as 0.001 for the choice
                   Case{"0500", "1000", "201501", "112", "0.14", "0"},
                   Case{"0600", "1000", "201806", "200", "0.2", "0"},
                   Case{"0600", "1000", "201906", "100", "0.1", "0"}}) {
        auto r = calc(c.item, c.amount, c.month);
        EXPECT_EQ(r.rc, 0) << c.item << " " << c.amount << " " << errorMsg();
        EXPECT_EQ(r.tax, money(c.tax)) << c.item << " " << c.amount;
        EXPECT_EQ(r.rate, money(c.rate)) << c.item << " " << c.amount;
        EXPECT_EQ(r.quick, money(c.quick)) << c.item << " " << c.amount;
    }
}

TEST_F(Jsgs, UserParametersReplaceTheirNamesLongestFirst) {
    load();
    // Each entry is a name, a comma, a value and a closing slash; blanks around name and value are
    // dropped. Since "kc" is the start of "kcx", replacing it first would turn "kcx" into "50x"
    // and ruin the formula.
    auto r = calc("0999", "20000", "202003", "kcx,1000/ kc , 50/");
    ASSERT_EQ(r.rc, 0) << errorMsg();
    EXPECT_EQ(r.tax, Currency::fromInt(3750));  // (20000-1000)*0.2-50
    EXPECT_EQ(r.rate, money("0.2"));
    ASSERT_EQ(dict->userParams().size(), 2u);
    EXPECT_EQ(dict->userParams()[0].name, "kcx");
    // A negative parameter value keeps its sign inside the formula: (20000+1000)*0.2.
    r = calc("0999", "20000", "202003", "kcx,-1000/kc,0/");
    ASSERT_EQ(r.rc, 0) << errorMsg();
    EXPECT_EQ(r.tax, Currency::fromInt(4200));
    // The rate formula is false below 10000.
    r = calc("0999", "5000", "202003", "kcx,0/kc,0/");
    // A rate of zero is a valid result, not a failure. The tax formula is evaluated separately
    // from the rate formula, so the call succeeds.
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.rate.isZero());
    // In turn: no closing slash, a last entry left open, a value that is no number, an empty name,
    // and no comma. One bad entry rejects the whole text, even when the entry before it is sound.
    for (const char* bad : {"kcx,1000", "kcx,1000/kc,50", "kcx,abc/", ",5/", "kcx/"}) {
        EXPECT_EQ(calc("0999", "20000", "202003", bad).rc, -1) << bad;
        EXPECT_EQ(errorCode(), 2000017) << bad;
        EXPECT_EQ(errorMsg(), "用户参数不合格式");
    }
}

// The formulas cut into tokens once serve every amount, but a formula is never taken for another:
// not for another item's text, not with other parameters, not after the file changed the text.
TEST_F(Jsgs, AFormulaCutOnceIsNeverReusedForAnotherTextOrOtherParameters) {
    // All calls in this test go to one dictionary, so anything kept from an earlier call is there
    // to be wrongly reused by a later one.
    load();
    // Two items, the same amount, different texts; each amount its own result.
    EXPECT_EQ(calc("0500", "10000").tax, money("1120"));   // 10000*0.8*0.14
    EXPECT_EQ(calc("0600", "10000").tax, money("1000"));   // 10000*0.1
    EXPECT_EQ(calc("0500", "20000").tax, money("2240"));
    EXPECT_EQ(calc("0401", "3000").tax, money("440"));     // (3000-800)*0.2
    EXPECT_EQ(calc("0401", "30000").tax, money("5200"));   // 30000*0.8*0.3-2000
    // The same text with parameters, then with others, then without: each with its own.
    EXPECT_EQ(calc("0999", "20000", "202003", "kcx,1000/kc,50/").tax, money("3750"));
    EXPECT_EQ(calc("0999", "20000", "202003", "kcx,2000/kc,0/").tax, money("3600"));
    // Returns to the first set of parameters after another was used. A result of 3600 here would
    // mean the formula of the previous call was still in force.
    EXPECT_EQ(calc("0999", "20000", "202003", "kcx,1000/kc,50/").tax, money("3750"));
    EXPECT_EQ(calc("0999", "20000").rc, -1);  // "kcx" left in the text: not a number
    // The file changes a text and the threshold: the new ones count.
    std::string changed = kFormulas;
    changed = replaceAll(changed, "<jsgs>jsje*0.8*0.14</jsgs>", "<jsgs>jsje*0.5</jsgs>");
    changed = replaceAll(changed, "<qzd>800</qzd>", "<qzd>1000</qzd>");
    ASSERT_EQ(dict->LoadFormulaText(changed), 0);
    // 10000 * 0.5. A formula kept from before the reload would still give 1120.
    EXPECT_EQ(calc("0500", "10000").tax, money("5000"));
    EXPECT_EQ(calc("0401", "3000").tax, money("400"));     // (3000-1000)*0.2
}

// What is kept per item and month (brackets, bounds, rates, compiled formulas) follows the month
// asked for, the user's parameters and every reload of the file, in any order of calls.
TEST_F(Jsgs, KeptBracketsFollowMonthsParametersAndReloads) {
    load();
    // Moves the border between the first two brackets of 0401 from 20000 to 10000. The lower
    // bracket's maximum and the upper one's minimum change together, so no gap or overlap arises.
    std::string changed = kFormulas;
    changed = replaceAll(changed, "<max>20000</max>", "<max>10000</max>");
    changed = replaceAll(changed, "<low>20000</low>", "<low>10000</low>");
    // The stated rate becomes 0.35 while the tax formula keeps 0.3. The step for 25000 then
    // expects a tax of 20000*0.3-1000 = 5000 beside a rate of 0.35, which shows that the rate is
    // read from its own field and not derived from the formula.
    changed = replaceAll(changed, "0.3-2000</jsgs><jsgs_sl>0.3</jsgs_sl><jsgs_sskcs>2000</jsgs_sskcs>",
                         "0.3-1000</jsgs><jsgs_sl>0.35</jsgs_sl><jsgs_sskcs>1000</jsgs_sskcs>");
    std::string withoutRoyalties = kFormulas;
    // Gives the item another code, so that 0600 disappears from the file. Brackets kept for 0600
    // from the earlier steps must not answer for it any more.
    withoutRoyalties = replaceAll(withoutRoyalties, "<sdxm_bm>0600</sdxm_bm>", "<sdxm_bm>0698</sdxm_bm>");
    struct Step {
        const char* reload;  // the file to load first, or none
        const char* item;
        const char* amount;
        const char* month;
        const char* params;
        std::int32_t rc;
        const char* tax;
        const char* rate;
        const char* quick;
    };
    // The steps build on each other and must run in this order: each one without a file uses the
    // last file loaded. The parameter kcx does not occur in the texts of 0401, so the steps with
    // it must equal those without. The entries point into the changed texts above, which must not
    // be altered after this.
    const Step steps[] = {
        {nullptr, "0600", "1000", "201806", "", 0, "200", "0.2", "0"},
        {nullptr, "0600", "1000", "201906", "", 0, "100", "0.1", "0"},
        {nullptr, "0600", "1000", "201806", "", 0, "200", "0.2", "0"},
        {nullptr, "0401", "25000", "202003", "", 0, "4000", "0.2", "0"},
        {nullptr, "0401", "25000", "202003", "kcx,1/", 0, "4000", "0.2", "0"},
        {nullptr, "0401", "25000", "201812", "", -1, "0", "1", "0"},  // no bracket valid yet
        {changed.c_str(), "0401", "25000", "202003", "", 0, "5000", "0.35", "1000"},
        {nullptr, "0401", "25000", "202003", "kcx,1/", 0, "5000", "0.35", "1000"},
        {nullptr, "0401", "9000", "202003", "", 0, "1440", "0.2", "0"},
        {withoutRoyalties.c_str(), "0600", "1000", "201906", "", -1, "0", "1", "0"},
        {kFormulas, "0600", "1000", "201906", "", 0, "100", "0.1", "0"},
        {nullptr, "0401", "25000", "202003", "", 0, "4000", "0.2", "0"},
    };
    for (const Step& s : steps) {
        // Loads into the same dictionary rather than a new one, since the point is what survives
        // from before the load.
        if (s.reload) ASSERT_EQ(dict->LoadFormulaText(s.reload), 0);
        const std::string where = std::string(s.item) + " " + s.amount + " " + s.month + " " + s.params;
        auto r = calc(s.item, s.amount, s.month, s.params);
        EXPECT_EQ(r.rc, s.rc) << where;
        EXPECT_EQ(r.tax, money(s.tax)) << where;
        // Failed steps are compared as well. They leave the tax and the quick deduction at 0 and
        // the rate at 1, so callers must look at the return code before using the rate.
        EXPECT_EQ(r.rate, money(s.rate)) << where;
        EXPECT_EQ(r.quick, money(s.quick)) << where;
    }
}

TEST_F(Jsgs, FailuresCarryTheirCodes) {
    struct Case {
        const char* item;
        const char* amount;
        std::int32_t code;
        const char* msg;
    };
    // Item 0401 does exist in the test file, but before loading the empty list is reported first,
    // with its own code.
    EXPECT_EQ(calc("0401", "3000").rc, -1);
    EXPECT_EQ(errorCode(), 2000008);
    load();
    // The codes show how far a calculation got: item empty or unknown, selection formula broken,
    // amount too large, no brackets, no bracket that fits, tax formula failed. 0902 fails with 50
    // because its only bracket starts at 100. An unclosed bracket (0904) and a division by qzd-qzd
    // (0906) end in the same code.
    for (Case c : {Case{"", "100", 2000009, "所得项目为空"}, Case{"0799", "100", 2000010, "没找到对应公式"},
                   Case{"0905", "100", 2000011, "输入算式不正确或者没有输入"},
                   Case{"0500", "10000000000000.01", 2000013, "输入值太大！"},
                   Case{"0901", "100", 2000014, "该项目配置中没有公式"},
                   Case{"0902", "50", 1999999, "配置文件中[0902]的公式配置上下界不对"},
                   Case{"0904", "100", 2000016, "计算出现错误，检查输入合法性"},
                   Case{"0906", "100", 2000016, "计算出现错误，检查输入合法性"}}) {
        auto r = calc(c.item, c.amount);
        EXPECT_EQ(r.rc, -1) << c.item;
        EXPECT_EQ(errorCode(), c.code) << c.item;
        EXPECT_EQ(errorMsg(), c.msg) << c.item;
    }
    // Rate and quick deduction computed before the broken tax formula stay set.
    auto r = calc("0904", "100");
    EXPECT_EQ(r.rate, money("0.2"));
    EXPECT_EQ(r.quick, Currency::fromInt(5));
}

// No amount is given to these calls, so a rate that is itself a formula cannot be worked out and
// comes back as 1, as it does for an unknown item or a month without brackets. An empty item code
// gives 0 instead.
TEST_F(Jsgs, ItemRatesAndRateLists) {
    load();
    EXPECT_EQ(dict->GetItemTaxRate("0600", "201806"), money("0.2"));
    EXPECT_EQ(dict->GetItemTaxRate("0600", "201906"), money("0.1"));
    EXPECT_EQ(dict->GetItemTaxRate("0999", "201906"), Currency::fromInt(1));  // a formula
    EXPECT_EQ(dict->GetItemTaxRate("0799", "201906"), Currency::fromInt(1));  // unknown item
    EXPECT_EQ(dict->GetItemTaxRate("", "201906"), Currency());
    EXPECT_EQ(dict->GetItemTaxRate("0401", "201812"), Currency::fromInt(1));  // no bracket yet

    std::string list;
    dict->GetTaxRateList("0600", "201806", list);
    // Two-digit percents in ascending order, each ended by a line break, with 00 always in front
    // here. The file lists 0.2 before 3: the fraction becomes 20, the 3 is taken as a percent
    // already, and sorting puts 03 first. The 0.1 of the later period is left out.
    EXPECT_EQ(list, "00\r\n03\r\n20\r\n");
    dict->GetTaxRateList("0401", "202003", list);
    EXPECT_EQ(list, "00\r\n20\r\n30\r\n40\r\n");
    dict->GetTaxRateList("0401", "", list);
    // The list still held the rates of the call before, so this also shows that an empty month
    // clears the output instead of leaving it alone.
    EXPECT_EQ(list, "");
    dict->GetTaxRateList("0901", "202003", list);
    // Without brackets not even the leading 00 is written.
    EXPECT_EQ(list, "");
}

// 0.1 has no exact binary form, so the trip through a floating value must round back to exactly
// 0.1 for the comparison to hold.
TEST_F(Jsgs, TheRateGoesThroughAFloatingValueForKindsEndingIn9) {
    load();
    auto r = calc("0600", "1000", "201906", {}, "19");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.rate, money("0.1"));
}

TEST_F(Jsgs, LoadsTheEncipheredFileAndKeepsItemsWhenDecipheringFails) {
    auto& env = DictEnv::get();
    const std::string configs = env.freshConfigs();
    const std::string plain = env.tempBase() + "/formulas.xml";
    {
        std::ofstream(plain) << kFormulas;
    }
    ASSERT_TRUE(env.baseFuncs()->CommonEncryptFile(plain, configs + "JSGSConfig.dat", env.fileKey(), 0));
    // Deciphered in memory: nothing is made in the temporary folder, not even for a moment.
    test::FolderWatch temp(env.tempBase() + "/program/Temp");
    ASSERT_TRUE(temp.ok());
    ASSERT_EQ(dict->UpdateDict(0), 0);
    EXPECT_EQ(dict->items().size(), 9u);
    EXPECT_EQ(temp.made(), std::vector<std::string>{});
    // The service's factory reaches the same file through the global-variables service.
    auto viaFactory = NewJSGSCodeDict();
    ASSERT_TRUE(viaFactory);
    EXPECT_EQ(viaFactory->UpdateDict(0), 0);
    EXPECT_EQ(viaFactory->GetItemTaxRate("0600", "201906"), money("0.1"));
    // No plain copy stays in the temporary folder.
    for (const auto& entry : std::filesystem::directory_iterator(env.tempBase() + "/program/Temp"))
        EXPECT_FALSE(endsText(entry.path().string(), ".~tmp")) << entry.path();

    // Refused alike: a file under another key, a damaged one, and one past the cap of what is
    // deciphered into memory (a small cap set for the test, on each side of its edge).
    auto* funcs = dynamic_cast<hostsvc::TBaseFuncs*>(env.baseFuncs());
    ASSERT_TRUE(funcs);
    struct Restore {
        hostsvc::TBaseFuncs* funcs;
        ~Restore() { funcs->SetDecryptLimit(hostsvc::TBaseFuncs::kDefaultDecryptLimit); }
    } restore{funcs};
    const std::size_t size = std::string(kFormulas).size();
    funcs->SetDecryptLimit(size);
    EXPECT_EQ(dict->UpdateDict(0), 0) << "a file of the cap's size loads";
    {
        test::LogTail log;
        funcs->SetDecryptLimit(size - 1);
        EXPECT_EQ(dict->UpdateDict(0), -1);
        EXPECT_EQ(errorMsg(), "系统异常，解密[JSGSConfig.dat]失败。");
        // The log says why, naming the file.
        EXPECT_FALSE(log.linesWith("JSGSConfig.dat]失败：解密后的内容超过上限（" + std::to_string(size - 1) + "字节）")
                         .empty())
            << log.text();
    }
    funcs->SetDecryptLimit(hostsvc::TBaseFuncs::kDefaultDecryptLimit);
    ASSERT_TRUE(env.baseFuncs()->CommonEncryptFile(plain, configs + "JSGSConfig.dat", "another key", 0));
    EXPECT_EQ(dict->UpdateDict(0), -1);
    EXPECT_EQ(errorMsg(), "系统异常，解密[JSGSConfig.dat]失败。");
    {
        std::ofstream(configs + "JSGSConfig.dat", std::ios::binary) << "damaged";
    }
    EXPECT_EQ(dict->UpdateDict(0), -1);
    EXPECT_EQ(errorMsg(), "系统异常，解密[JSGSConfig.dat]失败。");
    EXPECT_EQ(dict->items().size(), 9u);

    // A deciphered text that is no XML document.
    {
        std::ofstream(plain) << "no xml here";
    }
    ASSERT_TRUE(env.baseFuncs()->CommonEncryptFile(plain, configs + "JSGSConfig.dat", env.fileKey(), 0));
    EXPECT_EQ(dict->UpdateDict(0), -1);
    EXPECT_EQ(errorCode(), 2000005);
    EXPECT_EQ(errorMsg(), "编码字典[计算公式]配置文件不存在！");
}

TEST_F(Jsgs, TheShippedFormulaFileDeciphersAndComputes) {
    // Needs the assembled program folder, not just the test binary; the assertion below says so
    // when the file is missing.
    const std::string shipped = test::appDir() + "/AppModules/RAZERO/Configs/JSGSConfig.dat";
    ASSERT_TRUE(std::filesystem::exists(shipped)) << "the build did not assemble the program folder: " << shipped;
    const std::string plain = DictEnv::get().tempBase() + "/shipped.xml";
    // The shipped file is opened with the key from the default settings, not with the key of the
    // test environment used for the files written above.
    ASSERT_TRUE(DictEnv::get().baseFuncs()->DecryptFile(shipped, plain, DefaultSecuritySettings().fileKey, 0));
    ASSERT_EQ(dict->LoadFormulaText(LoadFileToString(plain)), 0);
    std::filesystem::remove(plain);
    // A lower bound only, so adding items to the shipped file does not break the test.
    EXPECT_GE(dict->items().size(), 20u);
    // Labour remuneration: 3000 less 800, at 20 %; 30000 less a fifth, at 30 % less 2000.
    auto r = calc("0401", "3000");
    ASSERT_EQ(r.rc, 0) << errorMsg();
    EXPECT_EQ(r.tax, Currency::fromInt(440));
    r = calc("0401", "30000");
    EXPECT_EQ(r.tax, Currency::fromInt(5200));
    EXPECT_EQ(r.rate, money("0.3"));
    // Interest and incidental income: a fifth of the whole amount.
    r = calc("1099", "1234.56");
    // 1234.56 * 0.2 keeps its third decimal. Unlike the wage calculation, the formula way does not
    // round the product to cents.
    EXPECT_EQ(r.tax, money("246.912"));
    EXPECT_EQ(dict->GetItemTaxRate("0801", "202003"), money("0.1"));
}

// ---- Cumulative basic deduction -------------------------------------------------------------

TEST_F(Jsgs, CumulativeBasicDeduction) {
    struct Case {
        const char* month;
        const char* params;
        int amount;
    };
    // The amount is 5000 for each month counted, from January or the start month up to the month
    // asked for or the leaving month, both ends included. A start in February gives four months by
    // May, 20000; leaving on 15 March gives three, 15000. A leaving date in year 0100 is ignored,
    // and a start after the month asked for gives 0 without being an error.
    for (Case c : {Case{"202003", "RZRQ=2019-05-01;LZRQ=;RZNDJYQK=;SFKC6W=0;", 15000},
                   Case{"202003", "RZRQ=2019-05-01;LZRQ=;RZNDJYQK=;SFKC6W=1;", 60000},
                   Case{"202005", "RZRQ=2020-02-01;LZRQ=;RZNDJYQK=;SFKC6W=0;", 20000},
                   Case{"202005", "RZRQ=20200201;", 20000},
                   Case{"202005", "RZRQ=2020/02/01;", 20000},
                   // A start within the year spoils the full-year deduction.
                   Case{"202005", "RZRQ=2020-02-01;SFKC6W=1;", 20000},
                   Case{"202005", "RZRQ=;LZRQ=2020-03-15;", 15000},
                   Case{"202005", "RZRQ=2019-01-01;LZRQ=2021-01-01;", 25000},
                   Case{"202005", "LZRQ=0100-01-01;", 25000},
                   Case{"202005", "RZRQ=2020-06-01;", 0},
                   // First hires of the year count from January from July 2020 on.
                   Case{"202008", "RZRQ=2020-06-01;RZNDJYQK=01;", 40000},
                   Case{"202008", "RZRQ=2020-06-01;RZNDJYQK=99;", 40000},
                   Case{"202008", "RZRQ=2020-06-01;RZNDJYQK=02;", 15000},
                   Case{"202006", "RZRQ=2020-06-01;RZNDJYQK=01;", 5000},
                   Case{"201912", "", 60000}}) {
        // A new dictionary for every case, because results are kept between calls, as the next
        // test shows, and an earlier case could otherwise answer for a later one.
        auto fresh = makeCom<TJSGSCodeDict>(testNeighbours());
        // Starts at -1 so that the case expecting 0 fails if the call never writes its output.
        Currency amount = Currency::fromInt(-1);
        EXPECT_TRUE(fresh->CalcWageAnnualAccumulateJCFY(c.month, amount, c.params)) << c.params;
        EXPECT_EQ(amount, Currency::fromInt(c.amount)) << c.month << " " << c.params;
    }
}

TEST_F(Jsgs, CumulativeBasicDeductionUsesEachMonthsDeductionAndCaches) {
    auto n = testNeighbours();
    int calls = 0;
    // Counts its calls to make the caching visible. The counter is captured by reference, so it
    // has to outlive the dictionary that holds this function.
    n.monthlyBasicDeduction = [&calls](const std::string& month) {
        ++calls;
        // Months written as year and month compare correctly as text. January and February give
        // 3500 each, March and April 5000 each, 17000 in all, which a single month's deduction
        // multiplied by four could not produce.
        return Currency::fromInt(month <= "202002" ? 3500 : 5000);
    };
    auto d = makeCom<TJSGSCodeDict>(n);
    Currency amount;
    ASSERT_TRUE(d->CalcWageAnnualAccumulateJCFY("202004", amount, "RZRQ=2019-01-01;"));
    EXPECT_EQ(amount, Currency::fromInt(3500 * 2 + 5000 * 2));
    // The number of calls the first calculation needs is left open; what matters is that it does
    // not grow afterwards.
    const int before = calls;
    // The same request with the parameter name in lower case. It must give the same amount without
    // asking for a single monthly deduction again.
    ASSERT_TRUE(d->CalcWageAnnualAccumulateJCFY("202004", amount, "rzrq=2019-01-01;"));
    EXPECT_EQ(amount, Currency::fromInt(17000));
    EXPECT_EQ(calls, before);
}

TEST_F(Jsgs, CumulativeBasicDeductionRefusesBadMonths) {
    Currency amount;
    EXPECT_FALSE(dict->CalcWageAnnualAccumulateJCFY("", amount, ""));
    EXPECT_EQ(errorCode(), 1);
    EXPECT_EQ(errorMsg(), "参数【】不是有效的所得月份。");
    // The last month before the policy starts, which fixes 201901 as the first one accepted.
    EXPECT_FALSE(dict->CalcWageAnnualAccumulateJCFY("201812", amount, ""));
    EXPECT_EQ(errorMsg(), "参数【201812】不能小于政策生效日期【201901】。");
    // As text, "2020AB" is not empty and sorts after "201901", so it passes both earlier checks
    // and fails only when the dates are worked out, hence the different message.
    EXPECT_FALSE(dict->CalcWageAnnualAccumulateJCFY("2020AB", amount, ""));
    EXPECT_EQ(errorMsg(), "计算累计减除费用时任职受雇日期起止参数异常。");
}

}  // namespace
}  // namespace qwt
