#pragma once
// Where a lost declaration password can be reset: the mobile app (a QR code of its download
// address) or the web page.
#include <QLabel>
#include <QPushButton>
#include <string>

#include "viewfw/customdlgnew.h"

namespace qwt::shell::login {

class Tfrm_SBMMModSelector : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit Tfrm_SBMMModSelector(QWidget* owner);

    // Draws the app's download address into the code picture.
    void GenerateQRCode();
    void imgWebClick();

    QLabel* lblTip = nullptr;
    QLabel* imgQRCode = nullptr;
    QPushButton* Label2 = nullptr;
    QPushButton* imgWeb = nullptr;

protected:
    void FormShow() override;

private:
    bool generated_ = false;
};

}  // namespace qwt::shell::login
