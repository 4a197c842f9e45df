// The report fill view's workbooks and own dialogs: batch deletion by an imported payee list, the
// export of the page or of all rows, the import's result panel cancelled and opened again, and the
// check-error list of payee base information.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/tempfolder.h"
#include "testing/support/python.h"
#include "testing/views/familytests.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/importresultview.h"
#include "viewfw/grid/gridmanagers.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/fill_batchdel.h"
#include "wagetax/views/fill_errorlist.h"
#include "wagetax/views/tests/fill_fixture.h"

namespace qwt::wagetax::views::test {
namespace filldialogtests {

// Takes the name from the same kind of dictionary the program uses, so the workbook cells hold a
// text the import can recognise. Without a dictionary the name stays empty.
std::string DocumentName(const std::string& code) {
    std::string name;
    if (auto dict = viewfw::GetZZLXCodeDict()) dict->GetNameByCode(code, name);
    return name;
}
// The same lookup for income items; their names fill the workbook's item column.
std::string ItemName(const std::string& code) {
    std::string name;
    if (auto dict = viewfw::GetSDXMCodeDict()) dict->GetNameByCode(code, name);
    return name;
}

// A python literal of a UTF-8 text.
std::string Py(const std::string& s) { return "'" + s + "'"; }

// Writes workbooks with Python and openpyxl into a folder of its own. Where these are missing,
// python_ is empty and a test must skip or leave out the parts that need them before calling
// workbook().
class FillWorkbooks : public FillTest {
protected:
    void SetUp() override {
        FillTest::SetUp();
        python_ = qwt::testsupport::PythonWith("openpyxl");
    }
    void TearDown() override {
        FillTest::TearDown();
    }
    // A workbook with the header and the rows (each a list of cell texts) written by openpyxl.
    std::string workbook(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rowsIn) {
        // Builds a Python list of lists: header {A, B} and one row {x, y} become
        // [['A','B',],['x','y',],]. Python accepts the trailing commas. Nothing is escaped, so a
        // cell must not hold a quote, a backslash or a line break.
        std::string data = "[";
        for (const auto* row : {&header}) {
            data += "[";
            for (const auto& c : *row) data += Py(c) + ",";
            data += "],";
        }
        for (const auto& row : rowsIn) {
            data += "[";
            for (const auto& c : row) data += Py(c) + ",";
            data += "],";
        }
        data += "]";
        // The counter gives list1.xlsx, list2.xlsx and so on, so a second workbook in one test
        // does not overwrite the first.
        const std::string file = (dir_ / ("list" + std::to_string(++made_) + ".xlsx")).string();
        // Every cell reaches openpyxl as a string and is stored as text, so long document numbers
        // keep their digits and "1000" is read as text, not as a number.
        const std::string script = "# -*- coding: utf-8 -*-\nimport sys, openpyxl\nwb = openpyxl.Workbook()\nws = wb.active\n"
                                   "for r in " + data + ":\n    ws.append(r)\nwb.save(sys.argv[1])\nprint('ok')\n";
        const std::string out = qwt::testsupport::RunPythonScript(python_, dir_, script.c_str(), "'" + file + "'");
        // "ok" is printed after the save, so its absence means that the file was not finished; the
        // script's output then becomes the failure message.
        EXPECT_NE(out.find("ok"), std::string::npos) << out;
        return file;
    }

    std::string python_;
    // Must be declared before dir_, which is initialised from it: members are made in the order of
    // their declaration.
    qwt::test::TempFolder tmp_{"fill_batchdel_"};
    std::filesystem::path dir_ = tmp_.path();
    int made_ = 0;
};

TEST_F(FillWorkbooks, AListDeletesTheTickedPayeesRecordsAndNamesThoseWithout) {
    if (python_.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    const std::string idA = NewIdNumber(), idB = NewIdNumber(), idC = NewIdNumber();
    AddWage(NewNsrid(), "周一", idA, "100.00");
    AddWage(NewNsrid(), "周二", idB, "200.00");
    addPayee(NewNsrid(), "周三", idC);  // registered, without a record
    auto* view = open("0101");
    ASSERT_TRUE(view);
    const std::string doc = DocumentName("201");
    const std::string item = ItemName("0101");
    const std::string kind = "综合所得预扣预缴申报";
    // The name column carries an asterisk here and none in the next test; the import has to
    // recognise it both ways.
    const std::vector<std::string> header = {"*姓名", "证件类型", "证件号码", "税款所属月份", "申报表类型", "所得项目"};
    // The header is sheet row 1, so the six payees stand in rows 2 to 7: the other month in row 5,
    // the other return in row 6 and the incomplete one in row 7. The full date 2019-01-15 must
    // count as month 201901.
    const std::string file = workbook(header, {
                                                  {"周一", doc, idA, "201901", kind, item},
                                                  {"周二", doc, idB, "2019-01-15", kind, item},
                                                  {"周三", doc, idC, "201901", kind, item},
                                                  {"他月", doc, idA, "201902", kind, item},       // another month
                                                  {"他表", doc, idA, "201901", "其他申报", item},  // another return
                                                  {"缺号", doc, "", "201901", kind, item},        // incomplete
                                              });

    // The dialog is never run as a modal window; the test calls its steps itself, in the order
    // read, show, delete.
    Tfrm_ImportForBatchDel dlg(TestEnv::Month, ComPtr<IQWT_YKYJ_TaxItemManager>(view->Manager()));
    ui().clear();
    ui().answer(1);  // go on despite the faulty row
    dlg.DoReadExcelFile(file);
    dlg.ShowGridData();
    const auto& calls = ui().calls();
    auto text = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.op == "ShowResultText"; });
    ASSERT_NE(text, calls.end());
    // The space before the number matters: without it "17行" would match as well.
    EXPECT_NE(text->args[0].find(" 7行 错误原因：必填信息不完整。"), std::string::npos) << text->args[0];
    EXPECT_EQ(text->args[0].find(" 5行"), std::string::npos) << "skipped rows have no error line";
    // Six rows, less two for another month or return and one incomplete, leave 周一, 周二 and 周三.
    EXPECT_EQ(dlg.Imported()->GetCount(), 3);
    EXPECT_TRUE(shown("已根据当前税款所属期、当前申报表和所得项目为您筛选出需要导入的数据。"));

    auto* tree = dlg.Grid()->MainTree();
    // ASSERT, because the loop below fetches the nodes 0 to 2.
    ASSERT_EQ(tree->Model()->RootNodeCount(), 3);
    ui().clear();
    // Nothing is ticked yet, so the click may only give the hint. The deletion below still finds
    // both records.
    dlg.btnDeleteClick();
    EXPECT_TRUE(shown("请先勾选要批量删除的数据。"));

    for (int r = 0; r < 3; ++r) tree->Model()->SetChecked(tree->Model()->TopNode(r), true);
    // The yes for the question that comes before the deletion.
    ui().answer(true);
    dlg.btnDeleteClick();
    // Only 周一 and 周二 had a record, so none may be left.
    EXPECT_EQ(countWages(), 0);
    EXPECT_TRUE(dlg.Deleted());
    std::string caption;
    view->Manager()->GetSDXMMC(caption);
    // Searched from the end, to get the latest result text.
    auto result = std::find_if(ui().calls().rbegin(), ui().calls().rend(),
                               [](const auto& c) { return c.op == "ShowResultText"; });
    ASSERT_NE(result, ui().calls().rend());
    // Three were ticked and two deleted; the third, 周三, is registered but has no record, so the
    // text names him with document type and number.
    EXPECT_EQ(result->args[0], "您总共选择了3条数据，已经将2条人员的【" + caption +
                                   "】数据删除，以下人员的数据不存在，请核实。\r\n周三（" + doc + " " + idC + "）");
    EXPECT_EQ(dlg.Imported()->GetCount(), 1) << "the deleted payees leave the list";
}

TEST_F(FillWorkbooks, ASheetWithoutARequiredColumnIsRefusedByName) {
    if (python_.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    auto* view = open("0101");
    ASSERT_TRUE(view);
    // The document number column is missing. The cells of the row are mere fillers, since the
    // header already decides the refusal.
    const std::string file =
        workbook({"姓名", "证件类型", "税款所属月份", "申报表类型", "所得项目"}, {{"周一", "x", "201901", "y", "z"}});
    Tfrm_ImportForBatchDel dlg(TestEnv::Month, ComPtr<IQWT_YKYJ_TaxItemManager>(view->Manager()));
    ui().clear();
    dlg.DoReadExcelFile(file);
    EXPECT_TRUE(shown("模板中没有匹配到证件号码列，请下载标准模板后重新导入。"));
    EXPECT_EQ(dlg.Imported()->GetCount(), 0);

    // Cancelling the question about faulty rows leaves the list empty.
    const std::string id = NewIdNumber();
    addPayee(NewNsrid(), "周四", id);
    const std::string doc = DocumentName("201");
    const std::string item = ItemName("0101");
    // 周四 is a valid row; 周五 has a document type no dictionary knows. One good and one faulty row
    // bring up the question.
    const std::string second = workbook({"姓名", "证件类型", "证件号码", "税款所属月份", "申报表类型", "所得项目"},
                                        {{"周四", doc, id, "201901", "综合所得预扣预缴申报", item},
                                         {"周五", "无此证件", "1", "201901", "综合所得预扣预缴申报", item}});
    ui().clear();
    // 2 declines where the test above goes on with 1. Declining drops the good row too, so the
    // count is 0 and the user is told that no valid data was found.
    ui().answer(2);
    dlg.DoReadExcelFile(second);
    EXPECT_EQ(dlg.Imported()->GetCount(), 0);
    EXPECT_TRUE(shown("您导入的数据中，未找到符合当前税款所属期当前申报表或当前所得项目的有效数据，请核对后重新导入。"));
}

TEST_F(FillWorkbooks, ExportWritesThePageOrAllRowsToAWorkbook) {
    // No skip at the start, unlike the other workbook tests: the export itself needs no Python,
    // only the look into the file does.
    AddWage(NewNsrid(), "郑一", NewIdNumber(), "100.00");
    AddWage(NewNsrid(), "郑二", NewIdNumber(), "200.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    view->edtPageNum->setText("1");
    // Setting the text alone changes nothing yet; this call applies it. With one row a page, the
    // first of the two payees is on the page and the other is not.
    view->DoSetNewPageSize();
    struct Case {
        const char* key;
        const char* chosen;
        const char* written;
        const char* expected;  // whether each payee stands in the workbook
    };
    // The chosen names also test the file ending: "page.XLS" must be written as page.xlsx, and
    // "all", which has none, as all.xlsx.
    for (const Case& c : {Case{"M_ExportCurPage", "page.XLS", "page.xlsx", "True False"},
                          Case{"M_ExportAll", "all", "all.xlsx", "True True"}}) {
        SCOPED_TRACE(c.key);
        ui().answerFile((dir_ / c.chosen).string());
        view->DoExport({QString(), QString::fromUtf8(c.key), true, true});
        const std::filesystem::path file = dir_ / c.written;
        ASSERT_TRUE(std::filesystem::exists(file));
        // Without openpyxl the test still proves that the file exists under the right name; only
        // its content goes unread.
        if (python_.empty()) continue;
        // Prints one True or False for each payee, 郑一 first. The page export must give "True
        // False", the full one "True True".
        const std::string found = qwt::testsupport::RunPythonScript(python_, dir_, R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
cells = [str(c) for ws in wb.worksheets for row in ws.iter_rows(values_only=True) for c in row]
print(any("郑一" == c for c in cells), any("郑二" == c for c in cells))
)",
                                                                      "'" + file.string() + "'");
        // print ends its line with a line break, which trim takes off.
        EXPECT_EQ(trim(found), c.expected);
    }
}

// The result panel frees itself when cancelled: the view must neither free it again on the next
// import nor ask it whether it shows (a person's second import ended the program).
TEST_F(FillWorkbooks, TheImportResultPanelCancelledOpensAgainOnTheNextImport) {
    if (python_.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    ASSERT_TRUE(testsupport::OfferExcelClass()) << "the spreadsheet class";
    const std::string id = NewIdNumber();
    addPayee(NewNsrid(), "冯一", id);
    ui().answer(false);  // the empty month's wizard question
    auto* view = open("0101");
    ASSERT_TRUE(view);
    const std::string file =
        workbook({"姓名", "证件类型", "证件号码", "本期收入"}, {{"冯一", DocumentName("201"), id, "1000"}});

    // The second round is the real test: it opens a panel after the first one has freed itself.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        testsupport::GoOnWithTheColumnMatch();
        ui().clear();
        ui().answerFile(file);
        // On failure the last message the user would have seen is printed. The check for an empty
        // list is needed because back() on an empty vector is undefined.
        ASSERT_TRUE(view->DoImportFromExcel()) << (ui().messages().empty() ? std::string() : ui().messages().back());
        ASSERT_TRUE(view->ImportResultWindow());
        EXPECT_TRUE(view->ImportResultWindow()->isVisibleTo(view));
        // Only pass the panel on here and never keep the pointer: after this call the object is
        // gone.
        ASSERT_TRUE(testsupport::CancelImportResult(view->ImportResultWindow())) << "the panel frees itself";
        EXPECT_FALSE(view->ImportResultWindow()) << "the view no longer points at the freed panel";
        // The re-registration the closing posted asks the view for its module, which asks after
        // the panel.
        QCoreApplication::sendPostedEvents();
    }
}

// The result panel of an import as the program opens it, over the fill view of a maximised main
// window: the refused rows' grid has the room of the view, shows the rows and, over a refused
// cell, the column and the reason; storing the correct rows ends on the finish panel with nothing
// left to store.
TEST_F(FillWorkbooks, TheImportResultPanelShowsTheRefusedRowsWithTheirColumnsAndReasons) {
    if (python_.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    ASSERT_TRUE(testsupport::OfferExcelClass()) << "the spreadsheet class";
    const std::string good = NewIdNumber(), word = NewIdNumber(), negative = NewIdNumber();
    addPayee(NewNsrid(), "卫一", good);
    addPayee(NewNsrid(), "卫二", word);
    addPayee(NewNsrid(), "卫三", negative);
    const std::string huge = NewIdNumber();
    addPayee(NewNsrid(), "卫四", huge);
    ui().answer(false);  // the empty month's wizard question
    auto* view = open("0101");
    ASSERT_TRUE(view);
    view->resize(1580, 860);  // what a 1600 × 1000 screen leaves the view
    const std::string doc = DocumentName("201");
    // One correct row and three refused for different causes: "abc" is no number, "-100" is below
    // zero and "1e20" is far too large. The last also has a valid exempt income of 5, to see
    // whether it survives the export.
    const std::string file = workbook({"姓名", "证件类型", "证件号码", "本期收入", "本期免税收入"},
                                      {{"卫一", doc, good, "1000", ""}, {"卫二", doc, word, "abc", ""},
                                       {"卫三", doc, negative, "-100", ""}, {"卫四", doc, huge, "1e20", "5"}});
    testsupport::GoOnWithTheColumnMatch();
    ui().clear();
    ui().answerFile(file);
    ASSERT_TRUE(view->DoImportFromExcel()) << (ui().messages().empty() ? std::string() : ui().messages().back());
    auto* panel = view->ImportResultWindow();
    ASSERT_TRUE(panel);
    // Lets the layout settle; the sizes and positions checked below are not final before that.
    QApplication::processEvents();
    EXPECT_EQ(panel->lblCounts->text().toStdString(), "共读取【4】条信息,其中【1】信息正确,【3】条信息有误。");
    ASSERT_TRUE(panel->ShowingFailures);

    // The refused rows' grid has the view's room, less the tip, the bar and the pager.
    grid::TVSTTree* tree = panel->FailViewer->MainTree();
    ASSERT_TRUE(tree->isVisible());
    EXPECT_EQ(panel->geometry(), view->rect()) << "the panel fills its view";
    // Room for at least ten rows, so a grid squeezed to a strip fails even though three rows might
    // just fit.
    EXPECT_GE(tree->viewport()->height(), 10 * panel->FailViewer->GetNodeHeight());
    auto* mgr = dynamic_cast<viewfw::TBaseVSTMgr*>(panel->FailMgr.get());
    ASSERT_TRUE(mgr);
    int sre = -1;
    // Looks the income column up by its property name, as its position depends on the grid's
    // set-up. The search starts at column 1, and -1 remains if nothing is found, which the ASSERT
    // below catches.
    for (int c = 1; c < panel->FailViewer->Columns().Count(); ++c)
        if (mgr->PropNameOfColumn(c) == "SRE") sre = c;
    ASSERT_GT(sre, 0);
    auto* model = tree->model();
    ASSERT_EQ(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const QRect cell = tree->visualRect(model->index(row, sre));
        EXPECT_FALSE(cell.isEmpty()) << row;
        // The whole cell must lie in the visible part, so the user sees the refused value without
        // scrolling.
        EXPECT_TRUE(tree->viewport()->rect().contains(cell)) << row;
    }

    // Over each refused cell: the column's caption with the reason.
    const char* const reasons[] = {"【本期收入】：数据格式不正确", "【本期收入】：收入不能小于零，请检查。"};
    // Refused rows keep the order of the file: row 0 is 卫二 with "abc", row 1 is 卫三 with "-100".
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        ComPtr<IInterface> record = mgr->RecordOfRow(row);
        std::string message;
        // Fills message, which the balloon text below is made from, so a failure ends the test
        // here.
        ASSERT_TRUE(mgr->IsErrorCell(record.get(), sre, message));
        EXPECT_EQ(mgr->BalloonText(sre, message), reasons[row]);
    }

    // 导出错误数据: the refused rows carry each cell as the file held it, for the clerk to correct.
    const std::filesystem::path errors = dir_ / "errors.xlsx";
    ui().answerFile(errors.string());
    QTest::mouseClick(panel->btnExportExcel, Qt::LeftButton, {}, panel->btnExportExcel->rect().center());
    ASSERT_TRUE(std::filesystem::exists(errors)) << testing::PrintToString(ui().messages());
    // Finds the columns by their captions, so their order does not matter. show() leaves text as
    // it is and prints numbers with %g, which would turn a numeric 1e20 into "1e+20"; only a cell
    // kept as text gives "1e20".
    const std::string written = trim(qwt::testsupport::RunPythonScript(python_, dir_, R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]
rows = list(ws.iter_rows(values_only=True))
name, income, exempt = rows[0].index("姓名"), rows[0].index("本期收入"), rows[0].index("本期免税收入")
show = lambda v: "" if v is None else v if isinstance(v, str) else "%g" % v
print(";".join("%s=%s/%s" % (r[name], show(r[income]), show(r[exempt])) for r in rows[1:]))
)",
                                                                            "'" + errors.string() + "'"));
    // The correct row 卫一 is not among them, and 卫四's exempt income is there although its income
    // was the refused cell.
    EXPECT_EQ(written, "卫二=abc/;卫三=-100/;卫四=1e20/5");

    // 提交数据 stores the correct row and shows the finish panel; nothing is left to store.
    panel->pnlSucc1Click();
    // A simulated click on a hidden or disabled button does nothing, so both are checked first;
    // otherwise a later check would fail without showing the cause.
    ASSERT_TRUE(panel->btnSaveData->isVisible());
    ASSERT_TRUE(panel->btnSaveData->isEnabled());
    QTest::mouseClick(panel->btnSaveData, Qt::LeftButton, {}, panel->btnSaveData->rect().center());
    QApplication::processEvents();
    EXPECT_TRUE(panel->Finished);
    // Only 卫一 is stored; the three refused rows leave no record.
    EXPECT_EQ(countWages(), 1);
    EXPECT_TRUE(panel->pnlEnd->isVisible());
    EXPECT_GE(panel->pnlEnd->height(), 200);
    EXPECT_TRUE(panel->btnFinish->isVisible());
    // The button must lie wholly inside its panel: isVisible() alone is also true for a button
    // that is cut off.
    EXPECT_TRUE(panel->pnlEnd->rect().contains(panel->btnFinish->geometry()));
    // Either hiding or disabling the button will do; what matters is that it cannot be clicked a
    // second time.
    EXPECT_FALSE(panel->btnSaveData->isVisible() && panel->btnSaveData->isEnabled()) << "nothing left to store";
    // 完成 goes back to the refused rows, which remain.
    QTest::mouseClick(panel->btnFinish, Qt::LeftButton, {}, panel->btnFinish->rect().center());
    EXPECT_TRUE(panel->ShowingFailures);
    EXPECT_TRUE(tree->isVisible());
    // Closes the first panel before the next import opens its own.
    ASSERT_TRUE(testsupport::CancelImportResult(view->ImportResultWindow()));

    // The error workbook imports back: its three rows are read (and refused again, uncorrected).
    testsupport::GoOnWithTheColumnMatch();
    ui().clear();
    ui().answerFile(errors.string());
    ASSERT_TRUE(view->DoImportFromExcel()) << testing::PrintToString(ui().messages());
    auto* again = view->ImportResultWindow();
    ASSERT_TRUE(again);
    // The file holds 卫二, 卫三 and 卫四 with their old values, so three are read and all three are
    // refused again.
    EXPECT_EQ(again->lblCounts->text().toStdString(), "共读取【3】条信息,其中【0】信息正确,【3】条信息有误。");
    ASSERT_TRUE(testsupport::CancelImportResult(again));
}

// A mapped workbook whose staff-number column nobody filled in is read by its document numbers.
TEST_F(FillWorkbooks, AnEmptyStaffNumberColumnLeavesTheRowsToTheDocumentNumbers) {
    if (python_.empty()) GTEST_SKIP() << "python3 with openpyxl is not installed";
    ASSERT_TRUE(testsupport::OfferExcelClass()) << "the spreadsheet class";
    const std::string first = NewIdNumber(), second = NewIdNumber();
    addPayee(NewNsrid(), "韩一", first);
    addPayee(NewNsrid(), "韩二", second);
    ui().answer(false);  // the empty month's wizard question
    auto* view = open("0101");
    ASSERT_TRUE(view);
    const std::string doc = DocumentName("201");
    // The staff number column has its caption but only empty cells. An import that looked payees
    // up by that column would find neither of the two.
    const std::string file = workbook({"工号", "姓名", "证件类型", "证件号码", "本期收入"},
                                      {{"", "韩一", doc, first, "1000"}, {"", "韩二", doc, second, "2000"}});
    testsupport::GoOnWithTheColumnMatch();
    ui().clear();
    ui().answerFile(file);
    ASSERT_TRUE(view->DoImportFromExcel()) << testing::PrintToString(ui().messages());
    auto* panel = view->ImportResultWindow();
    ASSERT_TRUE(panel) << testing::PrintToString(ui().messages());
    // Both rows must be matched to the registered payees by document number and counted as
    // correct.
    EXPECT_EQ(panel->lblCounts->text().toStdString(), "共读取【2】条信息,其中【2】信息正确,【0】条信息有误。");
    ASSERT_TRUE(testsupport::CancelImportResult(panel));
}

// ---- the check-error list -------------------------------------------------------------------

class FillErrorList : public FillTest {};

TEST_F(FillErrorList, OnlyAListWithRecordsOpensAndClearingDeletesThem) {
    AddWage(NewNsrid(), "吴一", NewIdNumber(), "100.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    // No list, or an empty one: no dialog (one that showed is closed and noted).
    bool unexpected = false;
    // Runs as soon as an event loop turns: inside a dialog that should not have opened, where it
    // closes the dialog so the test cannot hang, or else at processEvents below.
    QTimer::singleShot(0, qApp, [&unexpected] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<Tfrm_ErrorTaxItemList*>(w); d && d->isVisible()) {
                unexpected = true;
                d->reject();
            }
    });
    ComPtr<IQWT_YKYJ_TaxItems> empty;
    view->Manager()->NewTaxItems(empty);
    // First without manager and list, then with a manager and an empty list: each must return
    // without a dialog.
    ShowErrorTaxItemList("x", nullptr, nullptr);
    ShowErrorTaxItemList("x", ComPtr<IQWT_YKYJ_TaxItemManager>(view->Manager()), empty);
    // The timer must have fired before the flag is read.
    QApplication::processEvents();
    EXPECT_FALSE(unexpected);

    ComPtr<IQWT_YKYJ_TaxItems> loaded, failed;
    view->Manager()->GetAllTaxItems(loaded);
    view->Manager()->NewTaxItems(failed);
    ComPtr<IQWT_YKYJ_TaxItem> record;
    loaded->GetTaxItem(0, record);
    ASSERT_TRUE(record);
    // Clears what the record may already carry, so the text checked at the end comes from the
    // three errors added here.
    record->SetErrorMsg("");
    record->AddError("ZZHM", "证件号码不正确。", "", false, false);
    record->AddError("XM", "姓名不能为空。", "", false, false);
    // The fourth argument is true only for this entry, which is a mere hint and must not appear in
    // the list's error text.
    record->AddError("GJ", "只是提示。", "", true, false);
    failed->Add(record.get());

    bool shownDialog = false;
    std::string errorCell;
    // The answers are used in the order they are queued: no for the first click on clear, yes for
    // the second.
    ui().answer(false);  // keep the rows at the first "清除"
    ui().answer(true);
    // Set up before the list is shown, because ShowErrorTaxItemList returns only when the dialog
    // has closed.
    WhenModal<Tfrm_ErrorTaxItemList>([&](Tfrm_ErrorTaxItemList& d) {
        shownDialog = true;
        EXPECT_EQ(d.windowTitle().toStdString(), "正常工资_纳税基础信息校验结果");
        ASSERT_EQ(d.Grid()->DataList().size(), 1u);
        grid::GridValue v;
        d.Grid()->ValueAccessor()->GetValue(d.Grid()->DataList()[0], "ERRORMSG", v);
        // Copied out while the dialog lives, to be compared after it has closed.
        errorCell = grid::GridValueText(v);
        d.btnClearClick();
        EXPECT_TRUE(d.isVisible()) << "a refused question keeps the list";
        d.btnClearClick();
    });
    ShowErrorTaxItemList("正常工资", ComPtr<IQWT_YKYJ_TaxItemManager>(view->Manager()), failed);
    EXPECT_TRUE(shownDialog);
    // The two real errors, in the order they were added and joined by a line break; the hint is
    // missing.
    EXPECT_EQ(errorCell, "证件号码不正确。\r\n姓名不能为空。");
    // Confirming the clearing removes the stored wage record too, not only the row in the list.
    EXPECT_EQ(countWages(), 0);
    EXPECT_TRUE(shown("确定清除校验结果数据吗"));
}

TEST_F(FillErrorList, SavingTheListWhereNoFileCanBeWrittenTellsTheUserWhy) {
    AddWage(NewNsrid(), "吴二", NewIdNumber(), "100.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    ComPtr<IQWT_YKYJ_TaxItems> loaded, failed;
    view->Manager()->GetAllTaxItems(loaded);
    view->Manager()->NewTaxItems(failed);
    ComPtr<IQWT_YKYJ_TaxItem> record;
    loaded->GetTaxItem(0, record);
    ASSERT_TRUE(record);
    // One error is enough to get the record into a list that opens.
    record->AddError("ZZHM", "证件号码不正确。", "", false, false);
    failed->Add(record.get());
    // A "folder" that is a file: the text cannot be written there, whoever runs the test.
    const qwt::test::TempFolder tmp("qwt_errorlist_");
    const auto notAFolder = tmp / "not_a_folder";
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // path below it is tried.
    std::ofstream(notAFolder) << "x";
    const std::string target = (notAFolder / "校验结果.txt").string();
    std::vector<std::string> errors;
    WhenModal<Tfrm_ErrorTaxItemList>([&](Tfrm_ErrorTaxItemList& d) {
        // Drops the calls made until now, so the loop below collects only what the save itself
        // reports.
        ui().clear();
        ui().answerFile(target);
        // The button is found by its object name, so renaming it breaks this test at the ASSERT
        // below.
        auto* save = d.findChild<QWidget*>(QStringLiteral("btnBtnSave"));
        ASSERT_TRUE(save);
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        for (const auto& call : ui().calls())
            if (call.op == "ShowError") errors.push_back(call.args.at(0));
        EXPECT_TRUE(d.isVisible()) << "a failed save keeps the list";
        // The list stays open after a failed save, so the test has to close it; otherwise
        // ShowErrorTaxItemList would not return.
        d.reject();
    });
    ShowErrorTaxItemList("正常工资", ComPtr<IQWT_YKYJ_TaxItemManager>(view->Manager()), failed);
    // Comparing the whole vector proves that there was exactly one error box, and that it names
    // the path which could not be written.
    EXPECT_EQ(errors, std::vector<std::string>{"保存失败：写文件失败：" + target});
    EXPECT_FALSE(shown("保存完成！"));
}

}  // namespace filldialogtests
}  // namespace qwt::wagetax::views::test
