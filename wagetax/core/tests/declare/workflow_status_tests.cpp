// The declaration-status record that other programs of the agent follow: a value only when a
// stored return enters or changes its accepted state, never for a store that failed, its thirteen
// members as python3 reads them from the file, and the named event a second process waits on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/rtl/datetime.h"
#include "kernel/tests/support/files.h"
#include "kernel/win/sync.h"
#include "wagetax/core/tests/declare/workflow_fixture.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestEnv;

namespace workflow_status_cases {  // named: batched compilation puts other files beside this one

using namespace workflow_fixture;

// A stored return waiting for its feedback.
ComPtr<TYKYJDeclareInfo> sentReturn(WorkflowTest& t) {
    auto info = t.newReturn();
    info->SetSBBZ(2);
    info->SetSBFKBZ(5);
    info->SetSBSJ(encodeDateTime(2019, 11, 5, 9, 8, 7));
    t.storeAsIs(info.get());
    return info;
}

void accept(IQWT_DeclareInfo* info) {
    info->SetSBFKBZ(3);
    info->SetSBLSH("1001201910000001");
    info->SetSBXH("2001201910000001");
}

TEST_F(WorkflowTest, AStatusValueIsWrittenOnlyWhenTheAcceptedStateChanges) {
    auto info = sentReturn(*this);
    EXPECT_EQ(statusCount(), 0u) << "not yet accepted";

    struct Step {
        const char* name;
        void (*change)(IQWT_DeclareInfo*);
        std::size_t values;  // in the file afterwards
    };
    const Step steps[] = {
        {"accepted", [](IQWT_DeclareInfo* r) { accept(r); }, 1},
        {"stored again unchanged", [](IQWT_DeclareInfo*) {}, 1},
        {"another field only", [](IQWT_DeclareInfo* r) { r->SetSBFKXX("再次保存"); }, 1},
        {"paid", [](IQWT_DeclareInfo* r) { r->SetKKFKBZ(1); }, 2},
        {"failed after all", [](IQWT_DeclareInfo* r) { r->SetSBFKBZ(4); }, 2},
        {"accepted again", [](IQWT_DeclareInfo* r) { r->SetSBFKBZ(3); }, 3},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change(info.get());
        ASSERT_EQ(manager_->SaveDeclareInfo(info.get()), 0) << errorText();
        EXPECT_EQ(statusCount(), step.values);
    }
    EXPECT_EQ(qwt::test::fileMode(statusFile()), 0600);
    // Each value is a record of its own under a new key, as python3 reads them.
    const auto values = statusValues();
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0]["sbzt"], "申报成功,待缴款");
    EXPECT_EQ(values[1]["sbzt"], "申报成功,缴款成功");
    EXPECT_EQ(values[2]["sbzt"], "申报成功,缴款成功");

    // A return first stored in the accepted state has no earlier state to change from.
    auto fresh = makeCom<TYKYJDeclareInfo>();
    fresh->CopyFrom(info.get());
    fresh->SetSBCS(7);
    ASSERT_EQ(manager_->SaveDeclareInfo(fresh.get()), 0);
    EXPECT_EQ(statusCount(), 3u);
}

TEST_F(WorkflowTest, TheStatusValueHoldsTheReturnsStateForOtherPrograms) {
    auto info = sentReturn(*this);
    accept(info.get());
    info->SetKKFKBZ(3);
    ASSERT_EQ(manager_->SaveDeclareInfo(info.get()), 0) << errorText();
    const auto values = statusValues();
    ASSERT_EQ(values.size(), 1u);
    const auto& v = values[0];
    std::vector<std::string> names;
    for (const auto& [name, value] : v.items()) {
        names.push_back(name);
        EXPECT_TRUE(value.is_string()) << name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"nsrsbh", "sdyf", "kjdhdbh", "batchNumber", "sbzt", "env", "sbsj",
                                               "isxsb", "rysl", "mac", "sblx", "ykyj", "bblb"}));
    std::string wysbh, version, env, mac;
    info->GetWYSBH(wysbh);
    GetGlobalSubAppInfo()->GetVersion(version);
    GetGlobalSubAppInfo()->GetDOZAPath(env);
    if (!GetGlobalPlatformManager()->GetMacAddress(mac)) mac.clear();
    EXPECT_EQ(v["nsrsbh"], TestEnv::AgentCode);
    EXPECT_EQ(v["sdyf"], kMonth);
    EXPECT_EQ(v["kjdhdbh"], version);
    EXPECT_EQ(v["batchNumber"], wysbh);
    EXPECT_EQ(v["sbzt"], "申报成功,无需缴款");
    EXPECT_EQ(v["env"], env);
    EXPECT_EQ(v["sbsj"], "2019-11-05 09:08:07");
    EXPECT_TRUE(v["isxsb"] == "0" || v["isxsb"] == "1");
    EXPECT_EQ(v["rysl"].get<std::string>().find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(v["mac"], mac);
    EXPECT_EQ(v["sblx"], "0");
    EXPECT_EQ(v["ykyj"], "1");
    EXPECT_EQ(v["bblb"], "1");
}

TEST_F(WorkflowTest, AStoreThatFailsWritesNoStatusValue) {
    auto info = sentReturn(*this);
    reportgen_fixture::exec("CREATE TEMP TRIGGER workflow_refuse BEFORE INSERT ON QWT_YKYJ_SBZB "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    accept(info.get());
    const std::int32_t saved = manager_->SaveDeclareInfo(info.get());
    reportgen_fixture::exec("DROP TRIGGER workflow_refuse");
    EXPECT_EQ(saved, -1);
    EXPECT_THAT(errorText(), ::testing::StartsWith("执行数据库操作失败，请联系主管税务机关。原因："));
    EXPECT_EQ(storedRow(info.get())["SBFKBZ"], "5");
    EXPECT_EQ(statusCount(), 0u);
}

TEST_F(WorkflowTest, AnotherProcessWaitingOnTheEventWakesWhenAStatusIsWritten) {
    auto info = sentReturn(*this);
    {
        win::NamedEvent earlier("DS_SB_STATUS_CHANGED_2019");
        ASSERT_TRUE(earlier.valid());
        earlier.reset();  // a signal of an earlier run would wake the waiter at once
    }
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The other program: opens the event by its name and waits for the change.
        win::NamedEvent changed("DS_SB_STATUS_CHANGED_2019");
        ::_exit(changed.valid() && changed.wait(30000) ? 0 : 1);
    }
    accept(info.get());
    ASSERT_EQ(manager_->SaveDeclareInfo(info.get()), 0) << errorText();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the waiting process did not wake";
    EXPECT_EQ(statusCount(), 1u);
}

// A status write killed midway leaves its temporary copy beside the file: the manager's start
// removes it, and the status file stays as it was.
TEST_F(WorkflowTest, TheManagersStartDiscardsATemporaryAKilledStatusWriteLeft) {
    const std::filesystem::path file = statusFile();
    const std::filesystem::path temporary = file.parent_path() / ("." + file.filename().string() + ".saving");
    const std::string kept = std::string("[") + TestEnv::AgentCode + "]\r\nfirst=e30=\r\n";
    qwt::test::writeFile(file, kept);
    qwt::test::writeFile(temporary, kept + "second=e3");
    std::string month;
    manager_->GetSDYF(month);
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(qwt::test::readFile(file), kept);
    EXPECT_EQ(statusCount(), 1u);
}

}  // namespace workflow_status_cases
}  // namespace qwt::wagetax::test
