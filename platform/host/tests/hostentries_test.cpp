/*
 * Drives the host's settings window and tool bar entries against a fake library made of plain
 * functions keyed by export name. The page and window fakes record their calls in one shared list,
 * so a test clears it, triggers an entry and reads which export ran and which widget it was given.
 * The lookup built over the map hands the fakes to MainViewSettingsEntries and InstallHostEntries
 * as untyped pointers. One test builds the window directly; the other reaches it through a
 * MainFrame, by function code.
 */
#include <gtest/gtest.h>

#include "platform/win/ownerwindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolBar>
#include <QTreeWidget>
#include <map>
#include <string>

#include "kernel/rtl/shellparams.h"
#include "platform/host/hostentries.h"
#include "platform/host/mainframe.h"

using namespace qwt;
using namespace qwt::host;

namespace {

// What the fake main view library was asked: the export's name and the control it was given.
std::vector<std::pair<std::string, QWidget*>> g_calls;
std::string g_settingsParams;

template <int N>
void fakePage(std::intptr_t, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
              std::intptr_t, std::intptr_t, std::intptr_t);
// The position in this array ties a name to its fake: fakePage<3> reports "ShowDeclareModeSet", so
// fakeLibrary must pair that name with index 3. Reordering one without the other makes a page
// report the wrong export.
const char* const kPageExports[] = {"ShowCompanyInfo", "ShowTaxInfoMgr", "ShowTaxorInfo", "ShowDeclareModeSet",
                                    "ShowPayTaxModeSet", "ShowDeclareSecuritySet", "ShowTaxBaseSetting",
                                    "ShowLogPwdMgr", "ShowDownLoadZXFJKC", "ShowAmendBackupSetting"};
// The map stores this as void*, so the compiler cannot check the call: the parameter list has to
// match the type the host casts back to.
template <int N>
void fakePage(std::intptr_t, std::intptr_t parent, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
              std::intptr_t, std::intptr_t, std::intptr_t) {
    auto* host = reinterpret_cast<QWidget*>(parent);
    g_calls.emplace_back(kPageExports[N], host);
    auto* page = new QLabel(QString::fromLatin1(kPageExports[N]), host);  // a page as the library embeds it
    // A child added to a parent that is already visible stays hidden until shown, and the test
    // counts visible pages.
    page->show();
}
// Records a null widget, because this export embeds no page.
void fakeUpdateInfo(std::intptr_t, std::intptr_t, std::intptr_t) { g_calls.emplace_back("ShowUpdateInfo", nullptr); }
void fakeSystemSetting(std::intptr_t, std::intptr_t, std::intptr_t) { g_calls.emplace_back("ShowSystemSetting", nullptr); }
// The string is both question and answer: the reply is written back into the caller's own
// parameters under "ChannelCanVisible".
void hideChannel(std::intptr_t, std::intptr_t, std::string* p) { *p = shell::SetParamValue(*p, "ChannelCanVisible", "0"); }
void showChannel(std::intptr_t, std::intptr_t, std::string* p) { *p = shell::SetParamValue(*p, "ChannelCanVisible", "1"); }
// Present only so that the lookup finds an address under its three names; a call leaves no trace
// in g_calls.
void fakeCommand(std::intptr_t, std::intptr_t, std::intptr_t) {}

std::map<std::string, void*> fakeLibrary() {
    return {{"ShowCompanyInfo", reinterpret_cast<void*>(&fakePage<0>)},
            {"ShowTaxInfoMgr", reinterpret_cast<void*>(&fakePage<1>)},
            {"ShowTaxorInfo", reinterpret_cast<void*>(&fakePage<2>)},
            {"ShowDeclareModeSet", reinterpret_cast<void*>(&fakePage<3>)},
            {"ShowPayTaxModeSet", reinterpret_cast<void*>(&fakePage<4>)},
            {"ShowDeclareSecuritySet", reinterpret_cast<void*>(&fakePage<5>)},
            {"ShowTaxBaseSetting", reinterpret_cast<void*>(&fakePage<6>)},
            {"ShowLogPwdMgr", reinterpret_cast<void*>(&fakePage<7>)},
            {"ShowDownLoadZXFJKC", reinterpret_cast<void*>(&fakePage<8>)},
            {"ShowAmendBackupSetting", reinterpret_cast<void*>(&fakePage<9>)},
            {"ShowUpdateInfo", reinterpret_cast<void*>(&fakeUpdateInfo)},
            {"ShowSystemSetting", reinterpret_cast<void*>(&fakeSystemSetting)},
            {"IsShowMutiCompany", reinterpret_cast<void*>(&hideChannel)},
            {"CanSwitchVersionVisible", reinterpret_cast<void*>(&showChannel)},
            {"ShowMutilCompanyViewer", reinterpret_cast<void*>(&fakeCommand)},
            {"SwitchVersion", reinterpret_cast<void*>(&fakeCommand)},
            {"OperationClick", reinterpret_cast<void*>(&fakeCommand)}};
}

// Moves the map into the returned closure, so the lookup stays valid after the caller's temporary
// is gone. A name that is not in the map gives nullptr, which is how an export the library lacks
// is played.
ExportLookup lookupIn(std::map<std::string, void*> library) {
    return [library = std::move(library)](const char* name) -> void* {
        auto it = library.find(name);
        return it == library.end() ? nullptr : it->second;
    };
}

// Searches the top-level widgets because openForPlatform returns no pointer to the window it
// opens. The visibility check skips a window that is closed but not yet deleted.
SettingsWindow* shownSettingsWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SettingsWindow*>(w); s && s->isVisible()) return s;
    return nullptr;
}

}  // namespace

// Every settings page of the library has its entry, which embeds the page into the window's page
// control and takes the previous page down; the entries the caller names in "NoVisibleMenus" are
// not there.
TEST(SettingsWindow, OpensEveryPageOfTheLibraryAndHidesTheNamedMenus) {
    g_calls.clear();
    int netConfigs = 0;
    // The network settings belong to the host and not to the library, so they are counted here and
    // never appear in g_calls.
    auto entries = MainViewSettingsEntries(lookupIn(fakeLibrary()), 0, [&netConfigs] { ++netConfigs; });
    const std::string params = "FunTitle=系统设置;NoVisibleMenus=|M9302-01-01-00-00|M9302-01-02-00-00;curSubApp=57;";
    SettingsWindow window(entries, params, nullptr);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("系统设置"));
    // The comparison covers order as well as content: ten page entries, then the update entry.
    const QStringList expected = {QStringLiteral("单位信息"), QStringLiteral("税务信息"), QStringLiteral("办税人员"),
                                  QStringLiteral("申报方式"), QStringLiteral("缴税方式"), QStringLiteral("申报安全"),
                                  QStringLiteral("算税方式"), QStringLiteral("登录密码设置"),
                                  QStringLiteral("专项附加扣除下载"), QStringLiteral("更正备份"), QStringLiteral("更新信息")};
    EXPECT_EQ(window.entryTitles(), expected) << "网络设置 is hidden by the caller's list";
    ASSERT_EQ(g_calls.size(), 1u) << "the first page shows as the window opens";
    EXPECT_EQ(g_calls[0].first, "ShowCompanyInfo");

    // The first entry comes last because its page is already open at the start; reached from
    // another page, it is a real switch back.
    const std::pair<const char*, const char*> opened[] = {
        {"税务信息", "ShowTaxInfoMgr"},         {"办税人员", "ShowTaxorInfo"},
        {"申报方式", "ShowDeclareModeSet"},     {"缴税方式", "ShowPayTaxModeSet"},
        {"申报安全", "ShowDeclareSecuritySet"}, {"算税方式", "ShowTaxBaseSetting"},
        {"登录密码设置", "ShowLogPwdMgr"},      {"专项附加扣除下载", "ShowDownLoadZXFJKC"},
        {"更正备份", "ShowAmendBackupSetting"}, {"单位信息", "ShowCompanyInfo"}};
    for (const auto& [title, exportName] : opened) {
        g_calls.clear();
        ASSERT_TRUE(window.openEntry(QString::fromUtf8(title))) << title;
        ASSERT_EQ(g_calls.size(), 1u) << title;
        EXPECT_EQ(g_calls[0].first, exportName);
        EXPECT_EQ(g_calls[0].second, window.pageHost()) << "the page goes into the window's page control";
        // No event loop runs here, so a page removed with deleteLater would still be a child of
        // the page control until these events are sent by hand.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Counts direct children only, since a page may have visible widgets of its own.
        // isVisibleTo asks whether a page would show if the window did, so the window need not be
        // on screen; a leftover page would make the count 2.
        int visiblePages = 0;
        for (QWidget* page : window.pageHost()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            visiblePages += page->isVisibleTo(&window) ? 1 : 0;
        EXPECT_EQ(visiblePages, 1) << title << ": the previous page was not taken down";
    }
    g_calls.clear();
    ASSERT_TRUE(window.openEntry(QStringLiteral("更新信息")));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].first, "ShowUpdateInfo");
    // A hidden entry cannot be opened by its title either, so the host's callback stays uncalled.
    EXPECT_FALSE(window.openEntry(QStringLiteral("网络设置")));
    EXPECT_EQ(netConfigs, 0);

    // Without a list every entry shows, the host's network settings among them.
    SettingsWindow all(entries, "FunTitle=系统设置;", nullptr);
    // Both windows are built from the same entries, so this also shows that the first window's
    // filter did not change the shared list.
    EXPECT_TRUE(all.entryTitles().contains(QStringLiteral("网络设置")));
    EXPECT_TRUE(all.openEntry(QStringLiteral("网络设置")));
    EXPECT_EQ(netConfigs, 1);
}

// The tool bar offers the library's commands where its channel queries say so, and the host
// serves "01010-01-09" (what the library's ShowSystemSetting opens) with the settings window.
TEST(HostEntries, TheToolBarOffersTheLibrarysCommandsAndServesTheSettings) {
    g_calls.clear();
    MainFrame frame;
    InstallHostEntries(frame, lookupIn(fakeLibrary()), {});
    // A missing action counts as not visible, so a false answer covers both a hidden entry and one
    // that was never added.
    auto visible = [&frame](const char* name) {
        QAction* a = frame.toolEntry(QString::fromLatin1(name));
        return a && a->isVisible();
    };
    EXPECT_TRUE(visible("actSystemSetting"));
    EXPECT_TRUE(visible("actUserManual"));
    EXPECT_TRUE(visible("actSwitchVersion")) << "CanSwitchVersionVisible answered 1";
    EXPECT_FALSE(visible("actMultiCompany")) << "IsShowMutiCompany answered 0";
    // Only two fakes write "ChannelCanVisible", and neither serves this entry; for other names the
    // lookup gives nullptr.
    EXPECT_FALSE(visible("actBusinessIncome")) << "no business-income channel query answered 1";
    // The entries come before the login status at the bar's right end.
    auto* bar = frame.findChild<QToolBar*>(QStringLiteral("ModuleToolBar"));
    ASSERT_NE(bar, nullptr);
    const auto actions = bar->actions();
    EXPECT_LT(actions.indexOf(frame.toolEntry(QStringLiteral("actSystemSetting"))),
              actions.indexOf(bar->actions().last()));

    frame.toolEntry(QStringLiteral("actSystemSetting"))->trigger();
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.back().first, "ShowSystemSetting");

    g_calls.clear();
    // Kept in a variable because openForPlatform can write an answer such as "ExecuteMsg" back
    // into the parameters.
    std::string params = "FunTitle=系统设置;NoVisibleMenus=|M9302-01-01-00-00|M9302-01-02-00-00;";
    EXPECT_TRUE(frame.openForPlatform("01010-01-09", params));
    SettingsWindow* window = shownSettingsWindow();
    ASSERT_NE(window, nullptr);
    // Settings run no lasting work: the window blocks nothing, and a box a page opens is owned by it.
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    window->activateWindow();
    // activateWindow only asks the window system; this sets Qt's own active window at once. The
    // frame is passed to the owner lookup as well, so the result shows that the active window is
    // preferred to it.
    QApplication::setActiveWindow(window);
    EXPECT_EQ(win::OwnerWindowFor(nullptr, &frame), window);
    // Twelve entries less the hidden network settings.
    EXPECT_EQ(window->entryTitles().size(), 11);
    EXPECT_TRUE(frame.openForPlatform("01010-01-09", params));
    EXPECT_EQ(shownSettingsWindow(), window) << "opened again, the one window comes forward";
    window->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownSettingsWindow(), nullptr);
}
