// The registration wizard against the real company manager and the tax-server stand-in: its four
// pages with their checks, and the callback the company manager shows.
#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QImage>
#include <QPainter>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/rtl/files.h"
#include "platform/host/anchoragehost.h"
#include "platform/win/ini.h"
#include "shell/login/companymgr.h"
#include "shell/login/loginparts.h"
#include "shell/login/loginviewer.h"
#include "shell/login/procedureflow.h"
#include "shell/login/registewizard.h"
#include "shell/login/regframes.h"
#include "shell/login/tests/login_support.h"
#include "shell/login/tests/loginfixture.h"

namespace qwt::shell::login::test {
namespace {

constexpr const char* kOneCompany = "91110000TEST00001X";

// Records what the wizard hands to the host's backup settings; everything else answers nothing.
class L4BackupHost : public host::AnchorageHost {
public:
    bool answer = true;
    std::vector<std::string> settings;
    bool setAutoDBSaveRestore(const std::string& params) override {
        settings.push_back(params);
        return answer;
    }
    bool moduleFormShow(std::intptr_t, void*, const std::string&) override { return false; }
    void infoMsgBox(const std::string&) override {}
    void splashStatus(const std::string&) override {}
    void stopSplashStatus() override {}
    void closeSplash() override { ++splashClosed; }
    bool switchCompanyContext(const std::string&, const std::string&) override { return false; }
    const host::SubAppRecord* subAppByModulePath(const std::string&) override { return nullptr; }
    const host::SubAppRecord* subAppByCode(const std::string&) override { return nullptr; }
    std::string currentSubAppCode() override { return {}; }
    std::intptr_t appHandle() override { return 0; }
    std::intptr_t mainFrameHandle() override { return 0; }
    std::string appPath() override { return {}; }
    std::string currentFuncCode() override { return {}; }
    void* userInfo() override { return nullptr; }
    void* companyInfo() override { return nullptr; }
    void* currentParentForm() override { return nullptr; }
    void* mainFrameForm() override { return nullptr; }
    void closeAllOtherForms() override {}
    void applySkin(void*) override {}
    host::Color toolBarColor() override { return 0; }
    host::Color backColor() override { return 0xFFFFFF; }
    host::Color fontColor() override { return 0; }
    std::int32_t fontSize() override { return 9; }
    std::int32_t fontCharSet() override { return 0; }
    std::string skinScheme() override { return {}; }
    std::string appVerTypeCode() override { return {}; }
    void popupBalloon(const std::string&, const std::string&, std::int32_t, std::int32_t) override {}
    void closeBalloon(void*) override {}
    int splashClosed = 0;
};

class L4Wizard : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        previousHost_ = AnchorageGetHost();
        AnchorageSetHost(&host_);
    }
    void TearDown() override {
        AnchorageSetHost(previousHost_);
        delete wizard_;
        LoginTest::TearDown();
    }

    // A wizard shown without its modal loop, on its first page.
    TFrmRegisteCompany* openWizard() {
        wizard_ = new TFrmRegisteCompany();
        wizard_->show();
        wizard_->activateWindow();
        Pump(20);
        return wizard_;
    }
    template <class Frame>
    Frame* page(int index) {
        return dynamic_cast<Frame*>(wizard_->Page(index));
    }
    void next() {
        ui().clear();
        QTest::mouseClick(wizard_->btnNext, Qt::LeftButton);
        Pump(10);
    }
    std::string lastMessage() const {
        const auto m = ui().messages();
        return m.empty() ? std::string() : m.back();
    }
    // Page 1 filled with a number the stand-in registers, then "next".
    void passPage1() {
        auto* p1 = page<TFrameBaseInfo_STD>(0);
        p1->edtNSRSBH->setText(kOneCompany);
        p1->edtQRNSRSBH->setText(kOneCompany);
        next();
        ASSERT_EQ(wizard_->PageIndex(), 1) << lastMessage();
    }

    L4BackupHost host_;
    host::AnchorageHost* previousHost_ = nullptr;
    TFrmRegisteCompany* wizard_ = nullptr;
};

TEST_F(L4Wizard, FirstPageChecksComeInOrderAndStayOnThePage) {
    auto* w = openWizard();
    EXPECT_GE(host_.splashClosed, 1) << "showing closes the host's splash";
    auto* p1 = page<TFrameBaseInfo_STD>(0);
    ASSERT_NE(p1, nullptr);
    EXPECT_TRUE(p1->rbNet->isChecked());
    EXPECT_FALSE(p1->edtKJYWRMC->isVisibleTo(p1)) << "network mode hides the name";

    struct Case {
        const char* number;
        const char* confirm;
        bool media;
        QString name;
        const char* message;
    };
    const Case cases[] = {
        {"  ", "", false, {}, "请输入纳税人识别号。"},
        {"9111-0000", "9111-0000", false, {}, "您输入的纳税人识别号格式不正确，只允许输入数字或字母。"},
        // 21 characters: the length message comes before the comparison with the confirmation.
        {"911100001234567890ABC", "different", false, {}, "您输入的纳税人识别号长度不能大于20位。"},
        {kOneCompany, "91110000TEST00001Y", false, {}, "您两次输入的纳税人识别号不一致，请重新输入。"},
        {kOneCompany, kOneCompany, true, {}, "请输入纳税人名称。"},
        {kOneCompany, kOneCompany, true, QString(201, QChar(u'名')), "您输入的纳税人名称已大于200位。"},
        {"91110000NONE00009X", "91110000NONE00009X", false, {},
         "未查询到纳税人识别号【91110000NONE00009X】的登记信息，请确认后重新输入。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        p1->edtNSRSBH->setText(c.number);
        p1->edtQRNSRSBH->setText(c.confirm);
        (c.media ? p1->rbMedia : p1->rbNet)->setChecked(true);
        p1->edtKJYWRMC->setText(c.name);
        next();
        EXPECT_EQ(lastMessage(), c.message);
        EXPECT_EQ(w->PageIndex(), 0);
        EXPECT_FALSE(w->RegisteredCompany());
    }
    p1->rbMedia->setChecked(true);
    EXPECT_TRUE(p1->edtKJYWRMC->isVisibleTo(p1)) << "media mode shows the name";
    EXPECT_FALSE(p1->rbNet->isChecked());
}

// Shown while the database still opens: "next" waits, busy, with nothing sent or shown, and runs
// once the company manager asks for the wizard.
TEST_F(L4Wizard, NextAskedWhileTheDatabaseOpensWaitsThenRegisters) {
    wizard_ = new TFrmRegisteCompany();
    wizard_->ShowWhileStarting();
    // The start goes on loading before any event loop runs: the wizard is on the screen already.
    ASSERT_TRUE(wizard_->windowHandle());
    EXPECT_TRUE(wizard_->windowHandle()->isExposed()) << "exposed before the start goes on";
    ASSERT_TRUE(WaitFor([&] { return wizard_->isVisible(); }));
    EXPECT_TRUE(wizard_->isModal());
    auto* p1 = page<TFrameBaseInfo_STD>(0);
    p1->edtNSRSBH->setText(kOneCompany);
    p1->edtQRNSRSBH->setText(kOneCompany);
    const int registrations = app().postCount("NL001");
    next();
    EXPECT_EQ(wizard_->PageIndex(), 0);
    EXPECT_FALSE(wizard_->btnNext->isEnabled()) << "busy while it waits";
    EXPECT_EQ(app().postCount("NL001"), registrations) << "nothing reached the servers";
    EXPECT_TRUE(ui().messages().empty());

    wizard_->StartFinished();
    ASSERT_TRUE(WaitFor([&] { return wizard_->PageIndex() == 1; })) << lastMessage();
    EXPECT_EQ(app().postCount("NL001"), registrations + 1);
    EXPECT_TRUE(wizard_->btnNext->isEnabled());
    EXPECT_FALSE(wizard_->WaitingForStart());
}

// The start cannot go on (the open failed, the user was told): the wizard shown early closes and
// the step asked for meanwhile never runs, so nothing is registered.
TEST_F(L4Wizard, AnEarlyWizardDroppedRunsNoStepAskedForMeanwhile) {
    ShowRegistrationEarly();
    QPointer<TFrmRegisteCompany> w = qobject_cast<TFrmRegisteCompany*>(VisibleTopLevel("TFrmRegisteCompany"));
    ASSERT_TRUE(w);
    auto* p1 = dynamic_cast<TFrameBaseInfo_STD*>(w->Page(0));
    ASSERT_NE(p1, nullptr);
    p1->edtNSRSBH->setText(kOneCompany);
    p1->edtQRNSRSBH->setText(kOneCompany);
    const int registrations = app().postCount("NL001");
    QTest::mouseClick(w->btnNext, Qt::LeftButton);
    DropEarlyRegistration();
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); })) << "the wizard is gone";
    Pump(50);
    EXPECT_EQ(app().postCount("NL001"), registrations);
    EXPECT_TRUE(ui().messages().empty());
}

// Closed by the user while the database opened: the company manager's call answers "cancelled"
// at once, without showing the wizard again.
TEST_F(L4Wizard, AnEarlyWizardTheUserClosedAnswersCancelled) {
    ShowRegistrationEarly();
    auto* w = qobject_cast<TFrmRegisteCompany*>(VisibleTopLevel("TFrmRegisteCompany"));
    ASSERT_TRUE(w);
    w->reject();
    // Should the wizard show again, the driver closes it, and the answer says so.
    bool shownAgain = false;
    QTimer driver;
    driver.setInterval(20);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto* again = qobject_cast<TFrmRegisteCompany*>(VisibleTopLevel("TFrmRegisteCompany"))) {
            shownAgain = true;
            again->reject();
        }
    });
    driver.start();
    ComPtr<IKjywrInfo> company;
    EXPECT_EQ(CreateRegisteView()->ShowRegiste(nullptr, company), 3);
    driver.stop();
    EXPECT_FALSE(shownAgain);
    EXPECT_FALSE(company);
}

TEST_F(L4Wizard, ConfirmationEditEmptiesTheClipboard) {
    openWizard();
    auto* p1 = page<TFrameBaseInfo_STD>(0);
    QClipboard* clip = QApplication::clipboard();
    for (int way = 0; way < 2; ++way) {
        clip->setText(kOneCompany);
        ASSERT_EQ(clip->text(), kOneCompany);
        if (way == 0)
            QTest::mouseClick(p1->edtQRNSRSBH, Qt::LeftButton);
        else
            QTest::keyClick(p1->edtQRNSRSBH, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(clip->text().isEmpty()) << "way " << way;
        EXPECT_TRUE(p1->edtQRNSRSBH->text().isEmpty()) << "nothing was pasted";
    }
}

TEST_F(L4Wizard, RegistersTheCompanyAndWalksThroughAllPages) {
    auto* w = openWizard();
    passPage1();
    ComPtr<IKjywrInfo> company = w->RegisteredCompany();
    ASSERT_TRUE(company);
    std::string bm;
    company->GetKJYWRBM(bm);
    EXPECT_EQ(bm, kOneCompany);
    ComPtr<IKjywrInfo> current = GetGlobalKjywrInfo();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->GetKJYWRID(), company->GetKJYWRID()) << "the company was logged in";
    EXPECT_FALSE(w->lbl_NetConfig->isVisibleTo(w));
    EXPECT_FALSE(w->img_Close->isVisibleTo(w));
    EXPECT_EQ(w->CurrentPage(), w->Page(1));

    // Page 2 shows the dictionary's figures.
    auto* p2 = page<TframeTaxInfo>(1);
    EXPECT_FALSE(p2->pnlBM->isVisibleTo(p2));
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\d$").match(p2->lblNPJGZ->text()).hasMatch()) << p2->lblNPJGZ->text().toStdString();
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\d$").match(p2->lblYPJGZ->text()).hasMatch());
    EXPECT_NE(p2->lblYXQZ->text(), "99999999");
    next();
    ASSERT_EQ(w->PageIndex(), 2);

    // Page 3: the tax handler.
    auto* p3 = page<TframeTaxorCollect>(2);
    next();
    EXPECT_EQ(lastMessage(), "请输入姓名。");
    p3->edt_XM->setText("李四");
    next();
    EXPECT_EQ(lastMessage(), "请输入手机号码。");
    p3->edt_SJ->setText("1381234567");
    next();
    EXPECT_EQ(lastMessage(), "请填写办税人员正确的11位手机号码（只能填写数字）。");
    EXPECT_EQ(w->PageIndex(), 2);
    QTest::keyClicks(p3->edt_SJ, "8a-");
    EXPECT_EQ(p3->edt_SJ->text(), "13812345678") << "only digits get in";
    p3->edt_LXDZ->setText(" 北京市东城区测试路2号 ");
    next();
    ASSERT_EQ(w->PageIndex(), 3) << lastMessage();
    std::string sj;
    operatorRecord()->GetSJ(sj);
    EXPECT_EQ(sj, "13812345678");
    std::string portal;
    GetPlatformManager()->GetPortalPath(portal);
    const std::string handlers = portal + "UserData/TaxHandlers.ini";
    const std::string section = "Company." + std::to_string(company->GetKJYWRID());
    EXPECT_EQ(win::ReadIniString(handlers, section, "SJ", ""), "13812345678");
    EXPECT_EQ(win::ReadIniString(handlers, section, "XM", ""), "李四");
    EXPECT_EQ(win::ReadIniString(handlers, section, "LXDZ", ""), "北京市东城区测试路2号");
    EXPECT_EQ(win::ReadIniString(handlers, section, "Role", ""), "admin");
    EXPECT_EQ(win::ReadIniString(handlers, section, "Params", ""), "SyncType=2");
    EXPECT_EQ(std::filesystem::status(handlers).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Page 4: the backup count, then the settings handed to the host.
    auto* p4 = page<TframeDBBackup>(3);
    EXPECT_TRUE(p4->edt_Path->text().startsWith(QString::fromStdString(portal)));
    EXPECT_TRUE(p4->edt_Path->text().endsWith("Tovrelkst/dataBackup"));
    for (const char* count : {"0", "abc", ""}) {
        p4->edtNum->setText(count);
        next();
        EXPECT_EQ(lastMessage(), "备份的数据需要大于0份，请修改") << count;
    }
    p4->edtNum->setText("101");
    next();
    EXPECT_EQ(lastMessage(), "备份的数据不能大于100份，请修改");
    EXPECT_TRUE(host_.settings.empty());
    EXPECT_EQ(w->PageIndex(), 3);

    p4->edtNum->setText("5");
    p4->chkBackupTip->setChecked(true);
    host_.answer = false;
    SetUserValue("SysConfig", "DBBackupTip", "0");
    next();
    EXPECT_TRUE(w->isVisible()) << "a refused setting keeps the page";
    EXPECT_EQ(UserValue("SysConfig", "DBBackupTip"), "0");
    host_.answer = true;
    next();
    ASSERT_EQ(host_.settings.size(), 2u);
    EXPECT_EQ(host_.settings.back(), "Enable=1;HintWhenBak=1;BackupPath=" + p4->edt_Path->text().toStdString() +
                                         ";AutoDelete=1;SaveLastCnt=5");
    EXPECT_EQ(UserValue("SysConfig", "DBBackupTip"), "1");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

// A first start: no company registered and nobody has chosen a login method. The company manager
// shows the wizard, which registers the stand-in's company with the servers, and then the login
// window, where the test account goes in. A manager told to go offline before any company exists
// (nothing to enter offline) registers online all the same.
// Each start is its own case: one whole registration and login takes seconds.
class L4FreshStart : public L4Wizard, public ::testing::WithParamInterface<bool> {};

TEST_P(L4FreshStart, RegistersThroughTheWizardAndReachesTheLogin) {
    auto cm = companies();
    ASSERT_TRUE(cm);
    const bool offlineFirst = GetParam();
    {
        ASSERT_TRUE(removeAllCompanies()) << CompanyManagerErrorText(cm.get());
        app().restoreIdentifyMethod();
        if (offlineFirst) cm->SetIdentifyMethod(TIdentifyMethod::imOffline);
        SetUserValue("SysConfig", "ShowStaticDynamic", "0");
        RegisterLoginViews(cm.get());
        const int registrations = app().postCount("NL001");

        // Works each window as a person would, once per page.
        int pageDone = -1;
        bool loginShown = false;
        std::string preselected;
        QTimer driver;
        driver.setInterval(30);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (auto* w = qobject_cast<TFrmRegisteCompany*>(VisibleTopLevel("TFrmRegisteCompany"))) {
                if (w->PageIndex() <= pageDone) return;
                pageDone = w->PageIndex();
                if (pageDone == 0) {
                    auto* p1 = dynamic_cast<TFrameBaseInfo_STD*>(w->Page(0));
                    p1->edtNSRSBH->setText(kOneCompany);
                    p1->edtQRNSRSBH->setText(kOneCompany);
                } else if (pageDone == 2) {
                    auto* p3 = dynamic_cast<TframeTaxorCollect*>(w->Page(2));
                    p3->edt_XM->setText("王五");
                    p3->edt_SJ->setText("13800000009");
                }
                QTimer::singleShot(0, w, [w] { w->btnNextClick(); });
                return;
            }
            auto* login = qobject_cast<Tfrm_LoginViewer*>(VisibleTopLevel("Tfrm_LoginViewer"));
            if (!login || loginShown) return;
            loginShown = true;
            preselected = KjywrText(login->PreselectedCompany(), &IKjywrInfo::GetKJYWRBM);
            L1SubmitTestAccount(login);
        });
        driver.start();
        const bool loggedIn = cm->SystemLogin(nullptr);
        driver.stop();
        const std::string error = CompanyManagerErrorText(cm.get());
        for (const auto& m : ui().messages()) EXPECT_EQ(m.find("离线登录模式"), std::string::npos) << m;
        EXPECT_EQ(app().postCount("NL001"), registrations + 1) << "the number reached the servers once";
        EXPECT_EQ(pageDone, 3) << "every page of the wizard was passed";
        EXPECT_TRUE(loginShown) << "the login follows the wizard";
        EXPECT_EQ(preselected, kOneCompany) << "and offers the company just registered";
        ASSERT_TRUE(loggedIn) << error;
        EXPECT_EQ(cm->GetIdentifyMethod(), TIdentifyMethod::imAccount);
        EXPECT_EQ(KjywrText(GetGlobalKjywrInfo().get(), &IKjywrInfo::GetKJYWRBM), kOneCompany);
        ui().clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, L4FreshStart, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OfflineChosenBefore" : "TheStartMethod";
                         });

TEST_F(L4Wizard, BackupPageAsksBeforeGoingOnWithoutBackup) {
    auto* p4 = new TframeDBBackup();
    p4->InitFrame();
    p4->chkAutoBackup->setChecked(false);
    EXPECT_FALSE(p4->edtNum->isEnabled());
    EXPECT_FALSE(p4->btnLeft->isEnabled());
    ui().answer(false);
    EXPECT_FALSE(p4->SaveInfo());
    EXPECT_TRUE(host_.settings.empty());
    ui().answer(true);
    EXPECT_TRUE(p4->SaveInfo());
    ASSERT_EQ(host_.settings.size(), 1u);
    EXPECT_EQ(host_.settings[0].rfind("Enable=0;HintWhenBak=0;BackupPath=", 0), 0u) << host_.settings[0];

    // A chosen folder gets its separator; one with ";" would break the settings text.
    ui().answerFile("/data/备份");
    p4->btnLeftClick();
    EXPECT_EQ(p4->edt_Path->text(), "/data/备份/");
    ui().answerFile("/data/a;Enable=0");
    p4->btnLeftClick();
    EXPECT_EQ(p4->edt_Path->text(), "/data/备份/");
    delete p4;
}

TEST(L4ProcedureFlow, MarksStepsDoneCurrentAndToCome) {
    LoginEnv::get();  // the application object the fonts need
    auto flow = makeCom<TProcedureFlow>(4, TFrmRegisteCompany::PageTitles());
    EXPECT_EQ(flow->StepCount(), 4);
    EXPECT_EQ(flow->Titles().size(), 4);
    QImage picture(700, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        flow->LocateFlow(&painter, 2, picture.size());
    }
    // Markers sit at the margin and then every (width - 2 margins) / 3 pixels; probe beside the digit.
    const TFlowMetrics m = flow->Metrics();
    const TFlowColors c = flow->Colors();
    const int y = flow->Origin().y() + m.marker / 2;
    const int pitch = (picture.width() - 2 * m.margin) / 3;
    auto at = [&](int step) { return QColor(picture.pixel(m.margin + (step - 1) * pitch - m.marker / 3, y)); };
    EXPECT_EQ(at(1), c.done);
    EXPECT_EQ(at(2), c.current);
    EXPECT_EQ(at(3), c.todo);
    EXPECT_EQ(at(4), c.todo);
}

// The first and the last title, centred under markers near the sides, must not run off the
// picture nor touch its edge: no title ink in the ten columns next to either edge.
TEST(L4ProcedureFlow, TitlesStayInsideThePicture) {
    LoginEnv::get();
    auto flow = makeCom<TProcedureFlow>(4, TFrmRegisteCompany::PageTitles());
    for (const int width : {760, 560}) {
        SCOPED_TRACE(width);
        QImage picture(width, 100, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            flow->LocateFlow(&painter, 1, picture.size());
        }
        for (int y = 0; y < picture.height(); ++y)
            for (int edge = 0; edge < 10; ++edge)
                for (const int x : {edge, width - 1 - edge})
                    ASSERT_EQ(QColor(picture.pixel(x, y)), QColor(Qt::white)) << "at " << x << "," << y;
    }
}

TEST_F(L4Wizard, CompanyManagerCallbackAnswersThreeWhenTheAgentLeaves) {
    auto view = CreateRegisteView();
    ASSERT_TRUE(view);
    bool asked = false;
    QTimer::singleShot(0, qApp, [&] {
        QWidget* w = VisibleTopLevel("TFrmRegisteCompany");
        if (!w) return;
        auto* wizard = static_cast<TFrmRegisteCompany*>(w);
        ui().answer(false);
        wizard->img_CloseClick();  // "no": stays
        asked = wizard->isVisible();
        ui().answer(true);
        wizard->img_CloseClick();
    });
    ComPtr<IKjywrInfo> company;
    EXPECT_EQ(view->ShowRegiste(nullptr, company), 3);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(company);
    const auto m = ui().messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], "软件设置还未完成，是否确认要退出系统？");
}

}  // namespace
}  // namespace qwt::shell::login::test

namespace qwt::shell::login::test {

// The welcome after the login holds the thread for its count: the start's splash, which stays on
// top of every window, goes first, or the clerk would look at the splash with nothing happening.
TEST_F(L4Wizard, TheWelcomeAfterTheLoginTakesTheSplashDown) {
    QWT_REQUIRE_LOGINENV();
    auto welcome = CreateWelcomeView();
    ASSERT_TRUE(welcome);
    host_.splashClosed = 0;
    welcome->ShowModal();
    EXPECT_GE(host_.splashClosed, 1) << "the welcome showed under the splash";
}

}  // namespace qwt::shell::login::test
