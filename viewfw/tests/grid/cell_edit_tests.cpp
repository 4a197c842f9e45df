// Editing grid cells: a click on an editable cell of an editable grid starts an edit; the default
// editor is read-only with its keys; a typed link writes back through the grid's value accessor,
// and a value the accessor refuses keeps the editor open.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

#include "viewfw/grid/gridedit.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/grid/support/gridrows.h"
#include "viewfw/tests/testapp.h"

using namespace qwt;
using namespace qwt::grid;
using namespace qwt::gridtest;

namespace g3_edit {

const PropTable& EditTable() {
    static const PropTable t = MakeRowTable({{"XM", PropKind::Text}, {"SRE", PropKind::Currency}});
    return t;
}

struct GridEdit : ::testing::Test {
    GridEdit() {
        test::WidgetTestApp();
        panel = std::make_unique<QWidget>();
        panel->resize(600, 400);
        grid = std::make_unique<TVSTGridViewer>(panel.get());
        TVstUtils::InitVst(grid.get(), false, false);
        for (auto [caption, prop] : {std::pair{"姓名", "XM"}, std::pair{"收入额", "SRE"}}) {
            TVSTColumn* c = grid->Columns().Add();
            c->Caption = caption;
            c->PropName = prop;
            c->Width = 150;
        }
        grid->Columns().GetItem(1)->Editable = true;
        grid->BuildGrid();
        for (auto [xm, sre] : {std::pair{"张三", "100.00"}, std::pair{"李四", "200.00"}, std::pair{"王五", "300.00"}})
            rows.Add(&EditTable(), {std::string(xm), *Currency::parse(sre)});
        grid->DataList() = rows.Objects();
        grid->RefreshData();
        grid->SetEditable(true);
        InstallCellEditing(grid.get());
        tester = std::make_unique<QAbstractItemModelTester>(tree()->Model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        panel->show();
        panel->activateWindow();
        (void)QTest::qWaitForWindowActive(panel.get());
    }

    TVSTTree* tree() const { return grid->MainTree(); }
    TVSTNode* node(int row) const { return tree()->Model()->TopNode(row); }
    // A click on a cell, as the user starts an edit; the edit starts once the click is over.
    void ClickCell(int row, int column) {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->CellRect(node(row), column).center());
        QCoreApplication::processEvents();
    }
    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    Currency Sre(int row) const { return std::get<Currency>(rows.rows[static_cast<std::size_t>(row)]->values[1]); }
    static void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The typed text editor of the kit on every cell.
    void UseTextEditor() {
        grid->Events().SetOnCreateEditor([](RowObject, TVSTColumn*, std::shared_ptr<kit::IVTEditLink>& link) {
            link = std::make_shared<kit::TPropertyEditLink>(kit::ekText);
        });
    }

    std::unique_ptr<QWidget> panel;
    std::unique_ptr<TVSTGridViewer> grid;
    RowSet rows;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(GridEdit, OnlyEditableColumnsOfAnEditableGridStartAnEdit) {
    ClickCell(0, 0);
    EXPECT_FALSE(tree()->IsEditing()) << "column not editable";
    grid->SetEditable(false);
    ClickCell(0, 1);
    EXPECT_FALSE(tree()->IsEditing()) << "grid not editable";
    grid->SetEditable(true);
    bool asked = false;
    grid->Events().SetOnEditing([&](RowObject, TVSTColumn* c, bool& allowed) {
        asked = true;
        EXPECT_EQ(c->PropName, "SRE");
        allowed = false;
    });
    ClickCell(0, 1);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(tree()->IsEditing()) << "the view refused";
    grid->Events().SetOnEditing(nullptr);
    ClickCell(0, 1);
    EXPECT_TRUE(tree()->IsEditing());
}

TEST_F(GridEdit, DefaultEditorShowsTheCellReadOnlyAndEnterOrEscapeCloseIt) {
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        ClickCell(1, 1);
        QLineEdit* box = Editor();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->text(), "200.00");
        const QRect cell = tree()->CellRect(node(1), 1);
        EXPECT_EQ(box->geometry().left(), cell.left());
        EXPECT_EQ(box->width(), cell.width() - 1) << "the box spans its column, one pixel in";
        QTest::keyClicks(box, "99");
        EXPECT_EQ(box->text(), "200.00");
        QTest::keyClick(box, Qt::Key(key));
        Settle();
        EXPECT_FALSE(tree()->IsEditing());
        EXPECT_EQ(Sre(1), *Currency::parse("200.00"));
    }
}

TEST_F(GridEdit, DownMovesToTheNextRowShiftDownStaysInTheEditor) {
    ClickCell(0, 1);
    QLineEdit* box = Editor();
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
    Settle();
    EXPECT_TRUE(tree()->IsEditing());
    EXPECT_EQ(tree()->FocusedNode(), node(0));
    QTest::keyClick(box, Qt::Key_Down);
    Settle();
    EXPECT_FALSE(tree()->IsEditing());
    EXPECT_EQ(tree()->FocusedNode(), node(1));
}

TEST_F(GridEdit, DoubleClickInTheDefaultEditorRaisesTheGridsDoubleClick) {
    RowObject got = nullptr;
    int level = -1;
    grid->Events().SetOnDblClick([&](RowObject row, int l) {
        got = row;
        level = l;
    });
    ClickCell(2, 1);
    ASSERT_TRUE(Editor());
    QTest::mouseDClick(Editor(), Qt::LeftButton);
    EXPECT_EQ(got, grid->DataList()[2]);
    EXPECT_EQ(level, 0);
}

// A double click on a frozen column (the name a clerk double-clicks) opens the row too: the frozen
// columns are an overlay of their own, which saw the clicks and not the double click.
TEST_F(GridEdit, DoubleClickOnAFrozenColumnRaisesTheGridsDoubleClick) {
    grid->Columns().GetItem(0)->Fixed = true;
    grid->BuildGrid();
    grid->RefreshData();
    QTreeView* frozen = nullptr;
    for (QTreeView* v : tree()->findChildren<QTreeView*>())
        if (v != tree() && v->isVisible()) frozen = v;
    ASSERT_TRUE(frozen) << "no frozen overlay";
    RowObject got = nullptr;
    grid->Events().SetOnDblClick([&](RowObject row, int) { got = row; });
    const QPoint at = frozen->visualRect(frozen->model()->index(2, 0)).center();
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, at);
    Settle();
    EXPECT_EQ(got, grid->DataList()[2]);
}

// The kit's text editor on an amount column: a text the amount refuses keeps the editor with
// the text typed and leaves the record as it was; a good one is stored exactly and closes it.
TEST_F(GridEdit, TypedEditorWritesThroughTheAccessorAndARefusedValueKeepsTheEditor) {
    UseTextEditor();
    ClickCell(0, 1);
    QLineEdit* box = Editor();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isReadOnly());
    box->selectAll();
    QTest::keyClicks(box, "12a");
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(tree()->IsEditing());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "12a");
    EXPECT_EQ(Sre(0), *Currency::parse("100.00"));
    EXPECT_FALSE(grid->EndCellEdit()) << "ending from outside is refused alike";
    EXPECT_TRUE(tree()->IsEditing());

    box->selectAll();
    QTest::keyClicks(box, "1234.5");
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(tree()->IsEditing());
    EXPECT_EQ(Sre(0), *Currency::parse("1234.50"));
    EXPECT_EQ(tree()->NodeText(node(0), 1), "1234.50");

    // Escape leaves the record as it was.
    ClickCell(1, 1);
    box = Editor();
    ASSERT_TRUE(box);
    box->selectAll();
    QTest::keyClicks(box, "7");
    QTest::keyClick(box, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(tree()->IsEditing());
    EXPECT_EQ(Sre(1), *Currency::parse("200.00"));
}

TEST_F(GridEdit, MovingToTheNextRowWritesTheEditedValue) {
    UseTextEditor();
    ClickCell(0, 1);
    QLineEdit* box = Editor();
    ASSERT_TRUE(box);
    box->selectAll();
    QTest::keyClicks(box, "0.01");
    QTest::keyClick(box, Qt::Key_Down);
    Settle();
    EXPECT_EQ(Sre(0), *Currency::parse("0.01"));
    EXPECT_EQ(tree()->FocusedNode(), node(1));
    EXPECT_TRUE(grid->EndCellEdit()) << "nothing runs";
}

}  // namespace g3_edit
