// Sending the month from the declaration view to the tax-server stand-in: accepted and fetched to
// success, refused with the servers' reason, an answer lost on the way, and the checks that stop a
// send before anything leaves (invalidating: declare_invalid_tests.cpp).
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "viewfw/controls/speedbutton.h"
#include "wagetax/views/tests/declare_fixture.h"
#include "wagetax/views/viewopeners.h"

namespace qwt::wagetax::views::test {
namespace declare_send_cases {  // named: batched compilation puts other files beside this one

// Matches a part of a text, so a test can name the servers' reason alone and ignore the words the
// view puts round it. Where a test expects false, the check is the stricter for it: no text may
// hold the part anywhere. An empty list gives false.
bool contains(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Resets the manager before asking it for the record, so the text is not taken from a record
// fetched earlier. The manager must not be null. Without a record the result is empty, which a
// comparison with the status label reports as a plain mismatch.
std::string recordStatus(IYKYJDeclareManager* manager) {
    manager->ResetDeclareInfo();
    ComPtr<IQWT_DeclareInfo> record;
    manager->GetDeclareInfo(record);
    std::string status;
    if (record) record->GetStatusText(status);
    return status;
}

// The checks follow the click with no waiting of their own, so the send, the feedback wait and the
// fetch all have to finish inside clickAction. Everything they need is therefore set up before the
// click.
TEST_F(DeclareViewTest, AnAcceptedSendIsFetchedToSuccess) {
    TestNet::get().putState("nd003.polls", "0");
    // The month is filled before the view opens, because the view decides on opening whether it
    // may be sent; over an empty month the send button is there but disabled.
    fillMonth();
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    // The button is checked for null before it is asked whether it is enabled. The lambda runs
    // only when the assertion fails and joins the message area's lines, so the failure shows which
    // finding kept the month from being sent.
    ASSERT_TRUE(view->ActionButton("Declare") && view->ActionButton("Declare")->isEnabled()) << [&] {
        std::string lines;
        for (auto& l : view->MemoLines()) lines += l + "\n";
        return lines;
    }();
    // Has to come before the click: the wait shows while the click is still being handled, and a
    // line after it would come too late to answer.
    answerFeedbackWait(true);
    ASSERT_TRUE(clickAction(view, "Declare"));
    EXPECT_EQ(TestNet::get().postCount("ND002"), 1) << ::testing::PrintToString(ui().messages());
    EXPECT_GE(TestNet::get().postCount("ND003"), 1);
    // rfind with position 0 is a test for a prefix: "申报成功,待缴款" passes as well as "申报成功,缴款成功", so
    // the payment state does not matter here.
    EXPECT_EQ(view->lblStatus->text().toStdString().rfind("申报成功", 0), 0u) << view->lblStatus->text().toStdString();
    EXPECT_TRUE(contains(infoTexts(), "申报成功。"));
    EXPECT_EQ(view->ActionButton("Declare"), nullptr) << "a declared month is not sent again";
    EXPECT_NE(view->ActionButton("StartAmend"), nullptr);
    const auto memo = view->MemoLines();
    ASSERT_FALSE(memo.empty());
    EXPECT_EQ(memo.front(), "【综合所得预扣预缴表】反馈结果：");
}

// No feedback wait is answered here: the refusal is expected to end the send with an information
// box. The button and the manager are then checked apart, since the view could offer the send
// while the record still counted as declared.
TEST_F(DeclareViewTest, ARefusalShowsTheServersReasonAndLeavesTheMonthOpen) {
    TestNet::get().putState("nd002.refuse", "纳税人识别号与登记序号不匹配");
    fillMonth();
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(clickAction(view, "Declare"));
    EXPECT_EQ(TestNet::get().postCount("ND002"), 1);
    EXPECT_TRUE(contains(infoTexts(), "纳税人识别号与登记序号不匹配")) << ::testing::PrintToString(infoTexts());
    EXPECT_NE(view->ActionButton("Declare"), nullptr) << "the month may be sent again";
    EXPECT_TRUE(declareManager() && !declareManager()->IsDeclared());
}

// The post is counted although its answer never arrives, so the client cannot know whether the
// servers took the month. It must count as declared, with the feedback offered in place of a
// second send.
TEST_F(DeclareViewTest, ALostAnswerKeepsTheLockAndOffersTheFeedback) {
    TestNet::get().putState("nd002.netfail", "1");
    fillMonth();
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(clickAction(view, "Declare"));
    EXPECT_EQ(TestNet::get().postCount("ND002"), 1);
    EXPECT_EQ(view->ActionButton("Declare"), nullptr);
    EXPECT_NE(view->ActionButton("FeedBack"), nullptr);
    EXPECT_TRUE(declareManager()->IsDeclared()) << "the month stays locked";
    EXPECT_EQ(view->lblStatus->text().toStdString(), recordStatus(declareManager()));

    // The servers kept it: the next showing fetches its feedback by itself, once. Left within
    // that second, the desk fetches nothing (the fetch's progress box would come over what the
    // clerk went on to); shown again, it fetches.
    TestNet::get().putState("nd003.polls", "0");
    // Taken as a base so that the later checks count only the fetches made from here on.
    const int polls = TestNet::get().postCount("ND003");
    // Opened through ShowReportDeclare and not openView, which stops the feedback timer this part
    // is about. The view is looked up again after each showing, as the earlier pointer may no
    // longer be the living one.
    ASSERT_NE(ShowReportDeclare(0, container()), -1);
    view = static_cast<Tfrm_YKYJReportDeclare*>(LivingReportDeclareView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->tmrFK->isActive());
    view->hide();
    // The count is compared only once the timer has stopped. Compared straight after hide, it
    // would pass simply because the timer had not yet run out.
    EXPECT_TRUE(WaitFor([&] { return !view->tmrFK->isActive(); }, 5000));
    EXPECT_EQ(TestNet::get().postCount("ND003"), polls) << "a hidden desk fetched its feedback";
    ASSERT_NE(ShowReportDeclare(0, container()), -1);
    view = static_cast<Tfrm_YKYJReportDeclare*>(LivingReportDeclareView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(WaitFor([&] { return view->lblStatus->text().startsWith("申报成功"); }, 5000))
        << view->lblStatus->text().toStdString() << ::testing::PrintToString(ui().messages());
    EXPECT_EQ(TestNet::get().postCount("ND003"), polls + 1);
    EXPECT_EQ(view->MemoLines().front(), "【综合所得预扣预缴表】反馈结果：");
}

TEST_F(DeclareViewTest, APayeeNotReportedStopsTheSendBeforeAnythingLeaves) {
    fillMonth();
    // fillMonth leaves both payees reported, so setting one back to SBZT 0 makes D0002 the sole
    // reason for the stop. It is saved before the view opens.
    auto payees = TestEnv::get().payees();
    ComPtr<INsrItem> payee;
    payees->GetNsrItemByNsrid("D0002", payee);
    ASSERT_TRUE(payee);
    payee->SetSBZT(0);
    ASSERT_EQ(payees->SaveNsrItem(payee.get()), 0);
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(clickAction(view, "Declare"));
    EXPECT_EQ(TestNet::get().postCount("ND002"), 0);
    // Comparing the whole list proves that exactly one box was shown. The two literals are joined
    // by the compiler into one message.
    EXPECT_EQ(infoTexts(), (std::vector<std::string>{
                               "您准备提交的申报表中，存在人员信息报送状态不是【报送成功】的人员，请先通过【人员信息采集】"
                               "功能报送成功后，再提交申报。"}));
    EXPECT_NE(view->ActionButton("Declare"), nullptr);
}

TEST_F(DeclareViewTest, UnreportedDeductionsStopTheSendWithTheServicesFinding) {
    fillMonth();
    deductions().result = 1;
    deductions().message = "张三的专项附加扣除信息未报送";
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(clickAction(view, "Declare"));
    EXPECT_EQ(deductions().checks, 1);
    // messages() holds questions as well as information boxes, so this also proves that nothing
    // was asked once the service had reported its finding.
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"张三的专项附加扣除信息未报送"}));
    EXPECT_EQ(TestNet::get().postCount("ND002"), 0);
}

// D0001 breaks both rules at first, and the single message shows that the register check ends the
// send before the identity check. With SBZT 2 only the identity failure is left. The view is not
// reopened in between, so each send has to read the register afresh.
TEST_F(DeclareViewTest, TheRegisterCheckComesBeforeTheIdentityCheck) {
    fillMonth();
    auto payees = TestEnv::get().payees();
    ComPtr<INsrItem> payee;
    payees->GetNsrItemByNsrid("D0001", payee);
    ASSERT_TRUE(payee);
    payee->SetSBZT(0);
    payee->SetRZZT(3);
    ASSERT_EQ(payees->SaveNsrItem(payee.get()), 0);
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(clickAction(view, "Declare"));
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0].rfind("您准备提交的申报表中，存在人员信息报送状态不是【报送成功】", 0), 0u);

    // Reported, but its identity failed: the list is shown and "取消" stops before the send.
    payee->SetSBZT(2);
    ASSERT_EQ(payees->SaveNsrItem(payee.get()), 0);
    ui().clear();
    // Answers count the buttons from one: in "保存;继续申报;取消" the third is "取消".
    ui().answer(3);
    ASSERT_TRUE(clickAction(view, "Declare"));
    ASSERT_FALSE(ui().calls().empty());
    const auto& shown = ui().calls().back();
    EXPECT_EQ(shown.op, "TextFileViewer.ShowFile");
    // Guards the indexes below: the arguments are the file's path, the buttons, the title and the
    // text, in that order.
    ASSERT_GE(shown.args.size(), 4u);
    EXPECT_EQ(shown.args[1], "保存;继续申报;取消");
    EXPECT_EQ(shown.args[2], "提示");
    EXPECT_NE(shown.args[3].find("      1位纳税人身份信息【验证不通过】"), std::string::npos) << shown.args[3];
    EXPECT_NE(shown.args[3].find("============身份验证不通过人员名单=============\r\n员工D0001 [110101198507150010]"),
              std::string::npos)
        << shown.args[3];
    EXPECT_FALSE(std::filesystem::exists(shown.args[0])) << "the list's file is removed";
    EXPECT_EQ(TestNet::get().postCount("ND002"), 0);
}

TEST_F(DeclareViewTest, PaymentIsOfferedAndItsResultUpdated) {
    TestNet::get().putState("nd003.polls", "0");
    GetGlobalSysConfig()->SetPayType(1);
    fillMonth();
    auto* view = openView();
    ASSERT_NE(view, nullptr);
    // Two different answers are prepared: this one presses a button of the feedback wait, the next
    // accepts the question whether to pay now.
    answerFeedbackWait(true);
    ui().answer(true);
    ASSERT_TRUE(clickAction(view, "Declare"));
    EXPECT_EQ(view->lblStatus->text().toStdString(), "申报成功,待缴款");
    EXPECT_TRUE(contains(ui().messages(), "申报成功，是否立即办理缴税业务？"));
    EXPECT_FALSE(contains(infoTexts(), "申报成功。")) << "the offer replaces the plain notice";
    ASSERT_EQ(hostFunctions().requests.size(), 1u);
    EXPECT_EQ(hostFunctions().requests[0].code, "M9300-20-00-00-00");
    EXPECT_EQ(hostFunctions().requests[0].params, "CloseOldForm=1;");

    // Paid elsewhere: "(更新)" asks the servers and shows the new state.
    ASSERT_TRUE(view->lblUpdate->isVisible());
    declareManager()->ResetDeclareInfo();
    ComPtr<IQWT_DeclareInfo> record;
    declareManager()->GetDeclareInfo(record);
    std::string sbxh;
    record->GetSBXH(sbxh);
    ASSERT_FALSE(sbxh.empty());
    TestNet::get().putState("nm002.paid." + sbxh, "1");
    // The link is a label and not a button of the operation row, so clickAction cannot reach it.
    QTest::mouseClick(view->lblUpdate, Qt::LeftButton);
    EXPECT_EQ(TestNet::get().postCount("NM002"), 1);
    EXPECT_EQ(view->lblStatus->text().toStdString(), "申报成功,缴款成功");
    EXPECT_FALSE(view->lblUpdate->isVisible());
}

TEST_F(DeclareViewTest, ACorrectionStartsAndIsRevoked) {
    auto* view = openSentMonth();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->ActionButton("StartAmend"), nullptr) << view->lblStatus->text().toStdString();

    // Cleared before each step so that front() is the question this click asked, not a message
    // left from the send.
    ui().clear();
    ui().answer(true);
    ASSERT_TRUE(clickAction(view, "StartAmend"));
    EXPECT_EQ(ui().messages().front(), "是否确认要进行更正申报？");
    EXPECT_EQ(view->lblSBLX->text().toStdString(), "更正申报");
    EXPECT_EQ(view->lblStatus->text().toStdString(), "待申报");
    EXPECT_EQ(actionCaptions(view), (std::vector<std::string>{"导出申报表", "发送申报", "撤销更正"}));

    ui().clear();
    ui().answer(true);
    ASSERT_TRUE(clickAction(view, "RevokeAmend"));
    EXPECT_EQ(ui().messages().front(), "撤销更正后，申报表当前修改的内容将无法还原，请确认是否要撤销更正？");
    EXPECT_EQ(view->lblSBLX->text().toStdString(), "正常申报");
    // Revoking brings back the accepted declaration itself, not a month waiting to be sent.
    EXPECT_EQ(view->lblStatus->text().toStdString().rfind("申报成功", 0), 0u) << view->lblStatus->text().toStdString();
}

// An amendment the servers had no serial of, accepted while the next month stands declared: the
// clerk is told to amend the later months one by one, in place of "申报成功。".
TEST_F(DeclareViewTest, AnAcceptedCorrectionWithTheNextMonthDeclaredAsksForTheLaterMonthsInstead) {
    auto* view = openSentMonth();
    ASSERT_NE(view, nullptr);
    ui().answer(true);
    ASSERT_TRUE(clickAction(view, "StartAmend"));
    ASSERT_NE(view->ActionButton("Declare"), nullptr) << view->lblStatus->text().toStdString();

    ComPtr<IQWT_DeclareInfo> next;
    declareManager()->NewDeclareInfo(next);
    ASSERT_TRUE(next);
    // The record takes the agent of the open declaration and the month after kMonth, 201911 after
    // 201910. With SBBZ 2 it counts as declared, which is what the view must notice.
    next->SetKJYWRID(view->DeclareInfo->GetKJYWRID());
    next->SetSDYF("201911");
    next->SetWYSBH("NEXT-MONTH-201911");
    next->SetSBBZ(2);
    ASSERT_EQ(declareManager()->SaveDeclareInfo(next.get()), 0);
    // The order matters: the record is saved, the manager reset, and only then the view refreshed,
    // so that the send works with the new state.
    declareManager()->ResetDeclareInfo();
    view->RefreshUI();

    // Drops the messages of starting the correction, so both checks on the boxes below concern
    // this send alone.
    ui().clear();
    answerFeedbackWait(true);
    ASSERT_TRUE(clickAction(view, "Declare"));
    EXPECT_EQ(view->lblStatus->text().toStdString().rfind("申报成功", 0), 0u) << view->lblStatus->text().toStdString();
    EXPECT_TRUE(contains(infoTexts(), kLaterMonthsTip)) << ::testing::PrintToString(infoTexts());
    EXPECT_FALSE(contains(infoTexts(), "申报成功。")) << ::testing::PrintToString(infoTexts());
}

}  // namespace declare_send_cases
}  // namespace qwt::wagetax::views::test
