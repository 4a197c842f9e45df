// The report fill view over the real withholding core: the manager an item opens, the totals,
// the drop-down enabling, deleting selected records and the whole month, paging, the page size
// and the search panel.
#include <QTest>
#include <filesystem>

#include "kernel/bo/declare/reporttext.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/rtl/textfile.h"
#include "testing/support/checks.h"
#include "viewfw/mutieventmgnt.h"

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/ykyjitems.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "wagetax/views/tests/fill_fixture.h"
#include "wagetax/views/viewentry.h"

namespace qwt::wagetax::views::test {
namespace fillviewtests {

// Aims at the centre of the widget. A disabled widget ignores the click, so a test that depends on
// a button asserts that it is enabled first.
void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

std::string Label(QLabel* l) { return l->text().toStdString(); }

// Selects the grid's rows of the given display positions, nothing else.
void SelectRows(TFrm_YKYJView_ReportFill* view, std::initializer_list<int> rows) {
    auto* tree = view->Grid()->MainTree();
    // SetSelected adds to the selection, so without this the rows of an earlier call would stay
    // selected.
    tree->ClearSelection();
    // Positions are those of the model as it stands now; after a deletion or a search the same
    // number can mean another record.
    for (int r : rows) tree->SetSelected(tree->Model()->TopNode(r), true);
}

// The tests hand this record straight to pc_AdvancePopSelect, so no menu has to be opened to run
// an entry.
kit::TPopRec Entry(const char* key) { return {QString(), QString::fromUtf8(key), true, true}; }

class FillView : public FillTest {};

TEST_F(FillView, EachItemCodeOpensItsManagerAndLabourTakesTheFunctionCode) {
    struct Case {
        const char* sdxm;
        const char* funcCode;
        const char* expectedIid;
    };
    // Only 0401 is listed with several function codes: 06-02-06-00 leads to the cumulative
    // manager, while 06-02-01-02 and an empty code both lead to the plain one. 0500 and 0501 share
    // a manager, and the unknown 9999 yields none.
    const Case cases[] = {
        {"0101", "06-02-01-00", "GZXJ"},       {"0401", "06-02-06-00", "ACCU"}, {"0401", "06-02-01-02", "LWBC"},
        {"0401", "", "LWBC"},                  {"0501", "", "GCSD"},            {"0500", "", "GCSD"},
        {"0109", "", "GQJL"},                  {"9999", "", "NONE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sdxm) + "/" + c.funcCode);
        auto m = FillManagerFor(c.sdxm, c.funcCode);
        // The first interface that answers decides the name, so the order matters: the
        // accumulating interface is asked before the plain LWBC one, and a manager answering to
        // both would still count as ACCU.
        const std::string kind = !m                                              ? "NONE"
                                 : m.as<IQWT_YKYJ_TaxItemManagerGZXJ>()           ? "GZXJ"
                                 : m.as<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>() ? "ACCU"
                                 : m.as<IQWT_YKYJ_TaxItemManagerLWBC>()           ? "LWBC"
                                 : m.as<IQWT_YKYJ_TaxItemManagerGCSD>()           ? "GCSD"
                                 : m.as<IQWT_YKYJ_TaxItemManagerGQJL>()           ? "GQJL"
                                                                                  : "OTHER";
        EXPECT_EQ(kind, c.expectedIid);
    }
}

TEST_F(FillView, SummaryRecordsJoinTheTotalsByTheItemsCodes) {
    struct Case {
        const char* sdxm;
        const char* funcCode;
        std::vector<std::string> codes;
    };
    // The same item 0401 sums different codes depending on its function code. The vectors are
    // compared whole, so a missing code, an extra one or another order fails the case.
    const Case cases[] = {
        {"0401", "06-02-06-00", {"0402", "0403", "0489"}},
        {"0401", "06-02-01-02", {"0401", "0499"}},
        {"0103", "", {"0103"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sdxm) + "/" + c.funcCode);
        // The manager returned by FillManagerFor is a temporary that lives until the end of this
        // statement, which is long enough for the raw pointer passed here.
        EXPECT_EQ(FillSummaryCodes(FillManagerFor(c.sdxm, c.funcCode).get()), c.codes);
    }
}

TEST_F(FillView, WageTotalsCountTheMonthAndTellTheMainView) {
    // Both wages are saved before the view opens, so its first load already finds them: 2 payees
    // and 10000.00 + 5000.50 = 15000.50.
    AddWage(NewNsrid(), "张一", NewIdNumber(), "10000.00");
    AddWage(NewNsrid(), "张二", NewIdNumber(), "5000.50");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    EXPECT_EQ(Label(view->lbl_NY), "2019年01月");
    EXPECT_EQ(Label(view->lblRS), "2");
    EXPECT_EQ(Label(view->lblSRZE), "15000.50");
    EXPECT_TRUE(view->pnlRight->isVisible());
    EXPECT_FALSE(view->pnlRight_GQJL->isVisible());
    // The refresh reaches the window through the event loop, so the count is waited for instead of
    // being read at once.
    EXPECT_TRUE(WaitFor([this] { return refreshes.refreshes > 0; }));
    EXPECT_EQ(Label(view->lblPageRecCount), "共2条记录");
}

TEST_F(FillView, TheWageViewTellsTheHintServiceWhenItShowsAndHides) {
    const std::filesystem::path folder = viewfw::TMutiEventMgnt().DataFolder();
    std::error_code ec;
    // A file left by an earlier run would let the checks below pass without the view writing
    // anything. The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove(folder / "SY_SHOW_BIZ_HINT.dat", ec);
    std::filesystem::remove(folder / "SY_HIDE_BIZ_HINT.dat", ec);
    // Remembers how long the log is now, so that the last check searches only what this test adds.
    // The log may only grow meanwhile, since substr throws when the mark lies past the end.
    const std::size_t logMark = qwt::testsupport::logText().size();
    auto* view = open("0101");
    ASSERT_TRUE(view);
    const std::string shownHint = fromGbk(LoadFileToString((folder / "SY_SHOW_BIZ_HINT.dat").string()));
    EXPECT_NE(shownHint.find("\"menuCode\":\"300-08-10-01-01\""), std::string::npos) << shownHint;
    EXPECT_NE(shownHint.find("\"softVer\":\"2019\""), std::string::npos) << shownHint;
    view->hide();
    // There is no wait here, so the file has to be written before hide() returns.
    EXPECT_TRUE(std::filesystem::exists(folder / "SY_HIDE_BIZ_HINT.dat"));
    EXPECT_EQ(qwt::testsupport::logText().substr(logMark).find("SendBizHint"), std::string::npos);
}

TEST_F(FillView, WithoutAMainWindowTheViewWorksAndPostsNothing) {
    AddWage(NewNsrid(), "张一", NewIdNumber(), "100.00");
    // Calls the entry directly because open() would always add FYKYJMainForm; without that
    // parameter MainWindow stays 0.
    const std::intptr_t handle = InternalViewCenter(1, "06-02-01-00", "SDXM=0101;");
    ASSERT_NE(handle, -1);
    auto* view = LivingReportFill();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->MainWindow, 0);
    view->show();
    ASSERT_TRUE(WaitFor([view] { return view->Loaded(); }, 5000));
    EXPECT_EQ(Label(view->lblRS), "1");
}

TEST_F(FillView, EntriesFollowTheItemTheRowsAndTheDeclaredMonth) {
    // An empty wage month: the changing entries that need rows are off, the others on.
    auto* view = open("0101");
    ASSERT_TRUE(view);
    // MenuEntry gives a null pointer for an entry the item does not offer, which is a different
    // state from an entry that is present but disabled. The loops below dereference the pointer,
    // so they may list only keys that exist for wages.
    ASSERT_TRUE(view->MenuEntry("M_BatchDelete"));
    EXPECT_FALSE(view->MenuEntry("M_Jcfykcqr")) << "offered from 202101 only";
    EXPECT_FALSE(view->MenuEntry("M_AddHZ")) << "wages are not declared in summary";
    for (const char* key : {"M_Del", "M_EditCol", "M_MonthDelete", "M_BatchDelete", "M_ExportAll"})
        EXPECT_FALSE(view->MenuEntry(key)->rec.Enabled) << key;
    EXPECT_TRUE(view->MenuEntry("M_ImportFile")->rec.Enabled);
    EXPECT_TRUE(view->btn_Add->isEnabled());
    // The view is closed before the month changes, so the next one reads the new record and the
    // declared state as it opens.
    delete view;

    // With rows, in a declared month: only reading entries stay.
    AddWage(NewNsrid(), "张一", NewIdNumber(), "100.00");
    declareMonth();
    // Cleared before opening, because the message about the declared month appears while the view
    // opens.
    ui().clear();
    view = open("0101");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->Declared());
    EXPECT_TRUE(shown("您本月[2019年01月]数据已经申报，不能修改明细数据！"));
    for (const char* key : {"M_Del", "M_EditCol", "M_MonthDelete", "M_BatchDelete", "M_ImportFile"})
        EXPECT_FALSE(view->MenuEntry(key)->rec.Enabled) << key;
    for (const char* key : {"M_ExportAll", "M_ExportCurPage", "M_DefCol", "M_ModuleDownload"})
        EXPECT_TRUE(view->MenuEntry(key)->rec.Enabled) << key;
    // A declared month also closes the ways to edit that bypass the menu: the add button and the
    // cells of the grid.
    EXPECT_FALSE(view->btn_Add->isEnabled());
    EXPECT_FALSE(view->Grid()->Editable());
    delete view;

    // An item other than wages and cumulative labour has no batch deletion by list.
    view = open("0103");
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->MenuEntry("M_BatchDelete"));
}

// Goes from three records to one and then to none, through the same menu entry each time, so every
// step starts from the rows the previous one left.
TEST_F(FillView, DeletingSelectedRowsAsksByCountOrNameAndShowsOneResult) {
    AddWage(NewNsrid(), "张一", NewIdNumber(), "100.00");
    AddWage(NewNsrid(), "张二", NewIdNumber(), "200.00");
    AddWage(NewNsrid(), "张三", NewIdNumber(), "300.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    ui().clear();

    // Nothing selected.
    view->Grid()->MainTree()->ClearSelection();
    view->pc_AdvancePopSelect(Entry("M_Del"));
    EXPECT_TRUE(shown("请选择要删除的信息！"));

    // Refused question: nothing deleted.
    SelectRows(view, {0, 1});
    ui().answer(false);
    view->pc_AdvancePopSelect(Entry("M_Del"));
    EXPECT_TRUE(shown("确认要删除这[2]条信息？"));
    EXPECT_EQ(countWages(), 3);

    // Selected again, so that this attempt does not depend on what the refused one left selected.
    SelectRows(view, {0, 1});
    ui().answer(true);
    ui().clear();
    view->pc_AdvancePopSelect(Entry("M_Del"));
    EXPECT_EQ(countWages(), 1);
    EXPECT_EQ(Label(view->lblRS), "1");
    EXPECT_EQ(Label(view->lblPageRecCount), "共1条记录");
    // The outcome of the deletion is read from the text file viewer rather than from a message
    // box.
    EXPECT_FALSE(lastFileShown().empty()) << "the combined result names its file";

    // Which of the three records is left depends on the display order, so its name is taken from
    // the grid instead of being assumed. The size is asserted first because element 0 is read
    // next.
    ASSERT_EQ(view->Grid()->DataList().size(), 1u);
    std::string last;
    queryAs<IQWT_YKYJ_TaxItem>(view->Grid()->DataList()[0])->GetXM(last);
    SelectRows(view, {0});
    ui().answer(true);
    ui().clear();
    view->pc_AdvancePopSelect(Entry("M_Del"));
    // One selected row is asked about by name, where two were asked about by their number.
    EXPECT_TRUE(shown("确认要删除[" + last + "]这条信息？"));
    EXPECT_EQ(countWages(), 0);
    // Losing the last row switches the entry off in the open view, without reopening it.
    EXPECT_FALSE(view->MenuEntry("M_Del")->rec.Enabled);
}

TEST_F(FillView, TheCombinedDeletionResultGathersBothResultsInOneFile) {
    // Builds a result as a manager would return it. In the calls below, code 2 goes with a message
    // that is the path of a file, and code 1 with a message that is the text itself.
    auto info = [](std::int32_t code, const std::string& text) {
        ComPtr<IErrorInfo> e = makeCom<TErrorInfo>();
        e->SetError(code, text);
        return e;
    };
    // Nothing reported at all.
    ComPtr<IErrorInfo> combined;
    // Even an empty result with code 0 produces a combined one: code 2, whose message is the path
    // of a new file holding the success text.
    CombineResults(combined, info(0, "").get());
    ASSERT_TRUE(combined);
    EXPECT_EQ(combined->GetErrorCode(), 2);
    std::string file;
    combined->GetErrorMsg(file);
    EXPECT_EQ(LoadFileToString(file), "删除成功。");
    // The combined file stays on disk after the call, so the test removes it itself.
    std::filesystem::remove(file);

    // A report file of the first save and a plain text of the second.
    std::string report;
    GetBaseFuncs()->GetTempFileName(".~tmp", report);
    ASSERT_TRUE(SavePrivateFile(report, "明细删除：2条"));
    // A null combined result starts a new file; one already filled is extended, as the second of
    // the next two calls does.
    combined = nullptr;
    CombineResults(combined, info(2, report).get());
    CombineResults(combined, info(1, "汇总删除：1条").get());
    combined->GetErrorMsg(file);
    // The parts are joined by a line break between them, with none after the last.
    EXPECT_EQ(LoadFileToString(file), "明细删除：2条\r\n汇总删除：1条");
    EXPECT_FALSE(std::filesystem::exists(report)) << "the manager's report is taken in";

    // A report the core wrote in GBK joins as the same text.
    ASSERT_TRUE(SavePrivateFile(report, toGbk("人员“张三”已申报，不能删除")));
    // The report path can be used again because the earlier call removed the file. The variable
    // file is not read anew: the third text must arrive in the same combined file.
    CombineResults(combined, info(2, report).get());
    EXPECT_EQ(LoadFileToString(file), "明细删除：2条\r\n汇总删除：1条\r\n人员“张三”已申报，不能删除");
    std::filesystem::remove(file);
}

TEST_F(FillView, CheckFindingsWrittenInGbkReadAsWrittenAndAnOversizedFileIsRefused) {
    std::string findings;
    GetBaseFuncs()->GetTempFileName(".~tmp", findings);
    ComPtr<IErrorInfo> info = makeCom<TErrorInfo>();
    info->SetError(2, findings);

    ASSERT_TRUE(SavePrivateFile(findings, toGbk("张三 住房租金\r\n李四 住房贷款利息\r\n")));
    // The text ends with a line break, yet exactly two lines are expected: the break at the end
    // must not add an empty third one.
    const auto lines = ResultLines(info.get());
    EXPECT_EQ(lines, (std::vector<std::string>{"张三 住房租金", "李四 住房贷款利息"}));
    // These three bytes are U+FFFD in UTF-8, the replacement character that appears when GBK bytes
    // are decoded as if they were UTF-8.
    for (const auto& line : lines) EXPECT_EQ(line.find("\xEF\xBF\xBD"), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(findings)) << "the findings file is removed once read";

    ASSERT_TRUE(SavePrivateFile(findings, ""));
    // Stretches the empty file to one byte more than the limit, the smallest size that has to be
    // refused, without having to build such a text.
    std::filesystem::resize_file(findings, kMaxResultTextBytes + 1);
    // Caught by hand rather than with EXPECT_THROW so that the message can be checked too;
    // reaching ADD_FAILURE means nothing was thrown.
    try {
        ResultLines(info.get());
        ADD_FAILURE() << "an oversized findings file was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("结果文件过大"), std::string::npos) << e.what();
    }
    // Unlike a file that was read, a refused one is left in place, so the test has to delete it.
    EXPECT_TRUE(std::filesystem::exists(findings)) << "a refused file is kept";
    std::filesystem::remove(findings);
}

TEST_F(FillView, MonthDeletionEmptiesTheMonthAfterTheQuestion) {
    AddWage(NewNsrid(), "张一", NewIdNumber(), "100.00");
    AddWage(NewNsrid(), "张二", NewIdNumber(), "200.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    std::string caption;
    // The question and the success message both contain the item's name, so it is asked of the
    // manager instead of being written into the expected texts.
    view->Manager()->GetSDXMMC(caption);

    ui().clear();
    ui().answer(false);
    view->pc_AdvancePopSelect(Entry("M_MonthDelete"));
    EXPECT_TRUE(shown("确定删除整月[2019年01月]的" + caption + "明细数据吗？"));
    EXPECT_EQ(countWages(), 2);

    ui().answer(true);
    // Opening the view can already have raised the counter, so the deletion is judged by a rise
    // above this value, not by a count above zero.
    const int before = refreshes.refreshes;
    view->pc_AdvancePopSelect(Entry("M_MonthDelete"));
    EXPECT_EQ(countWages(), 0);
    EXPECT_TRUE(shown("2019年01月的" + caption + "明细数据删除成功！"));
    EXPECT_EQ(Label(view->lblRS), "0");
    // An empty month has no current page either, hence 0/0 and not 1/1.
    EXPECT_EQ(Label(view->lblPageInfo), "0/0");
    EXPECT_TRUE(WaitFor([&] { return refreshes.refreshes > before; }));
}

TEST_F(FillView, PagesFollowThePageSizeAndABadSizeStoresTheSizeUsed) {
    // Three records fit on one page of the default size 1000, giving 1/1. With a size of 2 they
    // need two pages, the first with 2 rows and the second with 1.
    for (const char* name : {"甲", "乙", "丙"}) AddWage(NewNsrid(), name, NewIdNumber(), "100.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    EXPECT_EQ(Label(view->lblPageInfo), "1/1");

    view->edtPageNum->setText("2");
    view->DoSetNewPageSize();
    EXPECT_EQ(Label(view->lblPageInfo), "1/2");
    EXPECT_EQ(view->Grid()->DataList().size(), 2u);
    EXPECT_FALSE(view->btnPagePre->isEnabled());
    ASSERT_TRUE(view->btnPageNext->isEnabled());
    Click(view->btnPageNext);
    EXPECT_EQ(Label(view->lblPageInfo), "2/2");
    EXPECT_EQ(view->Grid()->DataList().size(), 1u);
    Click(view->btnPagePre);
    EXPECT_EQ(Label(view->lblPageInfo), "1/2");

    // Typing past the cap puts the cap back with the message.
    ui().clear();
    view->edtPageNum->setFocus();
    view->edtPageNum->clear();
    // Typed key by key, since the cap reacts while the clerk types: the digits up to 1000 are
    // within it, and the fifth makes 10001, which is replaced by 10000. The field is emptied
    // before, or the digits would join the old size.
    QTest::keyClicks(view->edtPageNum, "10001");
    EXPECT_TRUE(shown("每页最多显示10000条！"));
    EXPECT_EQ(view->edtPageNum->text().toStdString(), "10000");

    // A size that cannot apply becomes 1000, and 1000 is what is stored.
    struct Case {
        const char* typed;
    };
    for (const Case& c : {Case{"0"}, Case{"abc"}}) {
        SCOPED_TRACE(c.typed);
        // Applies a valid size of 2 before each bad one. Otherwise the 1000 expected below could
        // simply be left over from SetUp or from the previous case.
        view->edtPageNum->setText("2");
        view->DoSetNewPageSize();
        view->edtPageNum->setText(c.typed);
        view->DoSetNewPageSize();
        EXPECT_EQ(view->Pager()->GetPageSize(), 1000);
        EXPECT_EQ(view->edtPageNum->text().toStdString(), "1000");
        std::string stored;
        // The default is empty, so a setting that was never stored cannot pass for 1000.
        GetGlobalSubAppInfo()->ReadUserIniString("SysConfig", "PageSize", "", stored);
        EXPECT_EQ(stored, "1000");
    }
}

TEST_F(FillView, SearchNarrowsTheRowsAndResetBringsThemBack) {
    AddWage(NewNsrid(), "李雷", NewIdNumber(), "100.00");
    AddWage(NewNsrid(), "韩梅梅", NewIdNumber(), "200.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    Click(view->btnFind);
    EXPECT_TRUE(view->pnlSearchPanel->isVisible());
    EXPECT_EQ(view->btnFind->Caption().toStdString(), "收折查询条件");
    view->edtEdtXM->setText("韩梅梅");
    // Typing a name filters nothing yet; the test reads the rows only after the search button is
    // clicked.
    Click(view->btnSearch);
    ASSERT_EQ(view->Grid()->DataList().size(), 1u);
    std::string name;
    queryAs<IQWT_YKYJ_TaxItem>(view->Grid()->DataList()[0])->GetXM(name);
    EXPECT_EQ(name, "韩梅梅");
    Click(view->btnClear);
    EXPECT_TRUE(view->edtEdtXM->text().isEmpty());
    // The reset is checked on the field alone, and the rows are counted after a new search with
    // the empty name.
    Click(view->btnSearch);
    EXPECT_EQ(view->Grid()->DataList().size(), 2u);
    // The same button opens and folds the panel, and its caption names what the next click will
    // do.
    Click(view->btnFind);
    EXPECT_FALSE(view->pnlSearchPanel->isVisible());
    EXPECT_EQ(view->btnFind->Caption().toStdString(), "展开查询条件");
}

TEST_F(FillView, TheMarksFilterKeepsPayeesWithOrWithoutADisabledLoneOrMartyrMark) {
    const std::string marked = NewNsrid();
    ComPtr<INsrItem> payee = AddPayee(marked, "孤老甲", NewIdNumber());
    ASSERT_TRUE(payee);
    payee->SetSFGL(1);
    // The mark belongs to the payee in the register, not to the wage record, so it is saved there
    // before the wage is added and the view loads.
    ASSERT_EQ(TestEnv::get().payees()->SaveNsrItem(payee.get()), 0);
    AddWageOf(payee.get(), marked, "100.00");
    AddWage(NewNsrid(), "常人乙", NewIdNumber(), "200.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->cbxSFJCLSGL_search->currentText(), QStringLiteral("－请选择－"));
    // Reads the names in display order, and the cases compare whole vectors, so the marked payee
    // has to come first when both are shown.
    auto namesShown = [&] {
        std::vector<std::string> names;
        for (auto row : view->Grid()->DataList()) {
            std::string name;
            queryAs<IQWT_YKYJ_TaxItem>(row)->GetXM(name);
            names.push_back(name);
        }
        return names;
    };
    const struct {
        const char* choice;
        std::vector<std::string> names;
    } cases[] = {{"是", {"孤老甲"}}, {"否", {"常人乙"}}, {"－请选择－", {"孤老甲", "常人乙"}}};
    for (const auto& c : cases) {
        // A Qt combo box that is not editable ignores a text that matches none of its items, so
        // each choice must be spelled exactly like the item, full-width dashes included.
        view->cbxSFJCLSGL_search->setCurrentText(QString::fromUtf8(c.choice));
        Click(view->btnSearch);
        EXPECT_EQ(namesShown(), c.names) << c.choice;
    }
    // The loop ends on the prompt, so a real choice is made again to give the reset something to
    // undo.
    view->cbxSFJCLSGL_search->setCurrentText(QStringLiteral("是"));
    Click(view->btnClear);
    Click(view->btnSearch);
    EXPECT_EQ(namesShown().size(), 2u) << "reset brings the prompt back, which filters nothing";
}

TEST_F(FillView, TheClosedAutomaticDeductionOnlyExplainsItself) {
    AddWage(NewNsrid(), "张一", NewIdNumber(), "100.00");
    auto* view = open("0101");
    ASSERT_TRUE(view);
    // Drops whatever was shown while the view opened, so the message found next comes from the
    // call itself.
    ui().clear();
    view->pc_ZDKCPopSelect();
    EXPECT_TRUE(shown("由于系统升级改造，该功能暂时关闭，感谢您的理解和支持。"));
    delete view;
    view = open("0103");
    ASSERT_TRUE(view);
    ui().clear();
    view->pc_ZDKCPopSelect();
    // Only the wage view explains the closure; for item 0103 the same call must show no box at
    // all.
    EXPECT_TRUE(ui().messages().empty());
}

}  // namespace fillviewtests
}  // namespace qwt::wagetax::views::test
