// A non-resident month through the main view's widgets, as the agent goes: opened by the host's
// code, the labour income of the month in step 1, the schedules of step 2, the checks of step 3,
// the send against the tax-server stand-in with the feedback fetched until "申报成功", and the
// hall package exported; a result still to come leaves the next fetch to the agent, and the
// servers' text reads as they sent it; a refusal of the servers shows their message and leaves
// the month undeclared; a month without income is refused by the checks.
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/tempfolder.h"
#include "platform/host/scripteduiservice.h"
#include "nonres/views/editdialogs.h"
#include "nonres/views/editdlg_labour.h"
#include "nonres/views/tests/nrmonth.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::nonres::views::test {
namespace main_flow_cases {

namespace fs = std::filesystem;

// The report grid's row of a node whose persons column reads persons; none when there is none.
grid::TVSTNode* FilledRow(TFrmFJMMgr* view) {
    auto* model = view->ReportGrid->Model();
    for (int i = 0; i < model->RootNodeCount(); ++i) {
        grid::TVSTNode* top = model->TopNode(i);
        model->InitNode(top);
        if (view->ReportCellText(top, 2) == QStringLiteral("1")) return top;
        for (int c = 0; top && c < top->ChildCount(); ++c) {
            grid::TVSTNode* child = model->ChildNode(top, c);
            model->InitNode(child);
            if (view->ReportCellText(child, 2) == QStringLiteral("1")) return child;
        }
    }
    return nullptr;
}

class MainFlowTest : public NrMonthTest {
protected:
    // Presses "立即获取" of the feedback wait as soon as it shows, for as long as the test runs.
    void fetchFeedbackAtOnce() {
        auto* timer = new QTimer(container());
        QObject::connect(timer, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    if (auto* b = ButtonOf(w, QStringLiteral("立即获取"))) Click(b);
        });
        timer->start(50);
    }
    bool said(const std::string& part) const {
        for (const auto& m : ui().messages())
            if (m.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(MainFlowTest, AMonthIsFilledCheckedDeclaredAndExportedForTheHall) {
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->CurrentStep(), 1);
    EXPECT_EQ(view->lblSDYF->text(), QStringLiteral("2020年01月"));
    EXPECT_FALSE(FilledRow(view)) << "nothing is filled yet";

    ASSERT_FALSE(AddLabour("非居民甲", "10000.00").empty());
    // The list views tell the main view after a change.
    win::PostWinMessage(win::HandleOf(view), win::msg::RefreshSchedules, 1, 0);
    QApplication::processEvents();
    grid::TVSTNode* row = FilledRow(view);
    ASSERT_TRUE(row);
    EXPECT_EQ(view->ReportCellText(row, 1), QStringLiteral("已填写"));
    EXPECT_EQ(view->ReportCellText(row, 3), QStringLiteral("10000.00"));
    EXPECT_EQ(view->ReportCellText(row, 5), QStringLiteral("590.00"));
    EXPECT_EQ(view->ReportCellText(row, 6), QStringLiteral("填写  清除数据"));

    Click(view->btnTXFB);
    EXPECT_EQ(view->CurrentStep(), 2);
    EXPECT_GT(view->ScheduleGrid->RootNodeCount(), 0);

    ASSERT_TRUE(TestNet::get().putState("nd003.polls", "0"));
    Click(view->btnSBBBS);
    ASSERT_EQ(view->CurrentStep(), 3);
    EXPECT_TRUE(view->Messages.empty()) << testing::PrintToString(view->Messages);
    ASSERT_EQ(view->Entries.size(), 1u);
    EXPECT_TRUE(view->Entries[0].declarable);
    ASSERT_EQ(view->Entries[0].children.size(), 1u);
    EXPECT_EQ(view->Entries[0].children[0].ybtse, *Currency::parse("590.00"));
    EXPECT_EQ(view->lblStatus->text(), QStringLiteral("待申报"));
    QWidget* send = ButtonOf(view, QStringLiteral("发送申报"));
    ASSERT_TRUE(send);
    EXPECT_TRUE(send->isEnabled());

    fetchFeedbackAtOnce();
    Click(send);
    // The servers may still be working at the first fetch: the agent fetches again.
    ASSERT_TRUE(WaitFor([&] {
        if (view->lblStatus->text().startsWith(QStringLiteral("申报成功"))) return true;
        if (auto* again = ButtonOf(view, QStringLiteral("获取反馈"))) Click(again);
        return false;
    }, 10000)) << view->lblStatus->text().toStdString() << " / " << testing::PrintToString(ui().messages())
                << view->mmoInfo->toPlainText().toStdString();
    EXPECT_EQ(view->lblStatus->palette().color(QPalette::WindowText),
              GetDeclareStateColor(view->lblStatus->text().toStdString()));
    EXPECT_GE(TestNet::get().postCount("ND002"), 1);
    EXPECT_GE(view->StatusEventCount, 1) << "the change of state is announced";

    // The hall package: the agent agrees to the warning and names the file.
    const qwt::test::TempFolder tmp("nrviews_hall_");
    const auto& folder = tmp.path();
    ui().clear();
    ui().answer(true);
    ui().answerFile((folder / "hall").string());
    ASSERT_TRUE(view->DoGenerateReport("form=hall;")) << testing::PrintToString(ui().messages());
    EXPECT_TRUE(fs::exists(folder / "hall.zip"));
    EXPECT_TRUE(said("导出申报表成功！"));
}

TEST_F(MainFlowTest, TheLabourDialogFillsStepOneAndTheMonthIsDeclared) {
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    // The labour dialog as the list opens it: payee, item 0401, income 10,000 give the tax 590.00.
    ASSERT_TRUE(AddReportedForeigner("非居民甲"));
    auto labour = Manager<IQWT_FJM_TaxItemManagerLWBC>();  // its payees asked anew
    ASSERT_TRUE(labour);
    WhenModal<TfrmEditLWBC>([](TfrmEditLWBC& d) {
        CloseWhenDone closer{d};
        Pick(d.edtXM, QStringLiteral("非居民甲"));
        ASSERT_TRUE(Choose(d.cbbEdtSDXM, QStringLiteral("一般劳务报酬所得")));
        Type(d.edtEdtSRE, "10000");
        EXPECT_EQ(d.edtEdtYNSE->text(), QStringLiteral("590.00"));
        QTest::mouseClick(d.btnSave, Qt::LeftButton);
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(ExecuteFJMEditDialog("LWBC", labour, nullptr, femAdd));
    win::PostWinMessage(win::HandleOf(view), win::msg::RefreshSchedules, 1, 0);
    QApplication::processEvents();
    grid::TVSTNode* row = FilledRow(view);
    ASSERT_TRUE(row);
    EXPECT_EQ(view->ReportCellText(row, 3), QStringLiteral("10000.00"));
    EXPECT_EQ(view->ReportCellText(row, 5), QStringLiteral("590.00"));

    // The record the dialog stored carries its rate: the servers take the month.
    Click(view->btnTXFB);
    ASSERT_TRUE(TestNet::get().putState("nd003.polls", "0"));
    Click(view->btnSBBBS);
    ASSERT_EQ(view->CurrentStep(), 3);
    QWidget* send = ButtonOf(view, QStringLiteral("发送申报"));
    ASSERT_TRUE(send);
    fetchFeedbackAtOnce();
    Click(send);
    ASSERT_TRUE(WaitFor([&] {
        if (view->lblStatus->text().startsWith(QStringLiteral("申报成功"))) return true;
        if (auto* again = ButtonOf(view, QStringLiteral("获取反馈"))) Click(again);
        return false;
    }, 10000)) << view->lblStatus->text().toStdString() << " / " << testing::PrintToString(ui().messages())
                << view->mmoInfo->toPlainText().toStdString();
}

// The host's message box runs an event loop of its own while it stands: this UI double lets a
// test look at the view when an information box appears and run what that loop would run.
class StandingBoxUI : public host::TScriptedUIService {
public:
    std::function<void(const std::string&)> whileShown;
    void ShowInfo(const std::string& text, std::int32_t flags) override {
        if (whileShown) whileShown(text);
        TScriptedUIService::ShowInfo(text, flags);
    }
};

// Puts a UI service in place of the fixture's for one test.
struct UIServiceInPlace {
    explicit UIServiceInPlace(IUIService* ui) { use(ui); }
    ~UIServiceInPlace() { use(&ViewsEnv::get().ui()); }
    static void use(IUIService* ui) {
        auto factory = GetServiceFactory();
        factory->RegisterNamedService(IUIService::IID, "Default", ui);
        factory->RegisterService(IUIService::IID, ui);
    }
};

TEST_F(MainFlowTest, TheAgentsFetchReplacesTheAutomaticOneAndTheServersTextReadsAsSent) {
    ASSERT_FALSE(AddLabour("非居民丁", "10000.00").empty());
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    // The servers are still working when the send's own fetch asks.
    ASSERT_TRUE(TestNet::get().putState("nd003.polls", "0"));
    ASSERT_TRUE(TestNet::get().putState("nd003.result", "2"));
    auto boxes = makeCom<StandingBoxUI>();
    UIServiceInPlace inPlace(boxes.get());
    bool notYetShown = false, feedbackOffered = false;
    int fetchesWhileShown = -1;
    boxes->whileShown = [&](const std::string& text) {
        if (text.find("当前暂未获取到申报结果") == std::string::npos) return;
        notYetShown = true;
        feedbackOffered = ButtonOf(view, QStringLiteral("获取反馈")) != nullptr;
        // The box's loop runs what is queued, and the automatic fetch of step 3 falls due while
        // the agent reads the box, if it is still pending.
        QApplication::processEvents();
        if (view->tmrFK->isActive()) view->tmrFKTimer();
        fetchesWhileShown = TestNet::get().postCount("ND003");
    };

    Click(view->btnSBBBS);
    ASSERT_TRUE(view->tmrFK->isActive());
    view->tmrFK->start(600000);  // falls due only while the box stands (above), not on the clock
    fetchFeedbackAtOnce();
    Click(ButtonOf(view, QStringLiteral("发送申报")));
    ASSERT_TRUE(WaitFor([&] { return notYetShown; }, 10000)) << testing::PrintToString(boxes->messages());
    EXPECT_TRUE(feedbackOffered) << "the panel offers the fetch before the box tells of it";
    EXPECT_EQ(fetchesWhileShown, 1) << "the send's own fetch alone";
    EXPECT_FALSE(view->tmrFK->isActive());

    // The servers are done; the agent fetches.
    ASSERT_TRUE(TestNet::get().putState("nd003.result", "1"));
    Click(ButtonOf(view, QStringLiteral("获取反馈")));
    ASSERT_TRUE(WaitFor([&] { return view->lblStatus->text().startsWith(QStringLiteral("申报成功")); }, 10000))
        << view->lblStatus->text().toStdString() << " / " << testing::PrintToString(boxes->messages());
    EXPECT_EQ(TestNet::get().postCount("ND003"), 2);
    const QString memo = view->mmoInfo->toPlainText();
    EXPECT_TRUE(memo.contains(QStringLiteral("申报成功"))) << memo.toStdString();
    EXPECT_FALSE(memo.contains(QChar::ReplacementCharacter)) << memo.toStdString();
}

// Invalidating the declared month: an answer the client cannot take is a failure told with what
// failed, the servers' refusal is told as a failure naming their reason, their consent as done,
// the month then to be declared again.
TEST_F(MainFlowTest, AnInvalidationIsToldAsTheServersAnsweredIt) {
    ASSERT_FALSE(AddLabour("非居民戊", "10000.00").empty());
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    ASSERT_TRUE(TestNet::get().putState("nd003.polls", "0"));
    Click(view->btnSBBBS);
    fetchFeedbackAtOnce();
    Click(ButtonOf(view, QStringLiteral("发送申报")));
    ASSERT_TRUE(WaitFor([&] {
        if (view->lblStatus->text().startsWith(QStringLiteral("申报成功"))) return true;
        if (auto* again = ButtonOf(view, QStringLiteral("获取反馈"))) Click(again);
        return false;
    }, 10000)) << view->lblStatus->text().toStdString() << " / " << testing::PrintToString(ui().messages());
    const QString accepted = view->lblStatus->text();
    auto invalidate = [&] {
        ui().clear();
        ui().answer(true);
        QWidget* button = ButtonOf(view, QStringLiteral("作废申报"));
        if (button) Click(button);
        return button != nullptr;
    };

    // The agent is asked first; no sends nothing.
    ui().clear();
    ui().answer(false);
    ASSERT_TRUE(ButtonOf(view, QStringLiteral("作废申报")));
    Click(ButtonOf(view, QStringLiteral("作废申报")));
    ASSERT_TRUE(WaitFor([&] { return said("您确定要进行作废申报吗？作废后，如未在法定申报期限内重新申报，将产生逾期申报的风险。"); }, 5000))
        << testing::PrintToString(ui().messages());
    EXPECT_EQ(TestNet::get().postCount("ND005"), 0);

    // The answer names another agent than the one now logged in (the servers refusing meanwhile,
    // so that they still hold the return).
    ASSERT_TRUE(TestNet::get().putState("nd005.refuse", "该申报已进入征收环节，不能作废。"));
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    std::string djxh;
    agent->GetDJXH(djxh);
    agent->SetDJXH("10019999999999");
    ASSERT_TRUE(invalidate());
    const bool toldMismatch = WaitFor([&] { return said("作废反馈的企业登记序号与当前企业的登记序号不一致。"); }, 5000);
    agent->SetDJXH(djxh);
    EXPECT_TRUE(toldMismatch) << testing::PrintToString(ui().messages());
    EXPECT_EQ(view->lblStatus->text(), accepted);
    EXPECT_FALSE(said("作废成功。"));

    ASSERT_TRUE(invalidate());
    ASSERT_TRUE(WaitFor([&] { return said("作废失败，该申报已进入征收环节，不能作废。"); }, 5000))
        << testing::PrintToString(ui().messages());
    EXPECT_FALSE(said("作废成功。"));
    EXPECT_EQ(view->lblStatus->text(), QStringLiteral("申报成功,作废失败"));

    ASSERT_TRUE(TestNet::get().putState("nd005.refuse", ""));
    ASSERT_TRUE(invalidate());
    ASSERT_TRUE(WaitFor([&] { return said("作废成功。"); }, 5000)) << testing::PrintToString(ui().messages());
    EXPECT_EQ(view->lblStatus->text(), QStringLiteral("待申报"));
    EXPECT_TRUE(ButtonOf(view, QStringLiteral("发送申报"))) << "the month is to be declared again";
    EXPECT_FALSE(ButtonOf(view, QStringLiteral("作废申报")));
}

TEST_F(MainFlowTest, ARefusalShowsTheServersMessageAndTheMonthStaysUndeclared) {
    ASSERT_FALSE(AddLabour("非居民乙", "10000.00").empty());
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    ASSERT_TRUE(TestNet::get().putState("nd002.refuse", "申报表数据有误"));
    Click(view->btnSBBBS);
    QWidget* send = ButtonOf(view, QStringLiteral("发送申报"));
    ASSERT_TRUE(send);
    Click(send);
    ASSERT_TRUE(WaitFor([&] { return view->mmoInfo->toPlainText().contains(QStringLiteral("申报表数据有误")); }, 5000))
        << view->mmoInfo->toPlainText().toStdString() << " / " << testing::PrintToString(ui().messages());
    EXPECT_FALSE(view->lblStatus->text().startsWith(QStringLiteral("申报成功")));
    EXPECT_FALSE(GetFJMDeclareManager()->IsDeclared());
}

TEST_F(MainFlowTest, AnEmptyMonthIsRefusedByTheChecksAndCannotBeSent) {
    auto* view = OpenMain();
    ASSERT_TRUE(view);
    Click(view->btnSBBBS);
    ASSERT_EQ(view->Entries.size(), 1u);
    EXPECT_TRUE(view->Entries[0].children.empty());
    EXPECT_FALSE(view->Entries[0].declarable);
    const QStringList memo = view->mmoInfo->toPlainText().split('\n');
    ASSERT_GE(memo.size(), 2);
    EXPECT_EQ(memo[0], QStringLiteral("【非居民代扣代缴申报表】校验结果："));
    EXPECT_TRUE(memo.contains(QStringLiteral("当前月份申报数据未填写！")));
    EXPECT_EQ(view->EntryGrid->NodeText(view->EntryGrid->Model()->TopNode(0), 5), QStringLiteral("否"));
    EXPECT_EQ(view->StatusEventCount, 0) << "opening and refreshing an unchanged state announce nothing";
    if (QWidget* send = ButtonOf(view, QStringLiteral("发送申报"))) EXPECT_FALSE(send->isEnabled());
    // A second click on the shown step refreshes nothing.
    view->Messages.push_back("marker");
    Click(view->btnSBBBS);
    EXPECT_EQ(view->Messages.back(), "marker");
}

}  // namespace main_flow_cases
}  // namespace qwt::nonres::views::test
