// The checks before a send: each check in its place of the order, the run stopping at the first
// that blocks, the questions kept before it, and the texts the view shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/info/errorinfo.h"
#include "wagetax/core/declare/sendgate.h"

namespace qwt::wagetax::test {
namespace {

// What each source answers; the defaults let a return through.
struct GateWorld {
    bool inTime = true;
    // Of the int32 results here, 0 passes. What a nonzero one means depends on its check: the
    // table below has wholeClerk block on -1 but only ask on 1, while afterAmend and deductions
    // block on 1.
    std::int32_t afterAmend = 0;
    std::int32_t payeeIds = 0;
    std::int32_t deductions = 0;
    bool deductionServiceMissing = false;
    bool unreported = false;
    IdentityReport identity;
    std::int32_t uncalculated = 0;
    std::int32_t wholeClerk = 0;
    std::int32_t previousResult = 0;
    bool previousChanged = false;
    // Filled by the lambdas of sources(), so one world must serve one run only, or the last entry
    // would no longer belong to the run being checked.
    std::vector<std::string> asked;  // the sources asked, in order

    // Even a passing answer carries an error object and a message. A gate that took the mere
    // presence of either for a refusal would fail the "passes" case, which expects no findings.
    static SourceAnswer answer(std::int32_t result, const std::string& message) {
        SourceAnswer a;
        a.result = result;
        a.error = makeCom<TErrorInfo>();
        a.error->SetError(result == 0 ? 0 : 1, message);
        return a;
    }

    // The lambdas capture this, so the world has to stay alive and in place while the gate runs.
    // Each one records its name before it answers, which keeps a source that throws in the list as
    // well.
    SendGateSources sources() {
        SendGateSources s;
        s.inDeclareTime = [this] { asked.push_back("period"); return inTime; };
        s.canDeclareEx = [this](const std::string& params) {
            // One source serves two checks, told apart by the parameter text alone. Any text but
            // this exact one is recorded as "amend", so a changed parameter in the gate shows up
            // as a wrong last source.
            const bool whole = params == "Check=WholeClerk;";
            asked.push_back(whole ? "whole" : "amend");
            return whole ? answer(wholeClerk, "/tmp/whole.txt") : answer(afterAmend, "更正后新增人员");
        };
        s.loadPayeeIds = [this] { asked.push_back("ids"); return answer(payeeIds, "加载人员失败"); };
        s.deductionReport = [this] {
            asked.push_back("deductions");
            // The gate has to catch this and turn it into a blocking DeductionReport finding. An
            // exception that got out of RunSendGate would fail the test.
            if (deductionServiceMissing) throw std::runtime_error("创建专项附加扣除综合管理接口失败！");
            return answer(deductions, "专项附加扣除未报送");
        };
        s.hasUnreportedPayees = [this] { asked.push_back("reported"); return unreported; };
        s.identity = [this] { asked.push_back("identity"); return identity; };
        s.uncalculatedCount = [this] { asked.push_back("uncalculated"); return uncalculated; };
        s.previousChanged = [this](bool& changed) {
            asked.push_back("previous");
            // The flag is set whatever the result, so a caller must look at the result first:
            // previousCheckFails expects PreviousPeriodCheck from the result,
            // previousPeriodChanged expects PreviousPeriod from the flag.
            changed = previousChanged;
            return answer(previousResult, "上期检查失败");
        };
        return s;
    }
};

// With blocks false the finding is a question: the run goes on and the finding stays in the list.
struct Expected {
    std::string code;
    bool blocks;
};

struct GateCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table can't capture anything; all they
    // change must come through the world.
    void (*arrange)(GateWorld&);
    std::int32_t totalPersons;
    bool dataChecked;
    std::vector<Expected> findings;
    // Findings alone can't show how far a run went. After the identity question "previous" proves
    // that the later checks still ran, while noPayees ends at "period" because the person count is
    // an argument and asks no source.
    const char* lastAsked;  // the last source the run reached
};

const IdentityReport kOneFailedIdentity{1, {{"张三", "110101199001011234"}}, false, 0, ""};

// The single-fault cases stand in the order of the checks, so a new check belongs at its own place
// here. dataNotChecked expects "identity" as last source since dataChecked, too, is passed in and
// not asked for.
const GateCase kCases[] = {
    {"passes", [](GateWorld&) {}, 3, true, {}, "previous"},
    {"declarationPeriod", [](GateWorld& w) { w.inTime = false; }, 3, true, {{"DeclarePeriod", true}}, "period"},
    {"noPayees", [](GateWorld&) {}, 0, true, {{"NoReturnData", true}}, "period"},
    {"payeesAddedAfterCorrection", [](GateWorld& w) { w.afterAmend = 1; }, 3, true, {{"AfterAmend", true}}, "amend"},
    {"payeeListFails", [](GateWorld& w) { w.payeeIds = -1; }, 3, true, {{"PayeeList", true}}, "ids"},
    {"deductionsNotReported", [](GateWorld& w) { w.deductions = 1; }, 3, true, {{"DeductionReport", true}},
     "deductions"},
    {"deductionServiceMissing", [](GateWorld& w) { w.deductionServiceMissing = true; }, 3, true,
     {{"DeductionReport", true}}, "deductions"},
    {"payeesNotReported", [](GateWorld& w) { w.unreported = true; }, 3, true, {{"PayeeReport", true}}, "reported"},
    {"identityAsks", [](GateWorld& w) { w.identity = kOneFailedIdentity; }, 3, true, {{"PayeeIdentity", false}},
     "previous"},
    {"dataNotChecked", [](GateWorld&) {}, 3, false, {{"DataCheck", true}}, "identity"},
    {"uncalculatedPayees", [](GateWorld& w) { w.uncalculated = 2; }, 3, true, {{"Uncalculated", true}},
     "uncalculated"},
    {"wholeStaffErrors", [](GateWorld& w) { w.wholeClerk = -1; }, 3, true, {{"WholeClerk", true}}, "whole"},
    {"wholeStaffWarningsAsk", [](GateWorld& w) { w.wholeClerk = 1; }, 3, true, {{"WholeClerk", false}}, "previous"},
    {"previousCheckFails", [](GateWorld& w) { w.previousResult = -1; }, 3, true, {{"PreviousPeriodCheck", true}},
     "previous"},
    {"previousPeriodChanged", [](GateWorld& w) { w.previousChanged = true; }, 3, true, {{"PreviousPeriod", true}},
     "previous"},
    // Several at once: the order decides which stops, and the questions before it are kept.
    {"periodBeforeEverything",
     [](GateWorld& w) {
         // With zero persons and unchecked data in the same case, five checks would block. Only
         // the first may be reported, and nothing after "period" may be asked.
         w.inTime = false;
         w.unreported = true;
         w.uncalculated = 1;
     },
     0, false, {{"DeclarePeriod", true}}, "period"},
    {"noPayeesBeforeCorrection", [](GateWorld& w) { w.afterAmend = 1; }, 0, true, {{"NoReturnData", true}}, "period"},
    {"reportedBeforeIdentity",
     [](GateWorld& w) {
         // The identity question comes after the block, so it must not appear among the findings
         // at all.
         w.unreported = true;
         w.identity = kOneFailedIdentity;
     },
     3, true, {{"PayeeReport", true}}, "reported"},
    {"identityThenDataCheck", [](GateWorld& w) { w.identity = kOneFailedIdentity; }, 3, false,
     {{"PayeeIdentity", false}, {"DataCheck", true}}, "identity"},
    {"identityAndWarningsThenPreviousPeriod",
     [](GateWorld& w) {
         // Two questions followed by a block: both must survive in front of it, giving three
         // findings in check order.
         w.identity = kOneFailedIdentity;
         w.wholeClerk = 1;
         w.previousChanged = true;
     },
     3, true, {{"PayeeIdentity", false}, {"WholeClerk", false}, {"PreviousPeriod", true}}, "previous"},
    {"uncalculatedBeforeWholeStaff",
     [](GateWorld& w) {
         w.uncalculated = 1;
         w.wholeClerk = -1;
     },
     3, true, {{"Uncalculated", true}}, "uncalculated"},
};

class SendGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(SendGateTest, FindsInOrderAndStopsAtTheFirstBlock) {
    const GateCase& c = GetParam();
    GateWorld world;
    c.arrange(world);
    const auto findings = RunSendGate(world.sources(), c.totalPersons, c.dataChecked);
    // This must end the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(findings.size(), c.findings.size());
    for (std::size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].code, c.findings[i].code) << i;
        EXPECT_EQ(findings[i].blocks, c.findings[i].blocks) << i;
        // Only presence is checked here; the wording is the concern of SendGateTexts.
        EXPECT_FALSE(findings[i].message.empty()) << i;
    }
    // Calling back() on an empty vector is undefined, hence the assertion before it.
    ASSERT_FALSE(world.asked.empty());
    EXPECT_EQ(world.asked.back(), c.lastAsked);
}

// The case name becomes part of the test name, so names in the table must be unique and use only
// characters GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Checks, SendGateTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST(SendGateTexts, TheUsersMessagesAreTheChecksOwn) {
    GateWorld world;
    world.inTime = false;
    EXPECT_EQ(RunSendGate(world.sources(), 1, true).front().message,
              "当前所选税款所属月份未到法定申报期，您无法提交申报表，请于法定申报期内办理申报。");
    // Resets every answer to its default along with the list of asked sources; otherwise the
    // period block above would hide the next message.
    world = {};
    EXPECT_EQ(RunSendGate(world.sources(), 0, true).front().message, "还未填写报表，请填写后再申报。");
    world = {};
    world.uncalculated = 1;
    EXPECT_EQ(RunSendGate(world.sources(), 1, true).front().message,
              "存在人员的税款未进行计算，不能申报，请重新进入[税款计算]进行计算。");
    world = {};
    world.previousChanged = true;
    EXPECT_EQ(RunSendGate(world.sources(), 1, true).front().message,
              "本月申报表税款计算后，上一属期的申报表发生变化，请进入【税款计算】自动采用【在线算税】方式自动算税后再申报。");
    // A service's refusal is shown with its own message and handed on with its error information.
    world = {};
    world.payeeIds = -1;
    // A copy is taken because the vector returned by RunSendGate is gone at the end of this
    // statement.
    const auto ids = RunSendGate(world.sources(), 1, true).front();
    EXPECT_EQ(ids.message, "加载人员失败");
    EXPECT_NE(ids.error, nullptr);
    world = {};
    world.wholeClerk = 1;
    EXPECT_EQ(RunSendGate(world.sources(), 1, true).front().message, "/tmp/whole.txt");
}

TEST(PayeeIdentityText, ListsAtMostWhatWasGatheredAndMarksTheRest) {
    EXPECT_EQ(PayeeIdentityText({}), "");
    IdentityReport r;
    // One more than the 500 listed below. The heading must show this total and not the size of the
    // list.
    r.failed = 501;
    for (int i = 0; i < 500; ++i) r.listed.emplace_back("人" + std::to_string(i), std::to_string(i));
    r.more = true;
    r.mobileCount = 2;
    r.mobileText = "李四 王五\r\n";
    const std::string text = PayeeIdentityText(r);
    // A search from the end limited to position 0 matches only at the start, so this checks that
    // the text begins with the heading.
    EXPECT_EQ(text.rfind("      501位纳税人身份信息【验证不通过】", 0), 0u);
    EXPECT_NE(text.find("      2位纳税人【手机号码】相同"), std::string::npos);
    EXPECT_NE(text.find("============身份验证不通过人员名单=============\r\n人0 [0]\r\n"), std::string::npos);
    // The last listed person is followed directly by the dots that stand for the 501st.
    EXPECT_NE(text.find("人499 [499]\r\n......\r\n"), std::string::npos);
    EXPECT_NE(text.find("=============手机号码相同人员名单==============\r\n李四 王五\r\n"), std::string::npos);
    // The mobile list alone: no identity part.
    IdentityReport mobile;
    mobile.mobileCount = 2;
    mobile.mobileText = "x\r\n";
    EXPECT_EQ(PayeeIdentityText(mobile).find("验证不通过"), std::string::npos);
}

TEST(DeclareFindings, CrossTheInterfaceInOrder) {
    auto list = NewDeclareFindings({{"PayeeIdentity", false, "文本", nullptr}, {"DataCheck", true, "请先检查申报数据。", nullptr}});
    ASSERT_EQ(list->GetCount(), 2);
    ComPtr<IQWT_DeclareFinding> second;
    list->GetFinding(1, second);
    ASSERT_NE(second, nullptr);
    std::string code;
    second->GetCode(code);
    EXPECT_EQ(code, "DataCheck");
    EXPECT_TRUE(second->GetBlocks());
    ComPtr<IQWT_DeclareFinding> none;
    // Index 2 is one past the end of two findings; the call must leave the pointer null.
    list->GetFinding(2, none);
    EXPECT_EQ(none, nullptr);
}

}  // namespace
}  // namespace qwt::wagetax::test
