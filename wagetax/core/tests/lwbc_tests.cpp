// The labour-remuneration record: derivations by kind, totals, key, copy and reset, and its checks
// with their texts and order.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rendezvous.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/taxitem_lwbc.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/taxitems.h"

namespace qwt::wagetax::test {

using namespace qwt::testsupport;

namespace {

// Employment-type codes of the dictionary.
constexpr int kEmployee = 10, kInsuranceAgent = 21, kBroker = 22, kIntern = 23, kOther = 29;

// The employment type that suits each kind.
int suitingType(const std::string& sdxm) {
    // Kinds with a required type of their own get exactly that type. The rest, such as 0401 and
    // 0499, fall through to kOther, which passes because those kinds refuse kEmployee.
    if (sdxm == "0402") return kInsuranceAgent;
    if (sdxm == "0403") return kBroker;
    if (sdxm == "0489") return kIntern;
    return kOther;
}

// Fixture for labour-remuneration records built in memory. record() gives one that is already
// calculated for a fitting payee. A test then breaks single values through the record's setters or
// through deductions() and reads the outcome from Verify. The environment's months are shared
// between tests, so tests that depend on them set them first.
class LwbcTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTENV(); }

    // A record of a payee whose employment type suits the kind, derived by Calc.
    ComPtr<TQWT_YKYJ_TaxItemLWBC> record(const std::string& sdxm, const char* sre, int rzsglx = -1) {
        // A negative rzsglx, the default, means "take the type that suits the kind". A test passes
        // a real code, such as kEmployee for 0402, when it wants the employment-type check to
        // object.
        auto payee = NewPayee("L0001", "劳务甲", "101");
        payee->SetRZSGLX(rzsglx < 0 ? suitingType(sdxm) : rzsglx);
        auto r = makeCom<TQWT_YKYJ_TaxItemLWBC>();
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(TestEnv::Month);
        r->SetKJYF("201902");
        r->SetNSRID("L0001");
        r->SetNsrItem(payee.get());
        r->SetSDXM(sdxm);
        r->SetSRE(money(sre));
        // Calc comes last because it derives from the kind and income set above: 0402 with 10000
        // leaves here with FY 2000, ZYCB 2000 and JCFY 5000. Setters called later do not derive
        // again, which is how tests plant a wrong amount for Verify to find.
        r->Calc("");
        return r;
    }

    // Hands out the record's own nested deductions, not a copy: amounts written through the result
    // show up in the record's totals and checks.
    static ComPtr<IQWT_YKYJ_BQQTKC> deductions(TQWT_YKYJ_TaxItemLWBC* r) {
        ComPtr<IQWT_YKYJ_BQQTKC> b;
        r->GetBQQTKC(b);
        return b;
    }
};

// The expense is 20% of income for 0402, 0403 and 0489 even on small sums (3000 gives 600). For
// 0401 and 0499 it is 800 up to 4000 and 20% above. Only 0402 and 0403 get a cost, a quarter of
// income less the rounded expense: 1000.03 gives 200.006, so 200.01, then 800.02 / 4 = 200.005, so
// 200.01.
TEST_F(LwbcTest, CalcDerivesExpenseCostAndBasicDeductionByKind) {
    struct Case {
        const char* sdxm;
        const char* sre;
        const char* fy;
        const char* zycb;
        const char* jcfy;  // the record's JCFY after Calc; it starts at 123.45
    } cases[] = {
        {"0402", "10000", "2000", "2000", "5000"},
        {"0403", "10000", "2000", "2000", "5000"},
        {"0402", "1234.56", "246.91", "246.91", "5000"},
        {"0402", "1000.03", "200.01", "200.01", "5000"},  // a quarter of 800.02 is a half cent
        {"0402", "0", "0", "0", "5000"},
        {"0489", "10000", "2000", "0", "5000"},
        {"0489", "3000", "600", "0", "5000"},
        {"0401", "3000", "800", "0", "123.45"},
        {"0401", "5000", "1000", "0", "123.45"},
        {"0499", "4000", "800", "0", "123.45"},
    };
    for (const auto& c : cases) {
        // Built without record(), so there is no payee: the derivation has to work from the month,
        // kind and income alone.
        auto r = makeCom<TQWT_YKYJ_TaxItemLWBC>();
        r->SetSDYF(TestEnv::Month);
        r->SetSDXM(c.sdxm);
        r->SetSRE(money(c.sre));
        // A value that Calc would not produce itself, so that "left alone" differs from "written":
        // 0401 and 0499 must still show 123.45 afterwards, while the other kinds must have
        // replaced it with 5000.
        r->SetJCFY(money("123.45"));
        r->Calc("");
        auto b = deductions(r.get());
        EXPECT_EQ(r->GetFY(), money(c.fy)) << c.sdxm << " " << c.sre;
        EXPECT_EQ(b->GetZYCB(), money(c.zycb)) << c.sdxm << " " << c.sre;
        EXPECT_EQ(r->GetJCFY(), money(c.jcfy)) << c.sdxm << " " << c.sre;
        // The record's basic deduction is its own; the one of the deductions stays untouched.
        EXPECT_EQ(b->GetJCFY(), Currency()) << c.sdxm;
        // QTJE = BQQTKC.JCFY + QT + ZYCB.
        EXPECT_EQ(r->GetQTJE(), money(c.zycb)) << c.sdxm;
    }
}

// Calc has to write one entry trace and one exit trace per call. Traces are looked for with the
// debugger switched on, and its former state is put back at the end because other tests use the
// same debugger.
TEST_F(LwbcTest, CalcWritesRoutineTracesOnEntryAndExit) {
    ComPtr<IDebugger> debugger = GetDebugger();
    ASSERT_TRUE(debugger);
    const bool was = debugger->IsEnabled();
    debugger->SetEnabled(true);
    const std::string enter = "[TRACE] Enter TQWT_YKYJ_TaxItemLWBC.Calc Enter";
    const std::string leave = "[TRACE] Leave TQWT_YKYJ_TaxItemLWBC.Calc Leave";
    // The log may already hold traces of earlier Calc calls in this process, so the test compares
    // counts before and after. record() calls Calc once, hence exactly one more of each line.
    const std::string before = logText();
    record("0402", "10000");
    const std::string after = logText();
    debugger->SetEnabled(was);
    EXPECT_EQ(occurrences(after, enter), occurrences(before, enter) + 1);
    EXPECT_EQ(occurrences(after, leave), occurrences(before, leave) + 1);
}

TEST_F(LwbcTest, ACalculatedRecordOfASuitingPayeeVerifiesClean) {
    // With income month and withholding month equal, the employment-type check takes part too, so
    // a clean result covers it as well as the amount checks.
    TestEnv::get().setMonths(TestEnv::Month, TestEnv::Month);
    for (const char* sdxm : {"0401", "0402", "0403", "0489", "0499"}) {
        auto r = record(sdxm, "10000");
        EXPECT_EQ(r->Verify("3"), 0) << sdxm << " " << messages(r.get()).dump();
        EXPECT_FALSE(r->HasError());
    }
}

// KCJJCHJ adds QT, YXKCDSF and ZYCB: 100 + 50 + 7 = 157. QTJE takes JCFY in place of the
// deductible taxes: 5000 + 100 + 7 = 5107. Neither total looks at the kind, so a cost of 7 counts
// even for 0401, where refusing it is left to Verify.
TEST_F(LwbcTest, DeductionTotalCountsDeductibleTaxesOnceForEveryKind) {
    for (const char* sdxm : {"0401", "0499", "0402", "0489"}) {
        auto r = record(sdxm, "10000");
        auto b = deductions(r.get());
        b->SetQT(money("100"));
        b->SetYXKCDSF(money("50"));
        b->SetZYCB(money("7"));
        b->SetJCFY(money("5000"));  // outside the total: its switch is off
        EXPECT_FALSE(b->GetTJJCFY());
        EXPECT_EQ(r->GetKCJJCHJ(), money("157")) << sdxm;
        std::string text;
        r->GetPropValueByName("KCJJCHJ", text);
        EXPECT_EQ(text, "157.00") << sdxm;
        EXPECT_EQ(r->GetQTJE(), money("5107")) << sdxm;
    }
}

// Without a WYID the key is agent, payee, income month and kind, so two records of one payee that
// differ only in income share a key. Once WYID is set it replaces the whole composed key and tells
// them apart.
TEST_F(LwbcTest, KeyIsTheDetailRowIdWhenThereIsOne) {
    auto a = record("0401", "1000");
    auto b = record("0401", "2000");
    std::string ka, kb;
    a->GetKey(ka);
    b->GetKey(kb);
    EXPECT_EQ(ka, "12_L0001_201901_0401");
    EXPECT_EQ(ka, kb);
    a->SetWYID("W-1");
    b->SetWYID("W-2");
    a->GetKey(ka);
    b->GetKey(kb);
    EXPECT_EQ(ka, "W-1");
    EXPECT_EQ(kb, "W-2");
}

TEST_F(LwbcTest, CopyTakesNestedAmountsAndResetKeepsTheDerivedOnes) {
    auto source = record("0402", "10000");
    auto sb = deductions(source.get());
    // Each nested amount gets a different value, so a copy that mixes up two fields fails. The
    // nested JCFY of 5 also differs from the record's own 5000, which keeps the two basic
    // deductions apart.
    sb->SetNJ(money("1"));
    sb->SetSYJKBX(money("2"));
    sb->SetSYYLBX(money("3"));
    sb->SetQT(money("4"));
    sb->SetJCFY(money("5"));
    sb->SetYXKCDSF(money("6"));
    source->SetWYID("W-9");

    auto copy = makeCom<TQWT_YKYJ_TaxItemLWBC>();
    copy->CopyFrom(static_cast<IQWT_YKYJ_TaxItemLWBC*>(source.get()));
    auto cb = deductions(copy.get());
    EXPECT_EQ(copy->GetFY(), money("2000"));
    EXPECT_EQ(copy->GetJCFY(), money("5000"));
    EXPECT_EQ(copy->GetSRE(), money("10000"));
    EXPECT_EQ(cb->GetNJ(), money("1"));
    EXPECT_EQ(cb->GetSYJKBX(), money("2"));
    EXPECT_EQ(cb->GetSYYLBX(), money("3"));
    EXPECT_EQ(cb->GetQT(), money("4"));
    EXPECT_EQ(cb->GetJCFY(), money("5"));
    EXPECT_EQ(cb->GetYXKCDSF(), money("6"));
    EXPECT_EQ(cb->GetZYCB(), money("2000"));
    EXPECT_NE(cb.get(), sb.get());  // its own sub-object, not the source's
    std::string key;
    copy->GetKey(key);
    EXPECT_EQ(key, "W-9");

    // Reset clears the income and most nested amounts, but FY, the record's JCFY and the nested
    // JCFY survive. A record reused after Reset therefore still carries 2000 and 5000 from its
    // former income until they are set or calculated again.
    copy->Reset();
    EXPECT_EQ(copy->GetSRE(), Currency());
    EXPECT_EQ(cb->GetNJ() + cb->GetSYJKBX() + cb->GetSYYLBX() + cb->GetQT() + cb->GetYXKCDSF() + cb->GetZYCB(),
              Currency());
    EXPECT_EQ(cb->GetJCFY(), money("5"));
    EXPECT_EQ(copy->GetFY(), money("2000"));
    EXPECT_EQ(copy->GetJCFY(), money("5000"));

    // A source without the nested amounts cannot be converted: the caller hears of it.
    auto plain = NewRecord(nullptr, "0401", money("1"));
    EXPECT_THROW(copy->CopyFrom(static_cast<IQWT_YKYJ_TaxItem*>(plain.get())), std::invalid_argument);
}

// 0402, 0403 and 0489 each demand one employment type, while 0401 and 0499 only turn employees
// away. The check applies when the income month is the withholding month or later, and its entry
// is put on "XM", the payee's name, rather than on the type.
TEST_F(LwbcTest, EmploymentTypeMustSuitTheKindWhileTheMonthIsCurrent) {
    const std::string agentOnly = "【人员信息采集】中人员的任职受雇从业类型为[保险营销员]才允许填写该所得项目。";
    struct Case {
        const char* sdxm;
        int rzsglx;
        std::string message;  // the entry on "XM", empty for none
    } cases[] = {
        {"0402", kEmployee, agentOnly},
        {"0402", kInsuranceAgent, ""},
        {"0403", kInsuranceAgent, "【人员信息采集】中人员的任职受雇从业类型为[证券经纪人]才允许填写该所得项目。"},
        {"0403", kBroker, ""},
        {"0489", kOther, "【人员信息采集】中人员的任职受雇从业类型为[实习学生（全日制学历教育）]才允许填写该所得项目。"},
        {"0489", kIntern, ""},
        {"0401", kEmployee, "【人员信息采集】中人员的任职受雇从业类型为[雇员]不允许填写该所得项目。"},
        {"0499", kEmployee, "【人员信息采集】中人员的任职受雇从业类型为[雇员]不允许填写该所得项目。"},
        {"0401", kInsuranceAgent, ""},
    };
    TestEnv::get().setMonths(TestEnv::Month, TestEnv::Month);
    for (const auto& c : cases) {
        auto r = record(c.sdxm, "10000", c.rzsglx);
        const int result = r->Verify("");
        auto list = messages(r.get());
        if (c.message.empty()) {
            EXPECT_EQ(result, 0) << c.sdxm << " " << c.rzsglx << " " << list.dump();
            continue;
        }
        EXPECT_EQ(result, -1);
        // Stops the test here on a wrong count, because the lines below read the first entry
        // without checking that there is one.
        ASSERT_EQ(list.size(), 1u) << list.dump();
        EXPECT_EQ(list[0]["PropName"], "XM");
        EXPECT_EQ(list[0]["ErrorMsg"], c.message);
        EXPECT_EQ(list[0]["Type"], "Error");
    }

    // An income month later than the withholding month is checked too; an earlier one is not.
    TestEnv::get().setMonths("201901", "201902");
    // record() always stamps the same SDYF, so between this case and the next only the
    // environment's months change. The pairing of 0402 with an employee is wrong in both.
    auto later = record("0402", "10000", kEmployee);
    EXPECT_EQ(later->Verify(""), -1);
    TestEnv::get().setMonths("201902", "201901");
    auto earlier = record("0402", "10000", kEmployee);
    EXPECT_EQ(earlier->Verify(""), 0) << messages(earlier.get()).dump();

    // Without a payee record only the common check speaks.
    TestEnv::get().setMonths(TestEnv::Month, TestEnv::Month);
    // The employee type would fail the check for 0402. Taking the payee away must leave the common
    // message as the single entry, which shows that the type check is skipped rather than run on
    // nothing.
    auto lost = record("0402", "10000", kEmployee);
    lost->SetNsrItem(nullptr);
    EXPECT_EQ(lost->Verify(""), -1);
    auto list = messages(lost.get());
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list[0]["ErrorMsg"], "纳税人信息不全，系统不能保存，请检查。");
}

// Every row starts from an income of 10000, so the limits follow from it: deductions of 9000 +
// 1000.01 exceed it by a cent. For 0402 the derived cost of 2000 counts too, so 7000 + 1000 + 2000
// is just allowed. Tax-free income may reach 10000 - 2000 = 8000. Rows with a positive QT set a
// remark unless the missing remark is what they test.
TEST_F(LwbcTest, EachCheckGivesItsEntry) {
    using Mutate = std::function<void(TQWT_YKYJ_TaxItemLWBC&, IQWT_YKYJ_BQQTKC&)>;
    // Large enough to break the range check of an amount. As QT, YXKCDSF or ZYCB it also exceeds
    // the income, so those rows expect an entry on SRE first. For the insurances the range entry
    // stands alone, without the cap hint.
    const Currency huge = money("10000000000000");
    const std::string oneOffNet = "免税收入不能大于(收入-费用)，其中当收入小于4000时，费用等于800，收入大于4000时，费用等于收入的20%。";
    struct Case {
        const char* name;
        const char* sdxm;
        Mutate mutate;
        std::vector<Entry> expected;
    } cases[] = {
        {"deductions, one-off", "0401",
         [](auto& r, auto& b) { b.SetQT(money("9000")), b.SetYXKCDSF(money("1000.01")), r.SetBZ("培训费"); },
         {{"SRE", "其他+允许扣除的税费不能大于收入，请检查。"}}},
        {"deductions, continuous", "0489",
         [](auto& r, auto& b) { b.SetQT(money("9000")), b.SetYXKCDSF(money("1000.01")), r.SetBZ("培训费"); },
         {{"SRE", "其他+允许扣除的税费不能大于本期收入，请检查。"}}},
        {"deductions with cost", "0402",
         [](auto& r, auto& b) { b.SetQT(money("7000")), b.SetYXKCDSF(money("1000.01")), r.SetBZ("培训费"); },
         {{"SRE", "其他+允许扣除的税费+展业成本不能大于本期收入，请检查。"}}},
        {"deductions equal to income", "0402",
         [](auto& r, auto& b) { b.SetQT(money("7000")), b.SetYXKCDSF(money("1000")), r.SetBZ("培训费"); },
         {}},
        {"annuity", "0401", [](auto&, auto& b) { b.SetNJ(money("0.01")); }, {{"BQQTKC.NJ", "数据项[年金]不可填写。"}}},
        {"health insurance at its cap", "0401", [](auto&, auto& b) { b.SetSYJKBX(money("200")); }, {}},
        {"health insurance above its cap", "0401", [](auto&, auto& b) { b.SetSYJKBX(money("300")); },
         {{"BQQTKC.SYJKBX", "填写的[商业健康保险费]超过上限[200.00]元，请确认是否已正确填写？", "Hint"}}},
        {"health insurance out of range", "0401", [&](auto&, auto& b) { b.SetSYJKBX(huge); },
         {{"BQQTKC.SYJKBX", "项目[商业健康保险费]数据超过了最大范围，请检查！"}}},
        {"health insurance negative", "0401", [](auto&, auto& b) { b.SetSYJKBX(money("-1")); },
         {{"BQQTKC.SYJKBX", "项目[商业健康保险费]不能小于零！"}}},
        {"pension negative", "0401", [](auto&, auto& b) { b.SetSYYLBX(money("-1")); },
         {{"BQQTKC.SYYLBX", "项目[税延养老保险费]不能小于零！"}}},
        {"pension out of range", "0401", [&](auto&, auto& b) { b.SetSYYLBX(huge); },
         {{"BQQTKC.SYYLBX", "项目[税延养老保险费]数据超过了最大范围，请检查！"}}},
        {"expense, one-off", "0401", [](auto& r, auto&) { r.SetFY(money("1999.99")); },
         {{"FY", "当收入小于4000时，费用等于800，收入大于4000时，费用等于收入的20%。"}}},
        {"expense, continuous", "0489", [](auto& r, auto&) { r.SetFY(money("2000.01")); },
         {{"FY", "当本期收入小于4000时，费用等于800，本期收入大于4000时，费用等于本期收入的20%。"}}},
        {"tax-free at the net income", "0401", [](auto& r, auto&) { r.SetMSSD(money("8000")); }, {}},
        {"tax-free, one-off", "0401", [](auto& r, auto&) { r.SetMSSD(money("8000.01")); }, {{"MSSD", oneOffNet}}},
        {"tax-free, continuous", "0489", [](auto& r, auto&) { r.SetMSSD(money("8000.01")); },
         {{"MSSD", "本期免税收入不能大于(本期收入-费用)，费用等于本期收入的20%"}}},
        {"basic deduction negative", "0489", [](auto&, auto& b) { b.SetJCFY(money("-0.01")); },
         {{"BQQTKC.JCFY", "项目[减除费用]不能小于零！"}}},
        {"other negative", "0401", [](auto&, auto& b) { b.SetQT(money("-1")); },
         {{"BQQTKC.QT", "项目[其他]不能小于零！"}}},
        {"other out of range", "0401", [&](auto& r, auto& b) { b.SetQT(huge), r.SetBZ("培训费"); },
         {{"SRE", "其他+允许扣除的税费不能大于收入，请检查。"},
          {"BQQTKC.QT", "项目[其他]数据超过了最大范围，请检查！"}}},
        {"other without remark", "0401", [](auto&, auto& b) { b.SetQT(money("1")); },
         {{"BZ", "根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。"}}},
        {"deductible taxes negative", "0401", [](auto&, auto& b) { b.SetYXKCDSF(money("-1")); },
         {{"BQQTKC.YXKCDSF", "项目[允许扣除的税费]不能小于零！"}}},
        {"deductible taxes out of range", "0489", [&](auto&, auto& b) { b.SetYXKCDSF(huge); },
         {{"SRE", "其他+允许扣除的税费不能大于本期收入，请检查。"},
          {"BQQTKC.YXKCDSF", "项目[允许扣除的税费]数据超过了最大范围，请检查！"}}},
        {"cost on a kind without it", "0489", [](auto&, auto& b) { b.SetZYCB(money("1")); },
         {{"BQQTKC.ZYCB", "数据项[展业成本]不可填写。"}}},
        {"cost negative", "0403", [](auto&, auto& b) { b.SetZYCB(money("-1")); },
         {{"BQQTKC.ZYCB", "项目[展业成本]不能小于零！"}}},
        {"cost out of range", "0402", [&](auto&, auto& b) { b.SetZYCB(huge); },
         {{"SRE", "其他+允许扣除的税费+展业成本不能大于本期收入，请检查。"},
          {"BQQTKC.ZYCB", "项目[展业成本]数据超过了最大范围，请检查！"}}},
    };
    for (const auto& c : cases) {
        // A fresh record for each row keeps one mutation from leaking into the next. Its payee
        // suits the kind, so no entry on "XM" can join the expected ones whatever the months are.
        auto r = record(c.sdxm, "10000");
        auto b = deductions(r.get());
        c.mutate(*r, *b);
        const int result = r->Verify("5");
        auto list = messages(r.get());
        // Verify returns -1 for any entry, a mere "Hint" included, as the row with health
        // insurance above its cap shows. Callers have to read Type to tell a hint from an error.
        EXPECT_EQ(result, c.expected.empty() ? 0 : -1) << c.name;
        ASSERT_EQ(list.size(), c.expected.size()) << c.name << " " << list.dump();
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i]["PropName"], c.expected[i].prop) << c.name;
            EXPECT_EQ(list[i]["ErrorMsg"], c.expected[i].message) << c.name;
            EXPECT_EQ(list[i]["Type"], c.expected[i].type) << c.name;
            EXPECT_EQ(list[i]["RowId"], "5") << c.name;
        }
    }
}

// The pension cap is asked of the manager, here a double set to 800, and is not a constant of the
// record. The cap itself is allowed and one cent more gives a hint that quotes the cap.
TEST_F(LwbcTest, PensionCapComesFromTheScheduleManager) {
    ManagerDoubles doubles;
    doubles.syylbx->cap = money("800");
    auto r = record("0401", "10000");
    auto b = deductions(r.get());
    b->SetSYYLBX(money("800"));
    EXPECT_EQ(r->Verify(""), 0);
    b->SetSYYLBX(money("800.01"));
    EXPECT_EQ(r->Verify(""), -1);
    auto list = messages(r.get());
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list[0]["Type"], "Hint");
    EXPECT_EQ(list[0]["ErrorMsg"], "税延养老保险费每月最多允许扣除800.00元，您填写的值已超上限，请注意。");
    EXPECT_TRUE(doubles.syylbx->lastFixed);
}

// One record breaks many checks at once and the entries must come in a fixed order, whatever order
// the setters ran in. QT of 20000 causes two of them: it exceeds the income (SRE) and has no
// remark (BZ), which is reported between JCFY and YXKCDSF.
TEST_F(LwbcTest, AllChecksRunInTheirOrder) {
    TestEnv::get().setMonths(TestEnv::Month, TestEnv::Month);
    auto r = record("0401", "10000", kEmployee);
    auto b = deductions(r.get());
    b->SetQT(money("20000"));
    b->SetNJ(money("1"));
    b->SetSYJKBX(money("300"));
    b->SetSYYLBX(money("-1"));
    b->SetJCFY(money("-1"));
    b->SetYXKCDSF(money("-1"));
    b->SetZYCB(money("1"));
    r->SetFY(money("1"));
    // Above the net income whichever expense is taken: 10000 - 1 = 9999 with the one entered here,
    // 10000 - 2000 = 8000 with the derived one.
    r->SetMSSD(money("9999.5"));
    EXPECT_EQ(r->Verify(""), -1);
    std::vector<std::string> props;
    for (const auto& e : messages(r.get())) props.push_back(e["PropName"]);
    const std::vector<std::string> expected = {
        "XM", "SRE", "BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX", "FY", "MSSD", "BQQTKC.JCFY", "BZ",
        "BQQTKC.YXKCDSF", "BQQTKC.ZYCB"};
    // Comparing whole lists catches a check that is missing, doubled or moved. A new check that
    // this record breaks needs its place in the expected list.
    EXPECT_EQ(props, expected);
}

}  // namespace
}  // namespace qwt::wagetax::test
