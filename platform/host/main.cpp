// The portal host program. QWT_SCREENSHOT=<file.png> saves a picture of the main frame once it
// shows and quits (for checks without a display). "--no-main-view" starts the frame without the
// main view library of Common/Host.ini (no login; the frame shows empty).
//
// The program holds Qt and the fonts only: the host module hostmain.so (the services, the frame,
// the database, the login) is loaded beside Qt's start and runs the rest, the splash included.
#include <dlfcn.h>

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/displaycheck.h"
#include "platform/host/fatalsignal.h"
#include "platform/host/preload.h"
#include "platform/host/procenv.h"
#include "platform/host/splash.h"

namespace {

// The run script learns from the status file how the host it did not start itself ended.
int Ended(int exitCode) {
    qwt::host::RecordExitStatus(exitCode);
    return exitCode;
}

std::string ProgramName(const char* argv0) {
    const std::string path = argv0 && *argv0 ? argv0 : "TessaryQWT";
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

int main(int argc, char** argv) {
    qwt::host::PrepareProcessEnvironment();
    // First of all: a crash anywhere later leaves its line in the log and the mark that the next
    // start tells the clerk of.
    const std::string folder = qwt::host::ProgramFolder();
    qwt::host::InstallFatalSignalRecord(folder + "Logs", ProgramName(argc > 0 ? argv[0] : nullptr));
    // Before QApplication: without a display Qt aborts with an English message of its own.
    if (qwt::host::ReportMissingDisplay()) return Ended(1);
    QApplication app(argc, argv);
    // The loader maps and relocates the host module, the service library and the main view
    // library while the fonts are read; the host opens them as before and finds them there.
    // Begun after Qt has loaded its display plug-in, which would otherwise wait
    // for it. Not the service configuration's plug-ins: the main view library loads them after
    // its first window on a first start, and a thread holding the loader meanwhile would hold up
    // every library and symbol the start looks up.
    std::vector<std::string> preload{folder + qwt::host::kHostModule, folder + qwt::host::kServiceLibrary};
    if (std::string view = qwt::host::ConfiguredMainViewLibrary(folder); !view.empty())
        preload.push_back(view.front() == '/' ? view : folder + view);
    // The frame's tool bar (built when the frame shows) asks the style for its extension icon,
    // whose file Qt's image reader identifies by asking the image-format plug-ins: that one is
    // mapped here too.
    preload.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/imageformats/libqjpeg.so");
    qwt::host::LibraryPreloader preloaded(std::move(preload), qwt::host::kHostModuleEntry);
    QApplication::setApplicationName(QStringLiteral("TessaryQWT"));
    qwt::host::ApplyChineseFont();

    const std::string module = folder + qwt::host::kHostModule;
    // Handed over by the preloading thread as soon as the module is there: an opening here would
    // wait for the libraries it loads after it. Opened here only to learn why it failed.
    auto run = reinterpret_cast<qwt::host::HostRunProc>(preloaded.takeFirstEntry());
    if (!run) {
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        run = handle ? reinterpret_cast<qwt::host::HostRunProc>(dlsym(handle, qwt::host::kHostModuleEntry)) : nullptr;
    }
    if (!run) {
        const char* why = dlerror();
        std::fprintf(stderr, "cannot load %s: %s\n", module.c_str(), why ? why : "no entry");
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"),
                        QStringLiteral("加载主程序组件[%1]失败，请重新安装客户端。").arg(QString::fromStdString(module)));
        box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.exec();
        return Ended(1);
    }
    // The module is kept loaded to the end: its objects live until the process ends.
    // No splash yet: the host shows it with the start's first status, unless the first window
    // (the wizard of a first start) comes first.
    return Ended(run(argc, argv, nullptr, &preloaded));
}
