// The login window's account page and the company manager's calls, against the real application
// services and the tax-server stand-in.
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/db.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/gvconfig.h"
#include "shell/base/shellstate.h"
#include "shell/login/loginviewer.h"
#include "shell/login/tests/login_support.h"
#include "shell/login/tests/loginfixture.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::shell::login::test {

// Adds two things to the base fixture that these tests disturb: the saved switch for the captcha
// row and the database connection. It also reads back what the window sent to the server.
class L1LoginViewerTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        // After the base SetUp, which has made sure the environment is there. "0" makes a new
        // window start without the captcha row.
        SetUserValue("SysConfig", "ShowStaticDynamic", "0");
    }
    void TearDown() override {
        SetUserValue("SysConfig", "ShowStaticDynamic", "0");
        // A test may end with the connection closed by its window, so it is opened again before
        // the base cleans up.
        ReconnectDatabase();
        LoginTest::TearDown();
    }
    static bool DatabaseConnected() { return L1DatabaseConnected(); }
    static void ReconnectDatabase() { L1ReconnectDatabase(); }
    static void Type(QLineEdit* edit, const QString& text) {
        // Focus comes before the text, in the order a user would cause, so that the placeholder is
        // dealt with on entering and not after typing.
        edit->setFocus();
        edit->setText(text);
    }
    // The body of the last request the stand-in received.
    nlohmann::json SentBody() {
        auto request = app().lastRequest();
        if (!request.is_object() || !request.contains("body") || !request["body"].is_string()) return {};
        // The body is JSON held as a string inside the recorded request, hence the second parse.
        // With exceptions off, a malformed text gives a value that is no object, and the caller
        // gets an empty object.
        auto body = nlohmann::json::parse(request["body"].get<std::string>(), nullptr, false);
        return body.is_object() ? body : nlohmann::json::object();
    }
    // The text of the stand-in's current captcha.
    std::string CaptchaText() {
        std::string id;
        // The text is asked for by the id the identity manager holds now, so a captcha must have
        // been obtained before the call.
        identity()->GetCaptchaId(id);
        auto answer = app().simCall("SIMLOGIN", {{"action", "captchaText"}, {"captchaId", id}});
        if (!answer.is_object() || !answer.contains("data")) return {};
        auto data = answer["data"];
        // The answer may carry its data as an object or as a string of JSON; both end up as an
        // object here. Anything else gives an empty text, which the caller has to check.
        if (data.is_string()) data = nlohmann::json::parse(data.get<std::string>(), nullptr, false);
        return data.is_object() && data.contains("text") ? data["text"].get<std::string>() : std::string();
    }
};

// The first try of a user sends an empty captcha; a failed try turns the captcha row on, also for
// a new window, and the next try must carry the captcha the stand-in handed out.
TEST_F(L1LoginViewerTest, AccountLoginTurnsTheCaptchaOnAfterAFailure) {
    {
        // The inner scope destroys this window before the next one is made, so the second can
        // learn of the failure only from what was saved.
        Tfrm_LoginViewer w;
        w.show();
        Pump();
        EXPECT_EQ(w.pgCtl_login->currentWidget(), w.spAccount);
        EXPECT_FALSE(w.edtAccountYZM->isVisibleTo(&w));
        EXPECT_EQ(companies()->GetIdentifyMethod(), TIdentifyMethod::imAccount);
        Type(w.edtAccount, "test001");
        Type(w.edtPassword, "Wrong@0000");
        // The counter runs on across tests, so only the difference to this value means something.
        const int before = app().postCount("NL002");
        EXPECT_FALSE(w.StaticLogin());
        EXPECT_EQ(app().postCount("NL002"), before + 1);
        const auto body = SentBody();
        // The default "?" tells a missing field from one that was sent empty; only the latter
        // passes.
        EXPECT_EQ(body.value("capText", "?"), "") << body.dump();
        EXPECT_EQ(body.value("captchaId", "?"), "") << body.dump();
        EXPECT_EQ(UserValue("SysConfig", "ShowStaticDynamic"), "1");
        EXPECT_TRUE(w.edtAccountYZM->isVisibleTo(&w));
        EXPECT_EQ(w.edtAccountYZM->text(), "验证码");
        EXPECT_EQ(w.result(), 0);
        EXPECT_FALSE(ui().messages().empty());
        // The captcha arrives while events are processed, so its picture can be checked only after
        // this wait.
        EXPECT_TRUE(WaitFor([&] { return w.CaptchaObtained(); }));
        EXPECT_FALSE(w.imgAccountYZM->pixmap().isNull());
        w.hide();
    }
    Tfrm_LoginViewer again;
    again.show();
    Pump();
    ASSERT_TRUE(again.edtAccountYZM->isVisibleTo(&again));
    // Without this wait the id read by CaptchaText() might not belong to the captcha this window
    // is going to send.
    ASSERT_TRUE(WaitFor([&] { return again.CaptchaObtained(); }));
    const std::string text = CaptchaText();
    ASSERT_FALSE(text.empty());
    Type(again.edtAccount, "test001");
    Type(again.edtPassword, "Test@1234");
    Type(again.edtAccountYZM, QString::fromStdString(text));
    // Read before the click, so the comparison does not depend on what the login does to the
    // current id.
    std::string captchaId;
    identity()->GetCaptchaId(captchaId);
    again.btnStaticClick();
    const auto body = SentBody();
    EXPECT_EQ(body.value("capText", ""), text);
    EXPECT_EQ(body.value("captchaId", ""), captchaId);
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_FALSE(again.isVisible());
    // A successful login switches the captcha row off again for the next window.
    EXPECT_EQ(UserValue("SysConfig", "ShowStaticDynamic"), "0");
    EXPECT_EQ(companies()->GetIdentifyMethod(), TIdentifyMethod::imAccount);
    // Either form is accepted: an empty edit, or one that shows its placeholder again.
    EXPECT_TRUE(again.edtPassword->text().isEmpty() || again.edtPassword->text() == "密码");
    EXPECT_TRUE(again.btnStatic->isEnabled());
}

// Each missing input stops the login before any request, with its message and the error frame;
// a text past its field stops it as well, refused naming the field.
TEST_F(L1LoginViewerTest, MissingInputsAreReportedWithoutARequest) {
    // One refused input. The placeholder texts stand for edits the user never filled in and must
    // count as empty, as must an account of blanks only. In the length rows, "Test@1234567890x"
    // has 16 characters against a limit of 15.
    struct Case {
        const char* account;
        const char* password;
        const char* captcha;  // none: the captcha row is off
        bool obtained;
        const char* message;
    } cases[] = {
        {"身份证件号码/手机号码", "Test@1234", nullptr, false, "请输入登录账号。"},
        {"  ", "Test@1234", nullptr, false, "请输入登录账号。"},
        {"test001", "密码", nullptr, false, "请输入密码。"},
        {"test001", "", nullptr, false, "请输入密码。"},
        {"test001", "Test@1234", "验证码", true, "请输入验证码。"},
        {"test001", "Test@1234", "abcd", false, "请获取验证码。"},
        // Past its field: refused naming it, never sent cut.
        {"1380000000013800000000138000000001380000000013800000000138000", "Test@1234", nullptr, false,
         "【身份证件号码/手机号码】：内容过长：最多60个字符，已填写61个。"},
        {"test001", "Test@1234567890x", nullptr, false, "【密码】：内容过长：最多15个字符，已填写16个。"},
        {"test001", "Test@1234", "abcd1234abcd1234", true, "【验证码】：内容过长：最多15个字符，已填写16个。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Set before the window is made, since the window takes the state of its captcha row from
        // it.
        SetUserValue("SysConfig", "ShowStaticDynamic", c.captcha ? "1" : "0");
        Tfrm_LoginViewer w;
        w.show();
        Pump();
        // Set without giving focus, so that a placeholder stays in the edit as its text and is not
        // cleared on entering.
        w.edtAccount->setText(c.account);
        w.edtPassword->setText(c.password);
        if (c.captcha) w.edtAccountYZM->setText(c.captcha);
        // Overrides the window's own state, so that a typed captcha can be tested with and without
        // one having been obtained.
        w.SetCaptchaObtained(c.obtained);
        // Drops what opening the window may have reported; the comparison below allows just the
        // one message.
        ui().clear();
        const int before = app().postCount("NL002");
        w.btnStaticClick();
        EXPECT_EQ(ui().messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(app().postCount("NL002"), before);
        EXPECT_NE(w.result(), QDialog::Accepted);
        // The button must be usable again after a refusal, or the user could not correct the
        // input.
        EXPECT_TRUE(w.btnStatic->isEnabled());
        w.hide();
    }
    Tfrm_LoginViewer w;
    w.show();
    w.edtAccount->setText("身份证件号码/手机号码");
    w.btnStaticClick();
    EXPECT_EQ(w.imgAccountEditYHM->ImageIndex(), 2);
    // Entering the edit clears its placeholder and its error look.
    w.edtAccount->setFocus();
    Pump();
    // Whether a window gets the focus depends on the platform, so these checks run only if it did.
    if (w.edtAccount->hasFocus()) {
        EXPECT_EQ(w.edtAccount->text(), "");
        EXPECT_EQ(w.imgAccountEditYHM->ImageIndex(), 1);
    }
}

// The password shows dots while the eye is closed; its placeholder is always plain.
TEST_F(L1LoginViewerTest, EyeIconSwitchesTheMask) {
    // The eye starts closed. Click one opens it and click two closes it, then a password is set;
    // click three opens the eye and shows it plain, click four closes it and masks it.
    Tfrm_LoginViewer w;
    w.show();
    Pump();
    EXPECT_EQ(w.edtPassword->text(), "密码");
    // Plain although the eye is closed, because the text is still the placeholder.
    EXPECT_EQ(w.edtPassword->echoMode(), QLineEdit::Normal);
    w.imgAccountEditMMTailClick();
    EXPECT_EQ(w.imgAccountEditMMTail->ImageIndex(), 1);
    EXPECT_EQ(w.edtPassword->echoMode(), QLineEdit::Normal);
    w.imgAccountEditMMTailClick();
    w.edtPassword->setText("Secret@1");
    w.imgAccountEditMMTailClick();
    EXPECT_EQ(w.edtPassword->echoMode(), QLineEdit::Normal);
    w.imgAccountEditMMTailClick();
    EXPECT_EQ(w.edtPassword->echoMode(), QLineEdit::Password);
}

// The dividing line runs from the upper left to the lower right corner, and a point on it counts.
// For 90 by 86, (45, 43) gives 45*86 = 43*90 = 3870 and is in; (10, 80) gives 860 against 7200 and
// is out.
TEST_F(L1LoginViewerTest, CornerCountsOnlyInItsUpperRightTriangle) {
    const QSize size(90, 86);
    EXPECT_TRUE(Tfrm_LoginViewer::InCornerTriangle({89, 0}, size));
    EXPECT_TRUE(Tfrm_LoginViewer::InCornerTriangle({45, 43}, size));
    EXPECT_FALSE(Tfrm_LoginViewer::InCornerTriangle({10, 80}, size));
    EXPECT_FALSE(Tfrm_LoginViewer::InCornerTriangle({0, 1}, size));

    Tfrm_LoginViewer w;
    w.show();
    Pump();
    // Each switch must change the page or the active button together with the identify method the
    // company manager reports.
    w.SwitchToQRCode();
    EXPECT_EQ(companies()->GetIdentifyMethod(), TIdentifyMethod::imQRCode);
    EXPECT_EQ(w.pgCtl_login->currentWidget(), w.spQRCode);
    w.SwitchToDeclare();
    EXPECT_EQ(companies()->GetIdentifyMethod(), TIdentifyMethod::imDeclare);
    EXPECT_TRUE(w.btnDeclare->Active());
    EXPECT_FALSE(w.btnSMDL->Active());
    w.SwitchToAccount();
    EXPECT_EQ(w.pgCtl_login->currentWidget(), w.spAccount);
    EXPECT_TRUE(w.btnSMDL->Active());
}

// ShowLogin preselects the company named by KJYWRBM (any case), hands it back on OK and answers
// -1 when the window is closed, which also closes the database connection.
TEST_F(L1LoginViewerTest, ShowLoginPreselectsByCodeAndAnswersMinusOneOnClose) {
    auto company = registeCompany("91110000MORE00004X");
    ASSERT_TRUE(company);
    std::string code;
    company->GetKJYWRBM(code);
    // An empty code would match nothing in particular and make the preselection check below
    // worthless.
    ASSERT_FALSE(code.empty());

    Tfrm_LoginViewer w;
    std::string seen;
    // ShowLogin blocks until the window closes, so the test acts from a timer that fires inside
    // its event loop. The captured locals are still alive then, because ShowLogin has not
    // returned.
    QTimer::singleShot(50, &w, [&] {
        if (auto* pre = w.PreselectedCompany()) pre->GetKJYWRBM(seen);
        w.AcceptLogin();
    });
    ComPtr<IKjywrInfo> chosen;
    // Lower case on purpose: the company must be found whatever the case of the code.
    std::string params = "KJYWRBM=" + QString::fromStdString(code).toLower().toStdString() + ";";
    EXPECT_EQ(w.ShowLogin(chosen, params), 0);
    EXPECT_EQ(seen, code);
    ASSERT_TRUE(chosen);
    std::string chosenCode;
    chosen->GetKJYWRBM(chosenCode);
    EXPECT_EQ(chosenCode, code);
    EXPECT_TRUE(DatabaseConnected());

    // The same window is used again, so an unknown code must also clear the company preselected
    // before.
    bool none = false;
    QTimer::singleShot(50, &w, [&] {
        none = w.PreselectedCompany() == nullptr;
        w.sbtn_CloseClick();
    });
    ComPtr<IKjywrInfo> nothing;
    params = "KJYWRBM=NOSUCHCODE;";
    EXPECT_EQ(w.ShowLogin(nothing, params), -1);
    EXPECT_TRUE(none);
    EXPECT_FALSE(nothing);
    EXPECT_FALSE(DatabaseConnected());
    // Opened again at once, because the login through the company manager follows in this same
    // test.
    ReconnectDatabase();

    // Through the company manager's callback object.
    auto view = CreateLoginView();
    ASSERT_TRUE(view);
    // The interface does not give access to the window, so the test goes through the concrete
    // class to reach it.
    auto* holder = dynamic_cast<TLoginView*>(view.get());
    ASSERT_TRUE(holder && holder->Window());
    QTimer::singleShot(50, holder->Window(), [holder] { holder->Window()->AcceptLogin(); });
    EXPECT_TRUE(view->ShowLongin("KJYWRBM=;"));
    delete holder->Window();
}

// Receives the addresses the window hands to the desktop.
class L1UrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    // Must be a slot, because QDesktopServices calls its handler by name through the meta-object.
    void open(const QUrl& url) { opened << url.toString(); }
};

// The links open the dictionary's web address with the page's name, only when it is a web
// address; an empty address says so.
TEST_F(L1LoginViewerTest, LinksOpenOnlyWebAddresses) {
    std::string configs;
    GetGlobalSubAppInfo()->GetConfigsPath(configs);
    const std::string file = configs + "AppDownLoad.dat";
    const std::string plain = env().newFolder("links") + "urls.json";
    // Decides the clean-up at the end: an existing file is put back, otherwise the test's own file
    // is removed.
    const bool had = std::filesystem::exists(file);
    const std::string keep = file + ".keep";
    if (had) std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    ComPtr<IQHAPPDownLoadUrlCodeDict> dict;
    GetCodeDictService()->GetQHAPPDownLoadUrlCodeDict(dict);
    ASSERT_TRUE(dict);
    // Replaces the dictionary's file and makes the dictionary read it anew. The ASSERT inside
    // leaves only this lambda, not the test.
    auto useWebUrl = [&](const std::string& web) {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before it is read for encryption.
        std::ofstream(plain, std::ios::binary | std::ios::trunc)
            << nlohmann::json{{"AppUrl", "https://app.example/a.apk"}, {"WebUrl", web}}.dump();
        ASSERT_TRUE(GetBaseFuncs()->CommonEncryptFile(plain, file, GetGlobalFileKey(), 0));
        dict->Clear();
        dict->UpdateDict(1);
    };
    L1UrlCatcher catcher;
    // Non-web schemes are caught as well, so a wrongly opened address shows up in the list and
    // starts no program.
    for (const char* scheme : {"http", "https", "file", "ftp", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    Tfrm_LoginViewer w;

    useWebUrl("https://web.example");
    w.lblRegisteClick();
    w.lblResetIdentityPasswordClick();
    // Shows how an address is built: the web address, a slash, then the page's name.
    EXPECT_EQ(catcher.opened, (QStringList{"https://web.example/yhzc.html", "https://web.example/wjmm.html"}));
    EXPECT_TRUE(ui().messages().empty());

    catcher.opened.clear();
    useWebUrl("file:///etc");
    w.lblRegisteClick();
    EXPECT_TRUE(catcher.opened.isEmpty());

    useWebUrl("");
    w.lblRegisteClick();
    w.lblResetIdentityPasswordClick();
    EXPECT_TRUE(catcher.opened.isEmpty());
    // The messages have not been cleared since the test began, so this also proves that the file
    // address above was refused without a message.
    EXPECT_EQ(ui().messages(), (std::vector<std::string>{"当前注册URL为空，无法打开对应网站。",
                                                          "当前修改密码URL为空，无法打开对应网站。"}));

    // The catcher is a local object, so the handlers must not outlast it.
    for (const char* scheme : {"http", "https", "file", "ftp", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    if (had)
        std::filesystem::rename(keep, file);
    else
        std::filesystem::remove(file);
    // Reads the restored state, so that later tests do not see the addresses used here.
    dict->Clear();
    dict->UpdateDict(1);
}

// The security notice and the runtime download run through the hooks the library sets.
TEST_F(L1LoginViewerTest, ShowingRunsTheSecurityNoticeAndTheRuntimeCheck) {
    int tips = 0, downloads = 0;
    // The hooks sit in shared state and refer to local counters, so they have to be taken out
    // before this test returns.
    State().showSecurityTips = [&] { ++tips; };
    State().startWebRuntimeDownload = [&] { ++downloads; };
    {
        // The window lives in its own scope, so it is gone before the hooks are emptied.
        Tfrm_LoginViewer w;
        w.show();
        Pump();
        EXPECT_EQ(tips, 1);
        EXPECT_EQ(downloads, 1);
    }
    State().showSecurityTips = nullptr;
    State().startWebRuntimeDownload = nullptr;
}

}  // namespace qwt::shell::login::test

#include "loginviewer_test.moc"
