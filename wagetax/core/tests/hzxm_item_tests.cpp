// The summary record: quick deductions by rate group, taxable income, tax to pay, every check
// with its text, the key, Reset and CopyFrom.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/hzxm_item.h"

namespace qwt::wagetax::test {

using qwt::testsupport::EnsureParameterRules;
using qwt::testsupport::entries;
using qwt::testsupport::Entry;
using qwt::testsupport::error;
using qwt::testsupport::kParameterRuleTypes;
using qwt::testsupport::money;
using qwt::testsupport::removeRule;
using qwt::testsupport::TestEnv;

namespace {

// Tests share one pattern: take a record that passes the checks, change a few fields, call Calc or
// Verify, and compare amounts or recorded entries. The records are built anew in the tests, so the
// state that outlives a test is the set of parameter rules in the environment, which SetUp puts
// back.
class HzxmItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        // Needed before each test because the first one removes the rules; a test that stops
        // halfway then cannot starve the next one.
        EnsureParameterRules();
    }

    // A record that passes every check: a wage summary of 10,000.00 at 3 %.
    static ComPtr<TQWT_YKYJ_TaxItemHZXM> valid(const char* sdxm = "0101") {
        // Fields not set here keep the constructor's values. Among them is YJCFY at 5000, which
        // the checks accept for 0101 but reject for 0500, so cases that switch the item often have
        // to clear it too.
        auto r = makeCom<TQWT_YKYJ_TaxItemHZXM>();
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(TestEnv::Month);
        r->SetSDXM(sdxm);
        r->SetSRE(money("10000"));
        r->SetSL(money("3"));
        return r;
    }
    // Hands out the record's nested object, not a detached one: a SetQT through this pointer shows
    // up in the record's own GetQTJE, Calc and Verify.
    static ComPtr<IQWT_YKYJ_BQQTKC> other(TQWT_YKYJ_TaxItemHZXM* r) {
        ComPtr<IQWT_YKYJ_BQQTKC> o;
        r->GetBQQTKC(o);
        return o;
    }
    static ComPtr<IQWT_YKYJ_BQZXFJKC> accumulated(TQWT_YKYJ_TaxItemHZXM* r) {
        // The accumulated deductions use the same interface type as a period's deductions; which
        // amounts they are depends on the getter, here GetLJZXFJKC.
        ComPtr<IQWT_YKYJ_BQZXFJKC> o;
        r->GetLJZXFJKC(o);
        return o;
    }
};

TEST_F(HzxmItemTest, StartsWithTheMonthlyDeductionAlsoBeforeTheRulesAreLoaded) {
    for (const char* type : kParameterRuleTypes) ASSERT_NO_FATAL_FAILURE(removeRule(type));
    ComPtr<IZHCSCodeDict> dict;
    GetCodeDictService()->GetZHCSCodeDict(dict);
    ASSERT_TRUE(dict);
    // Removing rules does not by itself change a dictionary that is already loaded, so it is told
    // to load again.
    dict->UpdateDict(1);
    // Guards the point of the test: with the dictionary answering zero, the 5000 expected below
    // cannot have come from a loaded rule.
    ASSERT_TRUE(dict->GetYZSFYKCS().isZero()) << "no rules loaded";
    auto r = makeCom<TQWT_YKYJ_TaxItemHZXM>();
    EXPECT_EQ(r->GetYJCFY(), money("5000"));
    EXPECT_EQ(other(r.get())->GetJCFY(), money("5000"));
    EnsureParameterRules();
}

TEST_F(HzxmItemTest, StartsWithTheMonthlyDeductionAndPublishesFortyTwoProperties) {
    auto r = makeCom<TQWT_YKYJ_TaxItemHZXM>();
    EXPECT_EQ(r->GetYJCFY(), money("5000"));
    EXPECT_EQ(other(r.get())->GetJCFY(), money("5000"));
    EXPECT_FALSE(other(r.get())->GetTJJCFY());
    EXPECT_EQ(r->GetPropCount(), 42);
    std::string name;
    // Indexes start at zero, so 41 is the last of the 42 properties. Adding or reordering
    // published properties changes this expectation.
    r->GetPropName(41, name);
    EXPECT_EQ(name, "BQZXKC");
    // Starts from the base interface on purpose, to show that a caller holding a plain tax item
    // can still reach the summary interface.
    EXPECT_FALSE(queryAs<IQWT_YKYJ_TaxItemHZXM>(static_cast<IQWT_YKYJ_TaxItem*>(r.get())) == nullptr);
}

// The same rate gives different deductions by item: 20 % is 16920 for 0402, 1410 for 0103 and 0
// for 0500. The rows starting from 99 prove that Calc writes the zero instead of leaving the old
// value. Item 0801 is the exception, where the entered 123.45 survives.
TEST_F(HzxmItemTest, QuickDeductionFollowsTheRateGroupOfTheItem) {
    struct Case {
        const char* sdxm;
        const char* sl;
        const char* before;
        const char* after;
    } cases[] = {
        {"0402", "20", "0", "16920"},  {"0101", "45", "0", "181920"}, {"0103", "20", "0", "1410"},
        {"0107", "10", "0", "210"},    {"0499", "30", "0", "2000"},   {"0401", "40", "0", "7000"},
        {"0101", "40", "99", "0"},     {"0103", "2.5", "99", "0"},    {"0401", "3", "99", "0"},
        {"0500", "20", "99", "0"},     {"0114", "10", "99", "0"},     {"0801", "20", "123.45", "123.45"},
    };
    for (const auto& c : cases) {
        auto r = valid(c.sdxm);
        r->SetSL(money(c.sl));
        // The starting value has to be set before Calc, since the test is about whether Calc
        // replaces it.
        r->SetSSKCS(money(c.before));
        r->Calc("");
        EXPECT_EQ(r->GetSSKCS(), money(c.after)) << c.sdxm << " " << c.sl;
    }
}

TEST_F(HzxmItemTest, TaxableIncomeByItemGroup) {
    // Year-to-date items: the accumulated amounts only.
    auto r = valid("0101");
    r->SetLJSRE(money("60000"));
    r->SetLJJCFY(money("30000"));
    accumulated(r.get())->SetZNJYZC(money("12000"));
    // With this the sum is 60000 - 30000 - 12000 - 6000 = 12000.
    r->SetLJZXKC(money("6000"));
    r->SetFY(money("999"));  // the period's amounts do not enter
    other(r.get())->SetNJ(money("999"));
    r->Calc("");
    EXPECT_EQ(r->GetYNSSDE(), money("12000"));
    // Another 20000 of deductions would bring the result to -8000, and Calc stops at zero.
    r->SetLJZYKCDJZE(money("20000"));
    r->Calc("");
    EXPECT_EQ(r->GetYNSSDE(), Currency());

    // Early-retirement subsidy: the income less the accumulated deduction and other deductions.
    auto early = valid("0111");
    early->SetSRE(money("50000"));
    early->SetLJJCFY(money("20000"));
    other(early.get())->SetNJ(money("1000"));
    early->SetZYKCDJZE(money("500.5"));
    // Expenses are left out for this item: 50000 - 20000 - 1000 - 500.5 = 28499.5, with no trace
    // of the 999.
    early->SetFY(money("999"));
    early->Calc("");
    EXPECT_EQ(early->GetYNSSDE(), money("28499.5"));

    // Any other item: the period's income less expenses, deduction and other deductions; the
    // monthly deduction of the other deductions is not counted twice.
    auto bonus = valid("0103");
    bonus->SetSRE(money("20000"));
    bonus->SetFY(money("1000"));
    other(bonus.get())->SetSYJKBX(money("200"));
    // The smallest step of four decimals, to show that nothing is rounded to cents: 20000 - 1000 -
    // 5000 - 200 - 0.0001 = 13799.9999. Counting the 5000 of both YJCFY and JCFY would give
    // 8799.9999.
    bonus->SetZYKCDJZE(money("0.0001"));
    bonus->Calc("");
    EXPECT_EQ(bonus->GetYNSSDE(), money("13799.9999"));
}

TEST_F(HzxmItemTest, TaxToPayIsNeverNegative) {
    auto r = valid();
    r->SetYNSE(money("300"));
    r->SetJMSE(money("50"));
    // Tax to pay is the tax less relief less tax already withheld: 300 - 50 - 100 = 150.
    r->SetYKJSE(money("100"));
    r->Calc("");
    EXPECT_EQ(r->GetYBTSE(), money("150"));
    // One cent more than the 250 left after relief, so the difference is -0.01 and the result
    // becomes zero.
    r->SetYKJSE(money("250.01"));
    r->Calc("");
    EXPECT_EQ(r->GetYBTSE(), Currency());
    EXPECT_EQ(r->GetYNSE(), money("300"));  // entered, never derived
}

TEST_F(HzxmItemTest, EveryCheckRecordsItsPropertyAndText) {
    const std::string big = "10000000000000";
    const Entry sreTooBig = error("SRE", "项目[收入]数据超过了最大范围，请检查！");
    const Entry feeTotal = error("FY", "费用合计不能大于收入合计。");
    const Entry feePeriod = error("FY", "本期费用不能大于本期收入。");
    const Entry deduction = error("YJCFY", "减除费用标准错误。");
    const Entry remark = error("BZ", "根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。");
    const Entry multiple = error("LJJCFY", "累计减除费用只能为5000.00的倍数。");
    // Rows differ from the valid record only by their setUp. One change can break several rules:
    // an income of -1 also falls below the zero tax-free income, expenses and taxable income,
    // hence five entries. The rate is judged as written with two decimals, so 0.004 reads 0.00 and
    // fails while 0.005 reads 0.01 and passes.
    struct Case {
        const char* name;
        std::function<void(TQWT_YKYJ_TaxItemHZXM*)> setUp;
        // The order counts, as the lists are compared element by element; moving a check inside
        // Verify breaks rows that expect more than one entry.
        std::vector<Entry> expected;
    } cases[] = {
        {"valid", [](auto*) {}, {}},
        {"income above the limit", [&](auto* r) { r->SetSRE(money(big.c_str())); }, {sreTooBig}},
        {"zero wage income", [](auto* r) { r->SetSRE(Currency()); }, {}},
        {"negative wage income", [](auto* r) { r->SetSRE(money("-1")); },
         {error("SRE", "收入不能小于零，请检查。"), error("MSSD", "免税收入不能大于收入，请检查。"), feeTotal, feePeriod,
          error("YNSSDE", "应纳税所得额不能大于收入合计。")}},
        {"zero royalty income",
         [](auto* r) {
             r->SetSDXM("0500");
             // Item 0500 must carry no monthly deduction. Without clearing the default 5000 a
             // second entry for YJCFY would appear beside the income error.
             r->SetYJCFY(Currency());
             r->SetSRE(Currency());
         },
         {error("SRE", "收入不能小于等于零，请检查。")}},
        {"tax-free above income", [](auto* r) { r->SetMSSD(money("10000.01")); },
         {error("MSSD", "免税收入不能大于收入，请检查。")}},
        {"tax-free above income of equity incentive",
         [](auto* r) {
             r->SetSDXM("0109");
             r->SetYJCFY(Currency());
             // Twice the income of 10000, yet no entry is expected: the comparison of tax-free
             // income with income does not apply to 0109.
             r->SetMSSD(money("20000"));
         },
         {}},
        {"tax-free above the limit", [&](auto* r) { r->SetMSSD(money(big.c_str())); },
         {error("MSSD", "免税收入不能大于收入，请检查。"), error("MSSD", "项目[免税收入]数据超过了最大范围，请检查！")}},
        {"negative tax-free", [](auto* r) { r->SetMSSD(money("-0.01")); },
         {error("MSSD", "项目[免税收入]不能小于零！")}},
        {"relief above the limit", [&](auto* r) { r->SetJMSE(money(big.c_str())); },
         {error("JMSE", "项目[减免税额]数据超过了最大范围，请检查！")}},
        {"negative relief", [](auto* r) { r->SetJMSE(money("-1")); }, {error("JMSE", "项目[减免税额]不能小于零！")}},
        {"withheld above the limit", [&](auto* r) { r->SetYKJSE(money(big.c_str())); },
         {error("YKJSE", "项目[已缴税额]数据超过了最大范围，请检查！"), error("YKJSE", "已缴税额不能大于应纳税额。")}},
        {"negative withheld", [](auto* r) { r->SetYKJSE(money("-1")); },
         {error("YKJSE", "项目[已缴税额]不能小于零！")}},
        {"commission without the deduction",
         [](auto* r) {
             r->SetSDXM("0402");
             r->SetYJCFY(Currency());
         },
         {deduction}},
        {"internal retirement with another deduction",
         [](auto* r) {
             r->SetSDXM("0107");
             // One cent off the expected 5000 is enough to fail; the amount has to match exactly,
             // not just be present.
             r->SetYJCFY(money("4999.99"));
         },
         {deduction}},
        {"royalty with a deduction", [](auto* r) { r->SetSDXM("0500"); }, {deduction}},
        {"accumulated deduction 15,000", [](auto* r) { r->SetLJJCFY(money("15000")); }, {}},
        {"accumulated deduction 12,000", [](auto* r) { r->SetLJJCFY(money("12000")); }, {multiple}},
        {"accumulated deduction 15,000.50", [](auto* r) { r->SetLJJCFY(money("15000.50")); }, {multiple}},
        {"other deduction without remark", [](auto* r) { other(r)->SetQT(money("100")); }, {remark}},
        {"other deduction with remark",
         [](auto* r) {
             other(r)->SetQT(money("100"));
             r->SetBZ("工会会费");
         },
         {}},
        {"remark with a control character",
         [](auto* r) {
             other(r)->SetQT(money("100"));
             // The remark is not empty, so the rule asking for one is met and the control
             // character is the sole complaint. The hex escape ends where the Chinese text begins;
             // a letter from a to f there would be read as part of it.
             r->SetBZ("工会\x01会费");
         },
         {error("BZ", "[备注]含有控制字符或无效编码的文字，请修改后再保存。")}},
        {"expenses above income in total", [](auto* r) { r->SetFY(money("10000.01")); }, {feeTotal, feePeriod}},
        {"expenses above the period's income only",
         [](auto* r) {
             r->SetFY(money("12000"));
             // Expenses of 12000 exceed the period's 10000 but not the 15000 reached with the
             // accumulated 5000, so the check on the totals stays quiet.
             r->SetLJSRE(money("5000"));
         },
         {feePeriod}},
        {"taxable income above income", [](auto* r) { r->SetYNSSDE(money("10000.01")); },
         {error("YNSSDE", "应纳税所得额不能大于收入合计。")}},
        {"zero rate", [](auto* r) { r->SetSL(Currency()); }, {error("SL", "税率/预扣率不能为空。")}},
        {"rate written 0.00", [](auto* r) { r->SetSL(money("0.004")); }, {error("SL", "税率/预扣率不能为空。")}},
        {"rate written 0.01", [](auto* r) { r->SetSL(money("0.005")); }, {}},
        {"tax above taxable income", [](auto* r) { r->SetYNSE(money("0.01")); },
         {error("YNSE", "应纳税额不能大于应纳税所得额。")}},
    };
    for (const auto& c : cases) {
        // A fresh record per row keeps the changes of one case out of the next.
        auto r = valid();
        c.setUp(r.get());
        const std::int32_t result = r->Verify("7");
        EXPECT_EQ(entries(r.get()), c.expected) << c.name;
        // Verify answers 0 with nothing recorded and -1 with errors; the value 1, for hints alone,
        // is covered by the next test.
        EXPECT_EQ(result, c.expected.empty() ? 0 : -1) << c.name;
    }
}

TEST_F(HzxmItemTest, RemarkOfBrokersIsAHintUpToAQuarterOfTheNetIncome) {
    auto r = valid("0403");
    r->SetSRE(money("10000"));
    r->SetFY(money("2000"));
    // The net income is 10000 - 2000 = 8000 and a quarter of it is 2000, so this amount sits
    // exactly on the limit and still counts as a hint. No remark is set.
    other(r.get())->SetQT(money("2000"));
    EXPECT_EQ(r->Verify(""), 1);
    const auto hint = entries(r.get());
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(hint[0].type, "Hint");
    EXPECT_EQ(hint[0].prop, "BZ");
    std::string text;
    r->GetErrorMsg(text);
    // The message text is a JSON array, and an empty row id passed to Verify is written as "-1".
    EXPECT_EQ(nlohmann::json::parse(text)[0]["RowId"], "-1");

    other(r.get())->SetQT(money("2000.01"));
    EXPECT_EQ(r->Verify(""), -1);
    EXPECT_EQ(entries(r.get())[0].type, "Error");

    // A hint after an error leaves the result at -1.
    other(r.get())->SetQT(money("2000"));
    // Adds a real error ahead of the hint. Exactly two entries are expected although Verify has
    // run twice before, so each run must start with an empty list.
    r->SetMSSD(money("-1"));
    EXPECT_EQ(r->Verify(""), -1);
    const auto both = entries(r.get());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1].type, "Hint");
}

TEST_F(HzxmItemTest, KeyJoinsAgentRateMonthAndItem) {
    auto r = valid("0402");
    // The rate enters the key in its shortest form, "10" and not "10.00", while "2.5" keeps its
    // decimal. Records of one month and item at different rates therefore get different keys.
    r->SetSL(money("10"));
    std::string key;
    r->GetKey(key);
    EXPECT_EQ(key, "12_10_201901_0402");
    r->SetSL(money("2.5"));
    r->GetKey(key);
    EXPECT_EQ(key, "12_2.5_201901_0402");
}

TEST_F(HzxmItemTest, ResetEmptiesTheBaseAndTheDeductionsButKeepsTheSummaryAmounts) {
    auto r = valid();
    r->SetYNSSDE(money("123"));
    r->SetLJSRE(money("456"));
    other(r.get())->SetQT(money("7"));
    accumulated(r.get())->SetZFZJZC(money("8"));
    ComPtr<IQWT_YKYJ_BQZXKC> insurance;
    // Fetched before Reset and read again after it, which proves that Reset empties the existing
    // nested object and that pointers held by callers stay connected.
    r->GetBQZXKC(insurance);
    insurance->SetZFGJJ(money("9"));
    r->SetErrorMsg("x");
    r->Reset();
    std::string sdxm, msg;
    r->GetSDXM(sdxm);
    r->GetErrorMsg(msg);
    EXPECT_EQ(sdxm, "");
    EXPECT_EQ(msg, "");
    EXPECT_EQ(r->GetSRE(), Currency());
    // Taxable income, accumulated income and rate survive Reset, so code that reuses a record has
    // to overwrite them itself.
    EXPECT_EQ(r->GetYNSSDE(), money("123"));
    EXPECT_EQ(r->GetLJSRE(), money("456"));
    EXPECT_EQ(r->GetSL(), money("3"));
    EXPECT_EQ(r->GetQTJE(), Currency());
    EXPECT_EQ(accumulated(r.get())->GetBQZXFJKCHJ(), Currency());
    EXPECT_EQ(insurance->GetBQZXKCHJ(), Currency());
    // The nested monthly deduction goes back to its starting value of 5000 and not to zero.
    EXPECT_EQ(other(r.get())->GetJCFY(), money("5000"));
}

TEST_F(HzxmItemTest, CopyFromTakesTheAmountsAndTheNestedDeductions) {
    auto source = valid("0403");
    source->SetLJSRE(money("1234.56"));
    source->SetSL(money("20"));
    source->SetYBTSE(money("88.8"));
    source->SetWYID("W-1");
    ComPtr<IQWT_YKYJ_BQZXKC> insurance;
    source->GetBQZXKC(insurance);
    insurance->SetJBYLAOBXF(money("800"));
    accumulated(source.get())->SetSYLRZC(money("2000"));
    other(source.get())->SetQT(money("150.25"));
    // Differs from the default 5000, so finding 4000 in the target proves a copy and not a fresh
    // object's value.
    other(source.get())->SetJCFY(money("4000"));
    // This flag and ZYCB below are set in the source but expected at false and zero in the target:
    // CopyFrom does not carry them over.
    other(source.get())->SetTJJCFY(true);
    other(source.get())->SetZYCB(money("70"));

    auto target = makeCom<TQWT_YKYJ_TaxItemHZXM>();
    target->CopyFrom(source.get());
    std::string sdxm, wyid;
    target->GetSDXM(sdxm);
    target->GetWYID(wyid);
    EXPECT_EQ(sdxm, "0403");
    EXPECT_EQ(wyid, "W-1");
    EXPECT_EQ(target->GetLJSRE(), money("1234.56"));
    EXPECT_EQ(target->GetSL(), money("20"));
    EXPECT_EQ(target->GetYBTSE(), money("88.8"));
    // Fetched to compare both the amount and, at the end, the pointer: equal values in two
    // separate objects mean that later edits to one record do not reach the other.
    ComPtr<IQWT_YKYJ_BQZXKC> copied;
    target->GetBQZXKC(copied);
    EXPECT_EQ(copied->GetJBYLAOBXF(), money("800"));
    EXPECT_EQ(accumulated(target.get())->GetSYLRZC(), money("2000"));
    EXPECT_EQ(target->GetQTJE(), money("150.25"));
    EXPECT_EQ(other(target.get())->GetJCFY(), money("4000"));
    EXPECT_FALSE(other(target.get())->GetTJJCFY());
    EXPECT_EQ(other(target.get())->GetZYCB(), Currency());
    // The sub-objects stay the target's own.
    EXPECT_NE(copied.get(), insurance.get());
}

}  // namespace
}  // namespace qwt::wagetax::test
