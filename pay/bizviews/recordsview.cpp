/*
 * Builds a search form over a grid and runs its three actions through one tax payment manager. A
 * query turns the two month boxes into a condition, lets the manager load records_, and copies the
 * entries into the grid's row list; cell texts are then read from the records on demand. Export
 * and certificates stay disabled until a query has produced rows. Certificates work on the checked
 * rows and go in two steps, the request first and the saving to a folder after it succeeds.
 */
#include "pay/bizviews/recordsview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "pay/bizviews/bizservices.h"
#include "pay/widgets/paygrid.h"
#include "pay/widgets/paytexts.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::pay::biz {

namespace records_impl {

// Wraps a getter that fills an out parameter so that its value can be used inside an expression.
// The record is dereferenced unchecked, so r must not be null.
std::string text(ISCJYPayRecord* r, void (ISCJYPayRecord::*get)(std::string&)) {
    std::string t;
    (r->*get)(t);
    return t;
}

}  // namespace records_impl

using records_impl::text;

TfrmJKJLCXView::TfrmJKJLCXView(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("TfrmJKJLCXView"));
    setWindowTitle(QStringLiteral("缴款记录查询"));
    ModuleCode = "TfrmJKJLCXView";
    manager_ = RequireScjyTaxPayManager();
    // One record collection is made here and handed to the manager at each query, so the grid is
    // filled from the same member every time.
    manager_->CreateRecordItems(records_);

    dtSKSSQQ = new QComboBox(this);
    dtSKSSQQ->setObjectName(QStringLiteral("dtSKSSQQ"));
    dtSKSSQZ = new QComboBox(this);
    dtSKSSQZ->setObjectName(QStringLiteral("dtSKSSQZ"));
    for (QComboBox* box : {dtSKSSQQ, dtSKSSQZ}) {
        // The boxes have no items, and a QComboBox that is not editable accepts only text matching
        // an item. Editing must therefore be on before setCurrentText below can show a month.
        box->setEditable(true);
        box->setPlaceholderText(QStringLiteral("请选择日期"));
    }
    std::string sdyf;
    if (auto info = GetGlobalSystemBusinessInfo()) info->GetSDYF(sdyf);
    // The default range runs from January to the system month. With "202403" the boxes show
    // "2024.1" and "2024.3", since std::stoi drops the leading zero. Any other length leaves both
    // boxes empty.
    if (sdyf.size() == 6) {
        dtSKSSQQ->setCurrentText(QString::fromStdString(sdyf.substr(0, 4) + ".1"));
        dtSKSSQZ->setCurrentText(QString::fromStdString(sdyf.substr(0, 4) + "." + std::to_string(std::stoi(sdyf.substr(4)))));
    }
    cbbBBLB = new QComboBox(this);
    cbbBBLB->setObjectName(QStringLiteral("cbbBBLB"));
    // The number stored with each entry is what LoadRecords passes to SetBBLB, so leaving the
    // prompt selected sends 0.
    cbbBBLB->addItem(QStringLiteral("-请选择-"), 0);
    cbbBBLB->addItem(QStringLiteral("预缴纳税申报"), 1);
    cbbBBLB->addItem(QStringLiteral("年度汇算清缴"), 2);
    btnQuery = viewfw::NamedButton(this, "btnQuery", "查询");
    btnExport = viewfw::NamedButton(this, "btnExport", "导出");
    btnWSZMKJ = viewfw::NamedButton(this, "btnWSZMKJ", "完税证明开具");
    btnExport->setEnabled(false);
    btnWSZMKJ->setEnabled(false);
    auto* search = new QHBoxLayout();
    search->addWidget(new QLabel(QStringLiteral("税款所属期"), this));
    search->addWidget(dtSKSSQQ);
    search->addWidget(new QLabel(QStringLiteral("至"), this));
    search->addWidget(dtSKSSQZ);
    search->addWidget(new QLabel(QStringLiteral("报表类型"), this));
    search->addWidget(cbbBBLB);
    search->addWidget(btnQuery);
    search->addStretch();
    auto* bar = new QHBoxLayout();
    bar->addWidget(btnExport);
    bar->addWidget(btnWSZMKJ);
    bar->addStretch();
    auto* pnlVST = new QWidget(this);
    auto* page = new QVBoxLayout(this);
    page->addLayout(bar);
    page->addLayout(search);
    page->addWidget(pnlVST, 1);

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVST);
    grid::TVstUtils::InitVst(grid_.get(), true, false);
    // The second text of a column is the property name that the cell callback and the compare
    // kinds below test for; renaming one means renaming it in all of them.
    widgets::AddColumns(grid_.get(), {{"", "", 30},
                                      {"姓名", "XM", 90},
                                      {"证件类型", "ZZLX", 100},
                                      {"证件号码", "ZZHM", 180},
                                      {"税款所属期起", "SKSSQQ", 85},
                                      {"税款所属期止", "SKSSQZ", 85},
                                      {"报表类型", "BBLB", 100},
                                      {"应补/退税额", "ZSJE", 135, 1},
                                      {"缴税金额", "ZFJE", 135, 1},
                                      {"滞纳金", "ZNJ", 120, 1},
                                      {"缴款日期", "JKRQ", 90}});
    // Fills one cell from the row's record. A row that is no payment record, or an unknown
    // property name, leaves the cell text as it was.
    grid_->Events().SetOnGetText([](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column, std::string& cell) {
        auto r = row ? queryAs<ISCJYPayRecord>(row) : ComPtr<ISCJYPayRecord>();
        if (!r || !column) return;
        const std::string& p = column->PropName;
        // The document type and number come from the payee found by NSRID, not from the payment
        // record. Without a payee those two cells are left alone while the other columns still
        // show.
        auto payee = PayeeOf(text(r.get(), &ISCJYPayRecord::GetNSRID));
        std::string t;
        if (p == "XM") cell = text(r.get(), &ISCJYPayRecord::GetXM);
        else if (p == "ZZLX" && payee) {
            payee->GetZZLX(t);
            cell = DocumentTypeName(t);
        } else if (p == "ZZHM" && payee) payee->GetZZHM(cell);
        else if (p == "SKSSQQ") cell = text(r.get(), &ISCJYPayRecord::GetSKSSQQ);
        else if (p == "SKSSQZ") cell = text(r.get(), &ISCJYPayRecord::GetSKSSQZ);
        else if (p == "BBLB") cell = ReportTypeText(r->GetBBLB());
        else if (p == "ZSJE") cell = r->GetZSJE().toPlainString();
        else if (p == "ZFJE") cell = r->GetZFJE().toPlainString();
        else if (p == "ZNJ") cell = r->GetZNJ().toPlainString();
        else if (p == "JKRQ") cell = text(r.get(), &ISCJYPayRecord::GetJKRQ);
    });
    // Amounts order by value, not as texts.
    grid_->Events().OnCompare = grid::TVstUtils::CompareByKinds(GetBaseFuncs(), {{"ZSJE", grid::TVstCompareKind::Amount},
                                                                               {"ZFJE", grid::TVstCompareKind::Amount},
                                                                               {"ZNJ", grid::TVstCompareKind::Amount}});
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridRecords"));
    // Nothing is loaded by the constructor; the grid stays empty until LoadRecords runs.
    connect(btnQuery, &QPushButton::clicked, this, &TfrmJKJLCXView::LoadRecords);
    connect(btnExport, &QPushButton::clicked, this, &TfrmJKJLCXView::btnExportClick);
    connect(btnWSZMKJ, &QPushButton::clicked, this, &TfrmJKJLCXView::btnWSZMKJClick);
}

// Defined here because unique_ptr needs the complete TVSTGridViewer to delete it. The grid goes
// first, while its panel, a child widget, and the records still exist.
TfrmJKJLCXView::~TfrmJKJLCXView() { grid_.reset(); }

// Turns "yyyy.m" into six characters: "2024.3" and "2024.03" both give "202403". A dot anywhere
// but after four characters, or no dot at all, gives empty text, which LoadRecords rejects.
std::string TfrmJKJLCXView::MonthOf(QComboBox* box) const {
    const std::string t = box->currentText().trimmed().toStdString();
    const auto dot = t.find('.');
    if (dot != 4) return {};
    const std::string m = t.substr(dot + 1);
    return t.substr(0, 4) + (m.size() == 1 ? "0" + m : m);
}

void TfrmJKJLCXView::LoadRecords() {
    TraceScope trace("TfrmJKJLCXView.LoadSCJYJKJLCXItems");
    // This runs as a Qt slot, and exceptions must not travel back through the signal that called
    // it, so failures are reported here.
    try {
        const std::string from = MonthOf(dtSKSSQQ), to = MonthOf(dtSKSSQZ);
        // Both months are padded to a fixed width, so comparing texts compares dates: "202312"
        // sorts before "202401". Equal months pass as a range of one month. A rejected range
        // leaves the earlier rows and button states in place.
        if (from.empty() || to.empty() || from > to) {
            GetUIService()->ShowInfo("请正确选择税款所属期起止月份。", 0);
            return;
        }
        ComPtr<ISCJYQueryCondition> condition;
        manager_->CreateQueryCondition(condition);
        condition->SetPeriod(from, to);
        condition->SetBBLB(cbbBBLB->currentData().toInt());
        condition->SetOption(1);
        // The temporary progress view lives until this whole expression ends, which covers the
        // call. A nonzero result shows the manager's message but does not return; the grid is then
        // filled from what records_ holds.
        if (manager_->LoadPaymentRecords(records_, condition.get(), widgets::NewProgressView().get()) != 0)
            ShowResultWindow(ManagerMessage(manager_.get()));
        // This is a reference to the grid's own list, so the edits below change the grid's data
        // directly and RefreshData must follow them.
        auto& rows = grid_->DataList();
        rows.clear();
        for (std::int32_t i = 0; records_ && i < records_->GetCount(); ++i) {
            ComPtr<ISCJYPayRecord> r;
            records_->GetItem(i, r);
            if (r) rows.push_back(r.get());
        }
        grid_->RefreshData();
        btnExport->setEnabled(!rows.empty());
        btnWSZMKJ->setEnabled(!rows.empty());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询缴款记录", "TfrmJKJLCXView.LoadSCJYJKJLCXItems", e);
    }
}

void TfrmJKJLCXView::btnExportClick() {
    try {
        // The variable carries the suggested name into the dialog and the chosen path out of it.
        std::string file = "经营所得缴款记录";
        if (!GetUIService()->SaveFileDialog(file, "导出缴款记录", "xls", "导出EXCEL文件（*.xls）|*.xls")) return;
        // The suffix is settled before the in-use check, so the check looks at the name that will
        // really be written.
        file = widgets::WithXlsSuffix(file);
        if (GetBaseFuncs()->IsFileInUse(file)) {
            GetUIService()->ShowInfo(widgets::FileInUseText(file), 0);
            return;
        }
        ComPtr<IExportInfo> info;
        NewExportInfo(info);
        if (!info) throw std::runtime_error("创建导出信息失败！");
        info->SetFileName(file);
        // No record list is passed, so ticking rows does not narrow the export from here. The
        // result window opens whether the export succeeded or failed, because the manager's
        // message covers both.
        manager_->ExportPaymentRecords(info.get(), widgets::NewProgressView().get());
        ShowResultWindow(ManagerMessage(manager_.get()));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出缴款记录", "TfrmJKJLCXView.btnExportClick", e);
    }
}

void TfrmJKJLCXView::btnWSZMKJClick() {
    TraceScope trace("TfrmJKJLCXView.btnWSZMKJClick");
    try {
        auto ui = GetUIService();
        ComPtr<ISCJYPayRecords> chosen;
        // The checked records are gathered in a collection of their own, which keeps records_, the
        // result of the last query, unchanged.
        manager_->CreateRecordItems(chosen);
        for (grid::RowObject row : grid_->GetCheckedList())
            if (auto r = queryAs<ISCJYPayRecord>(row)) chosen->Add(r.get());
        if (chosen->GetCount() == 0) {
            ui->ShowInfo("请先勾选需要开具完税证明的记录。", 0);
            return;
        }
        if (!ui->Confirm("确认需要对选中的记录开具完税证明吗？", 0)) return;
        // The result is kept until the message has been shown, so the user reads the outcome in
        // either case. Only 0 goes on to choosing a folder.
        const std::int32_t requested = manager_->RequestWSZM(chosen.get(), widgets::NewProgressView().get());
        ui->ShowResultText(ManagerMessage(manager_.get()), "保存;确定", "完税证明开具结果");
        if (requested != 0) return;
        std::string folder;
        if (!ui->SelectDirectory(folder, "选择导出完税证明的文件夹")) return;
        // The picked folder is tested before the day's subfolder is appended, because that one may
        // not exist yet.
        if (!std::filesystem::is_directory(folder)) {
            ui->ShowInfo("选择的文件夹目录不存在！", 0);
            return;
        }
        // The day's certificates go into a folder of their own, made when missing.
        const std::string day = formatDateTime("yyyymmdd", today());
        // Picking /data on 15 March 2024 gives /data/经营所得个人所得税完税证明_20240315.
        folder = (std::filesystem::path(folder) / ("经营所得个人所得税完税证明_" + day)).string();
        ComPtr<IExportInfo> info;
        NewExportInfo(info);
        if (!info) throw std::runtime_error("创建导出信息失败！");
        // SetFileName receives a folder path here, unlike the workbook path in btnExportClick.
        info->SetFileName(folder);
        // The chosen records are not passed again; this call follows RequestWSZM on the same
        // manager.
        if (manager_->SaveWSZM(info.get(), widgets::NewProgressView().get()) != 0)
            ui->ShowInfo(ManagerMessage(manager_.get()), 0);
        else
            ui->ShowInfo("完税证明已保存到指定目录，请自行获取。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("完税证明开具", "TfrmJKJLCXView.btnWSZMKJClick", e);
    }
}

}  // namespace qwt::pay::biz
