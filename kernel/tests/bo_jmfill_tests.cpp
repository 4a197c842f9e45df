// The schedule step's rule of a relief schedule's line: its state over its lists, its attention
// mark, the step's hint and its distinct payees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/bo/relief/jm_fill.h"
#include "kernel/bo/relief/jm_records.h"

namespace qwt {
namespace {

// A default ScheduleList stands for a list without rows: three of them must give kJMStateEmpty
// below. of() sets the first member to false, which makes the list one with rows, so its state
// counts.
constexpr ScheduleList kEmpty{};
constexpr ScheduleList of(std::int32_t state) { return {false, state}; }

// Each case passes its lists in the fixed order reductions, exempt income, treaty items. State and
// mark are asked over all three, the hint over the first two only, so one row can expect waits and
// filled both true.
TEST(ReliefScheduleFill, StateMarkAndHintOverTheLists) {
    struct Case {
        const char* what;
        std::vector<ScheduleList> lists;  // reductions, exempt income, treaty items
        // The line's state, not a copy of a list's: an exempt list at kJMStateInconsistent beside
        // two empty ones gives kJMStateUnfilled.
        std::int32_t state;
        bool waits, filled;
    };
    const Case cases[] = {
        {"all empty: nothing to fill", {kEmpty, kEmpty, kEmpty}, kJMStateEmpty, false, true},
        {"one list filled", {of(kJMStateConsistent), kEmpty, kEmpty}, kJMStateConsistent, false, true},
        {"both filled", {of(kJMStateConsistent), of(kJMStateConsistent), kEmpty}, kJMStateConsistent, false, true},
        {"reductions unfilled", {of(kJMStateUnfilled), of(kJMStateConsistent), kEmpty}, kJMStateUnfilled, true, false},
        {"exempt partly filled", {kEmpty, of(kJMStateInconsistent), kEmpty}, kJMStateUnfilled, true, false},
        // The treaty items count for the state and the mark, not for the step's hint.
        {"treaty items unfilled", {of(kJMStateConsistent), kEmpty, of(kJMStateUnfilled)}, kJMStateUnfilled, true, true},
        {"treaty items alone filled", {kEmpty, kEmpty, of(kJMStateConsistent)}, kJMStateConsistent, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto& l = c.lists;
        EXPECT_EQ(ReliefScheduleState({l[0], l[1], l[2]}), c.state);
        EXPECT_EQ(ReliefScheduleWaits({l[0], l[1], l[2]}), c.waits);
        // Leaving out l[2] is what lets unfilled treaty items keep the hint at filled.
        EXPECT_EQ(ReliefListsFilled({l[0], l[1]}), c.filled);
    }
}

// The rows for -1 and 5 hold codes outside the named states, which must answer false everywhere
// and carry no mark. IsRowUnfilled is narrower than ScheduleWaits: kJMStateInconsistent waits, yet
// its row does not count as unfilled.
TEST(ReliefScheduleFill, NamedStatesOnEachSideOfTheirCodes) {
    struct Case {
        std::int32_t state;
        bool filled, waits, rowUnfilled, known;
        FillMark mark;
    } const cases[] = {
        {-1, false, false, false, false, FillMark::None},
        {kFillNone, false, false, false, false, FillMark::None},
        {kJMStateUnfilled, false, true, true, true, FillMark::Unfilled},
        {kJMStateConsistent, true, false, false, true, FillMark::Filled},
        {kJMStateInconsistent, false, true, false, true, FillMark::Partly},
        {kJMStateEmpty, true, false, false, true, FillMark::NothingToFill},
        {5, false, false, false, false, FillMark::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsScheduleFilled(c.state), c.filled) << c.state;
        EXPECT_EQ(ScheduleWaits(c.state), c.waits) << c.state;
        EXPECT_EQ(IsRowUnfilled(c.state), c.rowUnfilled) << c.state;
        EXPECT_EQ(IsFillState(c.state), c.known) << c.state;
        EXPECT_EQ(FillMarkOf(c.state), c.mark) << c.state;
    }
    // Being empty outranks the state: true with kJMStateUnfilled still gives kJMStateEmpty, while
    // false passes the state through unchanged.
    EXPECT_EQ(ListFillState(true, kJMStateUnfilled), kJMStateEmpty);
    EXPECT_EQ(ListFillState(false, kJMStateInconsistent), kJMStateInconsistent);
}

// Builds a summary of 100. With filled set, one line of the same 100 goes into the list that
// GetJMItems hands out, so lines and total agree; without it the summary has an amount but no
// lines and reads as unfilled.
ComPtr<IQWT_JMSummary> summary(const std::string& nsrid, bool filled) {
    auto s = makeCom<TQWT_YKYJ_JMSummary>();
    s->SetNSRID(nsrid);
    s->SetJMJE(Currency::fromInt(100));
    if (filled) {
        auto line = makeCom<TQWT_YKYJ_JMItem>();
        line->SetJMJE(Currency::fromInt(100));
        ComPtr<IQWT_JMItems> lines;
        s->GetJMItems(lines);
        lines->Add(line.get());
    }
    // The returned pointer holds its own reference, so the object outlives s.
    return ComPtr<IQWT_JMSummary>(static_cast<IQWT_JMSummary*>(s.get()));
}

// The list has to keep the summaries alive itself, since callers pass temporaries that end with
// the calling statement. An empty initializer gives a list without rows.
ComPtr<IQWT_JMSummarys> list(std::initializer_list<ComPtr<IQWT_JMSummary>> summaries) {
    auto l = makeCom<TQWT_YKYJ_JMSummarys>();
    for (auto& s : summaries) l->Add(s.get());
    return ComPtr<IQWT_JMSummarys>(static_cast<IQWT_JMSummarys*>(l.get()));
}

TEST(ReliefScheduleFill, ReadsTheListsAndCountsDistinctPayeesOfFilledRows) {
    // "p1" and "P1" are one payee; "P3"'s summary is unfilled and left out, though a filled one of
    // another list brings "P2" in only once.
    auto reductions = list({summary("p1", true), summary("P2", true), summary("P3", false)});
    auto exempt = list({summary("P1", true), summary("p2", true)});
    const ReliefScheduleLine line = ReadReliefSchedule(reductions.get(), exempt.get());
    EXPECT_EQ(line.persons, 2);
    EXPECT_EQ(line.state, kJMStateUnfilled);  // the reductions mix filled and unfilled
    EXPECT_TRUE(line.waits);
    EXPECT_FALSE(line.filled);

    // "a" folds into "A", so three filled rows count two payees. The null second list is taken as
    // empty and does not hold back the state or the hint.
    auto filled = list({summary("A", true), summary("a", true), summary("B", true)});
    const ReliefScheduleLine done = ReadReliefSchedule(filled.get(), nullptr);
    EXPECT_EQ(done.persons, 2);
    EXPECT_EQ(done.state, kJMStateConsistent);
    EXPECT_FALSE(done.waits);
    EXPECT_TRUE(done.filled);

    // A null list and one without rows must read alike: no payees, and filled because there is
    // nothing to fill. The temporary list lives until the end of this statement, long enough for
    // the call.
    const ReliefScheduleLine none = ReadReliefSchedule(nullptr, list({}).get());
    EXPECT_EQ(none.persons, 0);
    EXPECT_EQ(none.state, kJMStateEmpty);
    EXPECT_TRUE(none.filled);
}

}  // namespace
}  // namespace qwt
