// The host module hostmain.so: everything of the host after Qt's start and the fonts, the splash
// included. The program loads it beside its own start (see splash.h).
#include <QApplication>
#include <QMessageBox>
#include <QSplashScreen>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>

#include "kernel/log.h"
#include "platform/host/hostapp.h"
#include "platform/host/mainframe.h"
#include "platform/host/probeload.h"
#include "platform/qtl10n/qtl10n.h"
#include "platform/winplace/winplace.h"

namespace {

void loadServiceConfigOrTell(qwt::host::HostApp& host) {
    std::string error;
    if (host.loadServiceConfig(error)) return;
    // The plug-ins that did load keep working; the reason goes to the user and the log.
    qwt::LogError("[TessaryQWT]加载服务配置失败", error);
    host.frame().infoMsgBox(error.empty() ? "加载服务配置失败" : error);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int QwtHostRun(int argc, char** argv, QSplashScreen* splash,
                                                                  qwt::host::LibraryPreloader* preloaded) {
    std::unique_ptr<QSplashScreen> shown(splash);
    QApplication* app = qApp;
    if (!app) return 1;
    qwt::host::HostApp host(qwt::host::ProgramFolder());
    if (std::string why; !qwt::host::InstallUiProbeWhenAsked(host.programFolder(), why))
        qwt::LogError("[TessaryQWT]未能加载界面探针模块", why);
    if (!qwt::installChineseQtTexts(*app)) qwt::LogError("[TessaryQWT]未找到Qt的中文翻译，按钮文字已设为中文");
    qwt::keepWindowPlacesTrue(*app);

    host.setPreloaded(preloaded);
    host.createFrame(std::move(shown));
    host.loadHostConfig();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-main-view") host.setMainViewEnabled(false);
    // The main view library shows the splash with its first status, unless its first window
    // (the wizard of a first start) comes first.
    if (!host.hasMainView()) host.frame().splashStatus("正在启动...");

    std::string error;
    if (!host.startServices(error)) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), QString::fromStdString(error));
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.exec();
        return 1;
    }
    // The main view library loads the service configuration itself, after its first window on a
    // first start (and tells a failure itself); without one, the host loads it.
    const bool libraryLoadsConfig = host.hasMainView();
    if (!libraryLoadsConfig) loadServiceConfigOrTell(host);
    const qwt::host::HostApp::MainView view = host.runMainView();
    if (view == qwt::host::HostApp::MainView::Refused) {
        // The login failed or was cancelled: the library is told to close, the host ends.
        host.shutdown();
        return host.exitCode();
    }
    if (view == qwt::host::HostApp::MainView::Absent && libraryLoadsConfig) loadServiceConfigOrTell(host);
    host.showFrame();

    if (const char* shot = std::getenv("QWT_SCREENSHOT"); shot && *shot) {
        const QString file = QString::fromLocal8Bit(shot);
        QTimer::singleShot(0, app, [&host, file] {
            host.frame().grab().save(file);
            QApplication::quit();
        });
    }
    int rc = app->exec();
    host.shutdown();
    return rc;
}
