// Offscreen tests of the scroll panel and its scroll bar settings: ranges from the children,
// clamping, the window bars' information, line, page, thumb and smooth scrolling, the size and
// colour settings, bringing a control into view and hiding a bar.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMoveEvent>

#include "viewfw/controls/vornpanel.h"
#include "viewfw/tests/testapp.h"

using namespace qwt::kit;

namespace scroll_cases {


// A child that notes each place it is moved to.
class Tracked : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<QPoint> moves;

protected:
    void moveEvent(QMoveEvent* e) override {
        moves.push_back(e->pos());
        QWidget::moveEvent(e);
    }
};

// A shown 200 x 150 panel without frame: the client area is 183 x 133 beside the two 17-pixel bars.
struct AppFirst {
    AppFirst() { qwt::test::WidgetTestApp(); }
};

struct ScrollPanel : testing::Test, AppFirst {
    TVornScrollPanel panel;
    Tracked* child;
    ScrollPanel() {
        panel.resize(200, 150);
        panel.show();
        child = new Tracked(&panel);
        child->setGeometry(10, 20, 300, 400);
        child->show();
        child->moves.clear();
    }
    TFlatScrollBar* vbar() const { return panel.FlatBar(TScrollBarKind::sbVertical); }
    TFlatScrollBar* hbar() const { return panel.FlatBar(TScrollBarKind::sbHorizontal); }
};

}  // namespace scroll_cases
using namespace scroll_cases;

TEST_F(ScrollPanel, RangesFollowChildrenAndPositionsClamp) {
    TVornScrollBar& h = panel.HorzScrollBar();
    TVornScrollBar& v = panel.VertScrollBar();
    EXPECT_EQ(panel.ClientWidth(), 183);
    EXPECT_EQ(panel.ClientHeight(), 133);
    EXPECT_EQ(h.Range(), 310);
    EXPECT_EQ(v.Range(), 420);
    EXPECT_EQ(h.ScrollableExcess(), 310 - 183);
    EXPECT_EQ(v.ScrollableExcess(), 420 - 133);
    EXPECT_EQ(vbar()->ScrollInfo(), (TFlatScrollInfo{0, 420, 134, 0, 0}));
    EXPECT_TRUE(vbar()->isEnabled());

    v.SetPosition(1000);
    EXPECT_EQ(v.Position(), 287);
    EXPECT_EQ(child->pos(), QPoint(10, 20 - 287));
    EXPECT_EQ(vbar()->ScrollPos(), 287);
    EXPECT_EQ(vbar()->value(), 287);
    EXPECT_EQ(v.Range(), 420);  // the moved child still spans the same range
    v.SetPosition(-5);
    EXPECT_EQ(v.Position(), 0);
    EXPECT_EQ(child->pos(), QPoint(10, 20));

    // Anchored left and right: not part of the horizontal range; aligned right: its width adds.
    auto* stretched = new QWidget(&panel);
    stretched->setProperty("Anchors", akLeft | akTop | akRight);
    stretched->setGeometry(0, 0, 1000, 30);
    stretched->show();
    EXPECT_EQ(h.Range(), 310);
    auto* right = new QWidget(&panel);
    right->setProperty("Align", int(alRight));
    right->setGeometry(150, 0, 30, 10);
    right->show();
    EXPECT_EQ(h.Range(), 340);
    h.SetMargin(5);
    panel.RecalcRanges();
    EXPECT_EQ(h.Range(), 345);
}

TEST_F(ScrollPanel, ChildrenThatFitDisableTheBarAndResetThePosition) {
    TVornScrollBar& v = panel.VertScrollBar();
    v.SetPosition(100);
    ASSERT_EQ(child->y(), 20 - 100);
    child->resize(50, 50);  // now fits: range 50 + 20 from the top of the scrolled area
    EXPECT_EQ(v.ScrollableExcess(), 0);
    EXPECT_EQ(v.Position(), 0);
    EXPECT_EQ(child->pos(), QPoint(10, 20));
    EXPECT_FALSE(vbar()->CanScroll());
    EXPECT_GT(vbar()->ScrollInfo().Page, vbar()->ScrollInfo().Max);
    EXPECT_FALSE(vbar()->isEnabled());
    // Disabling and re-enabling the panel leaves the idle bar disabled.
    panel.setEnabled(false);
    panel.setEnabled(true);
    EXPECT_FALSE(vbar()->isEnabled());
    EXPECT_TRUE(child->isEnabled());
}

TEST_F(ScrollPanel, AutoScrollOffKeepsRangesAtZero) {
    panel.SetAutoScroll(false);
    EXPECT_EQ(panel.HorzScrollBar().Range(), 0);
    EXPECT_EQ(panel.VertScrollBar().Range(), 0);
    auto* big = new QWidget(&panel);
    big->setGeometry(0, 0, 900, 900);
    big->show();
    panel.resize(220, 160);
    EXPECT_EQ(panel.HorzScrollBar().Range(), 0);
    EXPECT_EQ(panel.VertScrollBar().Range(), 0);
    panel.VertScrollBar().HandleScroll(SB_BOTTOM, 0);
    EXPECT_EQ(big->y(), 0);
    panel.SetAutoScroll(true);
    EXPECT_EQ(panel.VertScrollBar().Range(), 900);
    // A range set by hand stays although the children change.
    panel.VertScrollBar().SetRange(500);
    big->resize(900, 1200);
    EXPECT_EQ(panel.VertScrollBar().Range(), 500);
    EXPECT_FALSE(panel.VertScrollBar().AutoScroll());
}

TEST_F(ScrollPanel, LinePageTopBottomAndThumb) {
    TVornScrollBar& v = panel.VertScrollBar();
    v.HandleScroll(SB_LINEDOWN, 0);
    EXPECT_EQ(v.Position(), 8);
    v.HandleScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(v.Position(), 8 + 133);  // a page is the client extent
    v.HandleScroll(SB_LINEUP, 0);
    EXPECT_EQ(v.Position(), 133);
    v.HandleScroll(SB_BOTTOM, 0);
    EXPECT_EQ(v.Position(), 287);
    v.HandleScroll(SB_TOP, 0);
    EXPECT_EQ(v.Position(), 0);
    EXPECT_EQ(v.PageIncrement(), 133 * 9 / 10);

    v.HandleScroll(SB_THUMBTRACK, 50);  // ignored without Tracking
    EXPECT_EQ(v.Position(), 0);
    v.HandleScroll(SB_THUMBPOSITION, 50);
    EXPECT_EQ(v.Position(), 50);
    v.SetTracking(true);
    v.HandleScroll(SB_THUMBTRACK, 70);
    EXPECT_EQ(v.Position(), 70);
    v.HandleScroll(99, 0);  // unknown code
    EXPECT_EQ(v.Position(), 70);

    // The user's actions on the bar arrive as scroll codes; the bar shows what the settings decide.
    vbar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v.Position(), 78);
    EXPECT_EQ(vbar()->value(), 78);
    vbar()->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(v.Position(), 0);
    EXPECT_EQ(child->y(), 20);
    // Dragging the thumb without Tracking: the children wait for the thumb to be let go.
    v.SetTracking(false);
    vbar()->setSliderDown(true);
    vbar()->setSliderPosition(120);
    EXPECT_EQ(v.Position(), 0);
    EXPECT_EQ(vbar()->ScrollInfo().TrackPos, 120);
    vbar()->setSliderDown(false);
    EXPECT_EQ(v.Position(), 120);
    EXPECT_EQ(child->y(), 20 - 120);
}

TEST_F(ScrollPanel, SmoothScrollingMovesInSteps) {
    TVornScrollBar& v = panel.VertScrollBar();
    v.SetSmooth(true);
    v.SetSmoothDelay(0);
    struct Case {
        int code;
        int increment;
        std::vector<int> steps;  // the child's vertical moves, in order
    };
    const std::vector<Case> cases = {
        {SB_LINEDOWN, 8, {-2, -2, -2, -2}},
        {SB_LINEDOWN, 10, {-2, -2, -2, -2, -2}},  // a remainder of 2 follows the four steps
        {SB_LINEUP, 10, {2, 2, 2, 2, 2}},
        {SB_LINEDOWN, 3, {-3}},                   // steps of 0 move nothing; the remainder does
    };
    for (const auto& c : cases) {
        v.SetPosition(100);
        v.SetIncrement(static_cast<std::uint16_t>(c.increment));
        child->moves.clear();
        int last = child->y();
        v.HandleScroll(c.code, 0);
        std::vector<int> deltas;
        for (const QPoint& p : child->moves) {
            deltas.push_back(p.y() - last);
            last = p.y();
        }
        EXPECT_EQ(deltas, c.steps) << "increment " << c.increment;
    }
    // A page: twelve steps of a twelfth of the page increment, then the remainder.
    v.SetPosition(0);
    const int pageIncrement = v.PageIncrement();
    v.HandleScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(v.Position(), pageIncrement);
    // Each update makes the smooth line a tenth of the page increment.
    EXPECT_EQ(v.Increment(), pageIncrement / 10);
}

TEST_F(ScrollPanel, SizeStyleAndColourSettingsReachTheBar) {
    TVornScrollBar& v = panel.VertScrollBar();
    v.SetButtonSize(5);
    EXPECT_EQ(vbar()->ScrollProp(WSB_PROP_CYVSCROLL), 5);
    v.SetButtonSize(0);
    EXPECT_EQ(v.ButtonSize(), 0);
    EXPECT_EQ(vbar()->ScrollProp(WSB_PROP_CYVSCROLL), 17);  // the system metric

    v.SetSize(10);
    EXPECT_EQ(vbar()->Thickness(), 10);
    EXPECT_EQ(panel.ClientWidth(), 190);
    EXPECT_EQ(vbar()->geometry(), QRect(190, 0, 10, 150 - 17));
    v.SetSize(0);
    EXPECT_EQ(v.Size(), 0);
    EXPECT_EQ(vbar()->Thickness(), 17);
    EXPECT_EQ(panel.ClientWidth(), 183);

    v.SetThumbSize(3);
    EXPECT_EQ(vbar()->ScrollProp(WSB_PROP_CYVTHUMB), 10);
    EXPECT_FALSE(vbar()->SetScrollProp(WSB_PROP_HSTYLE, 1, false));  // the other kind's identifier
    v.SetStyle(ssHotTrack);
    EXPECT_EQ(vbar()->Mode(), FSB_FLAT_MODE);
    EXPECT_EQ(vbar()->ScrollProp(WSB_PROP_VBKGCOLOR), clVornScrollBar);
    v.SetColor(clBtnHighlight);
    EXPECT_EQ(vbar()->ScrollProp(WSB_PROP_VBKGCOLOR), ColorToRGB(clBtnHighlight));
    v.SetParentColor(true);
    EXPECT_EQ(v.Color(), clVornScrollBar);
    EXPECT_FALSE(v.ParentColor());  // the colour changed, which clears it again
    v.SetParentColor(true);
    EXPECT_TRUE(v.ParentColor());  // already that colour: it stays set

    panel.HorzScrollBar().SetStyle(ssFlat);
    EXPECT_EQ(hbar()->Mode(), FSB_ENCARTA_MODE);
    const QImage shot = panel.grab().toImage();
    EXPECT_EQ(shot.pixelColor(195, 60), QColor(0xA1, 0xC9, 0xE0));  // the bar's background
}

TEST_F(ScrollPanel, ScrollControlIntoView) {
    TVornScrollBar& v = panel.VertScrollBar();
    TVornScrollBar& h = panel.HorzScrollBar();
    auto* low = new QWidget(child);
    low->setGeometry(0, 300, 20, 20);  // in the panel's client area at y 320..340
    panel.ScrollControlIntoView(low);
    EXPECT_EQ(v.Position(), 340 - 133);
    EXPECT_EQ(low->mapTo(&panel, QPoint(0, 20)).y(), 133);  // its bottom edge at the client's
    v.SetMargin(4);
    panel.ScrollControlIntoView(child);  // taller than the client: its top edge comes into view
    EXPECT_EQ(v.Position(), 20 - 4);
    h.SetPosition(100);
    panel.ScrollControlIntoView(child);  // left of the client area
    EXPECT_EQ(h.Position(), 10);
    panel.ScrollControlIntoView(nullptr);
    QWidget stranger;
    panel.ScrollControlIntoView(&stranger);
    EXPECT_EQ(h.Position(), 10);
}

TEST_F(ScrollPanel, HiddenBarAndAssign) {
    TVornScrollBar& h = panel.HorzScrollBar();
    h.SetPosition(50);
    h.SetVisible(false);
    EXPECT_TRUE(hbar()->isHidden());
    EXPECT_FALSE(h.IsBarShown());
    EXPECT_EQ(h.ScrollableExcess(), 0);
    EXPECT_EQ(h.Position(), 0);
    EXPECT_EQ(panel.ClientHeight(), 150);
    EXPECT_EQ(panel.VertScrollBar().ScrollableExcess(), 420 - 150);
    panel.ScrollMessage(TScrollBarKind::sbHorizontal, SB_BOTTOM, 0);  // the hidden bar's: ignored
    EXPECT_EQ(h.Position(), 0);

    TVornScrollPanel other;
    other.resize(100, 100);
    auto* c = new QWidget(&other);
    c->setGeometry(0, 0, 50, 400);
    other.show();
    TVornScrollBar& ov = other.VertScrollBar();
    ov.SetIncrement(21);
    ov.SetPosition(30);
    panel.SetVertScrollBar(ov);
    EXPECT_EQ(panel.VertScrollBar().Position(), 30);
    EXPECT_EQ(panel.VertScrollBar().Increment(), 21);
    EXPECT_TRUE(panel.VertScrollBar().Visible());
}

TEST_F(ScrollPanel, RightToLeftStartsAtTheRangeEnd) {
    TVornScrollBar& h = panel.HorzScrollBar();
    panel.setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(h.Position(), h.ScrollableExcess());
    panel.setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(h.Position(), 0);
    panel.FlipChildren();  // mirrored across the whole range: 310 - 300 - 10
    EXPECT_EQ(child->x(), 0);
}
