/*
 * Brings up one environment per process, with the Qt application, the application services and a
 * scripted UI service, and gives each test a cleaned-up start on top of it. Start-up errors are
 * kept as text, and SetUp turns them into a failed assertion before it uses a service. Tests then
 * drive the windows by spinning the event loop through WaitFor and Pump, because timers and queued
 * calls run only there. Companies go in and out through the global company manager, and TearDown
 * does not unregister them.
 */
#include "shell/login/tests/loginfixture.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/uiservice.h"
#include "platform/win/winmsg.h"
#include "shell/base/shellservices.h"

namespace qwt::shell::login::test {

namespace fs = std::filesystem;

LoginEnv& LoginEnv::get() {
    static LoginEnv* env = new LoginEnv();  // lives for the process: the factory keeps its services
    return *env;
}

LoginEnv::LoginEnv() {
    // An exception leaving the constructor would leave the static in get() unset, and the next
    // call would start everything again. Keeping the text makes the failure stick, and ok()
    // reports it.
    try {
        start();
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

void LoginEnv::start() {
    // QApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char arg0[] = "shell_login_tests";
    static char* argv[] = {arg0, nullptr};
    if (!qApp) new QApplication(argc, argv);  // lives for the process

    auto& app = qwt::test::AppEnv::get();
    if (!app.ok()) throw std::runtime_error(app.error());
    auto factory = GetServiceFactory();
    ui_ = makeCom<host::TScriptedUIService>();
    // Registered by name and by interface alone, so that either kind of lookup reaches the same
    // double.
    factory->RegisterNamedService(IUIService::IID, "Default", static_cast<IUIService*>(ui_.get()));
    factory->RegisterService(IUIService::IID, static_cast<IUIService*>(ui_.get()));
    tempRoot_ = app.programFolder() + "logintests/";
    fs::create_directories(tempRoot_);
}

// One counter serves all names, so "temp" and then "links" give temp1/ and links2/, and no path
// comes twice in a process.
std::string LoginEnv::newFolder(const std::string& name) const {
    static int next = 0;
    const std::string folder = tempRoot_ + name + std::to_string(++next) + "/";
    fs::create_directories(folder);
    return folder;
}

void LoginTest::SetUp() {
    // A failed assertion returns from SetUp here, before ui() would dereference an empty pointer.
    QWT_REQUIRE_LOGINENV();
    QWT_REQUIRE_APPENV();
    ui().clear();
    ui().clearAnswers();
    tempFolder_ = env().newFolder("temp");
    if (auto sub = GetGlobalSubAppInfo()) sub->SetTempPath(tempFolder_);
    watchdog_ = std::make_unique<QTimer>();
    watchdog_->setInterval(30000);
    // The timer also fires inside the nested event loop of a modal window, which is how it reaches
    // a test that is blocked there.
    QObject::connect(watchdog_.get(), &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        ADD_FAILURE() << "a modal window stayed open: " << win::WindowClassOf(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->hide();
    });
    watchdog_->start();
}

void LoginTest::TearDown() {
    // Stopped first, so that it cannot fire while the events below are processed.
    watchdog_.reset();
    // The next test starts with the login method a fresh start has.
    app().restoreIdentifyMethod();
    // Windows a test left open are closed before the next one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->hide();
    Pump(20);
}

ComPtr<IDKDJCompanyManager> LoginTest::companies() { return GetDOZACompanyManager(); }
ComPtr<IIdentityManager> LoginTest::identity() { return GetIdentityManager(); }
ComPtr<ICZYManager> LoginTest::operatorRecord() { return shell::GetCZYManager(); }

bool LoginTest::WaitFor(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    // Asked once before any waiting: a condition that already holds returns without processing
    // events.
    bool ok = pred();
    while (!ok && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        ok = pred();
    }
    return ok;
}

void LoginTest::Pump(int ms) {
    QElapsedTimer t;
    t.start();
    // Runs at least one pass, even for 0 milliseconds.
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
}

std::string LoginTest::UserValue(const std::string& section, const std::string& key) {
    std::string out;
    if (auto user = GetGlobalUserConfig()) user->ReadString(section, key, "", out);
    return out;
}

void LoginTest::SetUserValue(const std::string& section, const std::string& key, const std::string& value) {
    if (auto user = GetGlobalUserConfig()) user->WriteString(section, key, value);
}

QWidget* LoginTest::VisibleTopLevel(const char* className) {
    // A part of the class name is enough for a match.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && win::WindowClassOf(w).find(className) != std::string::npos) return w;
    return nullptr;
}

ComPtr<IKjywrInfo> LoginTest::registeCompany(const std::string& nsrsbh) {
    ComPtr<IKjywrInfo> company;
    auto cm = companies();
    if (!cm) return company;
    ComPtr<IRegisteInfo> reg;
    cm->NewRegisteInfo(reg);
    reg->SetNSRSBH(nsrsbh);
    reg->SetSBMS(1);
    cm->RegisteCompany(reg.get(), nullptr, company);
    return company;
}

bool LoginTest::removeAllCompanies() {
    auto cm = companies();
    if (!cm) return false;
    ComPtr<IKjywrInfo> none;
    app().globalVars()->NewKjywrInfo(none);
    app().globalVars()->SetKjywrInfo(none.get());
    ComPtr<IKjywrInfos> valid;
    cm->GetValidCompanies(valid);
    // No list at all counts as failure, an empty list as success. One refusal makes the answer
    // false, but the loop still tries the rest.
    bool removed = valid != nullptr;
    for (int i = 0; valid && i < valid->GetCount(); ++i) {
        ComPtr<IKjywrInfo> c;
        valid->GetItem(i, c);
        if (cm->UnRegisteCompany(c.get(), false, nullptr) != 0) removed = false;
    }
    return removed;
}

}  // namespace qwt::shell::login::test
