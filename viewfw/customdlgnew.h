#pragma once
// The base of the login and company set-up dialogs: the custom dialog with its title strip (drag,
// double click maximises or restores), drop shadow and close button, plus F1 sent to the host's
// main frame and an operation that brings the window to the foreground.
#include "viewfw/baseforms.h"

namespace qwt::viewfw {

class Tfrm_CustomDlgNew : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_CustomDlgNew(QWidget* owner = nullptr);

    // The title bar's close button; closes the window unless a dialog handles it itself.
    virtual void sbtn_CloseClick();
    // Restores a minimised window, raises it and gives it the focus.
    void BringToForeground();

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

}  // namespace qwt::viewfw
