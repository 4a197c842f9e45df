// Offscreen Qt tests of the families' step desk: the bar's width shared out among the steps (the
// last one filling or not, a hidden step still counted), one step down, clicks reaching the
// family by step, and step views opened into a panel that they fill.
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "viewfw/controls/popmenu.h"
#include "viewfw/familydesk.h"
#include "viewfw/tests/testapp.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace {

class ProbeDesk : public TStepDesk {
public:
    explicit ProbeDesk(const TStepBarLayout& layout) : TStepDesk(layout, nullptr) {
        content = new QWidget(this);
        content->setContentsMargins(20, 0, 20, 0);
        HoldStepViews(content);
        DeskLayout()->addWidget(content, 1);
    }
    using TStepDesk::OpenStepView;
    QWidget* content = nullptr;
    std::vector<int> clicked;

protected:
    void StepClicked(int step) override { clicked.push_back(step); }
};

TStepBarLayout Steps(int count, int arrow, bool lastFills) {
    static const char* names[4] = {"s1", "s2", "s3", "s4"};
    TStepBarLayout layout;
    for (int i = 0; i < count; ++i) layout.steps.push_back({names[i], names[i]});
    layout.barName = "bar";
    layout.arrowWidth = arrow;
    layout.lastFills = lastFills;
    return layout;
}

}  // namespace

TEST(StepDesk, BarWidthIsSharedOutByEveryStep) {
    test::WidgetTestApp();
    struct Case {
        int steps, arrow;
        bool lastFills, hideLast;
        int width;
    } cases[] = {
        {3, 46, true, false, 1000},  // three steps: the first two a third each, the last the rest
        {3, 46, true, true, 1001},
        {4, 34, false, false, 951},  // four steps: a quarter each, the rest empty
        {4, 34, false, true, 1200},  // a hidden last step still counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " steps, width " << c.width << (c.hideLast ? ", last hidden" : ""));
        ProbeDesk desk(Steps(c.steps, c.arrow, c.lastFills));
        desk.resize(c.width, 400);
        desk.show();
        if (c.hideLast) {
            desk.StepButton(c.steps)->hide();
            desk.StepArrow(c.steps - 1)->hide();
        }
        const int share = (c.width - 40 - (c.steps - 1) * c.arrow) / c.steps;
        ASSERT_TRUE(QTest::qWaitFor([&] { return desk.StepBar->width() == c.width; }, 2000));
        // Hiding a step lays the bar out again: its share must not change.
        EXPECT_TRUE(QTest::qWaitFor([&] { return desk.StepButton(1)->width() == share; }, 2000))
            << desk.StepButton(1)->width() << " != " << share;
        for (int s = 2; s < c.steps; ++s) EXPECT_EQ(desk.StepButton(s)->width(), share);
        if (c.hideLast) continue;
        const int last = desk.StepButton(c.steps)->width();
        if (c.lastFills) EXPECT_EQ(desk.StepButton(c.steps)->geometry().right(), c.width - 21);
        else EXPECT_EQ(last, share);
    }
}

TEST(StepDesk, OneStepIsDownAndClicksReachTheFamilyByStep) {
    test::WidgetTestApp();
    ProbeDesk desk(Steps(4, 34, false));
    desk.resize(900, 400);
    desk.show();
    EXPECT_EQ(desk.DownStep(), 0);
    desk.SelectStep(3);
    EXPECT_EQ(desk.DownStep(), 3);
    desk.SelectStep(3);  // already down: nothing changes
    desk.SelectStep(9);  // no such step
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(desk.StepButton(s)->Down(), s == 3) << s;
    QTest::mouseClick(desk.StepButton(2), Qt::LeftButton);
    QTest::mouseClick(desk.StepButton(4), Qt::LeftButton);
    EXPECT_EQ(desk.clicked, (std::vector<int>{2, 4}));
    EXPECT_EQ(desk.DownStep(), 3);  // the family decides whether a click enters its step
    EXPECT_EQ(desk.StepArrow(4), nullptr);
}

TEST(StepDesk, StepViewsFillThePanelAndNothingOpenedKeepsTheViewBefore) {
    test::WidgetTestApp();
    ProbeDesk desk(Steps(2, 34, false));
    desk.resize(800, 500);
    desk.show();
    auto open = [&](QWidget* view) { return desk.OpenStepView(desk.content, [view] { return view; }); };
    auto* first = new QWidget(desk.content);
    ASSERT_EQ(open(first), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry(), desk.content->contentsRect());

    auto* second = new QWidget(desk.content);
    ASSERT_EQ(open(second), second);
    EXPECT_FALSE(first->isVisible());  // alive beneath it
    EXPECT_TRUE(second->isVisible());

    // Nothing opened, or a view that is not the panel's: the view before comes back alone.
    QWidget stranger;
    EXPECT_EQ(open(nullptr), nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(open(&stranger), nullptr);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());

    desk.resize(1100, 700);
    EXPECT_TRUE(QTest::qWaitFor([&] { return second->geometry() == desk.content->contentsRect(); }, 2000));
    EXPECT_EQ(first->geometry(), desk.content->contentsRect());
}
