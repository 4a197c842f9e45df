// The tax servers' answers to the declaration workflow read into a working copy: the declaration's
// result and the record state of an accepted return, the invalidation answer, and the payment
// state with its flag and text in both modes; answers that are no JSON, lack members or belong to
// another return are refused and leave the copy as it was.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"
#include "kernel/bo/declare/answers.h"
#include "testing/support/env.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/records/declare_info.h"

namespace qwt::wagetax::test {
namespace workflow_answers_cases {  // named: batched compilation puts other files beside this one

// The same digits are written out in accepted() and in the JSON of the invalidation cases, so a
// change here has to be made there too, or those answers will count as another agent's.
constexpr const char* kDjxh = "10011234567890";
const DeclareAnswerAgent kAgent{kDjxh, "KJ0012"};

// A sent return of February 2019, waiting for its feedback.
ComPtr<TYKYJDeclareInfo> sentReturn(std::int32_t sblx = 0) {
    auto r = makeCom<TYKYJDeclareInfo>();
    r->SetKJYWRID(12);
    r->SetSDYF("201902");
    // The declaration count also ends the identifier in WYSBH below, as _01. The invalidation test
    // expects both to move on together, to 2 and _02.
    r->SetSBCS(1);
    r->SetSBLX(sblx);
    r->SetSBBZ(2);
    // SBBZ 2 with SBFKBZ 5 is the waiting state. Outcomes that change no flag are recognised by
    // this pair still being there afterwards.
    r->SetSBFKBZ(5);
    r->SetZFBZ(-2);
    r->SetYBLSH("{YB-1}");
    // Only an amendment names an earlier return. The record-state test relies on this to see
    // whether the reference is kept or cleared.
    r->SetYSBLSH(sblx == 1 ? "LSH-OLD" : "");
    r->SetWYSBH("SB0701_KJ0012_20190310101010000_0_01");
    return r;
}

// The same return once accepted.
ComPtr<TYKYJDeclareInfo> acceptedReturn(std::int32_t sblx = 0) {
    auto r = sentReturn(sblx);
    r->SetSBFKBZ(3);
    // Record-state and invalidation answers are matched against this serial, the first without
    // regard to case, the second exactly.
    r->SetSBLSH("LSH-1");
    r->SetSBXH("XH-1");
    r->SetKKFKBZ(0);
    r->SetSBFKXX("申报成功");
    return r;
}

// Taking the getter as a parameter lets the tests below loop over several text properties with one
// check.
std::string text(IQWT_DeclareInfo* r, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string t;
    (r->*getter)(t);
    return t;
}

// Every stored property as text: an unchanged copy compares equal.
std::string snapshot(IQWT_DeclareInfo* r) {
    std::string all;
    // Walking the property list by index brings a newly added property into the comparison without
    // a change here.
    for (int i = 0; i < r->GetPropCount(); ++i) {
        std::string v;
        r->GetPropValue(i, v);
        // The separator keeps neighbouring values apart: without it "1" and "23" would look the
        // same as "12" and "3".
        all += v + "|";
    }
    return all;
}

std::string accepted(const std::string& dataMembers) {
    // The fixed members fit sentReturn(): 201902 gives the period 2019-02-01 to 2019-02-28. They
    // end in a comma, so dataMembers must hold at least one member and must not start with a comma
    // of its own.
    return R"({"type":"SUCCESS","data":{"djxh":"10011234567890","sblsh":"LSH-9","ywlxDm":"A061005019",)"
           R"("skssqq":"2019-02-01","skssqz":"2019-02-28","fkxx":"服务器反馈",)" +
           dataMembers + "}}";
}

// The flags are the values expected after reading. An empty sblsh means that the serial in the
// answer must not be taken over, as happens for each outcome here that is not an acceptance.
struct ResultCase {
    const char* name;
    std::string answer;
    std::int32_t sbbz, sbfkbz, kkfkbz;
    const char* sblsh;
    const char* sbfkxx;
};

TEST(WorkflowAnswers, TheDeclarationsResultSetsTheFlagsOfEachOutcome) {
    QWT_REQUIRE_TESTENV();  // the month's days come from the base functions
    // Acceptance gives SBBZ 2 and SBFKBZ 3, failure 1 and 4, and everything else leaves 2 and 5.
    // The result may come as text or number, and "n" works in lower case. "x" ends like "0", while
    // the unknown number 7 leaves the flags alone. The last two answers have no data and are
    // decided by errorCode: 10043 fails, 10042 goes on waiting.
    const ResultCase cases[] = {
        {"accepted with tax to pay", accepted(R"("sbjg":"1","sbxh":"XH-9","sfxyjk":"Y")"), 2, 3, 0, "LSH-9", "服务器反馈"},
        {"accepted, nothing to pay", accepted(R"("sbjg":1,"sbxh":"XH-9","sfxyjk":"n")"), 2, 3, 3, "LSH-9", "服务器反馈"},
        {"still processing", accepted(R"("sbjg":"2")"), 2, 5, 0, "", "服务器反馈"},
        {"failed", accepted(R"("sbjg":"0")"), 1, 4, 0, "", "服务器反馈"},
        {"a result no number counts as failed", accepted(R"("sbjg":"x")"), 1, 4, 0, "", "服务器反馈"},
        {"an unknown result changes no flag", accepted(R"("sbjg":"7")"), 2, 5, 0, "", "服务器反馈"},
        {"the declaration failed", R"({"errorCode":"10043","errorMessage":"比对不通过"})", 1, 4, 0, "", "比对不通过"},
        {"still being processed", R"({"errorCode":"10042","errorMessage":"正在处理中"})", 2, 5, 0, "", "正在处理中"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = sentReturn();
        const TDateTime before = now();
        // The last argument chooses what the answer is read as: false for the result of the
        // declaration, true for the record state of a return already accepted.
        const DeclareAnswerResult read = ReadFeedbackAnswer(YkyjDeclareFamily(), copy.get(), c.answer, kAgent, false);
        ASSERT_TRUE(read.ok) << read.message;
        EXPECT_TRUE(read.store);
        EXPECT_EQ(copy->GetSBBZ(), c.sbbz);
        EXPECT_EQ(copy->GetSBFKBZ(), c.sbfkbz);
        EXPECT_EQ(copy->GetKKFKBZ(), c.kkfkbz);
        EXPECT_EQ(text(copy.get(), &IQWT_DeclareInfo::GetSBLSH), c.sblsh);
        EXPECT_EQ(text(copy.get(), &IQWT_DeclareInfo::GetSBFKXX), c.sbfkxx);
        // The summary repeats the text stored in SBFKXX, whether it came from fkxx or from
        // errorMessage.
        EXPECT_EQ(read.summary, std::string("申报反馈信息：") + c.sbfkxx + "\r\n");
        if (c.sbfkbz == 3) {
            EXPECT_EQ(text(copy.get(), &IQWT_DeclareInfo::GetSBXH), "XH-9");
        }
        // Still being processed keeps the time of the last answer; every other answer sets it.
        if (c.answer.find("10042") == std::string::npos) {
            // The small allowance keeps a stored time that lost a little precision from counting
            // as earlier than the start.
            EXPECT_GE(copy->GetFKSJ().value + 1e-6, before.value);
        } else {
            // sentReturn() sets no feedback time, so zero means that it was left untouched.
            EXPECT_EQ(copy->GetFKSJ().value, 0.0);
        }
    }
}

// Shared by the feedback and the invalidation tests; the latter puts a common heading in front of
// message.
struct RefusedCase {
    const char* name;
    std::string answer;
    const char* message;
};

TEST(WorkflowAnswers, AResultThatIsNoneOrOfAnotherReturnIsRefusedAndChangesNothing) {
    QWT_REQUIRE_TESTENV();
    // Most cases take an accepted answer and spoil a single value, so each refusal has one cause.
    // A wrong period or business gives the mismatch text, a missing or empty member the
    // abnormal-answer text, and input that is no JSON object the unreadable text. The 100 nested
    // brackets exceed the limit of 64, and the reason is added to that last text.
    const RefusedCase cases[] = {
        {"another month", replaceAll(accepted(R"("sbjg":"1")"), "2019-02-01", "2019-03-01"), "反馈报文异常，数据校验不匹配。"},
        {"another month's end", replaceAll(accepted(R"("sbjg":"1")"), "2019-02-28", "2019-02-27"), "反馈报文异常，数据校验不匹配。"},
        {"another business", replaceAll(accepted(R"("sbjg":"1")"), "A061005019", "A061005020"), "反馈报文异常，数据校验不匹配。"},
        {"no result", accepted(R"("sbxh":"XH")"), "反馈报文异常，请重试或联系主管税务机关。"},
        {"an empty serial", replaceAll(accepted(R"("sbjg":"1")"), "LSH-9", ""), "反馈报文异常，请重试或联系主管税务机关。"},
        {"no data", R"({"type":"SUCCESS"})", "反馈报文异常，请重试或联系主管税务机关。"},
        {"an empty answer", "", "反馈报文无法解析，请重试或联系主管税务机关。"},
        {"no JSON", "<html>502 Bad Gateway</html>", "反馈报文无法解析，请重试或联系主管税务机关。"},
        {"no object", R"(["sbjg","1"])", "反馈报文无法解析，请重试或联系主管税务机关。"},
        {"nested too deep", std::string(100, '[') + std::string(100, ']'),
         "反馈报文无法解析，请重试或联系主管税务机关。JSON数据嵌套超过64层，已拒绝处理。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = sentReturn();
        // Taken before reading, so that a reader which writes some properties and only then
        // refuses is caught.
        const std::string before = snapshot(copy.get());
        const DeclareAnswerResult read = ReadFeedbackAnswer(YkyjDeclareFamily(), copy.get(), c.answer, kAgent, false);
        EXPECT_FALSE(read.ok);
        EXPECT_FALSE(read.store);
        EXPECT_EQ(read.message, c.message);
        EXPECT_FALSE(read.logLine.empty());
        EXPECT_EQ(snapshot(copy.get()), before);
    }
}

struct StateCase {
    const char* name;
    std::int32_t sblx;
    std::string answer;
    bool ok, store;
    std::int32_t sbbz, sbfkbz, sblxAfter;
    const char* message;
};

// sbjlzt goes in as raw JSON, which lets a case pass 0, "0" in quotes or null. The default serial
// is in lower case while the return holds LSH-1, so each case that gets past the serial check also
// shows that the comparison ignores case.
std::string state(const std::string& sbjlzt, const std::string& djxh = kDjxh, const std::string& sblsh = "lsh-1") {
    return R"({"data":{"djxh":")" + djxh + R"(","sblsh":")" + sblsh + R"(","sbjlzt":)" + sbjlzt + "}}";
}

TEST(WorkflowAnswers, TheRecordStateOfAnAcceptedReturnResetsItOrLeavesItAlone) {
    // State 0 resets a normal return to SBBZ 0 and SBFKBZ 0 but puts an amendment at 1 and 4 with
    // its SBLX kept. State 3 turns the amendment back into a normal return, SBLX 0. State 1 and
    // null are valid answers with nothing to store, which is why ok and store are separate.
    const StateCase cases[] = {
        {"dropped normal return", 0, state("0"), true, true, 0, 0, 0, ""},
        {"dropped amendment", 1, state("\"0\""), true, true, 1, 4, 1, ""},
        {"invalidated amendment", 1, state("3"), true, true, 0, 0, 0, ""},
        {"accepted", 0, state("1"), true, false, 2, 3, 0, ""},
        {"no state", 0, state("null"), true, false, 2, 3, 0, ""},
        {"another agent", 0, state("0", "10099999999999"), false, false, 2, 3, 0, "反馈结果异常：登记序号输入与输出不一致。"},
        {"another return", 0, state("0", kDjxh, "LSH-2"), false, false, 2, 3, 0, "反馈结果异常：申报流水号输入与输出不一致。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = acceptedReturn(c.sblx);
        // A value other than the expected 0, so that the reset of the payment flag can be seen.
        copy->SetKKFKBZ(1);
        const std::string before = snapshot(copy.get());
        const DeclareAnswerResult read = ReadFeedbackAnswer(YkyjDeclareFamily(), copy.get(), c.answer, kAgent, true);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.store, c.store);
        EXPECT_EQ(read.message, c.message);
        EXPECT_EQ(read.summary, "") << "the state adds no summary line";
        if (!c.store) {
            // Holds for both kinds of unstored answer, the valid one without a change and the
            // refused one.
            EXPECT_EQ(snapshot(copy.get()), before);
            continue;
        }
        EXPECT_EQ(copy->GetSBBZ(), c.sbbz);
        EXPECT_EQ(copy->GetSBFKBZ(), c.sbfkbz);
        EXPECT_EQ(copy->GetSBLX(), c.sblxAfter);
        EXPECT_EQ(copy->GetKKFKBZ(), 0);
        EXPECT_EQ(copy->GetZFBZ(), -2);
        for (auto getter : {&IQWT_DeclareInfo::GetSBFKXX, &IQWT_DeclareInfo::GetSBXH, &IQWT_DeclareInfo::GetSBLSH,
                            &IQWT_DeclareInfo::GetYBLSH})
            EXPECT_EQ(text(copy.get(), getter), "");
        // Only an amendment that is to be declared again still names the return it amends.
        EXPECT_EQ(text(copy.get(), &IQWT_DeclareInfo::GetYSBLSH), c.sbfkbz == 4 ? "LSH-OLD" : "");
    }
}

TEST(WorkflowAnswers, AnAcceptedInvalidationStartsTheNextDeclarationCount) {
    auto copy = acceptedReturn();
    // acceptedReturn() leaves this text unset; it is filled here to show that an invalidation
    // clears it.
    copy->SetKKFKXX("缴款状态更新成功。");
    const DeclareAnswerResult read =
        ReadInvalidAnswer(YkyjDeclareFamily(), copy.get(), R"({"data":{"djxh":"10011234567890","sblsh":"LSH-1","zfjg":"1"}})", kAgent);
    ASSERT_TRUE(read.ok) << read.message;
    EXPECT_TRUE(read.store);
    EXPECT_EQ(copy->GetSBCS(), 2);
    EXPECT_EQ(copy->GetSBLX(), 0);
    EXPECT_EQ(copy->GetSBBZ(), 0);
    EXPECT_EQ(copy->GetSBFKBZ(), 0);
    EXPECT_EQ(copy->GetKKFKBZ(), 0);
    EXPECT_EQ(copy->GetZFBZ(), -2);
    // The identifier is built anew with the current time, so only its form can be checked: "20"
    // and 15 more digits make the 17 digits of the time stamp, and _02 at the end is the new
    // count.
    EXPECT_TRUE(std::regex_match(text(copy.get(), &IQWT_DeclareInfo::GetWYSBH),
                                 std::regex("SB0701_KJ0012_20[0-9]{15}_0_02")));
    for (auto getter : {&IQWT_DeclareInfo::GetYBLSH, &IQWT_DeclareInfo::GetSBLSH, &IQWT_DeclareInfo::GetSBXH,
                        &IQWT_DeclareInfo::GetSBFKXX, &IQWT_DeclareInfo::GetKKFKXX})
        EXPECT_EQ(text(copy.get(), getter), "");
    EXPECT_GT(copy->GetFKSJ().value, 0.0);
    // The month in the text is derived from SDYF, 201902. Unlike the feedback summary, this one
    // opens with a line of 66 dashes and a heading.
    EXPECT_EQ(read.summary, "\r\n" + std::string(66, '-') + "\r\n作废反馈信息如下：\r\n所得月份：2019年02月\r\n作废反馈信息：作废成功\r\n");
}

TEST(WorkflowAnswers, ARefusedInvalidationKeepsTheReturnWithTheServersReason) {
    auto copy = acceptedReturn();
    const DeclareAnswerResult read = ReadInvalidAnswer(YkyjDeclareFamily(),
        copy.get(), R"({"data":{"djxh":"10011234567890","sblsh":"LSH-1","zfjg":"0","errorMessage":"  已缴款，不能作废 "}})",
        kAgent);
    // ok only says that the answer was understood and belongs to this return. Whether the
    // invalidation went through is seen in the copy: the count stays 1 and ZFBZ moves from -2 to
    // 0.
    ASSERT_TRUE(read.ok) << "a refusal is an answer too";
    EXPECT_EQ(copy->GetSBCS(), 1);
    EXPECT_EQ(copy->GetZFBZ(), 0);
    EXPECT_EQ(copy->GetSBFKBZ(), 3);
    // The reason is stored without the blanks that surround it in the answer.
    EXPECT_EQ(text(copy.get(), &IQWT_DeclareInfo::GetSBFKXX), "已缴款，不能作废");
    EXPECT_EQ(read.summary, "\r\n" + std::string(66, '-') +
                                "\r\n作废反馈信息如下：\r\n所得月份：2019年02月\r\n作废反馈信息：已缴款，不能作废\r\n");
}

TEST(WorkflowAnswers, AnInvalidationAnswerOfAnotherReturnIsRefused) {
    // A refusal carries the same heading as a summary but leaves out the month line.
    const std::string head = "\r\n" + std::string(66, '-') + "\r\n作废反馈信息如下：\r\n";
    const RefusedCase cases[] = {
        {"another agent", R"({"data":{"djxh":"1","sblsh":"LSH-1","zfjg":"1"}})",
         "作废反馈的企业登记序号与当前企业的登记序号不一致。"},
        // The serial must match exactly, unlike the feedback's.
        {"another serial", R"({"data":{"djxh":"10011234567890","sblsh":"lsh-1","zfjg":"1"}})",
         "校验出错，反馈和本地申报流水号不匹配。"},
        {"no JSON", "Service Unavailable", "作废反馈报文无法解析，请重试或联系主管税务机关。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = acceptedReturn();
        const std::string before = snapshot(copy.get());
        const DeclareAnswerResult read = ReadInvalidAnswer(YkyjDeclareFamily(), copy.get(), c.answer, kAgent);
        EXPECT_FALSE(read.ok);
        EXPECT_EQ(read.message, head + c.message);
        EXPECT_EQ(snapshot(copy.get()), before);
    }
}

// For a refused answer kkfkbz and afterFeedback are not looked at; the copy is compared with its
// snapshot instead.
struct PaymentCase {
    const char* name;
    std::string answer;
    bool ok;
    std::int32_t kkfkbz;
    const char* update;         // KKFKXX in the update mode, or the refusal
    const char* afterFeedback;  // SBFKXX after feedback
};

// ybtye is raw JSON, so quotes are up to the caller. Empty items leave spList out altogether,
// which differs from "[]": with 100 owed, a missing list is refused but an empty one reads as
// still to pay.
std::string payment(const std::string& ybtye, const std::string& items) {
    return R"({"type":"SUCCESS","data":{"ybtye":)" + ybtye + (items.empty() ? "" : R"(,"spList":)" + items) + "}}";
}

TEST(WorkflowAnswers, ThePaymentStateGivesTheFlagAndTextOfEachMode) {
    const char* updated = "缴款状态更新成功。";
    const char* toPay = "缴款状态更新成功，请及时缴纳税款。";
    const char* unclear = "缴款状态未获取到，请确认账户是否扣款成功或联系税局查询缴款情况。若缴款成功，请更新缴款结果（建议第二天更新）。"
                          "若缴款失败，请重新缴款。";
    const char* declared = "申报成功。";
    const char* declaredToPay = "申报成功，请及时缴纳税款。";
    const char* declaredUnclear = "申报成功，请及通过税款缴纳功能查询是否有欠税信息并及时缴纳税款。";
    const std::string a1 = R"({"jsztDm":"A1"})", a2 = R"({"jsztDm":"A2"})", b9 = R"({"jsztDm":"B9"})";
    // The amount is rounded to cents first: 0.004 becomes zero, 0.005 still counts as owed. A
    // negative amount gives 3 whatever the items say, and so does zero without items. Otherwise
    // one A1 gives 0, even beside a B9; failing that, a B9 gives 6. With A2 alone the amount
    // decides: zero gives 1, an amount owed gives 0.
    const PaymentCase cases[] = {
        {"a refund", payment("\"-12.50\"", "[" + a1 + "]"), true, 3, updated, declared},
        {"zero, all paid", payment("\"0\"", "[" + a2 + "," + a2 + "]"), true, 1, updated, declared},
        {"zero, no items", payment("\"0.00\"", ""), true, 3, updated, declared},
        {"zero, an empty list", payment("\"0\"", "[]"), true, 3, updated, declared},
        {"zero, one unpaid", payment("\"0\"", "[" + a2 + "," + a1 + "]"), true, 0, toPay, declaredToPay},
        {"zero, one unclear", payment("\"0\"", "[" + a2 + "," + b9 + "]"), true, 6, unclear, declaredUnclear},
        {"owed, one unpaid", payment("\"100\"", "[" + a2 + "," + a1 + "]"), true, 0, toPay, declaredToPay},
        {"owed, unpaid and unclear", payment("\"100\"", "[" + b9 + "," + a1 + "]"), true, 0, toPay, declaredToPay},
        {"owed, one unclear", payment("\"100\"", "[" + a2 + "," + b9 + "]"), true, 6, unclear, declaredUnclear},
        {"owed, all paid", payment("\" 100.00 \"", "[" + a2 + "]"), true, 0, toPay, declaredToPay},
        {"owed, an empty list", payment("100", "[]"), true, 0, toPay, declaredToPay},
        {"no number counts as zero", payment("\"abc\"", "[" + a2 + "]"), true, 1, updated, declared},
        {"below a cent rounds to zero", payment("\"0.004\"", "[" + a2 + "]"), true, 1, updated, declared},
        {"half a cent rounds up", payment("\"0.005\"", "[" + a2 + "]"), true, 0, toPay, declaredToPay},
        {"data as its JSON text", R"({"data":"{\"ybtye\":\"0\",\"spList\":[{\"jsztDm\":\"A2\"}]}"})", true, 1, updated, declared},
        {"owed without items", payment("\"100\"", ""), false, 0,
         "缴款状态反馈缺少缴款明细，无法确认缴款状态，请稍后重试或联系主管税务机关。", ""},
        {"data null", R"({"type":"SUCCESS","data":null})", false, 0, "没有返回明细状态。", ""},
        {"data the text null", R"({"data":"null"})", false, 0, "没有返回明细状态。", ""},
        {"data empty", R"({"data":{}})", false, 0, "没有返回明细状态。", ""},
        {"no data", R"({"type":"SUCCESS"})", false, 0, "没有返回明细状态。", ""},
        {"no JSON", "<html></html>", false, 0, "缴款状态反馈报文无法解析，请稍后重试或联系主管税务机关。", ""},
        {"empty", "", false, 0, "缴款状态反馈报文无法解析，请稍后重试或联系主管税务机关。", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode 1 is the reading right after feedback, mode 2 the separate update. The flag must
        // come out the same in both; only the property that receives the text differs.
        for (int mode : {1, 2}) {
            auto copy = acceptedReturn();
            // No case expects 5 or the old text below, so a flag or text that was not written
            // can't pass for a result.
            copy->SetKKFKBZ(5);
            copy->SetKKFKXX("旧的缴款信息");
            const std::string before = snapshot(copy.get());
            const DeclareAnswerResult read = ReadPaymentAnswer(YkyjDeclareFamily(), copy.get(), c.answer, mode);
            ASSERT_EQ(read.ok, c.ok) << read.message;
            if (!c.ok) {
                EXPECT_EQ(read.message, c.update);
                EXPECT_EQ(snapshot(copy.get()), before);
                continue;
            }
            EXPECT_TRUE(read.store);
            EXPECT_EQ(copy->GetKKFKBZ(), c.kkfkbz);
            if (mode == 2) {
                EXPECT_EQ(text(copy.get(), &IQWT_DeclareInfo::GetKKFKXX), c.update);
                // An update must leave the declaration's own text alone.
                EXPECT_EQ(text(copy.get(), &IQWT_DeclareInfo::GetSBFKXX), "申报成功");
            } else {
                EXPECT_EQ(text(copy.get(), &IQWT_DeclareInfo::GetSBFKXX), c.afterFeedback);
                // After feedback the old payment text is cleared, not kept beside the new
                // declaration text.
                EXPECT_EQ(text(copy.get(), &IQWT_DeclareInfo::GetKKFKXX), "");
            }
        }
    }
}

TEST(WorkflowAnswers, APaymentListPastItsCapIsRefused) {
    // Both sides of the limit: 1000 items are still read, 1001 are refused as a whole and not cut
    // down to the first 1000.
    for (const int count : {1000, 1001}) {
        SCOPED_TRACE(count);
        std::string items = "[";
        for (int i = 0; i < count; ++i) items += std::string(i ? "," : "") + R"({"jsztDm":"A2"})";
        items += "]";
        auto copy = acceptedReturn();
        const DeclareAnswerResult read = ReadPaymentAnswer(YkyjDeclareFamily(), copy.get(), payment("\"0\"", items), 2);
        EXPECT_EQ(read.ok, count == 1000);
        // With a zero amount and nothing but A2 the accepted list gives 1. The refused one leaves
        // the 0 set by acceptedReturn().
        EXPECT_EQ(copy->GetKKFKBZ(), count == 1000 ? 1 : 0);
        if (count > 1000) EXPECT_EQ(read.message, "缴款状态反馈明细超过1000条，已拒绝处理。");
    }
}

}  // namespace workflow_answers_cases
}  // namespace qwt::wagetax::test
