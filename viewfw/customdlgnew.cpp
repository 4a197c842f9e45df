#include "viewfw/customdlgnew.h"

#include <QKeyEvent>
#include <QToolButton>

#include "platform/win/winmsg.h"

namespace qwt::viewfw {

Tfrm_CustomDlgNew::Tfrm_CustomDlgNew(QWidget* owner) : Tfrm_CustomedDlg(owner) {
    // The base connects its close button to a plain close; these dialogs route it through the
    // overridable handler instead.
    disconnect(btn_Close, &QToolButton::clicked, nullptr, nullptr);
    connect(btn_Close, &QToolButton::clicked, this, [this] { sbtn_CloseClick(); });
}

void Tfrm_CustomDlgNew::sbtn_CloseClick() { close(); }

void Tfrm_CustomDlgNew::BringToForeground() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

void Tfrm_CustomDlgNew::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        // The host's main frame shows the help; without a registered one it is found by class.
        win::WinHandle main = win::FindWindowByClass("Tfrm_MainFrame");
        if (main) win::PostWinMessage(main, win::msg::F1Help, 0, 0);
        e->accept();
        return;
    }
    Tfrm_CustomedDlg::keyPressEvent(e);
}

}  // namespace qwt::viewfw
