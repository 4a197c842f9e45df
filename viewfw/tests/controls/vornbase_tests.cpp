// The margin-aware control base: alignment with and without margins and padding, realigning on
// margin and padding changes, deferred bounds, anchors, and margins without an owner.
#include <gtest/gtest.h>

#include <QApplication>

#include "viewfw/controls/vornbase.h"
#include "viewfw/tests/testapp.h"

using namespace qwt::kit;

namespace kit1_vornbase {

struct Container : testing::Test {
    Container() { qwt::test::WidgetTestApp(); }
    TVornCustomControl box;
    TVornCustomControl* Child(TAlign a, int height) {
        auto* c = new TVornCustomControl(&box);
        c->resize(50, height);
        c->Margins().SetAll(5);
        c->SetAlign(a);
        return c;
    }
};

}  // namespace kit1_vornbase
using namespace kit1_vornbase;

TEST_F(Container, TopChildrenStackInsidePaddingAndMargins) {
    box.resize(300, 200);
    box.Padding().SetAll(10);
    box.SetAlignWithMargins(true);
    TVornCustomControl* first = Child(alTop, 30);
    first->move(0, 0);
    TVornCustomControl* second = Child(alTop, 40);
    second->move(0, 100);
    box.AlignControls();
    EXPECT_EQ(first->geometry(), QRect(15, 15, 300 - 30, 30));
    EXPECT_EQ(second->geometry(), QRect(15, 15 + 30 + 10, 270, 40));  // two margins below the first

    // A child's margin change makes the container realign; a padding change too.
    first->Margins().SetMargin(1, 8);
    EXPECT_EQ(first->y(), 18);
    EXPECT_EQ(second->y(), 18 + 30 + 5 + 5);
    box.Padding().SetMargin(0, 20);
    EXPECT_EQ(first->x(), 25);

    // A client child takes what is left.
    TVornCustomControl* rest = Child(alClient, 1);
    box.AlignControls();
    EXPECT_EQ(rest->geometry().top(), second->geometry().bottom() + 1 + 5 + 5);
    EXPECT_EQ(rest->geometry().bottom(), 200 - 10 - 5 - 1);

    // Without margins the children are placed as the plain alignment does.
    box.SetAlignWithMargins(false);
    EXPECT_EQ(first->geometry(), QRect(0, 0, 300, 30));
    EXPECT_EQ(second->geometry(), QRect(0, 30, 300, 40));
}

TEST_F(Container, BoundsUpdatesApplyOnceAtTheOutermostEnd) {
    TVornCustomControl c;
    c.setGeometry(1, 2, 30, 40);
    c.BeginUpdateBounds();
    c.BeginUpdateBounds();
    c.SetLeft(5);
    c.SetLeft(7);
    c.SetWidth(50);
    EXPECT_EQ(c.GetLeft(), 7);
    EXPECT_EQ(c.geometry(), QRect(1, 2, 30, 40));
    c.EndUpdateBounds();
    EXPECT_EQ(c.geometry(), QRect(1, 2, 30, 40));
    c.EndUpdateBounds();
    EXPECT_EQ(c.geometry(), QRect(7, 2, 50, 40));
    c.EndUpdateBounds();  // at depth 0: nothing
    EXPECT_EQ(c.BoundsUpdateDepth(), 0);
}

TEST_F(Container, AnchoredChildrenFollowTheContainer) {
    box.Padding().SetAll(4);
    box.SetAlignWithMargins(true);
    box.resize(200, 100);
    box.show();
    auto* stretched = new QWidget(&box);
    stretched->setGeometry(10, 10, 100, 20);
    stretched->setProperty("Anchors", akLeft | akTop | akRight);
    auto* centred = new QWidget(&box);
    centred->setGeometry(50, 60, 20, 20);
    centred->setProperty("Anchors", 0);
    box.AlignControls();  // no size change: nothing moves
    EXPECT_EQ(stretched->width(), 100);
    box.resize(230, 100);
    QApplication::processEvents();
    EXPECT_EQ(stretched->geometry(), QRect(10, 10, 130, 20));
    const int centre = centred->x() + 10;
    EXPECT_EQ(centre, (60 * 222 + 96) / 192);  // the centre keeps its proportion of the client width
    box.resize(2 * 230 - 8, 100);  // the client width less padding doubles
    QApplication::processEvents();
    EXPECT_EQ(centred->x() + 10, 2 * centre);
}

TEST(VornMargins, WithoutOwnerReportNothingAndPlaceNothing) {
    TVornMargins m;
    m.SetAll(3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.GetControlBound(i), 0);
    m.SetControlBounds(1, 2, 3, 4, true);  // no owner: ignored
    int changes = 0;
    m.OnChange = [&changes] { ++changes; };
    m.SetMargin(2, 3);
    EXPECT_EQ(changes, 0);
    m.SetMargin(2, 4);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m.GetControlBound(7), 0);
}
