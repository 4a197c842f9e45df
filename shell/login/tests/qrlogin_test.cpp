// QR login end to end against the tax-server stand-in: the page in a small window host, the
// poller on its own thread, the code read back from the picture as a phone would. The poller's
// clock is stopped and moved on by the cases, so its seconds pass without waiting.
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "kernel/getters.h"
#include "shell/login/loginparts.h"
#include "shell/login/qrcodelogin.h"
#include "shell/login/qrcodepage.h"
#include "shell/login/tests/qrdecode.h"
#include "shell/login/tests/loginfixture.h"
#include "viewfw/imagebuttons/imagebuttons.h"

namespace qwt::shell::login::test {
namespace {

// The login window as the QR page sees it.
class L2Host final : public ILoginWindowHost {
public:
    QWidget* Window() override { return &window; }
    TIdentifyMethod IdentifyMethod() override { return method; }
    IKjywrInfo* PreselectedCompany() override { return nullptr; }
    void SetChosenCompany(IKjywrInfo*) override {}
    void AcceptLogin() override { ++accepted; }
    void SwitchToAccount() override { ++toAccount; }
    void SwitchToOffline() override { ++toOffline; }
    bool CaptchaObtained() override { return false; }
    void SetCaptchaObtained(bool) override {}

    QWidget window;
    TIdentifyMethod method = TIdentifyMethod::imQRCode;
    int accepted = 0, toAccount = 0, toOffline = 0;
};

// Records the QR messages a poller delivers.
class L2Receiver : public QWidget {
public:
    std::vector<std::pair<unsigned, int>> got;
    std::string picture;

protected:
    bool event(QEvent* e) override {
        if (e->type() != win::WinMessageEvent::kType) return QWidget::event(e);
        auto* m = static_cast<win::WinMessageEvent*>(e);
        got.emplace_back(m->message, static_cast<int>(m->wparam));
        if (m->message == qrmsg::WM_QRCODE_EVENT && m->wparam == qrmsg::PictureArrived && m->lparam)
            picture = *reinterpret_cast<const std::string*>(m->lparam);
        return true;
    }
};

class L2QRLogin : public LoginTest {
protected:
    void SetUp() override {
        QRClock::Freeze();
        LoginTest::SetUp();
        // Entering the QR page makes QR the way in; the services refuse requests while offline.
        if (auto cm = companies()) cm->SetIdentifyMethod(TIdentifyMethod::imQRCode);
        host_ = std::make_unique<L2Host>();
        host_->window.resize(442, 491);
        page_ = NewQRCodePage(host_.get(), &host_->window);
        host_->window.show();
    }
    void TearDown() override {
        host_.reset();  // the page and its poller go with the window
        LoginTest::TearDown();
        QRClock::Thaw();
    }
    // Waits for pred while the poller's clock runs on a tenth of a second per look.
    bool WaitRunning(const std::function<bool()>& pred) {
        return WaitFor(
            [&] {
                QRClock::Advance(std::chrono::milliseconds(100));
                return pred();
            },
            30000);
    }
    // Runs the poller's clock on by ms while the events are handled.
    void RunClock(int ms) {
        const auto until = QRClock::now() + std::chrono::milliseconds(ms);
        WaitRunning([&] { return QRClock::now() >= until; });
    }
    kit::TPNGImageState* picture() const { return page_->imgQRCode; }
    // Waits for a shown code and reads it back from the picture.
    std::string waitForCode() {
        if (!WaitFor([&] { return picture()->StateIndex() == 1 && !picture()->PngState1().isNull(); }, 30000))
            return {};
        return L2DecodeQR(picture()->PngState1());
    }
    bool simulate(const std::string& action, const std::string& uuid) {
        auto answer = app().simCall("SIMLOGIN", {{"action", action}, {"uuid", uuid}});
        return answer.is_object();
    }
    bool shown(const std::string& text) const {
        const auto m = ui().messages();
        return std::find(m.begin(), m.end(), text) != m.end();
    }

    std::unique_ptr<L2Host> host_;
    TQRCodePage* page_ = nullptr;
};

TEST_F(L2QRLogin, ScannedAndConfirmedCodeLogsInAfterTheQuietSeconds) {
    QWT_REQUIRE_LOGINENV();
    const int fetches = app().postCount("NL003");
    const int queries = app().postCount("NL004");
    EnterQRCodeLogin(page_);
    const std::string code = waitForCode();
    ASSERT_FALSE(code.empty()) << "the shown picture holds no readable code";
    // Our own writer draws the same text so that it reads back too.
    WriteQRBitmap(code, tempFolder_ + "login.bmp", 2, 16777215, 0, false, 0, false, false, 3);
    EXPECT_EQ(L2DecodeQRFile(tempFolder_ + "login.bmp"), code);
    EXPECT_EQ(app().postCount("NL003"), fetches + 1);
    EXPECT_EQ(picture()->size(), QSize(160, 160));
    // The controls are usable again once the fetch is over.
    EXPECT_TRUE(page_->lblDownloadApp->isEnabled());
    EXPECT_TRUE(picture()->isEnabled());

    // No state query while the code is fresh.
    RunClock(2800);
    EXPECT_EQ(app().postCount("NL004"), queries);

    ASSERT_TRUE(simulate("confirmQR", code));
    ASSERT_TRUE(WaitRunning([&] { return host_->accepted == 1; }));
    EXPECT_GT(app().postCount("NL004"), queries);
    EXPECT_EQ(companies()->GetIdentifyMethod(), TIdentifyMethod::imQRCode);
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(L2QRLogin, CancelOnThePhoneIsToldOnlyWhileTheQRPageIsTheWayIn) {
    QWT_REQUIRE_LOGINENV();
    const int fetches = app().postCount("NL003");
    EnterQRCodeLogin(page_);
    std::string code = waitForCode();
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(simulate("cancelQR", code));
    ASSERT_TRUE(WaitRunning([&] { return picture()->StateIndex() == 2; }));
    EXPECT_TRUE(shown("用户已取消扫码登录。"));

    // The refresh picture fetches a new code; a click on a shown code does nothing. The user clicks
    // once the picture takes clicks again (the poller's last step may still be under way).
    ui().clear();
    ASSERT_TRUE(WaitFor([&] { return picture()->isEnabled(); }, 30000));
    QTest::mouseClick(picture(), Qt::LeftButton, {}, QPoint(80, 80));
    const std::string second = waitForCode();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(second, code);
    EXPECT_EQ(app().postCount("NL003"), fetches + 2);
    QTest::mouseClick(picture(), Qt::LeftButton, {}, QPoint(80, 80));
    Pump(200);
    EXPECT_EQ(app().postCount("NL003"), fetches + 2);

    host_->method = TIdentifyMethod::imAccount;  // the user went on to another page meanwhile
    ASSERT_TRUE(simulate("cancelQR", second));
    ASSERT_TRUE(WaitRunning([&] { return picture()->StateIndex() == 2; }));
    Pump(100);
    EXPECT_FALSE(shown("用户已取消扫码登录。"));
    EXPECT_EQ(host_->accepted, 0);
}

TEST_F(L2QRLogin, LeavingAndComingBackResumesTheSameCode) {
    QWT_REQUIRE_LOGINENV();
    EnterQRCodeLogin(page_);
    const std::string code = waitForCode();
    ASSERT_FALSE(code.empty());
    const int fetches = app().postCount("NL003");
    const int queries = app().postCount("NL004");
    LeaveQRCodeLogin(page_);
    RunClock(4500);
    EXPECT_EQ(app().postCount("NL004"), queries) << "a paused poller sends no query";

    EnterQRCodeLogin(page_);
    ASSERT_TRUE(WaitRunning([&] { return app().postCount("NL004") > queries; }));
    EXPECT_EQ(app().postCount("NL003"), fetches) << "coming back fetched a second code";
    EXPECT_EQ(picture()->StateIndex(), 1);
    ASSERT_TRUE(simulate("confirmQR", code));
    EXPECT_TRUE(WaitRunning([&] { return host_->accepted == 1; }));
}

TEST_F(L2QRLogin, ExpiredCodeShowsTheRefreshPictureWithoutAMessage) {
    QWT_REQUIRE_LOGINENV();
    EnterQRCodeLogin(page_);
    const std::string code = waitForCode();
    ASSERT_FALSE(code.empty());
    ASSERT_TRUE(simulate("expireQR", code));
    ASSERT_TRUE(WaitRunning([&] { return picture()->StateIndex() == 2; }));
    Pump(100);
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_EQ(host_->accepted, 0);
}

TEST_F(L2QRLogin, FailedFetchShowsTheRefreshPictureAndItsClickStartsOver) {
    QWT_REQUIRE_LOGINENV();
    // While offline the services refuse every request, so the fetch fails.
    companies()->SetIdentifyMethod(TIdentifyMethod::imOffline);
    const int fetches = app().postCount("NL003");
    EnterQRCodeLogin(page_);
    ASSERT_TRUE(WaitFor([&] { return picture()->StateIndex() == 2; }, 10000));
    Pump(50);
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"获取二维码失败，请点击刷新进行重试。"});
    EXPECT_EQ(app().postCount("NL003"), fetches);
    EXPECT_TRUE(page_->lblDownloadApp->isEnabled());

    // Back online, the refresh picture's click starts over with a new code.
    ui().clear();
    companies()->SetIdentifyMethod(TIdentifyMethod::imQRCode);
    page_->imgQRCodeClick();
    EXPECT_FALSE(waitForCode().empty());
    EXPECT_EQ(app().postCount("NL003"), fetches + 1);
    EXPECT_TRUE(ui().messages().empty());
}

TEST_F(L2QRLogin, BusyMessagesDisableTheControlsAndTheLinksReachTheWindow) {
    QWT_REQUIRE_LOGINENV();
    const auto page = win::HandleOf(page_);
    win::SendWinMessage(page, qrmsg::WM_QRCODE_BUSY, 0, 0);
    for (QWidget* w : std::initializer_list<QWidget*>{page_->imgQRCodeSwitch, page_->lblDownloadApp,
                                                      page_->lblRegister, picture(), page_->lblQRCodeOffline})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    win::SendWinMessage(page, qrmsg::WM_QRCODE_BUSY, 1, 0);
    EXPECT_TRUE(page_->imgQRCodeSwitch->isEnabled());
    EXPECT_TRUE(picture()->isEnabled());

    // A picture that is no PNG is refused and leaves the refresh picture.
    const std::string junk = "not a picture";
    win::SendWinMessage(page, qrmsg::WM_QRCODE_EVENT, qrmsg::PictureArrived, reinterpret_cast<std::intptr_t>(&junk));
    EXPECT_EQ(picture()->StateIndex(), 2);

    page_->lblQRCodeOffline->click();
    EXPECT_EQ(host_->toOffline, 1);
    page_->imgAccountTip->click();
    EXPECT_EQ(host_->toAccount, 1);
    // The corner reacts in its upper-right triangle only.
    QTest::mouseClick(page_->imgQRCodeSwitch, Qt::LeftButton, {}, QPoint(5, 80));
    EXPECT_EQ(host_->toAccount, 1);
    QTest::mouseClick(page_->imgQRCodeSwitch, Qt::LeftButton, {}, QPoint(85, 5));
    EXPECT_EQ(host_->toAccount, 2);
}

TEST_F(L2QRLogin, PollerReportsTheEndOfTheLifetime) {
    QWT_REQUIRE_LOGINENV();
    L2Receiver receiver;
    ComPtr<IIdentityParam> param;
    identity()->NewQRCodeParam(param);
    const int queries = app().postCount("NL004");
    {
        TQRCodeQueryThread poller(param, 1, TQRCodeQueryThread::Clock::now(), win::HandleOf(&receiver), 0);
        poller.Start();
        ASSERT_TRUE(WaitRunning([&] { return poller.Terminated(); }));
        poller.WaitFor();
    }
    Pump(50);
    using E = std::pair<unsigned, int>;
    const std::vector<E> expected{{qrmsg::WM_QRCODE_BUSY, 0},
                                  {qrmsg::WM_QRCODE_BUSY, 1},
                                  {qrmsg::WM_QRCODE_EVENT, qrmsg::PictureArrived},
                                  {qrmsg::WM_QRCODE_EVENT, qrmsg::LifetimeOver}};
    EXPECT_EQ(receiver.got, expected);
    EXPECT_EQ(L2DecodeQR(QImage::fromData(QByteArray::fromStdString(receiver.picture), "PNG")),
              [&] { std::string k; param->GetKey(k); return k; }());
    EXPECT_GT(app().postCount("NL004"), queries);
}

TEST_F(L2QRLogin, PollerEndsPromptlyWhenItsWindowGoesAway) {
    QWT_REQUIRE_LOGINENV();
    ComPtr<IIdentityParam> param;
    identity()->NewQRCodeParam(param);
    auto receiver = std::make_unique<L2Receiver>();
    auto poller = std::make_unique<TQRCodeQueryThread>(param, 900, TQRCodeQueryThread::Clock::now(),
                                                       win::HandleOf(receiver.get()));
    poller->Start();
    ASSERT_TRUE(WaitFor([&] { return !receiver->picture.empty(); }, 10000));
    receiver.reset();
    QElapsedTimer t;
    t.start();
    poller.reset();  // stops and waits without the window
    EXPECT_LT(t.elapsed(), 3000);
}

}  // namespace
}  // namespace qwt::shell::login::test
