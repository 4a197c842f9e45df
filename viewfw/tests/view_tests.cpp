// Offscreen Qt tests: a plug-in view embedded by function code into a host container, sized with
// it and closed with the messages in order; the tracker calls of views and dialogs; the modal-loop
// notification around exec, also when the dialog's code raises; panels and glyphs render.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <array>
#include <QWindow>
#include <QMainWindow>
#include <QLabel>
#include <QTest>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <filesystem>

#include "kernel/tests/support/tempfolder.h"
#include "kernel/tests/support/test_host.h"
#include "platform/host/anchorage.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/formshadow.h"
#include "viewfw/viewroutines.h"
#include "viewfw/tests/support/callerprobe.h"
#include "viewfw/tests/testapp.h"

#ifdef QWT_VIEWFW_HOST_CORE
#include <QStackedWidget>
#include <fstream>

#include "platform/host/hostapp.h"
#include "platform/host/mainframe.h"
#endif

using namespace qwt;
using namespace qwt::viewfw;

namespace {


using Log = std::vector<std::string>;

class FakeRecord : public ComObject<IModuleRecord> {
public:
    FakeRecord(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    void GetCode(std::string& out) override { out = code; }
    void SetCode(const std::string& c) override { code = c; log_.push_back(name_ + ".SetCode " + c); }
    void GetCaption(std::string& out) override { out.clear(); }
    void SetCaption(const std::string&) override {}
    std::intptr_t GetWindowHandle() override { return 0; }
    void SetWindowHandle(std::intptr_t) override { log_.push_back(name_ + ".SetWindowHandle"); }
    void* GetForm() override { return nullptr; }
    void SetForm(void*) override { log_.push_back(name_ + ".SetForm"); }
    std::uint8_t GetKind() override { return 0; }
    void SetKind(std::uint8_t k) override { log_.push_back(name_ + ".SetKind " + std::to_string(k)); }
    bool GetActive() override { return false; }
    void SetActive(bool a) override { log_.push_back(name_ + ".SetActive " + (a ? "1" : "0")); }
    std::int32_t GetState() override { return 0; }
    void SetState(std::int32_t) override {}
    void SetBounds(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void GetBounds(std::int32_t&, std::int32_t&, std::int32_t&, std::int32_t&) override {}
    void Commit() override { log_.push_back(name_ + ".Commit"); }
    std::int32_t GetCommitCount() override { return 0; }
    void GetItem(const std::string&, ComPtr<IModuleItem>& out) override { out = nullptr; }
    void SetItemValue(const std::string&, const std::string&) override {}
    std::int32_t GetItemCount() override { return 0; }
    void AddFunctionButton(const std::string&, void*, std::int32_t, const std::string&, std::int32_t, std::int32_t,
                           std::int32_t, std::int32_t, ComPtr<IFunctionButton>& out) override { out = nullptr; }
    std::int32_t GetButtonCount() override { return 0; }
    void GetButton(std::int32_t, ComPtr<IFunctionButton>& out) override { out = nullptr; }
    void ClearFunctions() override {}
    std::string code;

private:
    Log& log_;
    std::string name_;
};

class FakeTracker : public ComObject<IShareDataInf> {
public:
    FakeTracker() : view(makeCom<FakeRecord>(log, "view")), dialog(makeCom<FakeRecord>(log, "dialog")) {}
    bool IsTrackingOff() override { return false; }
    void GetCurrentViewModule(ComPtr<IModuleRecord>& out) override { out = view; }
    void GetCurrentDialogModule(ComPtr<IModuleRecord>& out) override { out = dialog; }
    bool RefreshCurrentModule(bool) override { log.push_back("Refresh"); return true; }
    void WriteTrace(const std::string& line) override { log.push_back("trace " + line); }
    void NotifyModalLoop() override { log.push_back("NotifyModalLoop"); }
    void NotifyModalEnd() override { log.push_back("NotifyModalEnd"); }
    void RegisterDialogWindow(std::intptr_t, const std::string&, std::int32_t, const std::string&) override {}
    void SetBusyState(std::int32_t) override {}
    std::int32_t GetBusyState() override { return 0; }
    void SetContextValue(const std::string&, const std::string&) override {}
    void GetContextValue(const std::string&, std::string& out) override { out.clear(); }
    bool Publish(std::int32_t) override { return true; }
    void GetRunStateModule(ComPtr<IModuleRecord>& out) override { out = nullptr; }
    void* FindControl(void*, const std::string&) override { return nullptr; }
    Log log;
    ComPtr<FakeRecord> view, dialog;
};

// Registers one fake tracker for the process (the factory keeps it).
FakeTracker& tracker() {
    static FakeTracker* t = [] {
        qwt::test::WidgetTestApp();
        auto& host = test::TestHost::start();
        auto fake = makeCom<FakeTracker>();
        host.factory()->RegisterNamedService(IShareDataInf::IID, "Default", static_cast<IShareDataInf*>(fake.get()));
        return fake.detach();
    }();
    return *t;
}

// Speaks the host's side of the view protocol: embeds by message and records what comes back.
class TestContainer : public viewfw::support::CallerProbe {
protected:
    bool event(QEvent* e) override {
        // The host keeps an embedded view the size of its container.
        if (e->type() == QEvent::Resize)
            for (auto* c : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) c->resize(size());
        return CallerProbe::event(e);
    }
};

long countOf(const Log& log, const std::string& s) { return std::count(log.begin(), log.end(), s); }
std::size_t indexOf(const Log& log, const std::string& s) {
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), s) - log.begin());
}

}  // namespace

TEST(ViewProtocol, PluginViewIsEmbeddedResizedAndClosedInOrder) {
    auto& t = tracker();
    void* lib = dlopen(QWT_VIEWFW_FIXTURE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto entry = reinterpret_cast<host::InternalViewCenterFn>(dlsym(lib, host::kInternalViewCenter));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry(0, "00-00-00-00", ""), -1);
    const win::WinHandle h = entry(0, "06-99-00-00", "");
    // The view's classes live in the plug-in's own copy of the library: the host reaches it by
    // handle and message only, never by casting.
    QWidget* view = win::WidgetOfHandle(h);
    ASSERT_NE(view, nullptr);

    TestContainer frame;
    frame.resize(800, 600);
    frame.show();
    t.log.clear();
    win::ViewSize first{300, 200};
    win::SendWinMessage(h, win::msg::ViewEmbed, reinterpret_cast<std::intptr_t>(&first), win::HandleOf(&frame));
    EXPECT_EQ(view->parentWidget(), &frame);
    EXPECT_EQ(view->size(), QSize(800, 600));  // finally the container's outer size
    EXPECT_GE(countOf(t.log, "view.SetCode frmFixtureView"), 1);
    frame.resize(1000, 700);
    QApplication::processEvents();
    EXPECT_EQ(view->size(), QSize(1000, 700));
    QApplication::processEvents();
    EXPECT_TRUE(frame.received.empty());  // the handle never changes here: no 33538

    t.view->code = "frmFixtureView";
    t.log.clear();
    QPointer<QWidget> alive(view);
    view->close();
    ASSERT_FALSE(frame.received.empty());
    EXPECT_EQ(frame.received[0].first, win::msg::ViewClosed);
    EXPECT_EQ(frame.received[0].second, static_cast<std::intptr_t>(win::CloseAction::Free));
    const auto in = indexOf(t.log, "trace Tfrm_CustomedViewer[frmFixtureView] FormClose In");
    const auto exitIn = indexOf(t.log, "trace Tfrm_CustomedViewer[frmFixtureView,] ExitCurrentModule in");
    const auto out = indexOf(t.log, "trace Tfrm_CustomedViewer[frmFixtureView] FormClose Out");
    ASSERT_LT(out, t.log.size());
    ASSERT_LT(in, out);
    EXPECT_LT(in, exitIn);
    EXPECT_LT(exitIn, indexOf(t.log, "view.SetActive 0"));
    EXPECT_LT(indexOf(t.log, "Refresh"), out);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

#ifdef QWT_VIEWFW_HOST_CORE
namespace {
// Notes in the tracker's log when the host's page receives a protocol message, so the order of
// the host's part and the view's part of a close can be read from one list.
class PageSpy : public QObject {
public:
    explicit PageSpy(Log& log) : log_(log) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == win::WinMessageEvent::kType) {
            auto* m = static_cast<win::WinMessageEvent*>(e);
            log_.push_back("host " + std::to_string(m->message) + " " + std::to_string(m->wparam));
        }
        return false;
    }

private:
    Log& log_;
};
}  // namespace

// The real main frame, configured from a Host.ini of a program folder as at start-up, opens the
// fixture library's view by function code.
TEST(ViewProtocol, HostMainFrameEmbedsResizesAndClosesThePluginView) {
    auto& t = tracker();
    const qwt::test::TempFolder tmp("viewfw_host_");
    const auto& folder = tmp.path();
    std::filesystem::create_directories(folder / "Common");
    std::ofstream(folder / "Common" / "Host.ini") << "[ViewLibraries]\n06-99-=" << QWT_VIEWFW_FIXTURE << "\n";
    host::HostApp hostApp(folder.string());
    hostApp.createFrame();
    hostApp.loadHostConfig();
    host::MainFrame& frame = hostApp.frame();
    frame.resize(900, 640);
    frame.show();

    EXPECT_EQ(frame.openFunction("06-98-00-00", ""), -1);  // the library does not know it
    t.log.clear();
    const std::intptr_t h = frame.openFunction("06-99-00-00", "");
    ASSERT_GT(h, 0);
    QWidget* view = win::WidgetOfHandle(h);
    ASSERT_NE(view, nullptr);
    QWidget* page = frame.stack()->currentWidget();
    // The host's 33537 (container in LParam, WParam at {width, height}) put the view in its page.
    EXPECT_EQ(view->parentWidget(), page);
    EXPECT_EQ(frame.currentView(), view);
    EXPECT_EQ(view->size(), page->size());
    EXPECT_GE(countOf(t.log, "view.SetCode frmFixtureView"), 1);

    frame.resize(1100, 760);
    QApplication::processEvents();
    EXPECT_EQ(page->size(), frame.stack()->size());
    EXPECT_EQ(view->size(), page->size());

    PageSpy spy(t.log);
    page->installEventFilter(&spy);
    t.view->code = "frmFixtureView";
    t.log.clear();
    QPointer<QWidget> alive(view);
    view->close();
    // 33539 with caFree reaches the host first, then the view leaves its module, in this order.
    const Log expectedOrder{"host 33539 2",
                            "trace Tfrm_CustomedViewer[frmFixtureView] FormClose In",
                            "trace Tfrm_CustomedViewer[frmFixtureView,] ExitCurrentModule in",
                            "view.SetActive 0",
                            "dialog.SetActive 0",
                            "view.SetKind 5",
                            "Refresh",
                            "trace Tfrm_CustomedViewer[frmFixtureView] ExitCurrentModule out",
                            "trace Tfrm_CustomedViewer[frmFixtureView] FormClose Out"};
    EXPECT_EQ(t.log, expectedOrder);
    EXPECT_EQ(frame.viewCount(), 0);
    EXPECT_EQ(frame.currentView(), nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    hostApp.shutdown();
}
#endif

TEST(ViewProtocol, ReplacedModuleIsLeftAlone) {
    auto& t = tracker();
    {
        Tfrm_CustomedViewer v;
        v.ModuleCode = "frmMine";
        t.view->code = "frmOther";
        t.log.clear();
        EXPECT_TRUE(v.ExitCurrentModule());
        EXPECT_EQ(t.log, (Log{"trace Tfrm_CustomedViewer ExitCurrentModule 已被其它模块[frmOther]替换，忽略本次更新"}));
        v.ModuleCode.clear();
    }
    // Neither code set: the tracker is never touched.
    t.log.clear();
    { Tfrm_CustomedViewer quiet; quiet.UpdateCurrentModule(); }
    EXPECT_TRUE(t.log.empty());
}

namespace {
class ThrowingDialog : public Tfrm_CustomedDlg {
protected:
    int RunModalLoop() override { throw std::runtime_error("dialog failed"); }
};
}  // namespace

TEST(BaseDialog, ModalLoopNotificationBracketsExecAlsoOnThrow) {
    auto& t = tracker();
    Tfrm_CustomedDlg dlg;
    dlg.ModuleCode = "frmTestDlg";
    t.log.clear();
    QTimer::singleShot(0, &dlg, [&] { dlg.accept(); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(dlg.ShownModally);
    ASSERT_GE(t.log.size(), 2u);
    EXPECT_EQ(t.log.front(), "NotifyModalLoop");
    EXPECT_EQ(t.log.back(), "NotifyModalLoop");
    // Shown: the dialog record in its order.
    const auto code = indexOf(t.log, "dialog.SetCode frmTestDlg");
    EXPECT_LT(code, indexOf(t.log, "dialog.SetActive 1"));
    EXPECT_LT(indexOf(t.log, "dialog.SetActive 1"), indexOf(t.log, "dialog.Commit"));
    EXPECT_LT(indexOf(t.log, "dialog.Commit"), indexOf(t.log, "dialog.SetForm"));

    ThrowingDialog bad;
    t.log.clear();
    EXPECT_THROW(bad.ShowModal(), std::runtime_error);
    EXPECT_EQ(t.log, (Log{"NotifyModalLoop", "NotifyModalLoop"}));
}

namespace {
class CountingDialog : public Tfrm_CustomedDlg {
public:
    int closes = 0;

protected:
    void FormClose() override {
        ++closes;
        Tfrm_CustomedDlg::FormClose();
    }
};
}  // namespace

TEST(BaseDialog, CloseHandlingRunsOncePerClosing) {
    tracker();
    struct Case {
        const char* how;
        void (*close)(CountingDialog&);
    };
    const Case cases[] = {
        {"close", [](CountingDialog& d) { d.close(); }},
        {"accept", [](CountingDialog& d) { d.accept(); }},
        {"reject", [](CountingDialog& d) { d.reject(); }},
        {"title close button", [](CountingDialog& d) { d.btn_CloseClick(); }},
    };
    for (const auto& c : cases) {
        CountingDialog dlg;
        dlg.show();
        c.close(dlg);
        EXPECT_FALSE(dlg.isVisible()) << c.how;
        EXPECT_EQ(dlg.closes, 1) << c.how;
    }
}

TEST(BaseDialog, TitleDoubleClickTogglesMaximised) {
    tracker();
    Tfrm_CustomedDlg dlg;
    dlg.show();
    dlg.pnl_TitileDblClick();
    EXPECT_TRUE(dlg.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(dlg.btn_Max->isHidden());
    EXPECT_FALSE(dlg.btn_Restore->isHidden());
    dlg.pnl_TitileDblClick();
    EXPECT_FALSE(dlg.windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(dlg.btn_Max->isHidden());
    EXPECT_TRUE(dlg.btn_Restore->isHidden());
}

namespace {
// The visible top-level windows other than those given.
std::vector<QWidget*> OtherVisibleWindows(std::initializer_list<const QWidget*> known) {
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && std::find(known.begin(), known.end(), w) == known.end()) out.push_back(w);
    return out;
}

// The last child widget of w: the one drawn above the others.
QWidget* TopmostChild(QWidget* w) {
    QWidget* top = nullptr;
    for (QObject* o : w->children())
        if (auto* c = qobject_cast<QWidget*>(o); c && !c->isWindow()) top = c;
    return top;
}
}  // namespace

// The shadow is drawn inside its dialog: no window of its own that could cover the dialog, paint
// black without a compositor or take the clicks meant for the dialog's controls.
TEST(Shadow, LivesInsideItsDialogAndLetsEveryClickThrough) {
    tracker();
    Tfrm_CustomedDlg dlg;
    dlg.resize(400, 300);
    dlg.show();
    TFormShadow* shadow = dlg.Shadow;
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->Shown());
    EXPECT_FALSE(shadow->isWindow());
    EXPECT_EQ(shadow->parentWidget(), &dlg);
    EXPECT_TRUE(shadow->isVisible());
    EXPECT_TRUE(OtherVisibleWindows({&dlg}).empty()) << "the dialog shows no window beside itself";
    EXPECT_EQ(shadow->geometry(), dlg.rect());
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(TopmostChild(&dlg), shadow);

    // A press on the band reaches the control under it; a click on the close button closes.
    int titlePresses = 0;
    QObject::connect(dlg.pnl_Titile, &kit::TVornCustomPanel::mousePressed, &dlg, [&titlePresses] { ++titlePresses; });
    QTest::mousePress(dlg.windowHandle(), Qt::LeftButton, {}, QPoint(200, 1));
    QTest::mouseRelease(dlg.windowHandle(), Qt::LeftButton, {}, QPoint(200, 1));
    EXPECT_EQ(titlePresses, 1);
    EXPECT_NE(dlg.childAt(200, 1), shadow);

    // A control added later does not cover the band.
    auto* late = new QLabel(QStringLiteral("后加"), &dlg);
    late->setGeometry(0, 0, 60, 20);
    late->show();
    EXPECT_EQ(TopmostChild(&dlg), shadow);

    // It follows the size and leaves a maximised dialog alone.
    dlg.resize(500, 320);
    EXPECT_EQ(shadow->geometry(), dlg.rect());
    dlg.pnl_TitileDblClick();
    EXPECT_FALSE(shadow->isVisible());
    dlg.pnl_TitileDblClick();
    EXPECT_TRUE(shadow->isVisible());

    const QPoint close = dlg.btn_Close->mapTo(&dlg, dlg.btn_Close->rect().center());
    QTest::mouseClick(dlg.windowHandle(), Qt::LeftButton, {}, close);
    QTRY_VERIFY(!dlg.isVisible());
}

TEST(Shadow, TheBandFadesInwardsInTheShadowColour) {
    tracker();
    QDialog dlg;
    dlg.setWindowFlags(Qt::FramelessWindowHint);
    dlg.resize(200, 120);
    TFormShadow shadow(&dlg);
    shadow.SetShadowColor(0x0000FF);  // red
    shadow.SetForm(&dlg);
    shadow.SetActive(true);
    dlg.show();
    QImage pic(shadow.size(), QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::transparent);
    {
        QPainter painter(&pic);
        shadow.PaintBand(painter, pic.size());
    }
    ASSERT_EQ(pic.size(), QSize(200, 120));
    // Each pixel of the band is as dense as its distance from the nearest edge says, the corners too.
    const std::array<int, TFormShadow::kBand> density{128, 64, 32, 14};
    for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {3, 3}, {0, 119}, {199, 0}, {199, 119}, {1, 60}, {198, 60},
                              {100, 1}, {100, 118}, {2, 1}, {1, 2}, {196, 3}}) {
        const auto distance = static_cast<std::size_t>(std::min({x, y, 199 - x, 119 - y}));
        EXPECT_EQ(qAlpha(pic.pixel(x, y)), density[distance]) << x << "," << y;
    }
    EXPECT_EQ(qAlpha(pic.pixel(4, 4)), 0);
    EXPECT_EQ(qAlpha(pic.pixel(195, 115)), 0);
    // The dialog on screen shows it: red over its edge, its own background inside.
    const QImage onScreen = dlg.grab().toImage();
    EXPECT_LT(onScreen.pixelColor(100, 0).green(), onScreen.pixelColor(100, 60).green());
    EXPECT_EQ(onScreen.pixelColor(100, 4), onScreen.pixelColor(100, 60));
    EXPECT_GT(qAlpha(pic.pixel(100, 0)), qAlpha(pic.pixel(100, 2)));
    EXPECT_GT(qAlpha(pic.pixel(0, 60)), qAlpha(pic.pixel(2, 60)));
    EXPECT_GT(qAlpha(pic.pixel(199, 60)), 0);
    EXPECT_GT(qAlpha(pic.pixel(100, 119)), 0);
    EXPECT_EQ(qAlpha(pic.pixel(100, TFormShadow::kBand)), 0);
    EXPECT_EQ(qAlpha(pic.pixel(100, 60)), 0);
    const QColor band = pic.pixelColor(100, 1);
    ASSERT_GT(band.alpha(), 0);
    EXPECT_GE(band.red(), 250);
    EXPECT_EQ(band.green(), 0);
    EXPECT_EQ(band.blue(), 0);
    EXPECT_FALSE(shadow.isWindow());
}

// A dialog a view opens, with or without the view as its parent, stands over the main window, so
// that a window manager stacks it above the window that waits on it; before the main window
// shows, or when a modal dialog is in front, a dialog stands over that modal window.
TEST(BaseDialog, OpensOverTheMainWindowOrTheModalWindowInFront) {
    tracker();
    QMainWindow frame;
    auto* view = new QWidget;
    frame.setCentralWidget(view);
    frame.resize(800, 600);
    frame.show();
    ASSERT_EQ(ApplicationMainForm(), &frame);
    for (QWidget* parent : {static_cast<QWidget*>(nullptr), view}) {
        Tfrm_CustomedDlg dlg(parent);
        dlg.show();
        ASSERT_NE(dlg.windowHandle(), nullptr);
        EXPECT_EQ(dlg.windowHandle()->transientParent(), frame.windowHandle()) << (parent ? "view" : "none");
        EXPECT_EQ(DialogOwnerWindow(&dlg), &frame);
    }
    {
        // A dialog opened from a modal dialog over the main window stands over that dialog.
        QDialog editor(&frame);
        editor.setWindowModality(Qt::ApplicationModal);
        editor.show();
        Tfrm_CustomedDlg inner;
        inner.show();
        EXPECT_EQ(inner.windowHandle()->transientParent(), editor.windowHandle());
    }
    frame.hide();
    QDialog login;
    login.setWindowModality(Qt::ApplicationModal);
    login.show();
    Tfrm_CustomedDlg notice;
    notice.show();
    EXPECT_EQ(notice.windowHandle()->transientParent(), login.windowHandle());
    notice.hide();
    login.hide();
    EXPECT_EQ(DialogOwnerWindow(&notice), nullptr);
}

TEST(KitDrawing, ArrowGlyphRowsAndPanelGrab) {
    qwt::test::WidgetTestApp();
    for (bool up : {true, false}) {
        QImage img(20, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            kit::DrawArrowGlyph(p, 10, up ? 5 : 14, up, 0);
        }
        std::vector<int> perRow;
        for (int y = 0; y < 20; ++y) {
            int n = 0;
            for (int x = 0; x < 20; ++x) n += img.pixel(x, y) == qRgb(0, 0, 0);
            if (n) perRow.push_back(n);
        }
        EXPECT_EQ(perRow, up ? (std::vector<int>{1, 2, 2, 2, 2}) : (std::vector<int>{2, 2, 2, 2, 1}));
    }
    kit::TVornPanel panel;
    panel.resize(120, 60);
    panel.SetColor(kit::clWhite);
    panel.SetBorderOuter(kit::fsFlat);
    panel.SetBorderSides(kit::sdTop);
    panel.SetCaption(QStringLiteral("标题"));
    panel.SetShowGrid(true);
    panel.SetGridXSize(0);  // no columns, no division by zero
    EXPECT_EQ(panel.contentsMargins(), QMargins(0, 1, 0, 0));
    const QImage shot = panel.grab().toImage();
    const qwt::test::TempFolder dir("viewfw_panel_");
    const auto file = dir / "panel.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(file.string())));
    // The top line in the flat colour lightened by 30.
    EXPECT_EQ(shot.pixelColor(60, 0), kit::ToQColor(kit::ShiftColorHSL(kit::clBtnShadow, 30)));
    EXPECT_EQ(shot.pixelColor(5, 30).rgb(), kit::ToQColor(kit::clWhite).rgb());
}

TEST(KitPanels, ChildKeepsItsOwnDisabledState) {
    qwt::test::WidgetTestApp();
    kit::TVornPanel panel;
    QWidget a(&panel), b(&panel);
    b.setEnabled(false);
    panel.setEnabled(false);
    QWidget added(&panel);  // arrives while the panel is disabled
    panel.setEnabled(true);
    EXPECT_TRUE(a.isEnabled());
    EXPECT_FALSE(b.isEnabled());
    EXPECT_TRUE(added.isEnabled());
}

TEST(ViewRoutines, TextsAndRowMoves) {
    qwt::test::WidgetTestApp();
    EXPECT_EQ(GetFillStateText(0), "全部");
    EXPECT_EQ(GetFillStateText(5), "全部");
    EXPECT_EQ(GetFillStateText(3), "待完善");
    EXPECT_EQ(MakeSelectPromptText("   "), "－请选择－");
    EXPECT_EQ(MakeSelectPromptText(" a"), "－请选择－\r\n a");
    QStandardItemModel model(3, 1);
    QTableView view;
    view.setModel(&model);
    EXPECT_TRUE(VSTGotoNextNode(&view));  // no current row: the first
    EXPECT_EQ(view.currentIndex().row(), 0);
    EXPECT_TRUE(VSTGotoNextNode(&view));
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_FALSE(VSTGotoNextNode(&view));  // moved to the last row
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_FALSE(VSTGotoNextNode(&view));  // on the last row: no move
    EXPECT_EQ(view.currentIndex().row(), 2);
    EXPECT_TRUE(VSTGotoPriorNode(&view));
    EXPECT_EQ(view.currentIndex().row(), 1);
}
