// The portal host program. QWT_SCREENSHOT=<file.png> saves a picture of the main frame once it
// shows and quits (for checks without a display). "--no-main-view" starts the frame without the
// main view library of Common/Host.ini (no login; the frame shows empty).
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/log.h"
#include "platform/host/displaycheck.h"
#include "platform/host/hostapp.h"
#include "platform/host/mainframe.h"
#include "platform/qtl10n/qtl10n.h"
#include "platform/uiprobe/uiprobe.h"

int main(int argc, char** argv) {
    // Before QApplication: without a display Qt aborts with an English message of its own.
    if (qwt::host::ReportMissingDisplay()) return 1;
    QApplication app(argc, argv);
    qwt::uiprobe::installUiProbe();
    QApplication::setApplicationName(QStringLiteral("TessaryQWT"));
    qwt::host::ApplyChineseFont();
    if (!qwt::installChineseQtTexts(app)) qwt::LogError("[TessaryQWT]未找到Qt的中文翻译，按钮文字已设为中文");

    qwt::host::HostApp host(qwt::host::ProgramFolder());
    host.createFrame();
    host.frame().splashStatus("正在启动...");

    std::string error;
    if (!host.startServices(error)) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), QString::fromStdString(error));
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.exec();
        return 1;
    }
    if (!host.loadServiceConfig(error)) {
        // The plug-ins that did load keep working; the reason goes to the user and the log.
        qwt::LogError("[TessaryQWT]加载服务配置失败", error);
        host.frame().infoMsgBox(error.empty() ? "加载服务配置失败" : error);
    }
    host.loadHostConfig();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--no-main-view") host.setMainViewEnabled(false);
    if (host.runMainView() == qwt::host::HostApp::MainView::Refused) {
        // The login failed or was cancelled: the library is told to close, the host ends.
        host.shutdown();
        return host.exitCode();
    }
    host.showFrame();

    if (const char* shot = std::getenv("QWT_SCREENSHOT"); shot && *shot) {
        const QString file = QString::fromLocal8Bit(shot);
        QTimer::singleShot(0, &app, [&host, file] {
            host.frame().grab().save(file);
            QApplication::quit();
        });
    }
    int rc = app.exec();
    host.shutdown();
    return rc;
}
