#pragma once
// The mobile-app download dialog: a QR code of the app's download address, drawn by the QR image
// writer into "ewm.bmp" of the sub-application's temporary folder. The declaration-password reset
// choice draws the same code with smaller modules.
#include <QLabel>
#include <string>

#include "viewfw/customdlgnew.h"

namespace qwt::shell::login {

// Writes the app download address as a QR bitmap "ewm.bmp" into the sub-application's temporary
// folder with the given module size (margin 2, black on white, level L). False
// with an empty name when there is no address; the writer's SilentAbort and other failures pass
// to the caller.
bool WriteAppDownloadCode(int moduleSize, std::string& fileName);

// Centres the dialog on the owner's window, or on the screen without one.
void CentreDialogOn(QWidget* dialog, QWidget* owner);

class Tfrm_DownloadApp : public viewfw::Tfrm_CustomDlgNew {
    Q_OBJECT
public:
    explicit Tfrm_DownloadApp(QWidget* owner);
    // The code picture; false when the file cannot be read as a picture.
    bool LoadCode(const std::string& fileName);
    void GetTitleBackgroundFile(std::string& fileName) override { fileName.clear(); }

    QLabel* lblTitle = nullptr;
    QLabel* imgAPP = nullptr;
};

}  // namespace qwt::shell::login
