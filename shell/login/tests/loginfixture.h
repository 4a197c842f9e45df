#pragma once
// The login windows' tests run against the real application services: the tax-server stand-in on
// loopback, globalsvc and appcore from a copy of the program folder (AppEnv), the offscreen Qt
// application, and the scripted UI double in place of the host's message boxes. One environment
// per test process; every test starts with the stand-in's scripted states and the double emptied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "appsvc/tests/support/appenv.h"
#include "kernel/intf/company.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/operator.h"
#include "platform/host/scripteduiservice.h"

namespace qwt::shell::login::test {

class LoginEnv {
public:
    static LoginEnv& get();
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    qwt::test::AppEnv& app() const { return qwt::test::AppEnv::get(); }
    host::TScriptedUIService& ui() const { return *ui_; }
    // A fresh folder of the test process, ending with "/".
    std::string newFolder(const std::string& name) const;

private:
    LoginEnv();
    void start();
    std::string error_;
    std::string tempRoot_;
    ComPtr<host::TScriptedUIService> ui_;
};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    LoginEnv& env() const { return LoginEnv::get(); }
    qwt::test::AppEnv& app() const { return LoginEnv::get().app(); }
    host::TScriptedUIService& ui() const { return env().ui(); }
    static ComPtr<IDKDJCompanyManager> companies();
    static ComPtr<IIdentityManager> identity();
    static ComPtr<ICZYManager> operatorRecord();

    // Processes events until pred holds or ms milliseconds pass; pred's last answer.
    static bool WaitFor(const std::function<bool()>& pred, int ms = 5000);
    static void Pump(int ms = 50);
    // Per-user setting of the current user.
    static std::string UserValue(const std::string& section, const std::string& key);
    static void SetUserValue(const std::string& section, const std::string& key, const std::string& value);
    // The first top-level window of that class that is visible, none when there is none.
    static QWidget* VisibleTopLevel(const char* className);
    // Registers a company of a taxpayer number the stand-in knows with one company; none on failure.
    ComPtr<IKjywrInfo> registeCompany(const std::string& nsrsbh);
    // No company registered and no agent current (the environment's agent shares its id with
    // whichever company was registered first, which could not go then); false when one stays.
    bool removeAllCompanies();

    std::string tempFolder_;  // the sub-application's temporary folder for this test

private:
    // Turns a modal window that nobody closes into a failed test instead of a run that never ends.
    std::unique_ptr<QTimer> watchdog_;
};

#define QWT_REQUIRE_LOGINENV() \
    ASSERT_TRUE(::qwt::shell::login::test::LoginEnv::get().ok()) << ::qwt::shell::login::test::LoginEnv::get().error()

}  // namespace qwt::shell::login::test
