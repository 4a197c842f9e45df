// Offscreen tests of the extended panel (composed translucency over its parent's finished image,
// the linked scroll bars, the bottom edge kept on resizing) and the grid panel (cell sizes, new
// controls finding or making a cell, spans pushing their neighbours, errors, grid lines).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/vertlistcontrol.h"
#include "viewfw/controls/vorngridpanel.h"
#include "viewfw/controls/vornpanelex.h"
#include "viewfw/controls/vornsclbar.h"
#include "viewfw/tests/testapp.h"

using namespace qwt::kit;

namespace kit_panel_tests {

struct PanelApp : testing::Test {
    PanelApp() { qwt::test::WidgetTestApp(); }
};

QColor PixelAt(QWidget& w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }

// ---------------------------------------------------------------------------------------------
// The extended panel.

struct TranslucentCase {
    int value;
    QColor expected;  // own colour pure blue over a pure red parent
};

TEST_F(PanelApp, TranslucentPanelMixesItsColourWithTheParentsFinishedImage) {
    const TranslucentCase cases[] = {
        {255, QColor(255, 0, 0)},  // only what lies under it
        {128, QColor(127, 0, 128)},  // (128 x own + 127 x under) / 255, rounded
        {0, QColor(255, 0, 0)},    // nothing of its own either
    };
    for (const TranslucentCase& c : cases) {
        SCOPED_TRACE(c.value);
        TVornCustomPanelEx parent;
        parent.resize(100, 80);
        parent.SetColor(0x0000FF);  // red as the panels store it
        parent.SetShowGrid(true);
        parent.SetGridColor(0x00FF00);  // green dots every 8 pixels
        auto* child = new TVornCustomPanelEx(&parent);
        child->setGeometry(20, 20, 40, 40);
        child->SetColor(0xFF0000);  // blue
        child->SetTransparent(true);
        child->SetTransparentValue(c.value);
        parent.show();
        EXPECT_EQ(PixelAt(parent, 30, 30), c.expected);
        // The parent's grid dot at (23, 23) lies under the child and shows through it, mixed
        // like the rest.
        const int v = c.value == 255 ? 0 : c.value;
        EXPECT_EQ(PixelAt(parent, 23, 23), QColor(0, (255 * (255 - v) + 127) / 255, (255 * v + 127) / 255));
        // The parent turns black: the child mixes with the new colour, not a stale copy.
        parent.SetColor(clBlack);
        EXPECT_EQ(PixelAt(parent, 30, 30), QColor(0, 0, (255 * v + 127) / 255));
    }
}

TEST_F(PanelApp, OpaquePanelPaintsItsColourAndAFlatFrame) {
    TVornCustomPanelEx panel;
    panel.resize(60, 40);
    panel.SetColor(0x00FFFF);  // yellow
    panel.SetBorderOuter(fsFlat);
    panel.show();
    EXPECT_EQ(PixelAt(panel, 30, 20), QColor(255, 255, 0));
    EXPECT_EQ(panel.ClientRect(), QRect(1, 1, 58, 38));
    EXPECT_NE(PixelAt(panel, 0, 20), QColor(255, 255, 0));
}

TEST_F(PanelApp, CaptionSitsAtTheTopMiddleOrBottom) {
    struct Case {
        TAlignmentVertical vertical;
        int from, to;  // the rows of the 90-pixel panel where the text's ink may be
    } cases[] = {{avTop, 0, 30}, {avCenter, 30, 60}, {avBottom, 60, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.vertical));
        TVornCustomPanelEx panel;
        panel.resize(120, 90);
        panel.SetColor(clWhite);
        panel.SetCaption(QStringLiteral("合计"));
        panel.SetAlignmentVertical(c.vertical);
        panel.show();
        const QImage img = panel.grab().toImage();
        int top = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) != QColor(Qt::white)) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        ASSERT_GE(top, 0);
        EXPECT_GE(top, c.from);
        EXPECT_LT(bottom, c.to);
    }
}

TEST_F(PanelApp, BottomAlignedPanelKeepsItsBottomEdge) {
    QWidget host;
    auto* panel = new TVornCustomPanelEx(&host);
    panel->SetBounds(0, 50, 100, 50);
    panel->SetAlign(alBottom);
    panel->SetBounds(0, 50, 100, 30);
    EXPECT_EQ(panel->geometry(), QRect(0, 70, 100, 30));
    panel->SetAlign(alNone);
    panel->SetBounds(0, 70, 100, 10);
    EXPECT_EQ(panel->geometry(), QRect(0, 70, 100, 10));
}

// A 200 x 100 panel (optionally framed) on a host, with a vertical and a horizontal bar beside it.
struct ScrolledPanel : PanelApp {
    QWidget host;
    TVornCustomPanelEx* panel;
    TVornScrollBarView* vbar;
    TVornScrollBarView* hbar;
    QWidget* child;
    ScrolledPanel() {
        host.resize(300, 200);
        panel = new TVornCustomPanelEx(&host);
        panel->setGeometry(0, 0, 200, 100);
        child = new QWidget(panel);
        child->setGeometry(0, 0, 50, 50);
        vbar = new TVornScrollBarView(&host);
        vbar->setGeometry(200, 0, 16, 100);
        hbar = new TVornScrollBarView(&host);
        hbar->SetKind(TScrollBarKind::sbHorizontal);
        hbar->setGeometry(0, 100, 200, 16);
        panel->SetVScrollBar(vbar);
        panel->SetHScrollBar(hbar);
        host.show();
    }
};

TEST_F(ScrolledPanel, BarsAppearWhenTheChildrenOutgrowTheClientArea) {
    EXPECT_TRUE(vbar->isHidden());
    EXPECT_TRUE(hbar->isHidden());
    child->setGeometry(0, 0, 50, 250);
    panel->UpdateScrollBars();
    EXPECT_FALSE(vbar->isHidden());
    EXPECT_TRUE(hbar->isHidden());
    EXPECT_EQ(vbar->Max(), 249);
    EXPECT_EQ(vbar->PageSize(), 100);

    child->setGeometry(child->x(), child->y(), 260, 250);
    panel->UpdateScrollBars();
    EXPECT_FALSE(hbar->isHidden());
    EXPECT_EQ(hbar->Max(), 259);
    EXPECT_EQ(hbar->PageSize(), 200);
    EXPECT_TRUE(hbar->Both());
}

TEST_F(ScrolledPanel, ScrollingMovesTheChildrenAndFittingAgainPutsThemBack) {
    child->setGeometry(0, 0, 50, 250);
    panel->UpdateVScrollBar();
    vbar->SetPosition(60);
    EXPECT_EQ(child->y(), -60);
    vbar->SetPosition(40);
    EXPECT_EQ(child->y(), -40);
    // Shrunk to fit: the bar hides, its range empties, the child returns to its own place.
    child->resize(50, 80);
    panel->UpdateVScrollBar();
    EXPECT_TRUE(vbar->isHidden());
    EXPECT_EQ(vbar->Max(), 0);
    EXPECT_EQ(child->y(), 0);
}

TEST_F(ScrolledPanel, FrameTakesItsWidthOffThePage) {
    panel->SetBorderOuter(fsLowered);  // two pixels a side
    child->setGeometry(2, 2, 50, 300);
    panel->UpdateVScrollBar();
    EXPECT_EQ(vbar->PageSize(), 96);
    EXPECT_EQ(vbar->Max(), 299);
}

TEST(PictureRect, FitsTheTargetAsTheOptionsSay) {
    struct Case {
        QSize picture;
        TVornPictureOptions options;
        QRect expected;
    } cases[] = {
        {{40, 20}, 0, {0, 0, 40, 20}},
        {{40, 20}, poStretch, {0, 0, 100, 50}},
        {{40, 20}, poCenter, {30, 15, 40, 20}},
        {{200, 50}, poProportional, {0, 0, 100, 25}},         // wide: to the target's width
        {{50, 200}, poProportional, {0, 0, 12, 50}},          // tall: to the height, truncated
        {{300, 200}, poProportional | poCenter, {12, 0, 75, 50}},  // wide but still too tall
        {{20, 10}, poProportional, {0, 0, 20, 10}},           // smaller than the target: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(CalcPictureRect(c.picture, c.options, QRect(0, 0, 100, 50)), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// The grid panel.

struct GridApp : PanelApp {
    TVornGridPanel grid;
    GridApp() { grid.resize(200, 100); }
    void columns(const std::vector<std::pair<TSizeStyle, double>>& cols) {
        grid.BeginUpdate();
        grid.ColumnCollection().Clear();
        for (auto [style, value] : cols) grid.ColumnCollection().Add(style, value);
        grid.EndUpdate();
    }
    // A child of the given size; it takes its cell when it joins the panel.
    QWidget* add(int w = 30, int h = 20) {
        auto* c = new QWidget;
        c->resize(w, h);
        c->setParent(&grid);
        return c;
    }
    TControlItem& item(QWidget* c) { return grid.ControlCollection()[grid.ControlCollection().IndexOf(c)]; }
    QPoint cell(QWidget* c) {
        TControlItem& it = item(c);
        return {it.Column(), it.Row()};
    }
    std::vector<int> columnSizes() {
        std::vector<int> out;
        for (int i = 0; i < grid.ColumnCollection().Count(); ++i) out.push_back(grid.ColumnCollection()[i].Size());
        return out;
    }
};

TEST_F(GridApp, ColumnSizesFollowTheirStyles) {
    struct Case {
        const char* name;
        int width, space;
        std::vector<std::pair<TSizeStyle, double>> cols;
        std::vector<int> sizes;
        std::vector<double> values;
    } cases[] = {
        {"thirds take the rest to the last", 100, 0,
         {{ssPercent, 33.33}, {ssPercent, 33.33}, {ssPercent, 33.33}}, {33, 33, 34}, {33.33, 33.33, 33.34}},
        {"percentages over 100 are cut", 100, 0, {{ssPercent, 60}, {ssPercent, 60}, {ssPercent, 30}}, {60, 40, 0}, {60, 40, 0}},
        {"the last absolute takes what is left", 400, 0, {{ssAbsolute, 100}, {ssAbsolute, 50}}, {100, 300}, {100, 50}},
        {"space and absolute come off first", 300, 10, {{ssAbsolute, 80}, {ssPercent, 100}}, {80, 210}, {80, 100}},
        {"absolute keeps whole pixels", 100, 0, {{ssAbsolute, 20.7}, {ssPercent, 100}}, {20, 80}, {20, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid.resize(c.width, 100);
        grid.SetGridSpace(c.space);
        columns(c.cols);
        EXPECT_EQ(columnSizes(), c.sizes);
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(grid.ColumnCollection()[static_cast<int>(i)].Value(), c.values[i], 1e-9);
    }
}

TEST_F(GridApp, NewControlsFillTheCellsRowByRowAndThenAddAnAutoRow) {
    QWidget* a = add();
    QWidget* b = add();
    QWidget* c = add();
    QWidget* d = add();
    EXPECT_EQ(cell(a), QPoint(0, 0));
    EXPECT_EQ(cell(b), QPoint(1, 0));
    EXPECT_EQ(cell(c), QPoint(0, 1));
    EXPECT_EQ(cell(d), QPoint(1, 1));
    // A new child has no anchors: it is centred in its 100 x 50 cell at its own size.
    EXPECT_EQ(a->geometry(), QRect(35, 15, 30, 20));

    QWidget* e = add(30, 37);
    ASSERT_EQ(grid.RowCollection().Count(), 3);
    EXPECT_TRUE(grid.RowCollection()[2].AutoAdded());
    EXPECT_EQ(grid.RowCollection()[2].SizeStyle(), ssAuto);
    EXPECT_EQ(cell(e), QPoint(0, 2));
    // 37 for the tallest control starting in it, and the pixel the percent rows leave over.
    EXPECT_EQ(grid.RowCollection()[2].Size(), 38);
    EXPECT_EQ(grid.RowCollection()[0].Size(), 31);

    // Removing the child removes its item; the auto row goes only when asked.
    delete e;
    EXPECT_EQ(grid.ControlCollection().Count(), 4);
    grid.RemoveEmptyAutoAddRows();
    EXPECT_EQ(grid.RowCollection().Count(), 2);
}

TEST_F(GridApp, FixedSizeRefusesAFifthControl) {
    grid.SetExpandStyle(emFixedSize);
    for (int i = 0; i < 4; ++i) add();
    QWidget* extra = add();  // stays a child, without a cell
    EXPECT_EQ(grid.ControlCollection().IndexOf(extra), -1);
    EXPECT_EQ(grid.ControlCollection().Count(), 4);
    try {
        grid.ControlCollection().AddControl(extra);
        FAIL() << "no error";
    } catch (const EGridPanelException& ex) {
        EXPECT_EQ(ex.Message(), QStringLiteral("Cannot add columns or rows while expand style is fixed size"));
    }
    EXPECT_EQ(grid.ControlCollection().IndexOf(extra), -1);
    EXPECT_EQ(grid.RowCollection().Count(), 2);
}

TEST_F(GridApp, BadIndexesSpansAndDeletionsRaiseTheirMessages) {
    columns({{ssPercent, 25}, {ssPercent, 25}, {ssPercent, 25}, {ssPercent, 25}});
    QWidget* a = add();
    struct Case {
        const char* message;
        std::function<void()> act;
    } cases[] = {
        {"Column index, 5, out of bounds", [&] { item(a).SetColumn(5); }},
        {"Row index, -1, out of bounds", [&] { item(a).SetRow(-1); }},
        {"'0' is not a valid span", [&] { item(a).SetColumnSpan(0); }},
        {"Row index, 9, out of bounds", [&] { grid.IsRowEmpty(9); }},
        {"Cannot delete a row that contains controls", [&] { grid.RowCollection().Delete(0); }},
        {"Cannot delete a column that contains controls", [&] { grid.ColumnCollection().Delete(0); }},
        {"ControlItem.Control cannot be set to owning GridPanel", [&] { item(a).SetControl(&grid); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.act();
            ADD_FAILURE() << "no error";
        } catch (const EGridPanelException& ex) {
            EXPECT_EQ(ex.Message(), QString::fromUtf8(c.message));
        }
    }
    EXPECT_EQ(cell(a), QPoint(0, 0));
    EXPECT_EQ(grid.RowCollection().Count(), 2);
    // An empty row goes; deleting the control's item frees the control.
    grid.RowCollection().Delete(1);
    EXPECT_EQ(grid.RowCollection().Count(), 1);
    QPointer<QWidget> watch(a);
    grid.ControlCollection().Delete(0);
    EXPECT_TRUE(watch.isNull());
}

TEST_F(GridApp, MovingOntoAnOccupiedCellSwaps) {
    QWidget* a = add();
    QWidget* b = add();
    item(a).SetColumn(1);
    EXPECT_EQ(cell(a), QPoint(1, 0));
    EXPECT_EQ(cell(b), QPoint(0, 0));
}

// A 2 x 2 panel holding a, b / c, d; a's span grows to 2 and shrinks back.
TEST_F(GridApp, SpansPushTheirNeighboursAndShrinkingBringsThemBack) {
    struct Case {
        const char* name;
        TExpandStyle expand;
        bool columnSpan;
        std::vector<QPoint> grown;  // cells of a, b, c, d
        int columnsGrown, rowsGrown;
    } cases[] = {
        {"column span flows on row by row", emAddRows, true, {{0, 0}, {0, 1}, {1, 1}, {0, 2}}, 2, 3},
        {"column span adds a column in its row", emAddColumns, true, {{0, 0}, {2, 0}, {0, 1}, {1, 1}}, 3, 2},
        {"row span adds a row in its column", emAddRows, false, {{0, 0}, {1, 0}, {0, 2}, {1, 1}}, 2, 3},
        {"row span flows on column by column", emAddColumns, false, {{0, 0}, {1, 1}, {1, 0}, {2, 0}}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVornGridPanel g;
        g.resize(200, 100);
        g.SetExpandStyle(c.expand);
        std::vector<QWidget*> w;
        for (int i = 0; i < 4; ++i) w.push_back(new QWidget(&g));
        auto at = [&](int i) {
            TControlItem& it = g.ControlCollection()[g.ControlCollection().IndexOf(w[static_cast<std::size_t>(i)])];
            return QPoint(it.Column(), it.Row());
        };
        TControlItem& a = g.ControlCollection()[0];
        c.columnSpan ? a.SetColumnSpan(2) : a.SetRowSpan(2);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(at(i), c.grown[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(g.ColumnCollection().Count(), c.columnsGrown);
        EXPECT_EQ(g.RowCollection().Count(), c.rowsGrown);
        EXPECT_EQ(c.columnSpan ? a.ColumnSpan() : a.RowSpan(), 2);

        c.columnSpan ? a.SetColumnSpan(1) : a.SetRowSpan(1);
        const QPoint home[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) EXPECT_EQ(at(i), home[i]) << i;
        EXPECT_EQ(g.ColumnCollection().Count(), 2);
        EXPECT_EQ(g.RowCollection().Count(), 2);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(g.ControlCollection()[i].PushedCount(), 0);
    }
}

TEST_F(GridApp, FixedSizeRefusesASpanThatNeedsAColumn) {
    grid.SetExpandStyle(emFixedSize);
    QWidget* a = add();
    QWidget* b = add();
    EXPECT_THROW(item(a).SetColumnSpan(2), EGridPanelException);
    EXPECT_EQ(item(a).ColumnSpan(), 1);
    EXPECT_EQ(cell(b), QPoint(1, 0));
    // Into free cells it may grow.
    item(b).SetRow(1);
    item(a).SetColumnSpan(2);
    EXPECT_EQ(item(a).ColumnSpan(), 2);
}

TEST_F(GridApp, SpannedCellsJoinAndAlignedChildrenFillThem) {
    grid.SetGridSpace(0);
    auto* filler = new TVornCustomPanelEx(&grid);
    filler->SetAlign(alClient);
    QWidget* other = add();
    EXPECT_EQ(filler->geometry(), QRect(0, 0, 100, 50));
    item(filler).SetRowSpan(2);  // pushes `other` nowhere: it sits in column 1
    EXPECT_EQ(item(filler).CellRect(), QRect(0, 0, 100, 100));
    EXPECT_EQ(filler->geometry(), QRect(0, 0, 100, 100));
    // Anchored to the right and bottom: the control keeps its size at the cell's far corner.
    other->setProperty("Anchors", akRight | akBottom);
    grid.CellsChanged();
    EXPECT_EQ(other->geometry(), QRect(170, 30, 30, 20));
}

TEST_F(GridApp, GridLinesAndEmptyCellsArePainted) {
    grid.SetColor(clWhite);
    grid.SetGridLineShow(true);
    grid.SetGridLineColor(7960953);
    std::vector<QPoint> before, after;
    grid.SetOnBeforeDrawGridCell([&](QPainter&, const QRect&, int c, int r, bool&) { before.emplace_back(c, r); });
    grid.SetOnAfterDrawGridCell([&](QPainter&, const QRect&, int c, int r) { after.emplace_back(c, r); });
    add();
    grid.show();
    const QImage img = grid.grab().toImage();
    const QColor line = ToQColor(7960953);
    EXPECT_EQ(img.pixelColor(100, 10), line);
    EXPECT_EQ(img.pixelColor(10, 50), line);
    EXPECT_EQ(img.pixelColor(99, 10), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(10, 49), QColor(Qt::white));
    // Every cell but the control's, each time the panel paints.
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(std::vector<QPoint>(before.end() - 3, before.end()), (std::vector<QPoint>{{1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(before, after);
}

// ---------------------------------------------------------------------------------------------
// The picker's rows: a text cut off by the row shows whole in a balloon while the mouse rests.

TEST_F(PanelApp, PickerRowWithACutOffTextShowsItWholeInABalloon) {
    TVertListControl box;
    box.resize(200, 32);
    const QString longName = QStringLiteral("新疆维吾尔自治区伊犁哈萨克自治州察布查尔锡伯自治县");
    box.SetOnBlankClick([&](QObject*, QString& list) { list = QStringLiteral("北京\n") + longName; });
    box.show();
    box.ClickAt(QPoint(5, 5));
    ASSERT_TRUE(box.Popup()->isVisible());
    TMyPanel* shortRow = nullptr;
    TMyPanel* longRow = nullptr;
    for (TMyPanel* r : box.Popup()->Rows(0)) (r->Caption() == longName ? longRow : shortRow) = r;
    ASSERT_TRUE(shortRow && longRow);
    auto enter = [](QWidget* w) {
        QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(w, &e);
    };
    auto timer = [](QWidget* w, int interval) {
        for (QTimer* t : w->findChildren<QTimer*>())
            if (t->isActive() && t->interval() == interval) return t;
        return static_cast<QTimer*>(nullptr);
    };

    enter(shortRow);
    EXPECT_EQ(timer(shortRow, 500), nullptr);  // fits: no balloon to come

    enter(longRow);
    QTimer* wait = timer(longRow, 500);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(longRow->TextBalloon(), nullptr);
    QMetaObject::invokeMethod(wait, "timeout");
    ASSERT_NE(longRow->TextBalloon(), nullptr);
    EXPECT_EQ(longRow->TextBalloon()->Lines().join(QString()), longName);
    EXPECT_EQ(longRow->TextBalloon()->BKColor(), 0xDDE0DCu);
    EXPECT_EQ(longRow->TextBalloon()->FontColor(), 0x000000u);
    QTimer* release = timer(longRow, 1000);
    ASSERT_NE(release, nullptr);
    QMetaObject::invokeMethod(release, "timeout");
    EXPECT_EQ(longRow->TextBalloon(), nullptr);

    // Leaving releases a balloon and both timers.
    QMetaObject::invokeMethod(wait, "timeout");
    ASSERT_NE(longRow->TextBalloon(), nullptr);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(longRow, &leave);
    EXPECT_EQ(longRow->TextBalloon(), nullptr);
    EXPECT_TRUE(longRow->findChildren<QTimer*>().isEmpty());
}

}  // namespace kit_panel_tests
