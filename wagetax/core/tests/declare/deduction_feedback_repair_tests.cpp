// The declaration manager's start-up repair of a return whose deduction feedback went wrong: the
// named return of the agent and its payment row, and nobody else's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/rtl/format.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/records/category_manager.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::QueryRows;
using qwt::testsupport::TestEnv;

namespace feedback_repair_cases {  // named: batched compilation puts other files beside this one

// Holds three returns with a payment row each, so that a repair reaching too far shows up in a row
// that should have stayed.
class FeedbackRepairTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        EnsureDeclareSchema(TestEnv::get().db().get());
        // Rows left by other tests would add lines to state(), so both tables are emptied before
        // the inserts.
        clean();
        const std::int32_t a = TestEnv::AgentId;
        // W1 is the return to repair. W2 belongs to the same agent but has other numbers. W9 has
        // the same L1 and X1 as W1, so only the agent tells those two apart.
        exec(Format("INSERT INTO QWT_YKYJ_SBZB (KJYWRID, SDYF, SBCS, SBLSH, SBXH, WYSBH, KKFKBZ, KKFKXX) VALUES "
                    "(%d, '202101', 1, 'L1', 'X1', 'W1', 1, '已扣款'), (%d, '202102', 1, 'L2', 'X2', 'W2', 1, '已扣款'), "
                    "(%d, '202101', 1, 'L1', 'X1', 'W9', 1, '已扣款')",
                    a, a, a + 1));
        exec(Format("INSERT INTO JKZB (KJYWRID, WYSBH, KKFHDM) VALUES (%d, 'W1', '0000'), (%d, 'W2', '0000'), "
                    "(%d, 'W9', '0000')",
                    a, a, a + 1));
        manager_ = makeCom<TYKYJDeclareManager>();
    }
    void TearDown() override {
        ReleaseCategoryManagers();
        if (TestEnv::get().ok()) clean();
    }
    void clean() {
        for (const char* table : {"QWT_YKYJ_SBZB", "JKZB"}) exec(std::string("DELETE FROM ") + table);
    }
    // The join needs agent and WYSBH to match in both tables, so a deleted payment row would make
    // its line vanish. Sorting by agent and then WYSBH fixes the order as W1, W2, W9.
    std::vector<std::string> state() {
        std::vector<std::string> out;
        for (const auto& r : QueryRows(TestEnv::get().db().get(),
                                       "SELECT S.KJYWRID, S.WYSBH, S.KKFKBZ, S.KKFKXX, J.KKFHDM FROM QWT_YKYJ_SBZB S "
                                       "JOIN JKZB J ON J.KJYWRID = S.KJYWRID AND J.WYSBH = S.WYSBH ORDER BY 1, 2"))
            out.push_back(r.at("KJYWRID") + "|" + r.at("WYSBH") + "|" + r.at("KKFKBZ") + "|" + r.at("KKFKXX") + "|" +
                          r.at("KKFHDM"));
        return out;
    }

    ComPtr<TYKYJDeclareManager> manager_;
};

TEST_F(FeedbackRepairTest, ResetsTheNamedReturnOfTheAgentOnly) {
    const std::string other = std::to_string(TestEnv::AgentId + 1);
    const std::string own = std::to_string(TestEnv::AgentId);
    // The result is the number of returns reset. In W1 the mark goes to 0 and both the feedback
    // text and the payment row's code are emptied.
    EXPECT_EQ(manager_->ResetDeductionFeedback(TestEnv::AgentId, "L1", "X1"), 1);
    EXPECT_EQ(state(), (std::vector<std::string>{own + "|W1|0||", own + "|W2|1|已扣款|0000", other + "|W9|1|已扣款|0000"}));
    // No such return: nothing changes.
    EXPECT_EQ(manager_->ResetDeductionFeedback(TestEnv::AgentId, "L1", "X2"), 0);
    // Index 1 is W2, the row that would have changed if X2 alone were enough.
    EXPECT_EQ(state()[1], own + "|W2|1|已扣款|0000");
}

}  // namespace feedback_repair_cases
}  // namespace qwt::wagetax::test
