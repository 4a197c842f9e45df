/*
 * Builds, once per process, the surroundings the shell tests run in, and puts them back to a known
 * state between tests. The constructor registers the fakes with the service factory and then sets
 * up the main frame as host. Tests script the fakes through public fields and read back the
 * recorded calls; since the same objects stay registered, reset() changes them in place.
 */
#include "shell/tests/shell_env.h"

#include <QApplication>
#include <QDir>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "kernel/globalvars/agent.h"
#include "kernel/rendezvous.h"
#include "kernel/tests/support/test_host.h"
#include "shell/base/shellstate.h"

namespace qwt::shelltest {

// The hook runs before the outcome is read, so it can still change upgradeOk or errorText, and a
// hook that blocks keeps the upgrade open.
bool Company::ExecuteDBUpgrade() {
    if (duringUpgrade) duringUpgrade();
    error->SetError(upgradeOk ? 0 : 1, errorText);
    return upgradeOk;
}

bool Company::SystemLogin(IProgressView*) {
    ++systemLogins;
    error->SetError(loginOk ? 0 : 1, errorText);
    return loginOk;
}

// A null company is recorded as an empty code, so logins has one entry per call. switchLoginOk is
// separate from loginOk, so a first sign-in can succeed and a switch fail.
bool Company::Login(IKjywrInfo* c, IProgressView*) {
    std::string code;
    if (c) c->GetKJYWRBM(code);
    logins.push_back(code);
    error->SetError(switchLoginOk ? 0 : 1, errorText);
    return switchLoginOk;
}

ShellEnv& ShellEnv::get() {
    // Lives for the process, as the factory holds its fakes; only its folder goes at exit.
    static ShellEnv* env = [] {
        auto* e = new ShellEnv();
        // The object is never deleted, so QTemporaryDir's destructor does not run and the folder
        // has to be removed here.
        std::atexit([] { ShellEnv::get().dir_.remove(); });
        return e;
    }();
    return *env;
}

ShellEnv::ShellEnv() {
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char arg0[] = "shell_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);
    // Named events of these tests stay among themselves.
    qputenv("QWT_LOCK_DIR", (dir_.path() + "/locks").toUtf8());
    test::TestHost::start();
    auto factory = GetServiceFactory();

    ui = makeCom<host::TScriptedUIService>();
    company = makeCom<Company>();
    identity = makeCom<Identity>();
    sbmm = makeCom<test::FakeSBMMManager>();
    globals = makeCom<GlobalVars>();
    // The portal of the tests: the withholding sub-application "M9" in its own folder, in a
    // region that has the regional service centre.
    QDir().mkpath(QString::fromStdString(programFolder() + "Common"));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // platform manager is given the folder.
    std::ofstream(programFolder() + "Common/Platform.ini")
        << "[Portal]\nCurSubApp=57\nRegionCode=441900\n[SubApp.M9]\nName=扣缴\nPath=M9/\n"
        << "[Database]\nName=RAZEROMainCon\n";
    platform = makeCom<hostsvc::TPlatformManager>(programFolder());
    funcs = makeCom<hostsvc::TBaseFuncs>(programFolder());
    globals->setBaseFuncs(funcs);

    factory->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(ui.get()));
    factory->RegisterService(IUIService::IID, static_cast<IUIService*>(ui.get()));
    factory->RegisterNamedService(IPlatformManager::IID, "Default", static_cast<IPlatformManager*>(platform.get()));
    factory->RegisterNamedService(IBaseFuncs::IID, "Default", static_cast<IBaseFuncs*>(funcs.get()));
    factory->RegisterService(IDKDJCompanyManager::IID, static_cast<IDKDJCompanyManager*>(company.get()));
    factory->RegisterService(IIdentityManager::IID, static_cast<IIdentityManager*>(identity.get()));
    factory->RegisterService(ISBMMManager::IID, static_cast<ISBMMManager*>(sbmm.get()));
    factory->RegisterService(IGlobalVars::IID, static_cast<IGlobalVars*>(globals.get()));

    frame = std::make_unique<host::MainFrame>();
    frame->setAppPath(programFolder());
    frame->setMessageSink([this](const std::string& text) { infoBoxes.push_back(text); });
    AnchorageSetHost(frame.get());
}

std::string ShellEnv::programFolder() const { return dir_.path().toStdString() + "/"; }

void ShellEnv::reset() {
    ui->clear();
    ui->clearAnswers();
    auto* c = company.get();
    c->upgradeOk = true;
    c->duringUpgrade = nullptr;
    c->loginOk = false;
    c->errorText.clear();
    c->systemLogins = 0;
    c->onLogined = nullptr;
    c->companies = nullptr;
    c->selector = nullptr;
    c->switchLoginOk = false;
    c->logins.clear();
    c->method = TIdentifyMethod::imAccount;
    c->error->Reset();
    identity->signOuts = 0;
    sbmm->token = "sbmm-token";
    globals->hall = false;
    globals->agent = nullptr;
    infoBoxes.clear();
    frame->setAppVerTypeCode("");
    frame->setRefuseMultiCompany(false);
    auto& st = shell::State();
    st.companySwitching = false;
    st.loginAuth = nullptr;
    st.showSetBMBH = nullptr;
    st.showSecurityTips = nullptr;
    st.startWebRuntimeDownload = nullptr;
    st.registerLoginViews = nullptr;
    // The real wizard only where a test asks for it.
    st.showRegistrationEarly = nullptr;
    st.dropEarlyRegistration = nullptr;
    // An opening left running by the previous test has to end before the fields below are cleared,
    // or it could still write to them.
    st.databaseOpening.join();
    st.databaseStartFinished = false;
    st.repairsAfterOpen = nullptr;
}

ComPtr<IKjywrInfo> ShellEnv::NewAgent(const std::string& code, bool scjy) {
    auto agent = makeCom<TKjywrInfo>();
    agent->SetKJYWRBM(code);
    agent->SetJJLX(scjy ? "410" : "100");
    return agent;
}

ComPtr<IKjywrInfos> ShellEnv::NewAgents(const std::vector<std::string>& codes) {
    auto list = makeCom<TKjywrInfos>();
    // The temporary record pointer is released at the end of this statement, so the list must hold
    // its own reference.
    for (const auto& code : codes) list->Add(NewAgent(code).get());
    return list;
}

std::string ReadText(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Polls about every 20 ms against the steady clock; the read after the loop catches text that
// arrived during the final sleep. With ms = 50 the checks fall at about 0, 20, 40 and 60 ms.
bool WaitForText(const std::string& file, const std::string& text, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (ReadText(file).find(text) != std::string::npos) return true;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadText(file).find(text) != std::string::npos;
}

}  // namespace qwt::shelltest
