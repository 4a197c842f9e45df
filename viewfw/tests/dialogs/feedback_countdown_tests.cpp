// The count-down after a send: its ticks, the three results, the configured switch and the
// agent's log line of a cancel.
#include <gtest/gtest.h>

#include <QLabel>

#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/feedbackwaitdlg.h"
#include "viewfw/tests/dialogs/dialog_env.h"

using namespace qwt;
using namespace qwt::viewfw;

namespace g4feedback {

// Calls the timer's handler directly, so three ticks take no real seconds. The environment comes
// first because it creates the QApplication that a widget needs. The label goes 3, 2, 1, 0, and
// the result stays 0 until the tick that reaches zero.
TEST(FeedbackWaiting, CountsDownAndEndsWithElapsedAtZero) {
    auto env = g4test::FreshDialogEnv();
    Tfrm_FeedbackWaiting dlg(3);
    EXPECT_EQ(dlg.lblTimes->text(), "3");
    EXPECT_EQ(dlg.tmr1->interval(), 1000);
    dlg.tmr1Timer();
    dlg.tmr1Timer();
    EXPECT_EQ(dlg.lblTimes->text(), "1");
    EXPECT_EQ(dlg.result(), 0);  // still counting
    dlg.tmr1Timer();
    EXPECT_EQ(dlg.lblTimes->text(), "0");
    EXPECT_FALSE(dlg.tmr1->isActive());
    EXPECT_EQ(dlg.result(), FeedbackWaitElapsed);
}

// A tick from -5 only moves further from zero, so the end condition has to hold for values below
// zero too.
TEST(FeedbackWaiting, ZeroOrNegativeWaitEndsOnTheFirstTick) {
    auto env = g4test::FreshDialogEnv();
    for (int seconds : {0, -5}) {
        Tfrm_FeedbackWaiting dlg(seconds);
        dlg.tmr1Timer();
        EXPECT_EQ(dlg.result(), FeedbackWaitElapsed) << seconds;
    }
}

// Goes through RunFeedbackWaiting, which creates the dialog itself, so each action must be queued
// with WhenModal before the blocking call and then finds the dialog among the top-level widgets.
// The one-second wait lets a single tick finish the count in the last case.
TEST(FeedbackWaiting, ModalRunGivesTheResultOfEachWayOut) {
    auto env = g4test::FreshDialogEnv();
    struct Case {
        const char* name;
        std::function<void(Tfrm_FeedbackWaiting&)> act;
        int result;
    };
    const Case cases[] = {
        {"fetch now", [](Tfrm_FeedbackWaiting& d) { d.btnFeedback->Click(); }, FeedbackWaitFetchNow},
        {"cancel", [](Tfrm_FeedbackWaiting& d) { d.btnCancel->Click(); }, FeedbackWaitCancelled},
        {"hidden cancel", [](Tfrm_FeedbackWaiting& d) { d.btnUpdateClick(); }, FeedbackWaitCancelled},
        // The timer runs while shown; the last tick closes the dialog.
        {"elapsed",
         [](Tfrm_FeedbackWaiting& d) {
             EXPECT_TRUE(d.tmr1->isActive());
             d.tmr1Timer();
         },
         FeedbackWaitElapsed},
    };
    for (const auto& c : cases) {
        // Captured by reference, which works because the modal run ends before this variable and
        // `c` go out of scope.
        bool stopped = false;
        g4test::WhenModal<Tfrm_FeedbackWaiting>([&](Tfrm_FeedbackWaiting& d) {
            c.act(d);
            // Read inside the action, while the dialog still exists; the test has no handle on it
            // after the call returns.
            stopped = !d.tmr1->isActive();
        });
        EXPECT_EQ(RunFeedbackWaiting({true, 1}, "KEY-1", ""), c.result) << c.name;
        EXPECT_TRUE(stopped) << c.name;
    }
}

TEST(FeedbackWaiting, SwitchedOffReturnsElapsedWithoutShowing) {
    auto env = g4test::FreshDialogEnv();
    // The result is the same as for a finished count, so a caller goes on as if the wait had
    // passed. No action is queued to close a dialog here.
    EXPECT_EQ(RunFeedbackWaiting({false, 30}, "KEY-1", "获取"), FeedbackWaitElapsed);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<Tfrm_FeedbackWaiting*>(w), nullptr);
}

TEST(FeedbackWaiting, CancelWritesTheDeclarationKeyToTheAgentLog) {
    auto env = g4test::FreshDialogEnv();
    Tfrm_FeedbackWaiting dlg(30);
    dlg.DeclKey = "4400012024030001";
    dlg.btnCancelClick();
    // Stops the test when the log is empty, since the next check indexes its first entry.
    ASSERT_EQ(env.vars->agentLog.size(), 1u);
    EXPECT_EQ(env.vars->agentLog[0],
              "用户在报表申报后弹出的自动反馈界面点击了取消按钮，对应申报唯一识别号或异步流水号：4400012024030001。");
    // The other cancel leaves no line.
    Tfrm_FeedbackWaiting other(30);
    // Ends with the same result as btnCancelClick, so only the log tells the two apart.
    other.btnUpdateClick();
    EXPECT_EQ(env.vars->agentLog.size(), 1u);
    EXPECT_EQ(other.result(), FeedbackWaitCancelled);
}

// The name is passed with its 【】 brackets and takes the place of the whole bracketed part, so the
// text does not end up with doubled brackets. An empty name leaves the hint as it was.
TEST(FeedbackWaiting, ButtonNameReplacesTheHintsButtonCaption) {
    auto env = g4test::FreshDialogEnv();
    Tfrm_FeedbackWaiting dlg(30);
    const QString original = dlg.lbl4->text();
    EXPECT_EQ(original, "    您也可以通过【获取反馈】按钮手动获取申报结果。");
    dlg.SetButtonName("");
    EXPECT_EQ(dlg.lbl4->text(), original);
    dlg.SetButtonName("【刷新状态】");
    EXPECT_EQ(dlg.lbl4->text(), "    您也可以通过【刷新状态】按钮手动获取申报结果。");
}

}  // namespace g4feedback
