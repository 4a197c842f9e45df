// The host's commands and channel queries: what each writes back into the host's parameter text,
// the declaration-password token around the company checks, and what the host is asked.
#include <QTemporaryDir>
#include <filesystem>

#include "kernel/rtl/shellparams.h"
#include "platform/win/winmsg.h"
#include "shell/base/hostroutines.h"
#include "shell/base/shellstate.h"
#include "shell/hostcommands.h"
#include "shell/tests/shell_env.h"

namespace qwt::shelltest {
namespace {

using shell::GetParamValue;
using shell::State;

// One version type code given to the frame, and the digit expected after ChannelCanVisible= for
// it.
struct VersionTypeCase {
    const char* code;
    const char* visible;
};

class MultiCompanyEntryTest : public ShellTest, public ::testing::WithParamInterface<VersionTypeCase> {};

TEST_P(MultiCompanyEntryTest, OnlyVersionTypeTenHidesIt) {
    env().frame->setAppVerTypeCode(GetParam().code);
    // The text already holds an entry ending in a semicolon, so the case also shows that the
    // answer is appended without touching X=1 or doubling the separator.
    std::string params = "X=1;";
    IsShowMutiCompany(0, 0, &params);
    EXPECT_EQ(params, std::string("X=1;ChannelCanVisible=") + GetParam().visible);
}

// The code is compared as text, not as a number: "10" hides the entry, while "010" leaves it
// visible, and so does an empty code.
INSTANTIATE_TEST_SUITE_P(Codes, MultiCompanyEntryTest,
                         ::testing::Values(VersionTypeCase{"10", "0"}, VersionTypeCase{"010", "1"},
                                           VersionTypeCase{"", "1"}));

TEST_F(ShellTest, ChannelQueriesAnswerFromTheAgentAndThePortalFolder) {
    std::string params;
    ShowSCJY_CL(0, 0, &params);
    EXPECT_EQ(params, "") << "without a current agent nothing is written back";
    env().globals->agent = ShellEnv::NewAgent("A1", true);
    ShowSCJY_CL(0, 0, &params);
    EXPECT_EQ(params, "ChannelCanVisible=1");
    // params is deliberately not cleared, so this call meets the answer of the one before. The
    // entry is rewritten rather than added twice: "ChannelCanVisible=1" becomes
    // "ChannelCanVisible=0;", the semicolon appearing only on the rewrite.
    env().globals->agent = ShellEnv::NewAgent("A1", false);
    ShowSCJY_CL(0, 0, &params);
    EXPECT_EQ(params, "ChannelCanVisible=0;");

    const std::string pastYears = env().programFolder() + "AppModules/DUVOD";
    // The answer depends on whether this folder exists, so one left by an earlier run has to go
    // before the 0 case.
    std::filesystem::remove_all(pastYears);
    params.clear();
    CanSwitchVersionVisible(0, 0, &params);
    EXPECT_EQ(params, "ChannelCanVisible=0");
    std::filesystem::create_directories(pastYears);
    CanSwitchVersionVisible(0, 0, &params);
    EXPECT_EQ(params, "ChannelCanVisible=1;");
    // The program folder outlives this test, so the created folder is removed again.
    std::filesystem::remove_all(pastYears);
}

// --- CheckAuth -------------------------------------------------------------------------------------

class CheckAuthTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // The list spells its codes in capitals; the lookup test asks in small letters.
        env().company->companies = ShellEnv::NewAgents({"91110000AAA", "91110000BBB"});
        env().sbmm->token = "old-token";
    }
    // The company check the login windows provide: passes or not, leaving a token when it passes.
    void check(bool passes) {
        // The lambda captures the fixture, so it may be called only while the test object lives.
        State().loginAuth = [this, passes](IKjywrInfo* company, std::string&) {
            // Notes the code of the company handed to the check. An empty value afterwards means
            // that the check was never reached.
            company->GetKJYWRBM(checked);
            if (passes) env().sbmm->token = "new-token";
            else env().sbmm->token = "half-made";
            return passes;
        };
    }
    std::string checked;
};

TEST_F(CheckAuthTest, APassedCheckOfACompanyFoundIgnoringCaseKeepsTheNewToken) {
    check(true);
    std::string params = "KJYWRBM=91110000bbb;";
    CheckAuth(0, 0, &params);
    // The capitals come from the company list, not from the parameter text, so the check received
    // the company object that was found.
    EXPECT_EQ(checked, "91110000BBB");
    EXPECT_EQ(GetParamValue(params, "returncode"), "1");
    EXPECT_EQ(GetParamValue(params, "returnmsg"), "校验通过。");
    EXPECT_EQ(env().sbmm->token, "new-token");
}

TEST_F(CheckAuthTest, AFailedCheckPutsTheOldTokenBack) {
    check(false);
    std::string params = "KJYWRBM=91110000AAA;";
    CheckAuth(0, 0, &params);
    EXPECT_EQ(params, "KJYWRBM=91110000AAA;returncode=0;returnmsg=校验不通过。");
    EXPECT_EQ(env().sbmm->token, "old-token");
}

TEST_F(CheckAuthTest, AnUnknownCompanyIsReportedAndTheTokenUntouched) {
    check(true);
    // Without a closing semicolon here, the command has to add the separator itself before
    // returncode.
    std::string params = "KJYWRBM=91110000ZZZ";
    CheckAuth(0, 0, &params);
    EXPECT_EQ(params, "KJYWRBM=91110000ZZZ;returncode=0;returnmsg=没有找到对应的企业。");
    EXPECT_TRUE(checked.empty());
    EXPECT_EQ(env().sbmm->token, "old-token");
}

TEST_F(CheckAuthTest, ACheckThatRaisesStillPutsTheOldTokenBack) {
    State().loginAuth = [this](IKjywrInfo*, std::string&) -> bool {
        // The token is changed before the throw, so the old value can only return if CheckAuth
        // restores it on the exception path as well.
        env().sbmm->token = "half-made";
        throw std::runtime_error("验证码服务不可用");
    };
    std::string params = "KJYWRBM=91110000AAA";
    // The exception must stay inside CheckAuth; one that escaped would fail the test at this call.
    CheckAuth(0, 0, &params);
    EXPECT_EQ(params, "KJYWRBM=91110000AAA") << "after an exception nothing more is written";
    EXPECT_EQ(env().sbmm->token, "old-token");
}

// --- the multi-company manager -----------------------------------------------------------------------

class Selector : public ComObject<IDKDJMutilSelector> {
public:
    // Null unless a test sets it, which stands for a user who closes the selector without
    // choosing.
    ComPtr<IKjywrInfo> answer;
    std::string params;
    int calls = 0;
    // The interface's other overload. It does not count as a call, so calls stays tied to the one
    // the manager is expected to use.
    void Select(std::int32_t, ComPtr<IKjywrInfo>& company) override { company = answer; }
    void Select(TIdentifyMethod&, IKjywrInfo*, ComPtr<IKjywrInfo>& chosen, const std::string& p) override {
        ++calls;
        params = p;
        // Choosing changes the token even when nothing is chosen, so each test can see whether it
        // was kept or put back.
        ShellEnv::get().sbmm->token = "picked";
        chosen = answer;
    }
};

class MultiCompanyTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        selector = makeCom<Selector>();
        env().company->selector = selector;
        env().sbmm->token = "old-token";
        // The tests compare against this starting size, since the frame may already have recorded
        // messages.
        copies = env().frame->copyData().size();
    }
    ComPtr<Selector> selector;
    std::size_t copies = 0;
};

TEST_F(MultiCompanyTest, ACancelledChoiceRestoresTheTokenAndShowsTheManagersText) {
    env().company->errorText = "";
    ShowMutilCompanyViewer(0, 0, 0);
    EXPECT_EQ(selector->calls, 1);
    EXPECT_EQ(selector->params, "ShowDelete=1");
    EXPECT_EQ(env().sbmm->token, "old-token");
    // The manager's text is shown even when empty: one box with no words, not no box.
    EXPECT_EQ(env().ui->messages(), std::vector<std::string>{""});
    ASSERT_EQ(env().frame->copyData().size(), copies + 1);
    EXPECT_EQ(env().frame->copyData().back().first, win::msg::CopyBeforeSettings);
}

TEST_F(MultiCompanyTest, ALoginIntoTheChosenCompanyKeepsItsToken) {
    selector->answer = ShellEnv::NewAgent("91110000BBB");
    env().company->switchLoginOk = true;
    env().company->errorText = "登录成功";
    ShowMutilCompanyViewer(0, 0, 0);
    EXPECT_EQ(env().company->logins, std::vector<std::string>{"91110000BBB"});
    EXPECT_EQ(env().sbmm->token, "picked");
    EXPECT_EQ(env().ui->messages(), std::vector<std::string>{"登录成功"});

    // The second half reuses the same chosen company. The first login left "picked" as the token,
    // so the old one is set again before the login is made to fail.
    env().ui->clear();
    env().sbmm->token = "old-token";
    env().company->switchLoginOk = false;
    ShowMutilCompanyViewer(0, 0, 0);
    EXPECT_EQ(env().sbmm->token, "old-token") << "a failed login puts the token back";
}

TEST_F(MultiCompanyTest, TheHostsRefusalEndsItAndAMissingSelectorIsReported) {
    env().frame->setRefuseMultiCompany(true);
    ShowMutilCompanyViewer(0, 0, 0);
    EXPECT_EQ(selector->calls, 0);
    EXPECT_TRUE(env().ui->calls().empty());
    EXPECT_EQ(env().frame->copyData().size(), copies);

    // The refusal has to be lifted first: it ends the command before the selector is looked at,
    // and the null selector would go unnoticed.
    env().frame->setRefuseMultiCompany(false);
    env().company->selector = nullptr;
    ShowMutilCompanyViewer(0, 0, 0);
    EXPECT_EQ(env().ui->messages(), std::vector<std::string>{"系统异常，请联系主管税务机关。"});
}

// --- version, login method, settings -------------------------------------------------------------

TEST_F(ShellTest, SwitchLoginMethodAsksOnlyAfterAnOfflineLogin) {
    // Requests are counted from here, so earlier ones do not matter.
    const int before = env().platform->OnlineLoginRequests();
    SwitchLoginMethod(0, 0, 0);
    EXPECT_TRUE(env().ui->calls().empty());

    env().company->method = TIdentifyMethod::imOffline;
    env().ui->answer(false);
    SwitchLoginMethod(0, 0, 0);
    EXPECT_EQ(env().platform->OnlineLoginRequests(), before);
    env().ui->answer(true);
    SwitchLoginMethod(0, 0, 0);
    // Both offline calls ask the question, but only the one answered yes adds a request, giving
    // before + 1.
    EXPECT_EQ(env().ui->messages(),
              std::vector<std::string>(2, "当前为离线登录状态，是否确定要退出并切换到在线登录方式？"));
    EXPECT_EQ(env().platform->OnlineLoginRequests(), before + 1);
}

TEST_F(ShellTest, ShowSystemSettingOpensTheHostsSettingsWithTheHiddenMenus) {
    std::vector<std::pair<std::string, std::string>> opened;
    // The handler writes into the local vector by reference, so it must be taken out again before
    // the test ends.
    env().platform->SetFunctionHandler([&](int, const std::string& code, std::string& params) {
        opened.emplace_back(code, params);
        return true;
    });
    const auto copies = env().frame->copyData().size();
    ShowSystemSetting(0, 0, 0);
    env().platform->SetFunctionHandler(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "01010-01-09");
    std::string subApp;
    // The expected text takes the current sub-application from the platform, because the command
    // appends whatever is current.
    env().platform->GetCurSubApp(subApp);
    EXPECT_EQ(opened[0].second, "FunTitle=系统设置;NoVisibleMenus=|M9302-01-01-00-00|M9302-01-02-00-00;curSubApp=" +
                                    subApp);
    ASSERT_EQ(env().frame->copyData().size(), copies + 1);
    EXPECT_EQ(env().frame->copyData().back(), std::make_pair(win::msg::CopyBeforeSettings, std::string()));
}

TEST_F(ShellTest, ARefusedSettingsOpenTellsThePortalsReason) {
    env().platform->SetFunctionHandler([](int, const std::string&, std::string& params) {
        // The reason is added as an entry between semicolons; the message shows its value alone,
        // without the key or the closing semicolon.
        params += ";ExecuteMsg=当前用户无权使用该功能;";
        return false;
    });
    const auto before = env().ui->messages().size();
    ShowSystemSetting(0, 0, 0);
    env().platform->SetFunctionHandler(nullptr);
    ASSERT_EQ(env().ui->messages().size(), before + 1);
    EXPECT_EQ(env().ui->messages().back(), "打开功能失败：当前用户无权使用该功能");
}

TEST(UserManual, AddressOnTheDownloadServer) {
    // The standard HTTPS port is left out of the address, while any other, such as 8443 below, is
    // written after the host.
    EXPECT_EQ(shell::UserManualAddress("down.example.cn", 443),
              "https://down.example.cn/bbxzdownload/kjkhd/青禾平台（扣缴端）用户操作手册.doc");
    EXPECT_EQ(shell::UserManualAddress("10.0.0.1", 8443),
              "https://10.0.0.1:8443/bbxzdownload/kjkhd/青禾平台（扣缴端）用户操作手册.doc");
}

}  // namespace
}  // namespace qwt::shelltest

namespace qwt::shelltest {
namespace {

std::intptr_t twice(std::intptr_t v) { return v * 2; }

TEST_F(ShellTest, HostRoutinesFindTheSubApplicationAndReachTheMainFrame) {
    // Without a sub-application of this module the host's current one counts.
    env().frame->addSubApp({"57", "扣缴客户端", env().programFolder() + "RAZERO/", "other.so", "1.0", 7});
    env().frame->setCurrentSubApp("57");
    EXPECT_EQ(shell::CurrentSubAppCode(), "57");
    EXPECT_EQ(shell::SubAppFolder(), env().programFolder() + "RAZERO/");
    EXPECT_EQ(shell::CurrentSubAppFlag(), 7);
    // The record whose main library is this module wins over the current one.
    const std::string self = shell::ModulePath();
    // Only the file name of the module is registered: the text after the last slash, or the whole
    // path if it has none.
    env().frame->addSubApp({"M9", "本模块", "", self.substr(self.rfind('/') + 1), "1.0", 0});
    EXPECT_EQ(shell::CurrentSubAppCode(), "M9");

    // 21 going in and 42 coming out show that both the argument and the result pass through the
    // call on the host's thread.
    EXPECT_EQ(shell::RunOnHostThread(&twice, 21), 42);
    EXPECT_EQ(shell::AskMainFrame(win::msg::MultiCompanyQuery, 0, 0), 0);
    // Clears the current code so that it does not carry over into later tests.
    env().frame->setCurrentSubApp("");
}

}  // namespace
}  // namespace qwt::shelltest
