// The import-result view over two scripted grid managers: the tab it opens on, the counts and
// tab widths, the pager and its page-size edit, and the three actions with their outcomes.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QTest>

#include "kernel/bo/items.h"
#include "kernel/bo/businessobject.h"
#include "kernel/info/columns.h"
#include "kernel/info/descriptors.h"
#include "viewfw/grid/gridmanagers.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/importresultview.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/tests/dialogs/dialog_env.h"
#include "viewfw/tests/support/importrows.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace g4result {

// A grid manager that pages its list and counts what the view asks of it.
class Mgr : public ComObject<IBaseVSTMgr> {
public:
    // The list is filled before Init, and the page info is given that same list object, with 1000
    // as the page size. The page-size tests rely on this starting value.
    explicit Mgr(int rows) {
        fill(rows);
        pageInfo->Init(items.get(), nullptr, 1000);
    }
    // Empties and refills the same list object instead of replacing it, so the pointer given to
    // the page info and to the view stays valid. The recheck test depends on this when it changes
    // the counts in the middle of a run. The rows are empty TItems objects because only their
    // number matters here.
    void fill(int rows) {
        items->Clear();
        for (int i = 0; i < rows; ++i) items->Add(makeCom<TItems>().get());
    }
    ComPtr<TItems> items = makeCom<TItems>();
    ComPtr<TPageInfo> pageInfo = makeCom<TPageInfo>();
    int attached = 0, refreshed = 0;
    void Attach(grid::TVSTGridViewer*) override { ++attached; }
    void RefreshPage() override { ++refreshed; }
    void SetItems(IItems*) override {}
    void SetColumnInfos(IColumnInfos*) override {}
    void GetPageInfo(ComPtr<IPageInfo>& out) override { out = pageInfo; }
    // With no columns to hand out, this manager can only prove counts, tabs and paging. Cell texts
    // are covered by the test over real managers at the end.
    void GetColumnInfos(ComPtr<IColumnInfos>& out) override { out = nullptr; }
    void GetItems(ComPtr<IItems>& out) override { out = items; }
};

// env comes first so that the dialog environment exists before any widget is built and is the last
// member to be destroyed.
struct Fixture {
    g4test::DialogEnv env = g4test::FreshDialogEnv();
    QWidget owner;
    std::string param = "P=1;";
    TExcelColumnMapping mappings;
    ComPtr<Mgr> right, wrong;
    TfrmShowExcelContent* view = nullptr;  // a child of owner
    std::vector<std::string> calls;

    // The owner is shown before the view is created, because a child widget counts as visible only
    // while its parents are. Without that, the later isVisible() checks after a close would pass
    // for the wrong reason.
    Fixture(int rightRows, int wrongRows, TImportResultActions actions = {}) {
        right = makeCom<Mgr>(rightRows);
        wrong = makeCom<Mgr>(wrongRows);
        owner.resize(900, 600);
        owner.show();
        view = ShowImportExcelResult(&owner, "/tmp/导入.xlsx", right.get(), wrong.get(), &mappings, param,
                                     std::move(actions));
    }
    // isVisibleTo asks whether the widget would show if the view itself were shown, so the result
    // reflects the view's own choice of tab and buttons and not the state of the owner window.
    bool visible(QWidget* w) const { return w->isVisibleTo(view); }
};

TEST(ImportResultView, OpensOnTheFailuresWhenThereAreAny) {
    Fixture f(3, 12);
    EXPECT_EQ(f.right->attached, 1);
    EXPECT_EQ(f.wrong->attached, 1);
    EXPECT_TRUE(f.view->ShowingFailures);
    EXPECT_EQ(f.view->lblCounts->text(), "共读取【15】条信息,其中【3】信息正确,【12】条信息有误。");
    EXPECT_EQ(f.view->lblFailCount->text(), "(12)");
    EXPECT_EQ(f.view->lblSuccCount->text(), "(3)");
    // 8 pixels per digit of the count.
    EXPECT_EQ(f.view->pnlFail1->width(), 104 + 16);
    // On the base width of 104, the two digits of "12" give 120 and the single digit of "3" gives
    // 112.
    EXPECT_EQ(f.view->pnlSucc1->width(), 104 + 8);
    EXPECT_TRUE(f.visible(f.view->pnlFailGrid));
    EXPECT_FALSE(f.visible(f.view->pnlSuccGrid));
    EXPECT_TRUE(f.visible(f.view->btnExportExcel));
    EXPECT_TRUE(f.visible(f.view->btnReLoad));
    EXPECT_FALSE(f.visible(f.view->btnSaveData));
    EXPECT_TRUE(f.visible(f.view->lineFail));
    EXPECT_FALSE(f.visible(f.view->lineSucc));
    EXPECT_EQ(f.view->lblPage->text(), "1/1");
    EXPECT_EQ(f.view->lblRecordCount->text(), "共12条记录");
    EXPECT_EQ(f.view->edtPageNum->text(), "1000");
    // A lower bound only: the view may refresh more than once while opening, but the shown grid
    // must have been loaded.
    EXPECT_GE(f.wrong->refreshed, 1);

    // The other tab: the success grid and "提交数据".
    f.view->pnlSucc1Click();
    EXPECT_FALSE(f.view->ShowingFailures);
    EXPECT_TRUE(f.visible(f.view->pnlSuccGrid));
    EXPECT_FALSE(f.visible(f.view->pnlFailGrid));
    EXPECT_TRUE(f.visible(f.view->btnSaveData));
    EXPECT_FALSE(f.visible(f.view->btnExportExcel));
    EXPECT_TRUE(f.visible(f.view->pnlFail1));  // faulty rows remain
    // The pager labels are shared by both tabs and follow the shown side, so the count goes from
    // 12 to 3 with the click.
    EXPECT_EQ(f.view->lblRecordCount->text(), "共3条记录");
}

TEST(ImportResultView, TabsHideWhenTheirSideIsEmpty) {
    {
        // Each fixture lives in its own block, so the first environment and view are gone before
        // the second ones are set up.
        Fixture f(5, 0);
        EXPECT_FALSE(f.view->ShowingFailures);
        EXPECT_FALSE(f.visible(f.view->pnlFail1));
        EXPECT_TRUE(f.visible(f.view->pnlSucc1));
    }
    {
        Fixture f(0, 4);
        EXPECT_TRUE(f.view->ShowingFailures);
        EXPECT_FALSE(f.visible(f.view->pnlSucc1));
    }
}

TEST(ImportResultView, PagerMovesAndThePageSizeEditKeepsOnlySizesInForce) {
    // 2500 rows at 1000 a page need three pages, the last holding 500.
    Fixture f(0, 2500);
    EXPECT_EQ(f.view->lblPage->text(), "1/3");
    f.view->btnPageNextClick();
    f.view->btnPageNextClick();
    EXPECT_EQ(f.view->lblPage->text(), "3/3");
    // A further click on the last page must leave the pager where it is.
    f.view->btnPageNextClick();
    EXPECT_EQ(f.view->lblPage->text(), "3/3");
    // Going back to page 2 also sets the starting point for the table of cases below.
    f.view->btnPagePreClick();
    EXPECT_EQ(f.view->lblPage->text(), "2/3");

    // Typing past 10000 warns and resets the text.
    f.view->edtPageNum->setText("20000");
    f.view->edtPageNumChange();
    EXPECT_EQ(f.env.ui->messages(), std::vector<std::string>{"每页最多显示10000条！"});
    EXPECT_EQ(f.view->edtPageNum->text(), "1000");

    struct Case {
        const char* typed;
        int size;
        const char* page;
    };
    // The cases share one view, so their order matters: each starts from the page and size the
    // previous one left. From page 2, size 500 gives 5 pages and stays at 2/5; 2000 gives 2 pages
    // and 2/2; 3000 leaves one page, so the index drops to 1. The empty text then returns to 1000
    // and not to the 3000 just in force, which gives three pages again with the index still at 1.
    const Case cases[] = {
        {"500", 500, "2/5"},   // the page index stays
        {"2000", 2000, "2/2"},
        {"3000", 3000, "1/1"},  // within the page count
        {"", 1000, "1/3"},
        {"abc", 1000, "1/3"},
        {"0", 1000, "1/3"},
        {"-5", 1000, "1/3"},
    };
    for (const auto& c : cases) {
        f.view->edtPageNum->setText(c.typed);
        f.view->edtPageNumExit();
        // Both managers must take the new size, although only the failures are on show, so that
        // the two tabs page alike.
        EXPECT_EQ(f.wrong->pageInfo->GetPageSize(), c.size) << c.typed;
        EXPECT_EQ(f.right->pageInfo->GetPageSize(), c.size) << c.typed;
        EXPECT_EQ(f.view->lblPage->text().toStdString(), c.page) << c.typed;
        // The edit shows the size in force, never the invalid text.
        EXPECT_EQ(f.view->edtPageNum->text().toStdString(), std::to_string(c.size)) << c.typed;
    }
}

TEST(ImportResultView, StoringTheCorrectRowsEndsOnTheFinishPanel) {
    int saves = 0;
    bool failNext = true;
    TImportResultActions actions;
    // The store reports its outcome through the failed reference, and the view decides from it
    // whether to move on to the finish panel.
    actions.OnSaveData = [&](IItems* items, bool& failed) {
        ++saves;
        EXPECT_EQ(items->GetCount(), 3);
        failed = failNext;
    };
    // The fixture takes a copy of the actions, but the lambda captured saves and failNext by
    // reference, so changing failNext later still steers the copy.
    Fixture f(3, 0, actions);
    // With no faulty rows the view has opened on the success tab, the one that offers btnSaveData,
    // so no tab click is needed first.
    f.view->btnSaveData->Click();
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(f.view->Finished);  // a failed store changes nothing
    failNext = false;
    f.view->btnSaveData->Click();
    EXPECT_TRUE(f.view->Finished);
    EXPECT_TRUE(f.visible(f.view->pnlEnd));
    EXPECT_FALSE(f.visible(f.view->pnlGridArea));
    // Without faulty rows "完成" closes the view.
    f.view->btnFinish->Click();
    EXPECT_FALSE(f.view->isVisible());
}

TEST(ImportResultView, FinishReturnsToTheFailuresWhenSomeRemain) {
    TImportResultActions actions;
    actions.OnSaveData = [](IItems*, bool& failed) { failed = false; };
    Fixture f(2, 1, actions);
    // One faulty row makes the view open on the failures, so the test must change tabs to reach
    // the save button.
    f.view->pnlSucc1Click();
    f.view->btnSaveData->Click();
    ASSERT_TRUE(f.view->Finished);
    // Finishing here undoes the finish state and leads to the failures tab, not back to the
    // success tab from which the rows were stored.
    f.view->btnFinish->Click();
    EXPECT_TRUE(f.view->isVisible());
    EXPECT_FALSE(f.view->Finished);
    EXPECT_TRUE(f.view->ShowingFailures);
    EXPECT_TRUE(f.visible(f.view->pnlGridArea));
    EXPECT_FALSE(f.visible(f.view->pnlEnd));
    EXPECT_TRUE(f.visible(f.view->pnlFailGrid));
}

TEST(ImportResultView, RecheckHandsTheCallerItsFileMappingsAndText) {
    // The lambda has to exist before the fixture it refers to, so it goes through this pointer. It
    // is set right after construction and before any click, as OnReload would otherwise
    // dereference null.
    Fixture* fp = nullptr;
    bool failNext = false;
    TImportResultActions actions;
    actions.OnReload = [&](const std::string& file, IItems* right, IItems* wrong, TExcelColumnMapping* mappings,
                           std::string& param, bool& failed) {
        EXPECT_EQ(file, "/tmp/导入.xlsx");
        EXPECT_EQ(mappings, &fp->mappings);
        // The caller's text, as the caller left it the time before.
        EXPECT_EQ(param, failNext ? "P=1;" : "P=2;");
        param = "P=2;";
        failed = failNext;
        // Returning before the lists are touched keeps the counts at 1 and 2, so the view has
        // nothing new to show after the failed recheck.
        if (failed) return;
        // The corrected file: everything right now.
        EXPECT_EQ(right, fp->right->items.get());
        EXPECT_EQ(wrong, fp->wrong->items.get());
        // The lists the view already holds are changed in place to 7 and 0 rows. The view must
        // count them again, leave the now empty failures side and hide its tab.
        fp->right->fill(7);
        fp->wrong->fill(0);
    };
    actions.OnExportErrors = [&](IItems* wrong, IColumnInfos*, bool&) { EXPECT_EQ(wrong->GetCount(), 2); };
    Fixture f(1, 2, actions);
    fp = &f;
    f.view->btnExportExcel->Click();
    failNext = true;
    f.view->btnReLoad->Click();
    EXPECT_TRUE(f.view->ShowingFailures);  // unchanged after a failure
    // The text is passed by reference, so the caller's change reaches f.param even when the
    // recheck fails.
    EXPECT_EQ(f.param, "P=2;");
    failNext = false;
    f.view->btnReLoad->Click();
    EXPECT_FALSE(f.view->ShowingFailures);
    EXPECT_EQ(f.view->lblCounts->text(), "共读取【7】条信息,其中【7】信息正确,【0】条信息有误。");
    EXPECT_FALSE(f.visible(f.view->pnlFail1));
    EXPECT_EQ(f.view->lblRecordCount->text(), "共7条记录");
}

TEST(ImportResultView, CancelClosesTheView) {
    Fixture f(1, 1);
    f.view->btnCancel->Click();
    EXPECT_FALSE(f.view->isVisible());
}

// Builds a real import manager over count generated rows named 人1, 人2 and so on. Faulty rows each
// carry one error on SRE; correct rows carry an empty error text.
ComPtr<IBaseVSTMgr> managerOver(int count, bool faulty) {
    auto list = makeCom<testrows::TestImportRows>();
    for (int i = 0; i < count; ++i) {
        const std::string name = "人" + std::to_string(i + 1);
        const std::string errors = faulty ? R"([{"PropName":"SRE","ErrorMsg":"收入额有误","RowId":1}])" : "";
        // The name is spliced between two raw strings, so the first row reads
        // [{"ColId":0,"Value":"人1"},{"ColId":1,"Value":"12.50"}].
        const std::string cells = R"([{"ColId":0,"Value":")" + name + R"("},{"ColId":1,"Value":"12.50"}])";
        list->AddRow(errors, cells);
    }
    auto columns = makeCom<TColumnInfos>();
    // The order matters: ColId 0 lands under XM and ColId 1 under SRE, which the grid shows as
    // columns 1 and 2, after the row number in column 0.
    for (const char* p : {"XM", "SRE"}) {
        auto c = makeCom<TColumnInfo>();
        c->SetPropName(p);
        c->SetCaption(p);
        columns->Add(c.get());
    }
    return CreateImportVSTMgr<testrows::ITestImportRows, testrows::ITestImportRow>(TaxImportKind("TTestImportVSTMgr", false),
                                                                           list.get(), columns.get());
}

std::string cellOf(grid::TVSTGridViewer* g, int row, int column) {
    auto* model = g->MainTree()->model();
    return model->data(model->index(row, column)).toString().toStdString();
}

TEST(ImportResultView, RealManagersShowTheSheetCellsPageByPage) {
    auto env = g4test::FreshDialogEnv();
    QWidget owner;
    owner.resize(900, 600);
    owner.show();
    std::string param;
    auto right = managerOver(3, false), wrong = managerOver(1200, true);
    ASSERT_TRUE(right && wrong);
    auto* view = ShowImportExcelResult(&owner, "f.xlsx", right.get(), wrong.get(), nullptr, param, {});
    // Attached before the first page change, so that the tester also watches the model while its
    // row count drops from 1000 to 200. In Warning mode it logs inconsistencies and does not fail
    // the test.
    QAbstractItemModelTester tester(view->FailViewer->MainTree()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(view->lblCounts->text(), "共读取【1203】条信息,其中【3】信息正确,【1200】条信息有误。");
    auto* failModel = view->FailViewer->MainTree()->model();
    ASSERT_EQ(failModel->rowCount(), 1000);
    EXPECT_EQ(cellOf(view->FailViewer, 0, 0), "1");
    EXPECT_EQ(cellOf(view->FailViewer, 0, 1), "人1");
    EXPECT_EQ(cellOf(view->FailViewer, 0, 2), "  12.50");  // room for the error icon
    view->btnPageNextClick();
    EXPECT_EQ(view->lblPage->text(), "2/2");
    ASSERT_EQ(failModel->rowCount(), 200);
    EXPECT_EQ(cellOf(view->FailViewer, 0, 0), "1");  // numbering restarts on every page
    // Page 1 holds 人1 to 人1000, so the second page opens with the 1001st row.
    EXPECT_EQ(cellOf(view->FailViewer, 0, 1), "人1001");

    view->pnlSucc1Click();
    auto* rightModel = view->SuccessViewer->MainTree()->model();
    ASSERT_EQ(rightModel->rowCount(), 3);
    EXPECT_EQ(cellOf(view->SuccessViewer, 2, 1), "人3");
    // The same amount as on the faulty side, but without the two leading spaces, since a correct
    // row has no icon to make room for.
    EXPECT_EQ(cellOf(view->SuccessViewer, 2, 2), "12.50");
}

}  // namespace g4result
