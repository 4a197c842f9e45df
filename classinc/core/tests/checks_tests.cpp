// The checks of the classified-income records: the common rules, each item's own rules, the
// message list and the payee link.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "classinc/core/records/items.h"
#include "classinc/core/tests/support/cienv.h"

namespace qwt::classinc::test {
namespace {

// Needs only the test environment: each test builds its records in memory and reads the outcome
// back from the record's message list.
class ChecksTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_CIENV(); }
};

using Lines = std::vector<std::string>;

// Each expected list is complete and in order, so an additional message fails the case too. An
// income of -1 gives three entries because the untouched zero amounts are already larger than it.
// An income of 0.001 is refused although it is positive, and 200 in QT against an income of 100
// yields the QT entry alone, without the one for BZ.
TEST_F(ChecksTest, CommonRulesOnIncomeRemarksAndBounds) {
    struct Case {
        const char* name;
        const char* sdxm;
        const char* sre;
        const char* qt;
        const char* bz;
        Lines expected;
    } cases[] = {
        {"zero income: one entry", "1001", "0", "0", "", {"SRE|Error|项目[收入]不能小于等于0！"}},
        {"negative income", "1001", "-1", "0", "", {"SRE|Error|项目[收入]不能小于等于0！", "MSSD|Error|免税收入不能大于收入，请修改。", "QT|Error|其他不能大于收入。"}},
        {"an income within 0.001 of zero", "1001", "0.001", "0", "", {"SRE|Error|项目[收入]不能小于等于0！"}},
        {"equity transfer takes zero", "0905", "0", "0", "", {}},
        {"equity transfer refuses below zero", "0905", "-1", "0", "",
         {"SRE|Error|收入不能小于0，请检查！", "MSSD|Error|免税收入不能大于收入，请修改。", "QT|Error|其他不能大于收入。"}},
        {"other without remark", "1001", "100", "10", "",
         {"BZ|Error|根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。"}},
        {"other above income", "1001", "100", "200", "", {"QT|Error|其他不能大于收入。"}},
        {"other with remark", "1001", "100", "10", "住房", {}},
        {"the bound itself", "1001", "9999999999999.9999", "0", "", {}},
        {"past the bound", "1001", "10000000000000", "0", "", {"SRE|Error|项目[收入]数据超过了最大范围，请检查！"}},
    };
    for (const auto& c : cases) {
        auto r = newRecord<TQWT_FLSD_TaxItemORSD>(c.sdxm, c.sre);
        r->SetSL(money("20"));
        r->SetQT(money(c.qt));
        r->SetBZ(c.bz);
        std::string prop;
        const std::int32_t result = r->Verify(prop, "EXCEL_ROW=7;");
        EXPECT_EQ(messageLines(r.get()), c.expected) << c.name;
        EXPECT_EQ(result, c.expected.empty() ? 0 : -1) << c.name;
        // Verify hands back the property of the last entry, not the first: for the negative income
        // that is QT, the text before the first bar of the third line.
        if (!c.expected.empty()) EXPECT_EQ(prop, c.expected.back().substr(0, c.expected.back().find('|'))) << c.name;
    }
}

// Without a row in the parameters an entry carries "-1". Verifying the same record again with
// EXCEL_ROW=12 has to show the new row, so messages of the earlier run must not linger.
TEST_F(ChecksTest, MessagesCarryTheRowAndOneEntryPerProperty) {
    auto r = newRecord<TQWT_FLSD_TaxItemORSD>("1001", "0");
    std::string prop, text;
    r->Verify(prop, "");
    r->GetErrorMsg(text);
    EXPECT_NE(text.find("\"RowId\":\"-1\""), std::string::npos) << text;
    r->Verify(prop, "EXCEL_ROW=12;");
    r->GetErrorMsg(text);
    EXPECT_NE(text.find("\"RowId\":\"12\""), std::string::npos) << text;

    // The third argument marks a hint. A later error replaces an earlier one of the same property,
    // a hint arriving after an error is dropped, and an error replaces a hint. Five calls
    // therefore end as two entries, in the order in which the properties first appeared.
    auto m = makeCom<TQWT_FLSD_TaxItemORSD>();
    m->AddErrorInfo("SRE", "first", false, "1");
    m->AddErrorInfo("SRE", "second", false, "1");
    m->AddErrorInfo("SRE", "a hint", true, "1");
    m->AddErrorInfo("QT", "hint only", true, "1");
    // An error over a hint makes the entry an error: only errors block a save.
    m->AddErrorInfo("QT", "now an error", false, "1");
    EXPECT_EQ(messageLines(m.get()), (Lines{"SRE|Error|second", "QT|Error|now an error"}));
    m->GetFirstErrorMsg(text);
    EXPECT_EQ(text, "second");
    m->SetErrorMsg("");
    m->GetFirstErrorMsg(text);
    EXPECT_EQ(text, "");
}

// Verify answers -1 when there is an error, 1 when there are only hints and 0 when the list is
// empty. Unlike the common rules above, a case here names the entries that must be present and
// tolerates others beside them; an empty list of wanted entries, however, demands that nothing was
// reported.
TEST_F(ChecksTest, EachItemsOwnRules) {
    struct Case {
        const char* name;
        std::function<ComPtr<TQWT_FLSD_TaxItem>()> make;
        bool listed;
        std::int32_t result;
        Lines contains;  // entries the list must hold
    };
    auto lease = [](const char* sdxm, const char* sl) {
        return [=]() -> ComPtr<TQWT_FLSD_TaxItem> {
            auto r = newRecord<TQWT_FLSD_TaxItemCCZL>(sdxm, "3000");
            // SL is given before CalcTax and again after it, so Verify meets the number of the
            // case whatever the calculation left in the field.
            r->SetSL(money(sl));
            r->CalcTax("");
            r->SetSL(money(sl));
            return ComPtr<TQWT_FLSD_TaxItem>(r.get());
        };
    };
    // A proof of 1 means the proof of original value is provided and 0 that it is not. The same 3
    // passes for 0904 without proof but fails for 0902 without it and for 0999 with it, so item
    // and proof have to be read together.
    auto transfer = [](const char* sdxm, std::int32_t proof, const char* sl, const char* tzdk) {
        return [=]() -> ComPtr<TQWT_FLSD_TaxItem> {
            auto r = newRecord<TQWT_FLSD_TaxItemCCZRSD>(sdxm, "10000");
            r->SetSFTGCCYZPZ(proof);
            r->SetSL(money(sl));
            r->SetTZDK(money(tzdk));
            r->SetSREHS(money("10000"));
            return ComPtr<TQWT_FLSD_TaxItem>(r.get());
        };
    };
    auto dividend = [](const char* sdxm, const char* sl, std::int32_t cgyfs, const char* jjbl) {
        return [=]() -> ComPtr<TQWT_FLSD_TaxItem> {
            auto r = newRecord<TQWT_FLSD_TaxItemLGH>(sdxm, "1000");
            r->SetSL(money(sl));
            r->SetCGYFS(cgyfs);
            r->SetJJBL(money(jjbl));
            return ComPtr<TQWT_FLSD_TaxItem>(r.get());
        };
    };
    // The month is a parameter because item 1008 depends on it: 201912 is refused and 202001, one
    // month later, passes.
    auto incidental = [](const char* sdxm, const char* sdyf) {
        return [=]() -> ComPtr<TQWT_FLSD_TaxItem> {
            auto r = newRecord<TQWT_FLSD_TaxItemORSD>(sdxm, "1000", sdyf);
            r->SetSL(money("20"));
            return ComPtr<TQWT_FLSD_TaxItem>(r.get());
        };
    };
    const std::vector<Case> cases = {
        {"housing rental at 10 %", lease("0801", "10"), false, 0, {}},
        {"other lease at 10 %", lease("0899", "10"), false, -1, {"SL|Error|[其他财产租赁所得]税率只能为20%"}},
        {"auction without proof at 3 %", transfer("0904", 0, "3", "0"), false, 0, {}},
        {"other transfer without proof", transfer("0902", 0, "3", "0"), false, -1,
         {"SFTGCCYZPZ|Error|所得项目为[个人房屋转让所得]的[是否提供财产原值凭证]必须为是"}},
        {"with proof but 3 %", transfer("0999", 1, "3", "0"), false, -1, {"SL|Error|提供财产原值凭证时[税率]只能为20%"}},
        {"investment offset on equity transfer", transfer("0905", 1, "20", "100"), false, 0, {}},
        {"investment offset elsewhere", transfer("0999", 1, "20", "100"), false, -1,
         {"TZDK|Error|所得项目为[其他财产转让所得]不允许填写[投资抵扣]"}},
        {"listed dividend at a share of 30", dividend("0701", "20", 0, "30"), true, -1,
         {"JJBL|Error|所得项目[上市公司股息红利所得(沪市、深市、创业板)]减按计税比例只能是0%，50%和100%。"}},
        {"pension at 20 %", dividend("0708", "20", 0, "100"), false, -1, {"SL|Error|[税率]只能为10%"}},
        {"months held by an agent not listed: a hint", dividend("0701", "20", 6, "100"), false, 1,
         {"CGYFS|Hint|提示：“持股月份数”仅适用于上市公司申报股息利息红利所得时填写。"}},
        {"months held by a listed agent", dividend("0701", "20", 6, "100"), true, 0, {}},
        {"months held below zero", dividend("0701", "20", -1, "100"), true, -1, {"CGYFS|Error|持股月份数不能小于0！"}},
        {"random gifts before 2020", incidental("1008", "201912"), false, -1,
         {"SDXM|Error|该所得项目于2020年1月属期正式生效，若之前属期取得了该项所得，请填写到“其他偶然所得”项目中。"}},
        {"random gifts from 2020", incidental("1008", "202001"), false, 0, {}},
    };
    for (const auto& c : cases) {
        // Declared before the record is made and alive to the end of the pass, so building and
        // checking both happen under the flag of this case. The months-held cases depend on it: 6
        // months give a hint with the flag off and nothing with it on.
        ListedAgent listed(c.listed);
        auto r = c.make();
        std::string prop;
        EXPECT_EQ(r->Verify(prop, ""), c.result) << c.name;
        const Lines lines = messageLines(r.get());
        if (c.contains.empty()) EXPECT_TRUE(lines.empty()) << c.name << ": " << (lines.empty() ? "" : lines[0]);
        for (const auto& want : c.contains)
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << c.name << ": " << want;
    }
}

// Proves that the payee is fetched lazily and kept: reads after the first cost no lookup until the
// id really changes.
TEST_F(ChecksTest, PayeeLinkAsksOncePerPayee) {
    ClearLookupPayees();
    auto a = NewPayee("PA", "甲");
    auto b = NewPayee("PB", "乙");
    RegisterLookupPayee(a.get());
    RegisterLookupPayee(b.get());

    // Without a lookup the stored values answer.
    auto r = makeCom<TQWT_FLSD_TaxItemORSD>();
    r->SetNSRID("PA");
    r->SetXM("存名");
    r->SetGH("7");
    EXPECT_EQ(textOf(r.get(), "XM"), "存名");
    EXPECT_EQ(textOf(r.get(), "GH"), "7");

    r->SetNsrItemProc(&LookupPayee);
    // The counter is compared with its value at this point, since it may already have counted
    // calls made elsewhere.
    const int before = LookupCalls();
    EXPECT_EQ(textOf(r.get(), "XM"), "甲");
    EXPECT_EQ(textOf(r.get(), "ZZLX"), "201");
    // Two different properties were read, yet only one lookup was made.
    EXPECT_EQ(LookupCalls(), before + 1);
    // The same id keeps the payee; another detaches it and the next read asks again.
    r->SetNSRID("PA");
    EXPECT_EQ(textOf(r.get(), "XM"), "甲");
    EXPECT_EQ(LookupCalls(), before + 1);
    r->SetNSRID("PB");
    EXPECT_EQ(textOf(r.get(), "XM"), "乙");
    EXPECT_EQ(LookupCalls(), before + 2);
    // A copy shares the payee.
    auto copy = makeCom<TQWT_FLSD_TaxItemORSD>();
    copy->CopyFrom(r.get());
    EXPECT_EQ(textOf(copy.get(), "XM"), "乙");
    std::string a1, a2;
    // The copy carries the identity of the record as well, so a copied record still stands for the
    // same row.
    r->GetWYID(a1);
    copy->GetWYID(a2);
    EXPECT_EQ(a1, a2);
    ClearLookupPayees();
}

}  // namespace
}  // namespace qwt::classinc::test
