/*
 * Lists the bank-side payment vouchers of the current month, exports one as a workbook, and offers
 * dialogs for issued vouchers and for the payer's bank account. A timer started by the constructor
 * runs the load: vouchers first, then payment batches if a voucher needs them, then ReLoadData
 * removes what no longer belongs, and the grid is filled. The grid takes its figures from
 * batches_, not from the vouchers, so the two lists must be kept in step. Exporting and cancelling
 * start the load again.
 */
#include "pay/views/voucherview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/bo/declare/states.h"
#include "kernel/bo/paysums.h"
#include "kernel/getters.h"
#include "viewfw/controls/vornpanel.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/moneysum.h"
#include "kernel/rtl/text.h"
#include "pay/views/k7view.h"
#include "pay/views/payservices.h"
#include "pay/views/widgets/paygrid.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::pay::views {

namespace voucher_impl {


ComPtr<IQWT_DeclareInfo> declarationOf(ITaxPayYHDJKPZItem* v) {
    ComPtr<IQWT_DeclareInfo> d;
    if (v) v->GetDeclareInfo(d);
    return d;
}

// Lets a getter be used inside an expression; a null declaration gives an empty text instead of a
// call.
std::string text(IQWT_DeclareInfo* d, void (IQWT_DeclareInfo::*get)(std::string&)) {
    std::string t;
    if (d) (d->*get)(t);
    return t;
}


// The save dialog of a voucher workbook: the chosen name with ".xls", or empty when cancelled, in
// use (told) or refused by the output check.
std::string chooseVoucherFile(const std::string& proposed) {
    std::string file = proposed;
    if (!GetUIService()->SaveFileDialog(file, "银行端缴款凭证", "xls", "导出EXCEL文件（*.xls）|*.xls")) return {};
    // The suffix is settled first, so that the in-use test and the output check see the name that
    // is really written.
    file = widgets::WithXlsSuffix(file);
    auto funcs = GetBaseFuncs();
    if (funcs->IsFileInUse(file)) {
        GetUIService()->ShowInfo(widgets::FileInUseText(file), 0);
        return {};
    }
    return funcs->CheckOutputFile(file) ? file : std::string();
}

// Asks whether the payer's account goes with the voucher; false when the agent cancelled the
// choice. accounts are downloaded on first need.
bool askAccount(ITaxPayK7Manager* manager, ComPtr<ITaxPayK7YHXXItems>& accounts, bool& withAccount,
                ComPtr<ITaxPayK7YHXXItem>& chosen) {
    // There are two ways to true without an account: the agent declines here, or confirms the
    // dialog with no bank chosen. Callers must therefore accept a null chosen even when
    // withAccount is true. The downloaded list stays in the caller's accounts, so a later export
    // can use it again.
    withAccount = GetUIService()->AskYesNo("是否需要导出缴款银行信息？") == 1;
    if (!withAccount) return true;
    if (!accounts) manager->DownLoadYHXX(accounts, NewProgress().get());
    return ShowYHXXSelectView(accounts.get(), chosen);
}

}  // namespace voucher_impl

using namespace voucher_impl;

Tfrm_PayTaxYHDJKPZView::Tfrm_PayTaxYHDJKPZView(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("Tfrm_PayTaxYHDJKPZView"));
    setWindowTitle(QStringLiteral("打印银行端缴款凭证"));
    ModuleCode = "frmYHDJKPZ";
    manager_ = Require(GetTaxPayK7Manager(), svctext::TaxPayK7Manager);
    manager_->CreateYHDJKPZItems(vouchers_);
    manager_->CreateYHDJKPZItems(ticked_);
    manager_->CreatePCItems(batches_);
    manager_->CreatePCQueryCondition(condition_);

    lblSDYF = new QLabel(QString::fromStdString(MonthCaption(CurrentSDYF())), this);
    lblSDYF->setObjectName(QStringLiteral("lblSDYF"));
    btnExport = viewfw::NamedButton(this, "btnExport", "导出");
    btnYKJCX = viewfw::NamedButton(this, "btnYKJCX", "已开具查询");
    auto* pnlVST = new QWidget(this);
    auto* head = new QHBoxLayout();
    head->addWidget(lblSDYF);
    head->addWidget(viewfw::ViewTitleLabel(this, "税款缴纳"));
    head->addStretch();
    auto* tools = new QHBoxLayout();
    tools->addWidget(btnExport);
    tools->addWidget(btnYKJCX);
    tools->addStretch();
    auto* hints = new QVBoxLayout();
    auto* title = PlainLabel(this, "温馨提示：");
    title->setStyleSheet(QStringLiteral("color:#FF6B08;font-weight:bold;"));
    hints->addWidget(title);
    for (const char* line :
         {"1、若企业未与税局、银行签订《委托银行代缴税款三方协议书》，请导出【银行端查询缴款凭证】，并打印此凭证前往商业银行网点完成税款缴纳；",
          "2、缴税凭证导出后，请及时打印前往银行缴纳税款，逾期则需要作废凭证重新导出，并且可能会产生滞纳金；",
          "3、已开具未缴税的银行端缴款凭证可通过【已开具查询】功能查询。"})
        if (auto* l = PlainLabel(this, line)) {
            l->setWordWrap(true);
            hints->addWidget(l);
        }
    auto* page = new QVBoxLayout(this);
    page->addLayout(head);
    page->addLayout(tools);
    page->addWidget(pnlVST, 1);
    page->addLayout(hints);

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVST);
    grid::TVstUtils::InitVst(grid_.get(), true, true);
    // Ticking all rows at once would serve no purpose, since btnExportClick refuses more than one.
    grid_->Options().SetShowSelectAll(false);
    grid_->Options().SetSortable(false);
    // Goes from the row to its declaration and from there, by WYSBH, to the batch that holds the
    // figures. If either is missing the cell stays as it came in, the category column included.
    grid_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                        std::string& cell) {
        auto v = row ? queryAs<ITaxPayYHDJKPZItem>(row) : ComPtr<ITaxPayYHDJKPZItem>();
        if (!v || !column) return;
        auto d = declarationOf(v.get());
        if (!d) return;
        const int at = batches_->IndexOfWYSBH(text(d.get(), &IQWT_DeclareInfo::GetWYSBH));
        ComPtr<ITaxPayK7PCItem> batch;
        if (at >= 0) batches_->GetItem(at, batch);
        if (!batch) return;
        // The figures were checked when the batches were loaded (tmrInitTimer).
        const Currency lateFee = BatchLateFee(batch.get());
        const std::string& p = column->PropName;
        if (p == "SBZL") {
            std::string bblb;
            d->GetBBLB(bblb);
            cell = ReportCategoryName(bblb);
        } else if (p == "SBLX") cell = widgets::DeclareTypeText(d->GetSBLX(), true);
        else if (p == "YBTSE") cell = widgets::AmountText(BatchTaxWithoutLateFee(batch.get()));
        else if (p == "ZNJ") cell = widgets::AmountText(lateFee);
        else if (p == "JKQX") cell = dateToStr(batch->GetJKQX());
    });
    widgets::AddColumns(grid_.get(), {{"", "", 25},
                                      {"申报种类", "SBZL", 155},
                                      {"申报类型", "SBLX", 100},
                                      {"欠税金额", "YBTSE", 160, 1},
                                      {"滞纳金", "ZNJ", 150, 1},
                                      {"缴款期限", "JKQX", 135}});
    grid_->Columns()[1]->Footer().SummaryType = grid::stCount;
    grid_->Columns()[1]->Footer().DisplayFormat = "记录数：0";
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridVouchers"));
    grid_->MainTree()->setSelectionMode(QAbstractItemView::MultiSelection);

    connect(btnExport, &QPushButton::clicked, this, &Tfrm_PayTaxYHDJKPZView::btnExportClick);
    connect(btnYKJCX, &QPushButton::clicked, this, &Tfrm_PayTaxYHDJKPZView::btnYKJCXClick);
    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(10);
    connect(tmrInit, &QTimer::timeout, this, &Tfrm_PayTaxYHDJKPZView::tmrInitTimer);
    // Started here and not on show, so reopening the window does not load again by itself; the 10
    // ms let the constructor finish first.
    tmrInit->start();
}

// The grid's text handler captures this and reads batches_, so the grid is released before the
// other members.
Tfrm_PayTaxYHDJKPZView::~Tfrm_PayTaxYHDJKPZView() { grid_.reset(); }

ComPtr<ITaxPayK7PCItem> Tfrm_PayTaxYHDJKPZView::BatchOfSbxh(const std::string& sbxh) const {
    for (int i = 0; i < batches_->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        batches_->GetItem(i, b);
        std::string key;
        if (b) b->GetSBXH(key);
        if (b && key == sbxh) return b;
    }
    return {};
}

// Runs for the first load and again after an export or a cancelled voucher. A failed voucher load
// is shown, but the steps below still run on what vouchers_ holds.
void Tfrm_PayTaxYHDJKPZView::tmrInitTimer() {
    tmrInit->stop();
    try {
        const std::string sdyf = CurrentSDYF();
        condition_->ClearCondition();
        condition_->SetSDYF_Q(sdyf);
        condition_->SetSDYF_Z(sdyf);
        if (manager_->LoadTaxPayYHDJKPZObject(condition_.get(), vouchers_, NewProgress().get()) == -1)
            viewfw::ShowResultMessage("获取结果", LastError(manager_.get()).get(), "关闭");
        // Batches are downloaded only if at least one voucher is a cloud payment; one hit is
        // enough for the whole list.
        bool cloud = false;
        for (int i = 0; vouchers_ && i < vouchers_->GetCount(); ++i) {
            ComPtr<ITaxPayYHDJKPZItem> v;
            vouchers_->GetItem(i, v);
            auto d = declarationOf(v.get());
            if (IsCloudPayment(d.get())) cloud = true;
        }
        if (cloud) {
            condition_->ClearCondition();
            condition_->SetSDYF_Q(sdyf);
            condition_->SetSDYF_Z(sdyf);
            manager_->DownLoadMX(batches_, condition_.get(), NewProgress().get());
            viewfw::ShowResultMessage("获取结果", LastError(manager_.get()).get(), "关闭");
            try {
                for (int i = 0; i < batches_->GetCount(); ++i) {
                    ComPtr<ITaxPayK7PCItem> batch;
                    batches_->GetItem(i, batch);
                    // The result is dropped on purpose: the call is there to raise SumOverflow
                    // now, inside this try block. Otherwise the same sum would first fail in the
                    // grid's text handler, while Qt is drawing, where an exception must not
                    // escape.
                    BatchTaxWithoutLateFee(batch.get());
                }
            } catch (const SumOverflow&) {
                // No voucher shows a figure that cannot be worked out; the load tells why.
                batches_->Clear();
                if (vouchers_) vouchers_->Clear();
                // Passed on to the outer handler, which skips ReLoadData and FillRows. Rows still
                // in the grid find no batch any more, so their cells get no figures.
                throw;
            }
        }
        // Must stand between the batch download and FillRows: it judges vouchers by their batches,
        // and what it deletes must not reach the grid.
        ReLoadData();
        FillRows<ITaxPayYHDJKPZItem>(grid_.get(), vouchers_.get());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取缴款凭证信息", "Tfrm_PayTaxYHDJKPZView.tmrInitTimer", e);
    }
    // Counts finished loads, failed ones included.
    ++loads_;
}

// Settles which cloud vouchers stay; others are left untouched. With DYCS 0 and a batch, the
// voucher takes the batch's YBTSE as its SJJE and stays; with DYCS 0 and no batch it goes. With
// DYCS 1 or more it stays only while it has a batch and its declaration is unpaid.
void Tfrm_PayTaxYHDJKPZView::ReLoadData() {
    TraceScope trace("Tfrm_PayTaxYHDJKPZView.ReLoadData");
    // Runs backwards because Delete(i) moves later entries down; going forwards would skip the one
    // after each deletion.
    for (int i = vouchers_->GetCount() - 1; i >= 0; --i) {
        ComPtr<ITaxPayYHDJKPZItem> v;
        vouchers_->GetItem(i, v);
        auto d = declarationOf(v.get());
        if (!IsCloudPayment(d.get())) continue;
        auto batch = BatchOfSbxh(text(d.get(), &IQWT_DeclareInfo::GetSBXH));
        bool drop = false;
        if (v->GetDYCS() < 1) {
            if (batch) {
                v->SetSJJE(batch->GetYBTSE());
            } else {
                manager_->GetTaxPaymentResult(v.get(), NewProgress().get());
                drop = true;
            }
        } else {
            // The payment result is asked before IsDeclarationPaid is tested, so the test comes
            // after the manager's latest answer.
            manager_->GetTaxPaymentResult(v.get(), NewProgress().get());
            drop = IsDeclarationPaid(d.get()) || !batch;
        }
        if (drop) vouchers_->Delete(i);
    }
}

void Tfrm_PayTaxYHDJKPZView::btnExportClick() {
    TraceScope trace("Tfrm_PayTaxYHDJKPZView.btnExportClick");
    try {
        // ticked_ is a member reused by each export, so it is emptied before the current ticks are
        // gathered.
        ticked_->Clear();
        for (grid::RowObject row : grid_->GetCheckedList())
            if (auto v = queryAs<ITaxPayYHDJKPZItem>(row)) ticked_->Add(v.get());
        if (ticked_->GetCount() == 0) {
            GetUIService()->ShowInfo("请选择需要导出银行端缴税凭证的记录。", 0);
            return;
        }
        if (ticked_->GetCount() >= 2) {
            GetUIService()->ShowInfo("一次导出只能勾选一条记录。", 0);
            return;
        }
        if (manager_->CompareYkjseWithHisDeclareInfo() == -1) {
            viewfw::ShowResultMessage("导出银行端查询缴税凭证", LastError(manager_.get()).get(), "关闭");
            return;
        }
        ComPtr<ITaxPayYHDJKPZItem> voucher;
        ticked_->GetItem(0, voucher);
        auto d = declarationOf(voucher.get());
        std::string bblb;
        if (d) d->GetBBLB(bblb);
        const std::string file = chooseVoucherFile(CurrentSDYF() + "_" + ReportCategoryName(bblb) + "_缴税凭证");
        if (file.empty()) return;
        bool withAccount = false;
        ComPtr<ITaxPayK7YHXXItem> account;
        if (!askAccount(manager_.get(), accounts_, withAccount, account)) return;
        // Set on the voucher itself, which ticked_ also holds, because neither export call takes
        // an account. It may be null if the agent confirmed without choosing one.
        if (withAccount) voucher->SetYHXX(account.get());
        const std::int32_t result =
            IsCloudPayment(d.get())
                ? manager_->ExportYHJKPZ_Cloud(ticked_.get(), batches_.get(), file, NewProgress().get())
                : manager_->ExportYHJKPZ(ticked_.get(), file, NewProgress().get());
        if (result == -1) viewfw::ShowResultMessage("导出银行端查询缴税凭证", LastError(manager_.get()).get(), "关闭");
        else GetUIService()->ShowInfo("导出成功。", 0);
        // The load is repeated after a failed export too; the returns above leave the list as it
        // was.
        tmrInit->start();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出银行端缴款凭证", "Tfrm_PayTaxYHDJKPZView.btnExportClick", e);
    }
}

void Tfrm_PayTaxYHDJKPZView::btnYKJCXClick() {
    try {
        // The dialog answers true once a cancellation was requested in it. It receives accounts_
        // by value, so a list it downloads itself stays with the dialog.
        if (ShowPayTaxYHDYDYView(accounts_)) tmrInit->start();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("已开具查询", "Tfrm_PayTaxYHDJKPZView.btnYKJCXClick", e);
    }
}

TfrmPayTaxYHDYDYView::TfrmPayTaxYHDYDYView(ComPtr<ITaxPayK7YHXXItems> accounts, QWidget* parent)
    : TJSPZListDialog("TfrmPayTaxYHDYDYView", "已开具查询", "银行端查询缴税凭证序号", parent),
      accounts_(std::move(accounts)) {
    btnPrint = new QPushButton(QStringLiteral("重新导出"), ClientArea());
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnZF = new QPushButton(QStringLiteral("作废"), ClientArea());
    btnZF->setObjectName(QStringLiteral("btnZF"));
    Actions()->addWidget(btnPrint);
    Actions()->addWidget(btnZF);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmPayTaxYHDYDYView::btnReExport);
    connect(btnZF, &QPushButton::clicked, this, &TfrmPayTaxYHDYDYView::btnZFClick);
    connect(btnQuery, &QPushButton::clicked, this, [this] { LoadMonth(ChosenMonth()); });
}

// The month selector is set first, so that it agrees with the list being loaded.
void TfrmPayTaxYHDYDYView::LoadCurrentMonth() {
    const std::string sdyf = CurrentSDYF();
    SetMonth(sdyf);
    LoadMonth(sdyf);
}

void TfrmPayTaxYHDYDYView::LoadMonth(const std::string& month) {
    Download(month, "系统不支持查询当前税款所属期（一般为2019年9月之前）的银行端缴款凭证。", "73");
}

void TfrmPayTaxYHDYDYView::btnReExport() {
    TraceScope trace("TfrmYHDYDYView.btnReExport");
    try {
        // Two answers are needed: focused tells whether a row is selected, the pointer whether
        // that row holds a voucher. The first case is told to the user, the second ends silently.
        bool focused = false;
        auto voucher = Focused(focused);
        if (!focused) {
            GetUIService()->ShowInfo("请选择需要重新导出的记录。", 0);
            return;
        }
        if (!voucher) return;
        if (!GetUIService()->Confirm("本功能是对凭证原始内容的重新导出，如需重新开具（如税款限缴日期已过还未缴税的），请先作废后再使用【导出】功能。", 0))
            return;
        std::string names, number;
        voucher->GetBBMC(names);
        voucher->GetDZSPHM(number);
        // Keeps the proposed file name short: joined names of exactly 200 stay, from 201 on the
        // DZSPHM number takes their place.
        if (widgets::AnsiLength(names) > 200) names = number;
        const std::string file = chooseVoucherFile(CurrentSDYF() + "_" + names + "_缴税凭证");
        if (file.empty()) return;
        bool withAccount = false;
        ComPtr<ITaxPayK7YHXXItem> account;
        if (!askAccount(manager_.get(), accounts_, withAccount, account)) return;
        // Unlike the first export, the account goes along as an argument and is not set on the
        // voucher; null means without one.
        if (manager_->ReExportYHDJKPZ(voucher.get(), withAccount ? account.get() : nullptr, file, NewProgress().get()) != 0)
            GetUIService()->ShowResultText("导出失败，失败原因：" + LastMessage(manager_.get()), "保存;确定", "提示信息");
        else
            GetUIService()->ShowInfo("导出成功。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("重新导出", "TfrmYHDYDYView.btnReExport", e);
    }
}

void TfrmPayTaxYHDYDYView::btnZFClick() {
    TraceScope trace("TfrmYHDYDYView.btnZFClick");
    try {
        bool focused = false;
        auto voucher = Focused(focused);
        if (!focused) {
            GetUIService()->ShowInfo("请选择需要作废的记录。", 0);
            return;
        }
        if (!voucher || !GetUIService()->Confirm("确认需要作废选中的银行端缴款凭证吗？", 0)) return;
        manager_->CancelYHJKPZ_Cloud(voucher.get(), NewProgress().get());
        const std::string message = LastMessage(manager_.get());
        if (!message.empty()) GetUIService()->ShowResultText(message, "保存;确定", "提示信息");
        // Set after each cancel request, whatever message came back, so that the opening view
        // reloads. tmInit reloads the list in this dialog.
        changed_ = true;
        tmInit->start();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("作废", "TfrmYHDYDYView.btnZFClick", e);
    }
}

// ShowModal returns once the dialog is closed, and Changed is read before the dialog is destroyed.
bool ShowPayTaxYHDYDYView(ComPtr<ITaxPayK7YHXXItems> accounts) {
    auto dialog = std::make_unique<TfrmPayTaxYHDYDYView>(std::move(accounts));
    dialog->ShowModal();
    return dialog->Changed();
}

TfrmYHXXSelectView::TfrmYHXXSelectView(ITaxPayK7YHXXItems* accounts, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), accounts_(accounts) {
    setObjectName(QStringLiteral("TfrmYHXXSelectView"));
    setWindowTitle(QStringLiteral("请选择银行信息"));
    ModuleCode = "frmYHXXSelect";
    lblSysTitle->setText(QStringLiteral("请选择银行信息"));
    resize(460, 260);
    cbbKHYHMC = new QComboBox(ClientArea());
    cbbKHYHMC->setObjectName(QStringLiteral("cbbKHYHMC"));
    cbbFKRZH = new QComboBox(ClientArea());
    cbbFKRZH->setObjectName(QStringLiteral("cbbFKRZH"));
    edtFKRMC = new QLineEdit(ClientArea());
    edtFKRMC->setObjectName(QStringLiteral("edtFKRMC"));
    // The payer name cannot be typed; AccountChanged fills it from the chosen account.
    edtFKRMC->setEnabled(false);
    auto* form = new QVBoxLayout(ClientArea());
    form->setContentsMargins(24, 12, 24, 12);
    for (auto [label, field] : {std::pair<const char*, QWidget*>{"开户银行名称:", cbbKHYHMC},
                                {"付款人账号:", cbbFKRZH},
                                {"付款人名称:", edtFKRMC}}) {
        auto* row = new QHBoxLayout();
        row->addWidget(PlainLabel(ClientArea(), label));
        row->addWidget(field, 1);
        form->addLayout(row);
    }
    btnOK = new QPushButton(QStringLiteral("确认"), pnl_Bottom);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消"), pnl_Bottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &TfrmYHXXSelectView::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    // activated fires when the user picks an entry, not when code sets one, which is why FormShow
    // calls BankChosen itself. currentIndexChanged below also fires for changes made by code, so
    // BankChosen has to block it while it rebuilds the list.
    connect(cbbKHYHMC, &QComboBox::activated, this, [this](int) { BankChosen(); });
    connect(cbbFKRZH, &QComboBox::currentIndexChanged, this, [this](int) { AccountChanged(); });
}

ComPtr<ITaxPayK7YHXXItem> TfrmYHXXSelectView::AccountOf(const std::string& fkrzh) const {
    ComPtr<ITaxPayK7YHXXItem> found;
    if (accounts_) accounts_->FindByFKRZH(fkrzh, found);
    return found;
}

void TfrmYHXXSelectView::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    try {
        std::string remembered;
        if (auto config = GetGlobalUserConfig())
            config->ReadString("YHDJKPZ_FKRZH", std::to_string(CurrentAgentId()), "", remembered);
        // The account is stored encoded. A text that cannot be decoded counts as nothing
        // remembered, so it is not looked up in its stored form.
        if (!remembered.empty()) {
            std::string plainText;
            remembered = GetBaseFuncs()->DecodeSecretText(remembered, plainText) ? plainText : std::string();
        }
        cbbFKRZH->clear();
        edtFKRMC->clear();
        // Collects each bank name once, in order of first appearance: accounts at banks X, Y and X
        // give the entries prompt, X, Y.
        QStringList banks;
        for (int i = 0; accounts_ && i < accounts_->GetCount(); ++i) {
            ComPtr<ITaxPayK7YHXXItem> a;
            accounts_->GetItem(i, a);
            std::string bank;
            if (a) a->GetKHYHMC(bank);
            const QString name = QString::fromStdString(bank);
            if (a && !banks.contains(name)) banks << name;
        }
        cbbKHYHMC->clear();
        cbbKHYHMC->addItem(QString::fromUtf8(kSelectPrompt));
        cbbKHYHMC->addItems(banks);
        cbbKHYHMC->setCurrentIndex(0);
        auto known = AccountOf(remembered);
        std::string bank;
        if (known) known->GetKHYHMC(bank);
        if (known && banks.contains(QString::fromStdString(bank))) {
            cbbKHYHMC->setCurrentText(QString::fromStdString(bank));
            BankChosen();
            // The remembered account can only be found after BankChosen has filled the list for
            // its bank. If it is not there, the choice BankChosen made stands.
            const int at = cbbFKRZH->findText(QString::fromStdString(remembered));
            if (at >= 0) cbbFKRZH->setCurrentIndex(at);
            AccountChanged();
        }
    } catch (const std::exception& e) {
        // Choosing the remembered account as the dialog opens: the clerk chooses one himself, the log
        // keeps why it was not chosen for him.
        LogError(std::string("[TfrmYHXXSelectView.FormShow]") + e.what());
    }
}

void TfrmYHXXSelectView::BankChosen() {
    // AccountChanged writes a name only when it finds an account, so the old payer's name has to
    // be cleared here.
    edtFKRMC->clear();
    const std::string bank = cbbKHYHMC->currentText().toStdString();
    // Without the blocker, clear and addItem would run AccountChanged on a half-built list.
    QSignalBlocker block(cbbFKRZH);
    cbbFKRZH->clear();
    cbbFKRZH->addItem(QString::fromUtf8(kSelectPrompt));
    int added = 0;
    for (int i = 0; accounts_ && i < accounts_->GetCount(); ++i) {
        ComPtr<ITaxPayK7YHXXItem> a;
        accounts_->GetItem(i, a);
        std::string name, account;
        if (a) a->GetKHYHMC(name);
        if (!a || name != bank) continue;
        a->GetFKRZH(account);
        cbbFKRZH->addItem(QString::fromStdString(account));
        ++added;
    }
    // Entry 0 is the prompt. A single account is chosen at once as entry 1; with none or with
    // several, say 3, the prompt stays and the user decides. Signals are still blocked, hence the
    // direct call that follows.
    cbbFKRZH->setCurrentIndex(added == 1 ? 1 : 0);
    AccountChanged();
}

void TfrmYHXXSelectView::AccountChanged() {
    if (auto a = AccountOf(cbbFKRZH->currentText().toStdString())) {
        std::string name;
        a->GetFKRMC(name);
        edtFKRMC->setText(QString::fromStdString(name));
    }
}

void TfrmYHXXSelectView::btnOKClick() {
    try {
        // The bank is tested first because the account list may be empty, without even the prompt,
        // until a bank is picked. No bank is allowed after confirmation and gives Accepted with a
        // null account; a bank without an account is refused, and the dialog stays open.
        if (cbbKHYHMC->currentText() == QString::fromUtf8(kSelectPrompt)) {
            if (GetUIService()->Confirm("未选择[开户银行名称]和[付款人账号]，是否确定直接打印银行端缴税凭证？", 0)) {
                chosen_ = nullptr;
                done(QDialog::Accepted);
            }
            return;
        }
        if (cbbFKRZH->currentText() == QString::fromUtf8(kSelectPrompt)) {
            GetUIService()->ShowInfo("请选择付款人账号。", 0);
            return;
        }
        const std::string account = cbbFKRZH->currentText().toStdString();
        chosen_ = AccountOf(account);
        std::string stored;
        // Remembered per agent under the key FormShow reads. If encoding fails nothing is stored,
        // but the choice still counts.
        if (GetBaseFuncs()->EncodeSecretText(account, stored))
            if (auto config = GetGlobalUserConfig())
                config->WriteString("YHDJKPZ_FKRZH", std::to_string(CurrentAgentId()), stored);
        done(QDialog::Accepted);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择银行信息", "TfrmYHXXSelectView.btnOKClick", e);
    }
}

// accounts must stay valid until the modal dialog closes. chosen is copied before the dialog is
// destroyed, after a cancel too, so callers go by the return value. An exception gives false, like
// a cancel, and the caller stops its export.
bool ShowYHXXSelectView(ITaxPayK7YHXXItems* accounts, ComPtr<ITaxPayK7YHXXItem>& chosen) {
    TraceScope trace("ShowYHXXSelectView");
    try {
        auto dialog = std::make_unique<TfrmYHXXSelectView>(accounts);
        const bool ok = dialog->ShowModal() == QDialog::Accepted;
        chosen = dialog->Chosen();
        return ok;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowYHXXSelectView", e);
        return false;
    }
}

}  // namespace qwt::pay::views
