// The insurance schedule views: the shared form and its two kinds.
#include "wagetax/views/sched_bxview.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/declareview.h"
#include "wagetax/views/sched_bxedit.h"
#include "wagetax/views/sched_exportopt.h"
#include "wagetax/views/viewsupport.h"

namespace qwt::wagetax::views {

namespace sched_bxview_detail {

namespace fs = std::filesystem;

constexpr TInsuranceViewTexts kHealthTexts{
    "Tfrm_YKYJFuBFill_SYJKBX", "06-03-02-00", "商业健康保险税前扣除情况明细表", "总商业健康保险费：",
    "商业健康保险费", 277, "请选择需要修改的商业健康保险。", "您%s无商业健康保险记录。",
    "zy/商业健康保险税前扣除情况明细表导入模板.xls", "商业健康保险税前扣除情况明细表导入模板"};
constexpr TInsuranceViewTexts kPensionTexts{
    "Tfrm_YKYJFuBFill_SYYLBX", "06-03-03-00", "税延型商业养老保险税前扣除明细表", "总税延养老保险费：",
    "税延养老保险费", 249, "请选择需要修改的税延养老保险。", "您%s无税延养老保险记录。",
    "zy/税延型商业养老保险税前扣除明细表导入模板.xls", "税延型商业养老保险税前扣除明细表导入模板"};

// Whether a file may be written under the name: its folder exists and it is no folder itself.
bool targetFolderReady(const std::string& target) {
    std::error_code ec;
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::current_path(ec);
    return !target.empty() && fs::is_directory(folder, ec) && !fs::is_directory(path, ec);
}

QLabel* newLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    return label;
}

kit::TQWTSpeedButton* newButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new kit::TQWTSpeedButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->SetCaption(QString::fromUtf8(caption));
    button->setFixedSize(80, 32);
    return button;
}

}  // namespace sched_bxview_detail

namespace sbv = sched_bxview_detail;

TInsuranceScheduleView::TInsuranceScheduleView(const TInsuranceViewTexts& texts, QWidget* parent)
    : viewfw::Tfrm_CustomedViewer(parent), texts_(texts) {
    ModuleCode = texts.FuncCode;
    resize(1100, 700);
    setWindowTitle(QString::fromUtf8(texts.Title));
    month_ = sched::ScheduleMonthOfRecord();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* heading = new QHBoxLayout;
    lbl_NY = sbv::newLabel(this, "lbl_NY", {});
    lblBBInfo = sbv::newLabel(this, "lblBBInfo", QString::fromUtf8(texts.Title));
    heading->addWidget(lbl_NY);
    heading->addWidget(lblBBInfo);
    heading->addStretch(1);
    layout->addLayout(heading);

    auto* totals = new QHBoxLayout;
    lbl1 = sbv::newLabel(this, "lbl1", QStringLiteral("填写人数："));
    lbl1->setToolTip(QStringLiteral("总人数是指在职的境内人员和境外人员的合计人数，不包括离职（非正常）人员"));
    lblRS = sbv::newLabel(this, "lblRS", QStringLiteral("0"));
    lbl6 = sbv::newLabel(this, "lbl6", QString::fromUtf8(texts.AmountCaption));
    lblBQKCJE = sbv::newLabel(this, "lblBQKCJE", QStringLiteral("0.00"));
    totals->addWidget(lbl1);
    totals->addWidget(lblRS);
    totals->addWidget(sbv::newLabel(this, "lbl2", QStringLiteral(" 人")));
    totals->addSpacing(30);
    totals->addWidget(lbl6);
    totals->addWidget(lblBQKCJE);
    totals->addWidget(sbv::newLabel(this, "lbl9", QStringLiteral("元")));
    totals->addStretch(1);

    pcImport = new kit::TPopControl(this);
    pcImport->setObjectName(QStringLiteral("pcImport"));
    pcImport->SetText(QStringLiteral("导入"));
    pcImport->setFixedSize(80, 32);
    btnEdit = sbv::newButton(this, "btnEdit", "修改");
    btnExport = sbv::newButton(this, "btnExport", "导出");
    btnBack = sbv::newButton(this, "btnBack", "返回");
    for (QWidget* w : {static_cast<QWidget*>(pcImport), static_cast<QWidget*>(btnEdit),
                       static_cast<QWidget*>(btnExport), static_cast<QWidget*>(btnBack)})
        totals->addWidget(w);
    layout->addLayout(totals);

    VSTMain = new grid::TVSTTree(this);
    VSTMain->setObjectName(QStringLiteral("VSTMain"));
    sched::InitScheduleGrid(VSTMain, {sched::GridColumn(QStringLiteral("工号"), 80),
                                      sched::GridColumn(QStringLiteral("姓名"), 100),
                                      sched::GridColumn(QStringLiteral("证件类型"), 120),
                                      sched::GridColumn(QStringLiteral("证件号码"), texts.ZZHMWidth),
                                      sched::GridColumn(QString::fromUtf8(texts.AmountColumn), 120, true),
                                      sched::GridColumn(QStringLiteral("填写状态"), 80),
                                      sched::GridColumn(QStringLiteral("操作"), 100)});
    layout->addWidget(VSTMain, 1);
    VSTMain->OnInitNode = [this](grid::TVSTNode* node) {
        ComPtr<IInterface> row;
        if (rows_) rows_->GetItem(node->Index(), row);
        node->SetData(row.get());
    };
    VSTMain->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) { CellText(node, column, text); };
    GridBehaviour = new sched::TScheduleGridBehaviour(
        VSTMain, {4, 6, true, [this](IInterface* row) { return row ? RowState(row) : 0; }, [this] { btnEditClick(); }});

    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(10);
    connect(tmrInit, &QTimer::timeout, this, &TInsuranceScheduleView::tmrInitTimer);
    connect(btnEdit, &kit::TQWTSpeedButton::clicked, this, &TInsuranceScheduleView::btnEditClick);
    connect(btnExport, &kit::TQWTSpeedButton::clicked, this, &TInsuranceScheduleView::btnExportClick);
    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, &TInsuranceScheduleView::btnBackClick);
    connect(pcImport, &kit::TPopControl::popSelect, this, &TInsuranceScheduleView::pcImportSelect);
}

void TInsuranceScheduleView::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    lbl_NY->setText(sched::q(sched::MonthCaption(month_.SDYF)));
    btnEdit->setEnabled(month_.Editable);
    pcImport->ClearItems();
    pcImport->AddItem({QStringLiteral("导入数据"), QStringLiteral("pmImportFile"), true, month_.Editable});
    pcImport->AddItem({QStringLiteral("模板下载"), QStringLiteral("pmDownload"), true, true});
    tmrInit->start();
}

void TInsuranceScheduleView::tmrInitTimer() {
    tmrInit->stop();
    LoadData();
    RefreshTotals();
}

void TInsuranceScheduleView::LoadData() {
    const std::string name = LogName("LoadData");
    TraceScope trace(name);
    try {
        if (ManagerInit(month_.SDYF) != 0) {
            support::ShowInfo(support::ErrorText(ManagerError().get()));
            return;
        }
        if (InvalidRowCount() > 0) {
            if (ClearZeroList() != 0) {
                support::ShowInfo("历史数据清除异常。");
                LogError(name + ": " + support::ErrorText(ManagerError().get()));
                return;
            }
            support::ShowInfo("您本月存在无效数据，已经自动清除。");
        }
        rows_ = ManagerRows();
    } catch (const std::exception& e) {
        LogError("[" + name + "]" + e.what());
    }
}

void TInsuranceScheduleView::RefreshTotals() {
    VSTMain->BeginUpdate();
    VSTMain->Clear();
    VSTMain->SetRootNodeCount(RowCount());
    VSTMain->EndUpdate();
    lblRS->setText(QString::number(rows_ ? RowsWithLines() : 0));
    lblBQKCJE->setText(sched::q(sched::AmountText(rows_ ? LinesTotal() : Currency())));
}

void TInsuranceScheduleView::RefreshAfterSave() {
    sched::PostRefreshMain(MainViewWindow);
    RefreshTotals();
}

void TInsuranceScheduleView::CellText(grid::TVSTNode* node, int column, QString& text) {
    text.clear();
    IInterface* row = node ? node->Data() : nullptr;
    if (!row) return;
    std::string value;
    if (column <= 3) {
        ComPtr<INsrItem> payee = RowPayee(row);
        if (!payee) return;
        switch (column) {
            case 0: payee->GetGH(value); break;
            case 1: payee->GetXM(value); break;
            case 2: {
                std::string code;
                payee->GetZZLX(code);
                if (auto types = viewfw::GetZZLXCodeDict()) types->GetNameByCode(code, value);
                break;
            }
            default: payee->GetZZHM(value); break;
        }
    } else if (column == 4) {
        value = sched::AmountText(RowTotal(row));
    } else if (column == 5) {
        value = viewfw::GetFillStateText(RowState(row));
    }
    text = sched::q(value);
}

void TInsuranceScheduleView::btnEditClick() {
    TraceScope trace(LogName("btnEditClick"));
    try {
        grid::TVSTNode* node = VSTMain->FocusedNode();
        if (!node) return;
        if (VSTMain->SelectedNodes().empty()) {
            support::ShowInfo(texts_.NoSelection);
            return;
        }
        if (node->Data() && IsRowOfKind(node->Data())) OpenRow(node->Data());
    } catch (const std::exception& e) {
        LogError("[" + LogName("btnEditClick") + "]" + e.what());
    }
}

void TInsuranceScheduleView::pcImportSelect(const kit::TPopRec& entry) {
    if (entry.Name == QStringLiteral("pmImportFile")) DoImport();
    else if (entry.Name == QStringLiteral("pmDownload")) DoDownloadTemplate();
}

void TInsuranceScheduleView::DoImport() {
    TraceScope trace(LogName("DoImport"));
    ComPtr<IItems> list = NewRowList();
    std::string file;
    if (!GetUIService()->OpenFileDialog(file, "打开", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx")) return;
    ComPtr<IProgressView> progress = declare_support::HostProgress();
    if (ImportRows(file, list, progress.get()) != 0) {
        support::ShowInfo(support::ErrorText(ManagerError().get()));
        return;
    }
    if (!list || list->GetCount() == 0) {
        viewfw::ShowResultMessage("导入结果", ManagerError().get(), "关闭");
        return;
    }
    if (!sched::ConfirmImportCheck(ManagerError().get())) return;
    if (SaveRows(list.get(), progress.get()) != 0) {
        support::ShowInfo("导入失败");
        return;
    }
    RefreshAfterSave();
    support::ShowInfo("导入成功");
    tmrInit->start();
}

void TInsuranceScheduleView::DoDownloadTemplate() {
    const std::string name = LogName("DoDownloadTemplate");
    TraceScope trace(name);
    try {
        std::string helpPath;
        if (auto app = GetGlobalSubAppInfo()) app->GetHelpPath(helpPath);
        const std::string source = helpPath + texts_.TemplateFile;
        std::error_code ec;
        if (!sbv::fs::is_regular_file(source, ec)) {
            support::ShowInfo("模板文件不存在！");
            return;
        }
        std::string chosen = texts_.TemplateName;
        if (!GetUIService()->SaveFileDialog(chosen, "保存", "xls", "导出EXCEL文件（*.xls）|*.xls")) return;
        const std::string target = sched::WithXlsExtension(trim(chosen));
        if (!sbv::targetFolderReady(target)) return;
        if (GetBaseFuncs()->IsFileInUse(target)) {
            support::ShowInfo(sched::FileInUseText(target));
            return;
        }
        // Replaces a file already there; written private to the user like every file we write.
        if (SavePrivateFile(target, LoadFileToString(source))) support::ShowInfo("模板下载成功！");
    } catch (const std::exception& e) {
        LogError("[" + name + "]" + e.what());
    }
}

void TInsuranceScheduleView::btnExportClick() {
    TraceScope trace("Tfrm_YKYJFuBFill.btnExportClick");
    try {
        if (RowCount() == 0) {
            support::ShowInfo(Format(texts_.NothingToExport, sched::MonthCaption(month_.SDYF)));
            return;
        }
        ComPtr<IExportInfo> info = support::NewFactoryObject<IExportInfo>();
        if (!info) return;
        info->SetFileName(texts_.Title);
        if (ShowExportFBOption("保存", info, "导出EXCEL文件（*.xls）|*.xls") != 0) return;
        ComPtr<IProgressView> progress = declare_support::HostProgress();
        if (ExportLines(info.get(), progress.get()) != 0) {
            sched::ShowFailure(ManagerError().get(), "导出结果", "导出失败。");
            return;
        }
        support::ShowInfo("导出成功。");
    } catch (const std::exception& e) {
        LogError(std::string("[Tfrm_YKYJFuBFill.btnExportClick]") + e.what());
    }
}

// ---- health insurance ----------------------------------------------------------------------------

namespace sched_bxview_detail {
template <class Manager>
ComPtr<IErrorInfo> errorOf(Manager* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetErrorInfo(error);
    return error;
}
template <class Row>
ComPtr<Row> rowAs(IInterface* row) {
    return row ? ComPtr<IInterface>(row).as<Row>() : ComPtr<Row>();
}
}  // namespace sched_bxview_detail

Tfrm_YKYJFuBFill_SYJKBX::Tfrm_YKYJFuBFill_SYJKBX(QWidget* parent)
    : TInsuranceScheduleView(sbv::kHealthTexts, parent) {
    setObjectName(QStringLiteral("Tfrm_YKYJFuBFill_SYJKBX"));
    if (auto category = GetYKYJCategoryManager()) category->GetSYJKBXManager(manager_);
}

std::int32_t Tfrm_YKYJFuBFill_SYJKBX::ManagerInit(const std::string& sdyf) {
    return manager_ ? manager_->Init(sdyf, true) : -1;
}
ComPtr<IErrorInfo> Tfrm_YKYJFuBFill_SYJKBX::ManagerError() { return sbv::errorOf(manager_.get()); }
int Tfrm_YKYJFuBFill_SYJKBX::InvalidRowCount() {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> other;
    manager_->GetOtherSummarys(other);
    return other ? other->GetCount() : 0;
}
std::int32_t Tfrm_YKYJFuBFill_SYJKBX::ClearZeroList() { return manager_->ClearZeroList(); }
ComPtr<IItems> Tfrm_YKYJFuBFill_SYJKBX::ManagerRows() {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> rows;
    manager_->GetSYJKBXSummarys(rows);
    return rows;
}
ComPtr<IItems> Tfrm_YKYJFuBFill_SYJKBX::NewRowList() {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> rows;
    manager_->NewSummaryItems(rows);
    return rows;
}
std::int32_t Tfrm_YKYJFuBFill_SYJKBX::ImportRows(const std::string& file, ComPtr<IItems>& list,
                                                 IProgressView* progress) {
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> typed = sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItems>(list.get());
    const std::int32_t result = manager_->ImportObjectsFromFile(file, typed, progress);
    list = typed;
    return result;
}
std::int32_t Tfrm_YKYJFuBFill_SYJKBX::SaveRows(IItems* list, IProgressView* progress) {
    auto typed = sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItems>(list);
    return manager_->SaveObjects(typed.get(), "SAVETYPE=INSERT;", progress);
}
std::int32_t Tfrm_YKYJFuBFill_SYJKBX::ExportLines(IExportInfo* info, IProgressView* progress) {
    ComPtr<IQWT_YKYJ_SYJKBXItems> lines;
    manager_->NewItems(lines);
    for (int i = 0; i < RowCount(); ++i) {
        ComPtr<IInterface> item;
        rows_->GetItem(i, item);
        auto row = sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItem>(item.get());
        ComPtr<IQWT_YKYJ_SYJKBXItems> own;
        if (row) row->GetItems(own);
        for (int j = 0; own && j < own->GetCount(); ++j) {
            ComPtr<IQWT_YKYJ_SYJKBXItem> line;
            own->GetItem(j, line);
            if (line) lines->Add(line.get());
        }
    }
    return manager_->ExportObjects(info, lines.get(), progress);
}
bool Tfrm_YKYJFuBFill_SYJKBX::IsRowOfKind(IInterface* row) {
    return static_cast<bool>(sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItem>(row));
}
ComPtr<INsrItem> Tfrm_YKYJFuBFill_SYJKBX::RowPayee(IInterface* row) {
    ComPtr<INsrItem> payee;
    if (auto r = sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItem>(row)) r->GetNsrItem(payee);
    return payee;
}
Currency Tfrm_YKYJFuBFill_SYJKBX::RowTotal(IInterface* row) {
    auto r = sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItem>(row);
    return r ? r->GetBXHJ() : Currency();
}
int Tfrm_YKYJFuBFill_SYJKBX::RowState(IInterface* row) {
    auto r = sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItem>(row);
    return r ? r->GetVerifyState() : 0;
}
int Tfrm_YKYJFuBFill_SYJKBX::RowsWithLines() {
    auto rows = sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItems>(rows_.get());
    return rows ? rows->GetMXCount() : 0;
}
Currency Tfrm_YKYJFuBFill_SYJKBX::LinesTotal() {
    auto rows = sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItems>(rows_.get());
    return rows ? rows->GetMXBQKCJE() : Currency();
}
void Tfrm_YKYJFuBFill_SYJKBX::OpenRow(IInterface* row) {
    auto summary = sbv::rowAs<IQWT_YKYJ_SYJKBXSummaryItem>(row);
    if (!summary) return;
    // More than 200.00 a month is above the deductible premium: the agent is told first.
    if (summary->GetBXHJ() > kSyjkbxNoticeLimit)
        support::ShowInfo(Format("您当前所得月份填写的商业健康保险费为【%s】,已超上限【%s】，请注意。",
                                 sched::AmountText(summary->GetBXHJ()), sched::AmountText(kSyjkbxNoticeLimit)));
    ShowSYJKBXEdit(summary.get(), VSTMain, [this] { RefreshAfterSave(); }, sched::NavigateScheduleGrid);
}

// ---- pension insurance ---------------------------------------------------------------------------

Tfrm_YKYJFuBFill_SYYLBX::Tfrm_YKYJFuBFill_SYYLBX(QWidget* parent)
    : TInsuranceScheduleView(sbv::kPensionTexts, parent) {
    setObjectName(QStringLiteral("Tfrm_YKYJFuBFill_SYYLBX"));
    if (auto category = GetYKYJCategoryManager()) category->GetSYYLBXManager(manager_);
}

std::int32_t Tfrm_YKYJFuBFill_SYYLBX::ManagerInit(const std::string& sdyf) {
    return manager_ ? manager_->Init(sdyf, true) : -1;
}
ComPtr<IErrorInfo> Tfrm_YKYJFuBFill_SYYLBX::ManagerError() { return sbv::errorOf(manager_.get()); }
int Tfrm_YKYJFuBFill_SYYLBX::InvalidRowCount() {
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> other;
    manager_->GetOtherSummarys(other);
    return other ? other->GetCount() : 0;
}
std::int32_t Tfrm_YKYJFuBFill_SYYLBX::ClearZeroList() { return manager_->ClearZeroList(); }
ComPtr<IItems> Tfrm_YKYJFuBFill_SYYLBX::ManagerRows() {
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> rows;
    manager_->GetSYYLBXSummarys(rows);
    return rows;
}
ComPtr<IItems> Tfrm_YKYJFuBFill_SYYLBX::NewRowList() {
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> rows;
    manager_->NewSummaryItems(rows);
    return rows;
}
std::int32_t Tfrm_YKYJFuBFill_SYYLBX::ImportRows(const std::string& file, ComPtr<IItems>& list,
                                                 IProgressView* progress) {
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> typed = sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItems>(list.get());
    const std::int32_t result = manager_->ImportObjectsFromFile(file, typed, progress);
    list = typed;
    return result;
}
std::int32_t Tfrm_YKYJFuBFill_SYYLBX::SaveRows(IItems* list, IProgressView* progress) {
    auto typed = sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItems>(list);
    return manager_->SaveObjects(typed.get(), "SAVETYPE=INSERT;", progress);
}
std::int32_t Tfrm_YKYJFuBFill_SYYLBX::ExportLines(IExportInfo* info, IProgressView* progress) {
    ComPtr<IQWT_YKYJ_SYYLBXItems> lines;
    manager_->NewItems(lines);
    for (int i = 0; i < RowCount(); ++i) {
        ComPtr<IInterface> item;
        rows_->GetItem(i, item);
        auto row = sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItem>(item.get());
        ComPtr<IQWT_YKYJ_SYYLBXItems> own;
        if (row) row->GetItems(own);
        for (int j = 0; own && j < own->GetCount(); ++j) {
            ComPtr<IQWT_YKYJ_SYYLBXItem> line;
            own->GetItem(j, line);
            if (line) lines->Add(line.get());
        }
    }
    return manager_->ExportObjects(info, lines.get(), progress);
}
bool Tfrm_YKYJFuBFill_SYYLBX::IsRowOfKind(IInterface* row) {
    return static_cast<bool>(sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItem>(row));
}
ComPtr<INsrItem> Tfrm_YKYJFuBFill_SYYLBX::RowPayee(IInterface* row) {
    ComPtr<INsrItem> payee;
    if (auto r = sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItem>(row)) r->GetNsrItem(payee);
    return payee;
}
Currency Tfrm_YKYJFuBFill_SYYLBX::RowTotal(IInterface* row) {
    auto r = sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItem>(row);
    return r ? r->GetBXHJ() : Currency();
}
int Tfrm_YKYJFuBFill_SYYLBX::RowState(IInterface* row) {
    auto r = sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItem>(row);
    return r ? r->GetVerifyState() : 0;
}
int Tfrm_YKYJFuBFill_SYYLBX::RowsWithLines() {
    auto rows = sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItems>(rows_.get());
    return rows ? rows->GetMXCount() : 0;
}
Currency Tfrm_YKYJFuBFill_SYYLBX::LinesTotal() {
    auto rows = sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItems>(rows_.get());
    return rows ? rows->GetMXBQKCJE() : Currency();
}
void Tfrm_YKYJFuBFill_SYYLBX::OpenRow(IInterface* row) {
    auto summary = sbv::rowAs<IQWT_YKYJ_SYYLBXSummaryItem>(row);
    if (summary) ShowSYYLBXEdit(summary.get(), VSTMain, [this] { RefreshAfterSave(); }, sched::NavigateScheduleGrid);
}

// ---- openers ---------------------------------------------------------------------------------------

win::WinHandle ShowSYJKBXScheduleView(win::WinHandle mainView) {
    return sched::OpenScheduleViewAs<Tfrm_YKYJFuBFill_SYJKBX>("ShowSYJKBXScheduleView", mainView);
}
win::WinHandle ShowSYYLBXScheduleView(win::WinHandle mainView) {
    return sched::OpenScheduleViewAs<Tfrm_YKYJFuBFill_SYYLBX>("ShowSYYLBXScheduleView", mainView);
}

}  // namespace qwt::wagetax::views
