// Filling a month in bulk from the report fill view: the rows saved from an import (the last of
// a payee wins), zero-income wages, the question after the first load of an empty month, and the
// grid's cell editor.
#include <QApplication>
#include <QTest>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/payees.h"
#include "testing/support/checks.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/fill_editlink.h"
#include "wagetax/views/tests/fill_fixture.h"

namespace qwt::wagetax::views::test {
namespace fillimporttests {

using qwt::testsupport::money;

class FillImport : public FillTest {
protected:
    // A wage record of the month for a registered payee, not saved.
    ComPtr<IQWT_YKYJ_TaxItem> record(IQWT_YKYJ_TaxItemManager* manager, const std::string& nsrid, const char* sre) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        manager->NewTaxItem(r, "0101");
        ComPtr<INsrItem> payee;
        TestEnv::get().payees()->GetNsrItemByNsrid(nsrid, payee);
        r->SetNSRID(nsrid);
        r->SetNsrItem(payee.get());
        r->SetSRE(money(sre));
        return r;
    }
    std::string storedIncome(const std::string& nsrid) const {
        auto found = rows("SELECT SRE FROM QWT_YKYJ_GZXJB WHERE KJYWRID = 12 AND NSRID = '" + nsrid + "'");
        return found.size() == 1 ? found[0].at("SRE") : "<" + std::to_string(found.size()) + " rows>";
    }
};

TEST_F(FillImport, SavedImportRowsKeepTheLastRowOfEachPayeeInSheetOrder) {
    const std::string a = NewNsrid(), b = NewNsrid();
    addPayee(a, "王一", NewIdNumber());
    addPayee(b, "王二", NewIdNumber());
    ui().answer(false);  // the empty month's wizard question
    auto* view = open("0101");
    ASSERT_TRUE(view);
    ComPtr<IQWT_YKYJ_TaxItems> rowsIn;
    view->Manager()->NewTaxItems(rowsIn);
    for (auto r : {record(view->Manager(), a, "100.00"), record(view->Manager(), b, "200.00"),
                   record(view->Manager(), a, "300.00")})
        rowsIn->Add(r.get());

    const auto kept = FillDedupByKey(rowsIn.get());
    ASSERT_EQ(kept.size(), 2u);
    std::string first;
    kept[0]->GetNSRID(first);
    EXPECT_EQ(first, b);
    EXPECT_EQ(kept[1]->GetSRE(), money("300.00"));

    bool failed = true;
    view->DoSaveSuccData(rowsIn.get(), failed);
    EXPECT_FALSE(failed);
    EXPECT_EQ(rowsIn->GetCount(), 0) << "the saved rows leave the result view";
    EXPECT_EQ(countWages(), 2);
    EXPECT_EQ(money(storedIncome(a).c_str()), money("300.00"));
    EXPECT_EQ(view->lblRS->text().toStdString(), "2");
    EXPECT_EQ(rows("SELECT CZNR FROM RZB WHERE CZNR LIKE '%导入收入[所得(0101)]信息[2]条%'").size(), 1u);
}

TEST_F(FillImport, AnEmptyWageMonthAsksForTheWizardOnlyWhenPayeesAreRegistered) {
    // No payee: nothing asked.
    auto* view = open("0101");
    ASSERT_TRUE(view);
    for (const auto& op : ui().ops()) EXPECT_NE(op, "Confirm");
    delete view;

    addPayee(NewNsrid(), "赵一", NewIdNumber());
    ui().clear();
    ui().answer(false);
    view = open("0101");
    ASSERT_TRUE(view);
    std::string wageName;
    viewfw::GetSDXMCodeDict()->GetNameByCode("0101", wageName);
    EXPECT_TRUE(shown("您本月[2019年01月]还没有生成过" + wageName + "明细数据。\r\n需要使用自动导入" + wageName +
                      "数据向导吗？"));
    EXPECT_EQ(countWages(), 0);
}

TEST_F(FillImport, ZeroIncomeWagesAreMadeForPayeesWithoutARecordOnce) {
    ui().answer(false);  // the empty month's wizard question
    addPayee(NewNsrid(), "钱一", NewIdNumber());
    addPayee(NewNsrid(), "钱二", NewIdNumber());
    auto* view = open("0101");
    ASSERT_TRUE(view);
    ui().clear();
    EXPECT_TRUE(view->DoImportZeroIncome());
    EXPECT_EQ(countWages(), 2);
    EXPECT_TRUE(shown("系统已根据人员登记信息生成了[201901]月份的工资薪金数据，请检查！"));
    EXPECT_EQ(view->lblRS->text().toStdString(), "2");

    // Every payee has a record now.
    ui().clear();
    EXPECT_FALSE(view->DoImportZeroIncome());
    EXPECT_TRUE(shown("当前不存在可生成零工资的人员，请确认。"));
    EXPECT_EQ(countWages(), 2);
}

// ---- the cell editor ------------------------------------------------------------------------

class FillCellEditor : public FillImport {
protected:
    // The grid column of a property; -1 when the grid has none.
    static int columnOf(TFrm_YKYJView_ReportFill* view, const std::string& prop) {
        auto& columns = view->Grid()->Columns();
        for (int i = 0; i < columns.Count(); ++i)
            if (columns[i]->PropName == prop) return i;
        return -1;
    }
    static kit::TQWTEdit* editor(grid::TVSTTree* tree) {
        for (auto* e : tree->viewport()->findChildren<kit::TQWTEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    }
};

TEST_F(FillCellEditor, EnterAndTabSaveAndMoveOnAndARefusedValueKeepsTheEditor) {
    AddWage(NewNsrid(), "孙一", NewIdNumber(), "1000.00");
    AddWage(NewNsrid(), "孙二", NewIdNumber(), "2000.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    auto* tree = view->Grid()->MainTree();
    const int sre = columnOf(view, "SRE");
    ASSERT_GE(sre, 0);
    grid::TVSTNode* first = tree->Model()->TopNode(0);
    std::string nsrid;
    queryAs<IQWT_YKYJ_TaxItem>(first->Data())->GetNSRID(nsrid);

    struct Case {
        Qt::Key key;
        const char* text;
    };
    for (const Case& c : {Case{Qt::Key_Return, "8000"}, Case{Qt::Key_Tab, "9000"}}) {
        SCOPED_TRACE(c.text);
        tree->SetFocusedNode(first, sre);
        ASSERT_TRUE(tree->EditNode(first, sre));
        auto* edit = editor(tree);
        ASSERT_TRUE(edit);
        edit->setText(QString::fromUtf8(c.text));
        QTest::keyClick(edit, c.key);
        ASSERT_TRUE(WaitFor([&] { return tree->FocusedColumn() != sre; }));
        EXPECT_EQ(money(storedIncome(nsrid).c_str()), money(c.text));
        EXPECT_GT(tree->FocusedColumn(), sre) << "the next editable cell";
        tree->EndEdit();
    }
    EXPECT_EQ(view->lblSRZE->text().toStdString(), "11000.00");

    // A negative income fails the record's checks: the editor stays with the text typed and
    // says why.
    tree->SetFocusedNode(first, sre);
    ASSERT_TRUE(tree->EditNode(first, sre));
    auto* edit = editor(tree);
    ASSERT_TRUE(edit);
    ui().clear();
    edit->setText("-5");
    EXPECT_FALSE(tree->EndEdit());
    EXPECT_TRUE(tree->IsEditing());
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(edit->text().toStdString(), "-5");
    EXPECT_EQ(money(storedIncome(nsrid).c_str()), money("9000"));
    const std::string said = testing::PrintToString(ui().messages());
    EXPECT_NE(said.find("收入不能小于零，请检查。"), std::string::npos) << said;
    tree->CancelEditNode();

    // A text that is no amount: the record's refusal names its class and property, the clerk
    // reads the column's caption instead.
    ASSERT_TRUE(tree->EditNode(first, sre));
    edit = editor(tree);
    ASSERT_TRUE(edit);
    ui().clear();
    edit->setText("abc");
    EXPECT_FALSE(tree->EndEdit());
    EXPECT_TRUE(tree->IsEditing());
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"【本期收入】：[abc]不是正确的金额数据格式。"});
    EXPECT_EQ(money(storedIncome(nsrid).c_str()), money("9000"));
    tree->CancelEditNode();

    // The same text again ends the edit without a save.
    ASSERT_TRUE(tree->EditNode(first, sre));
    ui().clear();
    EXPECT_TRUE(tree->EndEdit());
    EXPECT_TRUE(ui().calls().empty());
}

}  // namespace fillimporttests
}  // namespace qwt::wagetax::views::test
