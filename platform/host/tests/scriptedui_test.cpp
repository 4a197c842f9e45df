#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "kernel/tests/support/tempfolder.h"
#include "platform/host/scripteduiservice.h"

using namespace qwt;
using qwt::host::TScriptedUIService;

TEST(ScriptedUI, AnswersInOrderAndRecordsEveryCall) {
    auto ui = makeCom<TScriptedUIService>();
    ui->answer(3);
    ui->answer(false);
    ui->answerFile("/tmp/out.xlsx");
    ComPtr<IUIService> svc = ui;
    EXPECT_EQ(svc->MessageDlg("提示消息", "您的数据尚未保存,是否保存?", "保存;不保存;取消"), 3);
    EXPECT_FALSE(svc->Confirm("确定重置显示列设定吗？", 0));
    // The string goes both ways: the proposed name goes in and the queued path replaces it.
    std::string file = "人员批量删除清册.xls";
    EXPECT_TRUE(svc->SaveFileDialog(file, "保存", "xls", "所有文件(*.xls)|*.xls"));
    EXPECT_EQ(file, "/tmp/out.xlsx");
    // Queue empty: defaults.
    EXPECT_TRUE(svc->Confirm("x", 0));
    EXPECT_EQ(svc->AskYesNo("y"), 1);
    // Empty pieces count towards the answer: in ";确定;" the first piece is empty, so 确定 is number
    // 2.
    EXPECT_EQ(svc->MessageDlg("提示", "您的登录已超时，请重新登录。", ";确定;"), 2);  // the first shown button
    std::string folder;
    EXPECT_FALSE(svc->SelectDirectory(folder, "选择目录"));
    svc->ShowInfo("导入成功", 0);

    EXPECT_EQ(ui->ops(), (std::vector<std::string>{"MessageDlg", "Confirm", "SaveFileDialog", "Confirm", "AskYesNo",
                                                   "MessageDlg", "SelectDirectory", "ShowInfo"}));
    EXPECT_EQ(ui->calls()[0].args[2], "保存;不保存;取消");
    EXPECT_EQ(ui->calls()[1].answer, "0");
    EXPECT_EQ(ui->messages().back(), "导入成功");
    EXPECT_EQ(ui->pendingAnswers(), 0u);
}

TEST(ScriptedUI, ViewerHintAndProgressAreRecorded) {
    auto ui = makeCom<TScriptedUIService>();
    const qwt::test::TempFolder dir("qwt-scriptedui-");
    const std::string path = (dir / "viewer.txt").string();
    std::ofstream(path) << "第一行\n";
    ui->answer(2);
    ComPtr<ITextFileViewer> viewer;
    ui->GetTextFileViewer(viewer);
    EXPECT_EQ(viewer->ShowFile(path, "确定;导出", "结果"), 2);
    EXPECT_EQ(viewer->ShowFile(path + ".missing", "确定", "结果"), -1);
    EXPECT_EQ(ui->calls()[0].args[3], "第一行\n");

    ComPtr<IBusyHint> hint;
    ui->GetBusyHint(hint);
    hint->ShowHint("正在检测申报数据...");
    EXPECT_TRUE(hint->IsShowing());
    hint->CloseHint();

    // Starts false, so the check below proves that the call wrote the box's state back.
    bool checked = false;
    ui->answerChecked(true, true);
    EXPECT_TRUE(ui->ConfirmWithCheck("确定删除所选单位吗？", "删除本单位全部数据", "", checked));
    EXPECT_TRUE(checked);

    ComPtr<IProgressView> pv;
    ui->GetProgressView(pv);
    pv->Start("正在导入数据，请稍候...", 200, "进度");
    pv->SetPosition(50);
    EXPECT_EQ(pv->GetPercent(), 25);
    // The same range of 200 now fills only the share from 50 to 100 percent: position 100 is half
    // of it, so 50 + 50 / 2 = 75.
    pv->BeginPhase(50, 100);
    pv->SetPosition(100);
    EXPECT_EQ(pv->GetPercent(), 75);
    pv->SetPosition(1000);  // clamped to the range
    EXPECT_EQ(pv->GetPosition(), 200);
    // A cancel reaches the working loop as false from ProcessMessages, its sign to stop.
    pv->Cancel();
    EXPECT_FALSE(pv->ProcessMessages());
    pv->Finish();
    EXPECT_FALSE(pv->IsVisible());

    // A text per row of a long run: the history stays bounded and keeps the latest.
    for (int i = 0; i < 10000; ++i) pv->SetText("正在处理第" + std::to_string(i) + "条");
    EXPECT_LE(ui->progress().texts().size(), 4096u);
    EXPECT_EQ(ui->progress().texts().back(), "正在处理第9999条");
}
