// The start-up repair of a return's deduction feedback: the return named by agent, declaration
// serial and sequence number loses its feedback flag and text, and its payment rows their return
// code; other returns, other agents' rows and every other column keep what they had. A return
// that is not there changes nothing, and a failed payment update takes the return's reset back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_schema.h"

namespace qwt::wagetax::test {

using qwt::testsupport::exec;
using qwt::testsupport::QueryRows;
using qwt::testsupport::TestEnv;
using qwt::testsupport::TextRow;

namespace repairops_cases {  // named: batched compilation puts other files beside this one

constexpr std::int32_t kOtherAgent = TestEnv::AgentId + 1;

std::vector<TextRow> returns() {
    return QueryRows(TestEnv::get().db().get(),
                     "SELECT KJYWRID, SDYF, SBCS, SBLSH, SBXH, WYSBH, KKFKBZ, KKFKXX, SBFKXX, SBFKBZ "
                     "FROM QWT_YKYJ_SBZB ORDER BY KJYWRID, SDYF, SBCS");
}

std::vector<TextRow> payments() {
    return QueryRows(TestEnv::get().db().get(),
                     "SELECT KJYWRID, WYSBH, KKFHDM, KKFHMC FROM JKZB ORDER BY KJYWRID, WYSBH, KKFHDM");
}

void addReturn(std::int32_t agent, const char* sdyf, const char* sblsh, const char* sbxh, const char* wysbh) {
    exec("INSERT INTO QWT_YKYJ_SBZB (KJYWRID, SDYF, SBCS, SBLSH, SBXH, WYSBH, KKFKBZ, KKFKXX, SBFKXX, SBFKBZ) "
         "VALUES (?, ?, 1, ?, ?, ?, 3, '扣款失败：余额不足', '申报成功', 2)",
         [&](IDBCommand* cmd) {
             cmd->BindInt64(1, agent);
             cmd->BindText(2, sdyf);
             cmd->BindText(3, sblsh);
             cmd->BindText(4, sbxh);
             cmd->BindText(5, wysbh);
         });
}

void addPayment(std::int32_t agent, const char* wysbh, const char* code) {
    exec("INSERT INTO JKZB (KJYWRID, WYSBH, KKFHDM, KKFHMC) VALUES (?, ?, ?, '扣款失败')", [&](IDBCommand* cmd) {
        cmd->BindInt64(1, agent);
        cmd->BindText(2, wysbh);
        cmd->BindText(3, code);
    });
}

class ResetDeductionFeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        QWT_REQUIRE_TESTENV();
        EnsureDeclareSchema(TestEnv::get().db().get());
        clear();
        // The return to repair, the same serial's next return, and another agent's return that
        // carries the very same serial, sequence number and return id.
        addReturn(TestEnv::AgentId, "202403", "LSH001", "1", "WY001");
        addReturn(TestEnv::AgentId, "202404", "LSH001", "2", "WY002");
        addReturn(kOtherAgent, "202403", "LSH001", "1", "WY001");
        addPayment(TestEnv::AgentId, "WY001", "E01");
        addPayment(TestEnv::AgentId, "WY001", "E02");
        addPayment(TestEnv::AgentId, "WY002", "E03");
        addPayment(kOtherAgent, "WY001", "E04");
        manager_ = makeCom<TYKYJDeclareManager>();
    }
    void TearDown() override {
        if (TestEnv::get().ok()) clear();
    }
    static void clear() {
        exec("DROP TRIGGER IF EXISTS repair_refuse");
        exec("DELETE FROM QWT_YKYJ_SBZB");
        exec("DELETE FROM JKZB");
    }
    std::string error() {
        ComPtr<IErrorInfo> e;
        manager_->GetErrorInfo(e);
        std::string text;
        if (e) e->GetErrorMsg(text);
        return text;
    }

    ComPtr<TYKYJDeclareManager> manager_;
};

TEST_F(ResetDeductionFeedbackTest, ClearsTheNamedReturnsFeedbackAndItsPaymentCodesOnly) {
    auto expectedReturns = returns();
    auto expectedPayments = payments();
    ASSERT_EQ(expectedReturns.size(), 3u);
    ASSERT_EQ(expectedPayments.size(), 4u);
    // Rows are ordered by agent first: the repaired return is the first, its payments the first two.
    expectedReturns[0]["KKFKBZ"] = "0";
    expectedReturns[0]["KKFKXX"] = "";
    expectedPayments[0]["KKFHDM"] = "";
    expectedPayments[1]["KKFHDM"] = "";

    EXPECT_EQ(manager_->ResetDeductionFeedback(TestEnv::AgentId, "LSH001", "1"), 1) << error();

    EXPECT_EQ(returns(), expectedReturns);
    auto after = payments();
    // The cleared codes sort first within their return: compare as sets of rows.
    std::sort(after.begin(), after.end());
    std::sort(expectedPayments.begin(), expectedPayments.end());
    EXPECT_EQ(after, expectedPayments);
    EXPECT_EQ(error(), "");
}

TEST_F(ResetDeductionFeedbackTest, AReturnThatIsNotThereChangesNothing) {
    const auto beforeReturns = returns();
    const auto beforePayments = payments();
    const struct {
        std::int32_t agent;
        const char* sblsh;
        const char* sbxh;
    } cases[] = {
        {TestEnv::AgentId, "LSH001", "3"},     // no such sequence number
        {TestEnv::AgentId, "LSH002", "1"},     // no such serial
        {kOtherAgent + 1, "LSH001", "1"},    // no such agent
        {TestEnv::AgentId, "LSH001' OR '1'='1", "1"},  // taken as a value, never as SQL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sblsh) + "/" + c.sbxh + "/" + std::to_string(c.agent));
        EXPECT_EQ(manager_->ResetDeductionFeedback(c.agent, c.sblsh, c.sbxh), 0) << error();
        EXPECT_EQ(returns(), beforeReturns);
        EXPECT_EQ(payments(), beforePayments);
    }
}

TEST_F(ResetDeductionFeedbackTest, AFailedPaymentUpdateKeepsTheReturnAsItWas) {
    const auto beforeReturns = returns();
    const auto beforePayments = payments();
    exec("CREATE TRIGGER repair_refuse BEFORE UPDATE ON JKZB BEGIN SELECT RAISE(ABORT, 'refused'); END");

    EXPECT_EQ(manager_->ResetDeductionFeedback(TestEnv::AgentId, "LSH001", "1"), -1);

    const std::string text = error();
    EXPECT_NE(text.find("修复缴款状态异常"), std::string::npos) << text;
    EXPECT_NE(text.find("refused"), std::string::npos) << text;
    EXPECT_EQ(returns(), beforeReturns);
    EXPECT_EQ(payments(), beforePayments);
}

}  // namespace repairops_cases
}  // namespace qwt::wagetax::test
