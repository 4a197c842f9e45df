// The transfer record: its calculation, its 31 ordered checks and the declaration status code.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "sharexfer/core/records/xsgitem.h"
#include "sharexfer/core/tests/xsgenv.h"
#include "testing/support/env.h"

namespace qwt::sharexfer::test {

// One warm-up for the whole program.
::testing::Environment* const kWarmUp = ::testing::AddGlobalTestEnvironment(new XsgWarmUp);

namespace {

using testsupport::NewPayee;

// Builds a record from text alone, with no payee attached, and leaves it uncalculated: the derived
// amounts are only there once the caller runs CalcTax_HS. Exempt income (MSSD) and relief (JMSE)
// default to 0, so a caller names them only when they matter.
ComPtr<TQWT_FLSD_XSGItem> entered(const char* shares, const char* price, const char* xsgyz, const char* hlsf,
                                  const char* mssd = "0", const char* jmse = "0") {
    auto r = makeCom<TQWT_FLSD_XSGItem>();
    r->SetPropValueByName("ZRGS", shares);
    r->SetPropValueByName("MGJSJG", price);
    r->SetPropValueByName("XSGYZ", xsgyz);
    r->SetPropValueByName("HLSF", hlsf);
    r->SetPropValueByName("MSSD", mssd);
    r->SetPropValueByName("JMSE", jmse);
    r->SetPropValueByName("SRE", "99999");  // typed income is always replaced
    return r;
}

// Each row is worked by hand from the inputs and compared as text, so the two decimals count as
// well as the value. Every step starts from the rounded result before it: 1000 x 12.345678 =
// 12345.678 gives 12345.68, less 10000 leaves 2345.68, and 20 % of that, 469.136, gives 469.14.
TEST(XsgRecordTest, CalculationFacts) {
    QWT_REQUIRE_TESTENV();
    struct Case {
        const char *shares, *price, *xsgyz, *hlsf, *mssd, *jmse;
        // Expected texts in the order the loop reads them. Rows are filled by position, so a new
        // field has to be added to every row at the same place.
        const char *sre, *yzsfhj, *ynssde, *ynse, *sjynse, *kcjjcxmhj;
    } cases[] = {
        // shares times a six-decimal price, rounded to the cent
        {"1000", "12.345678", "10000", "0", "0", "0", "12345.68", "10000.00", "2345.68", "469.14", "469.14", "10000.00"},
        // both costs 0: 15 % of the income stands for them
        {"1000", "10", "0", "0", "0", "0", "10000.00", "1500.00", "8500.00", "1700.00", "1700.00", "1500.00"},
        // 15 % on each side of half a cent: 0.015 rounds up, 0.0135 down
        {"1", "0.1", "0", "0", "0", "0", "0.10", "0.02", "0.08", "0.02", "0.02", "0.02"},
        {"1", "0.09", "0", "0", "0", "0", "0.09", "0.01", "0.08", "0.02", "0.02", "0.01"},
        // one cost given: the 15 % rule is off
        {"1000", "10", "0", "0.01", "0", "0", "10000.00", "0.01", "9999.99", "2000.00", "2000.00", "0.01"},
        // costs and exempt income above the income: nothing taxable, never below 0
        {"100", "10", "900", "50", "100", "0", "1000.00", "950.00", "0.00", "0.00", "0.00", "950.00"},
        // relief above the tax: nothing to withhold, never below 0
        {"1000", "10", "0", "0", "0", "2000", "10000.00", "1500.00", "8500.00", "1700.00", "0.00", "1500.00"},
        // relief below the tax: the difference
        {"1000", "10", "0", "0", "0", "200.5", "10000.00", "1500.00", "8500.00", "1700.00", "1499.50", "1500.00"},
        // a half cent exactly: 3.015 rounds up (a binary product reads 3.0149999...)
        {"3", "1.005", "0", "0", "0", "0", "3.02", "0.45", "2.57", "0.51", "0.51", "0.45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shares) + " x " + c.price + " costs " + c.xsgyz + "/" + c.hlsf);
        auto r = entered(c.shares, c.price, c.xsgyz, c.hlsf, c.mssd, c.jmse);
        ASSERT_EQ(r->CalcTax_HS(), 0);
        // Both income fields must hold the computed figure; SRE still at 99999 would mean the
        // typed value survived the calculation.
        EXPECT_EQ(TextOf(r.get(), "SRE_CJ"), c.sre);
        EXPECT_EQ(TextOf(r.get(), "SRE"), c.sre);
        EXPECT_EQ(TextOf(r.get(), "YZSFHJ"), c.yzsfhj);
        // Income less costs less exempt income, held at 0: 1000 - 950 - 100 would be -50 and reads
        // 0.00.
        EXPECT_EQ(TextOf(r.get(), "YNSSDE"), c.ynssde);
        // The rate is filled in even when nothing is taxable.
        EXPECT_EQ(TextOf(r.get(), "SL"), "20.00");
        EXPECT_EQ(TextOf(r.get(), "YNSE"), c.ynse);
        // Tax less relief, held at 0: 1700.00 - 200.50 = 1499.50, while a relief of 2000 gives
        // 0.00.
        EXPECT_EQ(TextOf(r.get(), "SJYNSE"), c.sjynse);
        // Equals the cost subtotal in every row. Exempt income is not part of it: with 100 exempt
        // it stays at 950.00.
        EXPECT_EQ(TextOf(r.get(), "KCJJCXMHJ"), c.kcjjcxmhj);
    }
}

// The seventh decimal is rounded, not cut: 12.3456789 reads back as 12.345679. No calculation runs
// here, so setting and reading the property is enough to round it.
TEST(XsgRecordTest, APriceKeepsSixDecimals) {
    QWT_REQUIRE_TESTENV();
    auto r = makeCom<TQWT_FLSD_XSGItem>();
    r->SetPropValueByName("MGJSJG", "12.3456789");
    EXPECT_EQ(TextOf(r.get(), "MGJSJG"), "12.345679");
}

// A valid record of a payee; each case breaks it in one way (or two, to show the order).
TEST(XsgRecordTest, TheChecksInTheirOrder) {
    QWT_REQUIRE_TESTENV();
    auto valid = [] {
        auto payee = NewPayee("P1", "张三", "G01", "201", "110101199003070011");
        auto r = makeCom<TQWT_FLSD_XSGItem>();
        // The payee id is never set by hand: it comes with the payee, and Verify refuses a record
        // whose NSRID is blank.
        r->SetNsrItem(payee.get());
        r->SetPropValueByName("ZQZH", "A12345");
        r->SetPropValueByName("GPMC", "测试股份");
        r->SetPropValueByName("GPDM", "600001");
        r->SetPropValueByName("ZRGS", "1000");
        r->SetPropValueByName("MGJSJG", "10");
        r->SetPropValueByName("QSRQ", "2020-01-01");
        r->SetPropValueByName("ZZRQ", "2020-01-31");
        // Fills the derived amounts before a case changes anything: income 10000, costs 1500,
        // taxable 8500, tax 1700. EXPECT is used because ASSERT cannot stand in a lambda that
        // returns a value.
        EXPECT_EQ(r->CalcTax_HS(), 0);
        return r;
    };
    using Set = std::function<void(TQWT_FLSD_XSGItem*)>;
    auto prop = [](const char* name, const char* value) -> Set {
        // Captures the two pointers, not the text, so pass string literals; the characters of a
        // temporary string would be gone when the case runs.
        return [=](TQWT_FLSD_XSGItem* r) { r->SetPropValueByName(name, value); };
    };
    struct Case {
        const char* what;
        Set change;
        std::int32_t code;
        const char* field;
        const char* text;
    } cases[] = {
        {"no payee id", prop("NSRID", ""), 1, "NSRID", "纳税人信息不全，系统不能进行保存，请检查！"},
        {"no payee", [](TQWT_FLSD_XSGItem* r) { r->SetNsrItem(nullptr); }, 1, "NSRID", "纳税人信息在系统中不存在！"},
        {"staff number", prop("GH", "G02"), 1, "GH", "您输入的工号[G02]与系统中信息[G01]不一致，请检查！"},
        {"name case", prop("XM", "张三 "), 1, "XM", "您输入的姓名[张三 ]与系统中信息[张三]不一致，请检查！"},
        {"number", prop("ZZHM", "X"), 1, "ZZHM", "您输入的证件号码[X]与系统中信息[110101199003070011]不一致，请检查！"},
        {"account blank", prop("ZQZH", "  "), 1, "ZQZH", "证券账户号不能为空！"},
        {"account 21", prop("ZQZH", "A12345678901234567890"), 1, "ZQZH", "证券账户号长度不能超过20位！"},
        {"stock name blank", prop("GPMC", ""), 1, "GPMC", "股票名称不能为空！"},
        {"stock name 11", prop("GPMC", "一二三四五六七八九十一"), 1, "GPMC", "股票名称长度不能超过10个字！"},
        {"code blank", prop("GPDM", ""), 1, "GPDM", "股票代码不能为空，且长度必须为6位！"},
        {"code 5", prop("GPDM", "60000"), 1, "GPDM", "股票代码长度必须为6位！"},
        {"code blank and digits", prop("GPDM", " 60000"), 1, "GPDM", "股票代码不能含有除英文字母和数字外的字符！"},
        {"account with a space", prop("ZQZH", "A12 45"), 1, "ZQZH", "证券账户号不能含有除英文字母和数字外的字符！"},
        {"shares", prop("ZRGS", "-1"), 2000000, "ZRGS", "项目[转让股数]不能小于零！"},
        {"basis large", prop("XSGYZ", "10000000000000"), 2000001, "XSGYZ", "项目[限售股原值]数据超过了最大范围，请检查！"},
        {"basis negative", prop("XSGYZ", "-1"), 2000000, "XSGYZ", "项目[限售股原值]不能小于零！"},
        {"price large", prop("MGJSJG", "100000000000"), 2000001, "MGJSJG", "项目[每股计税价格]数据超过了最大范围，请检查！"},
        {"price negative", prop("MGJSJG", "-1"), 2000000, "MGJSJG", "项目[每股计税价格]不能小于零！"},
        {"fees large", prop("HLSF", "10000000000000"), 2000001, "HLSF", "项目[合理税费]数据超过了最大范围，请检查！"},
        {"fees negative", prop("HLSF", "-1"), 2000000, "HLSF", "项目[合理税费]不能小于零！"},
        {"subtotal large", prop("YZSFHJ", "10000000000000"), 2000001, "YZSFHJ", "项目[小计]数据超过了最大范围，请检查！"},
        {"subtotal negative", prop("YZSFHJ", "-1"), 2000000, "YZSFHJ", "项目[小计]不能小于零！"},
        {"income near zero", prop("SRE", "0.001"), 2000004, "SRE", "项目[转让收入额]不能小于等于0！"},
        {"income negative", prop("SRE", "-5"), 2000000, "SRE", "项目[转让收入额]不能小于等于0！"},
        {"exempt negative", prop("MSSD", "-1"), 2000000, "MSSD", "项目[免税收入]不能小于零！"},
        {"to withhold negative", prop("SJYNSE", "-1"), 2000000, "SJYNSE", "项目[应扣缴税额]不能小于零！"},
        {"tax negative", prop("YNSE", "-1"), 1, "YNSE", "应纳税额不能小于0。"},
        {"period reversed", prop("ZZRQ", "2019-12-31"), 1, "QSRQ", "所得起始日期不能大于所得终止日期。"},
        {"relief above tax", prop("JMSE", "1700.01"), 1, "JMSE", "减免税额不能大于应纳税额。"},
        {"relief negative", prop("JMSE", "-1"), 2000000, "JMSE", "项目[减免税额]不能小于零！"},
        {"deductions large", prop("KCJJCXMHJ", "10000000000000"), 2000001, "KCJJCXMHJ",
         "项目[扣除及减除项目合计]数据超过了最大范围，请检查！"},
        {"the earlier check wins",
         [](TQWT_FLSD_XSGItem* r) {
             // The relief is broken first and the stock name second, yet the name is reported: the
             // order of the checks decides, not the order of the changes.
             r->SetPropValueByName("JMSE", "-1");
             r->SetPropValueByName("GPMC", "");
         },
         1, "GPMC", "股票名称不能为空！"},
    };
    {
        // The unchanged record has to pass, otherwise a case below could be refused for a reason
        // other than its own change.
        auto r = valid();
        std::string field;
        ASSERT_EQ(r->Verify(field), 0) << field;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = valid();
        // Nothing is recalculated after the change, so a broken derived amount such as SRE = -5
        // reaches Verify as set, and a relief of 1700.01 is measured against the tax of 1700.00.
        c.change(r.get());
        std::string field;
        EXPECT_EQ(r->Verify(field), -1);
        // The field reported is not always the one changed: moving the end date ZZRQ before the
        // start names QSRQ.
        EXPECT_EQ(field, c.field);
        ComPtr<IErrorInfo> e;
        r->GetErrorInfo(e);
        std::string text;
        e->GetErrorMsg(text);
        // Verify itself returns -1 for every refusal; the code is kept in the record's error info.
        // Code 1 is shared by many checks, so the text is compared too.
        EXPECT_EQ(e->GetErrorCode(), c.code);
        EXPECT_EQ(text, c.text);
    }
    // No shares: the income is 0 after the calculation, refused as not above 0.
    auto none = valid();
    none->SetPropValueByName("ZRGS", "0");
    // Needed after the change: without it SRE would keep the 10000 worked out in valid(). Zero
    // shares pass the check on ZRGS, which refuses only negatives, so the refusal falls on the
    // income.
    none->CalcTax_HS();
    std::string field;
    EXPECT_EQ(none->Verify(field), -1);
    EXPECT_EQ(field, "SRE");
}

// The first flag decides alone for 0, 1 and 3. With 2 the second flag counts: 1 or 5 gives 4,
// while 3 hands over to the third flag, where 0 and 2 share code 5. Combinations outside the
// mapping, such as 2/3/5 or a first flag of 4, give -1.
TEST(XsgRecordTest, DeclarationStatusCodes) {
    QWT_REQUIRE_TESTENV();
    struct Case {
        std::int32_t sbbz, sbfkbz, kkfkbz, code;
    } cases[] = {
        {0, 4, 1, 0}, {1, 0, 0, 3}, {2, 1, 0, 4}, {2, 5, 1, 4}, {2, 3, 0, 5}, {2, 3, 2, 5}, {2, 3, 1, 7},
        {2, 3, 3, 8}, {2, 3, 4, 9},  {2, 3, 5, -1}, {3, 0, 0, 99}, {4, 0, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SBStatus(c.sbbz, c.sbfkbz, c.kkfkbz), c.code) << c.sbbz << "/" << c.sbfkbz << "/" << c.kkfkbz;
}

}  // namespace
}  // namespace qwt::sharexfer::test
