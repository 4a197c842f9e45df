// Invalidating an accepted return of comprehensive income against the tax-server stand-in: the
// families' walk (support/invalidwalk.h), and a month before the client's first refused before
// anything is sent.
#include <gtest/gtest.h>

#include <string>

#include "testing/support/invalidwalk.h"
#include "testing/support/lostwalk.h"
#include "testing/support/net.h"
#include "wagetax/core/tests/declare/workflow_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestNet;
using qwt::testsupport::WalkInvalidation;

namespace workflow_invalid_cases {  // named: batched compilation puts other files beside this one

using namespace workflow_fixture;

class InvalidTest : public WorkflowTest {
protected:
    // The month filled, answered accepted at the first feedback, and the manager on it.
    void readyMonth() {
        fillMonth();
        ASSERT_TRUE(TestNet::get().putState("nd003.polls", "0"));
        ASSERT_EQ(manager_->Init(), 0);
        manager_->SetSDYF(kMonth);
    }
    void declareAndAccept(IQWT_DeclareInfo* r) {
        ASSERT_EQ(manager_->Declare(r, nullptr), 0) << errorText();
        ASSERT_EQ(manager_->FeedBack(r, nullptr), 0) << errorText();
        ASSERT_EQ(r->GetSBFKBZ(), 3);
    }
};

TEST_F(InvalidTest, AnInvalidatedMonthIsAFreshReturnAndAPaidOneIsRefused) {
    readyMonth();
    WalkInvalidation(manager_.get(), kMonth, [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

// The families' lost-send walk (support/lostwalk.h): the request cut on the way.
TEST_F(InvalidTest, ASendCutBeforeTheServersIsDeclaredAgainAfterTheFeedback) {
    readyMonth();
    qwt::testsupport::WalkLostSend(manager_.get(), qwt::testsupport::LoopRelay::Loss::Cut, [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

// The families' lost-invalidation walk (support/lostwalk.h).
TEST_F(InvalidTest, AnInvalidationLostOnTheWayIsSettledByTheNextFeedback) {
    readyMonth();
    qwt::testsupport::WalkLostInvalidation(manager_.get(), "QWT_YKYJ_SBZB", [this](IQWT_DeclareInfo* r) { declareAndAccept(r); });
}

TEST_F(InvalidTest, AMonthBeforeTheClientsFirstIsRefusedBeforeAnythingIsSent) {
    fillMonth();
    auto info = acceptedReturn();
    info->SetSDYF("201908");
    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "系统当前不支持2019年8月及之前属期的申报表操作。");
    EXPECT_EQ(TestNet::get().postCount("ND005"), 0);
}

}  // namespace workflow_invalid_cases
}  // namespace qwt::wagetax::test
