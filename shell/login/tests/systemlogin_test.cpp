// The whole login as the host runs it: ExtraInit's registration of the windows, then the company
// manager's system login through the login window, the company check and the welcome window.
#include <gtest/gtest.h>

#include <QTimer>

#include "kernel/getters.h"
#include "shell/login/loginparts.h"
#include "shell/login/loginviewer.h"
#include "shell/login/tests/login_support.h"
#include "shell/login/tests/loginfixture.h"
#include "viewfw/controls/qwtedit.h"

namespace qwt::shell::login::test {

namespace {

constexpr const char* kSystemLoginNsrsbh = "91110000TEST00001X";  // the stand-in's "测试扣缴单位"
constexpr const char* kSystemLoginDjxh = "10011234567890";      // test001 may act for it

}  // namespace

class L0SystemLogin : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        cm_ = companies();
        ASSERT_TRUE(cm_);
        // One registered company, so that the login preselects it.
        ASSERT_TRUE(removeAllCompanies());
        app().resetDefaults();
        ASSERT_TRUE(registeCompany(kSystemLoginNsrsbh));
        SetUserValue("SysConfig", "ShowStaticDynamic", "0");
        RegisterLoginViews(cm_.get());
    }
    void TearDown() override {
        L1ReconnectDatabase();
        LoginTest::TearDown();
    }

    ComPtr<IDKDJCompanyManager> cm_;
};

// A person types the stand-in's test account into the login window the company manager shows;
// the company is checked against the person's authorisations, becomes the current agent, and the
// welcome window closes by itself.
TEST_F(L0SystemLogin, AnAccountLoginEntersTheRegisteredCompany) {
    bool typed = false;
    QTimer driver;
    driver.setInterval(30);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* w = qobject_cast<Tfrm_LoginViewer*>(VisibleTopLevel("Tfrm_LoginViewer"));
        if (!w || typed) return;
        typed = true;
        L1SubmitTestAccount(w);
    });
    driver.start();
    const bool loggedIn = cm_->SystemLogin(nullptr);
    driver.stop();
    ComPtr<IErrorInfo> e;
    cm_->GetErrorInfo(e);
    std::string error;
    if (e) e->GetErrorMsg(error);
    ASSERT_TRUE(loggedIn) << error;
    EXPECT_TRUE(typed);
    EXPECT_EQ(cm_->GetIdentifyMethod(), TIdentifyMethod::imAccount);
    auto agent = GetGlobalKjywrInfo();
    ASSERT_TRUE(agent);
    std::string djxh;
    agent->GetDJXH(djxh);
    EXPECT_EQ(djxh, kSystemLoginDjxh);
    EXPECT_EQ(VisibleTopLevel("TfrmDozaWelcome"), nullptr);
}

// Closing the login window ends the system login as cancelled.
TEST_F(L0SystemLogin, ClosingTheLoginWindowCancelsTheLogin) {
    bool closed = false;
    QTimer driver;
    driver.setInterval(30);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* w = qobject_cast<Tfrm_LoginViewer*>(VisibleTopLevel("Tfrm_LoginViewer"));
        if (!w || closed) return;
        closed = true;
        QTimer::singleShot(0, w, [w] { w->sbtn_CloseClick(); });
    });
    driver.start();
    EXPECT_FALSE(cm_->SystemLogin(nullptr));
    driver.stop();
    EXPECT_TRUE(closed);
}

}  // namespace qwt::shell::login::test
