/*
 * Turns the mobile app's download address into a QR bitmap and shows it in a modal dialog, and
 * separately opens the app's web pages in the browser. ShowDownloadAppView drives the first path:
 * GenerateQRCode calls WriteAppDownloadCode, and the bitmap file it leaves in the temporary folder
 * is what LoadCode reads back. Both paths get their address from the same dictionary. Failures
 * while drawing become false plus a log entry, so the user sees one message from
 * ShowDownloadAppView.
 */
#include "shell/login/downloadapp.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "viewfw/controls/vornpanel.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "shell/login/loginedits.h"
#include "shell/login/loginparts.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::login {

namespace downloadapp_detail {

constexpr std::uint32_t kWhite = 16777215;
constexpr std::uint32_t kBlack = 0;

ComPtr<IQHAPPDownLoadUrlCodeDict> AddressDict() {
    return GetCodeDict<IQHAPPDownLoadUrlCodeDict>(&ICodeDictService::GetQHAPPDownLoadUrlCodeDict);
}

}  // namespace downloadapp_detail

// The name is set before the writer runs, so after an exception it may name a file that was not
// written. The file name is fixed: another call targets the same path, and a picture has to be
// loaded before then.
bool WriteAppDownloadCode(int moduleSize, std::string& fileName) {
    using namespace downloadapp_detail;
    fileName.clear();
    std::string address;
    AddressDict()->GetAppUrl("", address);
    if (address.empty()) return false;
    std::string folder;
    // Without sub-application info the folder stays empty and ends in the same exception as an
    // unset path.
    if (auto sub = GetGlobalSubAppInfo()) sub->GetTempPath(folder);
    if (folder.empty()) throw std::runtime_error("临时目录未设置。");
    if (folder.back() != '/') folder += '/';
    MakePrivateFolder(folder);
    fileName = folder + "ewm.bmp";
    WriteQRBitmap(address, fileName, 2, kWhite, kBlack, false, 0, false, false, moduleSize);
    return true;
}

// Uses the dialog's current width and height, so call it once the size is settled. An owner whose
// window is hidden counts as no owner. With an 800x600 window at (100,100) the centre is
// (499,399), and a 400x300 dialog goes to (299,249).
void CentreDialogOn(QWidget* dialog, QWidget* owner) {
    QRect area;
    if (owner && owner->window()->isVisible()) {
        area = owner->window()->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        area = screen->availableGeometry();
    }
    if (area.isValid()) dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

void OpenAppWebPage(const std::string& path, const std::string& emptyMessage) {
    using namespace downloadapp_detail;
    std::string address;
    try {
        AddressDict()->GetWebUrl("", address);
    } catch (const std::exception& e) {
        // The user is told below: an empty address shows its own message.
        LogError("[OpenAppWebPage]", e.what());
    }
    // Surrounding blanks would spoil the joined address, and an address of blanks alone has to
    // count as empty.
    address = trim(address);
    if (address.empty()) {
        if (!emptyMessage.empty()) ShowRegMessage(emptyMessage);
        return;
    }
    // The address comes from a downloaded setting: only a web page is handed to the browser,
    // never a file or a program.
    const QUrl url(QString::fromStdString(address + path), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The host test also refuses text that has a web scheme but names no server. A refused address
    // is only logged; the user gets no message.
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) {
        LogError("[OpenAppWebPage]网址不是网页地址：" + address + path);
        return;
    }
    QDesktopServices::openUrl(url);
}

// ---- Tfrm_DownloadApp --------------------------------------------------------------------------

Tfrm_DownloadApp::Tfrm_DownloadApp(QWidget* owner) : viewfw::Tfrm_CustomDlgNew(owner) {
    lblSysTitle->hide();
    pnl_Bottom->hide();
    QVBoxLayout* layout = RoomyColumn(ClientArea(), QSize(360, 321));  // a larger font may take more
    layout->setContentsMargins(20, 10, 20, 20);
    lblTitle = new QLabel(QStringLiteral("请使用手机扫描二维码，下载青禾手机端"), ClientArea());
    lblTitle->setObjectName("lblTitle");
    lblTitle->setAlignment(Qt::AlignCenter);
    imgAPP = new QLabel(ClientArea());
    imgAPP->setObjectName("imgAPP");
    imgAPP->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblTitle);
    // The stretch gives the picture the height left over by the title.
    layout->addWidget(imgAPP, 1);
    adjustSize();
}

bool Tfrm_DownloadApp::LoadCode(const std::string& fileName) {
    QPixmap picture;
    // The format is named, so the content is read as a bitmap without guessing. On failure the
    // label keeps what it showed.
    if (!picture.load(QString::fromStdString(fileName), "BMP")) return false;
    imgAPP->setPixmap(picture);
    return true;
}

bool GenerateQRCode(std::string& fileName) {
    fileName.clear();
    try {
        return WriteAppDownloadCode(5, fileName);
    } catch (const SilentAbort&) {
        // Both failures reach the user through the caller's "加载APP二维码失败" message.
        LogError("[GenerateQRCode]", "生成二维码异常。");
    } catch (const std::exception& e) {
        // Both failures reach the user through the caller's "加载APP二维码失败" message.
        LogError("[GenerateQRCode]" + std::string(e.what()), "生成二维码异常。");
    }
    return false;
}

void ShowDownloadAppView(QWidget* loginWindow) {
    try {
        std::string fileName;
        std::error_code ec;
        // The error-code form of exists does not throw; a path that cannot be examined counts as
        // absent.
        if (!GenerateQRCode(fileName) || !std::filesystem::exists(fileName, ec)) {
            ShowRegMessage("加载APP二维码失败，请联系主管税务机关。");
            return;
        }
        std::unique_ptr<Tfrm_DownloadApp> dialog(new Tfrm_DownloadApp(loginWindow));
        dialog->LoadCode(fileName);
        CentreDialogOn(dialog.get(), loginWindow);
        dialog->ShowModal();
    } catch (const std::exception& e) {
        LogError("[ShowDownloadAppView]", e.what());
        viewfw::ReportActionFailure("加载APP二维码", "[ShowDownloadAppView]", std::string("请联系主管税务机关。"));
    }
}

}  // namespace qwt::shell::login
