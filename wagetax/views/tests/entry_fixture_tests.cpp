// The shared fixture starts: the withholding core answers through the library's getter, the UI
// double answers questions as queued, and the month's wages can be made through the interfaces.
#include <algorithm>
#include <string>
#include <vector>

#include <QTimer>

#include "kernel/getters.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {
namespace entry_fixture_cases {

using FixtureTest = ViewsTest;

TEST_F(FixtureTest, TheCoreTheUIDoubleAndTheMonthsWagesAreReachable) {
    auto manager = categoryManager();
    ASSERT_TRUE(manager);
    ComPtr<IYKYJDeclareManager> declare;
    manager->GetDeclareManager(declare);
    ASSERT_TRUE(declare);
    std::string month;
    declare->GetSDYF(month);
    EXPECT_EQ(month, TestEnv::Month);

    ui().answer(false);
    EXPECT_FALSE(GetUIService()->Confirm("继续吗？", 0));
    EXPECT_TRUE(GetUIService()->Confirm("再继续吗？", 0)) << "an empty queue answers yes";
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"继续吗？", "再继续吗？"}));

    AddWage("V0001", "张三", "110101199003070011", "8000.00");
    AddWage("V0002", "李四", "110101199003070038", "12000.50");
    auto stored = rows("SELECT NSRID, SRE FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12 ORDER BY NSRID");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1]["NSRID"], "V0002");
}

// A process held back past a wait's time still runs what was posted before the wait answers, and
// the payee ids sort in the order they were handed out.
TEST_F(FixtureTest, AWaitPastItsTimeRunsWhatWasPostedAndIdsSortInTheirOrder) {
    bool ran = false;
    QTimer::singleShot(0, qApp, [&ran] { ran = true; });
    EXPECT_TRUE(WaitFor([&ran] { return ran; }, -1)) << "a time already past";

    // Past a number of another width ("VT999" and "VT1000" sorted the other way round).
    std::vector<std::string> ids;
    for (int i = 0; i < 1000; ++i) ids.push_back(NewNsrid());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
}

}  // namespace entry_fixture_cases
}  // namespace qwt::wagetax::views::test
