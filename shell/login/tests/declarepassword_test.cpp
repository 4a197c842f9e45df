// The declaration-password page, the check and change dialogs, against appcore and the stand-in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "shell/login/declarepage.h"
#include "shell/login/loginauth.h"
#include "shell/login/loginedits.h"
#include "shell/login/modifysbmm.h"
#include "shell/login/tests/loginfixture.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::shell::login::test {

namespace {

constexpr const char* kL3TestNsrsbh = "91110000TEST00001X";
constexpr const char* kL3TestDjxh = "10011234567890";
constexpr const char* kL3MoreNsrsbh = "91110000MORE00004X";
constexpr const char* kL3MoreDjxh = "10049990000004";
constexpr const char* kL3TempNsrsbh = "91110000TEMP00003X";

// The window around the page: records what the page asks of it.
class L3Host : public ILoginWindowHost {
public:
    QWidget window;
    ComPtr<IKjywrInfo> preselected;
    IKjywrInfo* chosen = nullptr;
    int accepted = 0;
    int offline = 0;
    bool captchaObtained = false;

    QWidget* Window() override { return &window; }
    TIdentifyMethod IdentifyMethod() override { return TIdentifyMethod::imDeclare; }
    IKjywrInfo* PreselectedCompany() override { return preselected.get(); }
    void SetChosenCompany(IKjywrInfo* company) override { chosen = company; }
    void AcceptLogin() override { ++accepted; }
    void SwitchToAccount() override {}
    void SwitchToOffline() override { ++offline; }
    bool CaptchaObtained() override { return captchaObtained; }
    void SetCaptchaObtained(bool value) override { captchaObtained = value; }
};

}  // namespace

class L3Test : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        if (HasFatalFailure()) return;
        // Registration and checks need an online login method.
        companies()->SetIdentifyMethod(TIdentifyMethod::imDeclare);
        UnregisterAll();
    }
    void TearDown() override {
        timers_.clear();
        LoginTest::TearDown();
    }

    // Only the companies a test registers are valid.
    void UnregisterAll() {
        // The current agent cannot be removed: none is current meanwhile.
        ComPtr<IKjywrInfo> none;
        app().globalVars()->NewKjywrInfo(none);
        app().globalVars()->SetKjywrInfo(none.get());
        ComPtr<IKjywrInfos> all;
        companies()->GetValidCompanies(all);
        for (int i = all ? all->GetCount() - 1 : -1; i >= 0; --i) {
            ComPtr<IKjywrInfo> c;
            all->GetItem(i, c);
            if (c) companies()->UnRegisteCompany(c.get(), false, nullptr);
        }
        app().globalVars()->SetKjywrInfo(app().agent());
    }
    // Files of the program folder written since `since` that hold the text.
    std::vector<std::string> FilesHolding(const std::string& text, std::filesystem::file_time_type since) {
        namespace fs = std::filesystem;
        std::vector<std::string> found;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(app().programFolder(), ec), end; it != end; it.increment(ec)) {
            if (ec || !it->is_regular_file(ec) || it->last_write_time(ec) < since || it->file_size(ec) > (64u << 20))
                continue;
            std::ifstream in(it->path(), std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (data.find(text) != std::string::npos) found.push_back(it->path().string());
        }
        return found;
    }
    int ValidCount() {
        ComPtr<IKjywrInfos> all;
        companies()->GetValidCompanies(all);
        return all ? all->GetCount() : -1;
    }
    void SetSBMM(const std::string& djxh, const std::string& sbmm) {
        app().simCall("SIMLOGIN", {{"action", "setSBMM"}, {"djxh", djxh}, {"sbmm", sbmm}});
    }
    static std::string Flag(IKjywrInfo* c) { return UserValue("showDynamicPic", std::to_string(c->GetKJYWRID())); }
    // Runs the action on the first visible window of that class once it shows (10 s at most).
    void WhenShown(const char* cls, std::function<void(QWidget*)> action) {
        auto timer = std::make_shared<QTimer>();
        auto tries = std::make_shared<int>(0);
        timer->setInterval(20);
        QObject::connect(timer.get(), &QTimer::timeout, [t = timer.get(), tries, cls, action] {
            if (QWidget* w = VisibleTopLevel(cls)) {
                t->stop();
                action(w);
            } else if (++*tries > 500) {
                t->stop();
            }
        });
        timer->start();
        timers_.push_back(timer);
    }
    // As a user does it: into the edit, type, out again.
    static void Type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &in);
        edit->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }
    std::vector<std::shared_ptr<QTimer>> timers_;
};

// With one registered company the page selects it at once; the login sends the password to the
// servers and hands the company back; validation stops before any request.
TEST_F(L3Test, L3DeclarePageOneCompanyIsSelectedAndLogsIn) {
    L3Host host;
    TDeclarePage* page = NewDeclarePage(&host, &host.window);
    host.window.show();
    // Without any company there is nothing to log into.
    ASSERT_EQ(ValidCount(), 0);
    EnterDeclarePage(page);
    EXPECT_EQ(page->ChosenCompany(), nullptr);
    EXPECT_EQ(page->edtSBMMKJYWRBM->text(), QString::fromUtf8(kKJYWRBMPlaceholder));
    page->btnSBMMClick();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"请选择待登录单位。"});
    ui().clear();

    auto company = registeCompany(kL3TestNsrsbh);
    ASSERT_TRUE(company) << CompanyManagerError();
    ASSERT_EQ(ValidCount(), 1);
    SetSBMM(kL3TestDjxh, "Good1234x");
    EnterDeclarePage(page);
    ASSERT_TRUE(page->ChosenCompany());
    EXPECT_EQ(page->ChosenCompany()->GetKJYWRID(), company->GetKJYWRID());
    EXPECT_EQ(host.chosen, page->ChosenCompany());
    EXPECT_EQ(page->edtSBMMKJYWRBM->text().toStdString(), kL3TestNsrsbh);
    EXPECT_FALSE(page->CaptchaRowVisible());
    EXPECT_EQ(companies()->GetIdentifyMethod(), TIdentifyMethod::imDeclare);

    const int before = app().postCount("NL006");
    page->btnSBMMClick();  // the placeholder is no password
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"请输入申报密码。"});
    EXPECT_EQ(page->frmSBMM->ImageIndex(), 2);
    EXPECT_EQ(app().postCount("NL006"), before);

    // A password past its field is refused naming the field and kept whole: never sent cut.
    const QString tooLong = QStringLiteral("Good1234x").repeated(3);
    Type(page->edtSBMM, tooLong);
    ui().clear();
    page->btnSBMMClick();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"【申报密码】：内容过长：最多20个字符，已填写27个。"});
    EXPECT_EQ(page->edtSBMM->text(), tooLong);
    EXPECT_EQ(app().postCount("NL006"), before);

    Type(page->edtSBMM, "  Good1234x ");
    page->btnSBMMClick();
    EXPECT_EQ(app().postCount("NL006"), before + 1);
    EXPECT_EQ(app().lastRequest()["code"], "NL006");
    EXPECT_EQ(host.accepted, 1);
    ASSERT_TRUE(host.chosen);
    EXPECT_EQ(host.chosen->GetKJYWRID(), company->GetKJYWRID());
    EXPECT_EQ(UserValue(kL3TestNsrsbh, "cryptType"), "0006");
    EXPECT_EQ(Flag(company.get()), "0");
    // The password does not stay in the edit.
    EXPECT_EQ(page->edtSBMM->text(), QString::fromUtf8(kSBMMPlaceholder));

}

// A failed try turns the captcha on for that company only; the other still logs in without one;
// with the captcha on, the typed code and a loaded picture are required.
TEST_F(L3Test, L3DeclarePageFailedTryTurnsCaptchaOnForThatCompanyOnly) {
    auto a = registeCompany(kL3TestNsrsbh);
    auto b = registeCompany(kL3MoreNsrsbh);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(ValidCount(), 2);
    SetSBMM(kL3TestDjxh, "Good1234x");
    SetSBMM(kL3MoreDjxh, "More1234");
    L3Host host;
    TDeclarePage* page = NewDeclarePage(&host, &host.window);
    host.window.show();
    EnterDeclarePage(page);
    EXPECT_EQ(page->ChosenCompany(), nullptr);  // two companies: the user picks

    page->qwtSBMMKJYWRCompleteSelect(a.get());
    Type(page->edtSBMM, "Wrong999x");
    page->btnSBMMClick();
    EXPECT_EQ(host.accepted, 0);
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_NE(ui().messages()[0].find("申报密码错误"), std::string::npos);
    EXPECT_EQ(Flag(a.get()), "1");
    EXPECT_NE(Flag(b.get()), "1");
    EXPECT_TRUE(page->CaptchaRowVisible());
    EXPECT_TRUE(WaitFor([&] { return host.captchaObtained; }));

    page->qwtSBMMKJYWRCompleteSelect(b.get());
    EXPECT_FALSE(page->CaptchaRowVisible());
    Type(page->edtSBMM, "More1234");
    page->btnSBMMClick();
    EXPECT_EQ(host.accepted, 1);
    EXPECT_EQ(host.chosen, b.get());

    ui().clear();
    page->qwtSBMMKJYWRCompleteSelect(a.get());
    EXPECT_TRUE(page->CaptchaRowVisible());
    ASSERT_TRUE(WaitFor([&] { return host.captchaObtained; }));
    Type(page->edtSBMM, "Good1234x");
    page->btnSBMMClick();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"请输入验证码。"});
    host.captchaObtained = false;
    Type(page->edtYZM, "abcd");
    page->btnSBMMClick();
    EXPECT_EQ(ui().messages().back(), "请获取验证码。");
    EXPECT_EQ(host.accepted, 1);

    page->RefreshCaptcha();
    ASSERT_TRUE(host.captchaObtained);
    std::string captchaId;
    identity()->GetCaptchaId(captchaId);
    const auto answer = app().simCall("SIMLOGIN", {{"action", "captchaText"}, {"captchaId", captchaId}});
    const std::string code = answer["data"]["text"].get<std::string>();
    Type(page->edtSBMM, "Good1234x");
    Type(page->edtYZM, QString::fromStdString(code));
    page->btnSBMMClick();
    EXPECT_EQ(host.accepted, 2);
    EXPECT_EQ(host.chosen, a.get());
    EXPECT_EQ(Flag(a.get()), "0");
    const auto sent = app().lastRequest().dump();
    EXPECT_NE(sent.find(code), std::string::npos);
}

// A temporary password turns the captcha off and offers the change; declining changes nothing,
// accepting opens the change dialog with the company as the current agent, put back after it.
TEST_F(L3Test, L3DeclarePageTemporaryPasswordOffersTheChange) {
    auto company = registeCompany(kL3TempNsrsbh);
    ASSERT_TRUE(company);
    SetDeclareCaptchaNeeded(company.get(), true);
    L3Host host;
    TDeclarePage* page = NewDeclarePage(&host, &host.window);
    host.window.show();
    EnterDeclarePage(page);
    EXPECT_TRUE(page->CaptchaRowVisible());
    ASSERT_TRUE(WaitFor([&] { return host.captchaObtained; }));
    page->RefreshCaptcha();  // a picture of this run of the stand-in
    std::string captchaId;
    identity()->GetCaptchaId(captchaId);
    const auto answer = app().simCall("SIMLOGIN", {{"action", "captchaText"}, {"captchaId", captchaId}});
    Type(page->edtSBMM, "Temp1234");
    Type(page->edtYZM, QString::fromStdString(answer["data"]["text"].get<std::string>()));
    ui().answer(1);  // the box closed without "确定"
    page->btnSBMMClick();
    EXPECT_EQ(host.accepted, 0);
    ASSERT_EQ(ui().ops(), std::vector<std::string>{"MessageDlg"}) << ui().messages()[0];
    EXPECT_EQ(ui().calls()[0].args[0], "提示");
    EXPECT_EQ(ui().calls()[0].args[2], ";确定;");
    EXPECT_FALSE(page->CaptchaRowVisible());
    EXPECT_EQ(Flag(company.get()), "0");
    Pump(50);
    EXPECT_EQ(VisibleTopLevel("Tfrm_ModifySBMM"), nullptr);

    std::string agentBm;
    app().agent()->GetKJYWRBM(agentBm);
    std::string seenBm;
    WhenShown("Tfrm_ModifySBMM", [&](QWidget* w) {
        ComPtr<IKjywrInfo> current;
        GetGlobalVars()->GetGlobalKjywrInfo(current);
        if (current) current->GetKJYWRBM(seenBm);
        static_cast<QDialog*>(w)->reject();
    });
    ui().clear();
    ui().answer(2);
    Type(page->edtSBMM, "Temp1234");
    page->btnSBMMClick();
    EXPECT_EQ(seenBm, kL3TempNsrsbh);
    ComPtr<IKjywrInfo> current;
    GetGlobalVars()->GetGlobalKjywrInfo(current);
    std::string nowBm;
    current->GetKJYWRBM(nowBm);
    EXPECT_EQ(nowBm, agentBm);
    EXPECT_EQ(host.accepted, 0);
}

TEST_F(L3Test, L3LoginAuthWithoutCompanyRefuses) {
    std::string authText = "old";
    EXPECT_FALSE(LoginAuth(nullptr, nullptr, authText));
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"参数异常，单位信息未指定。"});
    EXPECT_TRUE(authText.empty());
}

// The dialog shows the company, refuses a wrong password (captcha on for the next try) and closes
// with OK on the right one, handing back the parameter text.
TEST_F(L3Test, L3LoginAuthChecksTheCompanysPassword) {
    auto company = registeCompany(kL3TestNsrsbh);
    ASSERT_TRUE(company);
    SetSBMM(kL3TestDjxh, "Good1234x");
    std::string shownName, shownCode;
    bool captchaAfterFailure = false;
    WhenShown("TfrmLoginAuth", [&](QWidget* w) {
        auto* dlg = static_cast<TfrmLoginAuth*>(w);
        shownName = dlg->edtsbmmKJYWRMC->text().toStdString();
        shownCode = dlg->edtSBMMKJYWRBM->text().toStdString();
        dlg->edtSBMM->setText("Wrong999x");
        dlg->btnConfirm->Click();
        captchaAfterFailure = dlg->CaptchaRowVisible();
        dlg->RefreshCaptcha();  // a picture of this run of the stand-in
        std::string id;
        identity()->GetCaptchaId(id);
        const auto answer = LoginEnv::get().app().simCall("SIMLOGIN", {{"action", "captchaText"}, {"captchaId", id}});
        dlg->edtSBMM->setText("Good1234x");
        dlg->edtYZM->setText(QString::fromStdString(answer["data"]["text"].get<std::string>()));
        dlg->btnConfirm->Click();
        if (dlg->isVisible()) dlg->reject();  // a failure, not a hang
    });
    std::string authText;
    EXPECT_TRUE(LoginAuth(nullptr, company.get(), authText));
    EXPECT_FALSE(shownName.empty());
    EXPECT_EQ(shownCode, kL3TestNsrsbh);
    EXPECT_TRUE(captchaAfterFailure);
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_NE(ui().messages()[0].find("申报密码错误"), std::string::npos);
    auto json = nlohmann::ordered_json::parse(authText);
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"sbmm", "captchaId", "capText"}));
    EXPECT_EQ(json["sbmm"], "Good1234x");
    EXPECT_EQ(Flag(company.get()), "0");
    EXPECT_EQ(UserValue(kL3TestNsrsbh, "cryptType"), "0006");
    EXPECT_EQ(VisibleTopLevel("virKeyboardForm"), nullptr);
}

// A temporary password in the check dialog: the captcha goes off and the change is asked as a
// yes/no question; no closes nothing and changes nothing.
TEST_F(L3Test, L3LoginAuthTemporaryPasswordAsksForTheChange) {
    auto company = registeCompany(kL3TempNsrsbh);
    ASSERT_TRUE(company);
    SetDeclareCaptchaNeeded(company.get(), true);
    bool rowBefore = false, rowAfter = true, stillOpen = false;
    WhenShown("TfrmLoginAuth", [&](QWidget* w) {
        auto* dlg = static_cast<TfrmLoginAuth*>(w);
        rowBefore = dlg->CaptchaRowVisible();
        dlg->edtSBMM->setText("Temp1234");
        dlg->edtYZM->setText("abcd");
        dlg->btnConfirm->Click();
        rowAfter = dlg->CaptchaRowVisible();
        stillOpen = dlg->isVisible();
        dlg->btnCancelClick();
    });
    ui().answer(false);
    std::string authText;
    EXPECT_FALSE(LoginAuth(nullptr, company.get(), authText));
    EXPECT_TRUE(rowBefore);
    EXPECT_FALSE(rowAfter);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(ui().ops(), std::vector<std::string>{"Confirm"});
    EXPECT_EQ(ui().messages()[0], CompanyManagerError());
    EXPECT_EQ(Flag(company.get()), "0");
    EXPECT_EQ(VisibleTopLevel("Tfrm_ModifySBMM"), nullptr);
}

// The change dialog's checks, first failing step wins; none of them reaches the servers.
TEST_F(L3Test, L3ModifySBMMChecksBeforeAnyRequest) {
    struct Case {
        const char* oldText;
        const char* newText;
        const char* confirm;
        const char* message;
        const char* focused;
    } const cases[] = {
        {"", "Abcd1234", "Abcd1234", "请输入原申报密码", "edtYSBMM"},
        {"Old12345a", "", "Abcd1234", "8至20位，数字与字母的组合，且字母必须包含有大、小写", "edtXSBMM"},
        {"Old12345a", "Abcd1234", "", "8至20位，数字与字母的组合，且字母必须包含有大、小写", "edtConfirm"},
        // Differing only in case is a different password.
        {"Old12345a", "Abcd1234", "aBCD1234", "两次输入的新申报密码不一致。", "edtConfirm"},
        {"Old12345a", "Abcd1234", "Abcd1235", "两次输入的新申报密码不一致。", "edtConfirm"},
    };
    const int before = app().postCount("NL007");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ui().clear();
        Tfrm_ModifySBMM dlg;
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        if (*c.oldText) Type(dlg.edtYSBMM, c.oldText);
        if (*c.newText) Type(dlg.edtXSBMM, c.newText);
        if (*c.confirm) Type(dlg.edtConfirm, c.confirm);
        dlg.btnOKClick();
        EXPECT_EQ(ui().messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(dlg.focusWidget() ? dlg.focusWidget()->objectName().toStdString() : std::string(), c.focused);
        EXPECT_FALSE(dlg.result() == QDialog::Accepted);
    }
    // A password the rule refuses: the service's message.
    ui().clear();
    Tfrm_ModifySBMM dlg;
    dlg.show();
    Type(dlg.edtYSBMM, "Old12345a");
    Type(dlg.edtXSBMM, "abc");
    Type(dlg.edtConfirm, "abc");
    dlg.btnOKClick();
    std::string rule;
    GetSBMMManager()->CheckNewSBMM("abc", rule);
    EXPECT_EQ(ui().messages(), std::vector<std::string>{rule});
    EXPECT_EQ(app().postCount("NL007"), before);

    // The show box switches typed passwords to plain text, never the placeholders.
    Tfrm_ModifySBMM shown;
    shown.show();
    Type(shown.edtYSBMM, "Old12345a");
    EXPECT_TRUE(IsMasked(shown.edtYSBMM));
    shown.chkShow->setChecked(true);
    shown.chkShowClick();
    EXPECT_FALSE(IsMasked(shown.edtYSBMM));
    EXPECT_FALSE(IsMasked(shown.edtXSBMM));
}

// A successful change through ModifyDeclareCode: the servers hold the new password, the current
// agent is put back, the edits are emptied; a wrong old password shows the servers' reason.
TEST_F(L3Test, L3ModifySBMMChangesTheCompanysPassword) {
    auto company = registeCompany(kL3TestNsrsbh);
    ASSERT_TRUE(company);
    SetSBMM(kL3TestDjxh, "Old12345a");
    std::string agentBm;
    app().agent()->GetKJYWRBM(agentBm);

    std::string editsAfterFailure;
    WhenShown("Tfrm_ModifySBMM", [&](QWidget* w) {
        auto* dlg = static_cast<Tfrm_ModifySBMM*>(w);
        dlg->edtYSBMM->setText("NotIt123a");
        dlg->edtXSBMM->setText("New12345Ab");
        dlg->edtConfirm->setText("New12345Ab");
        dlg->btnOKClick();
        editsAfterFailure = (dlg->edtYSBMM->text() + dlg->edtXSBMM->text()).toStdString();
        dlg->edtYSBMM->setText("Old12345a");
        dlg->edtXSBMM->setText("New12345Ab");
        dlg->edtConfirm->setText("New12345Ab");
        dlg->btnOKClick();
        if (dlg->isVisible()) dlg->reject();  // a failure, not a hang
    });
    EXPECT_TRUE(ModifyDeclareCode(company.get(), nullptr));
    const auto msgs = ui().messages();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], "原申报密码错误。");
    EXPECT_EQ(msgs[1], "申报密码修改成功。");
    EXPECT_EQ(editsAfterFailure.find("NotIt123a"), std::string::npos);
    EXPECT_EQ(editsAfterFailure.find("New12345Ab"), std::string::npos);

    ComPtr<IKjywrInfo> current;
    GetGlobalVars()->GetGlobalKjywrInfo(current);
    std::string nowBm;
    current->GetKJYWRBM(nowBm);
    EXPECT_EQ(nowBm, agentBm);

    TIdentifyMethod method = TIdentifyMethod::imDeclare;
    EXPECT_EQ(companies()->AuthCheck(company.get(), method, R"({"sbmm":"New12345Ab","capText":"","captchaId":""})", nullptr), 0);
    EXPECT_NE(companies()->AuthCheck(company.get(), method, R"({"sbmm":"Old12345a","capText":"","captchaId":""})", nullptr), 0);

    EXPECT_FALSE(ModifyDeclareCode(nullptr, nullptr));
}

}  // namespace qwt::shell::login::test
