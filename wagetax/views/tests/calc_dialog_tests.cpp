// The dialogs of the calculation step: the basic-deduction choice, the calculation explanation
// and the detail dialogs' rows that divide (shown as "--" when the divisor is 0).
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QTimer>
#include <functional>

#include "kernel/getters.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/calcdetaildlgs.h"
#include "wagetax/views/recalcdlg.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {
namespace calcdialogtests {

// Must be called before the dialog is opened, because the opening call blocks in its modal loop.
// The timer fires inside that loop every 5 ms until the active modal widget is a D, then runs act
// on it once. Modal widgets of other types are passed over.
template <class D>
void WhenModal(std::function<void(D*)> act) {
    auto* timer = new QTimer();
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* dlg = qobject_cast<D*>(QApplication::activeModalWidget())) {
            // Stopped before act runs, since act may process events and a further tick would call
            // it again on the same dialog.
            timer->stop();
            timer->deleteLater();
            act(dlg);
        }
    });
    timer->start(5);
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

class CalcDialogs : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        QWT_REQUIRE_VIEWSENV();
    }
    // The item gets only its month and payee id; the tests set the amounts they need. The result
    // is empty when the manager or the item cannot be had, so callers assert it first.
    ComPtr<IYKYJCalcItem> newItem(const std::string& code, const std::string& nsrid) {
        auto calc = GetYKYJTaxCalcManager();
        ComPtr<IYKYJCalcItem> item;
        if (calc) calc->NewCalcItem(code, item);
        if (item) {
            item->SetSDYF(TestEnv::Month);
            item->SetNSRID(nsrid);
        }
        return item;
    }
    // Opens the detail dialog of a code for the item and answers what `read` reads from it.
    QString readDetail(IYKYJCalcItem* item, const std::string& code, const QString& caption) {
        // Remains in place if the dialog never appears, which keeps that failure apart from a row
        // with an empty value.
        QString value = QStringLiteral("<not shown>");
        WhenModal<TCalcItemDetailDlg>([&value, caption](TCalcItemDetailDlg* dlg) {
            value = dlg->ValueOf(caption);
            dlg->close();
        });
        // Returns only after the lambda has closed the dialog, so value is already filled and the
        // captured reference is still valid.
        EXPECT_EQ(OpenCalcItemDetail(item, code, ""), 0);
        return value;
    }
};

TEST_F(CalcDialogs, TheChoiceNeedsAnOptionAndTellsWhichOneWasTaken) {
    bool update = true;
    WhenModal<Tfrm_ReCalcJcfy>([this](Tfrm_ReCalcJcfy* dlg) {
        EXPECT_FALSE(dlg->rbUse->isChecked());
        EXPECT_FALSE(dlg->rbRemain->isChecked());
        // Confirming without a choice must give the message and leave the dialog open; the same
        // dialog is then used to choose and confirm.
        Click(dlg->btnConfirm);
        EXPECT_EQ(ui().messages().back(), "请选择是否更新累计扣除的减除费用。");
        EXPECT_TRUE(dlg->isVisible());
        Click(dlg->rbUse);
        Click(dlg->btnConfirm);
    });
    EXPECT_TRUE(AskReCalcJcfy(nullptr, update));
    EXPECT_TRUE(update);

    WhenModal<Tfrm_ReCalcJcfy>([](Tfrm_ReCalcJcfy* dlg) {
        Click(dlg->rbRemain);
        Click(dlg->btnCancel);
    });
    // Set back to true so that the false expected below must come from the call. The chosen option
    // is passed out even though the dialog was cancelled.
    update = true;
    EXPECT_FALSE(AskReCalcJcfy(nullptr, update));
    EXPECT_FALSE(update);
}

TEST_F(CalcDialogs, TheExplanationNamesTheMonthlyStandard) {
    QString text;
    WhenModal<TFrm_YKYJJSSM_NTBC>([&text](TFrm_YKYJJSSM_NTBC* dlg) {
        text = dlg->lblRateText->text();
        // This click closes the dialog and lets ShowJSSMNTBC return, so the text has to be read
        // before it.
        Click(dlg->btnFind);
    });
    ShowJSSMNTBC();
    EXPECT_EQ(text, QStringLiteral("为本期工资收入与一次性补偿金月分摊收入合并后减除当月费\r\n"
                                   "用扣除标准5000后的余额为基数确定的月度税率和速算扣除数。"));
}

TEST_F(CalcDialogs, EarlyRetirementShowsNoYearlyAverageWithoutAWholeYear) {
    const std::string nsrid = AddWage("CD01", "陈一", "110101198001011232", "3000.00");
    struct Case {
        const char* jcfy;
        const char* years;
        // A whole year takes 60000.00 of basic deduction, twelve months of 5000. So 59999.99 gives
        // 0 years and "--", 120000 gives 2 and 30000 / 2 = 15000.00, and 150000 is two and a half
        // years but also counts as 2.
        const char* average;
    } cases[] = {{"0", "0", "--"}, {"59999.99", "0", "--"}, {"120000", "2", "15000.00"}, {"150000", "2", "15000.00"}};
    for (const auto& c : cases) {
        auto item = newItem("0111", nsrid);
        ASSERT_TRUE(item);
        item->SetJCFY(*Currency::parse(c.jcfy));
        item->SetYNSSDE(Currency::fromInt(30000));
        EXPECT_EQ(readDetail(item.get(), "0111", QStringLiteral("年均应纳税所得额：")), QString::fromUtf8(c.average))
            << c.jcfy;
        EXPECT_EQ(readDetail(item.get(), "0111", QStringLiteral("分摊年度数：")), QString::fromUtf8(c.years)) << c.jcfy;
    }
}

TEST_F(CalcDialogs, CompensationWithoutAllocationMonthsShowsNoMonthlyShare) {
    const std::string nsrid = AddWage("CD02", "陈二", "11010119800202123X", "3000.00");
    auto item = newItem("0107", nsrid);
    ASSERT_TRUE(item);
    // Only the income and the monthly wage are set. The allocation months, the divisor of the
    // monthly share, are left unset.
    item->SetSRE(Currency::fromInt(120000));
    item->SetDYGZ(Currency::fromInt(3000));
    EXPECT_EQ(readDetail(item.get(), "0107", QStringLiteral("月分摊收入：")), QStringLiteral("--"));
    // The rows after it are filled as always.
    EXPECT_EQ(readDetail(item.get(), "0107", QStringLiteral("本期工资收入：")), QStringLiteral("3000.00"));
    EXPECT_EQ(readDetail(item.get(), "0107", QStringLiteral("一次性补偿收入：")), QStringLiteral("120000.00"));
}

TEST_F(CalcDialogs, RoyaltiesHideTheDonationRowAndTakeTheirTitle) {
    const std::string nsrid = AddWage("CD03", "陈三", "110101198003031237", "3000.00");
    auto item = newItem("0600", nsrid);
    ASSERT_TRUE(item);
    QString title;
    // Starts as true so that the false expected below can only come from the dialog.
    bool donationShown = true;
    WhenModal<TCalcItemDetailDlg>([&](TCalcItemDetailDlg* dlg) {
        title = dlg->windowTitle();
        donationShown = dlg->RowShown(QStringLiteral("准予扣除的捐赠额："));
        dlg->close();
    });
    EXPECT_EQ(OpenCalcItemDetail(item.get(), "0600", ""), 0);
    EXPECT_EQ(title, QStringLiteral("特许权使用费明细查看"));
    EXPECT_FALSE(donationShown);
}

TEST_F(CalcDialogs, APayeeMissingFromTheItemIsFoundInTheRegister) {
    const std::string nsrid = AddWage("CD04", "陈四", "110101198004041234", "3000.00");
    auto item = newItem("0103", nsrid);
    ASSERT_TRUE(item);
    // With no payee object attached, the id set by newItem is the only way to the name.
    item->SetNsrItem(nullptr);
    EXPECT_EQ(readDetail(item.get(), "0103", QStringLiteral("姓名：")), QStringLiteral("陈四"));
}

// Turns the wheel over a widget by notches of 120 (negative: towards the user).
void TurnWheel(QWidget* w, int delta) {
    const QPointF at = QPointF(w->rect().center());
    QWheelEvent turn(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // sendEvent delivers the event before it returns, so the scroll position can be checked
    // directly afterwards.
    QApplication::sendEvent(w, &turn);
}

// Each turn moves the bar by a tenth of the delta, against its sign: -120 takes it from 0 to 12,
// -240 to 36, and +120 back to 24. The grid's viewport and the panel's own must act alike.
TEST_F(CalcDialogs, TheWheelMovesTheWageDialogsSectionsATenthOfItsDeltaOverTheGridsToo) {
    const std::string nsrid = AddWage("CD05", "陈五", NewIdNumber(), "3000.00");
    auto item = newItem("0100", nsrid);
    ASSERT_TRUE(item);
    // Set at the end of the lambda, so it also shows that the checks ran through and were not left
    // early.
    bool checked = false;
    WhenModal<Tfrm_CalcItem_GZXJMX>([&](Tfrm_CalcItem_GZXJMX* dlg) {
        QScrollArea* panel = dlg->ScrollPanel();
        ASSERT_TRUE(panel);
        QScrollBar* bar = panel->verticalScrollBar();
        QApplication::processEvents();  // the layouts settle before the bar has its range
        // Closed ahead of the assertions below, because a failing one leaves the lambda at once
        // and would otherwise keep the modal loop running.
        dlg->close();  // the answer below does not need the modal loop
        // 36 is the furthest position the turns reach; with a shorter range the bar would stop
        // early and the expected values would not hold.
        ASSERT_GT(bar->maximum(), 36) << "the sections need scrolling in a dialog of this size";
        ASSERT_FALSE(dlg->Grids.empty());
        QWidget* grid = dlg->Grids.front().tree->viewport();
        TurnWheel(grid, -120);
        EXPECT_EQ(bar->value(), 12);
        TurnWheel(panel->viewport(), -240);
        EXPECT_EQ(bar->value(), 36);
        TurnWheel(grid, 120);
        EXPECT_EQ(bar->value(), 24);
        // A tenth of 1000 is 100 upwards, which from 24 would end at -76; the bar stops at 0.
        dlg->FormMouseWheel(1000);
        EXPECT_EQ(bar->value(), 0) << "kept within the panel";
        checked = true;
    });
    EXPECT_EQ(OpenCalcItemDetail(item.get(), "0100", ""), 0);
    EXPECT_TRUE(checked);
}

}  // namespace calcdialogtests
}  // namespace qwt::wagetax::views::test
