/*
 * Lists tax records that can be paid or still await a result, pays one through a browser page and
 * asks for outcomes. Showing the form builds the columns once and starts a single-shot timer that
 * runs LoadData. That refills records_ by download, adds the stored records that still matter and
 * copies the list into the grid. Both buttons act on the ticked rows and restart the same timer
 * after their work, so the grid is rebuilt from a new load instead of being patched.
 */
#include "pay/views/unionview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/bo/declare/states.h"
#include "kernel/bo/paysteps.h"
#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "pay/views/payservices.h"
#include "pay/views/widgets/paygrid.h"
#include "pay/views/widgets/paydialogs.h"
#include "pay/views/widgets/paytexts.h"
#include "pay/views/widgets/weblinks.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::pay::views {

namespace union_impl {

std::string bblbOf(ITaxPayYLJkxxItem* r) {
    std::string t;
    r->GetBBLB(t);
    return t;
}

// The deadline comes from the first detail line alone; without lines the text stays empty.
std::string firstDeadline(ITaxPayYLJkxxItem* r) {
    ComPtr<ITaxPayYLQsxxItems> lines;
    r->GetQsxxItems(lines);
    ComPtr<ITaxPayYLQsxxItem> line;
    if (lines && lines->GetCount() > 0) lines->GetItem(0, line);
    std::string t;
    if (line) line->GetJKQX(t);
    return t;
}

constexpr const char* kUnclearText =
    "缴款状态不明，请确认账户是否扣款成功并联系税局查询缴款情况。若缴款成功，可从申报表报送界面更新缴款结果（建议第二天更新）。若缴款失败，请重新缴款。";

}  // namespace union_impl

using union_impl::bblbOf;

std::string UnionPayPageOf(const std::string& content) {
    std::string folder;
    if (auto sub = GetGlobalSubAppInfo()) sub->GetPath(folder);
    widgets::HttpServerInfo server;
    std::string error;
    if (!widgets::GetHttpServerInfo(widgets::NetCommunicationFile(folder), server, error)) {
        LogError(error);
        return {};
    }
    auto info = GetGlobalSystemBusinessInfo();
    // Missing business information counts as online; offline needs an object that says so.
    const bool online = !info || info->IsServerOnline();
    return widgets::UnionPayPageAddress(server.server, server.port, online, content);
}

TfrmYLJKView::TfrmYLJKView(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("TfrmYLJKView"));
    setWindowTitle(QStringLiteral("税款缴纳"));
    ModuleCode = "frmYLJK";
    manager_ = Require(GetTaxPayYLManager(), svctext::TaxPayYLManager);

    lblSDYF = new QLabel(this);
    lblSDYF->setObjectName(QStringLiteral("lblSDYF"));
    btnTaxPay = viewfw::NamedButton(this, "btnTaxPay", "立即缴款");
    btnFeedBack = viewfw::NamedButton(this, "btnFeedBack", "更新状态");
    btnFeedBack->setEnabled(false);
    auto* pnlVST = new QWidget(this);
    auto* head = new QHBoxLayout();
    head->addWidget(lblSDYF);
    head->addWidget(viewfw::ViewTitleLabel(this, "税款缴纳"));
    head->addStretch();
    auto* tools = new QHBoxLayout();
    tools->addWidget(btnTaxPay);
    tools->addWidget(btnFeedBack);
    tools->addStretch();
    auto* page = new QVBoxLayout(this);
    page->addLayout(head);
    page->addLayout(tools);
    page->addWidget(pnlVST, 1);

    manager_->CreateJkxxItems(records_);
    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVST);
    grid::TVstUtils::InitVst(grid_.get(), true, false);
    grid_->Options().SetSortable(false);
    // Values are read from the row's own record. A PropName not listed here, such as the empty one
    // of the first column, leaves text as it came in.
    grid_->Events().SetOnGetText([](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                    std::string& text) {
        auto r = row ? queryAs<ITaxPayYLJkxxItem>(row) : ComPtr<ITaxPayYLJkxxItem>();
        if (!r || !column) return;
        const std::string& p = column->PropName;
        if (p == "BBLB") text = ReportCategoryName(bblbOf(r.get()));
        else if (p == "SBLX") text = widgets::DeclareTypeText(r->GetSBLX());
        else if (p == "YBTYE") text = widgets::AmountText(r->GetYBTYE());
        else if (p == "ZNJ") text = widgets::AmountText(r->GetZNJ());
        else if (p == "JKQX") text = union_impl::firstDeadline(r.get());
        else if (p == "JKZT") text = PayStatusName(r->GetJKZT());
    });
    connect(btnTaxPay, &QPushButton::clicked, this, &TfrmYLJKView::btnTaxPayClick);
    connect(btnFeedBack, &QPushButton::clicked, this, &TfrmYLJKView::btnFeedBackClick);
    // A single shot of 10 ms lets FormShow return to the event loop before the downloads begin.
    // Starting a running timer restarts it, so several requests within that time end in one load.
    tmrLoadData = new QTimer(this);
    tmrLoadData->setSingleShot(true);
    tmrLoadData->setInterval(10);
    connect(tmrLoadData, &QTimer::timeout, this, &TfrmYLJKView::LoadData);
}

// The viewer sits on pnlVST, a child that the QWidget base deletes later, so the grid is released
// while its panel still exists.
TfrmYLJKView::~TfrmYLJKView() { grid_.reset(); }

void TfrmYLJKView::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    lblSDYF->setText(QString::fromStdString(MonthCaption(CurrentSDYF())));
    InitColumns();
    tmrLoadData->start();
}

void TfrmYLJKView::InitColumns() {
    // A second show would add the columns again, so a grid that has some is left alone.
    if (grid_->Columns().Count() > 0) return;
    widgets::AddColumns(grid_.get(), {{"", "", 30},
                                      {"报表类型", "BBLB", 150},
                                      {"申报类型", "SBLX", 85},
                                      {"欠税金额", "YBTYE", 140, 1},
                                      {"滞纳金", "ZNJ", 140, 1},
                                      {"缴款期限", "JKQX", 140},
                                      {"缴款状态", "JKZT", 150}});
    grid_->Columns()[0]->Fixed = true;
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridRecords"));
}

// loads_ also rises after a failure, so Loaded() means that a load has ended, not that it brought
// data. When LoadJkxx returns -1, the rows DownloadQSXX cleared are not filled again.
void TfrmYLJKView::LoadData() {
    tmrLoadData->stop();
    try {
        DownloadQSXX();
        if (LoadJkxx() != -1) ShowVSTGrid();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("获取缴款信息", "TfrmYLJKView.LoadJkxx", e);
    }
    ++loads_;
}

// A failed download is told but not passed on: LoadData continues with LoadJkxx, so stored records
// can still be shown.
void TfrmYLJKView::DownloadQSXX() {
    ClearRows(grid_.get());
    records_->Clear();
    if (manager_->DownLoadQsxx(records_, NewProgress().get()) == -1)
        GetUIService()->ShowInfo("获取欠税信息失败，失败原因为：" + LastMessage(manager_.get()), 0);
}

// Adds stored records to the downloaded ones, but only for report categories (BBLB) not in the
// list yet, so a downloaded record wins over a stored one. Both loads must succeed before records_
// is touched; -1 means that one failed.
std::int32_t TfrmYLJKView::LoadJkxx() {
    TraceScope trace("TfrmYLJKView.LoadJkxx");
    ComPtr<ITaxPayYLJkxxItems> stored;
    if (manager_->LoadJkxx(stored, NewProgress().get()) == -1) {
        ShowInfoText(LastMessage(manager_.get()));
        return -1;
    }
    ComPtr<IQWT_DeclareInfos> declarations;
    if (manager_->LoadDeclareInfos(declarations) == -1) {
        ShowInfoText(LastMessage(manager_.get()));
        return -1;
    }
    auto declarationOf = [&](const std::string& wysbh) -> ComPtr<IQWT_DeclareInfo> {
        for (int i = 0; declarations && i < declarations->GetCount(); ++i) {
            ComPtr<IQWT_DeclareInfo> d;
            declarations->GetItem(i, d);
            std::string key;
            if (d) d->GetWYSBH(key);
            if (d && key == wysbh) return d;
        }
        return {};
    };
    for (int i = 0; stored && i < stored->GetCount(); ++i) {
        ComPtr<ITaxPayYLJkxxItem> r;
        stored->GetItem(i, r);
        if (!r) continue;
        // records_ grows inside this loop, so stored records are also compared with those added
        // before them. Of two stored records of one category, a first that is added shuts out the
        // second; a first that fails the tests below does not.
        bool sameReport = false;
        for (int k = 0; k < records_->GetCount(); ++k) {
            ComPtr<ITaxPayYLJkxxItem> shown;
            records_->GetItem(k, shown);
            if (shown && bblbOf(shown.get()) == bblbOf(r.get())) sameReport = true;
        }
        if (sameReport || !(MayBePaid(r.get()) || AwaitsPaymentResult(r.get()))) continue;
        // A payable record needs a declaration that exists, is not settled and has an empty
        // YHDZSPHM. Records that are not payable but await a result skip these tests, so they stay
        // in the list for btnFeedBackClick.
        if (MayBePaid(r.get())) {
            std::string wysbh;
            r->GetWYSBH(wysbh);
            auto d = declarationOf(wysbh);
            if (!d) continue;
            std::string voucher;
            d->GetYHDZSPHM(voucher);
            if (IsDeclarationPaymentSettled(d.get()) || !voucher.empty()) continue;
        }
        records_->Add(r.get());
    }
    return 0;
}

void TfrmYLJKView::ShowVSTGrid() {
    FillRows<ITaxPayYLJkxxItem>(grid_.get(), records_.get());
    btnFeedBack->setEnabled(!grid_->DataList().empty());
}

// The vector holds counted references, so ticked records stay alive in the caller even if records_
// is cleared meanwhile.
std::vector<ComPtr<ITaxPayYLJkxxItem>> TfrmYLJKView::Checked() {
    std::vector<ComPtr<ITaxPayYLJkxxItem>> out;
    for (grid::RowObject row : grid_->GetCheckedList())
        if (auto r = queryAs<ITaxPayYLJkxxItem>(row)) out.push_back(r);
    return out;
}

void TfrmYLJKView::btnTaxPayClick() {
    TraceScope trace("TfrmYLJKView.btnTaxPayClick");
    try {
        const auto checked = Checked();
        if (checked.empty()) {
            GetUIService()->ShowInfo("请选择列表中需要缴款的记录。。", 0);
            return;
        }
        if (checked.size() > 1) {
            GetUIService()->ShowInfo("当前缴款方式不支持批量缴款，请选择一笔待缴款记录。", 0);
            return;
        }
        // A plain pointer is enough here: checked keeps the reference until after OpenYLUrl and
        // its dialogs.
        ITaxPayYLJkxxItem* record = checked.front().get();
        if (!MayBePaid(record)) {
            GetUIService()->ShowInfo("当前勾选的记录无需进行缴款。", 0);
            return;
        }
        if (!GetUIService()->Confirm(
                "是否确认要对当前勾选的记录进行缴款？若确认，请尽量保证缴款成功，否则可能需要等待较长时间才能再次缴款。", 0))
            return;
        // The pending mark comes before PayTax, so no payment request goes out for a record whose
        // mark failed.
        if (!MarkUnionPaymentPending(manager_.get(), record, NewProgress().get())) {
            ShowInfoText(LastMessage(manager_.get()));
            return;
        }
        std::string content;
        if (manager_->PayTax(record, content, NewProgress().get()) != 0) {
            GetUIService()->ShowInfo("缴款请求失败，失败原因：" + LastMessage(manager_.get()), 0);
            return;
        }
        // OpenYLUrl reports nothing back; the reload follows however it ended, even if the page
        // did not open.
        OpenYLUrl(record, content);
        tmrLoadData->start();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("缴款", "TfrmYLJKView.btnTaxPayClick", e);
    }
}

void TfrmYLJKView::OpenYLUrl(ITaxPayYLJkxxItem* record, const std::string& content) {
    TraceScope trace("TfrmYLJKView.OpenYLUrl");
    const std::string address = UnionPayPageOf(content);
    if (!widgets::OpenWebAddress(address)) {
        GetUIService()->ShowInfo("打开银联缴款页面失败，请检查网络配置或默认浏览器设置后重试。", 0);
        return;
    }
    // Any answer but 1 leaves without asking for the result; btnFeedBackClick can ask later while
    // the record awaits one.
    if (widgets::ShowPayResultDialog("提示", "请根据您银联支付的情况点击下面按钮") != 1) return;
    if (!MarkUnionPaymentPending(manager_.get(), record, NewProgress().get())) {
        GetUIService()->ShowInfo("缴款状态更新失败。", 0);
        return;
    }
    manager_->FeedBack(record, NewProgress().get());
    std::string text;
    // The message follows the status the record holds now; a status outside these three shows
    // none.
    switch (record->GetJKZT()) {
        case PayNone: text = "缴款失败，请重新缴款。"; break;
        case PayUnclear: text = union_impl::kUnclearText; break;
        case PayDone: text = "缴款成功。"; break;
        default: break;
    }
    if (!text.empty()) GetUIService()->ShowResultText(text, "保存;确定", "提示信息");
}

// Works in two passes: the first answers for ticked records that await no result, the second asks
// for the others. The message therefore lists the refused ones first: with B, A and C ticked and A
// refused, its lines run A, B, C. One failed request does not stop the rest.
void TfrmYLJKView::btnFeedBackClick() {
    TraceScope trace("TfrmYLJKView.btnFeedBackClick");
    try {
        const auto checked = Checked();
        if (checked.empty()) {
            GetUIService()->ShowInfo("请正确选择需要获取反馈的记录。", 0);
            return;
        }
        std::string message;
        std::vector<ComPtr<ITaxPayYLJkxxItem>> asked;
        for (const auto& r : checked) {
            const std::string name = ReportCategoryName(bblbOf(r.get()));
            if (AwaitsPaymentResult(r.get())) asked.push_back(r);
            else message += Format("[%s] 当前缴款状态无法获取反馈。", name) + "\r\n";
        }
        for (const auto& r : asked) {
            const std::string name = ReportCategoryName(bblbOf(r.get()));
            if (manager_->FeedBack(r.get(), NewProgress().get()) == -1) {
                message += Format("[%s] 更新缴款状态失败，失败原因：%s。", name, LastMessage(manager_.get())) + "\r\n";
                continue;
            }
            switch (r->GetJKZT()) {
                case PayDone: message += Format("[%s] 缴款成功。", name) + "\r\n"; break;
                case PayUnclear: message += "[" + name + "] " + union_impl::kUnclearText + "\r\n"; break;
                case PayNone: message += Format("[%s] 缴款失败，请重新缴款。", name) + "\r\n"; break;
                default: break;
            }
        }
        GetUIService()->ShowResultText(message, "保存;确定", "提示信息");
        tmrLoadData->start();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("更新状态", "TfrmYLJKView.btnFeedBackClick", e);
    }
}

}  // namespace qwt::pay::views
