// Editing grid cells through the edit delegate: the read-only default editor and its keys, typed
// links that write back through the grid's writer, and a refused value that keeps the editor.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include "viewfw/controls/dateedit.h"
#include "viewfw/grid/gridedit.h"
#include "viewfw/tests/testapp.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace g3_edit {

// Rows of two texts; column 1 right-aligned. setData refuses "bad".
class CellModel : public QAbstractTableModel {
public:
    // Public, so tests can compare the stored text directly. The last entry of col1 is a month
    // without a day, used by the month editor test.
    QStringList col0{"张三", "李四", "王五"}, col1{"100.00", "200.00", "2024-02"};
    // A table has no child rows, so a valid parent gives 0; the model tester checks this.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 3; }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (!i.isValid()) return {};
        // Display and edit text are the same, so an editor opens with exactly what the cell shows.
        if (role == Qt::DisplayRole || role == Qt::EditRole) return (i.column() ? col1 : col0)[i.row()];
        if (role == Qt::TextAlignmentRole && i.column() == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        return i.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
    }
    bool setData(const QModelIndex& i, const QVariant& v, int role) override {
        // A refusal returns before anything is stored, so the old text stays and no change is
        // signalled.
        if (!i.isValid() || role != Qt::EditRole || v.toString() == "bad") return false;
        (i.column() ? col1 : col0)[i.row()] = v.toString();
        // Sent after the text is stored, because listeners read the cell again at once.
        emit dataChanged(i, i);
        return true;
    }
};

// The application exists before the fixture's widgets.
struct AppFirst {
    AppFirst() { test::WidgetTestApp(); }
};

// Base classes are constructed before members, so AppFirst runs before the view member is built. A
// call in the constructor body would come too late.
class GridEdit : public ::testing::Test, AppFirst {
protected:
    GridEdit() {
        // Fatal mode aborts the run as soon as the model breaks Qt's model rules.
        tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        view.setModel(&model);
        // With no triggers, an editor opens only through the explicit edit() call in EditCell().
        view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        delegate = new TVSTEditDelegate(&view);
        // setItemDelegate() does not take ownership; the parent passed to the constructor does.
        view.setItemDelegate(delegate);
        view.resize(400, 300);
        view.show();
        // EditCell() finds the editor by keyboard focus, which requires an active window.
        view.activateWindow();
        (void)QTest::qWaitForWindowActive(&view);
    }

    // Starts editing a cell as the grid does after a click on an editable cell.
    QWidget* EditCell(int row, int column) {
        const QModelIndex i = model.index(row, column);
        // Made current first, since the Down key tests measure the move from the current row.
        view.setCurrentIndex(i);
        view.edit(i);
        // If no editor opened, this is whatever else holds the focus, or null, so a non-null
        // result alone does not prove that editing began.
        return QApplication::focusWidget();
    }
    // The second pass picks up events posted while the first was running, such as deferred closing
    // steps.
    void Settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

    // Members are destroyed in reverse order, so the view and the tester go before the model they
    // point to.
    CellModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    QTableView view;
    TVSTEditDelegate* delegate = nullptr;  // owned by the view
};

TEST_F(GridEdit, DefaultEditorShowsTheCellReadOnlyAndEnterOrEscapeCloseIt) {
    // The second round opens the same cell again, which also shows that closing with Return leaves
    // the delegate ready for another edit.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        auto* box = qobject_cast<QLineEdit*>(EditCell(1, 1));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->text(), "200.00");
        // The alignment comes from the model's TextAlignmentRole for column 1.
        EXPECT_TRUE(box->alignment() & Qt::AlignRight);
        EXPECT_EQ(box->width(), view.visualRect(model.index(1, 1)).width()) << "the editor spans its column";
        QTest::keyClicks(box, "99");
        EXPECT_EQ(box->text(), "200.00");
        QTest::keyClick(box, Qt::Key(key));
        Settle();
        EXPECT_FALSE(delegate->IsEditing());
        EXPECT_EQ(model.col1[1], "200.00");
    }
}

TEST_F(GridEdit, DownMovesToTheNextRowShiftDownStaysInTheEditor) {
    auto* box = EditCell(0, 0);
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
    Settle();
    EXPECT_TRUE(delegate->IsEditing());
    EXPECT_EQ(view.currentIndex().row(), 0);
    // The same box is still open after Shift+Down; plain Down closes it and moves from row 0 to
    // row 1.
    QTest::keyClick(box, Qt::Key_Down);
    Settle();
    EXPECT_FALSE(delegate->IsEditing());
    EXPECT_EQ(view.currentIndex().row(), 1);
}

TEST_F(GridEdit, DoubleClickInTheDefaultEditorReportsItsRow) {
    QModelIndex got;
    delegate->SetOnDblClick([&](const QModelIndex& i) { got = i; });
    auto* box = EditCell(2, 0);
    ASSERT_TRUE(box);
    // Sent to the editor rather than the view, so the delegate has to work out the row from the
    // cell being edited.
    QTest::mouseDClick(box, Qt::LeftButton);
    EXPECT_EQ(got, model.index(2, 0));
}

TEST_F(GridEdit, RefusedCellsStartNoEditor) {
    // Only column 1 passes, although the model flags both columns as editable; the delegate's own
    // check comes on top of the flags.
    delegate->SetCanEdit([](const QModelIndex& i) { return i.column() == 1; });
    EditCell(0, 0);
    EXPECT_FALSE(delegate->IsEditing());
    EditCell(0, 1);
    EXPECT_TRUE(delegate->IsEditing());
}

// A typed editor writes through the writer; a value it refuses keeps the editor open with the
// text typed, the cell unchanged, until a good value or Escape.
TEST_F(GridEdit, TypedEditorWritesBackAndARefusedValueKeepsTheEditor) {
    // Records what reaches the writer, including values it refuses, so the number of attempts can
    // be checked.
    std::vector<std::string> written;
    delegate->SetLinkFactory([](const QModelIndex&) { return std::make_shared<kit::TPropertyEditLink>(kit::ekText); });
    delegate->SetWriter([&](const QModelIndex& i, const QString& text, std::string& error) {
        written.push_back(text.toStdString());
        if (text == "bad") {
            // This text is what LastError() returns after the refusal.
            error = "金额格式不正确";
            return false;
        }
        return model.setData(i, text, Qt::EditRole);
    });
    auto* box = qobject_cast<QLineEdit*>(EditCell(0, 1));
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->isReadOnly());
    box->selectAll();
    QTest::keyClicks(box, "bad");
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_TRUE(delegate->IsEditing());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "bad");
    EXPECT_EQ(delegate->LastError(), "金额格式不正确");
    EXPECT_EQ(model.col1[0], "100.00");
    EXPECT_FALSE(delegate->EndCellEdit()) << "ending from outside is refused the same way";

    box->selectAll();
    QTest::keyClicks(box, "123.45");
    QTest::keyClick(box, Qt::Key_Return);
    Settle();
    EXPECT_FALSE(delegate->IsEditing());
    EXPECT_EQ(model.col1[0], "123.45");
    // "bad" appears twice: once for Return and once for EndCellEdit(). The accepted value adds the
    // third entry.
    EXPECT_EQ(written, (std::vector<std::string>{"bad", "bad", "123.45"}));

    // Escape leaves the cell as it was.
    box = qobject_cast<QLineEdit*>(EditCell(1, 1));
    ASSERT_TRUE(box);
    box->selectAll();
    QTest::keyClicks(box, "7");
    QTest::keyClick(box, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(delegate->IsEditing());
    EXPECT_EQ(model.col1[1], "200.00");
    // Still three entries, so Escape closed the editor without calling the writer.
    EXPECT_EQ(written.size(), 3u);
}

TEST_F(GridEdit, WithoutAWriterTheModelDecidesAndMovingAwayCommits) {
    // No writer is set in this test, so the edited text goes to the model's setData().
    delegate->SetLinkFactory([](const QModelIndex&) { return std::make_shared<kit::TPropertyEditLink>(kit::ekText); });
    auto* box = qobject_cast<QLineEdit*>(EditCell(0, 0));
    ASSERT_TRUE(box);
    box->selectAll();
    // insert() replaces the selected text directly, without key events.
    box->insert("赵六");
    QTest::keyClick(box, Qt::Key_Down);
    Settle();
    EXPECT_EQ(model.col0[0], "赵六");
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_FALSE(delegate->IsEditing());
    // With no editor open, ending the edit counts as a success.
    EXPECT_TRUE(delegate->EndCellEdit()) << "nothing runs";
}

TEST_F(GridEdit, MonthEditorEndedFromOutsideWritesTheMonthsLastDay) {
    delegate->SetLinkFactory([](const QModelIndex&) { return std::make_shared<kit::TPropertyEditLink>(kit::ekMonthLast); });
    EditCell(2, 1);
    ASSERT_TRUE(delegate->IsEditing());
    // No key is pressed here; ending from outside must commit the value by itself.
    EXPECT_TRUE(delegate->EndCellEdit());
    Settle();
    // The cell held "2024-02", and 2024 is a leap year, so the last day is the 29th.
    EXPECT_EQ(model.col1[2], "2024-02-29");
    EXPECT_FALSE(delegate->IsEditing());
}

}  // namespace g3_edit
