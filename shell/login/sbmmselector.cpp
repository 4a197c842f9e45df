/*
 * Builds and runs the modal dialog that offers two ways to reset a lost declaration password: a
 * scannable code for the phone app and buttons leading to the web page. ShowSBMMResetChoice
 * creates the dialog, centres it and holds it for the length of the modal call. The first showing
 * writes the code to a bitmap file and loads that file into the picture label. Both buttons end in
 * the same click handler. Exceptions from drawing the code or opening the dialog become reported
 * failures and do not reach the caller.
 */
#include "shell/login/sbmmselector.h"

#include <QGridLayout>
#include <QPixmap>
#include <filesystem>

#include "kernel/log.h"
#include "viewfw/controls/vornpanel.h"
#include "shell/login/downloadapp.h"
#include "shell/login/loginedits.h"
#include "shell/login/loginparts.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::login {

Tfrm_SBMMModSelector::Tfrm_SBMMModSelector(QWidget* owner) : viewfw::Tfrm_CustomDlgNew(owner) {
    lblSysTitle->setText(QStringLiteral("申报密码重置渠道选择"));
    lblSysTitle->adjustSize();
    pnl_Bottom->hide();
    auto* grid = new QGridLayout;
    RoomyColumn(ClientArea(), QSize(480, 300))->addLayout(grid);  // a larger font may take more
    grid->setContentsMargins(24, 12, 24, 20);

    lblTip = new QLabel(QStringLiteral("温馨提示：申报密码遗失，可由税务登记的企业法定代表人或财务负责人通"
                                       "过APP或WEB渠道进行重置，您也可以前往办税大厅重置。"),
                        ClientArea());
    lblTip->setObjectName("lblTip");
    lblTip->setWordWrap(true);
    grid->addWidget(lblTip, 0, 0, 1, 2);

    auto* scan = new QLabel(QStringLiteral("扫码下载 青禾手机端"), ClientArea());
    scan->setAlignment(Qt::AlignCenter);
    grid->addWidget(scan, 1, 0);
    imgQRCode = new QLabel(ClientArea());
    imgQRCode->setObjectName("imgQRCode");
    imgQRCode->setAlignment(Qt::AlignCenter);
    imgQRCode->setMinimumSize(75, 75);
    grid->addWidget(imgQRCode, 2, 0);

    auto* open = new QLabel(QStringLiteral("点击打开"), ClientArea());
    open->setAlignment(Qt::AlignCenter);
    grid->addWidget(open, 1, 1);
    imgWeb = new QPushButton(QStringLiteral("WEB"), ClientArea());
    imgWeb->setObjectName("imgWeb");
    imgWeb->setFixedSize(75, 75);
    imgWeb->setCursor(Qt::PointingHandCursor);
    grid->addWidget(imgWeb, 2, 1, Qt::AlignCenter);
    Label2 = new QPushButton(QStringLiteral("青禾平台WEB"), ClientArea());
    Label2->setObjectName("Label2");
    Label2->setFlat(true);
    Label2->setCursor(Qt::PointingHandCursor);
    grid->addWidget(Label2, 3, 1, Qt::AlignCenter);
    connect(imgWeb, &QPushButton::clicked, this, [this] { imgWebClick(); });
    connect(Label2, &QPushButton::clicked, this, [this] { imgWebClick(); });
    adjustSize();
}

void Tfrm_SBMMModSelector::FormShow() {
    viewfw::Tfrm_CustomDlgNew::FormShow();
    // The flag is set before the drawing, so an attempt that failed is not repeated when the same
    // dialog is shown again.
    if (!generated_) {
        generated_ = true;
        GenerateQRCode();
    }
}

void Tfrm_SBMMModSelector::GenerateQRCode() {
    try {
        std::string fileName;
        std::error_code ec;
        // The 3 sets the module size, so the picture's width is a multiple of 3. Without a file
        // the label just stays empty, and the web buttons still work. The error_code overload
        // keeps the existence test from throwing.
        if (!WriteAppDownloadCode(3, fileName) || !std::filesystem::exists(fileName, ec)) return;
        QPixmap picture;
        if (picture.load(QString::fromStdString(fileName), "BMP")) imgQRCode->setPixmap(picture);
    } catch (const SilentAbort&) {
        // A SilentAbort ends here as a visible failure with its own text, so the user learns why
        // no code appears.
        viewfw::ReportActionFailure("生成二维码", "[Tfrm_SBMMModSelector.GenerateQRCode]",
                          std::runtime_error("二维码内容无法编码。"));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("生成二维码", "[Tfrm_SBMMModSelector.GenerateQRCode]", e);
    }
}

// Neither a page path nor a message for a missing web address is passed.
void Tfrm_SBMMModSelector::imgWebClick() { OpenAppWebPage("", ""); }

void ShowSBMMResetChoice(QWidget* owner) {
    try {
        // The unique_ptr destroys the dialog when the call ends, also after an exception;
        // otherwise it would live on as a child of the owner.
        std::unique_ptr<Tfrm_SBMMModSelector> dialog(new Tfrm_SBMMModSelector(owner));
        CentreDialogOn(dialog.get(), owner);
        dialog->ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开申报密码重置", "[ShowSBMMResetChoice]", e);
    }
}

}  // namespace qwt::shell::login
