// The column-set rules without the dialog: order, hiding and totals of fixed, required and
// plain columns.
#include <gtest/gtest.h>

#include "appsvc/columnset.h"
#include "viewfw/dialogs/columnsetrules.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace g3_rules {

// One column as a rules test states it. Items() turns a braced list of these into service items,
// Load() takes those in, and Order() reads the resulting sequence back. `sum` is 1 for totalled, 0
// for can be totalled but is not, and -1 for cannot be totalled. The two flags come last with
// defaults, so a plain column needs only the first four values.
struct Col {
    const char* field;
    int xh;
    bool visible;
    int sum;
    bool fix = false;
    bool must = false;
};

// Adds the items in the order written and leaves the sorting to Load(), so a test can pass order
// numbers that disagree with the list order.
ComPtr<IColumnSetItems> Items(std::initializer_list<Col> cols) {
    auto items = makeCom<appsvc::TColumnSetItems>();
    for (const auto& c : cols) {
        auto i = makeCom<appsvc::TColumnSetItem>();
        i->fieldName = i->caption = c.field;
        i->xh = c.xh;
        i->visible = c.visible;
        i->isSum = c.sum;
        i->fix = c.fix;
        i->must = c.must;
        items->Add(i.get());
    }
    return items;
}

// Joins the field names from row 0 downwards, so one string comparison checks both the sequence
// and the row count.
std::string Order(const TColumnSetRules& r) {
    std::string s;
    for (int i = 0; i < r.Count(); ++i) {
        std::string f;
        r.Row(i)->GetFieldName(f);
        s += (s.empty() ? "" : ",") + f;
    }
    return s;
}

TEST(ColumnSetRules, LoadSortsByOrderNumberEqualOnesReversed) {
    TColumnSetRules r;
    r.Load(Items({{"A", 2, true, -1}, {"B", 0, true, -1}, {"C", 1, true, -1}, {"D", 1, true, -1}}).get());
    // B has 0 and A has 2, so they take the ends. C and D share 1, and the later one, D, comes
    // first.
    EXPECT_EQ(Order(r), "B,D,C,A");
    EXPECT_FALSE(r.Modified());
}

TEST(ColumnSetRules, FixedColumnsAreNeverTotalledHiddenOrMoved) {
    TColumnSetRules r;
    r.Load(Items({{"GH", 0, true, 1, true}, {"XM", 1, true, 0}, {"SRE", 2, true, 1}}).get());
    // GH is loaded with 1 but reads back as -1, the same value as a column that cannot be
    // totalled.
    EXPECT_EQ(r.Row(0)->GetIsSum(), -1) << "a stored total mark of a fixed column is dropped";
    EXPECT_FALSE(r.IsSummed(0));
    EXPECT_FALSE(r.ToggleVisible(0));
    EXPECT_FALSE(r.ToggleSum(0));
    // A refused move returns -1, and a successful one returns the row's new index, as MoveUp(2)
    // does below with 1.
    EXPECT_EQ(r.MoveDown(0), -1);
    EXPECT_EQ(r.MoveUp(1), -1) << "the neighbour of a fixed column cannot move across it";
    // Refused calls must not count as changes, nor may the mark dropped while loading.
    EXPECT_FALSE(r.Modified());
    EXPECT_EQ(r.MoveUp(2), 1);
    EXPECT_EQ(Order(r), "GH,SRE,XM");
    EXPECT_TRUE(r.Modified());
}

TEST(ColumnSetRules, RequiredVisibleColumnStaysShown) {
    TColumnSetRules r;
    r.Load(Items({{"XM", 0, true, -1, false, true}, {"BZ", 1, true, -1}, {"ZZ", 2, false, -1, false, true}}).get());
    EXPECT_FALSE(r.ToggleVisible(0));
    EXPECT_TRUE(r.ToggleVisible(1));
    EXPECT_FALSE(r.IsVisible(1));
    // A required column that is hidden may be shown again.
    EXPECT_TRUE(r.ToggleVisible(2));
    EXPECT_TRUE(r.IsVisible(2));
    // ZZ was hidden at load and is protected here only because the toggle above has shown it.
    r.SetAllVisible(false);
    EXPECT_TRUE(r.IsVisible(0));
    EXPECT_TRUE(r.IsVisible(2)) << "required and visible: the header box leaves it";
    EXPECT_FALSE(r.IsVisible(1));
    EXPECT_FALSE(r.AllVisible());
    r.SetAllVisible(true);
    EXPECT_TRUE(r.AllVisible());
}

TEST(ColumnSetRules, TotalsFollowVisibilityAndTheHeaderBoxClearsThem) {
    TColumnSetRules r;
    r.Load(Items({{"SRE", 0, true, 1}, {"YNSE", 1, true, 0}, {"XM", 2, true, -1}, {"BZ", 3, false, 0}}).get());
    EXPECT_TRUE(r.AnySummable());
    EXPECT_TRUE(r.ToggleSum(1));
    EXPECT_TRUE(r.IsSummed(1));
    EXPECT_FALSE(r.ToggleSum(2)) << "cannot be totalled";
    EXPECT_FALSE(r.ToggleSum(3)) << "hidden";
    r.SetAllVisible(false);
    // Hiding takes a total from 1 to 0, so the column can still be totalled once it is shown
    // again.
    EXPECT_EQ(r.Row(0)->GetIsSum(), 0);
    EXPECT_EQ(r.Row(1)->GetIsSum(), 0);
    EXPECT_EQ(r.Row(2)->GetIsSum(), -1) << "stays never totalled";

    TColumnSetRules none;
    none.Load(Items({{"XM", 0, true, -1}, {"GH", 1, true, 1, true}}).get());
    EXPECT_FALSE(none.AnySummable()) << "a fixed column's mark counts as -1";
}

TEST(ColumnSetRules, MovesAtTheEndsDoNothingAndEqualOrderNumbersStillMove) {
    TColumnSetRules r;
    r.Load(Items({{"A", 0, true, -1}, {"B", 1, true, -1}, {"C", 2, true, -1}}).get());
    EXPECT_EQ(r.MoveUp(0), -1);
    EXPECT_EQ(r.MoveDown(2), -1);
    // -1 is an index outside the list and is refused like a move past the end.
    EXPECT_EQ(r.MoveUp(-1), -1);
    EXPECT_FALSE(r.Modified());
    EXPECT_EQ(r.MoveDown(0), 1);
    EXPECT_EQ(Order(r), "B,A,C");

    TColumnSetRules same;
    same.Load(Items({{"A", 5, true, -1}, {"B", 5, true, -1}, {"C", 5, true, -1}}).get());
    const std::string before = Order(same);
    EXPECT_EQ(same.MoveDown(0), 1);
    // With equal numbers, exchanging the numbers alone would change nothing, so the rows
    // themselves must trade places. If `before` is "C,B,A", the characters at 2 and 0 give the
    // expected start "B,C". Building it from `before` keeps this check independent of how Load()
    // orders equal numbers.
    EXPECT_EQ(Order(same).substr(0, 3), before.substr(2, 1) + "," + before.substr(0, 1));
    EXPECT_EQ(same.MoveDown(1), 2);
    EXPECT_EQ(same.MoveUp(2), 1);
}

}  // namespace g3_rules
