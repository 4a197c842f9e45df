#pragma once
// The invitations every family's desk goes through, over a scripted message centre: a month's
// payees still to agree are findings of the pending kind, an exempt agent has nobody asked, and a
// centre that refuses is a failure that stops the send, never a month with nobody pending. The
// family's month (the global income month while the cases run) holds payees and its record is
// still to be declared.
#include <gtest/gtest.h>

#include <string>

#include "kernel/getters.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/tests/support/notice_centre.h"

namespace qwt::test {

inline void CheckDeskInvitations(IQWT_DeclareDesk* desk, const std::string& month) {
    ASSERT_TRUE(desk);
    auto factory = GetServiceFactory();
    auto agent = GetGlobalKjywrInfo();
    auto periods = GetGlobalSystemBusinessInfo();
    ASSERT_TRUE(factory && agent && periods);
    struct Restore {
        ComPtr<IServiceFactory> factory;
        ComPtr<IKjywrInfo> agent;
        ComPtr<ISystemBusinessInfo> periods;
        ComPtr<IInterface> centre;
        std::string exempt, month;
        ~Restore() {
            factory->RegisterService(INoticeManager::IID, centre.get());
            agent->SetSFMYBMDBZ(exempt);
            periods->SetSDYF(month);
        }
    } restore{factory, agent, periods, nullptr, "", ""};
    factory->GetService(INoticeManager::IID, restore.centre);
    agent->GetSFMYBMDBZ(restore.exempt);
    periods->GetSDYF(restore.month);
    periods->SetSDYF(month);
    auto centre = makeCom<ScriptedNoticeCentre>();
    factory->RegisterService(INoticeManager::IID, static_cast<INoticeManager*>(centre.get()));

    const struct {
        const char* name;
        const char* exempt;
        bool refuse;
        bool pending;  // the payees are findings of the pending kind
        bool failed;   // a failure "查询确认邀请" stops the send
    } cases[] = {
        {"every payee still to agree", "0", false, true, false},
        {"an exempt agent asks nobody", "1", false, false, false},
        {"the centre refuses", "0", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        agent->SetSFMYBMDBZ(c.exempt);
        centre->refuse = c.refuse;
        centre->asked.clear();
        const DeskPreparation prepared = desk->PrepareDesk();
        for (const auto& f : prepared.failures) ADD_FAILURE() << f.action << "失败：" << f.reason;
        ASSERT_EQ(centre->asked.size(), std::string(c.exempt) == "1" ? 0u : 1u);
        if (!centre->asked.empty()) EXPECT_EQ(centre->asked[0].sdyf, month);
        EXPECT_EQ(!prepared.pending, c.failed) << "a list that could not be had is none, not an empty one";
        const Desk found = desk->GetDesk(prepared);
        std::string pendingHead;
        int pendingLines = 0;
        for (const auto& f : found.findings) {
            if (f.code != kDeskFindingPending) continue;
            if (pendingLines++ == 0) pendingHead = f.text;
            EXPECT_TRUE(f.blocks);
        }
        if (c.pending) {
            const int count = prepared.pending ? prepared.pending->GetCount() : 0;
            ASSERT_GT(count, 0);
            EXPECT_EQ(pendingHead.rfind("以下" + std::to_string(count) + "位纳税人需要同意您发起的确认邀请后才能申报", 0), 0u)
                << pendingHead;
            EXPECT_GE(pendingLines, count + 1) << "the heading, then a line per payee";
        } else {
            EXPECT_EQ(pendingLines, 0);
        }
        bool failed = false;
        for (const auto& f : found.failures) {
            if (f.action != "查询确认邀请") continue;
            failed = true;
            EXPECT_TRUE(f.stops);
            EXPECT_EQ(f.reason, "查询确认邀请状态失败：服务器繁忙。");
        }
        EXPECT_EQ(failed, c.failed);
        // A month that could not be asked about is not told as one without items either.
        if (c.failed)
            for (const auto& f : found.findings) EXPECT_NE(f.code, kDeskFindingEmpty) << f.text;
        if (c.pending || c.failed) EXPECT_FALSE(found.MaySend());
    }
}

}  // namespace qwt::test
