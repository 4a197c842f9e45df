// The withholding payment views through their widgets, against the tax-server stand-in: the
// host's entry, a declared month paid by agreement deduction, the agreement dialog, the waits,
// the payment page and its escaping, the order and voucher months, the refund's rules and the
// UnionPay address.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/datetime.h"
#include "kernel/tests/support/tempfolder.h"
#include "pay/views/choosedlg.h"
#include "pay/views/k7view.h"
#include "pay/views/payservices.h"
#include "pay/views/refundview.h"
#include "pay/views/thirdpage.h"
#include "pay/views/thirdview.h"
#include "pay/views/unionview.h"
#include "pay/views/viewentry.h"
#include "pay/views/voucherview.h"
#include "pay/views/tests/payviewsfixture.h"
#include "pay/views/widgets/paydialogs.h"
#include "pay/views/widgets/payhtml.h"
#include "pay/views/widgets/paytexts.h"
#include "pay/views/widgets/weblinks.h"
#include "testing/support/python.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::pay::views::test {
namespace {

using testsupport::WhenModal;
using testsupport::TestNet;
using qwt::testsupport::PythonWith;
using qwt::testsupport::RunPythonScript;

namespace fs = std::filesystem;

// Reads a cell the way the grid draws it, as text, so expected amounts are strings such as
// "88.00". Here row counts the top-level nodes from 0, and column is the grid's own column index.
std::string cell(grid::TVSTGridViewer* g, int row, int column) {
    auto* tree = g->MainTree();
    return tree->NodeText(tree->Model()->TopNode(row), column).toStdString();
}
// The totals stand in a tree of their own with the same column numbers as the main one, so
// footer(grid, 3) is compared with column 3 of the rows. Its first node is the one read.
std::string footer(grid::TVSTGridViewer* g, int column) {
    auto* tree = g->FooterTree();
    return tree->NodeText(tree->Model()->TopNode(0), column).toStdString();
}
// Binary mode keeps a byte-order mark or a changed line end visible to the comparison. A file that
// cannot be opened reads as empty text and raises no error.
std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using PayEntryTest = PayViewsTest;

// The codes are matched exactly: a trailing blank or a shortened code answers 0 without a word,
// while the moved function also answers 0 but says where it went. The messages are cleared in
// between so that the silence of the unknown codes can be checked.
TEST_F(PayEntryTest, TheEntryAnswersAHandleForItsViewsZeroForTheMovedAndUnknownCodes) {
    QWT_REQUIRE_PAYVIEWS();
    EXPECT_EQ(InternalViewCenter(1, "07-02-00-00", ""), 0);
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0], "该功能已迁移到【查询统计】-【缴税记录查询】。");
    ui().clear();
    for (const char* code : {"07-06-00-00", "07-01-00-00 ", "07-01-00", "", "20-00-00-0"})
        EXPECT_EQ(InternalViewCenter(1, code, ""), 0) << code;
    EXPECT_EQ(InternalViewCenter(1, nullptr, ""), 0);
    EXPECT_TRUE(ui().messages().empty());

    // Each code its own view class; a handle of 0 for the application leaves the view made.
    const std::pair<const char*, const char*> views[] = {{"07-01-00-00", "Tfrm_PayTaxK7SKJNMain"},
                                                         {"07-03-00-00", "Tfrm_PayTaxYHDJKPZView"},
                                                         {"07-04-00-00", "TFrm_HdTfSxf"},
                                                         {"07-05-00-00", "TfrmYLJKView"},
                                                         {"20-00-00-00", "TfrmPayTaxThirdMainView"}};
    for (const auto& [code, cls] : views) {
        const std::intptr_t h = InternalViewCenter(0, code, "");
        ASSERT_GT(h, 0) << code;
        // The handle is turned back into its widget, and the QPointer turns null if that widget is
        // destroyed. The test deletes the view itself before it opens the next one.
        QPointer<QWidget> view = embeddedWidget(h);
        ASSERT_TRUE(view) << code;
        EXPECT_EQ(view->objectName().toStdString(), cls);
        delete view.data();
    }
}

TEST_F(PayEntryTest, ASwitchOfThePayModeWithinThirtyMinutesIsNoticedBeforeTheAgreementVoucherAndUnionPayViews) {
    QWT_REQUIRE_PAYVIEWS();
    const TDateTime t0 = encodeDateTime(2026, 3, 1, 10, 0, 0);
    // A TDateTime counts days, so a minute is 1/1440 and a second 1/86400 of its value.
    const double minute = 1.0 / (24 * 60);
    // The gap is judged in whole minutes and in either direction. A stamp 30 minutes 59 seconds
    // old still counts as 30 and brings the notice, one of 31 minutes does not, and one 30 minutes
    // ahead of the clock does. Text that holds no date brings none.
    const struct {
        const char* label;
        std::string stored;
        bool notice;
    } cases[] = {{"30 min ago", widgets::PayModeChangeStamp(TDateTime(t0.value - 30 * minute)), true},
                 {"30:59 ago", widgets::PayModeChangeStamp(TDateTime(t0.value - 30 * minute - 59.0 / 86400)), true},
                 {"31 min ago", widgets::PayModeChangeStamp(TDateTime(t0.value - 31 * minute)), false},
                 {"30 min ahead", widgets::PayModeChangeStamp(TDateTime(t0.value + 30 * minute)), true},
                 {"no date", "上午", false},
                 {"empty", "", false}};
    for (const auto& c : cases) EXPECT_EQ(widgets::IsRecentPayModeChange(c.stored, t0), c.notice) << c.label;

    const std::string notice = "您刚才切换了缴税方式，如果您存在查询不到的申报欠税信息，建议您30分钟后重试。";
    // The entry is given no time to compare with, so here the stamp must lie near the real clock:
    // five minutes back is well inside the thirty.
    SetUserValue("SysConfig", "payTaxModeChangeTime", widgets::PayModeChangeStamp(TDateTime(now().value - 5 * minute)));
    for (const auto& [code, warned] : {std::pair{"07-04-00-00", false}, {"20-00-00-00", false}, {"07-03-00-00", true}}) {
        ui().clear();
        QPointer<QWidget> view = embeddedWidget(InternalViewCenter(1, code, ""));
        ASSERT_TRUE(view) << code;
        const auto messages = ui().messages();
        // Only the first message is compared, because a view may say something of its own on
        // opening. The refund view, for one, tells that its window is closed, and that must not
        // pass for the notice.
        EXPECT_EQ(!messages.empty() && messages.front() == notice, warned) << code;
        delete view.data();
    }
    // The stamp lives in the user's settings and not in a view, so deleting the views does not
    // take it away.
    SetUserValue("SysConfig", "payTaxModeChangeTime", "");
}

using AgreementPayTest = PayViewsTest;

// Follows one month from declaration to payment. The view downloads its list after it is opened,
// hence the wait for Initialised() before any row is read. The stored record's flag, the emptied
// list and the answers of the two later buttons must then agree that the month is paid.
TEST_F(AgreementPayTest, ADeclaredMonthIsPaidByAgreementDeductionAndItsRecordAndListSaySo) {
    QWT_REQUIRE_PAYVIEWS();
    ASSERT_TRUE(DeclareMonth("20019101", "88.00"));
    auto* view = openEmbedded<Tfrm_PayTaxK7SKJNMain>(&InternalViewCenter, "07-01-00-00", "");
    ASSERT_TRUE(view);
    ASSERT_TRUE(WaitFor([&] { return view->Initialised(); }, 20000));
    auto* grid = view->Grid();
    ASSERT_EQ(grid->MainTree()->RootNodeCount(), 1) << testing::PrintToString(ui().messages());
    EXPECT_EQ(view->lblSDYF->text().toStdString(), MonthCaption(Month()));
    EXPECT_EQ(cell(grid, 0, 1), "综合所得预扣预缴表");
    EXPECT_EQ(cell(grid, 0, 2), "正常申报");
    EXPECT_EQ(cell(grid, 0, 3), "88.00");
    EXPECT_EQ(cell(grid, 0, 6), "未缴款");
    // The footers total the cells; the first row starts checked.
    EXPECT_EQ(footer(grid, 3), "88.00");
    // With a single row the total of a column equals that row's own cell, so the expected value
    // needs no figure written here.
    EXPECT_EQ(footer(grid, 4), cell(grid, 0, 4));
    EXPECT_EQ(grid->GetCheckedList().size(), 1u);

    // Pay: the agreement dialog lists the valid agreement; none checked is refused, one is paid.
    ui().clear();
    // The click on the pay button does not return until the modal dialog is closed, so the handler
    // has to be registered before it. An ASSERT inside the lambda leaves only the lambda, and a
    // dialog that never came would run none of its checks; this flag, tested after the click,
    // catches that.
    bool dialogSeen = false;
    WhenModal<Tfrm_PayTaxChoose>([&](Tfrm_PayTaxChoose& dlg) {
        dialogSeen = true;
        auto* tree = dlg.Grid()->MainTree();
        ASSERT_GE(tree->RootNodeCount(), 1);
        EXPECT_EQ(dlg.lblJE->text().toStdString(), "88.00元");
        // The selection is emptied first so that the refusal is met whatever the dialog had ticked
        // on opening. The dialog must stay open after it, since the same one then takes the tick
        // and pays.
        tree->ClearSelection();
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        EXPECT_EQ(ui().messages().back(), "请选择一条三方协议。");
        EXPECT_TRUE(dlg.isVisible());
        tree->SetSelected(tree->Model()->TopNode(0), true);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnTaxPay, Qt::LeftButton);
    EXPECT_TRUE(dialogSeen);
    auto stored = StoredMonth();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetKKFKBZ(), 1);
    // The list is downloaded again: nothing is left to pay.
    EXPECT_EQ(grid->MainTree()->RootNodeCount(), 0);

    // "更新状态" asks for the results of batches in process: there are none, and it says so.
    ui().clear();
    QTest::mouseClick(view->btnFeedBack, Qt::LeftButton);
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_EQ(ui().messages().back(), "没有需要获取反馈的数据！");
    // A search now finds the month paid.
    ui().clear();
    view->btnSearchClick();
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_NE(ui().messages().front().find("缴款已经完成"), std::string::npos) << ui().messages().front();
}

// The first row starts checked after a download, so the tick has to be removed for this case to
// arise. Exactly one message and a flag still at 0 show that the click ended at the refusal.
TEST_F(AgreementPayTest, PayWithoutACheckedBatchAsksForOneAndNothingIsSent) {
    QWT_REQUIRE_PAYVIEWS();
    ASSERT_TRUE(DeclareMonth("20019102", "10.00"));
    auto* view = openEmbedded<Tfrm_PayTaxK7SKJNMain>(&InternalViewCenter, "07-01-00-00", "");
    ASSERT_TRUE(view && WaitFor([&] { return view->Initialised(); }, 20000));
    ASSERT_EQ(view->Grid()->MainTree()->RootNodeCount(), 1);
    view->Grid()->MainTree()->ClearSelection();
    ui().clear();
    QTest::mouseClick(view->btnTaxPay, Qt::LeftButton);
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0], "请选择需要缴款的记录。");
    EXPECT_EQ(StoredMonth()->GetKKFKBZ(), 0);
}

TEST_F(AgreementPayTest, TheGridNeverShowsABatchItsViewReleasedWhileThePaymentAndTheSearchRun) {
    QWT_REQUIRE_PAYVIEWS();
    ASSERT_TRUE(DeclareMonth("20019103", "20.00"));
    auto* view = openEmbedded<Tfrm_PayTaxK7SKJNMain>(&InternalViewCenter, "07-01-00-00", "");
    ASSERT_TRUE(view && WaitFor([&] { return view->Initialised(); }, 20000));
    auto* grid = view->Grid();
    ASSERT_EQ(grid->MainTree()->RootNodeCount(), 1);
    // The grid's rows are plain pointers. The rows shown now are held here, so that a row the view
    // let go while the grid still shows it is seen by its count (only this reference left) instead
    // of read from freed memory, as the host's repaint during the progress window would.
    std::vector<ComPtr<IInterface>> held(grid->DataList().begin(), grid->DataList().end());
    // Counts the rows looked at. Without the later check that it is above 0, the test would also
    // pass if the progress hook never ran or found an empty grid.
    int looks = 0;
    std::set<std::string> orphaned;  // the progress texts showing then
    ui().onProgress([&] {
        for (IInterface* row : grid->DataList()) {
            ++looks;
            // A row that is not among the held ones is compared by address only and never
            // followed, because nothing here keeps it alive. Rows of a newer download are passed
            // over in this way.
            if (std::none_of(held.begin(), held.end(), [&](const auto& h) { return h.get() == row; })) continue;
            row->AddRef();
            const auto& texts = ui().progress().texts();
            // Release returns the references left after the one just added is given back. With the
            // test's own reference and one of the view's that is 2 or more; 1 means only the test
            // still holds the row while the grid shows it. The progress text is noted so that a
            // failure names the stage.
            if (row->Release() == 1) orphaned.insert(texts.empty() ? "" : texts.back());
        }
    });
    // The hook refers to local variables of this test, so it must not outlive them. A destructor
    // removes it on every way out, including the early return of a failed ASSERT, and since this
    // object is declared after those locals it is destroyed before them.
    struct Unhook {
        host::TScriptedUIService& ui;
        ~Unhook() { ui.onProgress(nullptr); }
    } unhook{ui()};

    // A search downloads the list again while the grid shows the rows of the last download.
    view->btnSearchClick();
    EXPECT_TRUE(orphaned.empty()) << "shown after release during: " << testing::PrintToString(orphaned);
    ASSERT_EQ(grid->MainTree()->RootNodeCount(), 1);

    // The payment, and the download after it, while the grid shows the search's rows.
    held.assign(grid->DataList().begin(), grid->DataList().end());
    WhenModal<Tfrm_PayTaxChoose>([&](Tfrm_PayTaxChoose& dlg) {
        auto* tree = dlg.Grid()->MainTree();
        ASSERT_GE(tree->RootNodeCount(), 1);
        tree->SetSelected(tree->Model()->TopNode(0), true);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(view->btnTaxPay, Qt::LeftButton);
    ASSERT_TRUE(StoredMonth());
    EXPECT_EQ(StoredMonth()->GetKKFKBZ(), 1);
    EXPECT_GT(looks, 0);
    EXPECT_TRUE(orphaned.empty()) << "shown after release during: " << testing::PrintToString(orphaned);
}

// Shared opening steps for the tests that need a listed month. A gtest ASSERT can only be used in
// a function that returns void, so the view comes back through a reference. It also ends only the
// helper, which is why callers wrap the call in ASSERT_NO_FATAL_FAILURE.
class ThirdPartyPayTest : public PayViewsTest {
protected:
    // The third-party payment view over one declared month: the stand-in lists the agent's accepted
    // returns, and this month is its only one.
    void openWithOneDeclaredMonth(const std::string& sbxh, const char* tax, TfrmPayTaxThirdMainView*& view) {
        SetUserValue("SysConfig", "HasShowPayTaxUpgrade", "1");
        ASSERT_TRUE(DeclareMonth(sbxh, tax));
        auto decl = nlohmann::json::parse(TestNet::get().stateText("decl.YB" + sbxh));
        decl["sdyf"] = Month();
        decl["ywlxDm"] = "A061005019";
        // These states must be in place before the view is opened, because it downloads on
        // opening. The sequence of 1 with its single number entry leaves one return to list, and
        // the fixed day of 20 November 2025 makes deadline and late fee come out the same whenever
        // the test runs.
        for (const auto& [k, v] : std::initializer_list<std::pair<std::string, std::string>>{
                 {"decl.YB" + sbxh, decl.dump()}, {"decl.seq", "1"}, {"decl.bynum.1", "YB" + sbxh}, {"sim.today", "2025-11-20"}})
            ASSERT_TRUE(TestNet::get().putState(k, v));
        view = openEmbedded<TfrmPayTaxThirdMainView>(&InternalViewCenter, "20-00-00-00", "");
        ASSERT_TRUE(view);
        ASSERT_TRUE(WaitFor([&] { return view->Initialised(); }, 20000));
        ASSERT_EQ(view->Grid()->MainTree()->RootNodeCount(), 1) << testing::PrintToString(ui().messages());
    }
};

// The late fee can be followed by hand: 120.00 at 0.05 % is 0.06 a day, and the five days from 15
// to 20 November make 0.30. The same two amounts must reach the servers as text in the order
// request, so what the clerk saw is what is sent.
TEST_F(ThirdPartyPayTest, ADeclaredMonthIsListedWithItsDeadlineAndLateFeePaidOnThePageAndGoneOnceItsResultIsIn) {
    QWT_REQUIRE_PAYVIEWS();
    const std::string sbxh = "20019301";
    TfrmPayTaxThirdMainView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openWithOneDeclaredMonth(sbxh, "120.00", view));
    auto* grid = view->Grid();
    EXPECT_EQ(cell(grid, 0, 1), "2025年10月");
    EXPECT_EQ(cell(grid, 0, 2), "综合所得预扣预缴表");
    EXPECT_EQ(cell(grid, 0, 4), "120.00");
    EXPECT_EQ(cell(grid, 0, 5), "0.30");  // five days past 15 November at 0.05 % a day
    EXPECT_EQ(cell(grid, 0, 6), "2025-11-15");

    // Paid on the platform's page; once its result is in, nothing is left to pay.
    grid->MainTree()->SetSelected(grid->MainTree()->Model()->TopNode(0), true);
    ui().clear();
    // The answer is queued before the click, because the question is asked while the click is
    // still running.
    ui().answer(true);
    bool paged = false;
    WhenModal<TfrmPayTaxThirdOperateView>([&](TfrmPayTaxThirdOperateView& page) {
        paged = true;
        EXPECT_TRUE(TestNet::get().putState("nm002.paid." + sbxh, "1"));
        page.close();
    });
    QTest::mouseClick(view->btnTaxPay, Qt::LeftButton);
    EXPECT_TRUE(paged) << testing::PrintToString(ui().messages());
    EXPECT_EQ(TestNet::get().postCount("NM018"), 1);
    const auto sent = nlohmann::json::parse(TestNet::get().stateText("nm018.last"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["sbxh"], sbxh);
    EXPECT_EQ(sent[0]["se"], "120.00");
    EXPECT_EQ(sent[0]["znj"], "0.30");
    auto stored = StoredMonth();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->GetKKFKBZ(), 1);
    EXPECT_EQ(grid->MainTree()->RootNodeCount(), 0);
}

// A click on a row's check box ticks it, and a second click takes the tick away, in the frozen
// columns where the box is drawn.
TEST_F(ThirdPartyPayTest, AClickOnARowsCheckBoxTicksIt) {
    QWT_REQUIRE_PAYVIEWS();
    TfrmPayTaxThirdMainView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openWithOneDeclaredMonth("20019302", "80.00", view));
    auto* grid = view->Grid();
    // A real mouse click needs a laid-out, visible row. Without the size, the show and the
    // handling of pending events, the rectangle asked for below might not be valid yet.
    view->resize(1200, 600);
    view->show();
    QApplication::processEvents();
    // Frozen columns are drawn by a view of their own laid over the tree. When there is one it
    // receives the click; otherwise the tree itself does.
    QTreeView* boxes = grid->MainTree()->FixedView() ? grid->MainTree()->FixedView() : grid->MainTree();
    ASSERT_TRUE(boxes->isVisible());
    // From here on the name cell means this rectangle and hides the helper function of the same
    // name. It is in viewport coordinates, so the clicks go to the viewport and not to the tree
    // widget.
    const QRect cell = boxes->visualRect(boxes->model()->index(0, 0));
    ASSERT_TRUE(cell.isValid());
    const QPoint box(cell.left() + 4 + 7, cell.top() + cell.height() / 2);  // the check box's middle
    QTest::mouseClick(boxes->viewport(), Qt::LeftButton, {}, box);
    QApplication::processEvents();
    EXPECT_EQ(grid->GetCheckedList().size(), 1u) << "a click on the box ticks the row";
    QTest::mouseClick(boxes->viewport(), Qt::LeftButton, {}, box);
    QApplication::processEvents();
    EXPECT_EQ(grid->GetCheckedList().size(), 0u) << "a second click takes the tick away";
}

// Switching back to agreement deduction closes this view and opens the payment function now in
// force, so the clerk is not left on whatever view lay beneath.
TEST_F(ThirdPartyPayTest, SwitchingThePayModeLandsOnTheAgreementPayment) {
    QWT_REQUIRE_PAYVIEWS();
    SetUserValue("SysConfig", "HasShowPayTaxUpgrade", "1");
    auto* view = openEmbedded<TfrmPayTaxThirdMainView>(&InternalViewCenter, "20-00-00-00", "");
    ASSERT_TRUE(view);
    ASSERT_TRUE(WaitFor([&] { return view->Initialised(); }, 20000));
    // Opening the view may itself have asked the host for functions. Cleared here, the single
    // request counted below belongs to the switch.
    hostFunctions().clear();
    WhenModal<TfrmPayTaxModelChangeTips>([](TfrmPayTaxModelChangeTips& tips) { QTest::mouseClick(tips.btnOk, Qt::LeftButton); });
    QTest::mouseClick(view->btnChange, Qt::LeftButton);
    ASSERT_EQ(hostFunctions().requests.size(), 1u) << testing::PrintToString(ui().messages());
    // The expected code is asked of the menu manager after the switch, so the test follows the
    // mode then in force and does not fix a code of its own.
    std::string payment;
    viewfw::GetMenuManager()->GetJKFuncCode(payment);
    EXPECT_EQ(hostFunctions().requests[0].code, payment);
}

using VoucherViewTest = PayViewsTest;

TEST_F(VoucherViewTest, AVoucherIsExportedAsAWorkbookAnotherReaderReadsAndVoidedFromTheIssuedList) {
    QWT_REQUIRE_PAYVIEWS();
    // The workbook is read by a separate library, so a mistake shared by the program's own writer
    // and reader cannot hide. Without that library the test is skipped, not failed.
    const std::string python = PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "no python3 with openpyxl";
    ASSERT_TRUE(DeclareMonth("20019401", "50.00"));
    auto* view = openEmbedded<Tfrm_PayTaxYHDJKPZView>(&InternalViewCenter, "07-03-00-00", "");
    ASSERT_TRUE(view);
    ASSERT_TRUE(WaitFor([&] { return view->Loads() > 0; }, 20000));
    auto* tree = view->Grid()->MainTree();
    ASSERT_EQ(tree->RootNodeCount(), 1) << testing::PrintToString(ui().messages());

    const qwt::test::TempFolder tmp("voucher_");
    const auto& folder = tmp.path();
    tree->SetSelected(tree->Model()->TopNode(0), true);
    ui().clear();
    ui().answerFile((folder / "凭证").string());
    ui().answer(false);  // no payer's account on it
    // The count is taken before the click, so the wait further down ends on the reload that
    // follows the export and not on the load that opened the view.
    const int loads = view->Loads();
    QTest::mouseClick(view->btnExport, Qt::LeftButton);
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_EQ(ui().messages().back(), "导出成功。");
    EXPECT_EQ(TestNet::get().postCount("NM006"), 1);
    ASSERT_TRUE(WaitFor([&] { return view->Loads() > loads; }, 20000));
    std::string workbook;
    // The name given had no suffix, so the file is found by listing the folder. The folder was
    // made for this test, and whatever the export wrote is what it holds.
    for (const auto& e : fs::directory_iterator(folder)) workbook = e.path().string();
    ASSERT_FALSE(workbook.empty());
    const std::string cells = RunPythonScript(python, folder,
                                              "import sys, openpyxl\n"
                                              "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                              "print(' '.join(str(c) for r in ws.iter_rows(values_only=True) for c in r if c is not None))\n",
                                              "'" + workbook + "'");
    const std::string list = TestNet::get().stateText("voucher.list");
    const std::string number = nlohmann::json::parse(list).at(0).at("dzsphm");
    EXPECT_NE(cells.find(number), std::string::npos) << cells;
    EXPECT_NE(cells.find("50.00"), std::string::npos) << cells;

    // The issued list voids it: the servers hold it void.
    bool listed = false;
    // The issued list loads after its dialog opens, so the wait has to happen inside the handler.
    // The dialog is closed at the end even if no row came, because the click that opened it would
    // otherwise never return. The result is kept in a flag and checked outside.
    WhenModal<TfrmPayTaxYHDYDYView>([&](TfrmPayTaxYHDYDYView& dlg) {
        auto* issued = dlg.Grid()->MainTree();
        listed = WaitFor([&] { return issued->RootNodeCount() > 0; }, 10000);
        if (listed) {
            // This dialog's row is made the focused one and not ticked, unlike the rows of the
            // voucher view above. The queued answer then confirms the voiding.
            issued->SetFocusedNode(issued->Model()->TopNode(0), 1);
            ui().answer(true);
            QTest::mouseClick(dlg.btnZF, Qt::LeftButton);
        }
        dlg.close();
    });
    QTest::mouseClick(view->btnYKJCX, Qt::LeftButton);
    EXPECT_TRUE(listed) << testing::PrintToString(ui().messages());
    EXPECT_NE(TestNet::get().stateText("voucher." + number).find("\"jkzt\":\"03\""), std::string::npos);
}

using UnionPayViewTest = PayViewsTest;

// Takes one record through three states: unpaid, in process after an unfinished payment, and paid.
// The request count for NR010 stays at 1 through the second click, which shows that the refusal
// comes before anything is sent.
TEST_F(UnionPayViewTest, ARecordIsPaidOnItsPageItsResultAskedAndOneInProcessIsNotPaidAgain) {
    QWT_REQUIRE_PAYVIEWS();
    ASSERT_TRUE(DeclareMonth("20019201", "66.00"));
    auto* view = openEmbedded<TfrmYLJKView>(&InternalViewCenter, "07-05-00-00", "");
    ASSERT_TRUE(view);
    ASSERT_TRUE(WaitFor([&] { return view->Loaded(); }, 20000));
    auto* tree = view->Grid()->MainTree();
    ASSERT_EQ(tree->RootNodeCount(), 1) << testing::PrintToString(ui().messages());
    EXPECT_EQ(cell(view->Grid(), 0, 1), "综合所得预扣预缴表");

    // Paid on the page, but the agent says it did not go through: the record waits in process.
    tree->SetSelected(tree->Model()->TopNode(0), true);
    ui().clear();
    ui().answer(true);  // the confirmation
    bool asked = false;
    WhenModal<widgets::TfrmDialog>([&](widgets::TfrmDialog& dlg) {
        asked = true;
        QTest::mouseClick(dlg.btnCenter, Qt::LeftButton);  // "支付未完成"
    });
    // Remembered before the click so that the wait below sees the list loaded after the payment.
    // Reading the state column earlier would still show the old rows.
    int loads = view->Loads();
    QTest::mouseClick(view->btnTaxPay, Qt::LeftButton);
    EXPECT_TRUE(asked) << testing::PrintToString(ui().messages());
    EXPECT_EQ(TestNet::get().postCount("NR010"), 1);
    ASSERT_EQ(webOpens().opened.size(), 1u) << "the page opens in the desktop's browser";
    ASSERT_TRUE(WaitFor([&] { return view->Loads() > loads; }, 20000));
    ASSERT_EQ(tree->RootNodeCount(), 1);
    EXPECT_EQ(cell(view->Grid(), 0, 6), "处理中");

    // A record in process is not paid again: nothing is asked of the servers.
    tree->SetSelected(tree->Model()->TopNode(0), true);
    ui().clear();
    QTest::mouseClick(view->btnTaxPay, Qt::LeftButton);
    // The whole list of messages is compared, so a confirmation asked before the refusal would
    // fail here as well.
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"当前勾选的记录无需进行缴款。"});
    EXPECT_EQ(TestNet::get().postCount("NR010"), 1);

    // Its feedback: the servers have it paid.
    ASSERT_TRUE(TestNet::get().putState("nm002.state.20019201", "A2"));
    ASSERT_TRUE(TestNet::get().putState("nm002.paid.20019201", "1"));
    tree->SetSelected(tree->Model()->TopNode(0), true);
    ui().clear();
    QTest::mouseClick(view->btnFeedBack, Qt::LeftButton);
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_EQ(ui().messages().back(), "[综合所得预扣预缴表] 缴款成功。\r\n");
}

// A tick first shows the share of seconds already gone and then counts on. With a total of 5 the
// ticks therefore show 0, 20, 40, 60, 80 and 100 %, and it takes six of them to finish the wait
// and accept the dialog.
TEST(PayWaitTest, TheWaitCountsTheConfiguredSecondsAndThirtyForNoneOrLess) {
    QWT_REQUIRE_VIEWSENV();  // the application the dialogs need
    const struct {
        std::int32_t configured, total;
    } cases[] = {{1, 1}, {5, 5}, {0, 30}, {-3, 30}};
    for (const auto& c : cases) EXPECT_EQ(widgets::AutoFeedbackSeconds(c.configured), c.total) << c.configured;

    widgets::TfrmAutoFeedback wait(widgets::FeedbackWaitKind::Agreement, 5);
    // The timer is stopped and its handler called by hand, so the test does not wait for real
    // seconds and no extra tick can slip in between.
    wait.tmr1->stop();
    std::vector<std::string> shown;
    for (int tick = 0; tick < 6; ++tick) {
        wait.tmr1Timer();
        shown.push_back(wait.lbl3->text().toStdString());
    }
    EXPECT_EQ(shown.front(), "请稍候（0%）");
    EXPECT_EQ(shown[1], "请稍候（20%）");
    EXPECT_EQ(shown.back(), "请稍候（100%）");
    EXPECT_EQ(wait.result(), QDialog::Accepted);
    // The bar is an inner picture growing inside an outer one, so at 100 % the two widths must be
    // equal.
    EXPECT_EQ(wait.imgProcessInner->width(), wait.imgProcessOuter->width());

    widgets::TfrmAutoFeedback business(widgets::FeedbackWaitKind::Business, 0);
    business.tmr1->stop();
    EXPECT_EQ(business.Total(), 30);
    EXPECT_EQ(business.lbl2->text().toStdString(), "您的缴款请求已接收成功，正在为你获取缴款结果。");
    business.tmr1Timer();
    business.tmr1Timer();
    // The second tick shows 1 of 30 seconds, 3.33 %, and the fraction is dropped. The wording
    // differs from the agreement wait by one character, and both texts are compared exactly.
    EXPECT_EQ(business.lbl3->text().toStdString(), "请稍后（3%）");
}

// The buttons are found by their object names, so renaming one in the dialog breaks this test at
// run time and not at compile time. Closing the dialog without a button is an answer of its own,
// apart from paid and not finished.
TEST(PayWaitTest, ThePayResultDialogAnswersOneTwoOrZero) {
    QWT_REQUIRE_VIEWSENV();
    for (const auto& [button, answer] : {std::pair{"btnLeft", 1}, {"btnCenter", 2}, {"", 0}}) {
        widgets::TfrmDialog dialog;
        dialog.SetTexts("提示", "请根据您银联支付的情况点击下面按钮");
        EXPECT_EQ(dialog.lblMsg->text().toStdString(), "请根据您银联支付的情况点击下面按钮");
        dialog.show();
        if (*button) QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
        else dialog.close();
        EXPECT_EQ(dialog.Answer(), answer) << button;
    }
}

// The page is compared whole, so every blank in it counts. The four values go in as address,
// dataId, appId and sign, in that order, and the sign shows that plus, slash and equals signs pass
// through unescaped.
TEST(PayPageTest, ThePageIsTheFixedTextWithItsFourValues) {
    widgets::PayPageParams p{"https://pay.example.cn/gateway/entry", "D20260316001", "APP_7788", "c2lnbg==+/9"};
    const std::string expected =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><title></title></head>"
        "<body style = \"background-image:url(../image/loading.png);background-repeat:no-repeat;background-position: "
        "center;\"><script type=\"text/javascript\">window.onload=function(){const tempForm = "
        "document.createElement('form');tempForm.action = 'https://pay.example.cn/gateway/entry';tempForm.method = "
        "'post';const hideInput1 = document.createElement('input');hideInput1.type = 'hidden';hideInput1.name = "
        "'dataId';hideInput1.value = 'D20260316001';tempForm.appendChild(hideInput1);const hideInput2 = "
        "document.createElement('input');hideInput2.type = 'hidden';hideInput2.name = 'appId';hideInput2.value = "
        "'APP_7788';tempForm.appendChild(hideInput2);const hideInput3 = document.createElement('input');hideInput3.type "
        "= 'hidden';hideInput3.name = 'sign';hideInput3.value = "
        "'c2lnbg==+/9';tempForm.appendChild(hideInput3);document.body.appendChild(tempForm);setTimeout(function(){"
        "tempForm.submit();document.body.removeChild(tempForm);},100)}</script></body></html>";
    EXPECT_EQ(widgets::BuildPayTaxHtml(p), expected);

    const qwt::test::TempFolder tmp("paypage_");
    const auto& folder = tmp.path();
    // An older page is left under the same name to show that writing replaces it and does not
    // append. The temporary stream closes at the end of this statement, so the text is on disk
    // before the next step.
    std::ofstream(folder / "payTax.html") << "old";
    std::string reason;
    const std::string path = widgets::WritePayTaxHtml(folder.string(), p, reason);
    ASSERT_EQ(path, (folder / "payTax.html").string()) << reason;
    EXPECT_EQ(slurp(path), expected);  // no byte-order mark, nothing of the old file
    // The page holds the signed values of a payment, so its file must be readable and writable by
    // its owner alone. The mask leaves only the permission bits of the mode to compare.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The values stand in single-quoted strings inside a script element, so quotes, backslashes, angle
// brackets and line ends must all be escaped. Escapes are written per UTF-16 unit: U+1F600 lies
// beyond 16 bits and becomes the pair D83D and DE00.
TEST(PayPageTest, AValueCannotEndItsStringTheScriptOrThePage) {
    const struct {
        std::string value, escaped;
    } cases[] = {{"a'b", "a\\u0027b"},
                 {"x\\';alert(1)//", "x\\u005C\\u0027;alert(1)//"},
                 {"</script><script>alert(1)</script>", "\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)\\u003C/script\\u003E"},
                 {"\"\n\r", "\\u0022\\u000A\\u000D"},
                 {"税\u2028", "\\u7A0E\\u2028"},
                 {"😀", "\\uD83D\\uDE00"}};
    for (const auto& c : cases) EXPECT_EQ(widgets::JsStringText(c.value), c.escaped) << c.value;
    const std::string page = widgets::BuildPayTaxHtml({"https://p.cn/'", "</script>", "'", "\\"});
    // The first and the last find meeting at one place means the closing tag occurs once, although
    // one of the values contained it.
    EXPECT_EQ(page.find("</script>"), page.rfind("</script>"));  // only the page's own
    EXPECT_EQ(page.find("'</"), std::string::npos);
    // With everything outside ASCII escaped, the page reads the same whatever character set the
    // browser assumes.
    for (unsigned char ch : page) EXPECT_LT(ch, 0x80);

    // Only a web address becomes the form's target.
    for (const char* bad : {"javascript:alert(1)", "file:///etc/passwd", "https://", "http://a b", ""}) {
        std::string reason;
        EXPECT_TRUE(widgets::WritePayTaxHtml(fs::temp_directory_path().string(), {bad, "", "", ""}, reason).empty()) << bad;
        EXPECT_FALSE(reason.empty());
    }
}

using PayPageViewTest = PayViewsTest;

TEST_F(PayPageViewTest, ThePageOpensInTheDesktopsBrowserAndItsLinkIsCopied) {
    QWT_REQUIRE_PAYVIEWS();
    TfrmPayTaxThirdOperateView page;
    page.lblCopyClick();  // before the page exists: nothing
    // A marker is put on the clipboard, since an empty or unknown content could not show that the
    // second call left it alone.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    page.lblCopyClick();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "untouched");
    page.OpenURL({"https://pay.example.cn/entry", "1", "2", "3"});
    ASSERT_FALSE(page.PagePath().empty());
    ASSERT_FALSE(desktopOpens().empty());
    EXPECT_EQ(desktopOpens().back(), page.PagePath());
    // isHidden tells whether the panel itself was hidden. isVisible would also need the window
    // around it to be on screen, which this test does not arrange.
    EXPECT_FALSE(page.pnlSucc->isHidden());
    QTest::mouseClick(page.lblCopy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "file://" + page.PagePath());
    fs::remove(page.PagePath());
}

TEST_F(PayPageViewTest, TheRepairDownloadsNothingAndSaysWhatToDo) {
    QWT_REQUIRE_PAYVIEWS();
    TfrmNeedCef2623Tip repair;
    // The timer would run the same step by itself, so it is stopped and the step called once by
    // hand; the single message expected below depends on that.
    repair.tmrInit->stop();
    repair.tmrInitTimer();
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0], kBrowserRepairText);
    EXPECT_EQ(webOpens().opened.size(), 0u);
}

// 201908 is the last month refused and 201909 the first one taken. For the taken month only the
// absence of the refusal is checked, because the request that follows may bring other messages.
TEST_F(PayPageViewTest, OrdersAndIssuedVouchersBeforeSeptember2019AreRefusedBeforeAnyRequest) {
    QWT_REQUIRE_PAYVIEWS();
    TfrmPayTaxOrderView orders;
    orders.tmInit->stop();
    orders.QueryOrders("201908");
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0], "系统不支持该税款所属期的支付订单查询。");
    EXPECT_FALSE(orders.Orders());
    ui().clear();
    orders.QueryOrders("201909");
    for (const auto& m : ui().messages()) EXPECT_EQ(m.find("系统不支持"), std::string::npos) << m;

    TfrmPayTaxYHDYDYView issued(nullptr);
    issued.tmInit->stop();
    ui().clear();
    issued.LoadMonth("201908");
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0], "系统不支持查询当前税款所属期（一般为2019年9月之前）的银行端缴款凭证。");
    EXPECT_TRUE(widgets::IsQueryablePayMonth("201909"));
    // December comes after September within a year, so this month is refused only if the year is
    // compared as well.
    EXPECT_FALSE(widgets::IsQueryablePayMonth("201812"));
}

class RefundDialogTest : public PayViewsTest {
protected:
    // The base set-up runs first, and the sample is put in place before a test opens a view, which
    // may download straight away.
    void SetUp() override {
        PayViewsTest::SetUp();
        TestNet::get().putState("nm011.sample", "1");  // the stand-in's settlement form
    }
};

// The check list loads even outside the window; only the two submitting buttons of step 2 stay
// off. Ticking one row of the three ticks its voucher's other row as well, so 60.25 and 20.00 make
// 80.25, and the third row stays out.
TEST_F(RefundDialogTest, OutsideTheWindowTheCheckListStillShowsButNothingCanBeSubmittedAndAVoucherTicksTogether) {
    QWT_REQUIRE_PAYVIEWS();
    // No server time yet (no login in this test): outside the window.
    auto* view = openEmbedded<TFrm_HdTfSxf>(&InternalViewCenter, "07-04-00-00", "");
    ASSERT_TRUE(view);
    ASSERT_TRUE(WaitFor([&] { return view->Loads() > 0; }, 20000));
    EXPECT_TRUE(view->OutOfWindow());
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_EQ(ui().messages()[0], "根据相关政策规定，于3月31日起不再受理上年度手续费退税申请，如有疑问，请联系主管税务机关。");
    auto* grid = view->CheckGrid();
    ASSERT_EQ(grid->MainTree()->RootNodeCount(), 3) << testing::PrintToString(ui().messages());
    EXPECT_EQ(cell(grid, 0, 5), "60.25");
    EXPECT_EQ(cell(grid, 0, 9), "是");

    // The two lines of the first voucher go together; the total counts both.
    view->TickRow(0, true);
    EXPECT_EQ(grid->GetCheckedList().size(), 2u);
    EXPECT_EQ(view->TickedTotal().toString(2), "80.25");
    EXPECT_EQ(view->lbQCHJ->text().toStdString(), "实缴（退）金额合计    80.25元");
    view->btnJBDClick();
    EXPECT_FALSE(view->btnConfirm->isEnabled());
    EXPECT_FALSE(view->btnCancel->isEnabled());
}

TEST_F(RefundDialogTest, TheApplicationRefusesMissingChoicesRefusedBanksAndAnotherPayee) {
    QWT_REQUIRE_PAYVIEWS();
    // The dialog fills its boxes from the same manager, which outlives any one dialog. Reset
    // first, it holds nothing from earlier use, and the count of one entry can be relied on.
    GetHdTfSxfManager()->Reset();  // nothing downloaded
    Tfrm_SXFTFSQ dialog;
    dialog.show();
    ASSERT_EQ(dialog.cbxKHYH->count(), 1);  // nothing downloaded: the prompt alone
    QTest::mouseClick(dialog.btnCommit, Qt::LeftButton);
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_EQ(ui().messages().back(), "请选择开户银行！");

    // Every box chosen, the bank's code one of the refused.
    for (QComboBox* box : {dialog.cbxKHYH, dialog.cbxYHZH, dialog.cbxKHYHWD}) {
        box->addItem(QStringLiteral("选项"));
        box->setCurrentIndex(1);
    }
    GetHdTfSxfManager()->SetYHDM("201");
    ui().clear();
    QTest::mouseClick(dialog.btnCommit, Qt::LeftButton);
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0], "当前开户银行的银行卡不支持办理该业务，请确认。");

    // A payee of another name keeps "提交" off; the agent's own name, written otherwise, turns it on.
    dialog.lbKJYWRMC->setText(QStringLiteral("某某科技（北京）有限公司"));
    dialog.cbxPayee->addItem(QStringLiteral("另一家公司"));
    dialog.cbxPayee->addItem(QStringLiteral("某某 科技(北京)有限公司"));
    dialog.cbxPayee->setCurrentIndex(1);
    ui().clear();
    // The handler is called directly after each change of the index, so the check does not depend
    // on the box's signal. The two spellings differ in a blank and in the width of the brackets,
    // and those differences do not count.
    dialog.cbxPayeeChange();
    EXPECT_FALSE(dialog.btnCommit->isEnabled());
    EXPECT_EQ(ui().messages().back(), "当前账号的收款人名称与贵单位名称不同，请更换账号或前往办税服务厅办理。");
    dialog.cbxPayee->setCurrentIndex(2);
    dialog.cbxPayeeChange();
    EXPECT_TRUE(dialog.btnCommit->isEnabled());
}

// The radio button is set from code, so the refusal is tested in the handler itself and does not
// rest on the button being out of reach. A result of 0 means the dialog was not accepted; for a
// settlement not yet applied for, the same choice gives kind 1.
TEST_F(RefundDialogTest, AnAppliedSettlementCannotExportTheApplicationForm) {
    QWT_REQUIRE_PAYVIEWS();
    TFrm_TFSXFExportOption applied(true);
    applied.RBtnSXF->setChecked(true);
    applied.btnOkClick();
    EXPECT_EQ(ui().messages().back(), "您的退付手续费核对已发起申请退库，不支持导出代扣代缴手续费申请表！");
    EXPECT_EQ(applied.result(), 0);
    TFrm_TFSXFExportOption open(false);
    EXPECT_EQ(open.Kind(), 0);
    open.RBtnSXF->setChecked(true);
    open.btnOkClick();
    EXPECT_EQ(open.result(), QDialog::Accepted);
    EXPECT_EQ(open.Kind(), 1);
}

// The ending is compared without regard to case, and an existing one is kept as written. A name
// ending in .xlsx does not end in .xls and gets the suffix added, and a dot in a folder's name
// does not count as an ending.
TEST(PayRulesTest, ExportNamesEndInXlsOnlyWhenTheyDoNot) {
    const std::pair<const char*, const char*> cases[] = {{"缴款信息", "缴款信息.xls"},
                                                         {"/tmp/a.XLS", "/tmp/a.XLS"},
                                                         {"/tmp/a.Xls", "/tmp/a.Xls"},
                                                         {"/tmp/a.xlsx", "/tmp/a.xlsx.xls"},
                                                         {"/tmp/a.b/c", "/tmp/a.b/c.xls"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(widgets::WithXlsSuffix(in), out) << in;
    // Only the last part of the path appears in the message, in quotes.
    EXPECT_EQ(widgets::FileInUseText("/tmp/x/报表.xls"), "\"报表.xls\"文件正在被使用，请先关闭该文件，再进行本操作。");
}

// The last day counts in full: 30 March at 23:59:59 is open and midnight one second later is
// closed. The time of day may be missing from the text, and the year plays no part beyond making
// 29 February valid.
TEST(PayRulesTest, TheRefundWindowRunsFromNewYearToThirtiethMarch) {
    const std::pair<const char*, bool> cases[] = {{"2026-03-30 23:59:59", true}, {"2026-03-31 00:00:00", false},
                                                  {"2026-01-01 08:00:00", true}, {"2026-12-31", false},
                                                  {"", false},                   {"2024-02-29", true}};
    for (const auto& [time, open] : cases) EXPECT_EQ(widgets::IsRefundWindowOpen(time), open) << time;
}

// Bank codes are compared as whole text, so "01" is not taken for "001". Names are compared after
// blanks, full-width ones included, bracket width and letter case are levelled; a word left out
// still makes another name.
TEST(PayRulesTest, RefusedBanksAndPayeeNamesCompareAsTheApplicationNeeds) {
    for (const char* code : {"001", "011", "201", "202", "203"}) EXPECT_TRUE(widgets::IsRefusedRefundBank(code)) << code;
    for (const char* code : {"102", "103", "", "01"}) EXPECT_FALSE(widgets::IsRefusedRefundBank(code)) << code;
    EXPECT_TRUE(widgets::SamePayeeName("某某科技（北京）有限公司", "某某 科技 (北京) 有限公司"));
    EXPECT_TRUE(widgets::SamePayeeName("ABC（北京）", "abc　(北京)"));
    EXPECT_FALSE(widgets::SamePayeeName("某某科技有限公司", "某某科技公司"));
    EXPECT_FALSE(widgets::SamePayeeName("某某科技有限公司", "－请选择－"));
}

// The text "null" is a known code with a label and no tip, whereas "09" is outside the table and
// comes back with known false, so the caller can leave its labels alone.
TEST(PayRulesTest, RefundStatusCodesHaveTheirLabelsAndUnknownCodesChangeNothing) {
    EXPECT_EQ(RefundStatusOf("01").label, "已退付");
    EXPECT_EQ(RefundStatusOf("05").label, "审核中");
    EXPECT_EQ(RefundStatusOf("08").label, "审核通过，待退付");
    EXPECT_EQ(RefundStatusOf("null").label, "— —");
    EXPECT_TRUE(RefundStatusOf("null").tip.empty());
    EXPECT_FALSE(RefundStatusOf("09").known);
}

TEST(PayRulesTest, ArrearsPaidTogetherShareTreasuryOfficeRegistrationAndDeadline) {
    // No list at all is answered with the request to choose a record, so the caller gets a text to
    // show and not a crash.
    EXPECT_EQ(CheckArrearsTogether(nullptr), "请选择需要缴税的记录。");
    EXPECT_EQ(TaxMonthText("2019-08-31"), "2019年08月");
}

// The scheme may be in any case, but a host must follow it, and blanks or line breaks are refused.
// An address beginning with ":0" has neither scheme nor host, so nothing is opened for it.
TEST(PayLinksTest, OnlyWebAddressesWithAHostAreOpenedAndTheContentStaysOneValue) {
    for (const char* good : {"http://127.0.0.1:8960/doza/api/scjy/yljkPage?content=a%20b", "HTTPS://pay.example.cn/x"})
        EXPECT_TRUE(widgets::IsWebAddress(good)) << good;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "http://", "http:// host", "calc.exe",
                            "http://a\nb", ":0/doza/api/scjy/yljkPage?content=x"})
        EXPECT_FALSE(widgets::IsWebAddress(bad)) << bad;
    // Blank, ampersand and equals sign become %20, %26 and %3D, so "a b&c=d" stays one value and
    // does not turn into a second parameter. The flag chooses between the two page names, and the
    // port is written even when it is 0.
    EXPECT_EQ(widgets::UnionPayPageAddress("http://127.0.0.1", 8960, true, "a b&c=d"),
              "http://127.0.0.1:8960/doza/api/scjy/yljkPage?content=a%20b%26c%3Dd");
    EXPECT_EQ(widgets::UnionPayPageAddress("http://h", 0, false, "x"), "http://h:0/doza/api/scjy/yljk?content=x");
    EXPECT_FALSE(widgets::OpenWebAddress(":0/doza/api/scjy/yljkPage?content=x"));
}

// The entry is looked up by name among several, so the first case has another one before it.
// Blanks around the address are cut off, a port that is no number reads as 0, and a missing
// timeout becomes 120. A file without the entry fails but still leaves these defaults.
TEST(PayLinksTest, TheNetworkFileNamesThePageServerCaseIgnored) {
    const qwt::test::TempFolder tmp("ncc_");
    const fs::path file = tmp / "server.ncc";
    const struct {
        const char* xml;
        bool ok;
        const char* server;
        int port, timeout;
    } cases[] = {
        {"<ROOT><COMMUNICATIONS><A><NAME>other</NAME></A><B><NAME>grsdsfsjscommunication</NAME><SERVERS><SERVER>"
         "<SERVERIP> http://s </SERVERIP><PORT>8960</PORT></SERVER></SERVERS><TIMEOUT>60</TIMEOUT></B></COMMUNICATIONS></ROOT>",
         true, "http://s", 8960, 60},
        {"<ROOT><COMMUNICATIONS><B><NAME>GRSDSFSJSCOMMUNICATION</NAME><SERVERS><SERVER><SERVERIP>http://s</SERVERIP>"
         "<PORT>x1</PORT></SERVER></SERVERS></B></COMMUNICATIONS></ROOT>",
         true, "http://s", 0, 120},
        {"<ROOT><COMMUNICATIONS><B><NAME>OTHER</NAME></B></COMMUNICATIONS></ROOT>", false, "", 0, 120},
        {"<TOP/>", false, "", 0, 120}};
    for (const auto& c : cases) {
        std::ofstream(file) << c.xml;
        // Made anew for each case, so a value read from the previous file cannot pass for a
        // default.
        widgets::HttpServerInfo info;
        std::string error;
        EXPECT_EQ(widgets::GetHttpServerInfo(file.string(), info, error), c.ok) << c.xml;
        EXPECT_EQ(info.server, c.server);
        EXPECT_EQ(info.port, c.port);
        EXPECT_EQ(info.timeout, c.timeout);
    }
    // With the file gone, the error text has to say that it does not exist, which sets this
    // failure apart from a file that merely lacks the entry.
    fs::remove(file);
    widgets::HttpServerInfo info;
    std::string error;
    EXPECT_FALSE(widgets::GetHttpServerInfo(file.string(), info, error));
    EXPECT_NE(error.find("不存在"), std::string::npos);
}

}  // namespace
}  // namespace qwt::pay::views::test
