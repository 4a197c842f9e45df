// The platform pension record's check: matching the income records, the cap of 6 % of the income
// and 1,000.00, the write into the income records and the record's own fields.
#include <gtest/gtest.h>

#include "testing/support/checks.h"
#include "wagetax/core/schedules/zbx_syylbx_items.h"
#include "wagetax/core/tests/schedules/zbx_syylbx_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;

namespace {

// Runs a pension record's Verify against income records and checks both results: the return value
// with its field and message, and the deduction written into the income records. A test makes
// payees, wages and pension records, passes the wages as a list to verify(), then reads the
// deduction back with pension(). Because Verify writes into the wages it is given, a second call
// on the same wages meets the first one's deduction.
class ZbxSyylbxRecordTest : public ZbxSyylbxTest {
protected:
    std::int32_t verify(IQWT_YKYJ_ZBXSYYLBXItem* item, IQWT_YKYJ_TaxItems* list, const std::string& sdxm = "0100") {
        // Both texts are shared by the calls of a test, so they are emptied first; otherwise a
        // message from an earlier case could pass for this one's.
        field.clear();
        message.clear();
        return item->Verify(list, field, "SDXM=" + sdxm + ";", message);
    }
    static std::string pension(IQWT_YKYJ_TaxItem* r) {
        std::string text;
        r->GetPropValueByName("BQQTKC.SYYLBX", text);
        // Goes through the money type so that the amount compares in two decimals however the
        // property writes it.
        return money(text.c_str()).toString(2);
    }
    std::string field, message;
};

// The placeholder takes the cap as text with two decimals, such as 600.00.
const std::string kZbxOverCap = "【月度保费】或【月度平均保费】超过税延养老保险费的扣除上限【%s】，系统已为您按照允许扣除的上限扣除，请注意。";

TEST_F(ZbxSyylbxRecordTest, DeductsWithinSixPercentOfIncomeAndAThousand) {
    struct Case {
        const char *sre, *premium, *written;
        const char* warnedCap;  // null: no warning
    };
    // The cap is the smaller of 6 % of the income and 1000, and the smaller of premium and cap is
    // written. 10000 gives 600, so 800 is cut with a warning while exactly 600 passes. 50000 would
    // give 3000, so 1000 applies and 1000.01 is already over it. No income gives a cap of zero.
    const Case cases[] = {
        {"10000", "800", "600.00", "600.00"},   {"10000", "600", "600.00", nullptr},
        {"50000", "1000", "1000.00", nullptr},  {"50000", "1000.01", "1000.00", "1000.00"},
        {"0", "100", "0.00", "0.00"},           {"20000", "800", "800.00", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sre) + "/" + c.premium);
        auto p = payee("ZBX001", "甲", "110101199003070011");
        // A new wage in each pass, since the deduction written by the case before would make
        // Verify stop.
        auto w = wage(p.get(), c.sre, false);
        auto item = record(p.get(), c.premium);
        // Going over the cap is a warning and not a failure: the result is still 0, with field and
        // message filled.
        ASSERT_EQ(verify(item.get(), taxItems({w.get()}).get()), 0) << message;
        EXPECT_EQ(pension(w.get()), c.written);
        if (c.warnedCap) {
            EXPECT_EQ(field, "YDBF");
            EXPECT_EQ(message, Format(kZbxOverCap, c.warnedCap));
        } else {
            EXPECT_EQ(message, "");
        }
    }
}

TEST_F(ZbxSyylbxRecordTest, MatchesByDocumentAndItemAndStopsAtAnEarlierDeduction) {
    auto a = payee("ZBX001", "甲", "110101199003070011");
    auto b = payee("ZBX002", "乙", "110101199003070022");
    auto first = wage(a.get(), "10000", false), second = wage(a.get(), "20000", false), other = wage(b.get(), "9000", false);
    // Wages and salaries are asked for as "0100" and stored as regular wages: both records of the
    // payee get the deduction, the other payee's record none.
    auto item = record(a.get(), "500");
    // The other payee's record stands between the two matching ones, so the test also shows that
    // matching goes on past a record that does not fit.
    auto list = taxItems({first.get(), other.get(), second.get()});
    ASSERT_EQ(verify(item.get(), list.get()), 0) << message;
    EXPECT_EQ(pension(first.get()), "500.00");
    EXPECT_EQ(pension(second.get()), "500.00");
    EXPECT_EQ(pension(other.get()), "0.00");

    // A second record of the payee finds the deduction there and writes nothing.
    auto again = record(a.get(), "300", "ZH002");
    // 300 is below the cap and would pass by itself; it is refused because 500.00 is already
    // there.
    EXPECT_EQ(verify(again.get(), list.get()), -1);
    EXPECT_EQ(field, "SYYLBX");
    EXPECT_EQ(message, "已在[正常工资薪金]项目中税前扣除[税延养老保险]500.00，无需进行税延养老险税优抵扣。");
    EXPECT_EQ(pension(first.get()), "500.00");

    // Another item: no record matches, whatever the record's own fields say.
    auto wrong = record(b.get(), "100", "");
    // The record's empty account code would fail its own check too. The message names the income
    // item instead, so matching comes before the field checks.
    EXPECT_EQ(verify(wrong.get(), list.get(), "0401"), -1);
    EXPECT_EQ(field, "SYYLBX");
    EXPECT_EQ(message, "未填写[一般劳务报酬所得]，无需进行税延养老险税优抵扣。");
}

TEST_F(ZbxSyylbxRecordTest, ChecksItsOwnFieldsAfterTheWrite) {
    struct Case {
        const char* account;
        const char* code;
        const char* month;
        const char* field;
        const char* message;
    };
    // The cases keep only pointers into these strings, so they must be named variables that
    // outlive the loop. Their lengths stand on both sides of the limit of 50.
    const std::string fifty(50, 'Z');
    const std::string fiftyOne(51, 'Z');
    const Case cases[] = {
        {fifty.c_str(), "A1B2", "201901", "", ""},
        {"", "A1B2", "201901", "SYYLZHBH", "【税延养老账户编码】不能为空。"},
        {fiftyOne.c_str(), "A1B2", "201901", "SYYLZHBH", "【税延养老账户编码】长度不能超过50。"},
        {"ZH", "A1B2", "", "SBKCYF", "【申报扣除月份】不能为空。"},
        {"ZH", "", "201901", "BSJYM", "【报税校验码】不能为空。"},
        {"ZH", "123", "201901", "BSJYM", "【报税校验码】必须为四位数字。"},
        {"ZH", "12345", "201901", "BSJYM", "【报税校验码】必须为四位数字。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.account).substr(0, 4) + "|" + c.code + "|" + c.month);
        auto p = payee("ZBX001", "甲", "110101199003070011");
        auto w = wage(p.get(), "10000", false);
        // 200 stays below the cap of 600 for an income of 10000, so no warning gets into the field
        // and message compared here.
        auto item = record(p.get(), "200", c.account, c.code);
        item->SetSBKCYF(c.month);
        // An empty expected field marks the case that passes, so the expected result is derived
        // from it.
        EXPECT_EQ(verify(item.get(), taxItems({w.get()}).get()), *c.field ? -1 : 0);
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(message, c.message);
        // The income record has its deduction even when the pension record fails.
        EXPECT_EQ(pension(w.get()), "200.00");
    }
}

TEST_F(ZbxSyylbxRecordTest, CaptionsListLookUpAndFilter) {
    std::string out;
    // An unknown code and an empty one both give an empty caption, so the way back is tried only
    // for the two real states.
    for (auto [code, caption] : {std::pair{"0", "未抵扣"}, {"1", "已抵扣"}, {"2", ""}, {"", ""}}) {
        zbx_->GetDKZTCaption(code, out);
        EXPECT_EQ(out, caption);
        if (*caption) {
            zbx_->GetDKZTCode(caption, out);
            EXPECT_EQ(out, code);
        }
    }
    // The caption for "all" gives an empty code, which the query takes as no filter on the
    // deduction state.
    zbx_->GetDKZTCode("全部", out);
    EXPECT_EQ(out, "");

    auto a = payee("ZBX001", "甲", "110101199003070011");
    auto b = payee("ZBX002", "乙", "110101199003070022");
    auto list = records({record(a.get(), "1").get(), record(b.get(), "1").get(), record(b.get(), "2").get()});
    // Two records belong to this payee, at 1 and 2, and the first one is returned.
    EXPECT_EQ(list->IndexOfZZLXZZHM("201", "110101199003070022"), 1);
    EXPECT_EQ(list->IndexOfZZLXZZHM("201", "110101199003070099"), -1);
    // The number exists in the list but under type 201; both parts have to match.
    EXPECT_EQ(list->IndexOfZZLXZZHM("202", "110101199003070011"), -1);

    ComPtr<IQWT_YKYJ_ZBXSYYLBXQueryCondition> condition;
    zbx_->NewQueryCondition(condition);
    // A new condition starts with these four filters empty, so it narrows nothing until one is
    // set.
    for (auto getter : {&IQWT_YKYJ_ZBXSYYLBXQueryCondition::GetXM, &IQWT_YKYJ_ZBXSYYLBXQueryCondition::GetSYYLZHBH,
                        &IQWT_YKYJ_ZBXSYYLBXQueryCondition::GetBSJYM, &IQWT_YKYJ_ZBXSYYLBXQueryCondition::GetDKZT}) {
        (condition.get()->*getter)(out);
        EXPECT_EQ(out, "");
    }
    ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> item;
    zbx_->NewItem(item);
    item->SetDKZT("1");
    // The caption is worked out from the code, so it is there on a new record that was never
    // loaded.
    item->GetPropValueByName("DKZTCaption", out);
    EXPECT_EQ(out, "已抵扣");
}

}  // namespace

}  // namespace qwt::wagetax::test
