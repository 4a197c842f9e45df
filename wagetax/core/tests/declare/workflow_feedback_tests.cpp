// The feedback and the invalidation of a sent return against the tax-server stand-in: the
// feedback asked by the attempt's serial until the servers decide, then by the servers' serial;
// each outcome's flags and texts stored; an answer of another month refused without a change; an
// accepted amendment settling its payment at once without the payment table; an invalidation
// starting the month's next declaration count, its refusal, and its refusal when the next month
// is declared.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "kernel/rtl/text.h"
#include "kernel/tests/support/files.h"
#include "testing/support/net.h"
#include "wagetax/core/tests/declare/workflow_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;
using qwt::testsupport::TextRow;

namespace workflow_feedback_cases {  // named: batched compilation puts other files beside this one

using namespace workflow_fixture;

std::string textOf(IQWT_DeclareInfo* r, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string t;
    (r->*getter)(t);
    return t;
}

// The member names of the last request's body, in order.
std::vector<std::string> requestMembers(nlohmann::ordered_json* body = nullptr) {
    auto parsed = nlohmann::ordered_json::parse(TestNet::get().lastRequest().value("body", ""), nullptr, false);
    std::vector<std::string> names;
    if (parsed.is_object())
        for (const auto& [name, value] : parsed.items()) names.push_back(name);
    if (body) *body = parsed;
    return names;
}

// The feedback summary the view shows: the message file of code 2, GBK.
std::string summaryFile(WorkflowTest& t) {
    std::int32_t code = 0;
    const std::string file = t.errorText(&code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(qwt::test::fileMode(file), 0600);
    return fromGbk(qwt::test::readFile(file));
}

TEST_F(WorkflowTest, TheFeedbackFollowsTheReturnUntilTheServersAcceptIt) {
    fillMonth();
    auto info = newReturn();
    ASSERT_EQ(manager_->Declare(info.get(), nullptr), 0) << errorText();

    // Still being processed: the servers' message is kept, the flags stay.
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    nlohmann::ordered_json body;
    EXPECT_EQ(requestMembers(&body), (std::vector<std::string>{"djxh", "yblsh"}));
    EXPECT_EQ(body.value("yblsh", ""), textOf(info.get(), &IQWT_DeclareInfo::GetYBLSH));
    const std::string waiting = textOf(info.get(), &IQWT_DeclareInfo::GetSBFKXX);
    EXPECT_FALSE(waiting.empty());
    EXPECT_EQ(summaryFile(*this), "“获取反馈”操作完成。\r\n申报反馈信息：" + waiting + "\r\n");
    EXPECT_EQ(info->GetSBBZ(), 2);
    EXPECT_EQ(info->GetSBFKBZ(), 5);
    EXPECT_EQ(storedRow(info.get())["SBFKXX"], waiting);
    EXPECT_EQ(statusCount(), 0u);

    // Accepted, with tax to pay.
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(info->GetSBFKBZ(), 3);
    EXPECT_EQ(info->GetKKFKBZ(), 0);
    const std::string sblsh = textOf(info.get(), &IQWT_DeclareInfo::GetSBLSH);
    EXPECT_FALSE(sblsh.empty());
    EXPECT_FALSE(textOf(info.get(), &IQWT_DeclareInfo::GetSBXH).empty());
    std::string status;
    info->GetStatusText(status);
    EXPECT_EQ(status, "申报成功,待缴款");
    auto row = storedRow(info.get());
    EXPECT_EQ(row["SBFKBZ"], "3");
    EXPECT_EQ(row["SBLSH"], sblsh);
    EXPECT_EQ(statusCount(), 1u);

    // From now on the servers' serial asks for the record's state; an accepted one stays.
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(requestMembers(&body), (std::vector<std::string>{"djxh", "bmbh", "sblsh"}));
    EXPECT_EQ(body.value("sblsh", ""), sblsh);
    EXPECT_EQ(TestNet::get().postCount("ND003"), 2);
    EXPECT_EQ(TestNet::get().postCount("ND004"), 1);
    EXPECT_EQ(info->GetSBFKBZ(), 3);
    EXPECT_EQ(statusCount(), 1u);
}

struct OutcomeCase {
    const char* result;   // the stand-in's outcome
    const char* message;  // its reason of a failure
    const char* ybtse;    // the tax of each payee
    std::int32_t sbbz, sbfkbz, kkfkbz;
    const char* sbfkxx;
};

TEST_F(WorkflowTest, EachOutcomeOfTheDeclarationIsStored) {
    const OutcomeCase cases[] = {
        {"10043", "比对不通过：工资薪金所得与缴费基数不符。", "30.00", 1, 4, 0, "比对不通过：工资薪金所得与缴费基数不符。"},
        {"0", "申报失败：明细数据有误。", "30.00", 1, 4, 0, "申报失败：明细数据有误。"},
        {"2", "", "30.00", 2, 5, 0, "申报正在处理中，请稍后再获取反馈。"},
        {"1", "", "0.00", 2, 3, 3, "申报成功，无需缴纳税款。"},
    };
    fillMonth();
    TestNet::get().putState("nd003.polls", "0");
    std::int32_t sbcs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        TestNet::get().putState("nd003.result", c.result);
        TestNet::get().putState("nd003.message", c.message);
        reportgen_fixture::exec("UPDATE QWT_YKYJ_GZXJFCB SET YBTSE = ?", {std::string(c.ybtse)});
        auto info = newReturn();
        info->SetSBCS(++sbcs);
        storeAsIs(info.get());
        ASSERT_EQ(manager_->Declare(info.get(), nullptr), 0) << errorText();
        ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
        auto row = storedRow(info.get());
        EXPECT_EQ(row["SBBZ"], std::to_string(c.sbbz));
        EXPECT_EQ(row["SBFKBZ"], std::to_string(c.sbfkbz));
        EXPECT_EQ(row["KKFKBZ"], std::to_string(c.kkfkbz));
        EXPECT_EQ(row["SBFKXX"], c.sbfkxx);
        EXPECT_EQ(info->GetSBFKBZ(), c.sbfkbz);
        EXPECT_EQ(summaryFile(*this), std::string("“获取反馈”操作完成。\r\n申报反馈信息：") + c.sbfkxx + "\r\n");
    }
}

TEST_F(WorkflowTest, AnAnswerOfAnotherMonthIsRefusedAndChangesNothing) {
    fillMonth();
    TestNet::get().putState("nd003.polls", "0");
    auto info = newReturn();
    ASSERT_EQ(manager_->Declare(info.get(), nullptr), 0) << errorText();
    // The record now claims the next month; the servers answer for the month that was sent.
    info->SetSDYF(kNextMonth);
    storeAsIs(info.get());
    const TextRow before = storedRow(info.get());
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "反馈报文异常，数据校验不匹配。");
    EXPECT_EQ(storedRow(info.get()), before);
    EXPECT_EQ(info->GetSBFKBZ(), 5);
    EXPECT_EQ(textOf(info.get(), &IQWT_DeclareInfo::GetSBLSH), "");
}

TEST_F(WorkflowTest, AReturnInvalidatedAtTheServersBecomesAFreshReturn) {
    fillMonth();
    auto info = acceptedReturn();
    TestNet::get().putState("nd004.sbjlzt", "3");
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    auto row = storedRow(info.get());
    EXPECT_EQ(row["SBBZ"], "0");
    EXPECT_EQ(row["SBFKBZ"], "0");
    EXPECT_EQ(row["SBLX"], "0");
    EXPECT_EQ(row["ZFBZ"], "-2");
    for (const char* column : {"SBLSH", "SBXH", "YBLSH", "SBFKXX"}) EXPECT_EQ(row[column], "") << column;
    EXPECT_EQ(info->GetSBBZ(), 0);
}

TEST_F(WorkflowTest, AnAcceptedAmendmentSettlesItsPaymentWithoutThePaymentTable) {
    fillMonth();
    TestNet::get().putState("nd003.polls", "0");
    auto info = newReturn(1);
    std::string wysbh;
    info->GetWYSBH(wysbh);
    reportgen_fixture::exec("INSERT INTO JKZB (KJYWRID, WYSBH, KKFHDM, KKFHMC) VALUES (?, ?, 'X', 'Y')",
                            {std::int64_t{TestEnv::AgentId}, wysbh});
    ASSERT_EQ(manager_->Declare(info.get(), nullptr), 0) << errorText();
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    EXPECT_EQ(TestNet::get().postCount("NM002"), 1);
    EXPECT_EQ(info->GetSBFKBZ(), 3);
    EXPECT_EQ(info->GetKKFKBZ(), 0);
    EXPECT_EQ(textOf(info.get(), &IQWT_DeclareInfo::GetSBFKXX), "申报成功，请及时缴纳税款。");
    EXPECT_EQ(storedRow(info.get())["SBFKXX"], "申报成功，请及时缴纳税款。");
    EXPECT_EQ(summaryFile(*this), "“获取反馈”操作完成。\r\n申报成功，请及时缴纳税款。");
    EXPECT_EQ(rows("SELECT KKFHDM, KKFHMC FROM JKZB"), (std::vector<TextRow>{{{"KKFHDM", "X"}, {"KKFHMC", "Y"}}}));

    // The servers dropped it: the amendment is to be declared again, still naming its return.
    TestNet::get().putState("nd004.sbjlzt", "0");
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    auto row = storedRow(info.get());
    EXPECT_EQ(row["SBBZ"], "1");
    EXPECT_EQ(row["SBFKBZ"], "4");
    EXPECT_EQ(row["SBLX"], "1");
    EXPECT_EQ(row["YSBLSH"], "1001201910OLD");
    for (const char* column : {"SBLSH", "SBXH", "YBLSH"}) EXPECT_EQ(row[column], "") << column;
    std::string status;
    info->GetStatusText(status);
    EXPECT_EQ(status, "申报失败");
}

TEST_F(WorkflowTest, AnAcceptedInvalidationStartsTheMonthsNextDeclarationCount) {
    fillMonth();
    auto info = acceptedReturn();
    const std::string sblsh = textOf(info.get(), &IQWT_DeclareInfo::GetSBLSH);
    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), 0) << errorText();
    nlohmann::ordered_json body;
    EXPECT_EQ(requestMembers(&body),
              (std::vector<std::string>{"ywlxDm", "bmbh", "sblsh", "skssqq", "skssqz", "swjgDm"}));
    EXPECT_EQ(body.value("sblsh", ""), sblsh);
    EXPECT_EQ(body.value("skssqz", ""), "2019-10-31");
    EXPECT_NE(errorText().find("作废反馈信息：作废成功"), std::string::npos) << errorText();

    EXPECT_EQ(info->GetSBCS(), 2);
    EXPECT_TRUE(std::regex_match(textOf(info.get(), &IQWT_DeclareInfo::GetWYSBH),
                                 std::regex("SB0701_KJ0012_20[0-9]{15}_0_02")));
    const auto stored = rows("SELECT SBCS, SBBZ, SBFKBZ, SBLSH, WYSBH FROM QWT_YKYJ_SBZB ORDER BY SBCS");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].at("SBFKBZ"), "3") << "the invalidated return stays as history";
    EXPECT_EQ(stored[0].at("SBLSH"), sblsh);
    EXPECT_EQ(stored[1].at("SBBZ"), "0");
    EXPECT_EQ(stored[1].at("SBLSH"), "");
    EXPECT_EQ(stored[1].at("WYSBH"), textOf(info.get(), &IQWT_DeclareInfo::GetWYSBH));
    // The month's latest return is the fresh one, and it may be declared.
    ComPtr<IQWT_DeclareInfo> latest;
    manager_->LoadData(kMonth, latest);
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->GetSBCS(), 2);
    EXPECT_NE(latest->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare), 0u);
}

TEST_F(WorkflowTest, ARefusedInvalidationKeepsTheReturnWithTheServersReason) {
    fillMonth();
    auto info = acceptedReturn();
    TestNet::get().putState("nd005.refuse", "该申报已进入征收环节，不能作废。");
    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), 0) << errorText();
    EXPECT_NE(errorText().find("作废反馈信息：该申报已进入征收环节，不能作废。"), std::string::npos) << errorText();
    auto row = storedRow(info.get());
    EXPECT_EQ(row["ZFBZ"], "0");
    EXPECT_EQ(row["SBFKBZ"], "3");
    EXPECT_EQ(row["SBFKXX"], "该申报已进入征收环节，不能作废。");
    EXPECT_EQ(rows("SELECT * FROM QWT_YKYJ_SBZB").size(), 1u);
    std::string status;
    info->GetStatusText(status);
    EXPECT_EQ(status, "申报成功,作废失败");
}

TEST_F(WorkflowTest, InvalidationIsRefusedOnceTheNextMonthIsDeclared) {
    fillMonth();
    auto info = acceptedReturn();
    auto next = makeCom<TYKYJDeclareInfo>();
    next->InitialiseNew(kNextMonth);
    next->SetSBBZ(2);
    storeAsIs(next.get());
    const TextRow before = storedRow(info.get());
    ASSERT_EQ(manager_->InvalidDeclare(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "扣缴义务人已进行后期申报，不能再进行作废申报数据。");
    EXPECT_EQ(TestNet::get().postCount("ND005"), 0);
    EXPECT_EQ(storedRow(info.get()), before);
    EXPECT_EQ(info->GetSBCS(), 1);
}

// The after-send step's answer: the later months are to be amended exactly when the servers
// accepted an amendment not sent before while a later month stands declared.
TEST_F(WorkflowTest, TheLaterMonthsTipFollowsAnAcceptedAmendmentWithALaterMonthDeclared) {
    struct Case {
        const char* name;
        std::int32_t sblx;
        bool nextDeclared;
        bool tip;
    } const cases[] = {
        {"an amendment, the next month declared", 1, true, true},
        {"an amendment, the next month not declared", 1, false, false},
        {"a normal return, the next month declared", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fillMonth();
        TestNet::get().putState("nd003.polls", "0");
        auto info = newReturn(c.sblx);
        if (c.nextDeclared) {
            auto next = makeCom<TYKYJDeclareInfo>();
            next->InitialiseNew(kNextMonth);
            next->SetSBBZ(2);
            storeAsIs(next.get());
        }
        ASSERT_EQ(manager_->Declare(info.get(), nullptr), 0) << errorText();
        bool laterMonths = !c.tip;
        ASSERT_EQ(manager_->FeedBackAfterSend(info.get(), nullptr, laterMonths), 0) << errorText();
        ASSERT_EQ(info->GetSBFKBZ(), 3);
        EXPECT_EQ(laterMonths, c.tip);
        // Once it was sent, a later fetch is no news to the later months.
        laterMonths = true;
        ASSERT_EQ(manager_->FeedBackAfterSend(info.get(), nullptr, laterMonths), 0) << errorText();
        EXPECT_FALSE(laterMonths);
    }
}

}  // namespace workflow_feedback_cases
}  // namespace qwt::wagetax::test
