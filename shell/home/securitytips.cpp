/*
 * Shows a modal notice whose OK button is enabled by ticking a box, and remembers the confirmation
 * in the user's configuration. ShowSecurityTips reads the stored mark and opens the dialog if it
 * is not set; FormShow resets the controls, chkZxClick ties the button to the tick, and btnOkClick
 * writes the mark and closes. Closing in another way writes nothing here, so the notice comes back
 * at the next call.
 */
#include "shell/home/securitytips.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::home {

namespace securitytips_impl {

constexpr const char* kSection = "Tips";
constexpr const char* kKey = "SecurityTips";
constexpr int kWidth = 640;
constexpr int kMinHeight = 241;

QLabel* TipLabel(QWidget* parent, const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace securitytips_impl

using namespace securitytips_impl;

Tfrm_SecurityTips::Tfrm_SecurityTips(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName("frm_SecurityTips");
    if (lblSysTitle) {
        lblSysTitle->setText(QString::fromUtf8("安  全  提  示"));
        lblSysTitle->adjustSize();
    }
    if (btn_Close) btn_Close->hide();
    QWidget* client = ClientArea();
    lb1 = TipLabel(client, "lb1", "尊敬的扣缴义务人：");
    Label1 = TipLabel(client, "Label1",
                      "       为保障青禾平台(扣缴端)的安全稳定运行，保障您计算中的用户数据安全，建议"
                      "您做好本地计算机运行环境的安全防护措施，提高使用人员的网络安全意识，并承担本地运行"
                      "环境安全责任。");
    Label1->setWordWrap(true);
    auto* text = new QVBoxLayout(client);
    text->setContentsMargins(20, 12, 20, 4);
    text->setSpacing(8);
    text->addWidget(lb1);
    text->addWidget(Label1);
    text->addStretch(1);

    // The tick and the button sit in the bottom bar, where every dialog has its buttons.
    chkZx = new kit::TQWTCheckBox(QString::fromUtf8("我已知晓"), pnl_Bottom);
    chkZx->setObjectName("chkZx");
    btnOk = new kit::TQWTSpeedButton(pnl_Bottom);
    btnOk->setObjectName("btnOk");
    btnOk->SetCaption(QString::fromUtf8("确定"));
    btnOk->SetButtonKind(kit::TModalButtonKind::mbkOK);
    btnOk->setFixedSize(60, 32);
    auto* buttons = new QHBoxLayout(pnl_Bottom);
    buttons->setContentsMargins(20, 8, 20, 12);
    buttons->setSpacing(16);
    buttons->addStretch(1);
    buttons->addWidget(chkZx, 0, Qt::AlignVCenter);
    buttons->addWidget(btnOk, 0, Qt::AlignVCenter);
    connect(chkZx, &QCheckBox::toggled, this, [this] { chkZxClick(); });
    connect(btnOk, &kit::TQWTSpeedButton::clicked, this, [this] { btnOkClick(); });

    // As high as the wrapped text needs at the notice's width, whatever the font.
    resize(kWidth, std::max(kMinHeight, layout()->totalHeightForWidth(kWidth)));
}

// The base runs first, then each showing starts unticked with the button off. setChecked emits
// toggled just on a change, so a box that is already clear would not disable the button by itself.
void Tfrm_SecurityTips::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    chkZx->setChecked(false);
    btnOk->setEnabled(false);
}

void Tfrm_SecurityTips::chkZxClick() { btnOk->setEnabled(chkZx->isChecked()); }

void Tfrm_SecurityTips::btnOkClick() {
    // Without a user configuration nothing is stored, yet the dialog still closes as accepted.
    if (chkZx->isChecked())
        if (auto user = GetGlobalUserConfig()) user->WriteString(kSection, kKey, "1");
    done(QDialog::Accepted);
}

// Dragging the body moves the window.
void Tfrm_SecurityTips::mousePressEvent(QMouseEvent* e) {
    // A maximised or minimised window is not moved, and windowHandle is null until a native window
    // exists.
    if (e->button() == Qt::LeftButton && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) &&
        windowHandle())
        windowHandle()->startSystemMove();
    viewfw::Tfrm_CustomedDlg::mousePressEvent(e);
}

void ShowSecurityTips() {
    TraceScope trace("ShowSecurityTips");
    try {
        std::string seen = "0";
        // Without a user configuration seen keeps "0", so the notice is shown on each call.
        if (auto user = GetGlobalUserConfig()) user->ReadString(kSection, kKey, "0", seen);
        if (sameText(seen, "1")) return;
        Tfrm_SecurityTips dialog;
        dialog.ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowSecurityTips", e);
    }
}

}  // namespace qwt::shell::home
