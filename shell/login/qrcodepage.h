#pragma once
// The QR page of the login window: the code picture fetched from the servers, its refresh picture,
// the links of the page and the corner back to the account page. The poller reports to the page
// with the QR messages; the page reaches its window only through ILoginWindowHost.
#include <QPushButton>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/identity.h"
#include "shell/login/loginparts.h"
#include "shell/login/qrcodelogin.h"

namespace qwt::kit {
class TPNGImageState;
}

namespace qwt::shell::login {

// A corner picture that reacts only in its upper-right triangle (Y <= X * Height / Width): there
// the cursor is the pointing hand and a click runs onClick; elsewhere nothing happens.
class TCornerSwitch : public QWidget {
public:
    explicit TCornerSwitch(QWidget* parent = nullptr);
    std::function<void()> onClick;
    bool InTriangle(QPoint p) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TQRCodePage : public QWidget {
    Q_OBJECT
public:
    TQRCodePage(ILoginWindowHost* host, QWidget* parent);
    ~TQRCodePage() override;

    void EnterQRCodeLogin();
    void LeaveQRCodeLogin();

    // Event handlers of the page.
    void imgQRCodeClick();
    void lblDownloadAppClick();
    void lblRegisterClick();
    void lblQRCodeOfflineClick();
    void imgQRCodeSwitchClick();

    QLabel* Label3 = nullptr;
    QLabel* imgQRTtile = nullptr;
    kit::TPNGImageState* imgQRCode = nullptr;
    TCornerSwitch* imgQRCodeSwitch = nullptr;
    QPushButton* imgAccountTip = nullptr;
    QPushButton* lblQRCodeOffline = nullptr;
    QPushButton* lblRegister = nullptr;
    QPushButton* lblDownloadApp = nullptr;

protected:
    bool event(QEvent* e) override;

private:
    void QRCodeEvent(int code, std::intptr_t lparam);
    void QRCodeBusy(bool busy);
    void QRCodeAcquireSucc(const std::string* bytes);
    void ShowRefreshPicture();
    // The identity service's last error text; empty when there is none.
    static std::string IdentityErrorText();
    bool QRMethodActive() const;

    ILoginWindowHost* host_;
    ComPtr<IIdentityParam> qrParam_;
    ComPtr<TQRCodeLogin> qrLogin_;
    bool busy_ = false;
};

}  // namespace qwt::shell::login
