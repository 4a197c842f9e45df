/*
 * Builds the payment page dialog, the order dialog and the browser repair notice, each with a
 * small function that runs it modally. The payment dialog writes a local HTML page from the
 * caller's parameters, hands it to the desktop and keeps its path, which the copy links read
 * later. The order dialog adds voiding to the month list of its base class and remembers it in a
 * flag the caller reads after closing. The repair notice starts a short timer when shown, and the
 * timer's handler gives the explanation and closes it.
 */
#include "pay/views/thirdpage.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "viewfw/controls/vornpanel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "pay/views/payservices.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::pay::views {

namespace page_impl {

// The caption goes through UTF-8 because it holds Chinese text, while the object name is plain
// ASCII. The parent owns the button, so callers keep the pointer without deleting it.
QPushButton* linkButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton{color:#2B7BD6;text-decoration:underline;border:none;}"));
    return b;
}


// Gives empty text when there is no sub-application object. OpenURL passes the result straight to
// WritePayTaxHtml as the target folder.
std::string tempFolder() {
    std::string folder;
    if (auto sub = GetGlobalSubAppInfo()) sub->GetTempPath(folder);
    return folder;
}

}  // namespace page_impl

using page_impl::linkButton;

// Builds both message panels up front. Which one applies is known only after OpenURL has tried the
// browser, so pnlSucc starts hidden and OpenURL sets the visibility of both.
TfrmPayTaxThirdOperateView::TfrmPayTaxThirdOperateView(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("TfrmPayTaxThirdOperateView"));
    setWindowTitle(QStringLiteral("税款缴纳"));
    ModuleCode = "frmPayTaxThirdOperate";
    lblSysTitle->setText(QStringLiteral("税款缴纳"));
    resize(760, 320);

    pnlSucc = new QWidget(ClientArea());
    pnlSucc->setObjectName(QStringLiteral("pnlSucc"));
    lblHint = PlainLabel(pnlSucc, "缴款页面已在浏览器中打开，请在浏览器中完成缴款后关闭本窗口。如果页面无法正常操作，您可以【");
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblCopy = linkButton(pnlSucc, "lblCopy", "复制链接");
    auto* succ = new QHBoxLayout(pnlSucc);
    succ->addWidget(lblHint);
    succ->addWidget(lblCopy);
    succ->addWidget(PlainLabel(pnlSucc, "】到浏览器地址栏粘贴后缴款（三方协议缴税需点击【立即支付】后才能选择缴款账号）"));
    succ->addStretch();
    pnlSucc->hide();

    pnlWEB = new QWidget(ClientArea());
    pnlWEB->setObjectName(QStringLiteral("pnlWEB"));
    lblDownLoad = linkButton(pnlWEB, "lblDownLoad", "在线修复");
    lblCopy2 = linkButton(pnlWEB, "lblCopy2", "复制链接");
    auto* web = new QHBoxLayout(pnlWEB);
    web->addWidget(PlainLabel(pnlWEB, "检测到系统环境异常，您可以【"));
    web->addWidget(lblDownLoad);
    web->addWidget(PlainLabel(pnlWEB, "】修复后再进行税款缴纳，也可以【"));
    web->addWidget(lblCopy2);
    web->addWidget(PlainLabel(pnlWEB, "】，在浏览器地址栏粘贴后缴款。"));
    web->addStretch();

    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(20, 20, 20, 20);
    body->addWidget(pnlSucc);
    body->addWidget(pnlWEB);
    body->addStretch();

    btnClose = new QPushButton(QStringLiteral("关闭"), pnl_Bottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(lblCopy, &QPushButton::clicked, this, &TfrmPayTaxThirdOperateView::lblCopyClick);
    connect(lblCopy2, &QPushButton::clicked, this, &TfrmPayTaxThirdOperateView::lblCopyClick);
    connect(lblDownLoad, &QPushButton::clicked, this, [] { ShowNeedCef2623Tip(); });
}

// Must run before the copy links have anything to copy, since it sets pagePath_. An empty path
// from WritePayTaxHtml means the page was not written: the reason is logged and shown, and the
// browser is not called. Exceptions are reported here and do not reach the caller.
void TfrmPayTaxThirdOperateView::OpenURL(const widgets::PayPageParams& params) {
    TraceScope trace("TfrmPayTaxThirdOperateView.OpenURL");
    try {
        std::string reason;
        pagePath_ = widgets::WritePayTaxHtml(page_impl::tempFolder(), params, reason);
        if (pagePath_.empty()) {
            LogError("[TfrmPayTaxThirdOperateView.BulidHtmlForDsfzf]" + reason);
            GetUIService()->ShowInfo("打开缴款页面失败：" + reason, 0);
            return;
        }
        // The file's address as one argument to the desktop's opener.
        const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(pagePath_)));
        // The two panels exclude each other. A true result says that the desktop accepted the
        // request, not that the page loaded, which is why the success panel offers a copy link
        // too.
        pnlSucc->setVisible(opened);
        pnlWEB->setVisible(!opened);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开缴款页面", "TfrmPayTaxThirdOperateView.OpenURL", e);
    }
}

void TfrmPayTaxThirdOperateView::lblCopyClick() {
    if (pagePath_.empty()) return;
    QApplication::clipboard()->setText(QStringLiteral("file://") + QString::fromStdString(pagePath_));
    if (auto* b = qobject_cast<QPushButton*>(sender()))
        b->setStyleSheet(QStringLiteral("QPushButton{color:rgb(128,0,255);text-decoration:underline;border:none;}"));
}

// The page is opened before the modal loop starts, so the dialog appears with the right panel
// already chosen. ShowModal blocks, so a caller continues once the user has closed the dialog.
void ShowPayTaxThirdPage(const widgets::PayPageParams& params) {
    auto dialog = std::make_unique<TfrmPayTaxThirdOperateView>();
    dialog->OpenURL(params);
    dialog->ShowModal();
}

TfrmPayTaxOrderView::TfrmPayTaxOrderView(QWidget* parent)
    : TJSPZListDialog("TfrmPayTaxOrderView", "支付订单管理", "电子税票号码", parent) {
    btnZF = new QPushButton(QStringLiteral("作废"), ClientArea());
    btnZF->setObjectName(QStringLiteral("btnZF"));
    Actions()->addWidget(btnZF);
    connect(btnZF, &QPushButton::clicked, this, &TfrmPayTaxOrderView::btnZFClick);
    connect(btnQuery, &QPushButton::clicked, this, [this] { QueryOrders(ChosenMonth()); });
}

// Sets the month chooser and queries with the same value, so the list matches the month displayed
// above it.
void TfrmPayTaxOrderView::LoadCurrentMonth() {
    const std::string sdyf = CurrentSDYF();
    SetMonth(sdyf);
    QueryOrders(sdyf);
}

void TfrmPayTaxOrderView::QueryOrders(const std::string& month) {
    Download(month, "系统不支持该税款所属期的支付订单查询。", "");
}

// Focused reports through its flag whether a row is selected, apart from the order it returns. No
// selection gets a message, while a selected row without an order ends silently. After the cancel
// call the manager's last message, if there is one, is shown, and the tmInit timer is started. An
// exception leaves voided_ as it was.
void TfrmPayTaxOrderView::btnZFClick() {
    TraceScope trace("TfrmPayTaxOrderView.btnZFClick");
    try {
        bool focused = false;
        auto order = Focused(focused);
        if (!focused) {
            GetUIService()->ShowInfo("请选择需要作废的记录。", 0);
            return;
        }
        if (!order || !GetUIService()->Confirm("确定要作废该订单吗？", 0)) return;
        manager_->CancelYHJKPZ_Cloud(order.get(), NewProgress().get());
        const std::string message = LastMessage(manager_.get());
        if (!message.empty()) GetUIService()->ShowResultText(message, "保存;确定", "提示信息");
        voided_ = true;
        tmInit->start();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("作废订单", "TfrmPayTaxOrderView.btnZFClick", e);
    }
}

// The flag is read after the modal loop has ended, while the unique_ptr still holds the dialog.
bool ShowPayTaxOrderView() {
    auto dialog = std::make_unique<TfrmPayTaxOrderView>();
    dialog->ShowModal();
    return dialog->Voided();
}

TfrmNeedCef2623Tip::TfrmNeedCef2623Tip(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("TfrmNeedCef2623Tip"));
    setWindowTitle(QStringLiteral("提示"));
    ModuleCode = "frmNeedCefTip";
    lblSysTitle->setText(QStringLiteral("提示"));
    if (btn_Close) btn_Close->hide();
    resize(540, 193);
    lblText = PlainLabel(ClientArea(), "正在检查缴款页面的打开方式，请稍候……");
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(20, 16, 20, 16);
    body->addWidget(lblText);
    btnCancle = new QPushButton(QStringLiteral("取消"), pnl_Bottom);
    btnCancle->setObjectName(QStringLiteral("btnCancle"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnCancle);
    connect(btnCancle, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // The timer is a child of the dialog. Cancelling within the 300 ms destroys it with the dialog
    // in ShowNeedCef2623Tip, and the explanation is then not shown.
    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(300);
    connect(tmrInit, &QTimer::timeout, this, &TfrmNeedCef2623Tip::tmrInitTimer);
}

// The delay counts from showing, not from construction, so the waiting text can be seen before the
// explanation replaces it.
void TfrmNeedCef2623Tip::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    tmrInit->start();
}

// Public, so it can also be called directly. Stopping the timer first keeps a pending tick from
// showing the message a second time.
void TfrmNeedCef2623Tip::tmrInitTimer() {
    tmrInit->stop();
    // Nothing is downloaded or installed: the page is shown by the desktop's browser. The dialog
    // says what the repair would have done and what the user can do instead.
    LogInfo("[TfrmNeedCef2623Tip.tmrInitTimer]未下载浏览器组件：缴款页面由系统默认浏览器打开");
    GetUIService()->ShowInfo(kBrowserRepairText, 0);
    done(QDialog::Accepted);
}

void ShowNeedCef2623Tip() {
    auto dialog = std::make_unique<TfrmNeedCef2623Tip>();
    dialog->ShowModal();
}

}  // namespace qwt::pay::views
