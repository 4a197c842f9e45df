/*
 * Shows the company's arrears in a grid and takes the checked ones through payment. A timer
 * started in the constructor runs the first load, which builds the columns, shows the upgrade
 * notice, downloads the arrears and fills the grid. Paying checks that the chosen rows belong
 * together, obtains the page parameters from the manager, shows the page modally and then asks for
 * the result. The manager and the arrears list are shared by these steps, and a refresh downloads
 * into the list before filling the grid from it. Switching the payment mode stores settings, swaps
 * two menus and leaves the view.
 */
#include "pay/views/thirdview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "viewfw/controls/vornpanel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "pay/views/payservices.h"
#include "pay/views/widgets/paygrid.h"
#include "pay/views/thirdpage.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/failurereport.h"
#include "viewfw/familyroutines.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::pay::views {

namespace third_impl {

using Getter = void (ITaxPayThirdQsxxItem::*)(std::string&);
// Turns a getter with an output parameter into one that returns its text, so that getters can be
// kept in a table and compared in a loop. The item must not be null.
std::string textOf(ITaxPayThirdQsxxItem* item, Getter get) {
    std::string t;
    (item->*get)(t);
    return t;
}


// Missing configuration and a missing key both give empty text, so callers can compare with the
// one value they care about.
std::string userSetting(const char* key) {
    std::string v;
    if (auto config = GetGlobalUserConfig()) config->ReadString("SysConfig", key, "", v);
    return v;
}

// Does nothing when there is no user configuration, and the caller is not told.
void writeUserSetting(const char* key, const std::string& value) {
    if (auto config = GetGlobalUserConfig()) config->WriteString("SysConfig", key, value);
}

}  // namespace third_impl

using third_impl::textOf;

// Compares every row with the first one, which is enough because equality carries over between
// rows. The search goes row by row, and through the rules within a row. If the second row differs
// in deadline and the third in treasury, the deadline message is returned, since the second row is
// met first. Null entries met in the loop are skipped.
std::string CheckArrearsTogether(ITaxPayThirdQsxxItems* chosen) {
    if (!chosen || chosen->GetCount() == 0) return "请选择需要缴税的记录。";
    ComPtr<ITaxPayThirdQsxxItem> first;
    chosen->GetItem(0, first);
    struct Rule {
        third_impl::Getter get;
        const char* message;
    };
    // The order of the table decides which message wins when one row breaks several rules.
    // Treasury, office and registration type are compared through the DM getters, while the grid
    // shows the texts of the MC getters.
    const Rule rules[] = {
        {&ITaxPayThirdQsxxItem::GetSKGKDM, "勾选的记录存在收款国库不一致的记录，请重新选择。"},
        {&ITaxPayThirdQsxxItem::GetSKSSSWJGDM, "勾选的记录存在税款所属税务机关不一致的记录，请重新选择。"},
        {&ITaxPayThirdQsxxItem::GetDJZCLXDM, "勾选的记录存在登记注册类型不一致的记录，请重新选择。"},
        {&ITaxPayThirdQsxxItem::GetJKQX, "勾选的记录存在缴税期限不一致的记录，请重新选择。"}};
    for (int i = 0; i < chosen->GetCount(); ++i) {
        ComPtr<ITaxPayThirdQsxxItem> item;
        chosen->GetItem(i, item);
        if (!item) continue;
        for (const auto& rule : rules)
            if (textOf(item.get(), rule.get) != textOf(first.get(), rule.get)) return rule.message;
    }
    return {};
}

// Cuts by position: "2025-10-31" gives "2025" from offset 0 and "10" from offset 5, so "2025年10月".
// The separator at offset 4 is skipped without being checked. Fewer than 7 characters give empty
// text, which also keeps substr from being called beyond the end.
std::string TaxMonthText(const std::string& skssqz) {
    if (skssqz.size() < 7) return {};
    return skssqz.substr(0, 4) + "年" + skssqz.substr(5, 2) + "月";
}

// Sets up widgets, grid and an empty arrears list, but loads no data. The columns are also left to
// InitView, so the grid has none until the timer fires or InitView is called.
TfrmPayTaxThirdMainView::TfrmPayTaxThirdMainView(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("TfrmPayTaxThirdMainView"));
    setWindowTitle(QStringLiteral("税款缴纳"));
    ModuleCode = "frmPayTaxThird";
    manager_ = Require(GetTaxPayThirdManager(), svctext::TaxPayThirdManager);

    auto* pnlHint = new QWidget(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->setStyleSheet(QStringLiteral("#pnlHint{background:#E8F3FF;}"));
    lblHint = PlainLabel(
        pnlHint, "提示：如果您进行了立即缴税操作，但未完成税款缴纳，可能会造成申报表无法更正和作废。如需更正和作废，请30分钟后操作，");
    lblHint->setWordWrap(true);
    lblZfdd = new QPushButton(QStringLiteral("支付订单管理"), pnlHint);
    lblZfdd->setObjectName(QStringLiteral("lblZfdd"));
    lblZfdd->setFlat(true);
    lblZfdd->setCursor(Qt::PointingHandCursor);
    lblZfdd->setStyleSheet(QStringLiteral("QPushButton{color:#2B7BD6;text-decoration:underline;border:none;}"));
    auto* hint = new QHBoxLayout(pnlHint);
    hint->addWidget(lblHint, 1);
    hint->addWidget(PlainLabel(pnlHint, "或通过【"));
    hint->addWidget(lblZfdd);
    hint->addWidget(PlainLabel(pnlHint, "】作废订单后再操作。"));

    btnTaxPay = viewfw::NamedButton(this, "btnTaxPay", "立即缴税");
    btnChange = viewfw::NamedButton(this, "btnChange", "切换缴税功能");
    auto* pnlVST = new QWidget(this);
    pnlVST->setObjectName(QStringLiteral("pnlVST"));
    auto* tools = new QHBoxLayout();
    tools->addWidget(btnTaxPay);
    tools->addStretch();
    tools->addWidget(btnChange);
    auto* page = new QVBoxLayout(this);
    page->addWidget(pnlHint);
    page->addLayout(tools);
    page->addWidget(pnlVST, 1);

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVST);
    grid::TVstUtils::InitVst(grid_.get(), true, true);
    grid_->Options().SetShowSelectAll(false);
    grid_->Options().SetSortable(false);
    // Supplies cell text on request by the column's PropName, so these strings must match those in
    // BuildColumns. A name without a branch, such as the empty one of the first column, leaves the
    // text as it came in. Rows that are not arrears items are ignored.
    grid_->Events().SetOnGetText([](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                    std::string& text) {
        auto item = row ? queryAs<ITaxPayThirdQsxxItem>(row) : ComPtr<ITaxPayThirdQsxxItem>();
        if (!item || !column) return;
        const std::string& p = column->PropName;
        if (p == "SKSSYF") text = TaxMonthText(textOf(item.get(), &ITaxPayThirdQsxxItem::GetSKSSQZ));
        else if (p == "YZPZZLMC") item->GetYZPZZLMC(text);
        else if (p == "YBTSE") text = widgets::AmountText(item->GetYBTSE());
        else if (p == "YBTYE") text = widgets::AmountText(item->GetYBTYE());
        else if (p == "ZNJHJ") text = widgets::AmountText(item->GetZNJHJ());
        else if (p == "JKQX") item->GetJKQX(text);
        else if (p == "SKGK") item->GetSKGKMC(text);
        else if (p == "SKSSSWJGDM") item->GetSKSSSWJGMC(text);
        else if (p == "DJZCLX") item->GetDJZCLXMC(text);
    });
    // The list must exist before the first download, because DownloadArrears passes this member to
    // the manager.
    manager_->CreateQsxxItems(arrears_);

    connect(btnTaxPay, &QPushButton::clicked, this, &TfrmPayTaxThirdMainView::btnTaxPayClick);
    connect(btnChange, &QPushButton::clicked, this, &TfrmPayTaxThirdMainView::btnChangeClick);
    connect(lblZfdd, &QPushButton::clicked, this, &TfrmPayTaxThirdMainView::lblZfddClick);
    // The delay lets the constructor return first. The modal notice and the download then run from
    // the event loop and not while the view is still being built.
    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(300);
    connect(tmrInit, &QTimer::timeout, this, &TfrmPayTaxThirdMainView::InitView);
    tmrInit->start();
}

// Defined here because the header only forward-declares the grid class, and deleting it through
// unique_ptr needs the full type. The grid goes before the QWidget base deletes pnlVST, the panel
// it was built on.
TfrmPayTaxThirdMainView::~TfrmPayTaxThirdMainView() { grid_.reset(); }

// Clearing first lets InitView run again without doubling the columns.
void TfrmPayTaxThirdMainView::BuildColumns() {
    grid_->Columns().Clear();
    widgets::AddColumns(grid_.get(), {{"", "", 25},
                                      {"税款所属月份", "SKSSYF", 100},
                                      {"报表类型", "YZPZZLMC", 160},
                                      {"应补/退税额", "YBTSE", 150, 1, true},
                                      {"欠税金额", "YBTYE", 150, 1, true},
                                      {"滞纳金", "ZNJHJ", 150, 1, true},
                                      {"缴税期限", "JKQX", 100},
                                      {"收款国库", "SKGK", 120},
                                      {"税款所属税务机关", "SKSSSWJGDM", 120},
                                      {"登记注册类型", "DJZCLX", 200}});
    // These indexes are positions in the list above. A column inserted at the front would move the
    // fixed columns and the record count to the wrong places.
    auto& columns = grid_->Columns();
    columns[0]->Fixed = true;
    columns[1]->Fixed = true;
    columns[1]->Footer().SummaryType = grid::stCount;
    columns[1]->Footer().DisplayFormat = "记录数：0";
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridArrears"));
}

// The order matters: columns must exist before rows are filled, and the modal notice holds back
// the download until it is closed. Stopping the timer avoids a second run when this is called
// directly. initialised_ is set after a reported failure too, so it means that the attempt is
// over, not that data arrived.
void TfrmPayTaxThirdMainView::InitView() {
    tmrInit->stop();
    try {
        BuildColumns();
        ShowPayTaxUpgradeTips();
        DownloadArrears();
        FillGrid();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取欠税信息", "TfrmPayTaxThirdMainView.InitView", e);
    }
    initialised_ = true;
}

// Rows are cleared before the list is downloaded again, so the grid does not go on showing entries
// from the previous download. A nonzero result is shown as a message and not thrown, so callers
// still go on to FillGrid.
void TfrmPayTaxThirdMainView::DownloadArrears() {
    ClearRows(grid_.get());
    if (manager_->DownloadQsxxThird(arrears_, NewProgress().get()) != 0) ShowInfoText(LastMessage(manager_.get()));
}

void TfrmPayTaxThirdMainView::FillGrid() { FillRows<ITaxPayThirdQsxxItem>(grid_.get(), arrears_.get()); }

// Collects the checked rows into a separate list and leaves arrears_ untouched. With nothing
// checked the list is empty, not null, and CheckArrearsTogether answers that case with its own
// message.
ComPtr<ITaxPayThirdQsxxItems> TfrmPayTaxThirdMainView::GetSelectedQsxx() {
    ComPtr<ITaxPayThirdQsxxItems> chosen;
    manager_->CreateQsxxItems(chosen);
    for (grid::RowObject row : grid_->GetCheckedList())
        if (auto item = queryAs<ITaxPayThirdQsxxItem>(row)) chosen->Add(item.get());
    return chosen;
}

// Refusal and confirmation come before the progress starts, so backing out there leaves no
// progress to finish. The phases split the 100 steps into 0 to 50 for the page address, 50 to 80
// for the page dialog and 80 to 100 for the result.
void TfrmPayTaxThirdMainView::btnTaxPayClick() {
    TraceScope trace("TfrmPayTaxThirdMainView.btnTaxPayClick");
    try {
        auto chosen = GetSelectedQsxx();
        const std::string refusal = CheckArrearsTogether(chosen.get());
        if (!refusal.empty()) {
            GetUIService()->ShowInfo(refusal, 0);
            return;
        }
        if (!GetUIService()->Confirm("是否确认要对勾选记录进行缴税？", 0)) return;
        auto progress = NewProgress();
        progress->Start("正在进行缴税", 100, "进度");
        progress->BeginPhase(0, 50);
        ComPtr<ITaxPayThirdUrlItem> page;
        // A zero result without a page object counts as failure as well, since the parameters
        // below are read from it.
        if (manager_->GetPayTaxThirdUrl(chosen.get(), page, progress.get()) != 0 || !page) {
            GetUIService()->ShowInfo("缴税款失败，【" + LastMessage(manager_.get()) + "】。", 0);
            progress->EndPhase();
            progress->Finish();
            return;
        }
        progress->EndPhase();
        progress->BeginPhase(50, 80);
        widgets::PayPageParams params;
        page->GetURL(params.url);
        page->GetDATAID(params.dataId);
        page->GetAPPID(params.appId);
        page->GetSIGN(params.sign);
        // Blocks until the user closes the page dialog. The result is therefore asked for after
        // the user has had the chance to pay in the browser.
        ShowPayTaxThirdPage(params);
        progress->EndPhase();
        progress->BeginPhase(80, 100);
        // Asks about the same list that was sent for payment, so later changes to the check marks
        // do not matter. The arrears are downloaded again only when this succeeds; otherwise the
        // grid keeps its rows.
        if (manager_->GetTaxPaymentResult(chosen.get()) == 0) {
            progress->EndPhase();
            DownloadArrears();
            FillGrid();
        } else {
            GetUIService()->ShowInfo("缴税款失败，【" + LastMessage(manager_.get()) + "】。", 0);
            progress->EndPhase();
        }
        progress->Finish();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("缴税", "TfrmPayTaxThirdMainView.btnTaxPayClick", e);
    }
}

// Trace and failure report carry the name PNGImageButton1Click, so search the log for that and not
// for this method's name. Nothing is changed until the user confirms. The mode is then written to
// both the system and the user configuration, together with the time of the change, before the
// menus are swapped.
void TfrmPayTaxThirdMainView::btnChangeClick() {
    TraceScope trace("TfrmPayTaxThirdMainView.PNGImageButton1Click");
    try {
        if (!ConfirmPayTaxModelChange()) return;
        if (auto config = GetGlobalSysConfig()) config->SetPayType(0);
        third_impl::writeUserSetting("payTax", "0");
        third_impl::writeUserSetting("payTaxModeChangeTime", widgets::PayModeChangeStamp(now()));
        auto menus = Require(viewfw::GetMenuManager(), viewfw::svctext::MenuManager);
        menus->HideMenu("M9300-20-00-00-00");
        menus->ShowMenu("M9300-07-00-00-00");
        close();
        // The clerk lands on the payment function now in force (agreement deduction), not on
        // whatever view lay beneath this one.
        viewfw::family::CallFunc("TfrmPayTaxThirdMainView.btnChangeClick", "300-07-01-00-00", "", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("切换缴税功能", "TfrmPayTaxThirdMainView.PNGImageButton1Click", e);
    }
}

// The grid is reloaded only when the order dialog reports a voided order; just looking at the
// orders costs no download.
void TfrmPayTaxThirdMainView::lblZfddClick() {
    TraceScope trace("TfrmPayTaxThirdMainView.lblZfddClick");
    try {
        if (ShowPayTaxOrderView()) {
            DownloadArrears();
            FillGrid();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("支付订单管理", "TfrmPayTaxThirdMainView.lblZfddClick", e);
    }
}

TfrmPayTaxUpgradeTips::TfrmPayTaxUpgradeTips(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("TfrmPayTaxUpgradeTips"));
    ModuleCode = "frmPayTaxUpgradeTips";
    lblSysTitle->setText(QStringLiteral("税款缴纳功能升级通知"));
    // The casts give the braced list one common element type. Each pointer is tested because the
    // base form may lack a button.
    for (QWidget* b : {static_cast<QWidget*>(btn_Close), static_cast<QWidget*>(btn_Max), static_cast<QWidget*>(btn_Restore)})
        if (b) b->hide();
    resize(472, 305);
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(24, 12, 24, 12);
    for (const char* line : {"尊敬的扣缴义务人：", "      您好！", "      税款缴纳功能已全新升级，升级后将支持单位所有扣缴申报",
                             "欠税记录的税款缴纳。", "      该功能尚在试运行期间，如您需要使用原缴税功能，可点击",
                             "【切换缴税功能】按钮进行换切。", "      试运行结束后，原缴税功能将停用，请您知晓。"})
        body->addWidget(PlainLabel(ClientArea(), line));
    btnConfirm = new QPushButton(QStringLiteral("立即体验"), pnl_Bottom);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnConfirm);
    bottom->addStretch();
    // The flag is stored only by this button. If the notice is closed in another way, it appears
    // again the next time the view loads.
    connect(btnConfirm, &QPushButton::clicked, this, [this] {
        third_impl::writeUserSetting("HasShowPayTaxUpgrade", "1");
        done(QDialog::Accepted);
    });
}

// A setting that was never written reads as empty text, which differs from "1", so the notice is
// shown by default.
void ShowPayTaxUpgradeTips() {
    if (third_impl::userSetting("HasShowPayTaxUpgrade") == "1") return;
    auto dialog = std::make_unique<TfrmPayTaxUpgradeTips>();
    dialog->ShowModal();
}

TfrmPayTaxModelChangeTips::TfrmPayTaxModelChangeTips(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("TfrmPayTaxModelChangeTips"));
    ModuleCode = "frmPayTaxModelChangeTips";
    lblSysTitle->setText(QStringLiteral("切  换  提  醒"));
    resize(530, 267);
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(24, 12, 24, 12);
    for (const char* line :
         {"建议在新功能有问题情况下才使用该功能。", "1. 切换后将无法手动切换回新功能，需在试运行结束后统一切换回新功能。",
          "2. 切换前，如您进行了“立即缴税”操作，且未完成税款缴纳，建议您先",
          "通过“支付订单管理”功能将已有订单作废，以避免切换后，可能无法对", "该笔申报表进行更正或作废操作。"})
        body->addWidget(PlainLabel(ClientArea(), line));
    btnOk = new QPushButton(QStringLiteral("立即切换"), pnl_Bottom);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancle = new QPushButton(QStringLiteral("暂不切换"), pnl_Bottom);
    btnCancle->setObjectName(QStringLiteral("btnCancle"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancle);
    connect(btnOk, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(btnCancle, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// Every outcome other than Accepted counts as a refusal, so closing the dialog without choosing
// changes nothing.
bool ConfirmPayTaxModelChange() {
    auto dialog = std::make_unique<TfrmPayTaxModelChangeTips>();
    return dialog->ShowModal() == QDialog::Accepted;
}

}  // namespace qwt::pay::views
