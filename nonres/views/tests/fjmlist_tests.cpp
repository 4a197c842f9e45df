// The non-resident list views through their widgets, on the non-resident core: a month's records
// load, page, sort, delete, import a workbook and export; the error list; the import mode dialog;
// the detail editor; a close during the load.
#include <QApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <optional>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/db.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/nonresitems.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/tests/support/tempfolder.h"

#include "kernel/rtl/format.h"
#include "nonres/views/fjmeditbase.h"
#include "nonres/views/fjmerrorlist.h"
#include "nonres/views/fjmlists.h"
#include "nonres/views/nraccess.h"
#include "nonres/views/sredetails.h"
#include "nonres/views/viewentry.h"
#include "testing/views/familytests.h"
#include "testing/views/viewsfixture.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/importconfig.h"
#include "viewfw/dialogs/importexcelrole.h"
#include "viewfw/dialogs/importresultview.h"
#include "viewfw/dialogs/taxitemerrors.h"
#include "viewfw/grid/vstframe.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::nonres::views {
namespace fjmlisttests {

using testsupport::TestEnv;
using testsupport::ViewsTest;
using testsupport::WhenModal;

// Builds a bare menu record around a key, with the first field left empty and both flags set, so
// that a case can hand a menu choice straight to DoExport or pc_ImportPopSelect without opening a
// popup.
kit::TPopRec Entry(const char* key) { return {QString(), QString::fromUtf8(key), true, true}; }

// Shared ground of the cases. Records must exist before the list is opened, because the view shows
// what its first load finds; a case therefore calls Init on the manager, then AddForeigner and
// AddLabour, and then open. The managers outlive a case, so SetUp has to bring their state back as
// well as the tables.
class FJMList : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // A fatal assertion in the base SetUp merely returns from that function, so its failure
        // has to be asked for here before the environment is used.
        if (HasFatalFailure()) return;
        // The static keeps the result for the whole process: the module is loaded once, and if
        // that load fails every later case stops at the assertion below too.
        static const bool loaded = GetServiceFactory()->LoadModule(TestEnv::get().programFolder() + "nonrescore.so");
        ASSERT_TRUE(loaded) << "nonrescore.so";
        ASSERT_TRUE(testsupport::OfferExcelClass()) << "the spreadsheet class";
        ComPtr<IDBCommand> cmd;
        TestEnv::get().db()->NewCommand(0, cmd);
        for (const char* sql : {"DELETE FROM QWT_FJM_LDSDB", "DELETE FROM QWT_FJM_FLDSDB", "DELETE FROM QWT_FJM_SBCB",
                                "DELETE FROM QWT_FJM_SBZB"})
            if (cmd) cmd->ExecSQL(sql);
        // The reset comes after the deletes, so that whatever is read again afterwards comes from
        // the emptied tables.
        if (auto category = GetFJMCategoryManager()) category->ReSet();
        SetFJMEditRunner({});
        // The managers are the process's: a view opened by an earlier case leaves its own month in
        // the labour manager's query; these cases load the month their records are made in.
        if (auto manager = labour()) {
            ComPtr<IQWT_FJM_TaxQueryCondition> condition;
            manager->GetQueryCondition(condition);
            if (condition) {
                // Both fields get the same month, so the query covers that month alone.
                condition->SetSDYF_Q(TestEnv::Month);
                condition->SetSDYF_Z(TestEnv::Month);
            }
        }
    }
    void TearDown() override {
        // The runners set by the cases capture local variables of the test body by reference.
        // Those are gone by now, so the runner is dropped before the base class takes the views
        // down.
        SetFJMEditRunner({});
        ViewsTest::TearDown();
    }

    // A foreign payee (passport) of the staff register, not an employee; none when not stored.
    ComPtr<INsrItem> AddForeigner(const std::string& name, std::int32_t employment = 40) {
        // Returns an empty pointer on failure and records the reason with ADD_FAILURE, which does
        // not stop the test; the callers therefore assert the result before they use it.
        auto payees = TestEnv::get().payees();
        if (!payees) return {};
        if (!payees->IsInitialized()) payees->Init("", 0);
        // One fresh id feeds the other identifiers as well ("G" and "P" are put before it), so
        // payees made in the same case do not collide.
        const std::string nsrid = NewNsrid();
        ComPtr<INsrItem> payee =
            qwt::testsupport::NewPayee(nsrid, name, "G" + nsrid, "208", "P" + nsrid);
        payee->SetKJYWRID(TestEnv::AgentId);
        // The value decides which payee a case gets: the default 40 serves the labour cases, while
        // the wage wizard case passes 10 to have its question asked.
        payee->SetRZSGLX(employment);
        payee->SetGJ("840");
        payee->SetSBZT(2);
        payee->SetRZZT(1);
        // Zero means stored. For anything else the manager's error text is fetched and put into
        // the failure, as the code alone would not tell why.
        if (payees->SaveNsrItem(payee.get()) != 0) {
            ComPtr<IErrorInfo> e;
            payees->GetErrorInfo(e);
            std::string text;
            if (e) e->GetErrorMsg(text);
            ADD_FAILURE() << "payee not saved: " << text;
            return {};
        }
        return payee;
    }

    // Gives the manager whose query condition SetUp pointed at the test month; the records the
    // cases add and the list they open both depend on that month.
    ComPtr<IQWT_FJM_TaxItemManager> labour() { return GetFJMTaxItemManager(FJMItemKind::LWBC); }

    // A labour record of the month for the payee, saved through the manager.
    void AddLabour(IQWT_FJM_TaxItemManager* manager, INsrItem* payee, const char* sre) {
        // The order matters: the payee is attached first, the basic data are then filled from it,
        // the income is set as text through its property name, and the tax is calculated last, so
        // that the stored figures belong to that income.
        ComPtr<IQWT_FJM_TaxItem> r;
        ASSERT_EQ(manager->NewTaxItem(r, ""), 0);
        std::string nsrid;
        payee->GetNSRID(nsrid);
        r->SetNsr(payee);
        r->SetNSRID(nsrid);
        manager->UpdateTaxItemBasicData(r.get(), nullptr, false);
        manager->SetTextByPropName(r.get(), "SRE", sre);
        r->CalcTax("");
        std::string options = "SAVETYPE=INSERT;";
        ComPtr<IErrorInfo> e;
        const auto result = manager->SaveObject(r.get(), options);
        // The error is collected before the assertion, so that a refused save shows its reason.
        manager->GetErrorInfo(e);
        std::string text;
        if (e) e->GetErrorMsg(text);
        // Being fatal, this leaves the helper but not the calling test, which runs on without the
        // record and then fails at its own expectations too.
        ASSERT_EQ(result, 0) << text;
    }

    // Opens the list by its code and waits up to 2.5 seconds for the timer-driven first load. A
    // load that takes longer is a non-fatal failure and the view is still returned; null means
    // that no view came, which the callers assert.
    TfrmFJMListBase* open(const char* code, const std::string& params = "Handle=0") {
        auto* view = openEmbedded<TfrmFJMListBase>(&ViewCenter, code, params);
        if (view) EXPECT_TRUE(WaitFor([view] { return view->Loaded(); }, 2500)) << "first load";
        return view;
    }

    static std::string Text(QLabel* l) { return l->text().toStdString(); }
};

TEST_F(FJMList, AMonthLoadsPagesSortsAndDeletes) {
    auto manager = labour();
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->Init(), 0);
    // The names are stored out of alphabetical order, so that the later sort has something to
    // change. Three records of 1000.00 give the total 3000.00.
    for (const char* name : {"CHARLIE", "ALICE", "BOB"}) {
        auto payee = AddForeigner(name);
        ASSERT_TRUE(payee);
        AddLabour(manager.get(), payee.get(), "1000.00");
    }
    auto* view = open("09-02-05-00");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Grid()->DataList().size(), 3u);
    EXPECT_EQ(Text(view->lblRS), "3");
    EXPECT_EQ(Text(view->lblSRZE), "3000.00");
    EXPECT_EQ(Text(view->lblBBInfo), view->Caption() + "  ") << "labour's caption keeps two spaces";
    EXPECT_TRUE(view->pc_Export->isEnabled());

    // Two a page: the pager shows page 1 of 2, the next page holds the third record.
    view->edtPageNum->setText("2");
    // Setting the text from code does not move the focus, so the exit handler that applies the
    // page size is called directly. With 3 records at 2 a page there are 2 pages, holding 2 and 1
    // records.
    view->edtPageNumExit();
    EXPECT_EQ(Text(view->lblPageInfo), "1/2");
    EXPECT_EQ(Text(view->lblPageRecCount), "共3条记录");
    EXPECT_EQ(view->Grid()->DataList().size(), 2u);
    QTest::mouseClick(view->btnPageNext, Qt::LeftButton, {}, view->btnPageNext->rect().center());
    EXPECT_EQ(Text(view->lblPageInfo), "2/2");
    EXPECT_EQ(view->Grid()->DataList().size(), 1u);
    // The same size again does not reload: the page stays.
    view->edtPageNum->setText("2");
    view->edtPageNumExit();
    EXPECT_EQ(Text(view->lblPageInfo), "2/2");
    // Ten a page brings all three records back onto one page, which the sort and delete checks
    // below need, since DataList holds the current page.
    view->edtPageNum->setText("10");
    view->edtPageNumExit();
    EXPECT_EQ(Text(view->lblPageInfo), "1/1");

    // A click on the name column's header sorts all records by name.
    grid::TVSTColumn* nameColumn = nullptr;
    // The column is looked up by its property name, so the test does not depend on the column
    // order.
    for (int i = 0; i < view->Grid()->Columns().Count(); ++i)
        if (view->Grid()->Columns()[i]->PropName == "XM") nameColumn = view->Grid()->Columns()[i];
    ASSERT_TRUE(nameColumn);
    view->VSTSortEvent(nameColumn, true);
    // Reads the name from the record behind the row and not from the painted cell, so it checks
    // the order of the data itself.
    auto nameAt = [view](int i) {
        auto r = queryAs<IQWT_FJM_TaxItem>(view->Grid()->DataList().at(i));
        std::string xm;
        r->GetXM(xm);
        return xm;
    };
    EXPECT_EQ(nameAt(0), "ALICE");
    EXPECT_EQ(nameAt(2), "CHARLIE");

    // Deleting two rows asks with the count, one row with the name.
    auto* tree = view->Grid()->MainTree();
    tree->ClearSelection();
    tree->SetSelected(tree->Model()->TopNode(0), true);
    tree->SetSelected(tree->Model()->TopNode(1), true);
    // The answer is scripted before the call, because DoDelete asks while it runs. With "no" all
    // three records must stay.
    ui().answer(false);
    view->DoDelete();
    EXPECT_EQ(ui().messages().back(), "确认要删除这[2]条信息？");
    EXPECT_EQ(view->Grid()->DataList().size(), 3u);
    tree->ClearSelection();
    // After the sort the top row is ALICE, which is why the question is expected to carry that
    // name.
    tree->SetSelected(tree->Model()->TopNode(0), true);
    ui().answer(true);
    view->DoDelete();
    bool askedByName = false;
    // All messages are searched and not just the last, so that a further message after the
    // deletion does not hide the question.
    for (const auto& m : ui().messages()) askedByName |= m == "确认要删除[ALICE]这条信息？";
    EXPECT_TRUE(askedByName);
    // Three records less the deleted one leave two, both in the grid and in the count label.
    EXPECT_EQ(view->Grid()->DataList().size(), 2u);
    EXPECT_EQ(Text(view->lblRS), "2");
    EXPECT_TRUE(view->DataChanged);
}

TEST_F(FJMList, AnEmptyMonthDisablesTheRecordEntriesButNotTheColumnSet) {
    auto* view = open("09-02-06-00");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Grid()->DataList().empty());
    EXPECT_FALSE(view->pc_Export->isEnabled());
    // These entries need at least one record to work on. The column setup does not, and is checked
    // separately below.
    for (const char* key : {"M_Del", "M_EditCol", "M_MonthDelete", "M_ExportCurPage", "M_ExportAll"})
        EXPECT_FALSE(view->MenuEntry(key)->rec.Enabled) << key;
    EXPECT_TRUE(view->MenuEntry("M_DefCol")->rec.Enabled);
    EXPECT_FALSE(view->MenuEntry("M_Modify")->rec.Visible);
}

TEST_F(FJMList, AddAndModifyRunTheTypesEditDialogInTheirModes) {
    auto manager = labour();
    ASSERT_EQ(manager->Init(), 0);
    auto payee = AddForeigner("DAVE");
    ASSERT_TRUE(payee);
    AddLabour(manager.get(), payee.get(), "800.00");
    std::vector<std::string> runs;
    // The runner stands in for the real dialog and writes down each request as type/mode/name.
    // Returning false reports that nothing was changed.
    SetFJMEditRunner([&runs](const FJMEditRequest& r) {
        std::string xm;
        // An add request may come without a record, so the name stays empty then, as in the
        // expected "LWBC/0/".
        if (r.record) r.record->GetXM(xm);
        runs.push_back(r.type + "/" + std::to_string(r.mode) + "/" + xm);
        return false;
    });
    auto* view = open("09-02-05-00");
    ASSERT_TRUE(view);
    QTest::mouseClick(view->btn_Add, Qt::LeftButton, {}, view->btn_Add->rect().center());
    auto* tree = view->Grid()->MainTree();
    tree->SetSelected(tree->Model()->TopNode(0), true);
    // The double click acts on the selected row, so the row has to be selected first. It must ask
    // for mode 1 with DAVE's record, where the add button asked for mode 0.
    view->GridDblClick();
    EXPECT_EQ(runs, (std::vector<std::string>{"LWBC/0/", "LWBC/1/DAVE"}));
}

TEST_F(FJMList, ExportWritesTheChosenWorkbook) {
    auto manager = labour();
    ASSERT_EQ(manager->Init(), 0);
    auto payee = AddForeigner("ERIN");
    ASSERT_TRUE(payee);
    AddLabour(manager.get(), payee.get(), "500.00");
    auto* view = open("09-02-05-00");
    ASSERT_TRUE(view);
    const qwt::test::TempFolder tmp("qwt_fjm_export_");
    const auto file = tmp / "fjm_export.xls";
    // The scripted name ends in .xls, and the file looked for is that name with an "x" added:
    // fjm_export.xls becomes fjm_export.xlsx.
    ui().answerFile(file.string());
    view->DoExport(Entry("M_ExportAll"));
    EXPECT_TRUE(std::filesystem::exists(file.string() + "x")) << "the workbook takes the current suffix";
}

TEST_F(FJMList, AnExportedMonthImportsBackThroughTheMappingAndTheResultView) {
    auto manager = labour();
    ASSERT_EQ(manager->Init(), 0);
    auto payee = AddForeigner("HENRY");
    ASSERT_TRUE(payee);
    AddLabour(manager.get(), payee.get(), "500.00");
    auto* view = open("09-02-05-00");
    ASSERT_TRUE(view);
    const qwt::test::TempFolder tmp("qwt_fjm_roundtrip_");
    const auto file = tmp / "fjm_roundtrip.xlsx";
    ui().answerFile(file.string());
    view->DoExport(Entry("M_ExportAll"));
    ASSERT_TRUE(std::filesystem::exists(file));

    // The month is emptied between export and import, so the record found at the end can have come
    // from the workbook alone.
    ui().answer(true);
    view->DoMonthDelete();
    ASSERT_TRUE(view->Grid()->DataList().empty());
    EXPECT_EQ(Text(view->lblSRZE), "0.00");

    // The mapping dialog (when the sheet is not the template itself) goes on with its match.
    QTimer::singleShot(0, qApp, [] {
        // Queued before the import starts, because a modal dialog holds up pc_ImportPopSelect
        // until it is closed; the zero timer then fires inside the dialog's own event loop. When
        // no mapping dialog is shown, the loop finds nothing to press.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<viewfw::TfrmImportExcelRole*>(w); d && d->isVisible()) d->btnNextClick();
    });
    ui().answerFile(file.string());
    view->pc_ImportPopSelect(Entry("M_ImportFile"));
    // Null means that the import stopped before its result; the last message is then printed as
    // the likely reason.
    auto* result = view->ImportResultWindow();
    ASSERT_TRUE(result) << (ui().messages().empty() ? std::string() : ui().messages().back());
    // The imported record reaches the list when the result panel saves it: one row again, with the
    // 500.00 that was exported.
    result->btnSaveDataClick();
    EXPECT_EQ(view->Grid()->DataList().size(), 1u);
    EXPECT_EQ(Text(view->lblSRZE), "500.00");
}

// The result panel frees itself when cancelled: the list must not free it again on the next
// import (the same fault ended the program from the wage fill view).
TEST_F(FJMList, TheResultPanelCancelledOpensAgainOnTheNextImport) {
    auto manager = labour();
    ASSERT_EQ(manager->Init(), 0);
    auto payee = AddForeigner("IVAN");
    ASSERT_TRUE(payee);
    AddLabour(manager.get(), payee.get(), "700.00");
    auto* view = open("09-02-05-00");
    ASSERT_TRUE(view);
    const qwt::test::TempFolder tmp("qwt_fjm_reimport_");
    const auto file = tmp / "fjm_reimport.xlsx";
    ui().answerFile(file.string());
    view->DoExport(Entry("M_ExportAll"));
    ASSERT_TRUE(std::filesystem::exists(file));

    // The first round leaves a cancelled panel behind and the second opens another after it, which
    // is where a pointer kept to the old panel would show.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        testsupport::GoOnWithTheColumnMatch();
        // Cleared in each round, so that the message printed on a failure belongs to this import
        // and not to the one before.
        ui().clear();
        ui().answerFile(file.string());
        view->pc_ImportPopSelect(Entry("M_ImportFile"));
        ASSERT_TRUE(view->ImportResultWindow()) << (ui().messages().empty() ? std::string() : ui().messages().back());
        ASSERT_TRUE(testsupport::CancelImportResult(view->ImportResultWindow())) << "the panel frees itself";
        EXPECT_FALSE(view->ImportResultWindow()) << "the list no longer points at the freed panel";
        // Delivers events still queued from the cancelled panel before the next round begins.
        QCoreApplication::sendPostedEvents();
    }
}

TEST_F(FJMList, ImportOfTheWagesOffersCopyOnlyWithLastMonthsRecords) {
    auto* view = open("09-02-01-00");
    ASSERT_TRUE(view);
    // Set inside the dialog callback and checked afterwards: if the dialog never came up, the
    // expectations in the callback would be skipped without a word.
    bool seen = false;
    WhenModal<viewfw::TFrm_ImportConfig>([&seen](viewfw::TFrm_ImportConfig& d) {
        seen = true;
        // isVisibleTo asks whether the control would show within the dialog, so the answer does
        // not depend on whether the dialog itself is on screen.
        EXPECT_FALSE(d.RBtn0GZ->isVisibleTo(&d)) << "no zero-wage choice";
        EXPECT_FALSE(d.RBtnLSYF->isEnabled()) << "no records last month";
        EXPECT_TRUE(d.lblNoPreMonth->isVisibleTo(&d));
        EXPECT_TRUE(d.RBtnImport->isChecked());
        QTest::mouseClick(d.btnBtnClose, Qt::LeftButton, {}, d.btnBtnClose->rect().center());
    });
    // Closing the dialog without a choice makes DoImport return false.
    EXPECT_FALSE(view->DoImport());
    EXPECT_TRUE(seen);

    // A wage record of the month before: the copy is offered, without the tip.
    std::string previous, code;
    // The month is reckoned back from the view's own month and the item code is taken from its
    // manager, so that the row matches what this list looks for.
    GetBaseFuncs()->GetPreMonth(view->SDYF, previous);
    view->Manager->GetSDXM(code);
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    // The row is written by SQL with little more than its key columns, which is enough for the
    // question whether last month has records; no full wage record is needed.
    ASSERT_TRUE(cmd->ExecSQL("INSERT INTO QWT_FJM_LDSDB (KJYWRID, SDYF, SDXM, NSRID) VALUES (12, '" + previous + "', '" +
                             code + "', 'X1')"));
    bool offered = false;
    WhenModal<viewfw::TFrm_ImportConfig>([&offered](viewfw::TFrm_ImportConfig& d) {
        offered = d.RBtnLSYF->isEnabled() && !d.lblNoPreMonth->isVisibleTo(&d);
        QTest::mouseClick(d.btnBtnClose, Qt::LeftButton, {}, d.btnBtnClose->rect().center());
    });
    EXPECT_FALSE(view->DoImport());
    EXPECT_TRUE(offered);
}

TEST_F(FJMList, ImportingAWorkbookOpensTheResultAndSavesEachKeyOnce) {
    auto manager = labour();
    ASSERT_EQ(manager->Init(), 0);
    auto payee = AddForeigner("FRANK");
    ASSERT_TRUE(payee);
    AddLabour(manager.get(), payee.get(), "100.00");
    auto* view = open("09-02-05-00");
    ASSERT_TRUE(view);
    // Two records of the same payee in one import: the last one is kept.
    ComPtr<IQWT_FJM_TaxItems> all, rows;
    manager->GetAllTaxItems(all);
    ComPtr<IQWT_FJM_TaxItem> first, second;
    // The first record is the stored one with 100.00; the second is a copy with the same key,
    // changed to 300.00 and calculated again.
    all->GetTaxItem(0, first);
    ASSERT_EQ(manager->NewTaxItem(second, ""), 0);
    second->CopyFrom(first.get());
    manager->SetTextByPropName(second.get(), "SRE", "300.00");
    second->CalcTax("");
    manager->NewTaxItems(rows);
    rows->Add(first.get());
    rows->Add(second.get());
    // The rows were added in the order first, second. The pointer comparison below shows that the
    // later object itself is kept, and not a record that merely looks like it.
    const auto kept = FJMDedupByKey(rows.get());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].get(), second.get());
    // Starts as true, so that false afterwards proves that the call set it.
    bool failed = true;
    view->DoSaveSuccData(rows.get(), failed);
    EXPECT_FALSE(failed);
    // The total of 300.00 shows that the kept record took the place of the stored one; were both
    // counted, it would be 400.00.
    EXPECT_EQ(Text(view->lblSRZE), "300.00");
    // The save also empties the list it was given, so a caller cannot read the imported records
    // from it afterwards.
    EXPECT_EQ(rows->GetCount(), 0);
}

TEST_F(FJMList, TheErrorListShowsFailingRecordsAndClearsThem) {
    auto manager = labour();
    ASSERT_EQ(manager->Init(), 0);
    ComPtr<IQWT_FJM_TaxItems> empty;
    manager->NewTaxItems(empty);
    // An empty list returns 0. No dialog handler is set up for this call, as no dialog is
    // expected.
    EXPECT_EQ(ShowFJMErrorTaxItemList("x", manager, empty), 0) << "nothing to show";
    auto payee = AddForeigner("GRACE");
    ASSERT_TRUE(payee);
    AddLabour(manager.get(), payee.get(), "100.00");
    ComPtr<IQWT_FJM_TaxItems> all, failed;
    ComPtr<IQWT_FJM_TaxQueryCondition> condition;
    manager->GetQueryCondition(condition);
    manager->GetAllTaxItems(all);
    ASSERT_EQ(manager->LoadObjects(all, true, nullptr, nullptr, condition.get(), false), 0);
    ComPtr<IQWT_FJM_TaxItem> record;
    all->GetTaxItem(0, record);
    ASSERT_TRUE(record);
    // Two errors on one record give one row in the list, whose message cell joins them with a line
    // break in the order they were added.
    record->AddError("ZZHM", "证件号码不正确。", "", false);
    record->AddError("XM", "姓名不能为空。", "", false);
    manager->NewTaxItems(failed);
    failed->Add(record.get());

    std::string cell;
    std::string saved;
    const qwt::test::TempFolder tmp("qwt_fjm_errors_");
    const auto file = tmp / "fjm_errors.txt";
    // Runs while the dialog stands. The cell text and the saved header are kept in outer
    // variables, as the dialog is gone when they are compared.
    WhenModal<viewfw::Tfrm_ErrorTaxItemList>([&](viewfw::Tfrm_ErrorTaxItemList& d) {
        EXPECT_EQ(d.windowTitle().toStdString(), "劳务报酬所得_纳税基础信息校验结果");
        ASSERT_EQ(d.Grid()->DataList().size(), 1u);
        grid::GridValue v;
        d.Grid()->ValueAccessor()->GetValue(d.Grid()->DataList()[0], "ERRORMSG", v);
        cell = grid::GridValueText(v);
        ui().answerFile(file.string());
        EXPECT_TRUE(d.btnBtnSaveClick());
        // Opened in binary mode, so that the bytes are compared exactly as they were written.
        std::ifstream in(file, std::ios::binary);
        std::getline(in, saved);
        // Clearing asks first, so the "yes" is scripted before the click. It removes the records
        // from the database as well, which the last query of this case confirms.
        ui().answer(true);
        QTest::mouseClick(d.btnClear, Qt::LeftButton, {}, d.btnClear->rect().center());
    });
    EXPECT_EQ(ShowFJMErrorTaxItemList("劳务报酬所得", manager, failed), 1);
    EXPECT_EQ(cell, "证件号码不正确。\r\n姓名不能为空。");
    // The header row: the captions with a tab between them.
    EXPECT_EQ(saved.substr(0, 8), std::string("\xb9\xa4\xba\xc5\t", 5) + saved.substr(5, 3));
    EXPECT_NE(saved.find('\t'), std::string::npos);
    // The separator has to be a real tab character and not the text "#9".
    EXPECT_EQ(saved.find("#9"), std::string::npos);
    EXPECT_TRUE(rows("SELECT NSRID FROM QWT_FJM_LDSDB").empty()) << "cleared";
}

TEST_F(FJMList, ClosingBeforeTheFirstLoadStopsTheTimer) {
    // Opened through ViewCenter directly, because the open helper would wait for the very load
    // that must not happen here.
    const std::intptr_t h = ViewCenter(1, "09-02-05-00", "Handle=0");
    ASSERT_NE(h, -1);
    auto* view = qobject_cast<TfrmFJMListBase*>(embeddedWidget(h));
    ASSERT_TRUE(view);
    // Closing may delete the view, so it is watched through a QPointer; the checks below pass both
    // for a deleted view and for one that still exists but is idle.
    QPointer<TfrmFJMListBase> alive(view);
    view->setParent(container());
    view->show();
    ASSERT_TRUE(view->tmrLoad->isActive()) << "the load waits for the timer";
    view->close();
    EXPECT_FALSE(alive && alive->tmrLoad->isActive());
    // Two rounds of the event loop give a timer event or a delayed deletion the chance to run
    // before the check.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_FALSE(alive && alive->Loaded()) << "no load ran on the closed view";
}

TEST_F(FJMList, TheDetailEditorRecomputesSavesAndCancels) {
    auto manager = GetFJMTaxItemManager(FJMItemKind::WJRZCGZXJ);
    ASSERT_TRUE(manager);
    ASSERT_EQ(manager->Init(), 0);
    ComPtr<IQWT_FJM_TaxItem> record;
    ASSERT_EQ(manager->NewTaxItem(record, ""), 0);
    auto wage = record.as<IQWT_FJM_TaxItemWJRZCGZXJ>();
    ASSERT_TRUE(wage);
    wage->SetJNZF(Currency::parse("10000").value());
    wage->SetJNTS(Currency::parse("31").value());
    record->CalcTax("");
    // Taken after the calculation, as the value that a cancelled edit has to leave in place.
    const Currency before = wage->GetJNTS();

    // Cancel leaves the record as it was.
    WhenModal<TfrmFJMSREDetailsEdit>([](TfrmFJMSREDetailsEdit& d) {
        // The dialog is given 10 days' worth in place of 31 and its exit handler runs, so the
        // cancel is tested after a recomputation and not just after typing.
        d.edtJNTS->SetValue(10);
        d.edtJNTSExit();
        d.btnCancelClick();
    });
    EXPECT_EQ(ShowFJMSREDetailsEdit(manager.get(), record.get()), 0);
    EXPECT_EQ(wage->GetJNTS(), before);

    // Leaving a figure shows what the record recomputed; OK copies it back.
    std::optional<Currency> income;
    // Changes the amount from 10000 to 20000 and reads the recomputed income before saving, which
    // shows that the figure follows the exit handler and not the save.
    WhenModal<TfrmFJMSREDetailsEdit>([&income](TfrmFJMSREDetailsEdit& d) {
        d.edtJNZF->SetAmount(Currency::fromInt(20000));
        d.edtJNTSExit();
        income = d.edtSRE->Amount();
        d.btnSaveClick();
        // If the save was refused the dialog still stands; cancelling it ends the modal loop, so
        // that the test fails on the return value and does not hang.
        if (d.isVisible()) d.btnCancelClick();
    });
    EXPECT_EQ(ShowFJMSREDetailsEdit(manager.get(), record.get()), 1) << ui().messages().back();
    // An unset value means that the dialog never ran or gave no amount, which is kept apart from
    // an income of zero.
    ASSERT_TRUE(income);
    EXPECT_GT(*income, Currency());
    EXPECT_EQ(wage->GetJNZF(), Currency::parse("20000").value());
    EXPECT_EQ(ui().messages().back(), "修改成功！");
}

TEST_F(FJMList, EachTypesListKeepsItsOwnDifferences) {
    struct Case {
        const char* code;
        const char* totalsLabel;
        bool spacedCaption;
    };
    // Each row holds the list's code, the expected label of its totals and whether two spaces
    // follow its caption in the heading.
    const Case cases[] = {
        {"09-02-04-00", "本月收入总额：", false},
        {"09-02-05-00", "收入总额：", true},
        {"09-02-10-00", "收入总额：", true},
        {"09-02-13-00", "收入总额：", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto* view = open(c.code);
        ASSERT_TRUE(view);
        EXPECT_EQ(Text(view->lbl20), c.totalsLabel);
        EXPECT_EQ(Text(view->lblBBInfo), view->Caption() + (c.spacedCaption ? "  " : ""));
        EXPECT_FALSE(view->ItemCode.empty());
        // Wrapped in a std::string so that the text is compared and not the pointers.
        if (std::string(c.code) == "09-02-10-00") {
            // The property transfer's cost and fee columns are the dialog's alone.
            for (int i = 0; i < view->Grid()->Columns().Count(); ++i) {
                const auto* column = view->Grid()->Columns()[i];
                if (column->PropName == "CCYZ" || column->PropName == "YXKCSF" || column->PropName == "TZDK")
                    EXPECT_TRUE(column->Configured) << column->PropName;
            }
        }
        // Each list is closed and its events are run before the next one opens, so that one view's
        // state does not reach the checks of another.
        view->close();
        QApplication::processEvents();
    }
}

TEST_F(FJMList, ADeclaredMonthOnlyShowsItsRecords) {
    auto manager = labour();
    ASSERT_EQ(manager->Init(), 0);
    auto payee = AddForeigner("IVY");
    ASSERT_TRUE(payee);
    AddLabour(manager.get(), payee.get(), "700.00");
    ComPtr<IFJMDeclareManager> declare;
    GetFJMCategoryManager()->GetDeclareManager(declare);
    ComPtr<IQWT_DeclareInfo> info;
    declare->GetDeclareInfo(info);
    ASSERT_TRUE(info);
    // Marks the month as declared, confirmed by the assertion that follows. This comes before the
    // list is opened, as the view gives its notice and disables its entries on opening.
    info->SetSBBZ(2);
    ASSERT_TRUE(declare->IsDeclared());
    std::vector<std::int32_t> modes;
    SetFJMEditRunner([&modes](const FJMEditRequest& r) {
        modes.push_back(r.mode);
        return false;
    });
    auto* view = open("09-02-05-00");
    ASSERT_TRUE(view);
    bool told = false;
    // The notice is searched for as a part of a message, so any text around it does not matter.
    for (const auto& m : ui().messages()) told |= m.find("数据已经申报，不能修改明细数据！") != std::string::npos;
    EXPECT_TRUE(told);
    EXPECT_FALSE(view->btn_Add->isEnabled());
    EXPECT_FALSE(view->pc_Import->isEnabled());
    for (const char* key : {"M_Del", "M_EditCol", "M_MonthDelete", "M_ImportFile"})
        EXPECT_FALSE(view->MenuEntry(key)->rec.Enabled) << key;
    // Export changes no record, so it stays available in a declared month.
    EXPECT_TRUE(view->MenuEntry("M_ExportAll")->rec.Enabled);
    auto* tree = view->Grid()->MainTree();
    tree->SetSelected(tree->Model()->TopNode(0), true);
    view->GridDblClick();
    // Mode 2 is asked for here, where the same double click asks for mode 1 in an undeclared
    // month.
    EXPECT_EQ(modes, std::vector<std::int32_t>{2}) << "a declared month's record opens to be viewed";
    // Put back so that the declared state is not carried over to the cases that follow.
    info->SetSBBZ(0);
}

TEST_F(FJMList, AnEmptyWageMonthOffersTheWizardOnlyWithNormalPayees) {
    const std::string question = "还没有生成过";
    // Searches the messages collected since the last clear for a part of the question, since its
    // full wording may vary.
    auto asked = [this, &question] {
        for (const auto& m : ui().messages())
            if (m.find(question) != std::string::npos) return true;
        return false;
    };
    auto* quiet = open("09-02-01-00", "");
    ASSERT_TRUE(quiet);
    EXPECT_FALSE(asked()) << "no payees, no question";
    EXPECT_EQ(quiet->CallerHandle, 0) << "no Handle: nobody to tell";
    quiet->close();
    QApplication::processEvents();

    // This payee is stored with 10 in place of the default 40, and from then on the empty month
    // brings up the question.
    ASSERT_TRUE(AddForeigner("JACK", 10));
    // Drops the messages of the first view, so that asked() speaks for the second one alone.
    ui().clear();
    ui().answer(false);
    // A handle that is not a number counts as none: CallerHandle is 0, as it was with the
    // parameter left out.
    auto* view = open("09-02-01-00", "Handle=abc");
    ASSERT_TRUE(view);
    EXPECT_TRUE(asked());
    EXPECT_EQ(view->CallerHandle, 0);
}

TEST_F(FJMList, AddOpensTheTypesEditDialog) {
    auto* view = open("09-02-05-00");
    ASSERT_TRUE(view);
    bool opened = false;
    // SetUp left no edit runner in place, so the real dialog opens here. The callback closes it at
    // once, and the click returns with the list still empty.
    WhenModal<TfrmFJMEditBase>([&opened](TfrmFJMEditBase& d) {
        opened = true;
        d.close();
    });
    QTest::mouseClick(view->btn_Add, Qt::LeftButton, {}, view->btn_Add->rect().center());
    EXPECT_TRUE(opened);
    EXPECT_TRUE(view->Grid()->DataList().empty()) << "nothing saved";
}

}  // namespace fjmlisttests
}  // namespace qwt::nonres::views
