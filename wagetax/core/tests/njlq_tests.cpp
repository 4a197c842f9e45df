// The annuity-receipt record: its checks, the receiving choice with the import's tag keys, the
// confirmation hint, Calc and what Reset and CopyFrom leave.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/taxitem_njlq.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

using qwt::testsupport::entryLines;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

namespace {

// The readers hand their string back through an out parameter and are declared on the interface,
// so the record is cast to the interface before the member pointer is applied. This lets the
// tables below name a reader such as GetLQFS and compare its result in one expression.
std::string text(TQWT_YKYJ_TaxItemNJLQ* r, void (IQWT_YKYJ_TaxItemNJLQ::*reader)(std::string&)) {
    std::string out;
    (static_cast<IQWT_YKYJ_TaxItemNJLQ*>(r)->*reader)(out);
    return out;
}

// gtest builds a new fixture object for each test, so a cap changed on doubles_ in one test does
// not reach the next. doubles_ is declared before payee_ and is therefore constructed first.
class NjlqTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTENV(); }

    // An annuity receipt that passes every check: received periodically with a mode.
    ComPtr<TQWT_YKYJ_TaxItemNJLQ> record() {
        // Each value is chosen so that no check speaks up: taxed contributions of 100 stay below
        // the total of 500, which avoids both the error for exceeding it and the hint for
        // equalling it. The cases then change one thing at a time, so a new check in Verify must
        // also pass with these values.
        auto r = makeCom<TQWT_YKYJ_TaxItemNJLQ>();
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(TestEnv::Month);
        r->SetSDXM("0110");
        r->SetSRE(money("1000"));
        r->SetNSRID("NJLQ0001");
        r->SetNsrItem(payee_.get());
        r->SetYWSJFE(money("100"));
        r->SetQBJFE(money("500"));
        r->SetFTYFS(1);
        // 0 means received periodically, and then Verify wants LQFS filled. The reason, LQYY, can
        // stay empty because it is wanted only for a lump sum, which is 1.
        r->SetSFYCXLQ(0);
        r->SetLQFS("1");
        return r;
    }

    // The object handed out is the record's own: what a test writes through it shows up in the
    // record's Verify and totals.
    ComPtr<IQWT_YKYJ_BQQTKC> deductions(TQWT_YKYJ_TaxItemNJLQ* r) {
        ComPtr<IQWT_YKYJ_BQQTKC> q;
        r->GetBQQTKC(q);
        return q;
    }

    ManagerDoubles doubles_;
    ComPtr<INsrItem> payee_ = NewPayee("NJLQ0001", "赵六", "N01");
};

TEST_F(NjlqTest, ChecksInOrderWithTheirTexts) {
    using Setup = std::function<void(TQWT_YKYJ_TaxItemNJLQ*, IQWT_YKYJ_BQQTKC*)>;
    // One raw unit past 99999999999999999, so the cases test the first refused value and not
    // merely a large one.
    const Currency overBound = Currency::fromRaw(99999999999999999LL + 1);
    // expected holds the complete list in the order Verify reports it. One bad value can give two
    // entries: with QBJFE at 0, the taxed 100 is above the total and the total itself is not
    // positive.
    struct Case {
        const char* name;
        Setup setup;
        std::int32_t result;
        std::vector<std::string> expected;
    } cases[] = {
        {"valid", [](auto*, auto*) {}, 0, {}},
        {"no income",
         [](auto* r, auto*) { r->SetSRE(Currency()); },
         -1,
         {"SRE|Error|收入不能小于等于零，请检查。", "SRE|Error|年金领取收入不能小于等于0。"}},
        {"no contributions at all",
         [](auto* r, auto*) { r->SetQBJFE(Currency()); },
         -1,
         {"YWSJFE|Error|已完税缴费额不能大于全部缴费额。", "QBJFE|Error|全部缴费额不能小于等于0。"}},
        {"negative taxed contributions",
         [](auto* r, auto*) { r->SetYWSJFE(money("-0.01")); }, -1, {"YWSJFE|Error|已完税缴费额不能小于0。"}},
        {"taxed contributions above the bound",
         [&](auto* r, auto*) {
             // Both amounts are raised together. With QBJFE left at 500 the taxed part would
             // exceed the total and give a different error; being equal, they add the confirmation
             // hint after the bound error, and the result is still -1.
             r->SetYWSJFE(overBound);
             r->SetQBJFE(overBound);
         },
         -1,
         {"YWSJFE|Error|项目[已完税缴费额]数据超过了最大范围，请检查！",
          "YWSJFE|Hint|您填写的“已完税缴费额”等于“全部缴费额”，请确认是否属实。"}},
        {"other above the income",
         [](auto* r, auto* q) {
             // A cent above the income of 1000. The remark on the next line keeps the
             // missing-remark error out of the list.
             q->SetQT(money("1000.01"));
             r->SetBZ("x");
         },
         -1, {"SRE|Error|其他不能大于年金领取收入额，请检查。"}},
        {"annuity, taxes and costs may not be entered",
         [](auto*, auto* q) {
             // Three different amounts, each refused merely for being filled in; the errors follow
             // the order NJ, YXKCDSF, ZYCB.
             q->SetNJ(money("1"));
             q->SetYXKCDSF(money("2"));
             q->SetZYCB(money("3"));
         },
         -1,
         {"BQQTKC.NJ|Error|数据项[年金]不可填写。", "BQQTKC.YXKCDSF|Error|数据项[允许扣除的税费]不可填写。",
          "BQQTKC.ZYCB|Error|数据项[展业成本]不可填写。"}},
        {"health insurance up to the cap", [](auto*, auto* q) { q->SetSYJKBX(money("200.00")); }, 0, {}},
        {"health insurance above the cap is only a hint",
         [](auto*, auto* q) { q->SetSYJKBX(money("200.01")); }, -1,
         {"BQQTKC.SYJKBX|Hint|填写的[商业健康保险费]超过上限[200.00]元，请注意。"}},
        {"pension insurance at the monthly cap", [](auto*, auto* q) { q->SetSYYLBX(money("1000.00")); }, 0, {}},
        {"pension insurance above the monthly cap",
         [](auto*, auto* q) { q->SetSYYLBX(money("1000.01")); }, -1,
         {"BQQTKC.SYYLBX|Hint|税延养老保险费每月最多允许扣除1000.00元，您填写的值已超上限，请注意。"}},
        {"pension insurance above the bound is not compared with the cap",
         [&](auto*, auto* q) { q->SetSYYLBX(overBound); }, -1,
         {"BQQTKC.SYYLBX|Error|项目[税延养老保险费]数据超过了最大范围，请检查！"}},
        {"negative deductions",
         [](auto*, auto* q) {
             // All four are refused for their sign. The remark is empty here, yet no BZ error is
             // expected: a negative QT does not call for a remark, while the positive 1 in a later
             // case does.
             q->SetSYJKBX(money("-1"));
             q->SetSYYLBX(money("-1"));
             q->SetJCFY(money("-1"));
             q->SetQT(money("-1"));
         },
         -1,
         {"BQQTKC.SYJKBX|Error|项目[商业健康保险费]不能小于零！", "BQQTKC.SYYLBX|Error|项目[税延养老保险费]不能小于零！",
          "BQQTKC.JCFY|Error|项目[减除费用]不能小于零！", "BQQTKC.QT|Error|项目[其他]不能小于零！"}},
        {"other above the bound",
         [&](auto* r, auto* q) {
             // This amount breaks two rules at once, so it is reported under SRE for exceeding the
             // income and under BQQTKC.QT for exceeding the bound.
             q->SetQT(overBound);
             r->SetBZ("x");
         },
         -1,
         {"SRE|Error|其他不能大于年金领取收入额，请检查。", "BQQTKC.QT|Error|项目[其他]数据超过了最大范围，请检查！"}},
        {"other without remark", [](auto*, auto* q) { q->SetQT(money("1")); }, -1,
         {"BZ|Error|根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。"}},
        {"basic deduction is allowed", [](auto*, auto* q) { q->SetJCFY(money("5000")); }, 0, {}},
    };
    for (const auto& c : cases) {
        auto r = record();
        // The temporary pointer from deductions() lives until the end of this full expression, so
        // it stays valid while setup runs.
        c.setup(r.get(), deductions(r.get()).get());
        // The cap hints also give -1, although their entries are of type Hint. Only the hint for
        // equal contributions, tested below, has a result of its own.
        EXPECT_EQ(r->Verify(""), c.result) << c.name;
        EXPECT_EQ(entryLines(r.get()), c.expected) << c.name;
    }
}

// Verify has a third result, 1, for a record whose only finding is a hint that the user can
// confirm. The entry carries HintConfirm "1", and HasError stays false because no entry is an
// error.
TEST_F(NjlqTest, EqualContributionsOnlyAskForConfirmation) {
    auto r = record();
    r->SetYWSJFE(money("100"));
    r->SetQBJFE(money("100"));
    // The argument comes back as the RowId of each entry, as text.
    EXPECT_EQ(r->Verify("4"), 1);
    std::string msg;
    r->GetErrorMsg(msg);
    const auto list = nlohmann::json::parse(msg);
    // This must stop the test on failure, because the lines below index the first element.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["PropName"], "YWSJFE");
    EXPECT_EQ(list[0]["RowId"], "4");
    EXPECT_EQ(list[0]["Type"], "Hint");
    EXPECT_EQ(list[0]["HintConfirm"], "1");
    EXPECT_FALSE(r->HasError());
    // An error found before keeps the result at -1.
    r->SetSFYCXLQ(-1);
    EXPECT_EQ(r->Verify("4"), -1);
    // The missing choice and the hint make two. The hint from the first Verify is not counted
    // again, so each run starts with an empty list.
    EXPECT_EQ(entryLines(r.get()).size(), 2u);
}

TEST_F(NjlqTest, CapOfThePensionInsuranceComesFromTheSchedule) {
    // The cap is lowered so that 600 lies above it but below the usual 1000: a limit fixed in the
    // record would let 600 pass. The hint text must name 500.00 as well.
    doubles_.syylbx->cap = money("500");
    auto r = record();
    deductions(r.get())->SetSYYLBX(money("600"));
    EXPECT_EQ(r->Verify(""), -1);
    EXPECT_EQ(entryLines(r.get()), std::vector<std::string>{
                                    "BQQTKC.SYYLBX|Hint|税延养老保险费每月最多允许扣除500.00元，您填写的值已超上限，请注意。"});
    EXPECT_TRUE(doubles_.syylbx->lastFixed);
}

// With the needed field empty, Verify looks for that field's key in the tag. A key with text, as
// in LQYY=退休, means the import could not match it: "not correct". No key, or a key with nothing
// after it, means "please choose". Whenever the key is there, it is removed from the tag and both
// LQFS and LQYY are emptied.
TEST_F(NjlqTest, ReceivingChoiceTellsMissingFromUnknownThroughTheTag) {
    struct Case {
        const char* name;
        std::int32_t sfycxlq;
        const char* lqfs;
        const char* lqyy;
        const char* tag;
        std::vector<std::string> expected;
        // These three are the state after Verify, which here changes the record as well as judging
        // it. Without the key, a stale LQFS of "1" survives a lump-sum error; with the key it
        // becomes empty.
        const char* lqfsAfter;
        const char* lqyyAfter;
        const char* tagAfter;
    } cases[] = {
        {"nothing chosen", -1, "1", "2", "", {"SFYCXLQ|Error|请选择[是否一次性领取]。"}, "1", "2", ""},
        {"unknown choice", 2, "", "", "", {"SFYCXLQ|Error|请选择[是否一次性领取]。"}, "", "", ""},
        {"lump sum without reason", 1, "1", "", "", {"LQYY|Error|请选择[领取原因]。"}, "1", "", ""},
        {"lump sum with an unknown reason", 1, "1", "", "SAVETYPE=IMPORT_EXCEL;LQYY=退休;",
         {"LQYY|Error|[领取原因]不正确。"}, "", "", "SAVETYPE=IMPORT_EXCEL;"},
        {"periodic without mode", 0, "", "2", "", {"LQFS|Error|请选择[领取方式]。"}, "", "2", ""},
        {"periodic with an unknown mode", 0, "", "2", "LQFS=按季;SAVETYPE=IMPORT_EXCEL;",
         {"LQFS|Error|[领取方式]不正确。"}, "", "", "SAVETYPE=IMPORT_EXCEL;"},
        // The import left the key with an empty cell: nothing chosen, yet the key still goes.
        {"lump sum with an empty reason cell", 1, "1", "", "LQYY=;SAVETYPE=IMPORT_EXCEL;",
         {"LQYY|Error|请选择[领取原因]。"}, "", "", "SAVETYPE=IMPORT_EXCEL;"},
        {"periodic with an empty mode cell", 0, "", "2", "SAVETYPE=IMPORT_EXCEL;LQFS=;",
         {"LQFS|Error|请选择[领取方式]。"}, "", "", "SAVETYPE=IMPORT_EXCEL;"},
        // The field that applies is filled: the other one is not looked at.
        {"periodic with mode and reason", 0, "1", "2", "LQYY=x;", {}, "1", "2", "LQYY=x;"},
        {"lump sum with reason", 1, "", "2", "LQFS=x;", {}, "", "2", "LQFS=x;"},
    };
    for (const auto& c : cases) {
        auto r = record();
        r->SetSFYCXLQ(c.sfycxlq);
        r->SetLQFS(c.lqfs);
        r->SetLQYY(c.lqyy);
        r->SetTag(c.tag);
        // Each entry in this table is an error, so an empty list means 0 and anything else -1.
        EXPECT_EQ(r->Verify(""), c.expected.empty() ? 0 : -1) << c.name;
        EXPECT_EQ(entryLines(r.get()), c.expected) << c.name;
        EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItemNJLQ::GetLQFS), c.lqfsAfter) << c.name;
        EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItemNJLQ::GetLQYY), c.lqyyAfter) << c.name;
        std::string tag;
        r->GetTag(tag);
        EXPECT_EQ(tag, c.tagAfter) << c.name;
    }
}

// Calc empties the field that does not belong to the choice: 1 keeps the reason, 0 keeps the mode.
// For -1 and 2 neither is known to apply, so both stay.
TEST_F(NjlqTest, CalcKeepsOnlyTheReceivingFieldThatApplies) {
    struct Case {
        std::int32_t sfycxlq;
        const char* lqfs;
        const char* lqyy;
    } cases[] = {{1, "", "2"}, {0, "1", ""}, {-1, "1", "2"}, {2, "1", "2"}};
    for (const auto& c : cases) {
        auto r = record();
        r->SetSFYCXLQ(c.sfycxlq);
        r->SetLQFS("1");
        r->SetLQYY("2");
        r->Calc("SAVETYPE=IMPORT_EXCEL;");
        EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItemNJLQ::GetLQFS), c.lqfs) << c.sfycxlq;
        EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItemNJLQ::GetLQYY), c.lqyy) << c.sfycxlq;
    }
}

TEST_F(NjlqTest, TotalsCopyAndResetLeavingTheFields) {
    auto fresh = makeCom<TQWT_YKYJ_TaxItemNJLQ>();
    // The starting value must differ from 0, which already means periodic; at -1 Verify asks for a
    // choice.
    EXPECT_EQ(fresh->GetSFYCXLQ(), -1);

    auto r = record();
    r->SetSFYCXLQ(1);
    r->SetLQYY("2");
    r->SetFTYFS(12);
    auto q = deductions(r.get());
    // With this flag off, JCFY stays out of the totals: 100 + 200 + 10 gives 310, and the 5000 is
    // not added.
    EXPECT_FALSE(q->GetTJJCFY());
    q->SetSYJKBX(money("100"));
    q->SetSYYLBX(money("200"));
    q->SetQT(money("10"));
    q->SetJCFY(money("5000"));
    EXPECT_EQ(r->GetKCJJCHJ(), money("310"));
    EXPECT_EQ(r->GetQTJE(), money("10"));

    // A copy takes the published fields and five of the other deductions, JCFY among them.
    auto copy = makeCom<TQWT_YKYJ_TaxItemNJLQ>();
    copy->CopyFrom(r.get());
    EXPECT_EQ(copy->GetSFYCXLQ(), 1);
    EXPECT_EQ(copy->GetFTYFS(), 12);
    EXPECT_EQ(copy->GetQBJFE(), money("500"));
    EXPECT_EQ(text(copy.get(), &IQWT_YKYJ_TaxItemNJLQ::GetLQYY), "2");
    auto cq = deductions(copy.get());
    EXPECT_EQ(cq->GetJCFY(), money("5000"));
    // The copy's flag is off as well, so its total is again 310 although JCFY arrived with 5000.
    EXPECT_EQ(cq->GetBQQTKCHJ(), money("310"));

    // Reset is the base's: the record's own fields and its deductions stay.
    r->Reset();
    EXPECT_EQ(r->GetSRE(), Currency());
    EXPECT_EQ(r->GetYWSJFE(), money("100"));
    EXPECT_EQ(r->GetQBJFE(), money("500"));
    EXPECT_EQ(r->GetFTYFS(), 12);
    EXPECT_EQ(r->GetSFYCXLQ(), 1);
    // The mode is still there beside a lump-sum choice because Calc has not run on this record;
    // neither Reset nor the totals tidy it up.
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItemNJLQ::GetLQFS), "1");
    EXPECT_EQ(text(r.get(), &IQWT_YKYJ_TaxItemNJLQ::GetLQYY), "2");
    EXPECT_EQ(q->GetBQQTKCHJ(), money("310"));
    EXPECT_EQ(q->GetJCFY(), money("5000"));
}

}  // namespace
}  // namespace qwt::wagetax::test
