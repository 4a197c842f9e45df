#pragma once
// The notice that the agent is responsible for the security of the local computer: shown until
// the user confirms it with the tick, then never again for that user.
#include <QLabel>

#include "viewfw/baseforms.h"

namespace qwt::kit {
class TQWTCheckBox;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::shell::home {

class Tfrm_SecurityTips : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_SecurityTips(QWidget* parent = nullptr);

    void chkZxClick();
    void btnOkClick();

    QLabel* lb1 = nullptr;  // children of the dialog, owned by it
    QLabel* Label1 = nullptr;  // the notice, wrapped to the dialog's width
    kit::TQWTCheckBox* chkZx = nullptr;
    kit::TQWTSpeedButton* btnOk = nullptr;

protected:
    void FormShow() override;
    void mousePressEvent(QMouseEvent* e) override;
};

// Shows the notice unless the user acknowledged it ("Tips"/"SecurityTips" = "1"); never raises.
void ShowSecurityTips();

}  // namespace qwt::shell::home
