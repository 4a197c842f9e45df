// The author's-remuneration and royalty records: expense, default tax-free part, the spreadsheet
// fill, totals, key, copy and reset, and each record's checks with their texts and order.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/intf/dicts.h"
#include "kernel/rendezvous.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/taxitem_gcsd.h"

namespace qwt::wagetax::test {

using namespace qwt::testsupport;

namespace {

// Picks the record class, its item code and the expected column, so one test body can run against
// both fee records.
enum class FeeKind { Author, Royalty };

// Fixture that builds records ready for Verify. Its helpers take the common base
// TQWT_YKYJ_LabourFeeItem and query the specific interface where a value is not reachable from the
// base.
class GcsdTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTENV(); }

    // A record of a registered payee with the income given, derived by Calc.
    ComPtr<TQWT_YKYJ_LabourFeeItem> record(FeeKind kind, const char* sre, const std::string& params = "") {
        ComPtr<TQWT_YKYJ_LabourFeeItem> r;
        if (kind == FeeKind::Author) {
            r = makeCom<TQWT_YKYJ_TaxItemGCSD>();
            r->SetSDXM(ItemCode(&ISDXMCodeDict::Get0500DM));
        } else {
            r = makeCom<TQWT_YKYJ_TaxItemTXQSYFSD>();
            r->SetSDXM(ItemCode(&ISDXMCodeDict::Get0600DM));
        }
        // Agent, month and payee go into the key that GetKey builds. The payee object is attached
        // as well, so Verify has a registered payee and reports nothing about the person.
        r->SetKJYWRID(TestEnv::AgentId);
        r->SetSDYF(TestEnv::Month);
        r->SetNSRID("G0001");
        r->SetNsrItem(payee_.get());
        r->SetSRE(money(sre));
        // Calc comes after SetSRE because the expense is derived from the income. A change made to
        // the record after this call is not recalculated, which the Verify tests depend on.
        r->Calc(params);
        return r;
    }

    // Fetches the nested deductions object so that a test can change the record through it. Each
    // record class offers it on its own interface, so the author's interface is tried first and
    // the royalty's next; the result stays empty if neither answers.
    static ComPtr<IQWT_YKYJ_BQQTKC> deductions(TQWT_YKYJ_LabourFeeItem* r) {
        ComPtr<IQWT_YKYJ_BQQTKC> b;
        auto* object = static_cast<IBusinessObject*>(r);
        if (auto author = queryAs<IQWT_YKYJ_TaxItemGCSD>(object)) author->GetBQQTKC(b);
        else if (auto royalty = queryAs<IQWT_YKYJ_TaxItemTXQSYFSD>(object)) royalty->GetBQQTKC(b);
        return b;
    }

    // Reads the expense by property name and parses the text back into an amount, which lets one
    // helper serve both record classes.
    static Currency fyOf(TQWT_YKYJ_LabourFeeItem* r) {
        std::string text;
        r->GetPropValueByName("FY", text);
        return money(text.c_str());
    }

    // Pass an author record only: the queried pointer is used without a check, and the default
    // tax-free part is read from the author's interface.
    static Currency defaultMssd(TQWT_YKYJ_LabourFeeItem* r) {
        return queryAs<IQWT_YKYJ_TaxItemGCSD>(static_cast<IBusinessObject*>(r))->GetDefaultMSSD();
    }

    ComPtr<INsrItem> payee_ = NewPayee("G0001", "作者乙", "201");
};

TEST_F(GcsdTest, ExpenseAndDefaultTaxFreePart) {
    struct Case {
        const char* sre;
        const char* fy;
        const char* mssd;  // default tax-free part of author's remuneration
    } cases[] = {
        {"3000", "800", "660"},     {"10000", "2000", "2400"},  {"500", "800", "0"},   {"800", "800", "0"},
        {"4000", "800", "960"},     {"4000.01", "800", "960"},  {"1234.56", "800", "130.37"},
        {"5555.55", "1111.11", "1333.33"},
        // 30 % of 4,444.45 is a half cent: rounded up, not lost to the binary product.
        {"5555.56", "1111.11", "1333.34"},
    };
    for (const auto& c : cases) {
        auto author = record(FeeKind::Author, c.sre);
        auto royalty = record(FeeKind::Royalty, c.sre);
        EXPECT_EQ(fyOf(author.get()), money(c.fy)) << c.sre;
        EXPECT_EQ(fyOf(royalty.get()), money(c.fy)) << c.sre;
        EXPECT_EQ(defaultMssd(author.get()), money(c.mssd)) << c.sre;
    }
}

TEST_F(GcsdTest, CalcWritesRoutineTracesUnderEachClassName) {
    ComPtr<IDebugger> debugger = GetDebugger();
    ASSERT_TRUE(debugger);
    // The debugger is shared beyond this test, so its switch is remembered here and put back once
    // the log has been read.
    const bool was = debugger->IsEnabled();
    debugger->SetEnabled(true);
    // The log may already hold such lines from earlier calls, so the test compares counts before
    // and after instead of expecting a fixed number.
    const std::string before = logText();
    // The returned record is dropped at once; what matters is the Calc call inside record().
    record(FeeKind::Author, "3000");
    record(FeeKind::Royalty, "3000");
    const std::string after = logText();
    debugger->SetEnabled(was);
    for (const char* name : {"TQWT_YKYJ_TaxItemGCSD", "TQWT_YKYJ_TaxItemTXQSYFSD"}) {
        const std::string enter = std::string("[TRACE] Enter ") + name + ".Calc Enter";
        const std::string leave = std::string("[TRACE] Leave ") + name + ".Calc Leave";
        // Exactly one more line per class shows that each record traces under its own name and
        // that Calc is not traced twice.
        EXPECT_EQ(occurrences(after, enter), occurrences(before, enter) + 1) << name;
        EXPECT_EQ(occurrences(after, leave), occurrences(before, leave) + 1) << name;
    }
}

TEST_F(GcsdTest, SpreadsheetImportFillsTheDefaultTaxFreePartOnlyForAuthors) {
    auto imported = record(FeeKind::Author, "3000", "SAVETYPE=IMPORT_EXCEL;");
    EXPECT_EQ(imported->GetMSSD(), money("660"));
    EXPECT_EQ(imported->Verify(""), 0) << messages(imported.get()).dump();

    // Without the import save type Calc leaves the tax-free part at 0. That is below the default
    // of 30 % of (3,000 - 800) = 660, so Verify refuses the record.
    auto byHand = record(FeeKind::Author, "3000");
    EXPECT_EQ(byHand->GetMSSD(), Currency());
    EXPECT_EQ(byHand->Verify(""), -1);
    auto list = messages(byHand.get());
    // Must be an ASSERT: the next line reads the first entry, which an empty list would not have.
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list[0]["ErrorMsg"], "免税收入不允许小于默认值660.00");

    // A larger tax-free part stays; another save type changes nothing.
    auto larger = makeCom<TQWT_YKYJ_TaxItemGCSD>();
    larger->SetSRE(money("3000"));
    larger->SetMSSD(money("1000"));
    larger->Calc("SAVETYPE=IMPORT_EXCEL;");
    EXPECT_EQ(larger->GetMSSD(), money("1000"));
    auto inserted = makeCom<TQWT_YKYJ_TaxItemGCSD>();
    inserted->SetSRE(money("3000"));
    inserted->Calc("SAVETYPE=INSERT;");
    EXPECT_EQ(inserted->GetMSSD(), Currency());

    // Royalties have no default minimum, so the import leaves the tax-free part at 0 and the
    // record still passes.
    auto royalty = record(FeeKind::Royalty, "3000", "SAVETYPE=IMPORT_EXCEL;");
    EXPECT_EQ(royalty->GetMSSD(), Currency());
    EXPECT_EQ(royalty->Verify(""), 0) << messages(royalty.get()).dump();
}

TEST_F(GcsdTest, TotalsIncludeTheBasicDeductionAndKeyIsTheDetailRowId) {
    for (FeeKind kind : {FeeKind::Author, FeeKind::Royalty}) {
        auto r = record(kind, "10000");
        auto b = deductions(r.get());
        // The flag is already set on a fresh record. With it the basic deduction counts in both
        // totals: 100 + 50 = 150.
        EXPECT_TRUE(b->GetTJJCFY());
        b->SetQT(money("100"));
        b->SetJCFY(money("50"));
        EXPECT_EQ(r->GetKCJJCHJ(), money("150"));
        EXPECT_EQ(r->GetQTJE(), money("150"));
        std::string key;
        r->GetKey(key);
        // rfind with position 0 tests for a prefix. What follows the last underscore is left open;
        // once a row id is set, it replaces the whole key.
        EXPECT_EQ(key.rfind("12_G0001_201901_", 0), 0u) << key;
        r->SetWYID("D-17");
        r->GetKey(key);
        EXPECT_EQ(key, "D-17");
    }
}

TEST_F(GcsdTest, CopyTakesFiveNestedAmountsAndResetKeepsTheBasicDeduction) {
    auto source = record(FeeKind::Author, "10000");
    auto sb = deductions(source.get());
    // Each field gets a different amount, so a copy that mixes up two fields shows in the
    // expectations below.
    sb->SetNJ(money("1"));
    sb->SetSYJKBX(money("2"));
    sb->SetSYYLBX(money("3"));
    sb->SetQT(money("4"));
    sb->SetJCFY(money("5"));
    sb->SetYXKCDSF(money("6"));
    sb->SetZYCB(money("7"));

    // Calc is not run on the copy, so the expense of 2,000 found later can only have come from the
    // source.
    auto copy = makeCom<TQWT_YKYJ_TaxItemGCSD>();
    copy->CopyFrom(static_cast<IBusinessObject*>(source.get()));
    ComPtr<IQWT_YKYJ_BQQTKC> cb;
    copy->GetBQQTKC(cb);
    EXPECT_EQ(copy->GetFY(), money("2000"));
    EXPECT_EQ(cb->GetNJ(), money("1"));
    EXPECT_EQ(cb->GetSYJKBX(), money("2"));
    EXPECT_EQ(cb->GetSYYLBX(), money("3"));
    EXPECT_EQ(cb->GetQT(), money("4"));
    EXPECT_EQ(cb->GetJCFY(), money("5"));
    EXPECT_EQ(cb->GetYXKCDSF(), Currency());  // not among the copied values
    EXPECT_EQ(cb->GetZYCB(), Currency());

    // Reset is observed through the deductions pointer fetched before it, so the object already
    // handed out has to show the cleared amounts. The basic deduction, its flag and the expense
    // survive.
    copy->Reset();
    EXPECT_EQ(cb->GetQT(), Currency());
    EXPECT_EQ(cb->GetNJ(), Currency());
    EXPECT_EQ(cb->GetJCFY(), money("5"));
    EXPECT_TRUE(cb->GetTJJCFY());
    EXPECT_EQ(copy->GetFY(), money("2000"));
}

const char* const kNetMsg =
    "免税收入不能大于（收入-费用），其中当收入小于4000时，费用等于800，收入大于4000时，费用等于收入的20%。";

// Each case alters a valid record and lists the exact entries for both kinds. Limits are tried on
// both sides: deductions of 9,000 + 1,000 equal the income and pass, 10,000.01 fails; a tax-free
// part of 8,000 equals 10,000 - 2,000 and passes, 8,000.01 fails. With the expense at 1,999.99 the
// author's default is 2,400.003, rounded to 2,400, so no second entry appears.
TEST_F(GcsdTest, EachCheckGivesItsEntry) {
    using Mutate = std::function<void(TQWT_YKYJ_LabourFeeItem&, IQWT_YKYJ_BQQTKC&)>;
    // Beyond the accepted range and also above the income, so a case using it expects the income
    // entry first and the range entry after it.
    const Currency huge = money("10000000000000");
    const std::vector<Entry> none;
    struct Case {
        const char* name;
        Mutate mutate;
        std::vector<Entry> author;  // author's remuneration with SRE 10,000 and MSSD 2,400
        std::vector<Entry> royalty;  // royalties with SRE 10,000 and MSSD 0
    } cases[] = {
        {"deductions above income", [](auto& r, auto& b) { b.SetQT(money("10000.01")), r.SetBZ("版面费"); },
         {{"SRE", "本期其他扣除不能大于收入，请检查。"}}, {{"SRE", "本期其他扣除不能大于收入，请检查。"}}},
        {"deductions at income", [](auto& r, auto& b) { b.SetQT(money("9000")), b.SetJCFY(money("1000")), r.SetBZ("x"); },
         {}, {}},
        {"basic deduction counts", [](auto&, auto& b) { b.SetJCFY(money("10000.01")); },
         {{"SRE", "本期其他扣除不能大于收入，请检查。"}}, {{"SRE", "本期其他扣除不能大于收入，请检查。"}}},
        {"expense", [](auto& r, auto&) { r.SetPropValueByName("FY", "1999.99"); },
         {{"FY", "当收入小于4000时，费用等于800，收入大于4000时，费用等于收入的20%。"}},
         {{"FY", "当收入小于4000时，费用等于800，收入大于4000时，费用等于收入的20%。"}}},
        {"tax-free below the default", [](auto& r, auto&) { r.SetMSSD(money("2399.99")); },
         {{"MSSD", "免税收入不允许小于默认值2400.00"}}, {}},
        {"tax-free at the net income", [](auto& r, auto&) { r.SetMSSD(money("8000")); }, {}, {}},
        {"tax-free above the net income", [](auto& r, auto&) { r.SetMSSD(money("8000.01")); }, {{"MSSD", kNetMsg}},
         {{"MSSD", kNetMsg}}},
        {"annuity", [](auto&, auto& b) { b.SetNJ(money("1")); }, {{"BQQTKC.NJ", "数据项[年金]不可填写。"}},
         {{"BQQTKC.NJ", "数据项[年金]不可填写。"}}},
        {"health insurance", [](auto&, auto& b) { b.SetSYJKBX(money("-1")); },
         {{"BQQTKC.SYJKBX", "数据项[商业健康保险费]不可填写。"}}, {{"BQQTKC.SYJKBX", "数据项[商业健康保险费]不可填写。"}}},
        {"pension", [](auto&, auto& b) { b.SetSYYLBX(money("1")); },
         {{"BQQTKC.SYYLBX", "数据项[税延养老保险费]不可填写。"}}, {{"BQQTKC.SYYLBX", "数据项[税延养老保险费]不可填写。"}}},
        {"other negative", [](auto&, auto& b) { b.SetQT(money("-1")); }, {{"BQQTKC.QT", "项目[其他]不能小于零！"}},
         {{"BQQTKC.QT", "项目[其他]不能小于零！"}}},
        {"other out of range", [&](auto& r, auto& b) { b.SetQT(huge), r.SetBZ("版面费"); },
         {{"SRE", "本期其他扣除不能大于收入，请检查。"}, {"BQQTKC.QT", "项目[其他]数据超过了最大范围，请检查！"}},
         {{"SRE", "本期其他扣除不能大于收入，请检查。"}, {"BQQTKC.QT", "项目[其他]数据超过了最大范围，请检查！"}}},
        {"other without remark", [](auto&, auto& b) { b.SetQT(money("1")); },
         {{"BZ", "根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。"}},
         {{"BZ", "根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。"}}},
        {"basic deduction negative", [](auto&, auto& b) { b.SetJCFY(money("-0.01")); },
         {{"BQQTKC.JCFY", "项目[减除费用]不能小于零！"}}, {{"BQQTKC.JCFY", "项目[减除费用]不能小于零！"}}},
        {"deductible taxes", [](auto&, auto& b) { b.SetYXKCDSF(money("1")); },
         {{"BQQTKC.YXKCDSF", "数据项[允许扣除的税费]不可填写。"}}, {{"BQQTKC.YXKCDSF", "数据项[允许扣除的税费]不可填写。"}}},
        {"cost", [](auto&, auto& b) { b.SetZYCB(money("1")); }, {{"BQQTKC.ZYCB", "数据项[展业成本]不可填写。"}},
         {{"BQQTKC.ZYCB", "数据项[展业成本]不可填写。"}}},
    };
    for (const auto& c : cases) {
        for (FeeKind kind : {FeeKind::Author, FeeKind::Royalty}) {
            // A fresh record for each case and kind keeps one change from leaking into the next.
            auto r = record(kind, "10000");
            // Set to the default for 10,000; left at 0, it would add a tax-free entry to the
            // author's other cases.
            if (kind == FeeKind::Author) r->SetMSSD(money("2400"));
            auto b = deductions(r.get());
            c.mutate(*r, *b);
            const auto& expected = kind == FeeKind::Author ? c.author : c.royalty;
            const char* label = kind == FeeKind::Author ? "author" : "royalty";
            // The argument is the row id, which must come back in each entry.
            const int result = r->Verify("9");
            auto list = messages(r.get());
            EXPECT_EQ(result, expected.empty() ? 0 : -1) << c.name << " " << label;
            // Stops before the loop, which indexes the expected entries by position in the actual
            // list.
            ASSERT_EQ(list.size(), expected.size()) << c.name << " " << label << " " << list.dump();
            for (std::size_t i = 0; i < list.size(); ++i) {
                EXPECT_EQ(list[i]["PropName"], expected[i].prop) << c.name << " " << label;
                EXPECT_EQ(list[i]["ErrorMsg"], expected[i].message) << c.name << " " << label;
                EXPECT_EQ(list[i]["Type"], "Error") << c.name << " " << label;
                EXPECT_EQ(list[i]["RowId"], "9") << c.name << " " << label;
            }
        }
    }
}

// Breaks many rules at once to fix the sequence of the entries. The two records differ in one
// place: the author's checks the other deductions and their remark before the basic deduction, the
// royalty's after it.
TEST_F(GcsdTest, EachRecordRunsItsChecksInItsOwnOrder) {
    auto fill = [](TQWT_YKYJ_LabourFeeItem& r, IQWT_YKYJ_BQQTKC& b) {
        r.SetPropValueByName("FY", "1");
        // One amount without a remark yields three entries: deductions above income, amount out of
        // range and remark missing.
        b.SetQT(money("10000000000000"));
        b.SetNJ(money("1"));
        b.SetSYJKBX(money("1"));
        b.SetSYYLBX(money("1"));
        b.SetJCFY(money("-1"));
        b.SetYXKCDSF(money("1"));
        b.SetZYCB(money("1"));
    };
    // Keeps just the property names, in list order; the texts are covered by the single-fault
    // cases.
    auto props = [](TQWT_YKYJ_LabourFeeItem& r) {
        std::vector<std::string> out;
        for (const auto& e : messages(&r)) out.push_back(e["PropName"]);
        return out;
    };
    auto author = record(FeeKind::Author, "10000");
    author->SetMSSD(money("2999.7"));  // the default of SRE 10,000 less an expense of 1
    fill(*author, *deductions(author.get()));
    EXPECT_EQ(author->Verify(""), -1);
    EXPECT_EQ(props(*author), (std::vector<std::string>{"SRE", "FY", "BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX",
                                                        "BQQTKC.QT", "BZ", "BQQTKC.JCFY", "BQQTKC.YXKCDSF",
                                                        "BQQTKC.ZYCB"}));

    auto royalty = record(FeeKind::Royalty, "10000");
    // The tax-free part stays at 0 here, which royalties allow, so no entry for it is expected.
    fill(*royalty, *deductions(royalty.get()));
    EXPECT_EQ(royalty->Verify(""), -1);
    EXPECT_EQ(props(*royalty), (std::vector<std::string>{"SRE", "FY", "BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX",
                                                         "BQQTKC.JCFY", "BQQTKC.QT", "BZ", "BQQTKC.YXKCDSF",
                                                         "BQQTKC.ZYCB"}));
}

}  // namespace
}  // namespace qwt::wagetax::test
