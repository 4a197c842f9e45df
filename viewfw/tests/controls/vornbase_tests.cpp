// The margin-aware control base: alignment with and without margins and padding, realigning on
// margin and padding changes, deferred bounds, anchors, and margins without an owner.
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "viewfw/controls/vornbase.h"
#include "viewfw/tests/testapp.h"

using namespace qwt::kit;

namespace kit1_vornbase {

struct Container : testing::Test {
    // The application before the first widget, whichever case runs first.
    bool appReady = (qwt::test::WidgetTestApp(), true);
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

namespace kit1_vornbase {

// A container aligning with margins: padding 10, children with margins 5.
struct Limits : Container {
    Limits() {
        box.setGeometry(0, 0, 400, 300);
        box.Padding().SetAll(10);
        box.SetAlignWithMargins(true);
    }
    TVornCustomControl* Kid(TAlign a, QSize size) {
        TVornCustomControl* c = Child(a, size.height());
        c->resize(size);
        return c;
    }
};

}  // namespace kit1_vornbase

TEST_F(Limits, ShrinkingStopsWhereAClientChildWouldBeClipped) {
    Kid(alLeft, {50, 10});     // stacked beside the client child: outer width 60
    Kid(alTop, {10, 30});      // stacked above it: outer height 40
    TVornCustomControl* client = Kid(alClient, {10, 10});
    client->setMinimumSize(200, 100);
    box.AlignControls();

    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    box.ConstrainedResize(minW, minH, maxW, maxH);
    EXPECT_EQ(minW, 200 + 10 + 60 + 20);  // child + its margins + stacked + padding
    EXPECT_EQ(minH, 100 + 10 + 40 + 20);
    EXPECT_EQ(maxW, 0);
    EXPECT_EQ(maxH, 0);

    box.SetBounds(0, 0, 100, 80);
    box.AlignControls();  // hidden: no resize event realigns it
    EXPECT_EQ(box.size(), QSize(290, 170));
    EXPECT_EQ(client->size(), QSize(200, 100));  // whole, not clipped
    EXPECT_EQ(client->geometry().right(), 290 - 10 - 5 - 1);

    // A layout holding the container leaves it that room too.
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    box.setParent(&holder);
    layout->addWidget(&box);
    holder.resize(50, 50);
    holder.show();
    QApplication::processEvents();
    EXPECT_GE(box.width(), 290);
    EXPECT_GE(box.height(), 170);
    layout->removeWidget(&box);
    box.setParent(nullptr);
}

TEST_F(Limits, GrowingStopsAtAFillingChildsMaximumWithItsMargins) {
    Kid(alRight, {40, 10});  // outer 50
    TVornCustomControl* client = Kid(alClient, {10, 10});
    client->setMaximumWidth(300);
    box.AlignControls();
    box.SetBounds(0, 0, 1000, 300);
    box.AlignControls();
    EXPECT_EQ(box.width(), 300 + 10 + 50 + 20);
    EXPECT_EQ(client->width(), 300);  // exactly filling: no gap beside it
    EXPECT_EQ(box.height(), 300);     // no limit on the other axis

    // The container's own, smaller limit stays.
    box.setMaximumWidth(350);
    box.SetBounds(0, 0, 1000, 300);
    EXPECT_EQ(box.width(), 350);
}

TEST_F(Limits, WhichChildrenBoundTheContainer) {
    struct Case {
        const char* what;
        TAlign align;
        TAnchors anchors;
        bool hidden;
        int expectedMinWidth;  // of a box 400 wide, padding 10, holding one child 200 wide at x 30
    };
    const Case cases[] = {
        {"top child spans the width", alTop, akLeft | akTop, false, 150 + 10 + 20},
        {"left child only stacks", alLeft, akLeft | akTop, false, 0},
        {"unaligned child stretched with the box keeps its gaps", alNone, akLeft | akTop | akRight, false,
         150 + 10 + (380 - 210) + 20},
        {"unaligned child left where it is does not count", alNone, akLeft | akTop, false, 0},
        {"hidden child does not count", alTop, akLeft | akTop, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TVornCustomControl holder;
        holder.setGeometry(0, 0, 400, 300);
        holder.Padding().SetAll(10);
        auto* kid = new TVornCustomControl(&holder);
        kid->Margins().SetAll(5);
        kid->setMinimumWidth(150);
        kid->setGeometry(30, 30, 200, 20);
        kid->SetAnchors(c.anchors);
        kid->SetAlign(c.align);
        kid->setHidden(c.hidden);
        int minW = 0, minH = 0, maxW = 0, maxH = 0;
        holder.ConstrainedResize(minW, minH, maxW, maxH);
        EXPECT_EQ(minW, c.expectedMinWidth);
    }
}

TEST_F(Limits, TheLastWordOnTheLimitsIsTheHandlers) {
    TVornCustomControl* client = Kid(alClient, {10, 10});
    client->setMinimumWidth(100);
    client->OnConstrainedResize = [](int& minW, int&, int&, int&) { minW += 40; };
    box.OnConstrainedResize = [](int&, int& minH, int&, int&) { minH = 120; };
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    box.ConstrainedResize(minW, minH, maxW, maxH);
    EXPECT_EQ(minW, 100 + 10 + 40 + 20);
    EXPECT_EQ(minH, 120);
}

TEST_F(Limits, CustomChildrenArePlacedAndOrderedByTheContainersHooks) {
    // The hooks lay the custom children out in a row from the left of what is left, in the order
    // of their names, each inside its margins.
    box.OnAlignInsertBefore = [](QWidget* child, QWidget* entry) { return child->objectName() < entry->objectName(); };
    box.OnAlignPosition = [](QWidget*, QRect& bounds, QRect& remaining) {
        bounds.moveTopLeft(remaining.topLeft());
        remaining.setLeft(remaining.left() + bounds.width());
    };
    TVornCustomControl* b = Kid(alCustom, {40, 20});
    b->setObjectName("b");
    TVornCustomControl* a = Kid(alCustom, {30, 20});
    a->setObjectName("a");
    TVornCustomControl* top = Kid(alTop, {10, 30});
    box.AlignControls();
    EXPECT_EQ(top->geometry(), QRect(15, 15, 400 - 30, 30));
    EXPECT_EQ(a->geometry(), QRect(15, 10 + 40 + 5, 30, 20));       // first, below the top child
    EXPECT_EQ(b->geometry(), QRect(10 + 40 + 5, 10 + 40 + 5, 40, 20));  // after a's outer width
    EXPECT_EQ(ControlAlign(a), alCustom);

    // Without hooks a custom child keeps its own place and size.
    box.OnAlignPosition = nullptr;
    a->Margins().SetAll(0);
    EXPECT_EQ(a->geometry(), QRect(15, 55, 30, 20));
}
