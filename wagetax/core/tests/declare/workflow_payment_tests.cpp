// The payment state of an accepted return against the tax-server stand-in: its flag and text, the
// payment table's return code, and both stored together or not at all.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/support/net.h"
#include "wagetax/core/tests/declare/workflow_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

namespace workflow_payment_cases {  // named: batched compilation puts other files beside this one

using namespace workflow_fixture;

// A refund and a paid return share this text; only the flag tells them apart, 3 against 1.
constexpr const char* kUpdated = "缴款状态更新成功。";
constexpr const char* kToPay = "缴款状态更新成功，请及时缴纳税款。";
constexpr const char* kUnclear =
    "缴款状态未获取到，请确认账户是否扣款成功或联系税局查询缴款情况。若缴款成功，请更新缴款结果（建议第二天更新）。"
    "若缴款失败，请重新缴款。";

// The getters fill a reference argument; this turns one into a value that fits inside an
// expectation.
std::string textOf(IQWT_DeclareInfo* r, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string t;
    (r->*getter)(t);
    return t;
}

// Each case starts from its own accepted return, flag 0, with one status already written at the
// acceptance. The two payees of fillMonth owe 30.00 each, 60.00 together.
class PaymentTest : public WorkflowTest {
public:
    // An accepted return that owes tax, with its payment row.
    void SetUp() override {
        WorkflowTest::SetUp();
        if (HasFatalFailure()) return;
        fillMonth();
        info_ = acceptedReturn();
        std::string wysbh;
        info_->GetWYSBH(wysbh);
        // X and Y are marks that no answer produces. A code that was written, even an empty one,
        // can so be told from a row left alone.
        reportgen_fixture::exec("INSERT INTO JKZB (KJYWRID, WYSBH, KKFHDM, KKFHMC) VALUES (?, ?, 'X', 'Y')",
                                {std::int64_t{TestEnv::AgentId}, wysbh});
    }
    // Gives the code of the single payment row, or "?" when there is not exactly one. It also
    // checks the name beside it: Y may stand only while X does, and any other code must have
    // emptied it.
    std::string paymentCode() const {
        auto found = rows("SELECT KKFHDM, KKFHMC FROM JKZB");
        if (found.size() != 1) return "?";
        EXPECT_EQ(found[0]["KKFHMC"], found[0]["KKFHDM"] == "X" ? "Y" : "");
        return found[0]["KKFHDM"];
    }
    ComPtr<TYKYJDeclareInfo> info_;
};

// Asks twice about the same return, first unpaid and then paid, so the second answer has to
// replace the first in the record, the payment table and the status file.
TEST_F(PaymentTest, ThePaymentStateIsAskedByTheReturnsSequenceNumberAndStored) {
    ASSERT_EQ(manager_->GetTaxPaymentResult(info_.get(), nullptr), 0) << errorText();
    const auto body = nlohmann::ordered_json::parse(TestNet::get().lastRequest().value("body", ""), nullptr, false);
    // Comparing the dumped text checks the order of the members as well as their values, since
    // ordered_json keeps them as they were inserted.
    EXPECT_EQ(body.dump(), nlohmann::ordered_json({{"nsrlxDm", "1"},
                                                   {"btzdwdjxh", ""},
                                                   {"nsrdah", TestNet::Djxh},
                                                   {"sbxh", textOf(info_.get(), &IQWT_DeclareInfo::GetSBXH)}})
                               .dump());
    EXPECT_EQ(info_->GetKKFKBZ(), 0);
    EXPECT_EQ(textOf(info_.get(), &IQWT_DeclareInfo::GetKKFKXX), kToPay);
    EXPECT_EQ(storedRow(info_.get())["KKFKXX"], kToPay);
    EXPECT_EQ(paymentCode(), "");
    EXPECT_EQ(statusCount(), 1u) << "still to pay, as at the acceptance";

    TestNet::get().putState("nm002.paid." + textOf(info_.get(), &IQWT_DeclareInfo::GetSBXH), "1");
    ASSERT_EQ(manager_->GetTaxPaymentResult(info_.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info_->GetKKFKBZ(), 1);
    EXPECT_EQ(textOf(info_.get(), &IQWT_DeclareInfo::GetKKFKXX), kUpdated);
    EXPECT_EQ(storedRow(info_.get())["KKFKBZ"], "1");
    EXPECT_EQ(paymentCode(), "000");
    // The move from flag 0 to 1 adds one value to the one from the acceptance; the unpaid answer
    // above added none.
    EXPECT_EQ(statusCount(), 2u);
    std::string status;
    info_->GetStatusText(status);
    EXPECT_EQ(status, "申报成功,缴款成功");
}

struct AnswerCase {
    const char* name;
    const char* answer;  // the whole body the servers send
    std::int32_t result;
    // Compared only when result is 0, like code below. After a failure the loop expects the
    // starting state instead, flag 5 and code X.
    std::int32_t kkfkbz;
    const char* text;  // KKFKXX, or the message of a failure
    const char* code;  // in the payment table
};

// The amount is weighed before the items: -5.00 gives flag 3 with an empty list, and 0.00 gives 1
// whatever is listed. For 60.00 the items decide: A2 with C1 gives 6, A1 alone gives 0. Null data,
// or an amount owed with no list, is a failure.
TEST_F(PaymentTest, EachAnswerGivesItsFlagTextAndPaymentCode) {
    const AnswerCase cases[] = {
        {"a refund", R"({"type":"SUCCESS","data":{"ybtye":"-5.00","spList":[]}})", 0, 3, kUpdated, "000"},
        {"paid", R"({"type":"SUCCESS","data":{"ybtye":"0.00","spList":[{"jsztDm":"A2"}]}})", 0, 1, kUpdated, "000"},
        {"unclear", R"({"type":"SUCCESS","data":{"ybtye":"60.00","spList":[{"jsztDm":"A2"},{"jsztDm":"C1"}]}})", 0, 6,
         kUnclear, "004"},
        {"to pay", R"({"type":"SUCCESS","data":{"ybtye":"60.00","spList":[{"jsztDm":"A1"}]}})", 0, 0, kToPay, ""},
        {"no details", R"({"type":"SUCCESS","data":null})", -1, 0, "没有返回明细状态。", ""},
        {"owed without items", R"({"type":"SUCCESS","data":{"ybtye":"60.00"}})", -1, 0,
         "缴款状态反馈缺少缴款明细，无法确认缴款状态，请稍后重试或联系主管税务机关。", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // From a state no answer gives, so that every outcome shows.
        info_->SetKKFKBZ(5);
        info_->SetKKFKXX("缴款处理中");
        // The starting state goes into the database too, so that a failed answer can be shown to
        // leave the stored row at 5.
        storeAsIs(info_.get());
        // An earlier case may have written its own code and emptied the name; both marks are put
        // back for this one.
        reportgen_fixture::exec("UPDATE JKZB SET KKFHDM = 'X', KKFHMC = 'Y'");
        TestNet::get().putState("nm002.answer", c.answer);
        ASSERT_EQ(manager_->GetTaxPaymentResult(info_.get(), nullptr), c.result) << errorText();
        if (c.result == 0) {
            EXPECT_EQ(info_->GetKKFKBZ(), c.kkfkbz);
            EXPECT_EQ(textOf(info_.get(), &IQWT_DeclareInfo::GetKKFKXX), c.text);
            EXPECT_EQ(storedRow(info_.get())["KKFKBZ"], std::to_string(c.kkfkbz));
            EXPECT_EQ(paymentCode(), c.code);
        } else {
            EXPECT_EQ(errorText(), c.text);
            // A failed answer must leave the record in memory, its stored row and the payment row
            // as they were.
            EXPECT_EQ(info_->GetKKFKBZ(), 5);
            EXPECT_EQ(storedRow(info_.get())["KKFKBZ"], "5");
            EXPECT_EQ(paymentCode(), "X");
        }
    }
}

TEST_F(PaymentTest, TheRecordIsNotStoredWhenThePaymentTableCannotBe) {
    TestNet::get().putState("nm002.paid." + textOf(info_.get(), &IQWT_DeclareInfo::GetSBXH), "1");
    // The trigger fires per updated row, so it needs the payment row from SetUp. ABORT undoes only
    // the failing statement, which leaves undoing the record's own update to the manager's
    // transaction.
    reportgen_fixture::exec("CREATE TEMP TRIGGER workflow_refuse_jkzb BEFORE UPDATE ON JKZB "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    std::int32_t code = 0;
    const std::int32_t result = manager_->GetTaxPaymentResult(info_.get(), nullptr);
    // Result and message are taken first and the trigger dropped before any check, so a failing
    // expectation cannot leave it on the connection for later cases.
    const std::string message = errorText(&code);
    reportgen_fixture::exec("DROP TRIGGER workflow_refuse_jkzb");
    EXPECT_EQ(result, -1);
    EXPECT_THAT(message, ::testing::StartsWith("执行数据库操作失败，请联系主管税务机关。原因："));
    EXPECT_THAT(message, ::testing::HasSubstr("refused")) << "the database's own reason";
    EXPECT_EQ(code, 1000002);
    // The record in memory must not run ahead of the database: it still shows the unpaid flag
    // although the servers answered paid.
    EXPECT_EQ(info_->GetKKFKBZ(), 0);
    EXPECT_EQ(storedRow(info_.get())["KKFKBZ"], "0") << "rolled back with the payment table";
    EXPECT_EQ(paymentCode(), "X");
    EXPECT_EQ(statusCount(), 1u) << "no status for a state that was not kept";
}

}  // namespace workflow_payment_cases
}  // namespace qwt::wagetax::test
