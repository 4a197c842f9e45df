#pragma once
// What the tests of the invitation, feedback, import-result and batch-edit dialogs share: the
// offscreen application, the test host with the scripted UI double as the "Default" UI service,
// and a global-variables double that answers the income month and records the agent's log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/globalvars.h"
#include "kernel/tests/support/globalvars_stub.h"
#include "kernel/tests/support/test_host.h"
#include "platform/host/scripteduiservice.h"

namespace qwt::g4test {

class FakePeriods : public ComObject<ISystemBusinessInfo> {
public:
    std::string sdyf = "202403";
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = nullptr; }
    std::int32_t Init(const std::string&, const std::string&) override { return 0; }
    void RegisterChangeNotify(const std::string&, const ChangeHandler&) override {}
    void UnregisterChangeNotify(const std::string&, const ChangeHandler&) override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void CancelUpdate() override {}
    void GetSDYF(std::string& out) override { out = sdyf; }
    void GetKJYF(std::string& out) override { out = sdyf; }
    void GetDQYF(std::string& out) override { out = sdyf; }
    void GetSDNF(std::string& out) override { out = sdyf.substr(0, 4); }
    void SetSDYF(const std::string& v) override { sdyf = v; }
    void SetKJYF(const std::string&) override {}
    void SetDQYF(const std::string&) override {}
    void SetSDNF(const std::string&) override {}
    bool SwitchSDYF(const std::string&, IProgressView*) override { return false; }
    bool IsInDeclareTime() override { return true; }
    std::int32_t GetServerCloudFlag() override { return 1; }
    bool IsServerOnline() override { return true; }
};

class FakeGlobalVars : public ComObject<IGlobalVars>, public test::GlobalVarsStub {
public:
    ComPtr<FakePeriods> periods = makeCom<FakePeriods>();
    std::vector<std::string> agentLog;
    void GetGlobalSystemBusinessInfo(ComPtr<ISystemBusinessInfo>& out) override { out = periods; }
    bool WriteDOZALog(const std::string& text) override {
        agentLog.push_back(text);
        return true;
    }
};

struct DialogEnv {
    ComPtr<host::TScriptedUIService> ui;
    ComPtr<FakeGlobalVars> vars;
};

// Registers fresh doubles with the factory (another test file of the program may have put its
// own there) and hands them out.
inline DialogEnv FreshDialogEnv() {
    static int argc = 1;
    static char arg0[] = "viewfw_dialogs_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);  // lives for the process
    auto& h = test::TestHost::start();
    DialogEnv env{makeCom<host::TScriptedUIService>(), makeCom<FakeGlobalVars>()};
    h.factory()->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(env.ui.get()));
    h.factory()->RegisterService(IGlobalVars::IID, static_cast<IGlobalVars*>(env.vars.get()));
    return env;
}

// Runs `act` on the dialog of type D once its modal loop is running (or on the active modal
// widget when none of that type shows).
template <class D>
void WhenModal(std::function<void(D&)> act) {
    QTimer::singleShot(0, qApp, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<D*>(w); d && d->isVisible()) {
                act(*d);
                return;
            }
        ADD_FAILURE() << "no modal dialog showed";
    });
}

}  // namespace qwt::g4test
