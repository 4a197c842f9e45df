#include "testing/support/lostwalk.h"

#include <gtest/gtest.h>

#include "kernel/bo/declare/states.h"
#include "testing/support/env.h"
#include "testing/support/net.h"

namespace qwt::testsupport {

namespace {

std::string lostSendError(IQWT_DeclareManager* manager) {
    ComPtr<IErrorInfo> e;
    manager->GetErrorInfo(e);
    std::string text;
    if (e) e->GetErrorMsg(text);
    return text;
}

std::string lostSendAnswer(IQWT_DeclareInfo* r) {
    std::string text;
    r->GetSBFKXX(text);
    return text;
}

// The cloud channel back on the stand-in whatever the walk met.
struct RoutedThrough {
    explicit RoutedThrough(int port) { ok = TestNet::get().routeCloud(port); }
    ~RoutedThrough() { TestNet::get().routeCloud(0); }
    bool ok = false;
};

// The manager's return of the month, and its month.
ComPtr<IQWT_DeclareInfo> lostWalkReturn(IQWT_DeclareManager* manager, std::string& month) {
    ComPtr<IQWT_DeclareInfo> record;
    manager->GetDeclareInfo(record);
    if (record) record->GetSDYF(month);
    return record;
}

// Runs meanwhile with the cloud channel through a relay that loses the next request of code as
// said, and expects it lost.
void throughRelay(const char* code, LoopRelay::Loss how, const std::function<void()>& meanwhile) {
    LoopRelay relay(TestNet::get().standIn().port());
    ASSERT_TRUE(relay.ok()) << relay.error();
    // Declared after relay and so destroyed before it: the channel leaves the relay's port while
    // the relay still exists.
    RoutedThrough route(relay.port());
    ASSERT_TRUE(route.ok);
    relay.loseNext(code, how);
    meanwhile();
    // Exactly one request has to be lost: 0 would mean that meanwhile sent none of this code, and
    // its checks proved nothing about a loss.
    EXPECT_EQ(relay.lost(), 1) << code;
}

}  // namespace

// how has to keep the request from the server: the walk expects an ND002 count of 0 after the loss
// and 1 at the end. With Loss::Answer the server would have taken the request and the first count
// would be 1.
void WalkLostSend(IQWT_DeclareManager* manager, LoopRelay::Loss how,
                  const std::function<void(IQWT_DeclareInfo*)>& declareAndAccept) {
    std::string month;
    ComPtr<IQWT_DeclareInfo> record = lostWalkReturn(manager, month);
    ASSERT_TRUE(record) << lostSendError(manager);
    throughRelay("ND002", how, [&] {
        EXPECT_EQ(manager->Declare(record.get(), nullptr), -1);
        EXPECT_EQ(TestNet::get().postCount("ND002"), 0) << "the servers never had it";
        // Its answer may still come: the return waits for it and is not sent twice.
        EXPECT_TRUE(AwaitsFeedback(record.get()));
        EXPECT_EQ(record->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare), 0u);
        EXPECT_EQ(manager->Declare(record.get(), nullptr), -1);
        EXPECT_EQ(TestNet::get().postCount("ND002"), 0);
        // The feedback: the servers hold no return of its serial.
        EXPECT_EQ(manager->FeedBack(record.get(), nullptr), 0) << lostSendError(manager);
    });
    // HasFailure and not HasFatalFailure: the expectations in the callback are not fatal, yet the
    // steps below build on them.
    if (::testing::Test::HasFailure()) return;
    EXPECT_TRUE(IsToDeclareAgain(record.get()));
    EXPECT_NE(record->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare), 0u);
    EXPECT_EQ(lostSendAnswer(record.get()).rfind("税务机关未收到本次申报，请重新申报。", 0), 0u) << lostSendAnswer(record.get());
    ComPtr<IQWT_DeclareInfo> stored;
    manager->LoadData(month, stored);
    ASSERT_TRUE(stored) << lostSendError(manager);
    EXPECT_TRUE(IsToDeclareAgain(stored.get())) << "kept so";
    declareAndAccept(record.get());
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(IsAccepted(record.get()));
    EXPECT_EQ(TestNet::get().postCount("ND002"), 1);
}

void WalkLostInvalidation(IQWT_DeclareManager* manager, const std::string& table,
                          const std::function<void(IQWT_DeclareInfo*)>& declareAndAccept) {
    std::string month;
    ComPtr<IQWT_DeclareInfo> record = lostWalkReturn(manager, month);
    ASSERT_TRUE(record) << lostSendError(manager);
    declareAndAccept(record.get());
    if (::testing::Test::HasFatalFailure()) return;
    // KEPT is 1 when SBLSH holds text and 0 when it is empty. Sorting by SBCS makes row 0 the
    // first count and row 1 the next.
    const std::string history = "SELECT SBCS, SBFKBZ, ZFBZ, SBLSH <> '' AS KEPT FROM " + table +
                                " WHERE SDYF = '" + month + "' ORDER BY SBCS";
    auto rows = [&] { return QueryRows(TestEnv::get().db().get(), history); };
    ASSERT_EQ(rows().size(), 1u);
    // An ASSERT inside this lambda leaves only the lambda, so each call is followed by a
    // HasFatalFailure check.
    auto lose = [&](LoopRelay::Loss how) {
        throughRelay("ND005", how, [&] { EXPECT_EQ(manager->InvalidDeclare(record.get(), nullptr), -1); });
        EXPECT_NE(lostSendError(manager).find("作废请求已发出但未收到答复"), std::string::npos) << lostSendError(manager);
        // The intent was stored before the request went.
        EXPECT_TRUE(IsInvalidationUnderway(record.get()));
        const auto kept = rows();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].at("ZFBZ"), "-1");
    };

    // Dropped before the servers: the feedback finds the return still theirs.
    lose(LoopRelay::Loss::Drop);
    // The dropped request has to come first: it ends with the return accepted and open to another
    // invalidation, while the lost answer ends with a fresh return.
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(TestNet::get().postCount("ND005"), 0);
    ASSERT_EQ(manager->FeedBack(record.get(), nullptr), 0) << lostSendError(manager);
    EXPECT_TRUE(IsAccepted(record.get()));
    EXPECT_FALSE(IsInvalidationUnderway(record.get()));
    EXPECT_EQ(lostSendAnswer(record.get()).rfind("税务机关未收到作废请求", 0), 0u) << lostSendAnswer(record.get());
    EXPECT_NE(record->GetAllowedActions() & declareActionBit(TDeclareAction::daCancel), 0u) << "it may be asked again";
    ASSERT_EQ(rows().size(), 1u);

    // Carried out, the answer lost: the feedback makes the month's next count.
    lose(LoopRelay::Loss::Answer);
    if (::testing::Test::HasFatalFailure()) return;
    // 1 and not 2: the dropped request never reached the server.
    EXPECT_EQ(TestNet::get().postCount("ND005"), 1);
    ASSERT_EQ(manager->FeedBack(record.get(), nullptr), 0) << lostSendError(manager);
    // The same object now stands for count 2, while the row of count 1 stays in the table with
    // ZFBZ 1, where the lost answer had left -1.
    EXPECT_TRUE(IsFreshReturn(record.get()));
    EXPECT_EQ(record->GetSBCS(), 2);
    const auto after = rows();
    ASSERT_EQ(after.size(), 2u) << "the accepted return stays counted in the history";
    EXPECT_EQ(after[0].at("SBCS"), "1");
    EXPECT_EQ(after[0].at("SBFKBZ"), "3");
    EXPECT_EQ(after[0].at("KEPT"), "1");
    EXPECT_EQ(after[0].at("ZFBZ"), "1");
    EXPECT_EQ(after[1].at("SBCS"), "2");
    ComPtr<IQWT_DeclareInfo> newest;
    manager->LoadData(month, newest);
    ASSERT_TRUE(newest) << lostSendError(manager);
    EXPECT_EQ(newest->GetSBCS(), 2);
    EXPECT_TRUE(IsFreshReturn(newest.get()));
}

void WalkSendGates(IQWT_DeclareManager* manager, IQWT_DeclareInfo* record, INsrItem* payee, const std::string& month,
                   const std::function<void(IQWT_DeclareInfo*)>& declareAndAccept) {
    // Months far ahead make the return too early to send. They are set back before the payee
    // states are tried, so that the second refusal can only come from the payee.
    TestEnv::get().setMonths("209912", "209912");
    EXPECT_EQ(manager->Declare(record, nullptr), -1);
    EXPECT_EQ(lostSendError(manager), "当前所选税款所属月份未到法定申报期，您无法提交申报表，请于法定申报期内办理申报。");
    TestEnv::get().setMonths(month, month);
    for (const std::int32_t state : {1, 3}) {  // sent and its answer to come; refused by the servers
        payee->SetSBZT(state);
        EXPECT_EQ(manager->Declare(record, nullptr), -1);
        EXPECT_EQ(lostSendError(manager), "您准备提交的申报表中，存在人员信息报送状态不是【报送成功】的人员，请先通过"
                                          "【人员信息采集】功能报送成功后，再提交申报。");
    }
    EXPECT_EQ(TestNet::get().postCount("ND002"), 0);
    EXPECT_FALSE(IsDeclared(record));
    // State 2 is the one that passes, after 1 and 3 were refused.
    payee->SetSBZT(2);
    declareAndAccept(record);
}

}  // namespace qwt::testsupport
