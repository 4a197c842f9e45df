#pragma once
// The welcome window shown once a company has logged in: a borderless picture that closes
// itself after 180 ticks of its 10 ms timer.
#include <QDialog>
#include <QLabel>
#include <QTimer>

namespace qwt::shell::login {

class TfrmDozaWelcome : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDozaWelcome(QWidget* parent = nullptr);

    // The modal showing; the window closes itself, which answers Cancel.
    int ShowModalWelcome();
    void tmShowTimer();
    int Counter() const { return counter_; }

    QLabel* Image1 = nullptr;
    QTimer* tmShow = nullptr;
    QWidget* pnlPosition = nullptr;
    QLabel* lblPosition = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void FormShow();

private:
    int counter_ = 0;
};

// The built-in picture of the welcome window.
QPixmap DefaultWelcomePicture();

}  // namespace qwt::shell::login
