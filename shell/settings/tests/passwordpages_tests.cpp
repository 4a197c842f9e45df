// The login password page, its cancel dialog and the declaration security page.
#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "shell/settings/tests/settings_fixture.h"

namespace qwt::shell::settings::test {
namespace {

using LoginPasswordTest = SettingsTest;

// One save attempt: the texts typed as old, new and repeated password, and the one box that must
// answer it.
struct SaveCase {
    const char* old;
    const char* fresh;
    const char* again;
    const char* message;
};

// The checks in order, in the change layout (a password is in use: "Secret123").
TEST_F(LoginPasswordTest, ChangeLayoutChecks) {
    // Both values are set before the page is built, because the layout is already asserted right
    // after construction.
    operators->sfqy = true;
    operators->password = "Secret123";
    Tfrm_LogPwdMgr page(services(), nullptr);
    ASSERT_FALSE(page.FirstLayout());
    // Each row up to the sixth has a single fault, so its message can come from one check alone:
    // "short" has five characters where the operator double wants eight, and "Wrong0000" comes
    // with a new password that is fine. The successful row has to stay last, since it changes the
    // stored password to "Better456" and "Secret123" would then be wrong as the old one.
    const SaveCase cases[] = {
        {" ", "Better456", "Better456", "请输入原密码。"},
        {"Secret123", "", "", "请输入新密码。"},
        {"Secret123", "Better456", "Better457", "两次输入的密码不一致。"},
        {"Secret123", "Secret123", "Secret123", "新密码不能等于原密码。"},
        {"Secret123", "short", "short", "密码8-20位，由字母、数字和符号中的至少两种组成。"},
        {"Wrong0000", "Better456", "Better456", "原密码错误。"},
        {"Secret123", "Better456", "Better456", "修改密码成功。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Emptied per row, so the exact comparison below also shows that a refused save stops at
        // its first message.
        ui->clear();
        page.edtYMM->setText(c.old);
        page.edtXMM->setText(c.fresh);
        page.edtQRMM->setText(c.again);
        page.btnSaveClick();
        EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
    }
    // A single entry shows that none of the refused rows reached SavePassword.
    EXPECT_EQ(operators->savedPasswords, std::vector<std::string>{"Better456"});
    EXPECT_TRUE(page.edtXMM->text().isEmpty());
}

// Ticking the box in the first-setting layout, then saving, switches to the change layout.
TEST_F(LoginPasswordTest, FirstPasswordIsSetAfterTicking) {
    // The operator double starts with sfqy off and an empty password, which gives the
    // first-setting layout.
    Tfrm_LogPwdMgr page(services(), nullptr);
    ASSERT_TRUE(page.FirstLayout());
    EXPECT_FALSE(page.chkLogPwd->isChecked());
    EXPECT_FALSE(page.btnSave->isEnabled());
    EXPECT_EQ(page.lblXMM->text(), "请输入登录密码：");
    // click() emits clicked as a user's click does; setChecked() would emit only toggled. The log
    // line is expected from the tick itself, before a password exists.
    page.chkLogPwd->click();
    EXPECT_TRUE(page.btnSave->isEnabled());
    EXPECT_EQ(logs, std::vector<std::string>{"启用登录密码验证功能。"});
    ui->clear();
    // Both fields are still empty. This layout words the refusal differently from the change
    // layout, which asks for a new password.
    page.btnSaveClick();
    EXPECT_EQ(boxes(), std::vector<std::string>{"请输入登录密码。"});
    page.edtXMM->setText("First1234");
    page.edtQRMM->setText("First1234");
    page.btnSaveClick();
    // The refusal from the empty save is still recorded, so only the latest box is compared.
    EXPECT_EQ(boxes().back(), "保存密码成功。");
    EXPECT_TRUE(operators->sfqy);
    // The same page object changes its layout after the save; it isn't built again.
    EXPECT_FALSE(page.FirstLayout());
    EXPECT_EQ(page.lblXMM->text(), "请输入新密码：");
}

// Unticking asks for the password in the dialog; closing it without success keeps everything.
TEST_F(LoginPasswordTest, CancelledSwitchOffKeepsThePassword) {
    operators->sfqy = true;
    operators->password = "Secret123";
    Tfrm_LogPwdMgr page(services(), nullptr);
    // The dialog is modal, so the click on the tick box below doesn't return until it closes. The
    // timer is queued beforehand and fires inside the dialog's own event loop, where
    // activeModalWidget() can find it.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<Tfrm_CancelLogSet*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        dialog->edtPassword->setText("Wrong0000");
        dialog->btnSaveClick();  // "密码错误！", the dialog stays
        dialog->btnClose->click();  // not saved on the way out
    });
    // The "no" to the save question has to be waiting before the click, because the question comes
    // up while that click is still running.
    ui->answer(false);
    page.chkLogPwd->click();
    // The click had unticked the box, so the page must tick it again once the dialog ends without
    // success.
    EXPECT_TRUE(page.chkLogPwd->isChecked());
    EXPECT_TRUE(operators->sfqy);
    EXPECT_EQ(operators->password, "Secret123");
    EXPECT_EQ(boxes(), (std::vector<std::string>{"密码错误！", "界面数据有修改，是否需要保存？"}));
}

TEST_F(LoginPasswordTest, ConfirmedSwitchOffClearsThePassword) {
    operators->sfqy = true;
    operators->password = "Secret123";
    Tfrm_LogPwdMgr page(services(), nullptr);
    // Queued before the click for the same reason as in the cancelled case: the modal dialog holds
    // up the test body.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<Tfrm_CancelLogSet*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        // An empty password is refused and the dialog stays open, so the same pointer serves for
        // the second try.
        dialog->btnSaveClick();  // empty
        dialog->edtPassword->setText("Secret123");
        // The right password closes the dialog, which lets the click below return.
        dialog->btnSaveClick();
    });
    page.chkLogPwd->click();
    EXPECT_FALSE(page.chkLogPwd->isChecked());
    EXPECT_FALSE(operators->sfqy);
    EXPECT_EQ(operators->password, "");
    // With the password cleared the page is back to offering a first password.
    EXPECT_TRUE(page.FirstLayout());
    EXPECT_EQ(boxes(), (std::vector<std::string>{"登录密码不能为空！", "登录密码验证功能已取消，请注意系统使用安全！"}));
    EXPECT_EQ(logs, std::vector<std::string>{"取消登录密码验证功能。"});
}

// Adds the security type configuration to the fixture's folder, which services() passes as
// subAppPath. A test that doesn't call config() runs with the file absent.
class SecurityPageTest : public SettingsTest {
protected:
    // Wraps the body in the root element and replaces an earlier file. The temporary stream closes
    // at the end of its statement, so the text is on disk before a page reads it.
    void config(const std::string& body) {
        std::filesystem::create_directories(dir + "AppComs/crypt");
        std::ofstream(dir + "AppComs/crypt/cryptConfig.xml") << "<?xml version=\"1.0\"?><ROOT>" << body << "</ROOT>";
    }
};

TEST_F(SecurityPageTest, RemainingWait) {
    const TDateTime present = encodeDateTime(2024, 5, 1, 12, 0, 0);
    // Ten of the 120 seconds have passed, which leaves 110.
    EXPECT_EQ(Tfrm_DeclareSecuritySet::RemainingWait(120, encodeDateTime(2024, 5, 1, 11, 59, 50), present), 110);
    // Ten minutes are 600 seconds, and 120 - 600 = -480: an expired wait comes back negative, not
    // cut off at zero.
    EXPECT_EQ(Tfrm_DeclareSecuritySet::RemainingWait(120, encodeDateTime(2024, 5, 1, 11, 50, 0), present), -480);
    // The last wrong try lies ten seconds ahead of the present. Plain subtraction would give 130,
    // but a time in the future must not cause a wait.
    EXPECT_LE(Tfrm_DeclareSecuritySet::RemainingWait(120, encodeDateTime(2024, 5, 1, 12, 0, 10), present), 0);
}

TEST_F(SecurityPageTest, WaitAfterWrongPasswordsHoldsTheSave) {
    values["PassWordWait/91110000TESTSBMMWaitSecond"] = "120";
    // TDateTime counts days, so 10.0 / 86400 is ten seconds and about 110 of the 120 remain.
    values["PassWordWait/91110000TESTSBMMLastWrongTime"] = dateTimeToStr(TDateTime{now().value - 10.0 / 86400});
    {
        // The page lives in its own block because its end is what writes back the remaining
        // seconds checked below.
        Tfrm_DeclareSecuritySet page(services(), nullptr);
        EXPECT_FALSE(page.btnSave->isEnabled());
        // isHidden() is used because the page is never shown here, and isVisible() would be false
        // for the panel in either case.
        EXPECT_FALSE(page.pnlTime->isHidden());
        EXPECT_NEAR(static_cast<double>(page.Remaining()), 110, 2);
        // One tick takes off a second, hence about 109 instead of 110 in the value stored
        // afterwards.
        page.TimerTick();
        EXPECT_TRUE(page.lblTime->text().contains("分"));
    }
    // Leaving while the countdown runs keeps what is left for the next time.
    EXPECT_NEAR(std::stod(values["PassWordWait/91110000TESTSBMMWaitSecond"]), 109, 2);
    // A whole day ahead: the stored wait of about 109 seconds is still there, yet the page must
    // let the user save.
    values["PassWordWait/91110000TESTSBMMLastWrongTime"] = dateTimeToStr(TDateTime{now().value + 1});
    Tfrm_DeclareSecuritySet later(services(), nullptr);
    EXPECT_TRUE(later.btnSave->isEnabled());
    EXPECT_TRUE(later.pnlTime->isHidden());
}

TEST_F(SecurityPageTest, TypesComeFromTheConfiguration) {
    // The second entry, with a lower-case tag and another number, must not appear in the list.
    config("<CRYPT NAME=\"0006\" DESC=\"申报密码\"/><crypt NAME=\"0001\" DESC=\"证书\"/>");
    Tfrm_DeclareSecuritySet page(services(), nullptr);
    page.show();
    ASSERT_EQ(page.cbbCertType->count(), 1);
    EXPECT_EQ(page.cbbCertType->currentText(), "申报密码");
    // No type was stored before, and showing the page already stores the one it selected, ahead of
    // any save.
    EXPECT_EQ(values["91110000TEST/cryptType"], "0006");
    EXPECT_FALSE(page.btnModify->isHidden());
    page.chkQZAQYZ->setChecked(true);
    page.btnSaveClick();
    EXPECT_EQ(values["91110000TEST/qzaqyz"], "1");
    EXPECT_EQ(boxes(), std::vector<std::string>{"申报安全设置保存成功。"});
    EXPECT_EQ(logs, std::vector<std::string>{"用户设置申报安全类型为[0006]"});
}

// The file the program folder ships gives the page the declaration password, without a message.
TEST_F(SecurityPageTest, ShippedConfigurationOffersTheDeclarationPassword) {
    // services() returns a value, so the changed path applies to this page alone.
    SettingsServices shipped = services();
    shipped.subAppPath = std::string(QWT_APP_DIR) + "/AppModules/RAZERO/";
    Tfrm_DeclareSecuritySet page(shipped, nullptr);
    page.show();
    EXPECT_EQ(boxes(), std::vector<std::string>{});
    ASSERT_EQ(page.cbbCertType->count(), 1);
    // The number is compared exactly but the description only for being present, so rewording it
    // in the shipped file doesn't break the test.
    EXPECT_EQ(page.cbbCertType->currentData().toString(), "0006");
    EXPECT_FALSE(page.cbbCertType->currentText().isEmpty());
    EXPECT_FALSE(page.btnModify->isHidden());
}

TEST_F(SecurityPageTest, BadConfigurations) {
    {
        // config() hasn't been called yet, so the file is missing.
        Tfrm_DeclareSecuritySet page(services(), nullptr);
        page.show();
        EXPECT_EQ(boxes(), std::vector<std::string>{"申报设置文件不存在"});
    }
    ui->clear();
    // The same CRYPT entry is accepted in the test of the types; with a comment ahead of it the
    // list stays empty and no box appears.
    config("<!-- note --><CRYPT NAME=\"0006\" DESC=\"申报密码\"/>");
    {
        Tfrm_DeclareSecuritySet page(services(), nullptr);
        page.show();
        EXPECT_EQ(page.cbbCertType->count(), 0);
        EXPECT_TRUE(boxes().empty());
    }
    // Breaks off inside a tag, so the file can't be parsed. The folder exists thanks to the
    // config() call above.
    std::ofstream(dir + "AppComs/crypt/cryptConfig.xml") << "<ROOT><CRYPT";
    Tfrm_DeclareSecuritySet page(services(), nullptr);
    page.show();
    EXPECT_EQ(boxes(), std::vector<std::string>{"配置CryptConfig.xml文件非法，请检查！"});
}

}  // namespace
}  // namespace qwt::shell::settings::test
