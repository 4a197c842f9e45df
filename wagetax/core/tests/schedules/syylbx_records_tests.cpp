// The tax-deferred pension insurance records: the row check, states and sums, and copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/schedules/syylbx_records.h"

namespace qwt::wagetax::syylbx_records_tests {

using testsupport::money;

// Builds the baseline that Verify accepts: an account, a four-character check code, premium and
// deduction both 500, and 2019-01 as both first and last month. The cases below change this row,
// so a new rule in Verify that the baseline fails would show up in cases that have nothing to do
// with it.
ComPtr<TQWT_YKYJ_SYYLBXItem> validRow() {
    auto row = makeCom<TQWT_YKYJ_SYYLBXItem>();
    row->SetSYYLZHBH("ZH0001");
    row->SetBSJYM("1234");
    row->SetYDBF(money("500"));
    row->SetBQKCJE(money("500"));
    row->SetSBKCYF_Q("2019-01");
    row->SetSBKCYF_Z("2019-01");
    return row;
}

// Verify reports one broken rule through field and message and returns -1; on a pass it returns 0.
// A missing or malformed last month is still reported under SBKCYF_Q, with the same two texts as
// the first month, so the field name alone does not tell which month is wrong.
TEST(SyylbxRecords, RowCheckRulesInOrder) {
    const std::string empty = "【申报扣除月份】不能为空。";
    const std::string format = "【申报扣除月份】格式不正确，请填写格式如：2018-01";
    struct Case {
        const char* name;
        void (*change)(TQWT_YKYJ_SYYLBXItem&);
        std::string field, message;  // empty field: passes
    } cases[] = {
        {"valid", [](TQWT_YKYJ_SYYLBXItem&) {}, "", ""},
        {"no account", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSYYLZHBH(""); }, "SYYLZHBH", "【税延养老账户编码】不能为空。"},
        {"account of 50", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSYYLZHBH(std::string(50, 'A')); }, "", ""},
        {"account of 50 Chinese characters",
         [](TQWT_YKYJ_SYYLBXItem& r) {
             // In UTF-8 these fifty characters take 150 bytes, and the row still passes, so the
             // limit of 50 counts characters. A check on the string's size() would refuse it.
             std::string s;
             for (int i = 0; i < 50; ++i) s += "账";
             r.SetSYYLZHBH(s);
         },
         "", ""},
        {"account of 51", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSYYLZHBH(std::string(51, 'A')); }, "SYYLZHBH",
         "【税延养老账户编码】长度不能超过50。"},
        {"no check code", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetBSJYM(""); }, "BSJYM", "【报税校验码】不能为空。"},
        {"check code 12a4 (length only)", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetBSJYM("12a4"); }, "", ""},
        {"check code 123", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetBSJYM("123"); }, "BSJYM", "【报税校验码】必须为四位数字。"},
        {"check code 12345", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetBSJYM("12345"); }, "BSJYM",
         "【报税校验码】必须为四位数字。"},
        {"no monthly premium, no deduction",
         [](TQWT_YKYJ_SYYLBXItem& r) {
             // With both amounts empty the premium is the one reported, which pins its check ahead
             // of the deduction's.
             r.SetYDBF(Currency());
             r.SetBQKCJE(Currency());
         },
         "YDBF", "【月度保费】不能为空。"},
        {"negative monthly premium passes", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetYDBF(money("-1")); }, "", ""},
        {"no deduction",
         [](TQWT_YKYJ_SYYLBXItem& r) {
             // An amount of 0.01 counts as filled in, so the check moves on and the empty
             // deduction gets reported.
             r.SetYDBF(money("0.01"));
             r.SetBQKCJE(Currency());
         },
         "BQKCJE", "【本期扣除金额】不能为空。"},
        {"no first month", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSBKCYF_Q(""); }, "SBKCYF_Q", empty},
        {"first month 201901", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSBKCYF_Q("201901"); }, "SBKCYF_Q", format},
        {"first month 2019/01", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSBKCYF_Q("2019/01"); }, "SBKCYF_Q", format},
        {"first month 2019-1x", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSBKCYF_Q("2019-1x"); }, "SBKCYF_Q", format},
        {"month 13 has no range check", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSBKCYF_Q("2019-13"); }, "", ""},
        {"no last month", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSBKCYF_Z(""); }, "SBKCYF_Q", empty},
        {"last month invalid", [](TQWT_YKYJ_SYYLBXItem& r) { r.SetSBKCYF_Z("2019-0"); }, "SBKCYF_Q", format},
    };
    // A new row for each case keeps one case's change out of the next.
    for (const Case& c : cases) {
        auto row = validRow();
        c.change(*row);
        // The marker text shows whether Verify wrote to its outputs: on a pass, field has to come
        // back exactly as it went in.
        std::string field = "untouched", message = "untouched";
        const std::int32_t result = row->Verify(field, message);
        if (c.field.empty()) {
            EXPECT_EQ(result, 0) << c.name << ": " << message;
            EXPECT_EQ(field, "untouched") << c.name;
        } else {
            EXPECT_EQ(result, -1) << c.name;
            EXPECT_EQ(field, c.field) << c.name;
            EXPECT_EQ(message, c.message) << c.name;
        }
    }
}

// Builds a summary with the declared total bxhj and one detail row per entry of deductions.
// GetItems hands back the summary's own list, so rows added through it count in GetVerifyState and
// GetMXBQKCJE without being set back. The rows differ in BQKCJE alone, and nsr may stay null where
// the payee does not matter.
ComPtr<TQWT_YKYJ_SYYLBXSummaryItem> summaryWith(const char* bxhj, std::initializer_list<const char*> deductions,
                                                INsrItem* nsr = nullptr) {
    auto s = makeCom<TQWT_YKYJ_SYYLBXSummaryItem>();
    s->SetBXHJ(money(bxhj));
    s->SetNsrItem(nsr);
    ComPtr<IQWT_YKYJ_SYYLBXItems> rows;
    s->GetItems(rows);
    for (const char* d : deductions) {
        auto row = validRow();
        row->SetBQKCJE(money(d));
        rows->Add(static_cast<IQWT_YKYJ_SYYLBXItem*>(row.get()));
    }
    return s;
}

// A summary's state compares its declared total with the sum of its rows: 1 without rows, 2 when
// they agree (100 + 200 = 300), 3 when they do not (100 + 150 = 250 against 300).
TEST(SyylbxRecords, SummaryStatesAndSums) {
    auto none = summaryWith("300", {});
    auto even = summaryWith("300", {"100", "200"});
    auto odd = summaryWith("300", {"100", "150"});
    EXPECT_EQ(none->GetVerifyState(), 1);
    EXPECT_EQ(none->GetMXBQKCJE(), Currency());
    EXPECT_EQ(even->GetVerifyState(), 2);
    EXPECT_EQ(odd->GetVerifyState(), 3);
    // Money adds exactly: 0.1 + 0.2 is 0.3.
    EXPECT_EQ(summaryWith("0.3", {"0.1", "0.2"})->GetVerifyState(), 2);

    // The members are plain pointers to the summaries held by none, even and odd above, which must
    // outlive the loop. A summary added twice counts as two members.
    struct Case {
        const char* name;
        std::vector<TQWT_YKYJ_SYYLBXSummaryItem*> members;
        // withRows is the expected GetMXCount: the number of summaries that have rows, not the
        // number of rows. Two summaries of two rows each give 2.
        std::int32_t state, withRows;
        const char* sum;
    } cases[] = {
        {"empty", {}, 4, 0, "0"},
        {"all without rows", {none.get(), none.get()}, 1, 0, "0"},
        {"all adding up", {even.get(), even.get()}, 2, 2, "600"},
        {"2, 2 and 1", {even.get(), even.get(), none.get()}, 3, 2, "600"},
        {"one not adding up", {even.get(), odd.get()}, 3, 2, "550"},
    };
    // The list's state is 4 when it is empty, 1 when no member has rows, 2 when all members are in
    // state 2, and 3 otherwise; members in states 2, 2 and 1 give 3 although no sum is wrong. The
    // list's sum comes from the rows, not the declared totals: 300 + 250 = 550, where BXHJ would
    // give 600.
    for (const Case& c : cases) {
        auto list = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
        for (auto* m : c.members) list->Add(static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(m));
        EXPECT_EQ(list->GetVerifyState(), c.state) << c.name;
        EXPECT_EQ(list->GetMXCount(), c.withRows) << c.name;
        EXPECT_EQ(list->GetMXBQKCJE(), money(c.sum)) << c.name;
    }
}

// Two summaries share payee SY-A, so the lookup has to choose, and it returns the one added first.
TEST(SyylbxRecords, FindByPayeeIdIsExactAndFirst) {
    QWT_REQUIRE_TESTENV();
    auto a = testsupport::NewPayee("SY-A", "甲");
    auto b = testsupport::NewPayee("SY-b", "乙");
    auto list = makeCom<TQWT_YKYJ_SYYLBXSummaryItems>();
    auto first = summaryWith("1", {}, a.get()), second = summaryWith("2", {}, a.get()), third = summaryWith("3", {}, b.get());
    for (auto* s : {first.get(), second.get(), third.get()}) list->Add(static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(s));
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItem> found;
    list->FindByNSRID("SY-A", found);
    EXPECT_EQ(found.get(), static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(first.get()));
    // found still holds the first summary at this point, so a miss has to clear it rather than
    // leave it alone.
    list->FindByNSRID("SY-B", found);  // letter case counts
    EXPECT_FALSE(found);
    list->FindByNSRID("SY-b", found);
    EXPECT_EQ(found.get(), static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(third.get()));
}

TEST(SyylbxRecords, CopiesAreDeepButShareThePayee) {
    QWT_REQUIRE_TESTENV();
    auto nsr = testsupport::NewPayee("SY-C", "丙");
    auto source = summaryWith("300", {"100", "200"}, nsr.get());
    source->SetSRE(money("10000"));
    source->SetSDYF("201901");
    source->SetKJYWRID(12);
    // Assign takes the concrete class and CopyFrom the interface; both have to give the same copy.
    for (const bool viaCopyFrom : {false, true}) {
        auto target = makeCom<TQWT_YKYJ_SYYLBXSummaryItem>();
        if (viaCopyFrom)
            target->CopyFrom(static_cast<IQWT_YKYJ_SYYLBXSummaryItem*>(source.get()));
        else
            target->Assign(source.get());
        EXPECT_EQ(target->GetBXHJ(), money("300"));
        EXPECT_EQ(target->GetSRE(), money("10000"));
        EXPECT_EQ(target->GetKJYWRID(), 12);
        ComPtr<INsrItem> shared;
        target->GetNsrItem(shared);
        // The same pointer comes back, so a change to the payee shows in source and target alike.
        EXPECT_EQ(shared.get(), nsr.get());
        ComPtr<IQWT_YKYJ_SYYLBXItems> copied, original;
        target->GetItems(copied);
        source->GetItems(original);
        ASSERT_EQ(copied->GetCount(), 2);
        ComPtr<IQWT_YKYJ_SYYLBXItem> copiedRow, originalRow;
        copied->GetItem(0, copiedRow);
        original->GetItem(0, originalRow);
        // The copy needs its own row objects for the edit below to stay in it: the copied row goes
        // to 1 while the original keeps its 100.
        EXPECT_NE(copiedRow.get(), originalRow.get());
        copiedRow->SetBQKCJE(money("1"));
        EXPECT_EQ(originalRow->GetBQKCJE(), money("100"));
        // The published properties travel through the generic copy too.
        std::string text;
        copiedRow->GetPropValueByName("SBKCYF_Q", text);
        EXPECT_EQ(text, "2019-01");
    }
    // A summary assigned to itself keeps its rows.
    source->Assign(source.get());
    // An Assign that emptied the target's list before reading the source would lose the rows here
    // and give 0 instead of 100 + 200 = 300.
    EXPECT_EQ(source->GetMXBQKCJE(), money("300"));
}

}  // namespace qwt::wagetax::syylbx_records_tests
