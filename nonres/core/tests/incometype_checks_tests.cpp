// The checks of the labour, royalty, non-labour, bonus and pension records: on tables of bad
// records, each check's message, property and order, after the common checks of the base record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "nonres/core/records/annualbonus.h"
#include "nonres/core/records/labour.h"
#include "nonres/core/records/nonlabour.h"
#include "nonres/core/records/pension.h"
#include "nonres/core/tests/support/incometypes.h"
#include "nonres/core/tests/support/nrenv.h"

namespace qwt::nonres::test {
namespace {

using TypeLines = std::vector<std::string>;

// One row of a check table. An empty before and typeNoChange are different choices: typeNoChange
// is a callable that does nothing, so the record is still calculated, while nullptr or {} skips
// CalcTax and leaves Verify to judge the fields exactly as they were set.
template <class Record>
struct TypeBadRecord {
    const char* what;
    const char* sdxm;
    const char* sre;
    std::function<void(Record&)> before;  // set before the calculation (none: not calculated)
    std::function<void(Record&)> after;   // set after it
    TypeLines expected;                       // "PropName|Type|ErrorMsg", in order
};

class IncomeTypeChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_NRENV();
        payee_ = NewPayee("C0001", "检查甲");
    }

    // Runs each row on a record of its own, so messages from one row can't reach the next. The
    // expected lines are compared as a whole vector, so an extra message, a missing one or a
    // changed order fails the row. A row with no expected lines also demands that Verify return 0
    // instead of -1.
    template <class Record>
    void run(const std::vector<TypeBadRecord<Record>>& cases, const char* sdyf = TestEnv::Month) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            auto r = makeCom<Record>();
            fillRecord(*r, payee_.get(), c.sdxm, money(c.sre), sdyf);
            if (c.before) {
                c.before(*r);
                // ASSERT leaves only this helper, not the test that called it: the remaining rows
                // of the table are skipped, but a second call of run in the same test still takes
                // place.
                ASSERT_EQ(r->CalcTax(""), 0);
            }
            // Nothing is recalculated after this step, so the fields set here stand against the
            // tax and expenses worked out from the earlier values. That is how a row can exceed a
            // calculated limit by a cent.
            if (c.after) c.after(*r);
            EXPECT_EQ(r->Verify("7"), c.expected.empty() ? 0 : -1);
            EXPECT_EQ(messageLines(r.get()), c.expected);
        }
    }

    ComPtr<INsrItem> payee_;
};

// Generic, so one object serves the tables of every record type. Passed as before it asks for a
// calculation with the plain income.
auto typeNoChange = [](auto&) {};

TEST_F(IncomeTypeChecksTest, LabourChecksInTheirOrder) {
    run<TQWT_FJM_TaxItemLWBC>({
        {"a clean payment", "0401", "10000", typeNoChange, {}, {}},
        {"every own check", "0401", "10000", typeNoChange,
         [](auto& r) {
             // An income of 10000 less the calculated expenses of 2000 leaves 8000, so this is one
             // cent too much.
             r.SetMSSD(money("8000.01"));
             // The tax is 8000 at 10 % less 210, that is 590. Relief of 600 breaks its own limit
             // and also the limit on relief and reduction together, which is why one setter yields
             // both the XDJM and the JMSE line.
             r.SetXDJM(money("600"));
             r.SetZYCB(money("-0.01"));
             // Built from the raw value, one unit above seventeen nines, to draw the range message
             // instead of the below-zero one.
             r.SetYXKCSF(Currency::fromRaw(99999999999999999LL + 1));
         },
         {"MSSD|Error|免税收入不能大于（收入-费用），请检查。", "XDJM|Error|协定减免不能大于应纳税额。",
          "JMSE|Error|协定减免和减免税额的合计不能大于应纳税额。", "ZYCB|Error|项目[展业成本]不能小于零！",
          "YXKCSF|Error|项目[允许扣除的税费]数据超过了最大范围，请检查！"}},
        {"relief and reduction together above the tax", "0402", "10000", typeNoChange,
         [](auto& r) {
             // For 0402 the calculated tax is 390. Relief of 200 and a reduction of 190.01 each
             // stay under it, but together they make 390.01, so only the joint message appears.
             r.SetXDJM(money("200"));
             r.SetJMSE(money("190.01"));
         },
         {"JMSE|Error|协定减免和减免税额的合计不能大于应纳税额。"}},
        {"typed business cost below zero, not calculated", "0402", "10000", nullptr,
         [](auto& r) {
             // This row skips the calculation, so no tax has been derived and one is set by hand.
             r.SetYNSE(money("100"));
             r.SetZYCB(money("-1"));
             r.SetYXKCSF(money("-1"));
         },
         {"ZYCB|Error|项目[展业成本]不能小于零！", "YXKCSF|Error|项目[允许扣除的税费]不能小于零！"}},
        {"business cost out of range", "0402", "10000", nullptr,
         [](auto& r) {
             r.SetYNSE(money("100"));
             r.SetZYCB(Currency::fromRaw(99999999999999999LL + 1));
         },
         {"ZYCB|Error|项目[展业成本]数据超过了最大范围，请检查！"}},
    });
}

// Pairs employment types with labour items, both refused and accepted. The same type can pass one
// item and fail another: 21 may use 0402 but not 0403, and 22 the reverse.
TEST_F(IncomeTypeChecksTest, LabourRefusesItemsTheEmploymentTypeDoesNotAllow) {
    struct Case {
        int type;
        const char* sdxm;
        const char* message;  // empty: accepted
    } cases[] = {
        {10, "0401", "任职受雇从业类型为【雇员】不可填写一般劳务报酬所得、其他非连续劳务报酬。"},
        {10, "0499", "任职受雇从业类型为【雇员】不可填写一般劳务报酬所得、其他非连续劳务报酬。"},
        {29, "0401", ""},
        {10, "0402", "任职受雇从业类型为【雇员】不可填写保险营销员佣金收入。"},
        {22, "0402", "任职受雇从业类型为【证券经纪人】不可填写保险营销员佣金收入。"},
        {21, "0402", ""},
        {21, "0403", "任职受雇从业类型为【保险营销员】不可填写证券经纪人佣金收入。"},
        {22, "0403", ""},
    };
    // The rule holds only while the income month is not before the withholding month.
    TestEnv::get().setMonths(TestEnv::Month, TestEnv::Month);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sdxm) + " " + std::to_string(c.type));
        // The payee is shared by all rows, so the type is set anew before each record is
        // calculated from it.
        payee_->SetRZSGLX(c.type);
        auto r = calculated<TQWT_FJM_TaxItemLWBC>(c.sdxm, "10000", {}, "", payee_.get());
        // The first character of message tells an accepted row from a refused one, since an empty
        // text begins with the terminating zero.
        EXPECT_EQ(r->Verify(""), *c.message ? -1 : 0);
        EXPECT_EQ(messageLines(r.get()), *c.message ? TypeLines{std::string("SDXM|Error|") + c.message} : TypeLines{});
    }
    // Only the first of the two months moves back. Type 10 with item 0401, refused in the first
    // row above, must now pass.
    TestEnv::get().setMonths("201902", TestEnv::Month);
    payee_->SetRZSGLX(10);
    auto r = calculated<TQWT_FJM_TaxItemLWBC>("0401", "10000", {}, "", payee_.get());
    EXPECT_EQ(r->Verify(""), 0) << "income month before the withholding month";
}

TEST_F(IncomeTypeChecksTest, LabourTaxWithheldIsBoundOnlyWhenTheSettingAllowsEditingIt) {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    auto config = GetGlobalSysConfig();
    ASSERT_TRUE(subApp && config);
    for (const char* setting : {"1", "0"}) {
        ASSERT_TRUE(subApp->WriteSysConfigDat("SysConfig", "CanEditLWBCYSBSE", setting));
        // The setting is written through the sub-application object but read from the
        // configuration object, so the test runs Init after each write before it relies on the new
        // value.
        config->Init("", "");
        // One cent above the tax of 590 on a payment of 10000.
        auto r = calculated<TQWT_FJM_TaxItemLWBC>("0401", "10000", [](auto& rec) { rec.SetYKJSE(money("590.01")); },
                                                  "", payee_.get());
        // The calculation itself reports nothing about the excess; the message may come only from
        // Verify, whatever the setting.
        EXPECT_EQ(messageLines(r.get()), TypeLines{});
        r->Verify("");
        EXPECT_EQ(messageLines(r.get()),
                  *setting == '1' ? TypeLines{"YKJSE|Error|已缴税额不能大于应扣缴税额"} : TypeLines{}) << setting;
    }
    config->Init("", "");
}

TEST_F(IncomeTypeChecksTest, AuthorsRemunerationChecksInTheirOrder) {
    run<TQWT_FJM_TaxItemGCSD>({
        {"clean", "0500", "10000", typeNoChange, {}, {}},
        {"tax withheld above tax less reduction", "0500", "10000", typeNoChange,
         [](auto& r) { r.SetYKJSE(money("350.01")); }, {"YKJSE|Error|累计已纳税额不能大于应纳税额 - 减免税额"}},
        {"tax withheld below zero replaces the common text", "0500", "10000", typeNoChange,
         [](auto& r) { r.SetYKJSE(money("-1")); }, {"YKJSE|Error|项目[累计已纳税额]不能小于零！"}},
        {"reduction above the tax, then tax withheld", "0500", "10000", typeNoChange,
         [](auto& r) { r.SetJMSE(money("400")); },
         {"JMSE|Error|减免税额不能大于应纳税额", "YKJSE|Error|累计已纳税额不能大于应纳税额 - 减免税额"}},
        {"exempt income above income less expenses", "0500", "10000", typeNoChange,
         [](auto& r) { r.SetMSSD(money("8000.01")); }, {"MSSD|Error|免税收入不能大于（收入-费用），请检查。"}},
    });
}

// The rate is set before the calculation because the relief is derived from it. A rate that was
// never set passes, yet a typed 0 is refused, so the record must keep "not set" apart from zero.
TEST_F(IncomeTypeChecksTest, RoyaltiesCheckTheTreatyRateAgainstTheDictionary) {
    run<TQWT_FJM_TaxItemTXQSYFSD>({
        {"no treaty rate", "0600", "10000", typeNoChange, {}, {}},
        {"a listed rate written shorter", "0600", "10000", [](auto& r) { r.SetXDSL(money("7.5")); }, {}, {}},
        {"an unlisted rate", "0600", "10000", [](auto& r) { r.SetXDSL(money("8.25")); }, {},
         {"XDSL|Error|【8.25】不是有效的协定税率。"}},
        {"zero is no royalty rate", "0600", "10000", [](auto& r) { r.SetXDSL(money("0")); }, {},
         {"XDSL|Error|【0】不是有效的协定税率。"}},
        {"exempt income and relief", "0600", "10000", [](auto& r) { r.SetXDSL(money("5")); },
         [](auto& r) {
             r.SetMSSD(money("8000.01"));
             // At a treaty rate of 5 the tax of 590 falls to 400, a relief of 190. Adding 400.01
             // gives 590.01, one cent above the tax.
             r.SetJMSE(money("400.01"));
         },
         {"MSSD|Error|免税收入不能大于（收入-费用），请检查。", "JMSE|Error|协定减免和减免税额的合计不能大于应纳税额。"}},
    });
}

// The share JJBL is restricted for 0701 but not for 0799, and the treaty rate is looked up after
// the check of relief and reduction, so the JMSE line comes before the XDSL line.
TEST_F(IncomeTypeChecksTest, InterestAndDividendChecksInTheirOrder) {
    run<TQWT_FJM_TaxItemLGH>({
        {"listed dividends at half", "0701", "1000", [](auto& r) { r.SetJJBL(money("50")); }, {}, {}},
        {"listed dividends at 30 per cent", "0701", "1000", [](auto& r) { r.SetJJBL(money("30")); }, {},
         {"JJBL|Error|所得项目[上市公司股息红利所得(沪市、深市、创业板)]减按计税比例只能是0%，50%和100%。"}},
        {"the share is not checked for other items", "0799", "1000", nullptr,
         [](auto& r) {
             // Not calculated on purpose: for an item such as 0703 the calculation puts the share
             // back to 100, and a value of 30 would not survive until Verify.
             r.SetJJBL(money("30"));
             r.SetYNSE(money("200"));
         },
         {}},
        {"an unlisted treaty rate", "0703", "1000", [](auto& r) { r.SetXDSL(money("11")); }, {},
         {"XDSL|Error|【11】不是有效的协定税率。"}},
        {"a listed treaty rate", "0703", "1000", [](auto& r) { r.SetXDSL(money("7.5")); }, {}, {}},
        {"relief and reduction above the tax, then the rate", "0702", "1000",
         [](auto& r) { r.SetXDSL(money("6")); }, [](auto& r) { r.SetJMSE(money("150")); },
         {"JMSE|Error|协定减免和减免税额的合计不能大于应纳税额。", "XDSL|Error|【6】不是有效的协定税率。"}},
    });
}

// The permitted rates depend on the item: 0801 takes 10 or 20, 0899 only 20. The same 10 therefore
// passes in the first row and fails in the third.
TEST_F(IncomeTypeChecksTest, LeaseChecksTheTaxesAndTheRateOfEachItem) {
    run<TQWT_FJM_TaxItemCCZL>({
        {"a dwelling at 10 per cent", "0801", "5000", [](auto& r) { r.SetSL(money("10")); }, {}, {}},
        {"a dwelling at 15 per cent", "0801", "5000", [](auto& r) { r.SetSL(money("15")); }, {},
         {"SL|Error|[个人房屋出租所得]税率只能为10%或20%"}},
        {"other property at 10 per cent", "0899", "5000", [](auto& r) { r.SetSL(money("10")); }, {},
         {"SL|Error|[其他财产租赁所得]税率只能为20%"}},
        {"taxes above the income", "0899", "5000", [](auto& r) { r.SetYXKCSF(money("5000.01")); }, {},
         {"YXKCSF|Error|允许扣除的税费不能大于含税收入"}},
        {"taxes below zero", "0899", "5000", [](auto& r) { r.SetYXKCSF(money("-1")); }, {},
         {"YXKCSF|Error|允许扣除的税费不能大于含税收入"}},
    });
}

TEST_F(IncomeTypeChecksTest, TransferChecksInTheirOrder) {
    // Sets the voucher flag alone. A record left untouched counts as having no voucher, as the
    // 0999 row with typeNoChange shows, so the rows about other rules need this first to keep the
    // voucher messages out.
    auto voucher = [](auto& r) { r.SetSFTGCCYZPZ(1); };
    run<TQWT_FJM_TaxItemCCZRSD>({
        {"auction without voucher at 3 per cent", "0904", "10000", [](auto& r) { r.SetSL(money("3")); }, {}, {}},
        {"auction without voucher with an original value", "0904", "10000",
         [](auto& r) {
             // 3 is one of the two rates allowed without a voucher, which leaves the original
             // value as the only fault in this row.
             r.SetSL(money("3"));
             r.SetCCYZ(money("5000"));
         },
         {}, {"CCYZ|Error|不提供财产原值凭证时不允许填写[财产原值]"}},
        {"without voucher: every field it forbids", "0904", "10000",
         [](auto& r) {
             // 20 is the rate required with a voucher and is refused without one. Its message
             // stands between those for YXKCSF and QT, so the order is that of the checks and not
             // of the setters.
             r.SetSL(money("20"));
             r.SetYXKCSF(money("10"));
             r.SetQT(money("10"));
             r.SetBZ("印花税");
         },
         {},
         {"YXKCSF|Error|不提供财产原值凭证时不允许填写[允许扣除的税费]", "SL|Error|不提供财产原值凭证时[税率]只能为2%或者3%",
          "QT|Error|不提供财产原值凭证时不允许填写[其他]"}},
        {"other property needs the voucher", "0999", "10000", typeNoChange, {},
         {"SFTGCCYZPZ|Error|所得项目为[其他财产转让所得]的[是否提供财产原值凭证]必须为是",
          "SL|Error|不提供财产原值凭证时[税率]只能为2%或者3%"}},
        {"investment offset only for equity", "0999", "10000",
         [](auto& r) {
             r.SetSFTGCCYZPZ(1);
             r.SetTZDK(money("1000"));
         },
         {}, {"TZDK|Error|所得项目为[其他财产转让所得]不允许填写[投资抵扣]"}},
        {"investment offset below zero", "0905", "10000",
         [](auto& r) {
             // The item 0905 admits the offset and the voucher is present, so only the sign is
             // left to be refused.
             r.SetSFTGCCYZPZ(1);
             r.SetTZDK(money("-1"));
         },
         {}, {"TZDK|Error|[投资抵扣]不能小于零"}},
        {"with voucher at 15 per cent: the last text stands", "0999", "10000", voucher,
         [](auto& r) { r.SetSL(money("15")); }, {"SL|Error|提供财产原值凭证时[税率]只能为20%"}},
        {"original value out of range and taxes below zero", "0999", "10000", voucher,
         [](auto& r) {
             r.SetCCYZ(money("10000000000000"));
             r.SetYXKCSF(money("-1"));
         },
         {"YXKCSF|Error|项目[允许扣除的税费]不能小于零！", "CCYZ|Error|项目[财产原值]数据超过了最大范围，请检查！"}},
        {"taxes above the income", "0999", "10000", voucher, [](auto& r) { r.SetYXKCSF(money("10000.01")); },
         {"YXKCSF|Error|允许扣除的税费不能大于含税收入额"}},
    });
}

TEST_F(IncomeTypeChecksTest, RandomGiftsExistFromJanuary2020) {
    const TypeLines refused = {
        "SDXM|Error|该所得项目于2020年1月属期正式生效，若之前属期取得了该项所得，请填写到“其他偶然所得”项目中。"};
    // The month is passed explicitly in both calls, since the outcome turns on it: 1008 is refused
    // for 201912 and accepted for 202001, and 1099 is accepted beside it.
    run<TQWT_FJM_TaxItemORSD>({{"before", "1008", "1000", typeNoChange, {}, refused}}, "201912");
    run<TQWT_FJM_TaxItemORSD>({{"from", "1008", "1000", typeNoChange, {}, {}}, {"other item", "1099", "1000", typeNoChange, {}, {}}},
                              "202001");
}

// The common checks word their messages with the pension's own name where other records say 收入;
// compare the SRE text expected for the annual bonus below. Both rows skip the calculation.
TEST_F(IncomeTypeChecksTest, PensionNamesItsIncomeInTheCommonChecks) {
    run<TQWT_FJM_TaxItemSSDYXSYYLJ>({
        {"no income", "0114", "0", nullptr, {}, {"SRE|Error|税收递延型商业养老金不能小于等于零，请检查。"}},
        {"exempt above income", "0114", "100", nullptr, [](auto& r) { r.SetMSSD(money("100.01")); },
         {"MSSD|Error|免税收入不能大于税收递延型商业养老金，请检查。"}},
    });
}

TEST_F(IncomeTypeChecksTest, AnnualBonusIsRefusedWithoutAWageRecordOfTheMonth) {
    auto wages = std::make_shared<FakeWageQuery>();
    SetWageQuery(wages);
    auto r = makeCom<TQWT_FJM_TaxItemQNJ>();
    // The zero income is a probe: it breaks a common check, so the absence or presence of the SRE
    // message shows whether those checks ran.
    fillRecord(*r, payee_.get(), "0103", money("0"));

    // Without a wage record the common checks do not run and earlier messages stay.
    r->AddError("BZ", "先前的消息", "3", false);
    std::string msg;
    EXPECT_EQ(r->CheckGzxjExist(msg), -1);
    EXPECT_EQ(msg, "检测到该人员不存在工资薪金数据，请先填写。");
    EXPECT_TRUE(wages->lastWithItemCode);
    // Verify adds its line after the earlier BZ message and says nothing about the zero income,
    // because it stops at the absent wage record. The new line carries no property name.
    EXPECT_EQ(r->Verify("5"), -1);
    EXPECT_EQ(messageLines(r.get()),
              (TypeLines{"BZ|Error|先前的消息", "|Error|检测到该人员不存在工资薪金数据，请先填写。"}));

    // A failing query gives its own reason to CheckGzxjExist, the fixed text to Verify.
    wages->failure = "数据查询出错。";
    EXPECT_EQ(r->CheckGzxjExist(msg), -1);
    EXPECT_EQ(msg, "数据查询出错。");
    // Clears the collected messages, so that the next comparison sees only what the following
    // Verify adds.
    r->SetErrorMsg("");
    EXPECT_EQ(r->Verify(""), -1);
    EXPECT_EQ(messageLines(r.get()), TypeLines{"|Error|检测到该人员不存在工资薪金数据，请先填写。"});
    // ... and stops the calculation with the reason on the shortfall.
    EXPECT_EQ(r->CalcTax(""), -1);
    // Only the last line is compared, as the message left by Verify may still stand before it.
    EXPECT_EQ(messageLines(r.get()).back(), "YGZXJSDYJCFYECE|Error|数据查询出错。");

    // With a wage record the common checks run.
    wages->failure.clear();
    wages->setWage("8000,5000,0,0");
    EXPECT_EQ(r->CheckGzxjExist(msg), 0);
    EXPECT_EQ(r->Verify(""), -1);
    // The comparison is with the whole list, so the lines left from the failed query must be gone:
    // once the common checks run, they start from an empty list.
    EXPECT_EQ(messageLines(r.get()), TypeLines{"SRE|Error|收入不能小于等于零，请检查。"});
    // The query is installed through a global setter and this fixture has no TearDown, so without
    // this the fake would stay in place for later tests.
    SetWageQuery(nullptr);
}

}  // namespace
}  // namespace qwt::nonres::test
