// The classified-income lists through their widgets on the classified-income core: records entered
// through the list and its editor and saved; a month's records load, page, sort, delete, export and
// import back; the records a load sets aside; the in-place cell edit; the template download; a
// close during the load.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "classinc/views/flsdedits.h"
#include "classinc/views/flsderrorlist.h"
#include "classinc/views/tests/flsdfixture.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/importexcelrole.h"
#include "viewfw/dialogs/importresultview.h"
#include "viewfw/dialogs/taxitemerrors.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::classinc::views::test {
namespace flsdlisttests {

// Drives the list widgets as an agent would and checks each result in the widgets and, where
// records are stored, in the table QWT_FLSD_MXB. A case usually resets the item manager of its
// kind, registers payees, adds records and then opens the list, which returns once the first load
// has run. Answers to questions and file dialogs are queued on ui() before the gesture that asks
// for them. Handlers for modal windows are likewise armed before the call that opens the window,
// because that call does not return until the window closes.
class FLSDList : public FLSDViewsTest {
protected:
    // Reads the name from the grid's current data list, so the result follows paging and sorting.
    // A row without the item interface gives an empty name, which fails the comparison instead of
    // dereferencing null.
    static std::string NameAt(TfrmFLSDListBase* view, int i) {
        auto r = queryAs<IQWT_FLSD_TaxItem>(view->Grid()->DataList().at(static_cast<std::size_t>(i)));
        std::string xm;
        if (r) r->GetXM(xm);
        return xm;
    }
    // Finds a column by its PropName, so the tests do not depend on column order or captions.
    // Gives nullptr when no column matches; callers that pass the result on should check it first.
    static grid::TVSTColumn* Column(TfrmFLSDListBase* view, const char* prop) {
        for (int i = 0; i < view->Grid()->Columns().Count(); ++i)
            if (view->Grid()->Columns()[i]->PropName == prop) return view->Grid()->Columns()[i];
        return nullptr;
    }
    // The same search for calls such as EditNode that take a column's position; -1 means no such
    // column.
    static int ColumnIndex(TfrmFLSDListBase* view, const char* prop) {
        for (int i = 0; i < view->Grid()->Columns().Count(); ++i)
            if (view->Grid()->Columns()[i]->PropName == prop) return i;
        return -1;
    }
};

// The known answers of the two flat-rate items, entered as the agent does: the list's "添加", the
// editor's payee, item and income, "保存"; the list then shows the record and its totals.
TEST_F(FLSDList, RecordsEnteredThroughTheListAndTheEditorAreTaxedAndSaved) {
    // The code opens the list and the kind selects the manager to reset, so the two must name the
    // same income item. The tax is compared as exact text in the editor and the total, and as a
    // number in the table.
    struct Case {
        const char* code;
        FLSDItemKind kind;
        const char* item;  // the income item's name in the editor's combo
        const char* sre;
        const char* tax;
    };
    // The interest is taxed in full: 10000 × 20% = 2000.00. The rent first loses the flat 800
    // deduction: (3000 − 800) × 20% = 440.00.
    for (const Case& c : {Case{"05-02-01-00", FLSDItemKind::LGH, "储蓄存款利息所得", "10000", "2000.00"},
                          Case{"05-02-02-00", FLSDItemKind::CCZL, "其他财产租赁所得", "3000", "440.00"}}) {
        SCOPED_TRACE(c.code);
        // Called for its effect, the result being dropped: the manager forgets its loaded data and
        // payees, so the payee added next can be found.
        Manager(c.kind);
        // The code in the name keeps the payees of the two passes apart; clearRows removes income
        // records but leaves the payee register alone.
        const std::string name = std::string("分类甲") + c.code;
        AddResident(name);
        auto* view = OpenList(c.code);
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->Grid()->DataList().empty());
        // Set inside the handler and asserted after the click, so the case cannot pass without the
        // editor having opened.
        bool shown = false;
        WhenModal<TfrmFLSDEditBase>([&](TfrmFLSDEditBase& d) {
            CloseWhenDone closer{d};
            shown = true;
            EXPECT_EQ(d.cbbEdtSDXM->currentText(), QStringLiteral("－请选择－"));
            Pick(d.edtXM, QString::fromStdString(name));
            // A filled field here shows that the payee was really chosen, not merely typed. ASSERT
            // in this lambda leaves the lambda alone; the test body carries on after btn_AddClick.
            ASSERT_FALSE(d.edtEdtZZLX->text().isEmpty());
            ASSERT_TRUE(Choose(d.cbbEdtSDXM, QString::fromUtf8(c.item)));
            Type(d.edtEdtSRE, c.sre);
            // Checked before saving: the tax has to follow from the typed income by itself.
            EXPECT_EQ(d.edtEdtYNSE->text().toStdString(), c.tax);
            EXPECT_EQ(d.edtEdtYingKJSE->text().toStdString(), c.tax);
            QTest::mouseClick(d.btnSave, Qt::LeftButton);
            EXPECT_TRUE(SaidExactly("新增成功！")) << testing::PrintToString(ui().messages());
            // Ready for the next record: nothing typed, so closing asks nothing.
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        });
        // Runs the modal editor; the handler armed above does its work inside this call, and the
        // list's checks start once the editor is closed.
        view->btn_AddClick();
        ASSERT_TRUE(shown);
        ASSERT_EQ(view->Grid()->DataList().size(), 1u);
        EXPECT_EQ(NameAt(view, 0), name);
        EXPECT_EQ(Text(view->lblRS), "1");
        EXPECT_EQ(Text(view->lblYINGKJSE), c.tax);
        const auto stored = rows("SELECT SRE, YNSE FROM QWT_FLSD_MXB");
        ASSERT_EQ(stored.size(), 1u);
        // Compared as numbers, because the database may return the amount with other decimals than
        // the label shows.
        EXPECT_DOUBLE_EQ(std::stod(stored[0].at("YNSE")), std::stod(c.tax));
        delete view;
        // Both kinds store into this one table and the query above does not filter by kind, so a
        // leftover row would make the second pass count two.
        clearRows();
    }
}

TEST_F(FLSDList, AMonthLoadsPagesSortsAndDeletes) {
    Manager(FLSDItemKind::ORSD);
    for (const char* name : {"丙某", "甲某", "乙某"}) AddRecord(FLSDItemKind::ORSD, AddResident(name), "", "1000.00");
    // Its Param() replaces the default "Handle=0", which makes the probe the window the list
    // reports to.
    CallerProbe caller;
    auto* view = OpenList("05-02-06-00", caller.Param());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Grid()->DataList().size(), 3u);
    EXPECT_EQ(Text(view->lblRS), "3");
    EXPECT_EQ(Text(view->lblSRZE), "3000.00");
    EXPECT_TRUE(view->btn_Del->isEnabled());
    EXPECT_TRUE(view->pc_Export->isEnabled());

    // Despite its name the field holds the records per page: with 2 per page, three records give
    // pages of 2 and 1, hence "1/2". Setting the text does not count as leaving the field, so the
    // exit handler is called by hand.
    view->edtPageNum->setText("2");
    view->edtPageNumExit();
    EXPECT_EQ(Text(view->lblPageInfo), "1/2");
    EXPECT_EQ(Text(view->lblPageRecCount), "共3条记录");
    QTest::mouseClick(view->btnPageNext, Qt::LeftButton, {}, view->btnPageNext->rect().center());
    EXPECT_EQ(Text(view->lblPageInfo), "2/2");
    EXPECT_EQ(view->Grid()->DataList().size(), 1u);
    // On page 2 a sort re-orders that page only; on page 1 the whole month.
    view->edtPageNum->setText("10");
    // Ten per page puts all three records on one page, so the sorts below order the whole month.
    view->edtPageNumExit();
    ASSERT_TRUE(Column(view, "XM"));
    // The flag means ascending. By code point 丙 (4E19) < 乙 (4E59) < 甲 (7532), so descending starts
    // with 甲 and ascending with 丙.
    view->VSTSortEvent(Column(view, "XM"), false);
    EXPECT_EQ(NameAt(view, 0), "甲某") << "descending by the name's code points";
    view->VSTSortEvent(Column(view, "XM"), true);
    EXPECT_EQ(NameAt(view, 0), "丙某");

    auto* tree = view->Grid()->MainTree();
    // Starts from no selection, so that exactly the two rows chosen next are counted in the
    // question.
    tree->ClearSelection();
    tree->SetSelected(tree->Model()->TopNode(0), true);
    tree->SetSelected(tree->Model()->TopNode(1), true);
    ui().answer(false);
    view->DoDelete();
    EXPECT_EQ(ui().messages().back(), "确认要删除这[2]条信息？");
    EXPECT_EQ(view->Grid()->DataList().size(), 3u) << "a refused question changes nothing";
    // The selection survives the refusal, so the second call deletes the same two rows: 3 − 2
    // leaves one in the grid, the total and the table.
    ui().answer(true);
    view->DoDelete();
    EXPECT_EQ(view->Grid()->DataList().size(), 1u);
    EXPECT_EQ(Text(view->lblRS), "1");
    EXPECT_EQ(rows("SELECT NSRID FROM QWT_FLSD_MXB").size(), 1u);
    // Closing the view tells its caller the month changed.
    delete view;
    EXPECT_TRUE(caller.Told(11024, 1));
}

TEST_F(FLSDList, AnEmptyMonthOffersNothingButAddAndImport) {
    Manager(FLSDItemKind::CCZRSD);
    auto* view = OpenList("05-02-03-00");
    ASSERT_TRUE(view);
    // With no records there is no page either: the label reads 0/0, not 1/1.
    EXPECT_EQ(Text(view->lblPageInfo), "0/0");
    EXPECT_EQ(Text(view->lblPageRecCount), "共0条记录");
    EXPECT_EQ(Text(view->lblRS), "0");
    EXPECT_EQ(Text(view->lblYINGKJSE), "0.00");
    EXPECT_FALSE(view->btn_Del->isEnabled());
    EXPECT_FALSE(view->btn_Modify->isEnabled());
    EXPECT_FALSE(view->pc_Export->isEnabled());
    EXPECT_TRUE(view->btn_Add->isEnabled());
    EXPECT_TRUE(view->pc_Import->isEnabled());
    // The comparison is exact, including the two trailing spaces of the label.
    EXPECT_EQ(Text(view->lblBBInfo), "财产转让所得  ");
}

TEST_F(FLSDList, ADeclaredMonthIsReadOnly) {
    Manager(FLSDItemKind::ORSD);
    AddRecord(FLSDItemKind::ORSD, AddResident("申报过"), "", "800.00");
    auto declare = GetFLSDDeclareManager();
    ASSERT_TRUE(declare);
    ComPtr<IQWT_DeclareInfo> info;
    declare->GetDeclareInfo(info);
    ASSERT_TRUE(info);
    // Done after the record is added and before the list opens, since the list takes its read-only
    // state and its message from this during opening. The assertion below confirms that the
    // manager sees the change.
    info->SetSBBZ(2);
    ASSERT_TRUE(declare->IsDeclared());
    std::vector<std::int32_t> modes;
    // Stands in for the editor: it notes the requested mode and returns false, so no modal window
    // opens and the double click can be checked by its mode. TearDown removes it.
    SetFLSDEditRunner([&modes](const ComPtr<IQWT_FLSD_TaxItemManager>&, const ComPtr<IQWT_FLSD_TaxItem>&,
                               std::int32_t mode, std::function<void(bool)>, QWidget*) {
        modes.push_back(mode);
        return false;
    });
    auto* view = OpenList("05-02-06-00");
    ASSERT_TRUE(view);
    EXPECT_TRUE(SaidExactly("您本月[" + Text(view->lblSDYF) + "]数据已经申报，不能修改明细数据！"));
    EXPECT_FALSE(view->btn_Add->isEnabled());
    EXPECT_FALSE(view->pc_Import->isEnabled());
    EXPECT_FALSE(view->btn_Del->isEnabled());
    EXPECT_FALSE(view->btn_Modify->isEnabled());
    auto* tree = view->Grid()->MainTree();
    tree->SetSelected(tree->Model()->TopNode(0), true);
    view->GridDblClick();
    EXPECT_EQ(modes, std::vector<std::int32_t>{2}) << "the editor browses";
    // The handlers are called directly, past the disabled buttons, so they must refuse on their
    // own: no second editor request and no deleted row.
    view->btn_AddClick();
    view->DoDelete();
    EXPECT_EQ(modes.size(), 1u);
    EXPECT_EQ(rows("SELECT NSRID FROM QWT_FLSD_MXB").size(), 1u);
    // The state lives in the info object the manager handed out, so the test puts it back itself.
    info->SetSBBZ(0);
    // Closing a declared month right after its load tells the caller nothing.
    EXPECT_FALSE(view->DataChanged);
}

TEST_F(FLSDList, ExportWritesTheMonthAndTheWorkbookReadsBack) {
    Manager(FLSDItemKind::ORSD);
    AddRecord(FLSDItemKind::ORSD, AddResident("导出甲"), "", "500.00");
    AddRecord(FLSDItemKind::ORSD, AddResident("导出乙"), "", "700.00");
    auto* view = OpenList("05-02-06-00");
    ASSERT_TRUE(view);
    const qwt::test::TempFolder tmp("qwt_flsd_export_");
    const auto file = tmp / "export.xlsx";
    ui().answerFile(file.string());
    view->DoExport(Entry("miExportAll"));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(SaidExactly("成功导出2条信息。")) << testing::PrintToString(ui().messages());

    // The export reads back through the column match (its staff-number column is empty, its document
    // numbers key the rows): the result panel shows both rows, and the month stays as it was.
    QTimer::singleShot(0, qApp, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<viewfw::TfrmImportExcelRole*>(w); d && d->isVisible()) d->btnNextClick();
    });
    ui().answerFile(file.string());
    view->pc_ImportPopSelect(Entry("N_ImportFile"));
    auto* panel = view->ImportResultWindow();
    ASSERT_TRUE(panel) << testing::PrintToString(ui().messages());
    EXPECT_NE(panel->lblCounts->text().toStdString().find("共读取【2】条信息"), std::string::npos)
        << panel->lblCounts->text().toStdString();
    // Cancelling must discard the rows read: grid and table still hold 2 records.
    EXPECT_TRUE(testsupport::CancelImportResult(panel));
    EXPECT_EQ(view->Grid()->DataList().size(), 2u);
    EXPECT_EQ(rows("SELECT NSRID FROM QWT_FLSD_MXB").size(), 2u);
}

// The good rows of an import are saved once per record: of rows of the same record the last one.
TEST_F(FLSDList, SavingImportedRowsKeepsEachRecordOnce) {
    auto manager = Manager(FLSDItemKind::ORSD);
    const std::string first = AddResident("导入甲"), second = AddResident("导入乙");
    auto* view = OpenList("05-02-06-00");
    ASSERT_TRUE(view);
    ComPtr<IQWT_FLSD_TaxItems> rowsRead;
    manager->NewTaxItems(rowsRead);
    // Builds an unsaved item: payee data first, then the income, then the tax, which is calculated
    // from the income. The parse result is dereferenced unchecked, so the text must be a valid
    // amount.
    auto row = [&](const std::string& nsrid, const char* sre) {
        ComPtr<IQWT_FLSD_TaxItem> item;
        EXPECT_EQ(manager->NewTaxItem(item), 0);
        EXPECT_EQ(manager->UpdateNsrInfo(nsrid, item.get(), true, 0, -1), 0);
        item->SetSRE(*Currency::parse(sre));
        item->CalcTax("");
        return item;
    };
    auto once = row(first, "100.00");
    auto again = row(first, "300.00");
    std::string wyid;
    once->GetWYID(wyid);
    // The shared WYID is what makes these two rows one record. The list order is 100, 200, 300, so
    // the 300 row replaces the 100 row and two records remain, 200 and 300.
    again->SetWYID(wyid);
    rowsRead->AddTaxItem(once.get());
    rowsRead->AddTaxItem(row(second, "200.00").get());
    rowsRead->AddTaxItem(again.get());
    // Starts as true so that the call has to clear it; a call that left it alone would fail the
    // check.
    bool failed = true;
    view->DoSaveSuccData(rowsRead.get(), failed);
    EXPECT_FALSE(failed) << testing::PrintToString(ui().messages());
    const auto stored = rows("SELECT NSRID, SRE FROM QWT_FLSD_MXB ORDER BY SRE");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_DOUBLE_EQ(std::stod(stored[1].at("SRE")), 300.0) << "the later row of the record";
    EXPECT_EQ(view->Grid()->DataList().size(), 2u);
    EXPECT_TRUE(view->DataChanged);
}

TEST_F(FLSDList, TheTemplateIsTheUsersOwnWorkbook) {
    auto* view = OpenList("05-02-02-00");
    ASSERT_TRUE(view);
    const std::string templ = FLSDTemplateFile(view->Manager.get());
    ASSERT_FALSE(templ.empty());
    // Remembers whether a template was already there: a placeholder is written when it is missing,
    // and only that placeholder is removed at the end.
    const bool shipped = std::filesystem::exists(templ);
    if (!shipped) {
        std::filesystem::create_directories(std::filesystem::path(templ).parent_path());
        std::ofstream(templ) << "template";
    }
    const qwt::test::TempFolder tmp("qwt_flsd_templ_");
    const auto target = tmp / "template";
    // The chosen name already ends in .xls; the download still appends its own extension, giving
    // "template.xls.xlsx".
    ui().answerFile(target.string() + ".xls");
    view->pc_ImportPopSelect(Entry("N_ModuleDownload"));
    const std::string written = target.string() + ".xls.xlsx";
    ASSERT_TRUE(std::filesystem::exists(written)) << testing::PrintToString(ui().messages());
    struct stat st {};
    ASSERT_EQ(::stat(written.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type; 0600 lets the owner read and
    // write and gives group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (!shipped) std::filesystem::remove(templ);
}

// A load sets aside the records whose payee no longer fits; removing them tells the caller.
TEST_F(FLSDList, SetAsideRecordsAreListedAndTheirRemovalIsTold) {
    auto manager = Manager(FLSDItemKind::ORSD);
    ComPtr<IQWT_FLSD_TaxItems> none;
    // A null list of records is accepted and gives 0; no handler is armed here, so no window may
    // open.
    EXPECT_EQ(ShowFLSDErrorList("偶然所得", manager, none), 0);
    const std::string nsrid = AddResident("离开者");
    AddRecord(FLSDItemKind::ORSD, nsrid, "", "300.00");
    // The payee turns abnormal in the register: the item no longer admits it.
    auto register_ = GetTaxNsrManager();
    ASSERT_TRUE(register_);
    ComPtr<INsrItems> payees;
    register_->GetNsrItems(payees);
    ComPtr<INsrItem> payee;
    if (payees) payees->GetNsrItemByNSRID(nsrid, payee);
    ASSERT_TRUE(payee);
    payee->SetNSRZT(1);
    // Resets the manager once more, so that it asks for the payees anew and meets the changed
    // state instead of the payee as first loaded.
    Manager(FLSDItemKind::ORSD);
    bool listed = false;
    // The list shows once the first load ran, after the view appeared.
    QTimer watch;
    // Polls because the window appears in the middle of OpenList. The flag is set before the click
    // so that a later tick does not act twice, and a window still visible after clearing is closed
    // so the load can finish.
    QObject::connect(&watch, &QTimer::timeout, [&listed] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<viewfw::Tfrm_ErrorTaxItemList*>(w); d && d->isVisible() && !listed) {
                listed = true;
                EXPECT_EQ(d->Grid()->DataList().size(), 1u);
                d->btnClearClick();
                if (d->isVisible()) d->close();
            }
    });
    watch.start(20);
    // Queued before the list opens, because the removal is confirmed while OpenList is still
    // running.
    ui().answer(true);
    CallerProbe caller;
    auto* view = OpenList("05-02-06-00", caller.Param());
    ASSERT_TRUE(view);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(view->Grid()->DataList().empty());
    EXPECT_TRUE(rows("SELECT NSRID FROM QWT_FLSD_MXB").empty());
    EXPECT_TRUE(view->DataChanged) << "the removal is a change of the month";
    delete view;
    EXPECT_TRUE(caller.Told(11024, 1));
    // Restores the payee in the register, whose own item was changed above.
    payee->SetNSRZT(0);
}

TEST_F(FLSDList, ACellEditSavesOrStaysOpenOnARefusedValue) {
    Manager(FLSDItemKind::ORSD);
    AddRecord(FLSDItemKind::ORSD, AddResident("单元格"), "", "1000.00");
    auto* view = OpenList("05-02-06-00");
    ASSERT_TRUE(view);
    auto* tree = view->Grid()->MainTree();
    const int sre = ColumnIndex(view, "SRE");
    ASSERT_GE(sre, 0);
    auto* node = tree->Model()->TopNode(0);
    ASSERT_TRUE(tree->EditNode(node, sre));
    // The cell editor is a child of the viewport that exists from EditNode on, so it is looked up
    // after each EditNode and not kept for the second edit.
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("2000"));
    // Ending the edit saves at once, without a save button: the tax is recalculated as 2000 × 20%
    // = 400 in the row, the table and the total.
    EXPECT_TRUE(tree->EndEdit()) << testing::PrintToString(ui().messages());
    EXPECT_FALSE(tree->IsEditing());
    const auto stored = rows("SELECT SRE, YNSE FROM QWT_FLSD_MXB");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(std::stod(stored[0].at("SRE")), 2000.0);
    EXPECT_DOUBLE_EQ(std::stod(stored[0].at("YNSE")), 400.0);
    EXPECT_EQ(Text(view->lblYNSE), "400.00");

    // A negative income is refused: the cell stays in edit with the text, the row keeps its value.
    ASSERT_TRUE(tree->EditNode(node, sre));
    editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("-5"));
    // Drops the earlier messages, so any message found below comes from the refusal.
    ui().clear();
    EXPECT_FALSE(tree->EndEdit());
    EXPECT_TRUE(tree->IsEditing());
    EXPECT_FALSE(ui().messages().empty());
    EXPECT_DOUBLE_EQ(std::stod(rows("SELECT SRE FROM QWT_FLSD_MXB")[0].at("SRE")), 2000.0);
    // Leaves edit mode, which the refused value has kept open, before the test ends.
    tree->CancelEditNode();
}

TEST_F(FLSDList, NoCellEditorOnTheLapsedPensionOrASummaryRelief) {
    Manager(FLSDItemKind::LGH);
    std::string lapsed;
    // The code comes from the dictionary rather than a literal; the assertion stops the test if it
    // is missing, since an empty item code would not exercise the rule.
    if (auto dict = viewfw::GetSDXMCodeDict()) dict->Get0708DM(lapsed);
    ASSERT_FALSE(lapsed.empty());
    auto pension = AddRecord(FLSDItemKind::LGH, AddResident("养老金"), lapsed, "100.00");
    auto* view = OpenList("05-02-01-00");
    ASSERT_TRUE(view);
    ASSERT_TRUE(pension);
    // CreateEditor returning null is how the list keeps a cell from being edited.
    EXPECT_FALSE(view->CreateEditor(pension.get(), Column(view, "SRE")));
    auto summary = GetFLSDTaxItemManager(FLSDItemKind::LGH);
    ComPtr<IQWT_FLSD_TaxItem> row;
    ASSERT_EQ(summary->NewTaxItem(row), 0);
    // This name is what marks the row as a summary. Its JMSE cell gets no editor while its SRE
    // cell does, so the refusal depends on the column as well as the row.
    row->SetXM("汇总申报");
    EXPECT_FALSE(view->CreateEditor(row.get(), Column(view, "JMSE")));
    EXPECT_TRUE(view->CreateEditor(row.get(), Column(view, "SRE")));
}

TEST_F(FLSDList, ACloseDuringTheLoadEndsIt) {
    Manager(FLSDItemKind::ORSD);
    // Opened through ViewCenter directly, because OpenList would wait for the load to finish and
    // leave nothing to interrupt.
    const std::intptr_t h = ViewCenter(1, "05-02-06-00", "Handle=0");
    ASSERT_NE(h, -1);
    // A QPointer turns null when the widget is destroyed, so the wait below ends on the view's
    // deletion, not merely on its being hidden.
    QPointer<TfrmFLSDListBase> view = qobject_cast<TfrmFLSDListBase*>(embeddedWidget(h));
    ASSERT_TRUE(view);
    view->setParent(container());
    view->show();
    // The load pumps messages first: a close that arrives then ends it before anything loads.
    QTimer::singleShot(0, view.data(), [view] { view->close(); });
    EXPECT_TRUE(WaitFor([view] { return !view; }, 2500));
}

}  // namespace flsdlisttests
}  // namespace qwt::classinc::views::test
