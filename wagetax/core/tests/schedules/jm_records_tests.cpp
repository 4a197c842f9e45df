// The exemption schedule's records: filling states of a summary and of a list, the look-up of a
// summary, and copies that are deep for the lines and shallow for the payee.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/bo/relief/jm_records.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"

namespace qwt::wagetax::test {

using qwt::testsupport::money;
using qwt::testsupport::NewPayee;

namespace jm_records_tests {

// Makes one line. The JMXZ is the same for each, since the tests here vary the amount and, where
// it matters, the payee; who stays null unless a test sets it.
ComPtr<IQWT_JMItem> line(const char* jmsx, const char* jmje, INsrItem* who = nullptr) {
    auto l = makeCom<TQWT_YKYJ_JMItem>();
    l->SetJMSX(jmsx);
    l->SetJMXZ("0005012710");
    l->SetJMJE(money(jmje));
    l->SetNsrItem(who);
    return ComPtr<IQWT_JMItem>(static_cast<IQWT_JMItem*>(l.get()));
}

// A summary of an amount with lines of the amounts given (none: no lines).
ComPtr<IQWT_JMSummary> summary(const char* jmje, std::vector<const char*> lines, const std::string& nsrid = "P1",
                                    const std::string& sdxm = "0101", std::int32_t jmfs = 0) {
    // The default key P1 / 0101 / 0 lets the tests on states leave the key out; the look-up and
    // copy tests pass their own.
    auto s = makeCom<TQWT_YKYJ_JMSummary>();
    s->SetNSRID(nsrid);
    s->SetSDXM(sdxm);
    s->SetJMFS(jmfs);
    s->SetJMJE(money(jmje));
    ComPtr<IQWT_JMItems> items;
    // The lines go into the list that the summary hands out, not into one set on it afterwards.
    // The state tests therefore also rely on GetJMItems giving the summary's own list.
    s->GetJMItems(items);
    for (const char* amount : lines) items->Add(line("SXA031900042", amount).get());
    return ComPtr<IQWT_JMSummary>(static_cast<IQWT_JMSummary*>(s.get()));
}

// Adds the summaries in the order given and filters nothing, so a test can put the same key in
// twice.
ComPtr<IQWT_JMSummarys> list(std::initializer_list<ComPtr<IQWT_JMSummary>> summaries) {
    auto l = makeCom<TQWT_YKYJ_JMSummarys>();
    for (auto& s : summaries) l->Add(s.get());
    return ComPtr<IQWT_JMSummarys>(static_cast<IQWT_JMSummarys*>(l.get()));
}

TEST(JMRecords, SummaryStateFollowsItsLines) {
    struct Case {
        const char* jmje;
        std::vector<const char*> lines;
        std::int32_t state;
        const char* sum;
    };
    const Case cases[] = {
        {"0", {}, kJMStateUnfilled, "0"},                         // no lines: unfilled even at 0
        {"500", {}, kJMStateUnfilled, "0"},
        {"500", {"300", "200"}, kJMStateConsistent, "500"},       // exact sum
        {"500", {"300", "200.0001"}, kJMStateInconsistent, "500.0001"},  // a ten-thousandth off
        {"0.3", {"0.1", "0.2"}, kJMStateConsistent, "0.3"},       // no binary rounding
        {"500", {"600"}, kJMStateInconsistent, "600"},
    };
    // The sum is checked next to the state, so a right state reached from a wrong sum still fails.
    for (const Case& c : cases) {
        auto s = summary(c.jmje, c.lines);
        EXPECT_EQ(s->GetVerifyState(), c.state) << c.jmje;
        EXPECT_EQ(s->GetMXJMJE(), money(c.sum)) << c.jmje;
    }
}

// The list is consistent or unfilled when its summaries agree on that state; a mixture counts as
// inconsistent. An empty list has a state of its own, apart from unfilled.
TEST(JMRecords, ListStateAndTotals) {
    // These are functions rather than shared objects, so each use in the table below builds a new
    // summary with its own lines.
    auto unfilled = [] { return summary("100", {}); };
    auto consistent = [] { return summary("100", {"60", "40"}); };
    auto inconsistent = [] { return summary("100", {"60"}); };
    struct Case {
        ComPtr<IQWT_JMSummarys> l;
        std::int32_t state, withItems;
        const char* sum;
    };
    // GetCountWithItems counts summaries that have lines, whether or not they add up, and the sum
    // is taken over the lines. A consistent summary (60 + 40) beside an inconsistent one (60)
    // gives a count of 2 and a sum of 160, not the 200 of the two summary amounts.
    const Case cases[] = {
        {list({}), kJMStateEmpty, 0, "0"},
        {list({unfilled(), unfilled()}), kJMStateUnfilled, 0, "0"},
        {list({consistent(), consistent()}), kJMStateConsistent, 2, "200"},
        {list({unfilled(), consistent()}), kJMStateInconsistent, 1, "100"},  // a mixture
        {list({consistent(), inconsistent()}), kJMStateInconsistent, 2, "160"},
        {list({inconsistent()}), kJMStateInconsistent, 1, "60"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].l->GetVerifyState(), cases[i].state) << "case " << i;
        EXPECT_EQ(cases[i].l->GetCountWithItems(), cases[i].withItems) << "case " << i;
        EXPECT_EQ(cases[i].l->GetMXJMJE(), money(cases[i].sum)) << "case " << i;
    }
}

// A summary is found when NSRID, SDXM and JMFS all match within that one summary.
TEST(JMRecords, FindSummaryMatchesTextsExactlyAndTheMode) {
    auto first = summary("1", {}, "P1", "0101", 0);
    auto second = summary("2", {}, "P1", "0101", 0);  // the same key again: the first wins
    auto taxFree = summary("3", {}, "P1", "0101", 1);
    auto other = summary("4", {}, "p1", "0401", 0);
    auto l = list({first, second, taxFree, other});
    struct Case {
        const char* nsrid;
        const char* sdxm;
        std::int32_t jmfs;
        IQWT_JMSummary* expected;
    };
    // A trailing blank in "0101 " and the lower case of "p1" each prevent a match. P1 with 0401
    // finds nothing although both values occur in the list, because they belong to different
    // summaries.
    const Case cases[] = {
        {"P1", "0101", 0, first.get()},   {"P1", "0101", 1, taxFree.get()}, {"P1", "0101", 2, nullptr},
        {"P1", "0101 ", 0, nullptr},      {"p1", "0101", 0, nullptr},       {"p1", "0401", 0, other.get()},
        {"P1", "0401", 0, nullptr},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a hit from the case before cannot stand in for a miss.
        ComPtr<IQWT_JMSummary> found;
        l->FindSummary(c.nsrid, c.sdxm, c.jmfs, found);
        EXPECT_EQ(found.get(), c.expected) << c.nsrid << "/" << c.sdxm << "/" << c.jmfs;
    }
}

TEST(JMRecords, AssignCopiesLinesDeeplyAndSharesThePayee) {
    QWT_REQUIRE_TESTENV();
    ComPtr<INsrItem> who = NewPayee("P1", "张三");
    auto source = summary("500", {"300", "200"}, "P1", "0501", 1);
    source->SetNsrItem(who.get());
    source->SetKJYWRID(12);
    source->SetSDYF("202001");
    ComPtr<IQWT_JMItems> sourceLines;
    source->GetJMItems(sourceLines);
    ComPtr<IQWT_JMItem> firstLine;
    sourceLines->GetItem(0, firstLine);
    // The payee is set on the summary and on its first line, so sharing can be checked at both
    // levels.
    firstLine->SetNsrItem(who.get());
    firstLine->SetTag("RowId=2;");

    auto copy = makeCom<TQWT_YKYJ_JMSummary>();
    copy->Assign(source.get());
    EXPECT_EQ(copy->GetJMJE(), money("500"));
    EXPECT_EQ(copy->GetJMFS(), 1);
    EXPECT_EQ(copy->GetKJYWRID(), 12);
    EXPECT_EQ(JMText(copy.get(), &IQWT_JMSummary::GetSDYF), "202001");
    EXPECT_EQ(JMText(copy.get(), &IQWT_JMSummary::GetSDXM), "0501");
    ComPtr<INsrItem> copyPayee;
    copy->GetNsrItem(copyPayee);
    EXPECT_EQ(copyPayee.get(), who.get());

    ComPtr<IQWT_JMItems> copyLines;
    copy->GetJMItems(copyLines);
    ASSERT_EQ(copyLines->GetCount(), 2);
    EXPECT_NE(copyLines.get(), sourceLines.get());
    ComPtr<IQWT_JMItem> copiedLine;
    copyLines->GetItem(0, copiedLine);
    // A different line object with the same tag shows that the line was copied and not just added
    // to a second list.
    EXPECT_NE(copiedLine.get(), firstLine.get());
    EXPECT_EQ(JMText(copiedLine.get(), &IQWT_JMItem::GetTag), "RowId=2;");
    ComPtr<INsrItem> linePayee;
    copiedLine->GetNsrItem(linePayee);
    EXPECT_EQ(linePayee.get(), who.get());

    // Changing the copy leaves the source alone.
    copiedLine->SetJMJE(money("1"));
    // The copy is left with one line of 1 against its amount of 500, so it turns inconsistent; the
    // source still has 300 + 200 = 500.
    copyLines->Delete(1);
    EXPECT_EQ(firstLine->GetJMJE(), money("300"));
    EXPECT_EQ(sourceLines->GetCount(), 2);
    EXPECT_EQ(source->GetVerifyState(), kJMStateConsistent);
    EXPECT_EQ(copy->GetVerifyState(), kJMStateInconsistent);

    // A summary that shares a line list with another gets a list of its own from Assign.
    auto sharing = makeCom<TQWT_YKYJ_JMSummary>();
    // Here the source's own list is set on the summary. The copy has one line by now, so an Assign
    // that cleared and refilled the shared list would leave 1 line in the source instead of 2.
    sharing->SetJMItems(sourceLines.get());
    sharing->Assign(copy.get());
    EXPECT_EQ(sourceLines->GetCount(), 2);
    // Setting null drops the list, and the next GetJMItems must give a new empty one, not null.
    sharing->SetJMItems(nullptr);
    ComPtr<IQWT_JMItems> fresh;
    sharing->GetJMItems(fresh);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->GetCount(), 0);
}

}  // namespace jm_records_tests
}  // namespace qwt::wagetax::test
