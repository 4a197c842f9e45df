// The six smaller income items (contract termination, early retirement, state-enterprise heads,
// housing below cost, internal retirement, tax-deferred pension): their settings, derivations,
// the order of their checks, Reset and CopyFrom.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/taxitem_others.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/taxitems.h"

namespace qwt::wagetax::test {

using qwt::testsupport::AnnualAverageWage;
using qwt::testsupport::entries;
using qwt::testsupport::Entry;
using qwt::testsupport::money;
using qwt::testsupport::NewPayee;
using qwt::testsupport::TestEnv;

namespace {

using Entries = std::vector<Entry>;  // every check of these items is an error

// A record of one of the six items, as its interface to the other records and its deductions.
struct Rec {
    // Both pointers reach one record: other is the deductions object that item owns, so a value
    // set through other is what item checks, totals and copies.
    ComPtr<IQWT_YKYJ_TaxItem> item;
    ComPtr<IQWT_YKYJ_BQQTKC> other;
};

// Builds an item of the concrete type T and returns it by its common interface, so that tables can
// treat the six alike. The deductions are fetched while the concrete type is still at hand.
template <class T>
Rec make(INsrItem* payee, const char* sdxm, const char* sre) {
    auto t = makeCom<T>();
    Rec r;
    r.item = t;
    t->GetBQQTKC(r.other);
    r.item->SetKJYWRID(TestEnv::AgentId);
    r.item->SetSDYF(TestEnv::Month);
    r.item->SetKJYF("201902");
    r.item->SetSDXM(sdxm);
    r.item->SetSRE(money(sre));
    // Without a payee the record gets neither an id nor a payee item. The copy tests use this for
    // a bare target, so that what they find there has come from CopyFrom.
    if (payee) {
        r.item->SetNSRID("A0001");
        r.item->SetNsrItem(payee);
    }
    return r;
}

// Pairs the name used in the case tables with a maker that hides the concrete type. Each call of
// make gives a new record.
struct Kind {
    const char* name;
    std::function<Rec(INsrItem*, const char* sre)> make;
};

const std::vector<Kind>& kinds() {
    // Built once, on first use, and kept until the program ends, which is why kind() can return a
    // reference into it.
    static const std::vector<Kind> all = {
        {"JCLDHTYCXBC", [](INsrItem* p, const char* s) { return make<TQWT_YKYJ_TaxItemJCLDHTYCXBC>(p, "0108", s); }},
        {"TQTX", [](INsrItem* p, const char* s) { return make<TQWT_YKYJ_TaxItemTQTX>(p, "0111", s); }},
        {"YQFZRSR", [](INsrItem* p, const char* s) { return make<TQWT_YKYJ_TaxItemYQFZRSR>(p, "0112", s); }},
        {"DWDJXZGSF", [](INsrItem* p, const char* s) { return make<TQWT_YKYJ_TaxItemDWDJXZGSF>(p, "0113", s); }},
        {"NTBC", [](INsrItem* p, const char* s) { return make<TQWT_YKYJ_TaxItemNTBC>(p, "0107", s); }},
        {"SSDYXSYYLJ", [](INsrItem* p, const char* s) { return make<TQWT_YKYJ_TaxItemSSDYXSYYLJ>(p, "0114", s); }},
    };
    return all;
}

const Kind& kind(const std::string& name) {
    for (const auto& k : kinds())
        if (name == k.name) return k;
    // A misspelt name in a case table ends the test with the name as the message, as there is no
    // sensible item to fall back on.
    throw std::logic_error(name);
}

template <class I>
ComPtr<I> as(const Rec& r) {
    auto typed = queryAs<I>(r.item.get());
    EXPECT_TRUE(typed);
    return typed;
}

// Turns the interface query into a plain yes or no, so that each instantiation can be stored as a
// function pointer in the table below.
template <class I>
bool answers(IQWT_YKYJ_TaxItem* r) {
    return static_cast<bool>(queryAs<I>(r));
}

class OthersTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTENV(); }
    ComPtr<INsrItem> payee_ = NewPayee("A0001", "张三", "007");
    ManagerDoubles doubles_;
};

// ---- construction ------------------------------------------------------------------------------

TEST_F(OthersTest, EachItemStartsWithItsOwnDeductionSettings) {
    // countsJcfy is the flag that decides whether JCFY enters the total of the other deductions;
    // jcfy is its amount right after construction, before any Calc.
    struct Case {
        const char* kind;
        bool (*answers)(IQWT_YKYJ_TaxItem*);  // queries the item's own interface
        bool countsJcfy;
        const char* jcfy;
    } cases[] = {
        {"JCLDHTYCXBC", &answers<IQWT_YKYJ_TaxItemJCLDHTYCXBC>, true, "0"},
        {"TQTX", &answers<IQWT_YKYJ_TaxItemTQTX>, true, "0"},
        {"YQFZRSR", &answers<IQWT_YKYJ_TaxItemYQFZRSR>, true, "0"},
        {"DWDJXZGSF", &answers<IQWT_YKYJ_TaxItemDWDJXZGSF>, false, "0"},
        {"NTBC", &answers<IQWT_YKYJ_TaxItemNTBC>, false, "5000"},  // the month's basic deduction
        {"SSDYXSYYLJ", &answers<IQWT_YKYJ_TaxItemSSDYXSYYLJ>, false, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Rec r = kind(c.kind).make(payee_.get(), "100");
        EXPECT_TRUE(c.answers(r.item.get()));
        // Stops here when the item hands out no deductions, since the lines below go through the
        // pointer.
        ASSERT_TRUE(r.other);
        EXPECT_EQ(r.other->GetTJJCFY(), c.countsJcfy);
        EXPECT_EQ(r.other->GetJCFY(), money(c.jcfy));
        // The record publishes the object it owns: a dotted path reaches into it.
        r.other->SetQT(money("12.5"));
        std::string text;
        r.item->GetPropValueByName("BQQTKC.QT", text);
        EXPECT_EQ(text, "12.50");
    }
    // Their own published properties follow the base record's, in this order.
    const int baseCount = NewRecord(nullptr, "0108", Currency())->GetPropCount();
    // The index loop starts at the property count of a plain record, so these lists hold just what
    // each item adds. Order matters: a property inserted in the middle changes the expected names.
    const std::map<std::string, std::vector<std::string>> own = {
        {"TQTX", {"NJJCFY", "YearNum", "JCFY", "BQQTKC"}}, {"NTBC", {"FTYFS", "BQQTKC", "FTYSRE"}},
        {"JCLDHTYCXBC", {"BQQTKC"}}, {"YQFZRSR", {"BQQTKC"}}, {"DWDJXZGSF", {"BQQTKC"}}, {"SSDYXSYYLJ", {"BQQTKC"}}};
    for (const auto& [name, props] : own) {
        Rec r = kind(name).make(payee_.get(), "100");
        std::vector<std::string> names;
        for (int i = baseCount; i < r.item->GetPropCount(); ++i) {
            std::string n;
            r.item->GetPropName(i, n);
            names.push_back(n);
        }
        EXPECT_EQ(names, props) << name;
    }
    // The Rec is a temporary and is gone after this line; the typed pointer alone keeps the record
    // for the two checks below.
    auto tqtx = as<IQWT_YKYJ_TaxItemTQTX>(kind("TQTX").make(payee_.get(), "100"));
    EXPECT_EQ(tqtx->GetNJJCFY(), money("60000"));
    // A new record has no years yet, and Verify refuses 0, so the count has to be set before the
    // item can pass.
    EXPECT_EQ(tqtx->GetYearNum(), 0);
}

TEST_F(OthersTest, InternalRetirementTakesTheDeductionOfTheDeclarationMonth) {
    // Set before the record is made, because the item comes out of its construction with the
    // deduction already filled in.
    doubles_.declare->sdyf = "201912";
    Rec r = kind("NTBC").make(payee_.get(), "100");
    EXPECT_EQ(r.other->GetJCFY(), money("5000"));
}

// ---- the order of the checks -------------------------------------------------------------------

// Everything that can be wrong with the other deductions at once; the base checks all pass.
void allWrong(Rec& r) {
    // Five amounts of 1. Internal retirement reports none of them, while the other items refuse
    // each one as not to be filled in.
    for (auto set : {&IQWT_YKYJ_BQQTKC::SetNJ, &IQWT_YKYJ_BQQTKC::SetSYJKBX, &IQWT_YKYJ_BQQTKC::SetSYYLBX,
                     &IQWT_YKYJ_BQQTKC::SetYXKCDSF, &IQWT_YKYJ_BQQTKC::SetZYCB})
        (r.other.get()->*set)(money("1"));
    // The first amount past the bound. It also exceeds the incomes used here, and since no remark
    // is set it brings the remark error with it.
    r.other->SetQT(MaxRecordAmount + Currency::fromRaw(1));
    // A negative amount fails for every item but with different texts: below zero where a basic
    // deduction is allowed, not to be filled in where it is not, and incorrect for internal
    // retirement, which expects the month's amount.
    r.other->SetJCFY(money("-1"));
}

// Split from kNotAllowedTail because the entries for QT, the remark and JCFY come between the two
// groups in the order of the checks.
const Entries kNotAllowedNJ = {{"BQQTKC.NJ", "数据项[年金]不可填写。"},
                               {"BQQTKC.SYJKBX", "数据项[商业健康保险费]不可填写。"},
                               {"BQQTKC.SYYLBX", "数据项[税延养老保险费]不可填写。"}};
const Entries kNotAllowedTail = {{"BQQTKC.YXKCDSF", "数据项[允许扣除的税费]不可填写。"},
                                 {"BQQTKC.ZYCB", "数据项[展业成本]不可填写。"}};
const Entry kQtTooLarge{"BQQTKC.QT", "项目[其他]数据超过了最大范围，请检查！"};
const Entry kQtNegative{"BQQTKC.QT", "项目[其他]不能小于零！"};
const Entry kRemarkEntry{"BZ", "根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。"};
const Entry kJcfyNegative{"BQQTKC.JCFY", "项目[减除费用]不能小于零！"};
const Entry kJcfyNotAllowed{"BQQTKC.JCFY", "数据项[减除费用]不可填写。"};
const Entry kOverIncome{"SRE", "本期其他扣除不能大于收入，请检查。"};

// Puts the shared groups together in the order given. The result is compared entry by entry, so
// the order of the parts is part of the expectation.
Entries join(std::initializer_list<Entries> parts) {
    Entries out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST_F(OthersTest, ChecksRunInEachItemsOrder) {
    // Must live as long as the cases run: the limit on MSSD is three times this wage, 3 × 80000 =
    // 240000.
    AnnualAverageWage wage("80000");
    struct Case {
        const char* kind;
        const char* label;
        const char* sre;
        std::function<void(Rec&)> setup;
        Entries expected;
    };
    const std::vector<Case> cases = {
        {"JCLDHTYCXBC", "all wrong", "300000",
         [](Rec& r) {
             allWrong(r);
             // Above the limit of 240000 but below the income of 300000, so it is the wage limit
             // that refuses it.
             r.item->SetMSSD(money("250000"));
         },
         join({{{"SRE", "本期其他扣除不能大于一次性补偿收入，请检查。"}, {"MSSD", "免税收入不能大于本地年平均工资的3倍"}},
               kNotAllowedNJ,
               {kQtTooLarge, kRemarkEntry, kJcfyNegative},
               kNotAllowedTail})},
        {"JCLDHTYCXBC", "basic deduction above the income", "50",
         [](Rec& r) { r.other->SetJCFY(money("100")); },
         {{"SRE", "本期其他扣除不能大于一次性补偿收入，请检查。"}}},
        {"YQFZRSR", "all wrong", "300000", allWrong,
         join({{kOverIncome}, kNotAllowedNJ, {kQtTooLarge, kRemarkEntry, kJcfyNegative}, kNotAllowedTail})},
        {"YQFZRSR", "negative other", "300000", [](Rec& r) { r.other->SetQT(money("-0.01")); }, {kQtNegative}},
        {"DWDJXZGSF", "all wrong", "300000", allWrong,
         join({{kOverIncome}, kNotAllowedNJ, {kQtTooLarge, kRemarkEntry, kJcfyNotAllowed}, kNotAllowedTail})},
        {"SSDYXSYYLJ", "all wrong", "300000", allWrong,
         join({{kOverIncome}, kNotAllowedNJ, {kQtTooLarge, kRemarkEntry, kJcfyNotAllowed}, kNotAllowedTail})},
        {"SSDYXSYYLJ", "other with a remark", "300000",
         [](Rec& r) {
             // An amount with its remark passes, which shows that the remark error in the case
             // above comes from the empty BZ and not from QT as such.
             r.other->SetQT(money("10"));
             r.item->SetBZ("补充养老");
         },
         {}},
        // Early retirement: no check S, and the deduction before the remark.
        {"TQTX", "all wrong", "300000",
         [](Rec& r) {
             allWrong(r);
             // One year is valid, so the run gets past the check of the years and reaches the
             // deductions. Although QT is far above the income, no SRE entry is expected: this
             // item does not compare the two.
             as<IQWT_YKYJ_TaxItemTQTX>(r)->SetYearNum(1);
         },
         join({kNotAllowedNJ, {kQtTooLarge, kJcfyNegative, kRemarkEntry}, kNotAllowedTail})},
        {"TQTX", "no income stops", "0",
         [](Rec& r) {
             allWrong(r);
             // The years are valid here, so it is the income of 0 that ends the run: two SRE
             // entries, and nothing about the deductions that allWrong has spoiled.
             as<IQWT_YKYJ_TaxItemTQTX>(r)->SetYearNum(1);
         },
         {{"SRE", "收入不能小于等于零，请检查。"}, {"SRE", "一次性补贴收入不能小于等于0"}}},
        {"TQTX", "no years stops", "300000", allWrong, {{"YEARNUM", "分摊年度数不能小于等于0"}}},
        {"TQTX", "100 years stops", "300000",
         [](Rec& r) {
             allWrong(r);
             // The first refused count. The spoiled deductions are again absent from the result,
             // while 99 years with clean deductions pass further down.
             as<IQWT_YKYJ_TaxItemTQTX>(r)->SetYearNum(100);
         },
         {{"YEARNUM", "分摊年度数不能大于99"}}},
        {"TQTX", "99 years", "300000", [](Rec& r) { as<IQWT_YKYJ_TaxItemTQTX>(r)->SetYearNum(99); }, {}},
        // Internal retirement: months, the other amount, the remark and the month's deduction only.
        {"NTBC", "all wrong", "300000", allWrong,
         {{"FTYFS", "项目[分摊月份数]不能小于等于0！"},
          kQtTooLarge,
          {"SRE", "其他不能大于收入，请检查。"},
          kRemarkEntry,
          {"BQQTKC.JCFY", "减除费用不正确。"}}},
        {"NTBC", "999 months", "300000", [](Rec& r) { as<IQWT_YKYJ_TaxItemNTBC>(r)->SetFTYFS(999); }, {}},
        {"NTBC", "1000 months", "300000",
         [](Rec& r) { as<IQWT_YKYJ_TaxItemNTBC>(r)->SetFTYFS(1000); },
         {{"FTYFS", "分摊月份数不能大于999"}}},
        {"NTBC", "deduction changed from 5000", "300000",
         [](Rec& r) {
             // A valid month count leaves the deduction as the only finding. At 5000.01 it is a
             // cent more than the month's 5000 and is refused, so being merely non-negative is not
             // enough for this item.
             as<IQWT_YKYJ_TaxItemNTBC>(r)->SetFTYFS(12);
             r.other->SetJCFY(money("5000.01"));
         },
         {{"BQQTKC.JCFY", "减除费用不正确。"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + ": " + c.label);
        Rec r = kind(c.kind).make(payee_.get(), c.sre);
        c.setup(r);
        const std::int32_t result = r.item->Verify("3");
        // Compares the whole list, so a missing entry, an extra one or a changed order fails.
        EXPECT_EQ(entries(r.item.get()), c.expected);
        EXPECT_EQ(result, c.expected.empty() ? 0 : -1);
        std::string text;
        r.item->GetErrorMsg(text);
        // A valid record has no entry that could carry the row id, so the search is made only
        // where errors are expected.
        if (!c.expected.empty()) {
            EXPECT_NE(text.find(R"("RowId":"3")"), std::string::npos);
        }
    }
}

TEST_F(OthersTest, BasicDeductionIsRefusedOnlyWhereTheItemForbidsIt) {
    // Contract termination and state-enterprise heads take any deduction of 0 or more; housing
    // and pension none at all.
    struct Case {
        // Amounts just below and above zero show the edges. For housing and pension both signs are
        // refused and only 0 passes, as the field counts as not filled in.
        const char* kind;
        const char* jcfy;
        bool refused;
    } cases[] = {
        {"JCLDHTYCXBC", "100", false}, {"JCLDHTYCXBC", "0", false}, {"JCLDHTYCXBC", "-0.01", true},
        {"YQFZRSR", "100", false},     {"YQFZRSR", "-0.01", true},  {"DWDJXZGSF", "0.01", true},
        {"DWDJXZGSF", "-0.01", true},  {"DWDJXZGSF", "0", false},   {"SSDYXSYYLJ", "100", true},
        {"SSDYXSYYLJ", "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.jcfy);
        Rec r = kind(c.kind).make(payee_.get(), "1000");
        r.other->SetJCFY(money(c.jcfy));
        // The result is not looked at; only an entry for BQQTKC.JCFY decides. The income of 1000
        // covers the 100, so no error about the total gets in the way.
        r.item->Verify("");
        bool refused = false;
        for (const auto& e : entries(r.item.get())) {
            EXPECT_EQ(e.type, "Error");
            refused = refused || e.prop == "BQQTKC.JCFY";
        }
        EXPECT_EQ(refused, c.refused);
    }
}

// ---- derivations -------------------------------------------------------------------------------

TEST_F(OthersTest, ContractTerminationIsFreeOfTaxUpToThreeAverageWages) {
    AnnualAverageWage wage("80000");
    // Makes sure that the dictionary answers with the wage set above; every amount below rests on
    // it.
    ASSERT_EQ(AnnualAverageWage::dict()->GetDDZGNDPJGZ(), money("80000"));
    Rec r = kind("JCLDHTYCXBC").make(payee_.get(), "300000");
    auto item = as<IQWT_YKYJ_TaxItemJCLDHTYCXBC>(r);
    // The exempt amount is the smaller of the income and three average wages: 300000 is cut to 3 ×
    // 80000 = 240000, while 200000 further down stays whole.
    EXPECT_EQ(item->CalcMSSD(), money("240000"));
    r.item->SetSRE(money("200000"));
    EXPECT_EQ(item->CalcMSSD(), money("200000"));

    // Only the spreadsheet import fills an empty MSSD.
    r.item->SetSRE(money("300000"));
    // The income is back above the limit, so a filled MSSD would read 240000. It stays 0 without a
    // save type and with INSERT; only IMPORT_EXCEL changes it.
    r.item->Calc("");
    EXPECT_EQ(r.item->GetMSSD(), Currency());
    r.item->Calc("SAVETYPE=INSERT;");
    EXPECT_EQ(r.item->GetMSSD(), Currency());
    r.item->Calc("SAVETYPE=IMPORT_EXCEL;");
    EXPECT_EQ(r.item->GetMSSD(), money("240000"));
    // An amount that is already there wins over the derived one, even on import.
    r.item->SetMSSD(money("1000"));
    r.item->Calc("SAVETYPE=IMPORT_EXCEL;");
    EXPECT_EQ(r.item->GetMSSD(), money("1000"));

    // The cap itself passes; a cent above it is refused.
    r.item->SetMSSD(money("240000"));
    EXPECT_EQ(r.item->Verify(""), 0);
    r.item->SetMSSD(money("240000.01"));
    EXPECT_EQ(r.item->Verify(""), -1);
    EXPECT_EQ(entries(r.item.get()), (Entries{{"MSSD", "免税收入不能大于本地年平均工资的3倍"}}));
}

TEST_F(OthersTest, DeductionTotalsCountTheBasicDeductionOnce) {
    // bqqtkchj is the total kept by the deductions object; kcjjchj and qtje are what the record
    // itself reports. Early retirement shows why they are listed apart: its deductions add up to
    // 120 while the record answers 0 for both.
    struct Case {
        const char* kind;
        const char* bqqtkchj;
        const char* kcjjchj;
        const char* qtje;
    } cases[] = {
        // JCFY 100 and QT 20: where the item counts JCFY it is in the total once, not twice.
        {"JCLDHTYCXBC", "120", "120", "20"}, {"YQFZRSR", "120", "120", "20"},
        {"DWDJXZGSF", "20", "20", "20"},     {"NTBC", "20", "20", "20"},
        {"SSDYXSYYLJ", "20", "20", "20"},
        // Early retirement keeps the base's readers: always 0.
        {"TQTX", "120", "0", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Rec r = kind(c.kind).make(payee_.get(), "1000");
        // Replaces the 5000 that internal retirement starts with, so that all six items are tested
        // with the same two amounts.
        r.other->SetJCFY(money("100"));
        r.other->SetQT(money("20"));
        EXPECT_EQ(r.other->GetBQQTKCHJ(), money(c.bqqtkchj));
        EXPECT_EQ(r.item->GetKCJJCHJ(), money(c.kcjjchj));
        EXPECT_EQ(r.item->GetQTJE(), money(c.qtje));
        std::string text;
        // The published property must give the same amount as the reader, written with two
        // decimals.
        r.item->GetPropValueByName("KCJJCHJ", text);
        EXPECT_EQ(text, money(c.kcjjchj).toString(2));
    }
}

TEST_F(OthersTest, EarlyRetirementSpreadsTheAnnualDeductionOverItsYears) {
    Rec r = kind("TQTX").make(payee_.get(), "300000");
    auto item = as<IQWT_YKYJ_TaxItemTQTX>(r);
    item->SetYearNum(3);
    // Calc multiplies the annual deduction by the years, 60000 × 3 = 180000, and stores the
    // product twice: in the item's own JCFY and in the deductions object. Verify reads the record
    // in that state and passes.
    r.item->Calc("");
    EXPECT_EQ(item->GetJCFY(), money("180000"));
    EXPECT_EQ(r.other->GetJCFY(), money("180000"));
    EXPECT_EQ(r.item->Verify(""), 0);

    // A deduction of its own is rounded to the cent.
    item->SetNJJCFY(money("1000.005"));
    item->SetYearNum(1);
    r.item->Calc("");
    EXPECT_EQ(item->GetJCFY(), money("1000.01"));
    // A product beyond any amount changes nothing and leaves the interface quietly.
    item->SetNJJCFY(Currency::fromRaw(INT64_MAX / 2));
    item->SetYearNum(3);
    r.item->Calc("");
    EXPECT_EQ(item->GetJCFY(), money("1000.01"));
    EXPECT_EQ(r.other->GetJCFY(), money("1000.01"));
}

TEST_F(OthersTest, InternalRetirementSpreadsTheIncomeOverItsMonths) {
    Rec r = kind("NTBC").make(payee_.get(), "10000");
    auto item = as<IQWT_YKYJ_TaxItemNTBC>(r);
    item->SetFTYFS(3);
    // The monthly share is worked out from SRE and FTYFS when it is read, 10000 / 3, and keeps
    // four decimals; no Calc is needed. The published text shows only two.
    EXPECT_EQ(item->GetFTYSRE(), money("3333.3333"));
    std::string text;
    r.item->GetPropValueByName("FTYSRE", text);
    EXPECT_EQ(text, "3333.33");
    // Derived: writing it changes nothing.
    item->SetFTYSRE(money("1"));
    r.item->SetPropValueByName("FTYSRE", "2");
    EXPECT_EQ(item->GetFTYSRE(), money("3333.3333"));
    EXPECT_EQ(r.item->Verify(""), 0);

    // Kept to four places; a half ten-thousandth goes to the even neighbour.
    struct Case {
        const char* sre;
        std::int32_t months;
        const char* ftysre;
    } spreads[] = {
        {"10000", 3, "3333.3333"}, {"20000", 3, "6666.6667"}, {"0.02", 16, "0.0012"},
        {"0.06", 16, "0.0038"},    {"10000", -4, "-2500"},
    };
    for (const auto& c : spreads) {
        Rec spread = kind("NTBC").make(payee_.get(), c.sre);
        as<IQWT_YKYJ_TaxItemNTBC>(spread)->SetFTYFS(c.months);
        EXPECT_EQ(as<IQWT_YKYJ_TaxItemNTBC>(spread)->GetFTYSRE(), money(c.ftysre)) << c.sre << " / " << c.months;
    }

    // Zero months gives a share of 0 instead of a division by zero, so the reader can be called
    // before the months are entered. Verify then reports the missing count.
    item->SetFTYFS(0);
    EXPECT_EQ(item->GetFTYSRE(), Currency());
    EXPECT_EQ(r.item->Verify(""), -1);
    EXPECT_EQ(entries(r.item.get()), (Entries{{"FTYFS", "项目[分摊月份数]不能小于等于0！"}}));
}

TEST_F(OthersTest, TaxDeferredPensionFreesAQuarterOfTheIncome) {
    // A quarter of the income is filled in only while MSSD is 0; the 300 in the second case stays.
    // The cent is rounded after the division: 1000.01 / 4 = 250.0025 gives 250, and 1000.02 / 4 =
    // 250.005 gives 250.01.
    struct Case {
        const char* sre;
        const char* mssd;
        const char* after;
    } cases[] = {
        {"1000", "0", "250"},
        {"1000", "300", "300"},
        {"0.1", "0", "0.03"},  // 0.025 rounds half up
        {"1000.01", "0", "250"},
        {"1000.02", "0", "250.01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sre) + " " + c.mssd);
        Rec r = kind("SSDYXSYYLJ").make(payee_.get(), c.sre);
        r.item->SetMSSD(money(c.mssd));
        // No save type is needed here, unlike contract termination, which fills MSSD only on
        // import.
        r.item->Calc("");
        EXPECT_EQ(r.item->GetMSSD(), money(c.after));
    }
    Rec r = kind("SSDYXSYYLJ").make(payee_.get(), "1000");
    EXPECT_EQ(as<IQWT_YKYJ_TaxItemSSDYXSYYLJ>(r)->CalcMSSD(), money("250"));
}

TEST_F(OthersTest, OtherItemsDeriveNothing) {
    for (const char* name : {"YQFZRSR", "DWDJXZGSF", "NTBC"}) {
        SCOPED_TRACE(name);
        Rec r = kind(name).make(payee_.get(), "1000");
        r.item->SetMSSD(money("1"));
        // The import save type is used because it is the one that makes contract termination fill
        // its MSSD; these three items leave both amounts as entered.
        r.item->Calc("SAVETYPE=IMPORT_EXCEL;");
        EXPECT_EQ(r.item->GetMSSD(), money("1"));
        EXPECT_EQ(r.item->GetSRE(), money("1000"));
    }
}

// ---- Reset and CopyFrom ------------------------------------------------------------------------

TEST_F(OthersTest, ResetClearsTheEnteredDeductionsButNotTheBasicOne) {
    for (const auto& k : kinds()) {
        SCOPED_TRACE(k.name);
        Rec r = k.make(payee_.get(), "1000");
        // Taken before anything is changed, because internal retirement starts with 5000 and the
        // others with 0. Reset has to leave whatever was there.
        const Currency jcfy = r.other->GetJCFY();
        r.other->SetNJ(money("1"));
        r.other->SetQT(money("2"));
        r.other->SetYXKCDSF(money("3"));
        r.other->SetZYCB(money("4"));
        r.item->Reset();
        EXPECT_EQ(r.item->GetSRE(), Currency());
        // Early retirement is the exception: its Reset clears the income but leaves the deductions
        // object alone, so the entered amounts are still there afterwards.
        const bool keepsAll = std::string(k.name) == "TQTX";
        EXPECT_EQ(r.other->GetNJ(), keepsAll ? money("1") : Currency());
        EXPECT_EQ(r.other->GetQT(), keepsAll ? money("2") : Currency());
        EXPECT_EQ(r.other->GetZYCB(), keepsAll ? money("4") : Currency());
        EXPECT_EQ(r.other->GetJCFY(), jcfy);
    }
    Rec tqtx = kind("TQTX").make(payee_.get(), "1000");
    auto item = as<IQWT_YKYJ_TaxItemTQTX>(tqtx);
    item->SetYearNum(2);
    // Set by hand, without Calc. A 7 that survives shows that Reset neither clears the field nor
    // works it out again from 2 × 60000.
    item->SetJCFY(money("7"));
    tqtx.item->Reset();
    EXPECT_EQ(item->GetYearNum(), 2);
    EXPECT_EQ(item->GetJCFY(), money("7"));
    EXPECT_EQ(item->GetNJJCFY(), money("60000"));
}

TEST_F(OthersTest, CopyFromTakesTheDeductionsAlong) {
    // Early retirement is left out and tested below, because it takes over a different set of
    // values.
    for (const char* name : {"JCLDHTYCXBC", "YQFZRSR", "DWDJXZGSF", "NTBC", "SSDYXSYYLJ"}) {
        SCOPED_TRACE(name);
        Rec src = kind(name).make(payee_.get(), "1000");
        src.other->SetNJ(money("1.25"));
        src.other->SetSYJKBX(money("2"));
        src.other->SetSYYLBX(money("3"));
        src.other->SetQT(money("4"));
        // For internal retirement the target already holds 5000, so finding 5 there shows that the
        // copy replaces a starting value and does not just fill an empty one.
        src.other->SetJCFY(money("5"));
        src.other->SetZYCB(money("6"));  // not among the copied values
        Rec dst = kind(name).make(nullptr, "0");
        dst.item->CopyFrom(src.item.get());
        EXPECT_EQ(dst.item->GetSRE(), money("1000"));
        EXPECT_EQ(dst.other->GetNJ(), money("1.25"));
        EXPECT_EQ(dst.other->GetSYJKBX(), money("2"));
        EXPECT_EQ(dst.other->GetSYYLBX(), money("3"));
        EXPECT_EQ(dst.other->GetQT(), money("4"));
        EXPECT_EQ(dst.other->GetJCFY(), money("5"));
        EXPECT_EQ(dst.other->GetZYCB(), Currency());
        // The flag must agree as well, or the same amounts would add up to different totals in
        // source and copy.
        EXPECT_EQ(dst.other->GetTJJCFY(), src.other->GetTJJCFY());
    }

    Rec src = kind("TQTX").make(payee_.get(), "1000");
    as<IQWT_YKYJ_TaxItemTQTX>(src)->SetYearNum(3);
    // Written directly instead of through Calc. The copy has to bring it to two places, the item's
    // own JCFY and the one in the deductions object.
    as<IQWT_YKYJ_TaxItemTQTX>(src)->SetJCFY(money("180000"));
    src.other->SetQT(money("12.34"));
    src.other->SetNJ(money("5"));
    Rec dst = kind("TQTX").make(nullptr, "0");
    dst.item->CopyFrom(src.item.get());
    auto copied = as<IQWT_YKYJ_TaxItemTQTX>(dst);
    EXPECT_EQ(copied->GetYearNum(), 3);
    EXPECT_EQ(copied->GetJCFY(), money("180000"));
    EXPECT_EQ(dst.other->GetJCFY(), money("180000"));
    EXPECT_EQ(dst.other->GetQT(), money("12.34"));
    // Of the two deductions entered in the source, only QT arrives; NJ was 5 there and stays 0 in
    // the copy, unlike with the five items above.
    EXPECT_EQ(dst.other->GetNJ(), Currency());
}

// A record whose year count is no number: the copy's conversion error reaches the caller.
class TBadYears : public TQWT_YKYJ_TaxItem {
public:
    void Calc(const std::string&) override {}

private:
    // Published under the name YearNum, as early retirement does, but as text that no integer
    // conversion accepts.
    std::string years_ = "三年";
    QWT_PROPERTIES(TBadYears, TQWT_YKYJ_TaxItem, prop("YearNum", &TBadYears::years_))
};

TEST_F(OthersTest, CopyFromRaisesWhenAValueIsNoNumber) {
    Rec dst = kind("TQTX").make(nullptr, "0");
    auto bad = makeCom<TBadYears>();
    // Any standard exception will do. What counts is that CopyFrom lets it through, where Calc
    // above swallows its overflow.
    EXPECT_THROW(dst.item->CopyFrom(bad.get()), std::exception);
}

}  // namespace
}  // namespace qwt::wagetax::test
