/*
 * Prepares a month for declaration, opens the declaration view on it and works the view's buttons
 * and its modal feedback wait for the test cases. SetUp empties the stored records before it
 * fetches the declaration manager that storeRecord later writes through. A sent month is built in
 * a fixed order: wages and tax first, then the view, then the poll that will answer the wait, and
 * last the click that starts it. TearDown removes the poll and the view before it releases the
 * manager and the deduction service.
 */
#include "wagetax/views/tests/declare_fixture.h"

#include <QApplication>
#include <QTimer>

#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyjcalc.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/feedbackwaitdlg.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views::test {

void DeclareViewTest::SetUp() {
    ViewsTest::SetUp();
    if (HasFatalFailure()) return;
    TestEnv::get().setMonths(kMonth, kMonth);
    // The cloud channel finds the stand-in once it is initialised.
    ASSERT_TRUE(TestNet::get().cloud());
    ComPtr<IDBCommand> cmd;
    TestEnv::get().db()->NewCommand(0, cmd);
    ASSERT_TRUE(cmd);
    for (const char* sql : {"DELETE FROM QWT_YKYJ_SBZB", "DELETE FROM JKZB", "DELETE FROM QWT_YKYJ_GZXJFCB"})
        cmd->ExecSQL(sql);
    // Reset after the deletes, so that the manager fetched next does not work with records that
    // are gone.
    if (auto category = categoryManager()) category->ReSet();
    manager_ = nullptr;
    categoryManager()->GetDeclareManager(manager_);
    ASSERT_TRUE(manager_);
    if (auto config = GetGlobalSysConfig()) config->SetPayType(0);
    // The fixture keeps its own reference for the whole case; TearDown drops it last, after the
    // view and the base fixture are done.
    deductions_ = makeCom<TestDeductionService>();
    UseDeductionService(deductions_.get());
}

// Reports the current message under code 1, so a case decides the error text by setting message.
void TestDeductionService::GetErrorInfo(ComPtr<IErrorInfo>& out) {
    out = CreateErrorInfo();
    if (out) out->SetError(1, message);
}

void DeclareViewTest::TearDown() {
    // A poll that met no dialog would otherwise run on into the next case. When it has already
    // deleted itself the pointer is null, and deleting null does nothing.
    delete feedbackPoll_.data();
    if (auto* view = LivingReportDeclareView()) delete view;
    manager_ = nullptr;
    ViewsTest::TearDown();
    deductions_ = nullptr;
}

IYKYJDeclareManager* DeclareViewTest::declareManager() { return manager_.get(); }

// Edits and saves the current record between two resets: the first discards earlier unsaved
// changes, the second makes later readers fetch what was stored. A save result other than 0 fails
// the case.
void DeclareViewTest::storeRecord(const std::function<void(IQWT_DeclareInfo*)>& edit) {
    manager_->ResetDeclareInfo();
    ComPtr<IQWT_DeclareInfo> record;
    manager_->GetDeclareInfo(record);
    ASSERT_TRUE(record);
    edit(record.get());
    ASSERT_EQ(manager_->SaveDeclareInfo(record.get()), 0);
    manager_->ResetDeclareInfo();
}

Tfrm_YKYJReportDeclare* DeclareViewTest::openView() {
    const auto handle = ShowReportDeclare(0, container());
    if (handle == -1) return nullptr;
    auto* view = static_cast<Tfrm_YKYJReportDeclare*>(LivingReportDeclareView());
    // Stopped so that timed work does not run between the steps of a case.
    if (view) view->tmrFK->stop();
    return view;
}

Tfrm_YKYJReportDeclare* DeclareViewTest::openSentMonth() {
    TestNet::get().putState("nd003.polls", "0");
    fillMonth();
    auto* view = openView();
    if (!view) return nullptr;
    // Armed before the click, since the declare action runs the modal wait inside itself and
    // returns only after it was answered.
    answerFeedbackWait(true);
    return clickAction(view, "Declare") ? view : nullptr;
}

// Gives the captions from left to right as the user sees them, whatever order the controls were
// created in. Controls at x 90 and 10 are returned with the one at 10 first. Widgets of other
// kinds are left out.
std::vector<std::string> DeclareViewTest::actionCaptions(Tfrm_YKYJReportDeclare* view) {
    std::vector<std::pair<int, std::string>> placed;
    for (QWidget* w : view->ActionControls) {
        if (auto* b = qobject_cast<kit::TQWTSpeedButton*>(w)) placed.emplace_back(w->x(), b->Caption().toStdString());
        else if (auto* p = qobject_cast<kit::TPopControl*>(w)) placed.emplace_back(w->x(), p->Text().toStdString());
    }
    std::sort(placed.begin(), placed.end());
    std::vector<std::string> captions;
    for (auto& [x, caption] : placed) captions.push_back(caption);
    return captions;
}

bool DeclareViewTest::clickAction(Tfrm_YKYJReportDeclare* view, const std::string& tag) {
    auto* button = view->ActionButton(tag);
    // Click is called directly, so the enabled state is tested here; a missing or disabled button
    // gives false.
    if (!button || !button->isEnabled()) return false;
    button->Click();
    return true;
}

void DeclareViewTest::fillMonth() {
    const std::pair<const char*, const char*> people[] = {{"D0001", "110101198507150010"},
                                                          {"D0002", "110101198507150029"}};
    auto payees = TestEnv::get().payees();
    ASSERT_TRUE(payees);
    for (const auto& [id, document] : people) {
        // October with the deductions of ten months: 10,000.00 of it is taxed, so tax is owed.
        AddWage(id, std::string("员工") + id, document, "60000.00");
        // The payee is looked up after AddWage, and the changes take effect by saving it again.
        // The last value set is built from the id, as in ZRRD0001.
        ComPtr<INsrItem> payee;
        payees->GetNsrItemByNsrid(id, payee);
        ASSERT_TRUE(payee) << id;
        payee->SetSBZT(2);
        payee->SetRZZT(1);
        payee->SetZRRDZDAH(std::string("ZRR") + id);
        ASSERT_EQ(payees->SaveNsrItem(payee.get()), 0);
    }
    auto calc = GetYKYJTaxCalcManager();
    ASSERT_TRUE(calc);
    // Runs once both payees are stored, so that one calculation covers them. The reset after it
    // lets a view opened later read the calculated month.
    ASSERT_EQ(calc->CalcTax(nullptr, "", nullptr, ""), 0);
    categoryManager()->ReSet();
}

void DeclareViewTest::answerFeedbackWait(bool fetchNow) {
    // Polls for the modal wait while the view's action runs; the first one found is answered.
    delete feedbackPoll_.data();
    // Parented to the application, yet normally gone earlier: it deletes itself after answering,
    // or the fixture deletes it.
    auto* poll = new QTimer(qApp);
    feedbackPoll_ = poll;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, fetchNow] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<viewfw::Tfrm_FeedbackWaiting*>(w);
            if (!dlg || !dlg->isVisible()) continue;
            // Stopped before the button is clicked, so that no further tick answers a second time.
            // Deletion is deferred because this code runs inside the timer's own signal.
            poll->stop();
            poll->deleteLater();
            (fetchNow ? dlg->btnFeedback : dlg->btnCancel)->Click();
            return;
        }
    });
    poll->start();
}

// Keeps the order in which the texts were shown and skips calls without arguments, which have no
// text to give.
std::vector<std::string> DeclareViewTest::infoTexts() const {
    std::vector<std::string> texts;
    for (const auto& call : ui().calls())
        if ((call.op == "ShowInfo" || call.op == "ShowResultText") && !call.args.empty()) texts.push_back(call.args[0]);
    return texts;
}

}  // namespace qwt::wagetax::views::test
