#pragma once
// The process-wide surroundings of the main view library's tests: the service factory of the
// program folder with scripted host services and fakes of the company, identity and
// declaration-password managers and of the global-variables service, a main frame as the host
// the module library answers from, and a program folder of its own in a temporary directory.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/info/errorinfo.h"
#include "kernel/intf/company.h"
#include "kernel/intf/globalvars.h"
#include "kernel/tests/support/fake_company.h"
#include "kernel/tests/support/fake_identity.h"
#include "kernel/tests/support/globalvars_stub.h"
#include "platform/host/mainframe.h"
#include "platform/host/scripteduiservice.h"
#include "platform/hostsvc/base/tbasefuncs.h"
#include "platform/hostsvc/base/tplatformmanager.h"

namespace qwt::shelltest {

class Company : public test::FakeCompanyManager {
public:
    bool upgradeOk = true;
    std::function<void()> duringUpgrade;  // runs inside ExecuteDBUpgrade (on the open's thread)
    bool loginOk = false;
    std::string errorText;       // the error information's text after each call
    int systemLogins = 0;
    TOnLoginedEvent onLogined = nullptr;
    ComPtr<IKjywrInfos> companies;
    ComPtr<IDKDJMutilSelector> selector;
    bool switchLoginOk = false;
    std::vector<std::string> logins;  // codes of the companies Login was asked for
    ComPtr<TErrorInfo> error = makeCom<TErrorInfo>();

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override {
        out = error;
    }
    bool ExecuteDBUpgrade() override;
    bool SystemLogin(IProgressView*) override;
    bool Login(IKjywrInfo* company, IProgressView*) override;
    void GetValidCompanies(ComPtr<IKjywrInfos>& out) override { out = companies; }
    void GetMutilSelector(ComPtr<IDKDJMutilSelector>& out) override { out = selector; }
    void SetOnLogined(TOnLoginedEvent handler) override { onLogined = handler; }
    TOnLoginedEvent GetOnLogined() override { return onLogined; }
};

class Identity : public test::FakeIdentityManager {
public:
    int signOuts = 0;
    std::int32_t SignOutToken() override {
        ++signOuts;
        return 0;
    }
};

class GlobalVars : public ComObject<IGlobalVars>, public test::GlobalVarsStub {
public:
    bool hall = false;
    ComPtr<IKjywrInfo> agent;
    bool IsHallEdition() override { return hall; }
    void setBaseFuncs(ComPtr<IBaseFuncs> funcs) { baseFuncs = std::move(funcs); }
    void GetGlobalKjywrInfo(ComPtr<IKjywrInfo>& out) override { out = agent; }
};

class ShellEnv {
public:
    static ShellEnv& get();
    // The fakes back to their first state, the scripted UI and the frame's records cleared.
    void reset();

    std::string programFolder() const;  // ends with "/"
    ComPtr<host::TScriptedUIService> ui;
    ComPtr<Company> company;
    ComPtr<Identity> identity;
    ComPtr<test::FakeSBMMManager> sbmm;
    ComPtr<GlobalVars> globals;
    ComPtr<hostsvc::TPlatformManager> platform;
    ComPtr<hostsvc::TBaseFuncs> funcs;
    std::unique_ptr<host::MainFrame> frame;
    std::vector<std::string> infoBoxes;  // InfoMsgBox texts

    // A new agent record with that code (and business-income economic type when asked).
    static ComPtr<IKjywrInfo> NewAgent(const std::string& code, bool scjy = false);
    static ComPtr<IKjywrInfos> NewAgents(const std::vector<std::string>& codes);

private:
    ShellEnv();
    QTemporaryDir dir_;
};

// Each test starts from a reset environment.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShellEnv::get().reset();
    }
    ShellEnv& env() { return ShellEnv::get(); }
};

// Text of a file, empty when missing.
std::string ReadText(const std::string& file);
// Waits (pumping events) until the file exists and holds the text, at most ms.
bool WaitForText(const std::string& file, const std::string& text, int ms);

}  // namespace qwt::shelltest
