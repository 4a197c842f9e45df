// Sending a return to the tax-server stand-in: the month is locked and the request carries the
// return; a refusal (a return that does not add up, or the servers' own) unlocks it with the
// reason for the agent; a lost answer keeps the lock so that only the feedback is asked; the
// refusals of the guard; and "Force_Crypt" never outlives the call.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/datetime.h"
#include "testing/support/net.h"
#include "wagetax/core/tests/declare/workflow_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;
using qwt::testsupport::TestNet;

namespace workflow_send_cases {  // named: batched compilation puts other files beside this one

namespace fs = std::filesystem;
using namespace workflow_fixture;

std::string textOf(IQWT_DeclareInfo* r, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string t;
    (r->*getter)(t);
    return t;
}

TEST_F(WorkflowTest, DeclaringLocksTheMonthAndSendsTheReturn) {
    fillMonth();
    auto info = newReturn();
    const TDateTime before = now();
    ASSERT_EQ(manager_->Declare(info.get(), nullptr), 0) << errorText();
    EXPECT_FALSE(forceCryptSet());

    EXPECT_EQ(info->GetSBBZ(), 2);
    EXPECT_EQ(info->GetSBFKBZ(), 5);
    EXPECT_EQ(info->GetSYBZ(), 1) << "the server channel flag of the period";
    EXPECT_GE(info->GetSBSJ().value + 1e-6, before.value);
    const std::string yblsh = textOf(info.get(), &IQWT_DeclareInfo::GetYBLSH);
    EXPECT_TRUE(std::regex_match(yblsh, std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})"))) << yblsh;
    std::string status;
    info->GetStatusText(status);
    EXPECT_EQ(status, "申报处理中");
    auto row = storedRow(info.get());
    EXPECT_EQ(row["SBBZ"], "2");
    EXPECT_EQ(row["SBFKBZ"], "5");
    EXPECT_EQ(row["YBLSH"], yblsh);
    EXPECT_EQ(row["QDSY"], "1");

    EXPECT_EQ(TestNet::get().postCount("ND002"), 1);
    const auto request = nlohmann::ordered_json::parse(TestNet::get().lastRequest().value("body", ""), nullptr, false);
    std::vector<std::string> names;
    for (const auto& [name, value] : request.items()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"yblsh", "djxh", "nsrsbh", "sblx", "ysblsh", "bmbh", "ywbw", "skssqq",
                                               "skssqz", "swjgDm", "ywlxDm"}))
        << request.dump();
    EXPECT_EQ(request.value("yblsh", ""), yblsh);
    EXPECT_EQ(request.value("djxh", ""), TestNet::Djxh);
    EXPECT_EQ(request.value("nsrsbh", ""), TestEnv::AgentCode);
    EXPECT_EQ(request.value("sblx", ""), "0");
    EXPECT_EQ(request.value("ysblsh", "?"), "");
    EXPECT_EQ(request.value("bmbh", ""), TestNet::Bmbh);
    EXPECT_EQ(request.value("skssqq", ""), "2019-10-01");
    EXPECT_EQ(request.value("skssqz", ""), "2019-10-31");
    EXPECT_EQ(request.value("swjgDm", ""), "11101000000");
    EXPECT_EQ(request.value("ywlxDm", ""), "A061005019");
    EXPECT_EQ(Base64DecodeStr(request.value("ywbw", "")).substr(0, 2), "PK") << "a zip archive";

    // The attempt's files are gone.
    const std::string temp = reportgen_fixture::subAppFolder(&ISubAppInfo::GetTempPath);
    EXPECT_TRUE(fs::is_empty(temp)) << temp;
}

struct RefusalCase {
    const char* name;
    void (*prepare)();
    const char* reason;  // the start of the message the agent reads
};

TEST_F(WorkflowTest, ARefusedReturnIsUnlockedWithTheReasonForTheAgent) {
    const RefusalCase cases[] = {
        // The generator sums the totals from the rows, so a row beyond cents is what makes the
        // return not add up.
        {"a result row that does not add up",
         [] { reportgen_fixture::exec("UPDATE QWT_YKYJ_GZXJFCB SET YBTSE = '30.005' WHERE NSRID = 'W0002'"); },
         "申报表明细行【ybtse】的金额【30.005】不是有效金额。"},
        {"the servers' refusal", [] { TestNet::get().putState("nd002.refuse", "本月已申报，不能重复申报。"); },
         "本月已申报，不能重复申报。"},
    };
    fillMonth();
    std::int32_t sbcs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        auto info = newReturn();
        info->SetSBCS(++sbcs);
        storeAsIs(info.get());
        ASSERT_EQ(manager_->Declare(info.get(), nullptr), -1);
        EXPECT_EQ(errorText().substr(0, std::string(c.reason).size()), c.reason) << errorText();
        EXPECT_FALSE(forceCryptSet());
        EXPECT_EQ(info->GetSBBZ(), 1);
        EXPECT_EQ(info->GetSBFKBZ(), 0);
        EXPECT_EQ(info->GetSBSJ(), MinDateTime);
        EXPECT_FALSE(textOf(info.get(), &IQWT_DeclareInfo::GetYBLSH).empty()) << "the attempt's serial stays";
        std::string status;
        info->GetStatusText(status);
        EXPECT_EQ(status, "待申报");
        auto row = storedRow(info.get());
        EXPECT_EQ(row["SBBZ"], "1");
        EXPECT_EQ(row["SBFKBZ"], "0");
        // Unlocked, it may be declared again.
        EXPECT_NE(info->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare), 0u);
    }
}

TEST_F(WorkflowTest, ALostAnswerKeepsTheLockAndLeavesOnlyTheFeedback) {
    fillMonth();
    TestNet::get().putState("nd002.netfail", "1");
    auto info = newReturn();
    ASSERT_EQ(manager_->Declare(info.get(), nullptr), -1);
    EXPECT_FALSE(errorText().empty());
    EXPECT_FALSE(forceCryptSet());
    auto row = storedRow(info.get());
    EXPECT_EQ(row["SBBZ"], "2");
    EXPECT_EQ(row["SBFKBZ"], "5");

    // A second send could file the return twice: refused without a post.
    ASSERT_EQ(manager_->Declare(info.get(), nullptr), -1);
    EXPECT_EQ(errorText(), "当前申报记录不可执行申报操作。");
    EXPECT_EQ(TestNet::get().postCount("ND002"), 1);
    EXPECT_FALSE(forceCryptSet());

    // The servers got it after all: the feedback finds it by the attempt's serial.
    std::int32_t code = 0;
    ASSERT_EQ(manager_->FeedBack(info.get(), nullptr), 0) << errorText();
    errorText(&code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(TestNet::get().postCount("ND003"), 1);
    EXPECT_EQ(info->GetSBBZ(), 2);
    EXPECT_EQ(info->GetSBFKBZ(), 5);
}

// Another family's record: the shared record under another kind.
class OtherFamilyReturn : public TQWT_DeclareInfo {
public:
    OtherFamilyReturn() { setBBLB("SB0702"); }
};

TEST_F(WorkflowTest, TheGuardRefusesBeforeAnythingIsLockedOrSent) {
    auto declared = newReturn();
    declared->SetSBBZ(2);
    declared->SetSBFKBZ(5);
    auto early = newReturn();
    early->SetSDYF("201908");
    auto undeclared = newReturn();
    auto other = makeCom<OtherFamilyReturn>();
    struct Case {
        const char* name;
        std::int32_t (TYKYJDeclareManager::*operation)(IQWT_DeclareInfo*, IProgressView*);
        IQWT_DeclareInfo* record;
        const char* message;
    };
    const Case cases[] = {
        {"declared already", &TYKYJDeclareManager::Declare, declared.get(), "当前申报记录不可执行申报操作。"},
        {"an early month", &TYKYJDeclareManager::Declare, early.get(), "系统当前不支持2019年8月及之前属期的申报表操作。"},
        {"no record", &TYKYJDeclareManager::Declare, nullptr, "参数异常。"},
        {"another family", &TYKYJDeclareManager::Declare, other.get(), "参数异常。"},
        {"feedback before sending", &TYKYJDeclareManager::FeedBack, undeclared.get(), "当前申报记录不能执行获取反馈操作。"},
        {"invalidating before sending", &TYKYJDeclareManager::InvalidDeclare, undeclared.get(),
         "当前申报记录不可执行作废操作。"},
        {"invalidating nothing", &TYKYJDeclareManager::InvalidDeclare, nullptr, "作废申报参数异常。"},
        {"payment of nothing", &TYKYJDeclareManager::GetTaxPaymentResult, nullptr, "参数异常。"},
        {"payment of an early month", &TYKYJDeclareManager::GetTaxPaymentResult, early.get(),
         "系统当前不支持2019年8月及之前属期的申报表操作。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.record ? storedRow(c.record)["SBBZ"] : "";
        EXPECT_EQ(((*manager_).*c.operation)(c.record, nullptr), -1);
        EXPECT_EQ(errorText(), c.message);
        EXPECT_FALSE(forceCryptSet());
        if (c.record) EXPECT_EQ(storedRow(c.record)["SBBZ"], before);
    }
    for (const char* code : {"ND002", "ND003", "ND005", "NM002"}) EXPECT_EQ(TestNet::get().postCount(code), 0) << code;
}

}  // namespace workflow_send_cases
}  // namespace qwt::wagetax::test
