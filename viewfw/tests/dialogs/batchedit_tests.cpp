// The batch edit dialog: which columns it offers, how the value of each kind of column is
// entered, the check of "确定" with its messages, and the choice it hands back.
#include <gtest/gtest.h>

#include <QLabel>

#include "kernel/bo/items.h"
#include <QTest>
#include <QToolButton>

#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/batcheditdlg.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/dialogs/dialog_env.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace g4batch {

// Builds a visible, unfixed, unconfigured column of display type 1, so a case made with it depends
// on its caption, its property name and the context alone.
TEditColCandidate amountColumn(const char* caption, const char* prop) { return {caption, prop, true, false, false, 1}; }

// Each rule gets a row that breaks it while the other fields stay acceptable, so a failure names
// the rule. The name is streamed into the message because the loop runs all rows on one source
// line.
TEST(BatchEditRules, OffersOnlyEditableColumnsItMayChange) {
    struct Case {
        const char* name;
        TEditColCandidate column;
        TEditColContext context;
        bool offered;
    };
    // Value initialisation leaves the three context flags false: basic deduction not allowed,
    // pension setting off, no correction of a past month.
    const TEditColContext none{};
    // The column braces read caption, property, visible, fixed, configured, display type. The
    // property name is matched with its prefix: BQQTKC.JCFY opens up with the first context flag,
    // while a bare JCFY stays refused even with the first two set. The LJZXFJKC prefix is
    // recognised in lower case too, since "ljzxfjkc.ZNJY" is refused in a past correction.
    const Case cases[] = {
        {"amount", amountColumn("收入额", "SRE"), none, true},
        {"display type 2", {"减免税额", "JMSE", true, false, false, 2}, none, true},
        {"display type 0", {"备注", "BZ", true, false, false, 0}, none, false},
        {"yes/no column", {"是否", "SF", true, false, false, 3}, none, false},
        {"hidden", {"收入额", "SRE", false, false, false, 1}, none, false},
        {"blank caption", {"  ", "SRE", true, false, false, 1}, none, false},
        {"fixed", {"工号", "GH", true, true, false, 1}, none, false},
        {"configured read-only", {"收入额", "SRE", true, false, true, 1}, none, false},
        {"basic deduction refused", amountColumn("减除费用", "BQQTKC.JCFY"), none, false},
        {"basic deduction allowed", amountColumn("减除费用", "BQQTKC.JCFY"), {true, false, false}, true},
        {"plain JCFY never", amountColumn("减除费用", "JCFY"), {true, true, false}, false},
        {"pension without the setting", amountColumn("税延养老保险", "BQQTKC.SYYLBX"), none, false},
        {"pension with the setting", amountColumn("税延养老保险", "BQQTKC.SYYLBX"), {false, true, false}, true},
        {"special deduction, normal month", amountColumn("累计子女教育", "LJZXFJKC.ZNJY"), none, true},
        {"special deduction, past correction", amountColumn("累计子女教育", "ljzxfjkc.ZNJY"), {false, false, true}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsEditColOffered(c.column, c.context), c.offered) << c.name;
}

// The kind of entry also fixes whether the operator can be chosen: the amount row leaves it open,
// while the choice, date and whole number rows lock it to assignment. The blanks around " 收入额 "
// check that padding in a grid caption does not change the outcome.
TEST(BatchEditRules, ValueInputFollowsTheColumn) {
    struct Case {
        const char* caption;
        const char* prop;
        TEditValueKind kind;
        bool locked;
        bool percent;
        int maxLength;
        int decimals;
    };
    // A date gets 10 characters, just enough for "2024-03-01". Both choice rows keep the amount
    // limits of 16 characters and 2 decimals, and of the two the tax rate alone asks for the
    // percent sign.
    const Case cases[] = {
        {"减除费用", "BQQTKC.JCFY", TEditValueKind::Choice, true, false, 16, 2},
        {"协定税率", "XDSL", TEditValueKind::Choice, true, true, 16, 2},
        {"入职日期", "RZRQ", TEditValueKind::Date, true, false, 10, 0},
        {"份数", "FS", TEditValueKind::WholeNumber, true, false, 9, 0},
        {"在华天数", "ZHTS", TEditValueKind::WholeNumber, true, false, 9, 0},
        {"任职月份", "RZYF", TEditValueKind::WholeNumber, true, false, 9, 0},
        {" 收入额 ", "SRE", TEditValueKind::Amount, false, false, 16, 2},
    };
    for (const auto& c : cases) {
        const auto in = EditValueInputFor(c.caption, c.prop);
        EXPECT_EQ(in.Kind, c.kind) << c.caption;
        EXPECT_EQ(in.OperatorLocked, c.locked) << c.caption;
        EXPECT_EQ(in.Percent, c.percent) << c.caption;
        EXPECT_EQ(in.MaxLength, c.maxLength) << c.caption;
        EXPECT_EQ(in.Decimals, c.decimals) << c.caption;
    }
}

// An empty message means the choice is accepted. The column is checked along with the value: a
// blank caption or the placeholder entry gives the pick message even though "1" is a good number.
TEST(BatchEditRules, CheckGivesThePartsMessages) {
    const std::string pick = "请选择需要编辑的列！", badNumber = "您输入的数值不符合要求，请重新输入！",
                      zero = "除数不能为零，请重新输入！", badDate = "您输入的日期不符合要求，请重新输入！";
    struct Case {
        const char* caption;
        const char* value;
        int op;
        std::string message;
    };
    // Blanks around a number are tolerated, as " 12.50 " shows. The sixteen nines would fit the 16
    // characters the entry allows, so the length limit does not replace this check. Dates pass
    // with "-" or "." between the parts, but month 13 is refused.
    const Case cases[] = {
        {"", "1", eoAssign, pick},
        {"－请选择－", "1", eoAssign, pick},
        {"收入额", " 12.50 ", eoAssign, ""},
        {"收入额", "", eoAssign, badNumber},
        {"收入额", "abc", eoAdd, badNumber},
        {"收入额", "1.2.3", eoAdd, badNumber},
        // Not a plain decimal: an exponent or a value past exact money is refused.
        {"收入额", "1e3", eoAdd, badNumber},
        {"收入额", "9999999999999999", eoAdd, badNumber},
        // Zero as a divisor in any spelling; a tiny divisor is no zero; zero as a factor is fine.
        {"收入额", "0", eoDivide, zero},
        {"收入额", "0.00", eoDivide, zero},
        {"收入额", "-0", eoDivide, zero},
        {"收入额", "0.00001", eoDivide, ""},
        {"收入额", "0.01", eoDivide, ""},
        {"收入额", "0", eoMultiply, ""},
        {"收入额", "0", eoSubtract, ""},
        {"入职日期", "2024-03-01", eoAssign, ""},
        {"入职日期", "2024.03.01", eoAssign, ""},
        {"入职日期", "2024-13-45", eoAssign, badDate},
        {"入职日期", "", eoAssign, badDate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckEditColChoice(c.caption, c.value, c.op), c.message) << c.caption << " [" << c.value << "]";
}

TEST(BatchEditRules, OperatorTexts) {
    // The index is the operator number: 1 to 5 have a sign, while 0 and 6 lie just outside the
    // range and must give an empty text. The equals sign here is half-width, whereas the dialog's
    // button shows the full-width "＝ ".
    const std::vector<std::string> texts = {"", "=", "＋", "－", "×", "÷", ""};
    for (int op = 0; op <= 6; ++op) EXPECT_EQ(GetEditOperatorText(op), texts[op]) << op;
}

// A grid as the report fill views show it.
TEditColGrid sampleGrid() {
    // Positions in this list matter to the tests below, because FocusedColumn and ColumnIndex
    // count all grid columns, including those the dialog does not offer: 2 is "收入额" and 4 is "份数".
    // Columns 0, 1 and 6 are refused by the rules, and 3 depends on the context.
    TEditColGrid g;
    g.Columns = {
        {"", "", true, true, false, 0},                   // check column
        {"工号", "GH", true, true, false, 1},
        {"收入额", "SRE", true, false, false, 1},
        {"减除费用", "BQQTKC.JCFY", true, false, false, 1},
        {"份数", "FS", true, false, false, 1},
        {"入职日期", "RZRQ", true, false, false, 2},
        {"备注", "BZ", true, false, false, 0},
    };
    return g;
}

// Reads all entries in order, the placeholder included, so a comparison covers both the content
// and the order of the list.
QStringList comboTexts(const QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    return out;
}

TEST(BatchEditDialog, ColumnListAndStartingChoice) {
    // Declared before the dialogs so that it is destroyed after them, locals being released in
    // reverse order.
    auto env = g4test::FreshDialogEnv();
    {
        TFrm_EditCol dlg(sampleGrid(), {}, {});
        // With an empty context "减除费用" is left out, so three of the seven grid columns remain
        // behind the placeholder.
        EXPECT_EQ(comboTexts(dlg.CBoxCol), (QStringList{"－请选择－", "收入额", "份数", "入职日期"}));
        EXPECT_EQ(dlg.CBoxCol->currentIndex(), 0);
        EXPECT_TRUE(dlg.rbPage->isChecked());
        EXPECT_EQ(dlg.BtnOperater->text(), "＝ ");
    }
    // The focused grid column is chosen; several selected rows choose "只修改选中记录".
    auto grid = sampleGrid();
    // This is the position in the grid, not in the list: grid column 4 appears as list entry 3
    // once "减除费用" is offered. The dialog has to translate between the two.
    grid.FocusedColumn = 4;
    grid.SelectedRows = 2;
    TFrm_EditCol dlg(grid, {true, false, false}, {});
    EXPECT_EQ(comboTexts(dlg.CBoxCol), (QStringList{"－请选择－", "收入额", "减除费用", "份数", "入职日期"}));
    EXPECT_EQ(dlg.CBoxCol->currentText(), "份数");
    // The preselected column already applies its rules in the constructor: "份数" takes whole
    // numbers, which locks the operator without any pick by the user.
    EXPECT_FALSE(dlg.BtnOperater->isEnabled());
    EXPECT_TRUE(dlg.rbSelected->isChecked());
}

TEST(BatchEditDialog, GridWithoutOfferableColumnsOnlyAsksToChoose) {
    auto env = g4test::FreshDialogEnv();
    TEditColGrid grid;
    // Display type 0 is not offered, so the list holds just the placeholder.
    grid.Columns = {{"备注", "BZ", true, false, false, 0}};
    TFrm_EditCol dlg(grid, {}, {});
    EXPECT_EQ(comboTexts(dlg.CBoxCol), QStringList{"－请选择－"});
    dlg.btnOkClick();
    EXPECT_EQ(env.ui->messages(), std::vector<std::string>{"请选择需要编辑的列！"});
    // QDialog starts with result 0 and accepting would make it 1, so this shows that the failed
    // check stopped the hand-back.
    EXPECT_EQ(dlg.result(), 0);  // still open
}

TEST(BatchEditDialog, ColumnChoiceSetsOperatorAndValueEntry) {
    auto env = g4test::FreshDialogEnv();
    TFrm_EditCol dlg(sampleGrid(), {}, {});
    dlg.CBoxCol->setCurrentText("收入额");
    // The test runs the selection handler itself after changing the list. That handler is the step
    // that adapts the operator and the value entry to the column.
    dlg.CBoxColSelect();
    EXPECT_TRUE(dlg.BtnOperater->isEnabled());
    EXPECT_EQ(dlg.EditValue->InputStyle(), kit::TInputStyle::ISNumber);
    EXPECT_EQ(dlg.EditValue->DecimalLength(), 2);
    EXPECT_EQ(dlg.EditValue->MaxLength(), 16);
    // Menu actions count from 0 while the operator texts count from 1, so action 4 is "÷" and
    // action 3 is "×".
    dlg.OperatorMenu->actions()[4]->trigger();
    EXPECT_EQ(dlg.Operator(), eoDivide);
    EXPECT_EQ(dlg.BtnOperater->text(), "÷ ");

    // A days column falls back to "＝ " with the menu off.
    dlg.CBoxCol->setCurrentText("份数");
    // The division picked above must not survive this switch: with the menu disabled the user
    // could no longer change it back.
    dlg.CBoxColSelect();
    EXPECT_EQ(dlg.Operator(), eoAssign);
    EXPECT_FALSE(dlg.BtnOperater->isEnabled());
    EXPECT_EQ(dlg.EditValue->DecimalLength(), 0);
    EXPECT_EQ(dlg.EditValue->MaxLength(), 9);

    dlg.CBoxCol->setCurrentText("入职日期");
    dlg.CBoxColSelect();
    // A date needs separators between its parts, so the entry changes from number to text style.
    EXPECT_EQ(dlg.EditValue->InputStyle(), kit::TInputStyle::ISText);
    EXPECT_EQ(dlg.EditValue->MaxLength(), 10);
    EXPECT_TRUE(dlg.EditValue->text().isEmpty());
}

TEST(BatchEditDialog, ChoiceColumnsTakeTheirValueFromTheList) {
    auto env = g4test::FreshDialogEnv();
    auto grid = sampleGrid();
    // Appended at the end to keep the positions of the sample columns unchanged.
    grid.Columns.push_back({"协定税率", "XDSL", true, false, false, 1});
    std::vector<std::string> asked;
    // The provider receives the property name and fills two parallel comma lists, captions to show
    // and values to store, plus the zero-based entry to start with. Index 1 therefore shows "百分之十"
    // and stores "10".
    TEditValueProvider provider = [&](const std::string& prop, std::string& captions, int& index, std::string& values) {
        asked.push_back(prop);
        captions = "零,百分之十,百分之二十";
        values = "0,10,20";
        index = 1;
    };
    TFrm_EditCol dlg(grid, {true, false, false}, provider);
    dlg.CBoxCol->setCurrentText("协定税率");
    dlg.CBoxColSelect();
    // One entry proves that the provider was asked once, by property name and not by caption, and
    // that opening the dialog had not asked it already.
    EXPECT_EQ(asked, std::vector<std::string>{"XDSL"});
    // The dialog is not shown in this test, so isVisible would be false for all its children.
    // isHidden reports the explicit hide and works here.
    EXPECT_TRUE(dlg.EditValue->isHidden());
    EXPECT_FALSE(dlg.cbxEditValue->isHidden());
    EXPECT_FALSE(dlg.lblPercent->isHidden());
    EXPECT_FALSE(dlg.BtnOperater->isEnabled());
    EXPECT_EQ(dlg.EditValue->text(), "10");  // the stored value, not the caption
    dlg.cbxEditValue->setCurrentIndex(2);
    // The hidden edit remains the one place that holds the value, so picking entry 2 has to copy
    // "20" into it.
    dlg.cbxEditValueSelect();
    EXPECT_EQ(dlg.EditValue->text(), "20");
    // Another column hides the "%" again.
    dlg.CBoxCol->setCurrentText("收入额");
    dlg.CBoxColSelect();
    EXPECT_TRUE(dlg.lblPercent->isHidden());
    EXPECT_TRUE(dlg.cbxEditValue->isHidden());
}

TEST(BatchEditDialog, OkChecksThenHandsBackTheChoice) {
    auto env = g4test::FreshDialogEnv();
    auto grid = sampleGrid();
    // Focusing grid column 2 preselects "收入额", whose operator is free, so the test can go straight
    // to the menu.
    grid.FocusedColumn = 2;
    TFrm_EditCol dlg(grid, {}, {});
    dlg.OperatorMenu->actions()[4]->trigger();
    dlg.EditValue->setText("0.00");
    dlg.btnOkClick();
    EXPECT_EQ(env.ui->messages(), std::vector<std::string>{"除数不能为零，请重新输入！"});
    // The refused attempt leaves the dialog usable: the column and the text "0.00" are kept, and
    // the second attempt below changes just the operator and the scope.
    EXPECT_EQ(dlg.result(), 0);

    dlg.OperatorMenu->actions()[3]->trigger();  // multiplying by 0 is allowed
    dlg.rbAll->setChecked(true);
    dlg.btnOkClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const auto r = dlg.Result();
    EXPECT_EQ(r.Caption, "收入额");
    // The index refers to the grid, where "收入额" is 2, although it is entry 1 of the dialog's list.
    EXPECT_EQ(r.ColumnIndex, 2);
    // The value comes back as typed, "0.00", and is not shortened to "0".
    EXPECT_EQ(r.Value, "0.00");
    EXPECT_EQ(r.Operator, eoMultiply);
    EXPECT_EQ(r.Scope, esAll);
}

TEST(BatchEditDialog, ValueKeysKeepTwoPlacesAndRefuseOthers) {
    auto env = g4test::FreshDialogEnv();
    auto grid = sampleGrid();
    grid.FocusedColumn = 2;
    TFrm_EditCol dlg(grid, {}, {});
    // Here the dialog is really shown and the edit focused, because the filter under test works on
    // key events, which setText would bypass.
    dlg.show();
    dlg.EditValue->setFocus();
    dlg.EditValue->clear();
    // Traced key by key: "12" goes in, "a" is refused, ".3" goes in, "-" is refused, "4" fills the
    // second decimal and "5" would be a third, which leaves "12.34".
    QTest::keyClicks(dlg.EditValue, "12a.3-45");
    EXPECT_EQ(dlg.EditValue->text(), "12.34");
    // Before the point digits still go in.
    dlg.EditValue->setCursorPosition(0);
    QTest::keyClicks(dlg.EditValue, "9");
    EXPECT_EQ(dlg.EditValue->text(), "912.34");
    // Pasting is refused.
    dlg.EditValue->setCursorPosition(0);
    QTest::keyClick(dlg.EditValue, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dlg.EditValue->text(), "912.34");
    dlg.close();
}

TEST(BatchEditDialog, RunHandsBackTheChoiceOrNothing) {
    auto env = g4test::FreshDialogEnv();
    auto grid = sampleGrid();
    grid.FocusedColumn = 2;
    // Filled with stale values on purpose, to show that a cancelled run clears the caller's result
    // instead of leaving the old choice in it.
    TEditColResult result;
    result.Caption = "旧";
    result.ColumnIndex = 9;
    // Has to be arranged before the call below, which does not return until its modal dialog is
    // closed.
    g4test::WhenModal<TFrm_EditCol>([](TFrm_EditCol& d) { d.btnCancel->Click(); });
    EXPECT_FALSE(RunEditColDialog(grid, "批量修改", result, false, {}));
    EXPECT_EQ(result.Caption, "");
    EXPECT_EQ(result.ColumnIndex, 0);

    g4test::WhenModal<TFrm_EditCol>([](TFrm_EditCol& d) {
        d.EditValue->setText("100");
        d.btnOk->Click();
    });
    ASSERT_TRUE(RunEditColDialog(grid, "批量修改", result, false, {}));
    EXPECT_EQ(result.Caption, "收入额");
    EXPECT_EQ(result.Value, "100");
    // Neither operator nor scope was touched, so these are the defaults: plain assignment on the
    // current page.
    EXPECT_EQ(result.Operator, eoAssign);
    EXPECT_EQ(result.Scope, esCurrentPage);
}

TEST(BatchEditDialog, ReadsColumnsFocusAndSelectionOfTheCallersGrid) {
    auto env = g4test::FreshDialogEnv();
    QWidget panel;
    panel.resize(600, 300);
    grid::TVSTGridViewer viewer(&panel);
    grid::TVstUtils::InitVst(&viewer, false, false);
    // Copies four properties per column. Visible and Configured are set separately below, so that
    // the snapshot is seen to read them from the viewer.
    for (const auto& column : sampleGrid().Columns) {
        auto* c = viewer.Columns().Add();
        c->Caption = column.Caption;
        c->PropName = column.PropName;
        c->Fixed = column.Fixed;
        c->DisplayType = column.DisplayType;
    }
    viewer.Columns()[6]->Configured = true;
    // Hiding the date column separates two duties: the snapshot must still contain it, to keep the
    // positions aligned, while the dialog must not offer it.
    viewer.Columns()[5]->Visible = false;
    viewer.BuildGrid();
    std::vector<ComPtr<TItems>> rows(3, nullptr);
    for (auto& r : rows) {
        r = makeCom<TItems>();
        viewer.DataList().push_back(r.get());
    }
    viewer.RefreshData();
    panel.show();
    auto* tree = viewer.MainTree();
    // The focus gives the column, here 2, and the two selected rows below give the scope. Both are
    // set on the tree as a user's clicks would leave them.
    tree->SetFocusedNode(tree->Model()->TopNode(1), 2);
    tree->SetSelected(tree->Model()->TopNode(0), true);
    tree->SetSelected(tree->Model()->TopNode(1), true);

    const auto g = EditColGridOf(viewer);
    // An ASSERT, because the next lines index entries 5 and 6.
    ASSERT_EQ(g.Columns.size(), 7u);
    EXPECT_FALSE(g.Columns[5].Visible);
    EXPECT_TRUE(g.Columns[6].Configured);
    EXPECT_EQ(g.FocusedColumn, 2);
    EXPECT_EQ(g.SelectedRows, 2);

    g4test::WhenModal<TFrm_EditCol>([](TFrm_EditCol& d) {
        // "减除费用" is missing because the context is empty, and "入职日期" because its grid column is
        // hidden.
        EXPECT_EQ(comboTexts(d.CBoxCol), (QStringList{"－请选择－", "收入额", "份数"}));
        EXPECT_TRUE(d.rbSelected->isChecked());
        d.EditValue->setText("3.5");
        d.btnOk->Click();
    });
    TEditColResult result;
    ASSERT_TRUE(ShowEditColDialog(&viewer, "批量修改", result, false, {}));
    EXPECT_EQ(result.Caption, "收入额");
    EXPECT_EQ(result.ColumnIndex, 2);
    EXPECT_EQ(result.Value, "3.5");
    EXPECT_EQ(result.Scope, esSelected);
}

}  // namespace g4batch
