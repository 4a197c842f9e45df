/*
 * Exercises the host's main frame with fake view centres standing in for view libraries. A
 * function code goes to the centre registered for its prefix, which returns a widget handle; the
 * frame sends that widget an embed message, and the view sends one back with its close action when
 * it closes. Two globals let a test reach the latest view and its parameters, and free functions
 * such as GetCurFuncCode answer from the frame set with AnchorageSetHost. Tests that need a frame
 * not yet shown or registered make their own instead of using the fixture. Views freed with
 * deleteLater go when a test sends the deferred-delete events.
 */
#include <gtest/gtest.h>

#include "testing/main/order_main.h"

#include <QAction>
#include <QApplication>
#include <QStackedWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QImage>
#include <QLabel>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <future>
#include <memory>

#include "platform/host/anchorage.h"
#include "platform/host/anchoragehost.h"
#include "platform/host/mainframe.h"
#include "kernel/rtl/shellparams.h"
#include "platform/win/winmsg.h"

using namespace qwt::host;
namespace win = qwt::win;

namespace {

// A view as the view libraries make them: parentless, embedding itself on 33537 and telling its
// container 33539 with the close action when it closes.
class FakeView : public QWidget {
public:
    int embeds = 0;
    // Zero until the embed message arrives; afterwards it is where closeEvent reports to.
    win::WinHandle container = 0;
    // Sent to the container on close, and also decides whether closeEvent deletes the view: only
    // Free does.
    win::CloseAction action = win::CloseAction::Free;

protected:
    bool event(QEvent* e) override {
        // The type check has to come before the cast, since every event of the widget passes
        // through here. Messages other than the embed request fall through to QWidget::event.
        if (e->type() == win::WinMessageEvent::kType) {
            auto* m = static_cast<win::WinMessageEvent*>(e);
            if (m->message == win::msg::ViewEmbed) {
                ++embeds;
                // lparam carries the container's handle, and wparam the address of a ViewSize, or
                // zero to leave the geometry alone.
                container = m->lparam;
                QWidget* host = win::WidgetOfHandle(container);
                setParent(host);
                if (m->wparam) {
                    auto* size = reinterpret_cast<win::ViewSize*>(m->wparam);
                    setGeometry(0, 0, size->width, size->height);
                }
                // setParent hides a widget, so the view has to be shown again after it moves into
                // its container.
                show();
                m->handled = true;
                return true;
            }
        }
        return QWidget::event(e);
    }
    void closeEvent(QCloseEvent* e) override {
        // The container is told first, while the view is still whole. Deletion is then put off
        // with deleteLater, because the object is still inside its own event handler.
        win::SendWinMessage(container, win::msg::ViewClosed, static_cast<std::intptr_t>(action), 0);
        QWidget::closeEvent(e);
        if (action == win::CloseAction::Free) deleteLater();
    }
};

// Does not own the view, and is not reset when the view is deleted. Tests that look at a view
// after closing it hold a QPointer instead.
FakeView* g_lastView = nullptr;
std::string g_lastParams;

std::intptr_t FakeViewCenter(std::intptr_t, const char* funcCode, const char* params) {
    g_lastParams = params;
    // Codes arrive without their "M9300-" part: "M9300-06-01-00-00" matches here as "06-01-00-00".
    // The prefix "06-" alone is not enough, so "06-09-09-09" comes here too and is answered with
    // -1, the refusal.
    if (std::string(funcCode) != "06-01-00-00" && std::string(funcCode) != "06-02-01-00") return -1;
    // Created without a parent; it gets one when the frame's embed message reaches it.
    g_lastView = new FakeView;
    g_lastView->setObjectName(QString::fromUtf8(funcCode));
    return win::HandleOf(g_lastView);
}

// Target for RunOnHostThread, which takes a function's address in wparam and its argument in
// lparam: 21 gives 42.
std::intptr_t Twice(std::intptr_t v) { return v * 2; }

// Gives each test a visible 800 by 600 frame with the "06-" centre registered, and makes it the
// host that the free functions answer from.
struct Frame : testing::Test {
    MainFrame frame;
    Frame() {
        frame.registerViewCenter("06-", &FakeViewCenter);
        frame.resize(800, 600);
        frame.show();
        AnchorageSetHost(&frame);
    }
};

}  // namespace

// The host loads its view libraries after the login window; a function opened before that
// loads them first, once.
TEST(FrameViewLoading, TheFirstOpenedFunctionLoadsTheViewCentresOnce) {
    MainFrame frame;
    frame.resize(800, 600);
    frame.show();
    int loads = 0;
    // The centre is registered during the open that triggers the loader, so that same call has to
    // find it afterwards.
    frame.setViewCenterLoader([&] {
        ++loads;
        frame.registerViewCenter("06-", &FakeViewCenter);
    });
    ASSERT_NE(frame.openFunction("06-01-00-00", ""), -1);
    // No centre serves this code, yet the miss must not run the loader again: the count stays at
    // 1.
    EXPECT_EQ(frame.openFunction("09-01-00-00", ""), -1);
    EXPECT_EQ(loads, 1);
}

// The start's splash is made with the first status shown and only then; once closed (a first
// window came first, or the start is over) no status brings one up.
TEST(FrameSplash, MadeWithTheFirstStatusAndNeverAfterItWasClosed) {
    struct Case {
        const char* name;
        bool closedFirst;
        int made;
    };
    for (const Case c : {Case{"status first", false, 1}, Case{"closed first", true, 0}}) {
        SCOPED_TRACE(c.name);
        MainFrame frame;
        // The test owns the splash and the frame gets only a raw pointer, so the splash must stay
        // alive while the frame can still use it.
        std::unique_ptr<QSplashScreen> splash;
        int made = 0;
        frame.setSplashMaker([&] {
            ++made;
            splash = std::make_unique<QSplashScreen>(QPixmap(40, 20));
            splash->show();
            return splash.get();
        });
        if (c.closedFirst) frame.closeSplash();
        frame.splashStatus("正在初始化系统...");
        // A second status reuses the splash already made, so the count stays at 1 in the first
        // case.
        frame.splashStatus("正在初始化，请稍后...");
        EXPECT_EQ(made, c.made);
        frame.closeSplash();
        // In the "closed first" case no splash was ever made, hence the null check.
        if (splash) EXPECT_FALSE(splash->isVisible());
        frame.splashStatus("就绪");
        EXPECT_EQ(made, c.made) << "a closed splash stays closed";
    }
}

TEST_F(Frame, EmbedsAViewByFunctionCodeResizesAndClosesIt) {
    EXPECT_EQ(frame.openFunction("09-01-00-00", ""), -1);  // no library for that code
    EXPECT_EQ(frame.openFunction("06-09-09-09", ""), -1);  // the library does not know it

    std::intptr_t h = frame.openFunction("M9300-06-01-00-00", "A=1;");
    ASSERT_EQ(h, win::HandleOf(g_lastView));
    FakeView* view = g_lastView;
    EXPECT_EQ(view->embeds, 1);
    EXPECT_EQ(frame.currentView(), view);
    // The view sits in a page of the stack, not in the stack itself, so its size has to be carried
    // through that page.
    EXPECT_EQ(view->parentWidget(), frame.stack()->currentWidget());
    EXPECT_EQ(view->size(), frame.stack()->size());
    EXPECT_NE(g_lastParams.find("A=1;"), std::string::npos);
    std::string code;
    GetCurFuncCode(code);
    EXPECT_EQ(code, "06-01-00-00");

    frame.resize(1000, 720);
    // Lets pending layout and resize events run before the sizes are compared.
    QApplication::processEvents();
    EXPECT_EQ(view->size(), frame.stack()->size());

    QPointer<FakeView> guard(view);
    view->close();  // sends 33539 with caFree
    // The view leaves the frame's count as soon as it reports closing; the object itself lives
    // until the deferred deletes are sent.
    EXPECT_EQ(frame.viewCount(), 0);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    GetCurFuncCode(code);
    EXPECT_EQ(code, "");
}

TEST_F(Frame, HomeBringsTheFirstPageForward) {
    frame.showHome();  // nothing embedded yet: nothing happens
    frame.openFunction("06-01-00-00", "");
    FakeView* first = g_lastView;
    frame.openFunction("06-02-01-00", "");
    EXPECT_NE(frame.currentView(), first);
    QAction* home = frame.findChild<QAction*>("actHome");
    ASSERT_NE(home, nullptr);
    home->trigger();
    EXPECT_EQ(frame.currentView(), first);
    std::string code;
    GetCurFuncCode(code);
    EXPECT_EQ(code, "06-01-00-00");
    // Keeps the view that is current, which after the home action is the first one.
    CloseALLOtherForm(0);
    EXPECT_EQ(frame.viewCount(), 1);
}

// A function no view library serves is refused with a Chinese reason the caller shows.
TEST_F(Frame, AFunctionNoLibraryServesIsRefusedWithItsNameInChinese) {
    frame.setFunctionNames({{"08-", "专项附加扣除信息采集"}});
    std::string params = "A=1;";
    EXPECT_FALSE(frame.openForPlatform("M9300-08-00-00-00", params));
    // The reason comes back in the caller's own parameter string, and the function's name in it
    // was found by the "08-" prefix.
    EXPECT_EQ(qwt::shell::GetParamValue(params, "ExecuteMsg"),
              "“专项附加扣除信息采集”暂时无法打开，本客户端尚未提供该功能或其界面库未能加载。");
    // Cleared so that the reason from one call cannot satisfy the check on the next.
    params.clear();
    EXPECT_FALSE(frame.openForPlatform("13-01-00-00", params));  // no name either: its code
    // rfind with position 0 can match only at the start, so this tests for a leading text and
    // leaves the rest open.
    EXPECT_EQ(qwt::shell::GetParamValue(params, "ExecuteMsg").rfind("功能[13-01-00-00]暂时无法打开", 0), 0u);
    params.clear();
    EXPECT_TRUE(frame.openForPlatform("06-01-00-00", params));
    EXPECT_EQ(qwt::shell::GetParamValue(params, "ExecuteMsg"), "");
    CloseALLOtherForm(0);
}

// The status bar names the function in Chinese, never by its code.
TEST_F(Frame, TheStatusBarShowsTheFunctionsName) {
    frame.setFunctionNames({{"06-", "综合所得申报"}, {"06-02-", "综合所得申报表填写"}});
    // Returns the text of the first label visible within the frame, or an empty string if there is
    // none.
    auto shown = [this] {
        for (auto* label : frame.statusBar()->findChildren<QLabel*>())
            if (label->isVisibleTo(&frame)) return label->text();
        return QString();
    };
    frame.openFunction("M9300-06-01-00-00", "");  // the first page: the home page
    EXPECT_EQ(shown(), QStringLiteral("首页"));
    frame.openFunction("06-02-01-00", "");
    // "06-02-01-00" matches both "06-" and "06-02-", and the more specific name wins;
    // "06-09-00-00" below matches only the shorter one.
    EXPECT_EQ(shown(), QStringLiteral("综合所得申报表填写"));  // the longest prefix
    EXPECT_EQ(frame.functionName("M9300-06-09-00-00"), "综合所得申报");
    EXPECT_EQ(frame.functionName("09-01-00-00"), "");  // no name: nothing rather than the code
    frame.showHome();
    EXPECT_EQ(shown(), QStringLiteral("首页"));
    for (QChar c : shown()) EXPECT_FALSE(c.isDigit());
    CloseALLOtherForm(0);
}

// Zero means handled without a page, as opposed to -1 for a code the centre does not know. The
// frame must not treat it as a handle to embed.
std::intptr_t PagelessViewCenter(std::intptr_t, const char*, const char*) { return 0; }

TEST_F(Frame, AFunctionHandledWithoutAPageEmbedsNothingAndKeepsTheCurrentFunction) {
    frame.registerViewCenter("12-", &PagelessViewCenter);
    ASSERT_NE(frame.openFunction("06-01-00-00", ""), -1);
    EXPECT_EQ(frame.openFunction("M9300-12-01-04-00", "bt=x;"), 0);
    EXPECT_EQ(frame.viewCount(), 1);
    std::string code;
    GetCurFuncCode(code);
    EXPECT_EQ(code, "06-01-00-00");
    g_lastView->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(Frame, RefusedCloseKeepsTheViewAndOtherFormsClose) {
    frame.openFunction("06-01-00-00", "");
    FakeView* first = g_lastView;
    frame.openFunction("06-02-01-00", "");
    FakeView* second = g_lastView;
    EXPECT_EQ(frame.viewCount(), 2);

    second->action = win::CloseAction::None;
    // Sent by hand, without closing the widget, and with 0 where an ordinary close sends Free. The
    // frame must keep the view, so the count stays at 2.
    win::SendWinMessage(second->container, win::msg::ViewClosed, 0, 0);
    EXPECT_EQ(frame.viewCount(), 2);

    QPointer<FakeView> guard(first);
    CloseALLOtherForm(0);  // closes the first, keeps the current
    EXPECT_EQ(frame.viewCount(), 1);
    EXPECT_EQ(frame.currentView(), second);
    // Set back to Free so that the close below also deletes the view.
    second->action = win::CloseAction::Free;
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(Frame, MessagesReachTheFrame) {
    const win::WinHandle mf = GetMainFrameHandle();
    ASSERT_EQ(mf, win::HandleOf(&frame));
    EXPECT_EQ(win::FindWindowByClass("Tfrm_MainFrame"), mf);

    EXPECT_EQ(win::SendWinMessage(mf, win::msg::MultiCompanyQuery, 0, 0), 0);
    frame.setRefuseMultiCompany(true);
    // Refusal is told by the value 999; 0 is the ordinary answer.
    EXPECT_EQ(win::SendWinMessage(mf, win::msg::MultiCompanyQuery, 0, 0), 999);

    EXPECT_EQ(win::SendWinMessage(mf, win::msg::RunOnHostThread, reinterpret_cast<std::intptr_t>(&Twice), 21), 42);
    // From a worker thread the procedure still runs on the UI thread.
    auto fut = std::async(std::launch::async, [mf] {
        // The worker is held here until the UI thread has run the procedure, so the main thread
        // has to keep processing events while it waits; blocking on the future straight away would
        // leave both waiting. The unary plus turns the lambda into a plain function pointer, which
        // can be cast to an integer.
        return win::SendWinMessage(mf, win::msg::RunOnHostThread,
                              reinterpret_cast<std::intptr_t>(+[](std::intptr_t) -> std::intptr_t {
                                  return QThread::currentThread() == qApp->thread() ? 1 : 0;
                              }),
                              0);
    });
    while (fut.wait_for(std::chrono::seconds(0)) != std::future_status::ready) QApplication::processEvents();
    EXPECT_EQ(fut.get(), 1);

    win::SendCopyData(mf, 0, win::msg::CopyBeforeSettings, "");
    win::SendCopyData(mf, 0, win::msg::CopyWindowState, "max");
    win::SendWinMessage(mf, win::msg::F1Help, 0, 0);
    win::SendWinMessage(mf, win::msg::WM_NCACTIVATE, 1, 0);
    // Only the two copy-data messages are kept here, in the order sent. The plain messages go to
    // receivedMessages, whose last entry is the latest one.
    ASSERT_EQ(frame.copyData().size(), 2u);
    EXPECT_EQ(frame.copyData()[0].first, 1316);
    EXPECT_EQ(frame.copyData()[1].second, "max");
    EXPECT_TRUE(frame.isMaximized());
    auto seen = frame.receivedMessages();
    EXPECT_EQ(seen.back(), win::msg::WM_NCACTIVATE);

    // A form freed elsewhere is reported by 1302; its page goes without touching the form.
    frame.openFunction("06-01-00-00", "");
    FakeView* v = g_lastView;
    QPointer<FakeView> alive(v);
    // The text is the function code, a bar, then the form's address in decimal.
    win::SendCopyData(mf, 0, win::msg::CopyFormFreed, "06-01-00-00|" + std::to_string(reinterpret_cast<long long>(v)));
    EXPECT_EQ(frame.viewCount(), 0);
    // The library frees the form after telling the host: the page must not take it along first.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A null pointer here would mean that the page had deleted the form as its child, and the
    // delete below would then free it twice.
    ASSERT_FALSE(alive.isNull());
    delete v;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the page goes after it

    // A stale handle is ignored.
    EXPECT_EQ(win::SendWinMessage(mf + 8, win::msg::MultiCompanyQuery, 0, 0), 0);
    // Handle 0 names no window, so the post reports failure.
    EXPECT_FALSE(win::PostWinMessage(0, win::msg::F1Help, 0, 0));
}

TEST_F(Frame, ModuleLibraryAnswersFromTheHost) {
    SubAppRecord rec;
    rec.code = "M9";
    rec.path = "/opt/app/AppModules/RAZERO/";
    rec.modulePath = "mainshell.so";
    rec.value = 7;
    frame.addSubApp(rec);
    frame.setCurrentSubApp("M9");
    std::string out;
    GetCurSubAppCode(out);
    EXPECT_EQ(out, "M9");
    // The code was added as "M9", so the lookup ignores case.
    GetSubAppPath("m9", out);
    EXPECT_EQ(out, "/opt/app/AppModules/RAZERO/");
    ASSERT_NE(GetpSubAppInfo("M9"), nullptr);
    EXPECT_EQ(GetpSubAppInfo("M9")->value, 7);
    // The folder differs from the recorded path, so the match rests on the file name
    // "mainshell.so".
    ASSERT_NE(GetSubAppMoudleByPath("/opt/app/mainshell.so"), nullptr);
    EXPECT_EQ(GetSubAppMoudleByPath("/opt/app/other.so"), nullptr);

    EXPECT_TRUE(SwitchCompanyContext("91440300MA5", "UseCache=0"));
    EXPECT_EQ(frame.currentCompany(), "91440300MA5");
    // An empty company number is refused.
    EXPECT_FALSE(SwitchCompanyContext("", ""));

    Skin skin;
    skin.toolBar = ParseColor("#102030", 0);
    skin.fontSize = 12;
    frame.setSkin(skin);
    EXPECT_EQ(gclModuleToolBarColor(), 0x102030u);
    EXPECT_EQ(giSysFontSize(), 12);
    // Text that does not parse gives the fallback, here 5. So does a number past 24 bits: 16777216
    // is 0x1000000, one more than the largest colour 0xFFFFFF.
    EXPECT_EQ(ParseColor("#zz", 5), 5u);
    EXPECT_EQ(ParseColor("16777216", 5), 5u);

    std::vector<std::string> shown;
    // The sink receives the text, so the test can count messages without a box waiting for a
    // click.
    frame.setMessageSink([&](const std::string& t) { shown.push_back(t); });
    InfoMsgBox("初始化基础服务组件异常，请联系主管税务机关。", 0);
    EXPECT_EQ(shown.size(), 1u);

    // A plain form handed over by the main view library is embedded as well.
    auto* home = new QWidget;
    EXPECT_TRUE(ModuleFormShowProc(0, home, "FuncCode=home;", 0, 0, 0, 1));
    EXPECT_EQ(frame.currentView(), home);
    EXPECT_EQ(home->size(), frame.stack()->size());

    // With no host set, the free functions answer with empty values: an empty code, handle 0, and
    // false for a form to show.
    AnchorageSetHost(nullptr);
    GetCurSubAppCode(out);
    EXPECT_EQ(out, "");
    EXPECT_EQ(GetMainFrameHandle(), 0);
    EXPECT_FALSE(ModuleFormShowProc(0, home, "", 0, 0, 0, 1));
}

// The bars are built when the frame first shows, once; a login status published before that
// builds them to show its icon.
TEST(FrameBars, BuiltWhenTheFrameFirstShowsOrItsLoginButtonIsNeeded) {
    MainFrame frame;
    EXPECT_EQ(frame.findChild<QToolBar*>(), nullptr);
    EXPECT_EQ(frame.findChild<QStatusBar*>(), nullptr);
    // The status bar does not exist yet, so the frame has to remember this text and put it in the
    // label when the bar is built.
    frame.splashStatus("就绪");  // no splash: the status text only
    frame.show();
    auto* bar = frame.findChild<QToolBar*>(QStringLiteral("ModuleToolBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    auto* status = frame.findChild<QStatusBar*>();
    ASSERT_NE(status, nullptr);
    auto* text = status->findChild<QLabel*>();
    ASSERT_NE(text, nullptr) << "the status text sits in the status bar";
    EXPECT_EQ(text->text(), QStringLiteral("就绪"));
    EXPECT_TRUE(text->isVisible());
    frame.hide();
    frame.show();
    // Showing the frame again must not add a second set of bars.
    EXPECT_EQ(frame.findChildren<QToolBar*>().size(), 1);
    EXPECT_EQ(frame.findChildren<QStatusBar*>().size(), 1);

    // This frame is never shown, so its tool bar can come only from the request for the login
    // button.
    MainFrame early;
    ASSERT_NE(early.loginButton(), nullptr);
    EXPECT_NE(early.findChild<QToolBar*>(QStringLiteral("ModuleToolBar")), nullptr);
}

TEST_F(Frame, LoginStatusButtonSitsAtTheRightEndSwitchesAndShowsTheHomePagesIcon) {
    auto* bar = frame.findChild<QToolBar*>(QStringLiteral("ModuleToolBar"));
    ASSERT_TRUE(bar);
    auto* button = bar->findChild<QToolButton*>(QStringLiteral("TQ-ZXZT"));
    ASSERT_EQ(button, frame.loginButton());
    EXPECT_EQ(button->text(), QStringLiteral("登录状态"));
    EXPECT_TRUE(button->isVisibleTo(&frame));
    // Right end: the last item of the bar, after a spacer that takes the free room.
    ASSERT_GE(bar->actions().size(), 2);
    // A widget in a tool bar is held through an action, so its place is read from the action list
    // and mapped back to the widget.
    EXPECT_EQ(bar->widgetForAction(bar->actions().last()), button);
    EXPECT_EQ(bar->widgetForAction(bar->actions().at(bar->actions().size() - 2))->sizePolicy().horizontalPolicy(),
              QSizePolicy::Expanding);

    int switches = 0;
    button->click();  // no switch yet: nothing happens
    frame.setLoginSwitch([&] { ++switches; });
    button->click();
    EXPECT_EQ(switches, 1);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Images/Navbar")));
    QImage on(16, 16, QImage::Format_RGB32);
    on.fill(Qt::green);
    ASSERT_TRUE(on.save(dir.filePath(QStringLiteral("Images/Navbar/login_on.png"))));
    // The icon path in the status is relative to this folder and uses backslashes, so it has to be
    // converted before the file is found under Images/Navbar.
    frame.setAppPath(dir.path().toStdString() + "/");
    frame.setLoginStatus("AppCode=M9;NormalIcoImg=Images\\Navbar\\login_on.png");
    EXPECT_FALSE(button->icon().isNull());
    // A path that leaves the program folder is not followed.
    button->setIcon(QIcon());
    frame.setLoginStatus("NormalIcoImg=..\\..\\etc\\x.png");
    EXPECT_TRUE(button->icon().isNull());
}

// A main of its own is needed because widgets require a QApplication, which has to exist before
// any test creates one.
int main(int argc, char** argv) {
    // Test discovery runs the program without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return qwt::testorder::Run();
}
