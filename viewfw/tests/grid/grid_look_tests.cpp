// How the grid looks where its colours, sizes and places are fixed: the select-all box's three
// pictures and its place, style 3's mark on the first selected row, and the strip of the
// vertical bar with its top part and the corner square.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "viewfw/controls/kitdraw.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/grid/support/gridrows.h"
#include "viewfw/tests/testapp.h"

using namespace qwt;
using namespace qwt::grid;
using namespace qwt::gridtest;

namespace f3look {

QColor Rgb(kit::TColor c) { return kit::ToQColor(c); }

struct LookFixture : ::testing::Test {
    LookFixture() {
        test::WidgetTestApp();
        panel = std::make_unique<QWidget>();
        panel->resize(600, 400);
        grid = std::make_unique<TVSTGridViewer>(panel.get());
        for (int r = 0; r < 30; ++r) rows.AddIndexed(&table, r);
    }
    TVSTColumn* AddColumn(const char* prop, int width) {
        TVSTColumn* c = grid->Columns().Add();
        c->Caption = prop;
        c->PropName = prop;
        c->Width = width;
        return c;
    }
    void Show(int rowCount) {
        grid->BuildGrid();
        panel->show();
        std::vector<RowObject> objects = rows.Objects();
        objects.resize(static_cast<std::size_t>(rowCount));
        grid->DataList() = objects;
        grid->RefreshData();
        QApplication::processEvents();
    }
    const PropTable table = MakeComputedTable(3);
    RowSet rows;
    std::unique_ptr<QWidget> panel;
    std::unique_ptr<TVSTGridViewer> grid;
};

// ---- the select-all box ----------------------------------------------------------------------

TEST_F(LookFixture, SelectAllBoxShowsTheKitsMarkForNoneSomeAndAllRows) {
    TVstUtils::InitVst(grid.get(), true, false);
    AddColumn("", 40);  // the check column
    AddColumn("C1", 120);
    Show(4);
    TVSTTree* t = grid->MainTree();
    TVSTTreeModel* m = t->Model();
    TVSTHeaderView* h = t->Header();
    // Six pixels in from the column's left, centred in the 44-pixel header.
    EXPECT_EQ(h->SelectAllRect(), QRect(6, 15, 14, 14));

    struct Case {
        const char* name;
        std::vector<int> selected;
        Qt::CheckState state;
    } cases[] = {{"none", {}, Qt::Unchecked}, {"some", {1, 2}, Qt::PartiallyChecked}, {"all", {0, 1, 2, 3}, Qt::Checked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t->ClearSelection();
        for (int row : c.selected) t->SetSelected(m->TopNode(row), true);
        EXPECT_EQ(grid->Frame()->SelectAllState(), c.state);
        EXPECT_EQ(grid->Frame()->SelectAllChecked(), c.state == Qt::Checked);
        // The header shows the same pixels the kit draws for that state.
        const QRect box = h->SelectAllRect();
        QImage expected(box.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            kit::DrawCheckGlyph(p, QRect(QPoint(0, 0), box.size()), c.state, 0);
        }
        const QImage shown = h->viewport()->grab().toImage().copy(box).convertToFormat(expected.format());
        const QPoint probes[] = {{0, 7}, {7, 0}, {2, 2}, {7, 6}, {11, 11}};
        for (const QPoint& at : probes)
            EXPECT_EQ(shown.pixelColor(at), expected.pixelColor(at)) << at.x() << "," << at.y();
    }
    // The three pictures differ where the mark is: an empty face, a dash, a tick.
    QImage faces[3];
    const Qt::CheckState states[3] = {Qt::Unchecked, Qt::PartiallyChecked, Qt::Checked};
    for (int i = 0; i < 3; ++i) {
        faces[i] = QImage(14, 14, QImage::Format_ARGB32_Premultiplied);
        faces[i].fill(Qt::transparent);
        QPainter p(&faces[i]);
        kit::DrawCheckGlyph(p, QRect(0, 0, 14, 14), states[i], 0);
    }
    EXPECT_EQ(faces[0].pixelColor(7, 6), QColor(Qt::white));
    EXPECT_EQ(faces[0].pixelColor(0, 7), Rgb(0xC8C8C8));
    EXPECT_EQ(faces[1].pixelColor(7, 6), QColor(Qt::white));  // the dash
    EXPECT_EQ(faces[1].pixelColor(7, 3), Rgb(0xF48542));
    EXPECT_EQ(faces[2].pixelColor(2, 2), Rgb(0xF48542));
    EXPECT_EQ(faces[1].pixelColor(4, 6), QColor(Qt::white));
    EXPECT_EQ(faces[2].pixelColor(4, 6), Rgb(0xF48542));  // beside the tick, no dash

    // A click on a partly checked box checks every row.
    t->ClearSelection();
    t->SetSelected(m->TopNode(0), true);
    ASSERT_EQ(grid->Frame()->SelectAllState(), Qt::PartiallyChecked);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, h->SelectAllRect().center());
    EXPECT_EQ(grid->GetCheckedList().size(), 4u);
    EXPECT_EQ(grid->Frame()->SelectAllState(), Qt::Checked);
}

// ---- style 3 ---------------------------------------------------------------------------------

TEST_F(LookFixture, StyleThreeMarksTheFirstSelectedRowOnly) {
    grid->SetStyle(3);
    AddColumn("", 120);  // no property: an empty cell shows its background alone
    AddColumn("C1", 120);
    Show(5);
    TVSTTree* t = grid->MainTree();
    TVSTTreeModel* m = t->Model();
    // What the screen shows after the pending repaints, not a fresh rendering: a mark left
    // behind on a row that is no longer the first shows here.
    auto colourOf = [&](int row) {
        QApplication::processEvents();
        const QPoint at = t->viewport()->mapTo(panel.get(), t->CellRect(m->TopNode(row), 0).center());
        return panel->screen()->grabWindow(panel->winId()).toImage().pixelColor(at);
    };
    t->SetFocusedNode(nullptr);  // no focused cell's frame over the colours
    const QColor mark = Rgb(0xD5EAD0), selected = Rgb(0xDFF7E5), even = QColor(Qt::white), odd = Rgb(0xFAFAFA);

    t->SetSelected(m->TopNode(3), true);
    t->SetSelected(m->TopNode(1), true);
    EXPECT_EQ(colourOf(0), even);
    EXPECT_EQ(colourOf(1), mark);
    EXPECT_EQ(colourOf(2), even);
    EXPECT_EQ(colourOf(3), selected);
    EXPECT_EQ(colourOf(4), even);

    // A row above becomes the first: the mark moves, the old first keeps its selection colour.
    t->SetSelected(m->TopNode(0), true);
    EXPECT_EQ(colourOf(0), mark);
    EXPECT_EQ(colourOf(1), selected);
    t->ClearSelection();
    EXPECT_EQ(colourOf(0), even);
    EXPECT_EQ(colourOf(1), odd);

    // After a sort the first selected row is the first in the new order.
    t->SetSelected(m->TopNode(1), true);
    t->SetSelected(m->TopNode(3), true);
    TVSTNode* wasThird = m->TopNode(3);
    m->SortTopLevel([](TVSTNode* a, TVSTNode* b) { return b->Index() - a->Index(); }, true);
    ASSERT_EQ(m->TopNode(1), wasThird);
    EXPECT_EQ(colourOf(1), mark);
    EXPECT_EQ(colourOf(3), selected);
}

// ---- the trees' frame lines -------------------------------------------------------------------

TEST_F(LookFixture, TreeFrameLinesGiveWayToTheBarsBesideThem) {
    TVstUtils::InitVst(grid.get(), false, true);
    using namespace kit;
    struct Case {
        const char* name;
        int columnWidth;  // two columns of it
        int rows;
        bool vbar, hbar;
        TSides main, footer;
    } cases[] = {
        {"everything fits", 100, 4, false, false, AllSides, sdLeft | sdRight | sdBottom},
        {"rows overflow: the strip draws the right line", 100, 30, true, false, sdLeft | sdTop | sdBottom,
         sdLeft | sdBottom},
        {"columns overflow: the bar ends the footer", 400, 4, false, true, AllSides, sdLeft | sdRight},
        {"both overflow", 400, 30, true, true, sdLeft | sdTop | sdBottom, sdLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->Columns().Clear();
        AddColumn("C1", c.columnWidth);
        AddColumn("C2", c.columnWidth);
        Show(c.rows);
        TVSTFrame* f = grid->Frame();
        ASSERT_EQ(f->VBarPanel()->isHidden(), !c.vbar);
        ASSERT_EQ(f->RangeBar2()->isHidden(), !c.hbar);
        EXPECT_EQ(f->MainEdges(), c.main);
        EXPECT_EQ(f->FooterEdges(), c.footer);
        // The trees sit inside their lines, never under them; the strip's own line ends the
        // main tree on the right.
        const QRect mainTree = f->vstMain()->geometry();
        EXPECT_EQ(mainTree.topLeft(), QPoint(1, 1));
        EXPECT_EQ(mainTree.right(), c.vbar ? f->VBarPanel()->x() - 1 : f->width() - 2);
        const QRect footer = f->vstFooter()->geometry();
        EXPECT_EQ(footer.left(), 1);
        EXPECT_EQ(footer.bottom(), c.hbar ? f->RangeBar2()->y() - 1 : f->height() - 2);
    }
}

// ---- the vertical bar's strip ----------------------------------------------------------------

TEST_F(LookFixture, BarStripHasTheFixedSizesFrameAndCornerSquare) {
    TVstUtils::InitVst(grid.get(), false, true);
    struct Case {
        const char* name;
        int columnWidth;  // two columns of it
        bool horizontalBar;
    } cases[] = {{"narrow columns", 100, false}, {"columns wider than the frame", 400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->Columns().Clear();
        AddColumn("C1", c.columnWidth);
        AddColumn("C2", c.columnWidth);
        Show(30);
        TVSTFrame* f = grid->Frame();
        const int w = f->width(), h = f->height();
        kit::TVornPanel* strip = f->VBarPanel();
        ASSERT_FALSE(strip->isHidden());
        EXPECT_EQ(f->RangeBar2()->isHidden(), !c.horizontalBar);
        EXPECT_EQ(strip->geometry(), QRect(w - 12, 0, 12, h));
        // The top part ends a pixel above the header's bottom (its frame takes the other).
        EXPECT_EQ(f->VBarTopPanel()->geometry(), QRect(0, 1, 11, 44 - 1));
        const int barBottom = c.horizontalBar ? h - 10 : h - 1;
        EXPECT_EQ(f->RangeBar1()->geometry(), QRect(0, 44, 10, barBottom - 44));
        EXPECT_EQ(f->VBarBottomPanel()->isHidden(), !c.horizontalBar);
        if (c.horizontalBar) {
            // The corner square beside the horizontal bar: with the frame's bottom line, 10 high.
            EXPECT_EQ(f->VBarBottomPanel()->geometry(), QRect(0, h - 10, 11, 9));
            EXPECT_EQ(f->RangeBar2()->geometry(), QRect(0, h - 10, w - 12, 10));
        }
        const QImage img = strip->grab().toImage();
        const QColor line = Rgb(0xE0E0E0);
        EXPECT_EQ(img.pixelColor(5, 0), line);
        EXPECT_EQ(img.pixelColor(11, h / 2), line);
        EXPECT_EQ(img.pixelColor(5, h - 1), line);
        EXPECT_EQ(img.pixelColor(5, 20), Rgb(0xF9F6F4));  // beside the header, in its colour
        if (c.horizontalBar) {
            EXPECT_EQ(img.pixelColor(5, h - 5), QColor(Qt::white));
        }
    }
}

}  // namespace f3look

namespace f3look {

// A caption wider than the column's width from the form widens the column: nothing reads "是否可…".
TEST(GridCaptions, AColumnIsAtLeastAsWideAsItsCaption) {
    test::WidgetTestApp();
    TVSTTree tree;
    std::vector<TVSTHeaderColumn> columns(3);
    columns[0].Text = QStringLiteral("是否可申报");
    columns[0].Width = 40;
    columns[1].Text = QStringLiteral("税额");
    columns[1].Width = 120;  // wide enough already: kept
    columns[2].Text = QStringLiteral("应补（退）税额");
    columns[2].Width = 20;
    columns[2].Visible = false;  // hidden: left as it is
    tree.SetHeaderColumns(columns, 0);
    const QFontMetrics metrics(tree.Header()->font());
    EXPECT_GE(tree.Header()->sectionSize(0), metrics.horizontalAdvance(QStringLiteral("是否可申报")) + 12);
    EXPECT_EQ(tree.Header()->sectionSize(1), 120);
}

}  // namespace f3look
