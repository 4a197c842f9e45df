/*
 * Drives the default progress view through its commands and then reads its whole state, which must
 * still be zero, empty and not cancelled, so calling code can run without a real view.
 */
#include <gtest/gtest.h>

#include "kernel/info/progress.h"

namespace qwt {
namespace {

TEST(DefaultProgressView, AnswersNothingAndGoesOn) {
    auto view = DefaultProgressView();
    ASSERT_TRUE(view);
    // The first view is still alive here, so a different address proves that each call makes its
    // own object.
    EXPECT_NE(view.get(), DefaultProgressView().get());

    // Commands do nothing, even with arguments a real view would reject.
    view->Prepare();
    view->ShowProgress("正在切换所属期", 100, "进度");
    view->Start("", -1, "");
    view->SetPosition(500);
    view->SetMax(-3);
    view->SetMin(7);
    view->SetText("t");
    view->SetCaption("c");
    view->SetStep(0);
    view->StepIt();
    view->BeginPhase(10, 5);
    view->EndPhase();
    view->SetSubPosition(1);
    view->SetSubMax(2);
    view->Show();
    view->Hide();
    view->Cancel();
    view->SetCancelEnabled(true);
    view->Finish();
    view->SetProgress(150, 100);
    view->HideProgress();

    // Read after the commands on purpose: 500, -3, 7 and 150 were passed above, and none may show
    // up.
    const std::int32_t numbers[] = {view->GetPosition(), view->GetMax(),       view->GetMin(),
                                    view->GetStep(),     view->GetPhaseFrom(), view->GetPhaseTo(),
                                    view->GetPercent(),  view->GetSubPosition(), view->GetSubMax()};
    for (auto n : numbers) EXPECT_EQ(n, 0);
    EXPECT_FALSE(view->IsVisible());
    EXPECT_FALSE(view->IsCancelled());  // after Cancel too
    EXPECT_EQ(view->GetHandle(), 0);

    // Preset before each getter, because a getter that left its output untouched would otherwise
    // pass.
    std::string text = "stale";
    view->GetText(text);
    EXPECT_EQ(text, "");
    text = "stale";
    view->GetCaption(text);
    EXPECT_EQ(text, "");
    text = "stale";
    view->GetItemText(3, text);
    EXPECT_EQ(text, "");
    text = "stale";
    view->GetPhaseText(-1, text);
    EXPECT_EQ(text, "");

    // Still true after Cancel, so a loop that stops on false keeps running.
    EXPECT_TRUE(view->ProcessMessages());
}

}  // namespace
}  // namespace qwt
