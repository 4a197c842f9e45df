/*
 * Checks the state that modules share through one object: the record of the current view,
 * notification counters, dialog registrations, context values and trace lines. A module fills the
 * view record, and a refresh then publishes its code unless tracking is off. Registrations belong
 * to the code they were made under, so the code has to be set before buttons and items are added.
 */
#include <gtest/gtest.h>

#include "platform/host/sharedata.h"

using namespace qwt;
using qwt::host::TShareData;

TEST(ShareData, ViewRecordKeepsRegistrationsUntilAnotherModuleTakesIt) {
    auto share = makeCom<TShareData>();
    ComPtr<IModuleRecord> view;
    share->GetCurrentViewModule(view);
    view->SetCode("frmZHSDGZJS");
    view->SetKind(5);
    view->SetActive(true);
    view->Commit();
    view->SetItemValue("QWSL", "3");
    ComPtr<IFunctionButton> b;
    view->AddFunctionButton("CXJX", nullptr, 0, "重新计算", 0, 0, 0, 0, b);
    view->AddFunctionButton("SJDC", nullptr, 0, "导出", 0, 0, 0, 0, b);
    // The replacement keeps its place: the count stays 2 and index 0 now answers with the new
    // caption and kind 3.
    view->AddFunctionButton("CXJX", nullptr, 3, "重算", 1, 2, 3, 4, b);  // same code replaces
    EXPECT_EQ(view->GetButtonCount(), 2);
    view->GetButton(0, b);
    std::string caption;
    b->GetCaption(caption);
    EXPECT_EQ(caption, "重算");
    EXPECT_EQ(b->GetKind(), 3);
    // The pointer still holds the button from index 0; an index past the end must clear it, not
    // leave the old one.
    view->GetButton(5, b);
    EXPECT_FALSE(b);

    ComPtr<IModuleItem> item;
    view->GetItem("qwsl", item);  // codes without case
    std::string v;
    item->GetValue(v);
    EXPECT_EQ(v, "3");
    // Only the explicit Commit counts; the items and buttons added after it do not raise the
    // number.
    EXPECT_EQ(view->GetCommitCount(), 1);

    EXPECT_TRUE(share->RefreshCurrentModule(false));
    EXPECT_EQ(share->publishedViewCode(), "frmZHSDGZJS");

    view->SetTextList("A001,A002");
    std::string list;
    view->GetTextList(list);
    EXPECT_EQ(list, "A001,A002");

    view->SetCode("frmDKDJSY");  // another module: the old registrations go
    EXPECT_EQ(view->GetButtonCount(), 0);
    EXPECT_EQ(view->GetItemCount(), 0);
    view->GetTextList(list);
    EXPECT_EQ(list, "");
}

TEST(ShareData, TrackingOffRefusesPublicationAndNotificationsAreCounted) {
    auto share = makeCom<TShareData>();
    share->WriteTrace("a");
    share->NotifyModalLoop();
    share->NotifyModalLoop();
    share->NotifyModalEnd();
    share->RegisterDialogWindow(42, "frmImpConfig", 4, "导入规则设置");
    // The window handle 42 is the key, so the list keeps one entry.
    share->RegisterDialogWindow(42, "frmImpConfig", 4, "导入规则设置");  // same window once
    share->SetBusyState(4);
    share->SetContextValue("app.area", "1100");
    std::string area;
    share->GetContextValue("app.area", area);
    EXPECT_EQ(area, "1100");
    EXPECT_EQ(share->traceLines(), std::vector<std::string>{"a"});
    EXPECT_EQ(share->modalNotifications(), 2);
    EXPECT_EQ(share->modalEnds(), 1);
    EXPECT_EQ(share->dialogs().size(), 1u);
    share->RegisterDialogWindow(43, "frmSaveFile", 5, "税款缴纳明细");
    share->UnregisterDialogWindow(43);  // the save dialog is gone
    ASSERT_EQ(share->dialogs().size(), 1u);
    EXPECT_EQ(share->dialogs()[0].moduleCode, "frmImpConfig");
    // Handle 0 names no window that could later be unregistered, so only a limit keeps these from
    // piling up.
    for (int i = 0; i < 1000; ++i) share->RegisterDialogWindow(0, "frmOpenFile", 5, "打开");
    EXPECT_LE(share->dialogs().size(), 256u);  // windowless registrations stay bounded
    EXPECT_EQ(share->GetBusyState(), 4);
    EXPECT_TRUE(share->Publish(0));

    // The same calls succeeded above with tracking on, so the refusals below come from this switch
    // alone.
    share->setTrackingOff(true);
    EXPECT_TRUE(share->IsTrackingOff());
    EXPECT_FALSE(share->RefreshCurrentModule(false));
    EXPECT_FALSE(share->Publish(0));
    EXPECT_EQ(share->FindControl(nullptr, "x"), nullptr);
}

TEST(ShareData, TraceLinesStayBounded) {
    auto share = makeCom<TShareData>();
    for (int i = 0; i < 10000; ++i) share->WriteTrace(std::to_string(i));
    auto lines = share->traceLines();
    EXPECT_LE(lines.size(), 2000u);
    // The newest line survives the limit, so it is older lines that are dropped.
    EXPECT_EQ(lines.back(), "9999");
}
