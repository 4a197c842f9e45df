// The tax calculation view over the real withholding core: the month calculated when the view
// shows (January, a month that would need the earlier months, a declared month, a corrected past
// month), the grid with its footers, recalculation with the basic-deduction choice, the page
// size, the export and a payee's detail dialog.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "testing/support/python.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/calcdetaildlgs.h"
#include "wagetax/views/calctaxview.h"
#include "wagetax/views/recalcdlg.h"
#include "viewfw/controls/labelhint.h"
#include "wagetax/views/tests/viewsfixture.h"
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views::test {
namespace calcviewtests {

// Acts on the modal dialog of type D once its loop runs.
template <class D>
void WhenModal(std::function<void(D*)> act) {
    // Polls every 5 ms, because the call that opens the dialog does not return until the dialog
    // closes. Arm it before that call. The timer runs until a D is the active modal widget, and a
    // modal dialog of another type is passed over.
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, since act may process events and a further tick would find
            // the same dialog again. The deletion is deferred because the running lambda belongs
            // to this timer's own connection.
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start(5);
}

// Records the refresh messages posted to the main view's window.
class RefreshRecorder : public QObject {
public:
    int refreshes = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The type is compared first, so the cast is made for window messages alone. The event is
        // then passed on, and the main window still receives what was counted.
        if (e->type() == win::WinMessageEvent::kType &&
            static_cast<win::WinMessageEvent*>(e)->message == win::msg::Msg35225)
            ++refreshes;
        return QObject::eventFilter(o, e);
    }
};

// Compares whole messages; a text that is just part of a longer message does not count.
bool Shown(const std::vector<std::string>& messages, const std::string& text) {
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

// The click is delivered synchronously. When it opens a modal dialog, the call returns after that
// dialog has closed, so WhenModal has to be armed beforehand.
void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

class CalcView : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        QWT_REQUIRE_VIEWSENV();
        main_ = std::make_unique<QWidget>();
        // Installed before a view can open, so the refresh posted while a view first shows is
        // counted too.
        main_->installEventFilter(&recorder);
        main_->resize(1100, 760);
        // Owned by main_ through Qt's parent link; the raw pointer is valid until TearDown resets
        // main_.
        client = new QWidget(main_.get());
        client->resize(1000, 700);
        main_->show();
        // Online calculation asks that every payee was reported to the servers first; these
        // payees are local only.
        previous_ = GetYKYJPreviousTaxManager();
        ASSERT_TRUE(previous_);
        // Remembered here and put back by TearDown, so the local source does not leak into later
        // tests.
        source_ = previous_->GetTaxBaseSource();
        previous_->SetTaxBaseSource(TTaxBaseSource::tbsLocal);
        // The view pages as the wage list does; each case starts from its default page size,
        // whatever an earlier case set on the list (a fill case leaves one row a page).
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
        categoryManager()->GetGZXJManager(wages);
        ComPtr<IPageInfo> page;
        if (wages) wages->GetPageInfo(page);
        ASSERT_TRUE(page);
        // With 1000 rows a page, the two or three payees of a case fit on one page, which the
        // "1/1" and row-count expectations rely on.
        page->SetPageSize(1000);
    }
    void TearDown() override {
        // The view goes first, while its parent window and the fixture's services still exist.
        if (auto* v = LivingCalcTax()) delete v;
        if (declare()) {
            ComPtr<IQWT_DeclareInfo> info;
            declare()->GetDeclareInfo(info);
            if (info) {
                // Takes back the SBBZ of 2 and the SBLX of 1 that cases set on the manager's
                // current record.
                info->SetSBBZ(0);
                info->SetSBLX(0);
            }
        }
        // Removes the declaration records of other months, such as the 201902 one that
        // PastPeriodCalcView saves. The row of the default month is kept.
        exec("DELETE FROM QWT_YKYJ_SBZB WHERE SDYF <> ?", {std::string(TestEnv::Month)});
        main_.reset();
        // TearDown also runs after a failed SetUp, so previous_ may still be null here.
        if (previous_) previous_->SetTaxBaseSource(source_);
        ViewsTest::TearDown();
    }

    // Gives a null pointer when there is no category manager. TearDown tests for that; the cases
    // call through it directly.
    ComPtr<IYKYJDeclareManager> declare() const {
        ComPtr<IYKYJDeclareManager> m;
        if (auto c = categoryManager()) c->GetDeclareManager(m);
        return m;
    }
    // Used for clearing rows. The error text stays in the local variable, so a failing statement
    // does not by itself fail the case.
    void exec(const std::string& sql, const BoundValues& values) const {
        auto db = TestEnv::get().db();
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        std::string error;
        ExecCommand(cmd.get(), sql, values, error);
    }
    // A handle of -1 is recorded as a failure but does not end the case, and the result may be
    // null. Callers therefore assert on the pointer before using it.
    Tfrm_YKYJCalcTax* open(const std::string& params = "") {
        const win::WinHandle h = ShowCalcTaxInfo(0, client, params);
        EXPECT_NE(h, -1);
        return LivingCalcTax();
    }
    // The footer text under the column of a property.
    static std::string footer(Tfrm_YKYJCalcTax* view, const std::string& prop) {
        // Two different fallbacks tell failures apart: an empty text means the column exists but
        // has no summary value, "<no column>" means no column has that property.
        auto* grid = view->Grid();
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns()[i]->PropName == prop) {
                // Summary values are matched to columns by position and may be fewer than the
                // columns, hence the range check before indexing.
                const auto& values = grid->SummaryValues();
                return i < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(i)] : "";
            }
        return "<no column>";
    }

    RefreshRecorder recorder;
    QWidget* client = nullptr;

private:
    std::unique_ptr<QWidget> main_;
    ComPtr<IYKYJPreviousTaxManager> previous_;
    TTaxBaseSource source_ = TTaxBaseSource::tbsLocal;
};

// Two wages of 10000.00 and 8000.50 give the numbers checked below: two records, one page and a
// total of 18000.50.
TEST_F(CalcView, CalculatesTheMonthWhenShownAndListsTheWageRowsWithTheirFooters) {
    AddWage("CV01", "张一", "110101199001011237", "10000.00");
    AddWage("CV02", "李二", "110101199002021234", "8000.50");
    auto* view = open("Manual=1;");
    ASSERT_NE(view, nullptr);

    const auto messages = ui().messages();
    EXPECT_TRUE(Shown(messages, "自动在线算税成功，确认后即可进行申报表报送。"));
    // January never fetches the earlier months' amounts.
    EXPECT_FALSE(Shown(messages, "当前系统已不支持下载2019年8月及之前属期的累计数据。"));
    // The refresh is a posted message, so it arrives once the event loop runs; reading the counter
    // straight after opening could come too early.
    EXPECT_TRUE(WaitFor([this] { return recorder.refreshes > 0; }));

    EXPECT_EQ(view->CurrentSDXM(), "0100");
    EXPECT_EQ(view->cbxSDXM->count(), 1);
    EXPECT_EQ(view->AllItems()->GetCount(), 2);
    EXPECT_EQ(view->Grid()->DataList().size(), 2u);
    EXPECT_EQ(view->lblPageRecCount->text(), QStringLiteral("共2条记录"));
    EXPECT_EQ(view->lblPageInfo->text(), QStringLiteral("1/1"));
    EXPECT_EQ(view->lblSDXMRS->text(), QStringLiteral("2"));
    // The labels show the sum without a thousands separator, while the grid footer of the same sum
    // below reads 18,000.50.
    EXPECT_EQ(view->lblSDXMSRE->text(), QStringLiteral("18000.50"));
    EXPECT_EQ(view->lblSRZE->text(), QStringLiteral("18000.50"));

    EXPECT_EQ(footer(view, "GH"), "合计");
    EXPECT_EQ(footer(view, "XM"), "记录数：2");
    // These two columns carry no total; dashes stand in the footer instead of a sum.
    EXPECT_EQ(footer(view, "SL"), "--");
    EXPECT_EQ(footer(view, "SSKCS"), "--");
    EXPECT_EQ(footer(view, "SRE"), "18,000.50");

    // Shown, the labels carry their help hints: the hand cursor over them, the hint on resting.
    ASSERT_NE(view->HintManager(), nullptr);
    EXPECT_TRUE(view->HintManager()->Section().isEmpty());
    EXPECT_EQ(view->lblRS->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(CalcView, AMonthThatNeedsEarlierAmountsFetchesThemFirstAndStopsWhenItCannot) {
    // The month has to change before the wage is added and the view opens. ReSet follows so that
    // the managers do not go on with the month they were set up for.
    TestEnv::get().setMonths("201902", "201902");
    if (auto c = categoryManager()) c->ReSet();
    AddWage("CV03", "王三", "110101199003031231", "9000.00");
    auto* view = open("Manual=1;");
    ASSERT_NE(view, nullptr);
    const auto messages = ui().messages();
    // February 2019 lies before the August 2019 limit, so the earlier amounts cannot be fetched.
    // The absent success message below shows that the calculation did not go on without them.
    EXPECT_TRUE(Shown(messages, "当前系统已不支持下载2019年8月及之前属期的累计数据。"));
    EXPECT_FALSE(Shown(messages, "自动在线算税成功，确认后即可进行申报表报送。"));
    // The chooser and the grid still show what the month holds.
    EXPECT_EQ(view->CurrentSDXM(), "0100");
    // TearDown clears declaration records but not wages, so this month's wage rows are deleted
    // here. The default months are then restored, and the managers are reset last so that they
    // take them up.
    exec("DELETE FROM QWT_YKYJ_GZXJB WHERE SDYF = ?", {std::string("201902")});
    TestEnv::get().resetDefaults();
    if (auto c = categoryManager()) c->ReSet();
}

TEST_F(CalcView, ADeclaredMonthIsOnlyShown) {
    AddWage("CV04", "赵四", "110101199004041239", "7000.00");
    ComPtr<IQWT_DeclareInfo> info;
    declare()->GetDeclareInfo(info);
    ASSERT_TRUE(info);
    // Set before the view opens, because the notice and the disabled button are expected from the
    // opening alone.
    info->SetSBBZ(2);
    auto* view = open("Manual=1;");
    ASSERT_NE(view, nullptr);
    const auto messages = ui().messages();
    // Counted rather than merely found: the notice must come once, not again from a later step of
    // the opening.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "当前所得月份已申报，数据仅允许查看，请注意！"), 1);
    EXPECT_FALSE(Shown(messages, "自动在线算税成功，确认后即可进行申报表报送。"));
    EXPECT_FALSE(view->pcntrl_ReCalc->isEnabled());
    EXPECT_TRUE(view->Declared());
}

TEST_F(CalcView, RecalculationOfAnOrdinaryMonthRunsAtOnceForEveryPayee) {
    AddWage("CV05", "钱五", "110101199005051236", "12000.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    // Opening has already calculated, told its result and posted a refresh. Messages and counter
    // are emptied so that what follows can come from the click alone.
    ui().clear();
    recorder.refreshes = 0;
    Click(view->pcntrl_ReCalc);
    // No menu, no choice: the accumulated basic deduction is updated, which an ordinary month allows.
    EXPECT_FALSE(view->pcntrl_ReCalc->Menu()->isVisible());
    // Searched as a part of each message, so the error is caught even with further text around it.
    for (const auto& m : ui().messages()) EXPECT_EQ(m.find("参数传递异常"), std::string::npos) << m;
    EXPECT_TRUE(WaitFor([this] { return recorder.refreshes > 0; }));
    EXPECT_EQ(view->AllItems()->GetCount(), 1);
    EXPECT_TRUE(Shown(ui().messages(), "重新计算完成。")) << "the recalculation gave no sign that it ran";
}

// A correction of January whose February is already declared.
class PastPeriodCalcView : public CalcView {
protected:
    void SetUp() override {
        CalcView::SetUp();
        // A failed assertion in the base SetUp returns from that function only; without this check
        // the code below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        ComPtr<IQWT_DeclareInfo> next;
        declare()->NewDeclareInfo(next);
        ASSERT_TRUE(next);
        next->SetKJYWRID(TestEnv::AgentId);
        next->SetSDYF("201902");
        next->SetSBBZ(2);
        // The February record is written to the database, and TearDown deletes it because its
        // month differs from the default one.
        ASSERT_EQ(declare()->SaveDeclareInfo(next.get()), 0);
        ComPtr<IQWT_DeclareInfo> info;
        declare()->GetDeclareInfo(info);
        // Together with the declared February this makes January a past-period correction. The
        // mark is set on the current record without saving, and TearDown sets it back to 0.
        info->SetSBLX(1);
    }
    // Opens the menu and picks an entry by its internal name. It fits past-period corrections
    // only, since in an ordinary month the same click calculates at once and shows no menu. An
    // unknown name chooses nothing.
    void choose(Tfrm_YKYJCalcTax* view, const char* name) {
        Click(view->pcntrl_ReCalc);
        auto* menu = view->pcntrl_ReCalc->Menu();
        ASSERT_TRUE(menu->isVisible());
        // ChooseRow is given a position within the shown entries, so the name is looked up in this
        // list.
        const auto& shown = menu->Shown();
        for (int i = 0; i < static_cast<int>(shown.size()); ++i)
            if (shown[static_cast<std::size_t>(i)].Name == QString::fromUtf8(name)) menu->ChooseRow(i);
    }
};

TEST_F(PastPeriodCalcView, WagesOfferTheChoiceAndTheAnswerBecomesTheBasicDeductionParameter) {
    AddWage("CV06", "孙六", "110101199006061233", "15000.00");
    // Payees changed since the calculation: the view asks once when it shows; cancelling the
    // choice does not stop that calculation.
    bool askedOnShow = false;
    // Armed before open, because the dialog runs its loop inside that call. The captured flag is
    // still alive then, and it proves that the question really came.
    WhenModal<Tfrm_ReCalcJcfy>([&askedOnShow](Tfrm_ReCalcJcfy* dlg) {
        askedOnShow = true;
        Click(dlg->btnCancel);
    });
    auto* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->PastPeriodCorrection());
    EXPECT_TRUE(askedOnShow);
    EXPECT_TRUE(WaitFor([this] { return recorder.refreshes > 0; }));

    // "选中人员" without a checked row asks for one and calculates nothing.
    ui().clear();
    // No row has been checked since the view opened, so the selection is empty and the request
    // ends with the prompt.
    choose(view, "M_SELECTED");
    EXPECT_TRUE(Shown(ui().messages(), "请选中待计税人员。"));

    // "全部人员": keeping the accumulated deduction ("JCFY" 0) is accepted for a past-period correction.
    ui().clear();
    recorder.refreshes = 0;
    bool asked = false;
    WhenModal<Tfrm_ReCalcJcfy>([&asked](Tfrm_ReCalcJcfy* dlg) {
        asked = true;
        // The radio button is set before the confirming click, which closes the dialog with this
        // choice.
        dlg->rbRemain->setChecked(true);
        Click(dlg->btnConfirm);
    });
    choose(view, "M_WHOLE");
    EXPECT_TRUE(asked);
    for (const auto& m : ui().messages()) EXPECT_EQ(m.find("参数传递异常"), std::string::npos) << m;
    EXPECT_TRUE(WaitFor([this] { return recorder.refreshes > 0; }));

    // Cancelling the choice stops the recalculation.
    recorder.refreshes = 0;
    // The same button that left the calculation on opening running must stop this one, which was
    // asked for through the menu.
    WhenModal<Tfrm_ReCalcJcfy>([](Tfrm_ReCalcJcfy* dlg) { Click(dlg->btnCancel); });
    choose(view, "M_WHOLE");
    QCoreApplication::processEvents();  // what the choice queued has run
    // A refresh arrives as a posted event, so a count of zero proves something only after the
    // queue has been worked off.
    EXPECT_EQ(recorder.refreshes, 0);
}

TEST_F(CalcView, ThePageSizeTakesTheSizeThatAppliesAndStoresIt) {
    AddWage("CV07", "周七", "110101199007071230", "6000.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    // 2 and 500 are taken as typed, 0 becomes 1000, and 12000 is cut to 10000 with a warning. As 0
    // follows 2, the case also shows that 0 does not simply keep the previous size.
    struct Case {
        const char* typed;
        int size;
        bool warned;
    } cases[] = {{"2", 2, false}, {"0", 1000, false}, {"12000", 10000, true}, {"500", 500, false}};
    for (const auto& c : cases) {
        ui().clear();
        view->edtPageNum->setFocus();
        // Selecting all makes the typed digits replace the old number. Without it, a 2 typed after
        // 1000 would read 10002.
        view->edtPageNum->selectAll();
        QTest::keyClicks(view->edtPageNum, QString::fromUtf8(c.typed));
        QTest::keyClick(view->edtPageNum, Qt::Key_Return);
        EXPECT_EQ(view->Pager()->GetPageSize(), c.size) << c.typed;
        EXPECT_EQ(Shown(ui().messages(), "每页最多显示10000条！"), c.warned) << c.typed;
        std::string stored;
        // The default is empty, so a size that was never stored fails the comparison instead of
        // passing unnoticed.
        GetGlobalSubAppInfo()->ReadUserIniString("SysConfig", "PageSize", "", stored);
        EXPECT_EQ(stored, std::to_string(c.size)) << c.typed;
    }
    // The setting outlives the view; this replaces the 500 stored by the last round so that it
    // does not carry over.
    GetGlobalSubAppInfo()->WriteUserIniString("SysConfig", "PageSize", "0");
}

// Outer blanks are trimmed, an xlsx ending in any case stays as typed, an xls ending is replaced,
// and another ending such as .txt is kept with .xlsx added behind it.
TEST(CalcExportName, TheWorkbookSuffixIsAddedOnce) {
    struct Case {
        const char* chosen;
        const char* file;
    } cases[] = {{" /tmp/a/out ", "/tmp/a/out.xlsx"},
                 {"/tmp/a/out.XLSX", "/tmp/a/out.XLSX"},
                 {"/tmp/a/out.Xls", "/tmp/a/out.xlsx"},
                 {"/tmp/a/out.txt", "/tmp/a/out.txt.xlsx"}};
    for (const auto& c : cases) EXPECT_EQ(ExportFileName(c.chosen), c.file) << c.chosen;
}

TEST_F(CalcView, ExportWritesTheShownRowsUnderTheChosenName) {
    AddWage("CV08", "吴八", "110101199008081238", "11000.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    const std::string dir = TestEnv::get().programFolder() + "calcexport/";
    std::filesystem::create_directories(dir);
    ui().clear();
    // Queued before the click, which asks for the file name. The answer has no extension, so the
    // file expected below is month.xlsx.
    ui().answerFile(dir + "month");
    Click(view->btnExport);
    // Fatal, because the next lines index the first call.
    ASSERT_FALSE(ui().calls().empty());
    EXPECT_EQ(ui().calls()[0].op, "SaveFileDialog");
    EXPECT_EQ(ui().calls()[0].args[0], "201901_税款计算_工资薪金所得");
    EXPECT_TRUE(Shown(ui().messages(), "导出成功!"));
    ASSERT_TRUE(std::filesystem::exists(dir + "month.xlsx"));
    // An independent reader finds the payee's row in the workbook.
    const std::string python = qwt::testsupport::PythonWith("openpyxl");
    // Without Python and openpyxl just this content check is left out; the message and the file's
    // existence have been checked by then.
    if (!python.empty()) {
        // The script prints True when some cell's text equals the payee's name. The path is quoted
        // so that it reaches the script as one argument.
        const std::string found = qwt::testsupport::RunPythonScript(python, dir, R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
print(any("吴八" == str(c) for ws in wb.worksheets for row in ws.iter_rows(values_only=True) for c in row))
)",
                                                                         "'" + dir + "month.xlsx'");
        EXPECT_EQ(trim(found), "True");
    }
    std::filesystem::remove_all(dir);
}

TEST_F(CalcView, FilterFieldsAreSubstringsThatCombine) {
    AddWage("CV09", "郑九", "110101199009091235", "5000.00");
    AddWage("CV10", "郑十", "110101199010101234", "5000.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    Click(view->btnFind);
    // Asks for visibility relative to the view, so the state of the windows above it does not
    // matter.
    EXPECT_TRUE(view->pnlSearchPanel->isVisibleTo(view));
    EXPECT_EQ(view->btnFind->Caption(), QStringLiteral("收折查询条件"));
    // Set directly, as simulated key clicks are meant for plain ASCII text; the digits below can
    // be typed.
    view->edtEdtXM->setText(QStringLiteral("郑"));
    Click(view->btnSearch);
    EXPECT_EQ(view->FilterItems()->GetCount(), 2);
    // Both names contain 郑, but the digits 19901010 occur only in the second document number, so
    // the two conditions together leave one row.
    QTest::keyClicks(view->edtEdtZZHM, QStringLiteral("19901010"));
    Click(view->btnSearch);
    EXPECT_EQ(view->FilterItems()->GetCount(), 1);
    Click(view->btnClear);
    EXPECT_TRUE(view->edtEdtXM->text().isEmpty());
    // After clearing, the search is pressed again so that the empty conditions are applied and
    // both rows are listed.
    Click(view->btnSearch);
    EXPECT_EQ(view->FilterItems()->GetCount(), 2);
}

// The wages are added as 5000.00, 8000.50 and 3000.00. The first row is therefore neither the
// smallest nor the largest, and an unsorted list fails both expectations.
TEST_F(CalcView, AHeaderClickSortsTheRowsAndAgainReversesThem) {
    AddWage("CV12", "甲", "110101198501011239", "5000.00");
    AddWage("CV13", "乙", "110101198502021236", "8000.50");
    AddWage("CV14", "丙", "110101198503031233", "3000.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    auto* grid = view->Grid();
    int sre = -1;
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns()[i]->PropName == "SRE") sre = i;
    ASSERT_GE(sre, 0);
    // Reads the front row anew at each call, so it sees the order after the latest sort. The list
    // must not be empty when it is called.
    auto firstIncome = [grid] {
        auto item = ComPtr<IInterface>(grid->DataList().front()).as<IYKYJCalcItem>();
        return item ? FormatCurrency("0.00", item->GetSRE()) : std::string();
    };
    // The header's signal is emitted directly with the column index, so the case does not depend
    // on where the column lies or whether it is scrolled into sight.
    emit grid->MainTree()->Header()->sectionClicked(sre);
    ASSERT_EQ(grid->DataList().size(), 3u);
    EXPECT_EQ(firstIncome(), "3000.00");
    emit grid->MainTree()->Header()->sectionClicked(sre);
    EXPECT_EQ(firstIncome(), "8000.50");
}

TEST_F(CalcView, DoubleClickOpensTheWageDetailWithOneGridRowPerRecord) {
    AddWage("CV11", "冯十一", "110101199011111231", "10000.00");
    auto* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Grid()->DataList().size(), 1u);
    ComPtr<IYKYJCalcItem> row;
    view->AllItems()->GetItem(0, row);
    ASSERT_TRUE(row);
    // The expected amount is taken from the calculated row, so the case checks that dialog and row
    // agree rather than fixing a number.
    const std::string jcfy = FormatCurrency("0.00", row->GetJCFY());
    bool seen = false;
    // These expectations run only if the dialog opens; seen is checked at the end so that a dialog
    // that never came cannot pass silently.
    WhenModal<Tfrm_CalcItem_GZXJMX>([&seen, &jcfy](Tfrm_CalcItem_GZXJMX* dlg) {
        seen = true;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("工资薪金明细查看"));
        EXPECT_EQ(dlg->ValueOf(QStringLiteral("姓名：")), QStringLiteral("冯十一"));
        EXPECT_EQ(dlg->ValueOf(QStringLiteral("证件号码：")), QStringLiteral("110101199011111231"));
        EXPECT_EQ(dlg->Records().size(), 1u);
        ASSERT_EQ(dlg->Grids.size(), 4u);
        EXPECT_EQ(dlg->Grids[0].tree->Model()->RootNodeCount(), 1);
        EXPECT_EQ(dlg->CellText(0, 0, 1), QStringLiteral("10000.00"));
        EXPECT_FALSE(dlg->CellText(0, 0, 0).isEmpty());
        EXPECT_EQ(dlg->ValueOf(QStringLiteral("累计减除费用：")).toStdString(), jcfy);
        EXPECT_EQ(dlg->ValueOf(QStringLiteral("税率/预扣率：")), QStringLiteral("3%"));
        // Ends the modal loop, which lets the double click below return.
        dlg->close();
    });
    auto* tree = view->Grid()->MainTree();
    const QRect cell = tree->visualRect(tree->model()->index(0, 2));
    // Sent to the viewport, because visualRect gives coordinates within it and not within the tree
    // widget.
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(seen);
}

}  // namespace calcviewtests
}  // namespace qwt::wagetax::views::test
