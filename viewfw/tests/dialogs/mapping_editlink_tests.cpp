// The mapping grid's edit link in each of its editor kinds: what PrepareEdit makes of the cell,
// BeginEdit, the typed or chosen value ended back through the node's value-setting method (or
// into the cell without one), a refusal, Cancel, the bounds over the column, and Enter/Escape.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <map>

#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/dialogs/excelroleeditlink.h"
#include "viewfw/tests/testapp.h"

namespace f1editlink {

using namespace qwt;
using namespace qwt::viewfw;

// A grid of one row whose node is `this`; its cells and what the link did to them.
class FakeGrid : public IExcelRoleEditHost {
public:
    struct SetCall {
        int column;
        std::string text;
        int index;
    };

    FakeGrid() { parent.resize(400, 60); }
    // The application exists before the first widget of the fixture.
    QApplication& app = test::WidgetTestApp();
    kit::EditNode node() const { return this; }

    QWidget* EditorParent() override { return &parent; }
    QString CellText(kit::EditNode, int column) override { return cells[column]; }
    void SetCellText(kit::EditNode, int column, const QString& text) override { cells[column] = text; }
    void ColumnEdges(int, int& left, int& right) override {
        left = 100;
        right = 250;
    }
    Qt::Alignment ColumnAlignment(int) override { return Qt::AlignCenter; }
    void EndEditNode() override { ++ends; }
    void CancelEditNode() override { ++cancels; }
    void PostKeyDown(int) override {}
    void InvalidateNode(kit::EditNode) override {}
    void FocusGrid() override { ++focused; }
    TExcelRoleValueSetter NodeValueSetter(kit::EditNode) override {
        if (!withSetter) return {};
        return [this](kit::EditNode n, int column, const std::string& text, int index) {
            EXPECT_EQ(n, node());
            calls.push_back({column, text, index});
            return accept;
        };
    }

    QWidget parent{};
    std::map<int, QString> cells;
    bool withSetter = true;
    bool accept = true;
    std::vector<SetCall> calls;
    int ends = 0, cancels = 0, focused = 0;
};

TEST(ExcelRoleEditLink, TextEditorByInputMode) {
    struct Case {
        const char* what;
        int mode;
        int maxLength, decimals;
        const char* typed;
        kit::TInputStyle style;
        int shownDecimals;
        const char* ended;  // none: refused, the editor kept open on the whole text
    };
    const Case cases[] = {
        // Text: anything, up to the length; past it refused, not cut.
        {"text", erimText, 5, 2, "ab1.5", kit::TInputStyle::ISText, 0, "ab1.5"},
        {"text past the length", erimText, 5, 2, "ab1.5xyz", kit::TInputStyle::ISText, 0, nullptr},
        // Numbers with decimals: letters never get in.
        {"decimal", erimDecimal, 8, 2, "12a.5", kit::TInputStyle::ISNumber, 2, "12.5"},
        // Whole numbers: the same filter, no decimals shown.
        {"integer", erimInteger, 3, 2, "987", kit::TInputStyle::ISNumber, 0, "987"},
        {"integer past the length", erimInteger, 3, 2, "98765", kit::TInputStyle::ISNumber, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGrid grid;
        grid.cells[1] = "";
        TExcelRoleVstEditLink link(erkText, c.mode, {}, c.maxLength, c.decimals);
        ASSERT_TRUE(link.PrepareEdit(&grid, grid.node(), 1));
        auto* edit = qobject_cast<kit::TQWTEdit*>(link.Editor());
        ASSERT_TRUE(edit);
        EXPECT_FALSE(edit->isVisibleTo(&grid.parent));
        EXPECT_FALSE(edit->isReadOnly());
        EXPECT_EQ(edit->InputStyle(), c.style);
        EXPECT_EQ(edit->MaxLength(), c.maxLength);
        if (c.style != kit::TInputStyle::ISText) {
            EXPECT_EQ(edit->DecimalLength(), c.shownDecimals);
        }

        ASSERT_TRUE(link.BeginEdit());
        EXPECT_TRUE(edit->isVisibleTo(&grid.parent));
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        if (!c.ended) {
            EXPECT_FALSE(link.EndEdit());
            EXPECT_TRUE(grid.calls.empty());
            EXPECT_EQ(edit->text().toStdString(), c.typed);
            EXPECT_FALSE(edit->TypedRefusal().isEmpty());
            continue;
        }
        ASSERT_TRUE(link.EndEdit());
        ASSERT_EQ(grid.calls.size(), 1u);
        EXPECT_EQ(grid.calls[0].column, 1);
        EXPECT_EQ(grid.calls[0].text, c.ended);
        EXPECT_EQ(grid.calls[0].index, -1);
        EXPECT_FALSE(edit->isVisibleTo(&grid.parent));
        EXPECT_EQ(grid.focused, 1);
        EXPECT_TRUE(grid.cells[1].isEmpty());  // the setter took it, not the cell
    }
}

TEST(ExcelRoleEditLink, TextEditorHoldsTheCellAndEndsIntoTheCellWithoutASetter) {
    FakeGrid grid;
    grid.cells[2] = QStringLiteral("工资");
    grid.withSetter = false;
    TExcelRoleVstEditLink link(erkText, erimText, {}, 0, 0);
    ASSERT_TRUE(link.PrepareEdit(&grid, grid.node(), 2));
    auto* edit = qobject_cast<kit::TQWTEdit*>(link.Editor());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("工资"));
    // The editor spans the column; top and height are the cell's.
    link.SetBounds(QRect(120, 30, 10, 24));
    EXPECT_EQ(link.GetBounds(), QRect(100, 30, 150, 24));
    ASSERT_TRUE(link.BeginEdit());
    edit->setText(QStringLiteral("薪金"));
    ASSERT_TRUE(link.EndEdit());
    EXPECT_EQ(grid.cells[2], QStringLiteral("薪金"));
    EXPECT_TRUE(grid.calls.empty());
}

TEST(ExcelRoleEditLink, RefusedValueKeepsTheEditAndCancelHides) {
    FakeGrid grid;
    grid.accept = false;
    TExcelRoleVstEditLink link(erkText, erimText, {}, 0, 0);
    ASSERT_TRUE(link.PrepareEdit(&grid, grid.node(), 0));
    ASSERT_TRUE(link.BeginEdit());
    QTest::keyClicks(link.Editor(), QStringLiteral("x"));
    EXPECT_FALSE(link.EndEdit());
    EXPECT_TRUE(link.Editor()->isVisibleTo(&grid.parent));  // still editing
    EXPECT_EQ(grid.focused, 0);
    EXPECT_TRUE(link.CancelEdit());
    EXPECT_FALSE(link.Editor()->isVisibleTo(&grid.parent));
    EXPECT_EQ(grid.calls.size(), 1u);
}

TEST(ExcelRoleEditLink, DateEditorStartsFromTheCellAndItsPopupPutsTheCellBack) {
    FakeGrid grid;
    grid.cells[3] = QStringLiteral("2026-03-15");
    TExcelRoleVstEditLink link(erkDate, erimText, {}, 0, 0);
    ASSERT_TRUE(link.PrepareEdit(&grid, grid.node(), 3));
    auto* date = qobject_cast<kit::TqxMosselDateEdit*>(link.Editor());
    ASSERT_TRUE(date);
    EXPECT_FALSE(date->isVisibleTo(&grid.parent));
    EXPECT_EQ(date->Text(), QStringLiteral("2026-03-15"));
    ASSERT_TRUE(link.BeginEdit());
    EXPECT_TRUE(date->isVisibleTo(&grid.parent));

    // Typed over, then the pop-up opens: it starts from the cell again.
    date->SetText(QStringLiteral("2026-04-01"));
    date->DropDown();
    EXPECT_EQ(date->Text(), QStringLiteral("2026-03-15"));
    date->CalendarForm()->hide();

    date->SetText(QStringLiteral("2026-05-31"));
    ASSERT_TRUE(link.EndEdit());
    ASSERT_EQ(grid.calls.size(), 1u);
    EXPECT_EQ(grid.calls[0].text, "2026-05-31");
    EXPECT_FALSE(date->isVisibleTo(&grid.parent));

    // A second edit of the same link makes a fresh editor; cancelling stores nothing.
    ASSERT_TRUE(link.PrepareEdit(&grid, grid.node(), 3));
    ASSERT_TRUE(link.BeginEdit());
    EXPECT_TRUE(link.CancelEdit());
    EXPECT_EQ(grid.calls.size(), 1u);
}

TEST(ExcelRoleEditLink, SearchBoxInListModeEndsOnAChoiceWithItsIndex) {
    FakeGrid grid;
    grid.cells[2] = QStringLiteral("姓名");
    TExcelRoleVstEditLink link(erkSearch, erimList, QStringLiteral("<空>\r\n姓名\r\n身份证号\r\n"), 0, 0);
    ASSERT_TRUE(link.PrepareEdit(&grid, grid.node(), 2));
    auto* box = qobject_cast<kit::TIntelligentSearch*>(link.Editor());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->BorderColor(), 0xE5E5E5u);
    EXPECT_EQ(box->Text(), QStringLiteral("姓名"));
    EXPECT_EQ(box->Popup()->CandidateCount(), 3);
    ASSERT_TRUE(link.BeginEdit());

    box->DropDown();
    box->Popup()->SelectFromOutside(0, QStringLiteral("身份证号"));
    EXPECT_EQ(link.ChosenIndex(), 2);
    EXPECT_EQ(grid.ends, 1);  // the grid is asked to end the edit
    ASSERT_TRUE(link.EndEdit());
    ASSERT_EQ(grid.calls.size(), 1u);
    EXPECT_EQ(grid.calls[0].text, "身份证号");
    EXPECT_EQ(grid.calls[0].index, 2);
}

TEST(ExcelRoleEditLink, LeavingTheSearchBoxEndsTheEdit) {
    FakeGrid grid;
    auto* other = new QLineEdit(&grid.parent);
    grid.parent.show();
    grid.parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid.parent));
    TExcelRoleVstEditLink link(erkSearch, erimList, QStringLiteral("<空>\n姓名"), 0, 0);
    ASSERT_TRUE(link.PrepareEdit(&grid, grid.node(), 2));
    ASSERT_TRUE(link.BeginEdit());
    ASSERT_TRUE(link.Editor()->hasFocus());
    // Focus within the box and its own pop-up is no leaving.
    link.Editor()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(grid.ends, 0);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(grid.ends, 1);
}

TEST(ExcelRoleEditLink, EnterEndsEscapeCancelsAndAnUnknownKindHasNoEditor) {
    for (int kind : {erkText, erkDate}) {
        SCOPED_TRACE(kind);
        FakeGrid grid;
        TExcelRoleVstEditLink link(kind, erimText, {}, 0, 0);
        ASSERT_TRUE(link.PrepareEdit(&grid, grid.node(), 0));
        ASSERT_TRUE(link.BeginEdit());
        QWidget* keys = kind == erkDate ? static_cast<QWidget*>(static_cast<kit::TqxMosselDateEdit*>(link.Editor())->EditControl())
                                        : link.Editor();
        QTest::keyClick(keys, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(grid.ends, 1);
        QTest::keyClick(keys, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(grid.cancels, 1);
    }
    FakeGrid grid;
    TExcelRoleVstEditLink link(7, erimText, {}, 0, 0);
    EXPECT_FALSE(link.PrepareEdit(&grid, grid.node(), 0));
    EXPECT_FALSE(link.BeginEdit());
    EXPECT_EQ(link.GetBounds(), QRect());
}

}  // namespace f1editlink
