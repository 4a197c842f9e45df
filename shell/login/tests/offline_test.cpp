// The offline pages: set-up of the local login password, declining it, and the offline login
// with its lock that survives a new window.
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>

#include "kernel/bo/businessobject.h"
#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "kernel/rtl/datetime.h"
#include "shell/login/loginviewer.h"
#include "shell/login/tests/login_support.h"
#include "shell/login/tests/loginfixture.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::shell::login::test {

namespace {

constexpr const char* kL1GoodPassword = "Abc12345";
constexpr const char* kL1OfflineQuestion =
    "离线登录只能查看和维护本地数据，不能进行报送和下载等业务操作。点击【确定】后可直接进入系统。";

// The offline lock's user settings (kept by the operator service).
constexpr const char* kLockSection = "PassWordWait";
constexpr const char* kLockSecondsKey = "LoginWaitSecond";
constexpr const char* kLockTimeKey = "LastWrongTime";
constexpr const char* kLockTriesKey = "LoginTriesLeft";

bool L1Contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace

class L1OfflineTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        SetUserValue(kLockSection, kLockSecondsKey, "0");
        SetUserValue(kLockSection, kLockTriesKey, "5");
    }
    void TearDown() override {
        L1ReconnectDatabase();
        LoginTest::TearDown();
    }
    // The operator record in one of its offline states.
    void OperatorState(int szbz, bool sfqy, bool sfjzmm = false) {
        auto czy = operatorRecord();
        ASSERT_TRUE(czy);
        if (sfqy) {
            ASSERT_EQ(czy->SavePassword(kL1GoodPassword), 0);
        }
        czy->SetSZBZ(szbz);
        czy->SetSFQY(sfqy);
        czy->SetSFJZMM(sfjzmm);
        ASSERT_EQ(czy->SaveUserInfo(), 0);
    }
    // Seconds pass for the lock: its saved time moves back (the service reads the real clock).
    void PassSeconds(int seconds) {
        const TDateTime at = StrToDateTimeEx(UserValue(kLockSection, kLockTimeKey));
        SetUserValue(kLockSection, kLockTimeKey, dateTimeToStr(TDateTime(at.value - seconds / 86400.0)));
    }
    static void TryPassword(Tfrm_LoginViewer& w, const char* password) {
        w.edtConventionPassword->setText(password);
        w.btnConventionClick();
    }
};

// Not set up: the set-up page; declining asks once and enters; the next time only the offline
// question is asked and no password.
TEST_F(L1OfflineTest, DeclinedSetUpEntersWithoutPasswordAfterOneQuestion) {
    OperatorState(0, false);
    {
        Tfrm_LoginViewer w;
        w.show();
        Pump();
        w.SwitchToOffline();
        EXPECT_EQ(w.pgLogin->currentWidget(), w.spQWTOffLine);
        EXPECT_EQ(w.pgOffline->currentWidget(), w.spOfflineSettings);
        EXPECT_TRUE(w.rbUse->isChecked());
        EXPECT_EQ(w.edtpwPri->text(), "请设置登录密码");
        EXPECT_EQ(w.edtpwPri->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(companies()->GetIdentifyMethod(), TIdentifyMethod::imOffline);
        w.rbAbandon->setChecked(true);
        w.rbAbandonClick();
        EXPECT_FALSE(w.edtpwPri->isEnabled());
        EXPECT_EQ(w.imgOfflineEditPri->ImageIndex(), 3);
        ui().answer(true);
        w.btnOffineNextClick();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    auto czy = operatorRecord();
    EXPECT_EQ(czy->GetSZBZ(), 1);
    EXPECT_FALSE(czy->GetSFQY());

    ui().clear();
    Tfrm_LoginViewer w;
    w.show();
    Pump();
    ui().answer(false);
    w.SwitchToOffline();  // "no": stays online
    EXPECT_EQ(w.pgLogin->currentWidget(), w.spQWTOnline);
    ui().answer(true);
    w.SwitchToOffline();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{kL1OfflineQuestion, kL1OfflineQuestion}));
}

// Setting the password: each refusal with its message; a good one leads to the login page.
TEST_F(L1OfflineTest, SetUpChecksThePasswordAndOpensTheLoginPage) {
    OperatorState(0, false);
    Tfrm_LoginViewer w;
    w.show();
    Pump();
    w.SwitchToOffline();
    ASSERT_EQ(w.pgOffline->currentWidget(), w.spOfflineSettings);
    struct Case {
        const char* first;
        const char* second;
        const char* message;
    } cases[] = {
        {"请设置登录密码", "x", "请设置登录密码"},
        {"Abc12345", "", "请再次确认登录密码"},
        {"Abc12345", "abc12345", "密码不一致"},
        {"abcdefgh", "abcdefgh", "密码8-20位，由字母、数字和符号中的至少两种组成。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ui().clear();
        w.edtpwPri->setText(c.first);
        w.edtpwAgn->setText(c.second);
        w.btnOffineNextClick();
        EXPECT_EQ(ui().messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(w.pgOffline->currentWidget(), w.spOfflineSettings);
    }
    ui().clear();
    w.edtpwPri->setText(kL1GoodPassword);
    w.edtpwAgn->setText(kL1GoodPassword);
    w.btnOffineNextClick();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"登录密码设置成功，请使用该密码进行登录验证。"});
    EXPECT_EQ(w.pgOffline->currentWidget(), w.spOfflineLogin);
    EXPECT_TRUE(w.edtpwPri->text().isEmpty() || w.edtpwPri->text() == "请设置登录密码");
    auto czy = operatorRecord();
    EXPECT_TRUE(czy->GetSFQY());
    EXPECT_EQ(czy->CheckPassword(kL1GoodPassword), 0);
}

// Five wrong passwords lock the login for five minutes; the lock is on disk at once, resumes in a
// new window less the time passed, keeps its whole time when the clock went back, and is gone
// after five minutes.
TEST_F(L1OfflineTest, FiveWrongPasswordsLockTheLoginAcrossWindows) {
    OperatorState(1, true);
    {
        Tfrm_LoginViewer w;
        w.show();
        Pump();
        w.SwitchToOffline();
        ASSERT_EQ(w.pgOffline->currentWidget(), w.spOfflineLogin);
        EXPECT_EQ(w.TriesLeft(), 5);
        for (int i = 0; i < 4; ++i) TryPassword(w, "Wrong@123");
        EXPECT_EQ(ui().messages().back(), "密码错误！您还有1次机会。");
        EXPECT_EQ(w.imgOfflineEditMM->ImageIndex(), 2);
        EXPECT_TRUE(w.btnConvention->isEnabled());
        TryPassword(w, "Wrong@123");
        EXPECT_EQ(ui().messages().back(), "抱歉，您的登录密码已输错5次，系统登录将锁定，请5分钟后重试");
        EXPECT_FALSE(w.btnConvention->isEnabled());
        EXPECT_TRUE(w.tmrLogin->isActive());
        // The window reads the lock back at once: when the real clock passed a whole second of the
        // saved time meanwhile (a loaded machine), a second has already run.
        const std::string locked = UserValue(kLockSection, kLockSecondsKey);
        EXPECT_TRUE(locked == "300" || locked == "299") << locked;
        PassSeconds(1);
        w.tmrLoginTimer();
        // The saved time has whole seconds: the part-second of the real clock may make it 4:58.
        const QString caption = w.btnConvention->Caption();
        EXPECT_TRUE(caption == "4分59秒后重新登录" || caption == "4分58秒后重新登录") << caption.toStdString();
        // Even the right password is refused while locked.
        TryPassword(w, kL1GoodPassword);
        EXPECT_NE(w.result(), QDialog::Accepted);
        w.sbtn_CloseClick();
        L1ReconnectDatabase();
        EXPECT_FALSE(w.tmrLogin->isActive());
        const std::string left = UserValue(kLockSection, kLockSecondsKey);
        EXPECT_TRUE(left == "299" || left == "298") << left;
    }
    auto reopen = [&](double secondsAgo) {
        SetUserValue(kLockSection, kLockTimeKey, dateTimeToStr(TDateTime(now().value - secondsAgo / 86400.0)));
        auto w = std::make_unique<Tfrm_LoginViewer>();
        w->show();
        Pump(10);
        w->SwitchToOffline();
        return w;
    };
    {
        auto w = reopen(0);
        EXPECT_GE(w->LockSeconds(), 297);
        EXPECT_LE(w->LockSeconds(), 299);
        EXPECT_FALSE(w->btnConvention->isEnabled());
        EXPECT_TRUE(w->tmrLogin->isActive());
        w->hide();
    }
    {
        auto w = reopen(60);
        EXPECT_GE(w->LockSeconds(), 236);
        EXPECT_LE(w->LockSeconds(), 239);
        // Going online and back does not end the lock.
        w->lblIdentityClick();
        EXPECT_TRUE(w->btnConvention->isEnabled());
        w->SwitchToOffline();
        EXPECT_FALSE(w->btnConvention->isEnabled());
        w->hide();
    }
    {
        auto w = reopen(-3600);  // the clock was moved back by an hour: what was left stays
        EXPECT_GE(w->LockSeconds(), 236);
        EXPECT_LE(w->LockSeconds(), 239);
        EXPECT_FALSE(w->btnConvention->isEnabled());
        w->hide();
    }
    {
        auto w = reopen(400);
        EXPECT_EQ(w->LockSeconds(), 0);
        EXPECT_EQ(w->TriesLeft(), 5);
        EXPECT_TRUE(w->btnConvention->isEnabled());
        EXPECT_FALSE(w->tmrLogin->isActive());
        EXPECT_EQ(UserValue(kLockSection, kLockSecondsKey), "0");
        ui().answer(true);
        TryPassword(*w, kL1GoodPassword);
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_EQ(companies()->GetIdentifyMethod(), TIdentifyMethod::imOffline);
        EXPECT_TRUE(L1Contains(ui().messages(), kL1OfflineQuestion));
    }
}

// Wrong tries count also across a new window; a countdown that runs out frees the button.
TEST_F(L1OfflineTest, TriesSurviveANewWindowAndTheCountdownEnds) {
    OperatorState(1, true);
    {
        Tfrm_LoginViewer w;
        w.show();
        w.SwitchToOffline();
        TryPassword(w, "Wrong@123");
        TryPassword(w, "Wrong@123");
        EXPECT_EQ(w.TriesLeft(), 3);
        w.sbtn_CloseClick();
        L1ReconnectDatabase();
    }
    Tfrm_LoginViewer w;
    w.show();
    w.SwitchToOffline();
    EXPECT_EQ(w.TriesLeft(), 3);
    for (int i = 0; i < 3; ++i) TryPassword(w, "Wrong@123");
    ASSERT_TRUE(w.tmrLogin->isActive());
    PassSeconds(300);
    w.tmrLoginTimer();
    EXPECT_FALSE(w.tmrLogin->isActive());
    EXPECT_EQ(w.btnConvention->Caption(), "登录");
    EXPECT_TRUE(w.btnConvention->isEnabled());
    EXPECT_EQ(w.TriesLeft(), 5);
    EXPECT_EQ(UserValue(kLockSection, kLockSecondsKey), "0");
}

// A remembered password is filled in again (masked) and the edits are emptied after a login.
TEST_F(L1OfflineTest, RememberedPasswordIsFilledInMasked) {
    OperatorState(1, true);
    {
        Tfrm_LoginViewer w;
        w.show();
        w.SwitchToOffline();
        EXPECT_EQ(w.edtConventionPassword->text(), "请输入登录密码");
        w.chkJZMM->setChecked(true);
        // A password pasted from the clipboard does not stay there.
        QGuiApplication::clipboard()->setText(kL1GoodPassword);
        ui().answer(true);
        TryPassword(w, kL1GoodPassword);
        ASSERT_EQ(w.result(), QDialog::Accepted);
        EXPECT_NE(w.edtConventionPassword->text(), kL1GoodPassword);
        EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    }
    EXPECT_TRUE(operatorRecord()->GetSFJZMM());
    Tfrm_LoginViewer w;
    w.show();
    w.SwitchToOffline();
    EXPECT_TRUE(w.chkJZMM->isChecked());
    EXPECT_EQ(w.edtConventionPassword->text(), kL1GoodPassword);
    EXPECT_EQ(w.edtConventionPassword->echoMode(), QLineEdit::Password);
    w.imgOfflineEditMMTailClick();
    EXPECT_EQ(w.edtConventionPassword->echoMode(), QLineEdit::Normal);
    w.sbtn_CloseClick();
    L1ReconnectDatabase();
    EXPECT_TRUE(w.edtConventionPassword->text().isEmpty() || w.edtConventionPassword->text() == "请输入登录密码");
    operatorRecord()->SetSFJZMM(false);
    operatorRecord()->SaveUserInfo();
}

}  // namespace qwt::shell::login::test
