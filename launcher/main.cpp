// The start program "startgate": no main window; it runs the start sequence with its dialogs and ends.
#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>

#include "launcher/areaselect.h"
#include "launcher/core/launchenv.h"
#include "launcher/core/launchlog.h"
#include "launcher/core/regionfiles.h"
#include "launcher/core/startseq.h"
#include "launcher/msgdlg.h"
#include "platform/host/displaycheck.h"
#include "platform/host/probeload.h"
#include "platform/host/procenv.h"
#include "platform/qtl10n/qtl10n.h"
#include "platform/winplace/winplace.h"

int main(int argc, char** argv) {
    using namespace qwt::launcher;
    // Private files and a private runtime folder, for this program and the host it starts.
    qwt::host::PrepareProcessEnvironment();
    // Taken before the application object removes the options it knows.
    std::string passThrough = argc > 1 ? argv[1] : "";
    // Without a display Qt would abort with an English message of its own.
    if (qwt::host::ReportMissingDisplay()) return 1;
    QApplication app(argc, argv);
    // On a first start the region question is the first window: its pictures are decoded
    // meanwhile. Not before the application object: an image read then raced Qt's start (the
    // plug-in paths it sets up) and crashed one start in five.
    if (RegionQuestionDue(GetProgramFolder())) PrefetchAreaArt();
    qwt::installChineseQtTexts(app);
    qwt::keepWindowPlacesTrue(app);
    const std::string folder = GetProgramFolder();
    if (std::string why; !qwt::host::InstallUiProbeWhenAsked(folder, why)) WriteLaunchLog(folder, "未能加载界面探针模块：" + why);
    LaunchEnv env = LaunchEnv::Platform(folder);
    env.pump = [] { QCoreApplication::processEvents(); };
    env.showMsg = [](int kind, const std::string& text, const std::string& details) {
        return ShowMsgDlg(kind, QString::fromStdString(text), QString::fromStdString(details));
    };
    env.showWaitHint = [](const std::string& text) { ShowWaitHint(QString::fromStdString(text)); };
    env.closeWaitHint = [] { CloseWaitHint(); };
    env.askRegion = [folder](std::string& areaCode, std::string& editionCode) {
        return AskRegionAndEdition(folder, areaCode, editionCode);
    };
    StartSequence sequence(std::move(env), std::move(passThrough));
    return sequence.Run();
}
