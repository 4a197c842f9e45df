#include "shell/home/securitytips.h"

#include <QMouseEvent>
#include <QWindow>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/speedbutton.h"

namespace qwt::shell::home {

namespace securitytips_impl {

constexpr const char* kSection = "Tips";
constexpr const char* kKey = "SecurityTips";

QLabel* TipLine(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    l->move(left, top);
    return l;
}

}  // namespace securitytips_impl

using namespace securitytips_impl;

Tfrm_SecurityTips::Tfrm_SecurityTips(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName("frm_SecurityTips");
    resize(640, 241);
    if (lblSysTitle) lblSysTitle->setText(QString::fromUtf8("安  全  提  示"));
    if (btn_Close) btn_Close->hide();
    QWidget* client = ClientArea();
    lb1 = TipLine(client, "lb1", "尊敬的扣缴义务人：", 20, 20);
    Label1 = TipLine(client, "Label1",
                     "       为保障青禾平台(扣缴端)的安全稳定运行，保障您计算中的用户数据安全，建议", 32, 49);
    Label2 = TipLine(client, "Label2",
                     "您做好本地计算机运行环境的安全防护措施，提高使用人员的网络安全意识，并承担本地运行", 32, 77);
    Label3 = TipLine(client, "Label3", "环境安全责任。", 32, 105);
    chkZx = new kit::TQWTCheckBox(QString::fromUtf8("我已知晓"), client);
    chkZx->setObjectName("chkZx");
    chkZx->move(424, 144);
    btnOk = new kit::TQWTSpeedButton(client);
    btnOk->setObjectName("btnOk");
    btnOk->SetCaption(QString::fromUtf8("确定"));
    btnOk->SetButtonKind(kit::TModalButtonKind::mbkOK);
    btnOk->setGeometry(522, 136, 60, 32);
    connect(chkZx, &QCheckBox::toggled, this, [this] { chkZxClick(); });
    connect(btnOk, &kit::TQWTSpeedButton::clicked, this, [this] { btnOkClick(); });
}

void Tfrm_SecurityTips::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    chkZx->setChecked(false);
    btnOk->setEnabled(false);
}

void Tfrm_SecurityTips::chkZxClick() { btnOk->setEnabled(chkZx->isChecked()); }

void Tfrm_SecurityTips::btnOkClick() {
    if (chkZx->isChecked())
        if (auto user = GetGlobalUserConfig()) user->WriteString(kSection, kKey, "1");
    done(QDialog::Accepted);
}

// Dragging the body moves the window.
void Tfrm_SecurityTips::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) &&
        windowHandle())
        windowHandle()->startSystemMove();
    viewfw::Tfrm_CustomedDlg::mousePressEvent(e);
}

void ShowSecurityTips() {
    TraceScope trace("ShowSecurityTips");
    try {
        std::string seen = "0";
        if (auto user = GetGlobalUserConfig()) user->ReadString(kSection, kKey, "0", seen);
        if (sameText(seen, "1")) return;
        Tfrm_SecurityTips dialog;
        dialog.ShowModal();
    } catch (const std::exception& e) {
        LogError(std::string("[ShowSecurityTips]") + e.what());
    }
}

}  // namespace qwt::shell::home
