#pragma once
// The three dialogs of the third-party payment: the payment page (the local page that posts the
// payment's parameters, opened in the desktop's browser), the payment-order management (a
// month's unpaid orders, voided one at a time) and the browser repair, which on this system has
// nothing to download: the desktop's own browser shows the page, and the dialog says so.
#include <QTimer>
#include <memory>
#include <string>

#include "kernel/intf/pay.h"
#include "kernel/intf/paycert.h"
#include "pay/views/jspzlist.h"
#include "pay/views/widgets/payhtml.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPushButton;
class QComboBox;

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::pay::views {

class TfrmPayTaxThirdOperateView : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmPayTaxThirdOperateView(QWidget* parent = nullptr);
    // Writes the page and hands it to the desktop's browser.
    void OpenURL(const widgets::PayPageParams& params);
    const std::string& PagePath() const { return pagePath_; }
    void lblCopyClick();

    QWidget* pnlSucc = nullptr;  // children of the form
    QWidget* pnlWEB = nullptr;
    QLabel* lblHint = nullptr;
    QPushButton* lblCopy = nullptr;
    QPushButton* lblCopy2 = nullptr;
    QPushButton* lblDownLoad = nullptr;
    QPushButton* btnClose = nullptr;

private:
    std::string pagePath_;
};

void ShowPayTaxThirdPage(const widgets::PayPageParams& params);

class TfrmPayTaxOrderView : public TJSPZListDialog {
    Q_OBJECT
public:
    explicit TfrmPayTaxOrderView(QWidget* parent = nullptr);

    // The orders of a month "yyyyMM" (refused before 201909).
    void QueryOrders(const std::string& month);
    void btnZFClick();
    bool Voided() const { return voided_; }
    ITaxPayJSPZItems* Orders() const { return Vouchers(); }

    QPushButton* btnZF = nullptr;  // children of the form

protected:
    void LoadCurrentMonth() override;

private:
    bool voided_ = false;
};

// True when an order was voided while the dialog was open.
bool ShowPayTaxOrderView();

class TfrmNeedCef2623Tip : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TfrmNeedCef2623Tip(QWidget* parent = nullptr);
    void tmrInitTimer();

    QLabel* lblText = nullptr;  // children of the form
    QPushButton* btnCancle = nullptr;
    QTimer* tmrInit = nullptr;

protected:
    void FormShow() override;
};

void ShowNeedCef2623Tip();

// What the repair tells the user instead of downloading a browser runtime.
inline constexpr const char* kBrowserRepairText =
    "本系统使用操作系统的默认浏览器打开缴款页面，无需下载浏览器组件，也不会从网络下载任何程序。"
    "如果页面未能打开，请在系统设置中指定默认浏览器后重试，或点击【复制链接】后粘贴到浏览器地址栏缴款。";

}  // namespace qwt::pay::views
