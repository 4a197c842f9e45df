// The commercial health insurance records: a policy line's own check, the summaries' states and
// the deep copy of a summary.
#include <gtest/gtest.h>

#include <string>

#include "kernel/rtl/datetime.h"
#include "testing/support/checks.h"
#include "wagetax/core/schedules/syjkbx_items.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;

namespace syjkbx_records {

// The line passes every check, so a test that changes one value knows which rule it breaks. The
// default code has 18 characters, starts with 2019 and ends in 1, and the premiums keep the
// monthly amount below the annual one.
ComPtr<TQWT_YKYJ_SYJKBXItem> validLine(const std::string& code = "201900000000000011") {
    auto l = makeCom<TQWT_YKYJ_SYJKBXItem>();
    l->SetSYSBM(code);
    l->SetBDSXRQ(encodeDate(2019, 1, 1));
    l->SetNDBF(money("1000.00"));
    l->SetYDBF(money("100.00"));
    l->SetBQKCJE(money("100.00"));
    return l;
}

struct Failure {
    std::string field, message;
};
Failure verify(TQWT_YKYJ_SYJKBXItem& l) {
    // Both outputs start with a marker text. If it is still there afterwards, Verify did not write
    // to them, which it must not do for a valid line.
    Failure f{"kept", "kept"};
    if (l.Verify(f.field, f.message) == 0) {
        EXPECT_EQ(f.field, "kept");  // untouched when valid
    }
    return f;
}

TEST(SyjkbxCodeRule, EighteenSingleByteCharactersEndingInOneFromYear2015) {
    // Each code differs from an allowed one in a single respect where possible, so a wrong answer
    // points to the part of the rule concerned. The last row shows that letters after the year are
    // accepted.
    struct Case {
        const char* code;
        bool breaks;
    } cases[] = {
        {"201500000000000001", false},  // the first allowed year
        {"201400000000000001", true},   // a year before 2015
        {"201500000000000002", true},   // does not end in "1"
        {"20150000000000001", true},    // 17 characters
        {"2015000000000000001", true},  // 19 characters
        {"2015000000000000011", true},  // 19 characters ending in "1"
        {"ABCD00000000000001", true},   // no year at its head
        {"２０１５0000000000001", true}, // full-width digits are two bytes each
        {"2099ABCDEFGHIJKLM1", false},  // only length, last character and year are ruled
    };
    for (const auto& c : cases) EXPECT_EQ(SyjkbxCodeBreaksRule(c.code), c.breaks) << c.code;
}

TEST(SyjkbxLineVerify, ChecksInOrderAndStopsAtTheFirstFailure) {
    // The messages quote this list literally, so it has to match the text in Verify character by
    // character.
    const std::string specials = "'（','’','‘','<','>','&','\"','）','；','''等";
    // The first case breaks two rules at once, an empty code and a zero annual premium, and
    // expects only the code to be reported. The codes with special characters still have 18
    // characters, a valid year and a final 1, because the rule check comes earlier and would
    // otherwise answer first.
    struct Case {
        const char* name;
        void (*change)(TQWT_YKYJ_SYJKBXItem&);
        const char* field;
        std::string message;
    } cases[] = {
        {"empty code", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetSYSBM(""); l.SetNDBF(Currency()); }, "SYSBM",
         "税优识别码不能为空。"},
        {"year 2014", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetSYSBM("201400000000000001"); }, "SYSBM",
         "税优识别码不符合规则，请修改。"},
        {"ampersand", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetSYSBM("2019000&0000000001"); }, "SYSBM",
         "税优识别码不能包含特殊字符" + specials + "。"},
        {"apostrophe", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetSYSBM("2019000'0000000001"); }, "SYSBM",
         "税优识别码不能包含特殊字符" + specials + "。"},
        {"no effective date", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetBDSXRQ(TDateTime()); }, "BDSXRQ",
         "保单生效日期不能为空，请补充。"},
        {"annual zero", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetNDBF(Currency()); }, "NDBF", "项目[年度保费]不能小于等于0！"},
        {"annual too large", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetNDBF(SyjkbxMaxAmount() + Currency::fromRaw(1)); },
         "NDBF", "项目[年度保费]数据超过了最大范围，请检查！"},
        {"monthly negative", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetYDBF(money("-1")); }, "YDBF",
         "项目[月度保费]不能小于等于0！"},
        {"deduction negative", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetBQKCJE(money("-0.01")); }, "BQKCJE",
         "项目[本期扣除金额]不能小于等于0！"},
        {"deduction too large", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetBQKCJE(SyjkbxMaxAmount() + Currency::fromRaw(1)); },
         "BQKCJE", "项目[本期扣除金额]数据超过了最大范围，请检查！"},
        {"monthly above annual", [](TQWT_YKYJ_SYJKBXItem& l) { l.SetYDBF(money("1000.01")); }, "YDBF",
         "月度保费不能大于年度保费，请修改。"},
    };
    for (const auto& c : cases) {
        // A fresh line for each case keeps the changes from adding up.
        auto l = validLine();
        c.change(*l);
        const Failure f = verify(*l);
        EXPECT_EQ(f.field, c.field) << c.name;
        EXPECT_EQ(f.message, c.message) << c.name;
    }
    // The edges that pass: the largest amount, and a monthly premium equal to the annual one.
    auto l = validLine();
    // The limits are inclusive. One raw unit more than the largest amount fails above, and so does
    // a monthly 1000.01 against an annual 1000.00, while the exact values pass.
    l->SetNDBF(SyjkbxMaxAmount());
    l->SetYDBF(money("1000.00"));
    EXPECT_EQ(verify(*l).message, "kept");
    l->SetNDBF(money("1000.00"));
    EXPECT_EQ(verify(*l).message, "kept");
}

ComPtr<TQWT_YKYJ_SYJKBXSummaryItem> summaryOf(const char* bxhj, std::initializer_list<const char*> deductions) {
    auto s = makeCom<TQWT_YKYJ_SYJKBXSummaryItem>();
    s->SetBXHJ(money(bxhj));
    // GetItems hands out the summary's own list, so lines added to it count in the summary at
    // once.
    ComPtr<IQWT_YKYJ_SYJKBXItems> items;
    s->GetItems(items);
    for (const char* d : deductions) {
        auto l = validLine();
        l->SetBQKCJE(money(d));
        items->Add(static_cast<IQWT_YKYJ_SYJKBXItem*>(l.get()));
    }
    return s;
}

// State 1 means no lines, 2 that the deductions equal the premium, and 3 that they differ. The sum
// is compared unrounded: 120.00 + 79.9999 gives 199.9999, which is not 200.00.
TEST(SyjkbxSummaryState, ComparesTheDeductionsWithThePremiumExactly) {
    EXPECT_EQ(summaryOf("200.00", {})->GetVerifyState(), 1);
    EXPECT_EQ(summaryOf("200.00", {"120.00", "80.00"})->GetVerifyState(), 2);
    EXPECT_EQ(summaryOf("200.00", {"100.00"})->GetVerifyState(), 3);
    EXPECT_EQ(summaryOf("200.00", {"120.00", "79.9999"})->GetVerifyState(), 3);  // no rounding in the sum

    // An empty list has its own state 4. Otherwise the list takes the state its summaries share,
    // and 3 when they are mixed: one without lines beside one that matches gives 3. The total adds
    // up the lines and not the premiums, so the last row gives 120 + 80 + 40 = 240.
    struct Case {
        std::vector<ComPtr<TQWT_YKYJ_SYJKBXSummaryItem>> summaries;
        int state, withLines;
        const char* total;
    } cases[] = {
        {{}, 4, 0, "0"},
        {{summaryOf("10", {}), summaryOf("20", {})}, 1, 0, "0"},
        {{summaryOf("200", {"120", "80"}), summaryOf("50", {"50"})}, 2, 2, "250"},
        {{summaryOf("10", {}), summaryOf("200", {"120", "80"})}, 3, 1, "200"},
        {{summaryOf("200", {"120", "80"}), summaryOf("50", {"40"})}, 3, 2, "240"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto list = makeCom<TQWT_YKYJ_SYJKBXSummaryItems>();
        for (auto& s : cases[i].summaries) list->Add(static_cast<IQWT_YKYJ_SYJKBXSummaryItem*>(s.get()));
        EXPECT_EQ(list->GetVerifyState(), cases[i].state) << i;
        EXPECT_EQ(list->GetMXCount(), cases[i].withLines) << i;
        EXPECT_EQ(list->GetMXBQKCJE(), money(cases[i].total)) << i;
    }
}

TEST(SyjkbxSummaryAssign, CopiesTheLinesAsNewRecords) {
    auto source = summaryOf("200.00", {"120.00", "80.00"});
    auto copy = makeCom<TQWT_YKYJ_SYJKBXSummaryItem>();
    copy->Assign(source.get());
    EXPECT_EQ(copy->GetBXHJ(), money("200.00"));
    ComPtr<IQWT_YKYJ_SYJKBXItems> from, to;
    source->GetItems(from);
    copy->GetItems(to);
    ASSERT_EQ(to->GetCount(), 2);
    ComPtr<IQWT_YKYJ_SYJKBXItem> a, b;
    from->GetItem(0, a);
    to->GetItem(0, b);
    EXPECT_NE(a.get(), b.get());
    // Changing the copy must leave the source at 120.00, which fails if the two summaries share
    // their line records.
    b->SetBQKCJE(money("1.00"));
    EXPECT_EQ(a->GetBQKCJE(), money("120.00"));
    // A second assignment replaces the lines rather than adding to them.
    copy->Assign(source.get());
    // The list was fetched before the second assignment and still shows the current lines, so
    // Assign refills the same list object. The total of 200.00 also shows that the changed 1.00
    // was replaced.
    EXPECT_EQ(to->GetCount(), 2);
    EXPECT_EQ(copy->GetMXBQKCJE(), money("200.00"));
}

}  // namespace syjkbx_records
}  // namespace qwt::wagetax::test
