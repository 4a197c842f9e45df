#include "nonres/views/fjmlist_base.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/views/editdialogs.h"
#include "nonres/views/fjmerrorlist.h"
#include "nonres/views/nraccess.h"
#include "nonres/views/taxeditlink.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/variants/nonresaccess.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace fjmlist {

using viewfw::paged::NewButton;
using viewfw::paged::NewLabel;
using viewfw::paged::NewPop;

FJMEditRunner& EditRunner() {
    static FJMEditRunner runner;
    return runner;
}
std::string EditText(const QLineEdit* e) { return trim(e->text().toStdString()); }

ComPtr<IQWT_FJM_TaxItem> RecordOf(grid::RowObject row) {
    return row ? queryAs<IQWT_FJM_TaxItem>(row) : ComPtr<IQWT_FJM_TaxItem>();
}


}  // namespace fjmlist

using namespace fjmlist;

void SetFJMEditRunner(FJMEditRunner runner) { EditRunner() = std::move(runner); }
const FJMEditRunner& GetFJMEditRunner() { return EditRunner(); }

std::vector<ComPtr<IQWT_FJM_TaxItem>> FJMDedupByKey(IQWT_FJM_TaxItems* rows) {
    std::vector<ComPtr<IQWT_FJM_TaxItem>> kept;
    if (!rows) return kept;
    std::vector<std::string> keys;
    for (int i = rows->GetCount() - 1; i >= 0; --i) {
        ComPtr<IQWT_FJM_TaxItem> item;
        rows->GetTaxItem(i, item);
        if (!item) continue;
        std::string nsrid, sdyf, sdxm;
        item->GetNSRID(nsrid);
        item->GetSDYF(sdyf);
        item->GetSDXM(sdxm);
        const std::string key = upperCase(Format("%d_%s_%s_%s", item->GetKJYWRID(), nsrid, sdyf, sdxm));
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(key);
        kept.push_back(item);
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

// ---- creation and layout ------------------------------------------------------------------------

TfrmFJMListBase::TfrmFJMListBase(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("frmFJMListBase"));
    BuildLayout();
    try {
        if (auto declare = GetFJMDeclareManager()) declare->GetSDYF(SDYF);
        CallerHandle = 0;
        DataChanged = false;
        pnlSearchPanel->hide();
        SizeHead();
        InitPopMenus();
        InitControlsValue();
        columnInfos_ = viewfw::paged::NewColumnInfos();
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmFJMListBase.FormCreate]") + e.what());
    }
}

TfrmFJMListBase::~TfrmFJMListBase() {
    // The caller reloads its figures once the list that changed them goes.
    if (DataChanged && CallerHandle != 0) win::PostWinMessage(CallerHandle, kFJMRefreshMessage, 1, 0);
    grid_.reset();
    mapping_.clear();
}

void TfrmFJMListBase::BuildLayout() {
    setStyleSheet(QStringLiteral("qwt--nonres--views--TfrmFJMListBase{background:white;}"));
    resize(1000, 700);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlHead = new QWidget(this);
    pnlHead->setObjectName(QStringLiteral("pnlHead"));
    auto* head = new QVBoxLayout(pnlHead);
    head->setContentsMargins(12, 0, 12, 0);
    head->setSpacing(0);

    pnlUintInfo = new QWidget(pnlHead);
    pnlUintInfo->setObjectName(QStringLiteral("pnlUintInfo"));
    pnlUintInfo->setFixedHeight(40);
    auto* unit = new QHBoxLayout(pnlUintInfo);
    unit->setContentsMargins(0, 0, 0, 0);
    pnlSDYF = new QWidget(pnlUintInfo);
    pnlSDYF->setObjectName(QStringLiteral("pnlSDYF"));
    auto* sdyf = new QHBoxLayout(pnlSDYF);
    sdyf->setContentsMargins(0, 0, 0, 0);
    lblSDYF = NewLabel(pnlSDYF, "", true, "lblSDYF");
    sdyf->addWidget(lblSDYF);
    lblBBInfo = NewLabel(pnlSDYF, "", true, "lblBBInfo");
    sdyf->addWidget(lblBBInfo);
    unit->addWidget(pnlSDYF);
    unit->addSpacing(12);
    unit->addWidget(NewLabel(pnlUintInfo, "申报总人数："));
    lblRS = NewLabel(pnlUintInfo, "0", true, "lblRS");
    unit->addWidget(lblRS);
    unit->addWidget(NewLabel(pnlUintInfo, " 人"));
    unit->addSpacing(12);
    lbl20 = NewLabel(pnlUintInfo, "收入总额：", false, "lbl20");
    unit->addWidget(lbl20);
    lblSRZE = NewLabel(pnlUintInfo, "0.00", true, "lblSRZE");
    unit->addWidget(lblSRZE);
    unit->addWidget(NewLabel(pnlUintInfo, " 元"));
    unit->addSpacing(12);
    unit->addWidget(NewLabel(pnlUintInfo, "应纳税额："));
    lblYNSE = NewLabel(pnlUintInfo, "0.00", true, "lblYNSE");
    unit->addWidget(lblYNSE);
    unit->addWidget(NewLabel(pnlUintInfo, " 元"));
    unit->addSpacing(12);
    unit->addWidget(NewLabel(pnlUintInfo, "应补（退）税额："));
    lblYINGKJSE = NewLabel(pnlUintInfo, "0.00", true, "lblYINGKJSE");
    unit->addWidget(lblYINGKJSE);
    unit->addWidget(NewLabel(pnlUintInfo, " 元"));
    unit->addStretch();
    head->addWidget(pnlUintInfo);

    pnl_Operater = new QWidget(pnlHead);
    pnl_Operater->setObjectName(QStringLiteral("pnl_Operater"));
    pnl_Operater->setFixedHeight(50);
    auto* tools = new QHBoxLayout(pnl_Operater);
    tools->setContentsMargins(0, 0, 0, 0);
    btnBack = NewButton(pnl_Operater, "返回", 64, "btnBack");
    tools->addWidget(btnBack);
    btn_Add = NewButton(pnl_Operater, "添加", 72, "btn_Add");
    tools->addWidget(btn_Add);
    pc_Import = NewPop(pnl_Operater, "导入", 80, "pc_Import");
    tools->addWidget(pc_Import);
    tools->addStretch();
    pc_Export = NewPop(pnl_Operater, "导出", 80, "pc_Export");
    tools->addWidget(pc_Export);
    btn_Find = NewButton(pnl_Operater, "展开查询条件", 120, "btn_Find");
    tools->addWidget(btn_Find);
    pc_Advance = NewPop(pnl_Operater, "更多操作", 100, "pc_Advance");
    tools->addWidget(pc_Advance);
    head->addWidget(pnl_Operater);

    viewfw::paged::SearchRow search;
    pnlSearchPanel = viewfw::paged::NewSearchPanel(pnlHead, search);
    edtEdtGH = search.gh;
    edtEdtXM = search.xm;
    edtEdtZZHM = search.zzhm;
    cbxSFJCLSGL_search = search.marks;
    btnSearch = search.search;
    btnClear = search.clear;
    head->addWidget(pnlSearchPanel);
    outer->addWidget(pnlHead);

    pnlClientPanel = new QWidget(this);
    pnlClientPanel->setObjectName(QStringLiteral("pnlClientPanel"));
    outer->addWidget(pnlClientPanel, 1);
    outer->addWidget(viewfw::paged::NewPagerBar(this, btnPagePrev, lblPageRecCount, btnPageNext, lblPageInfo,
                                                edtPageNum));

    tmrLoad = new QTimer(this);
    tmrLoad->setObjectName(QStringLiteral("tmrLoad"));
    tmrLoad->setSingleShot(true);
    tmrLoad->setInterval(1);
    connect(tmrLoad, &QTimer::timeout, this, &TfrmFJMListBase::tmrLoadTimer);

    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, [this] { btnBackClick(); });
    connect(btn_Add, &kit::TQWTSpeedButton::clicked, this, [this] { btn_AddClick(); });
    connect(pc_Import, &kit::TPopControl::popSelect, this, &TfrmFJMListBase::pc_ImportPopSelect);
    connect(pc_Export, &kit::TPopControl::popSelect, this, &TfrmFJMListBase::pc_ExportPopSelect);
    connect(pc_Advance, &kit::TPopControl::popSelect, this, &TfrmFJMListBase::pc_AdvancePopSelect);
    connect(btn_Find, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMListBase::btn_FindClick);
    connect(btnSearch, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMListBase::btnSearchClick);
    connect(btnClear, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMListBase::btnClearClick);
    connect(btnPagePrev, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMListBase::btnPagePrevClick);
    connect(btnPageNext, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMListBase::btnPageNextClick);
    connect(edtPageNum, &QLineEdit::textEdited, this, [this] { viewfw::paged::CapPageSizeEdit(edtPageNum); });
    // Enter and leaving the edit both end the entry.
    connect(edtPageNum, &QLineEdit::editingFinished, this, &TfrmFJMListBase::edtPageNumExit);
}

void TfrmFJMListBase::SizeHead() {
    pnlHead->setFixedHeight(pnlUintInfo->height() + 50 +
                            (pnlSearchPanel->isVisibleTo(pnlHead) ? pnlSearchPanel->height() : 0));
}

void TfrmFJMListBase::InitPopMenus() {
    menus_.Clear();
    menus_.Add(pc_Import, "导入数据", "M_ImportFile");
    menus_.Add(pc_Import, "模板下载", "M_ModuleDownload");
    menus_.Add(pc_Export, "导出当页", "M_ExportCurPage");
    menus_.Add(pc_Export, "导出全部", "M_ExportAll");
    menus_.Add(pc_Advance, "修改", "M_Modify", false);
    menus_.Add(pc_Advance, "删除", "M_Del");
    menus_.Add(pc_Advance, "自定义显示列", "M_DefCol");
    menus_.Add(pc_Advance, "批量修改", "M_EditCol");
    menus_.Add(pc_Advance, "整月数据清除", "M_MonthDelete");
    RebuildPopControls();
}

void TfrmFJMListBase::RebuildPopControls() { menus_.Rebuild({pc_Import, pc_Export, pc_Advance}); }

const FJMMenuEntry* TfrmFJMListBase::MenuEntry(const std::string& key) const { return menus_.Find(key); }

void TfrmFJMListBase::SetMenuItemEnabled(const std::string& key, bool enabled) { menus_.SetEnabled(key, enabled); }

void TfrmFJMListBase::InitControlsValue() {
    viewfw::paged::FillYesNoChoice(cbxSFJCLSGL_search, "TfrmFJMListBase.InitControlsValue");
}

std::string TfrmFJMListBase::Caption() const {
    std::string caption;
    if (Manager) Manager->GetSDXMMC(caption);
    return caption;
}

std::string TfrmFJMListBase::MonthText() const {
    if (SDYF.size() < 6) return SDYF;
    std::string text;
    GetBaseFuncs()->FormatDateText(SDYF.substr(0, 4) + "-" + SDYF.substr(4, 2) + "-01", "yyyy年MM月", text);
    return text;
}

void TfrmFJMListBase::InitView() {
    pnlSearchPanel->hide();
    SizeHead();
    std::int32_t pageSize = 1000;
    if (auto config = GetGlobalSysConfig()) pageSize = config->GetPageSize();
    edtPageNum->setText(QString::number(pageSize > 0 ? pageSize : 1000));
    lblBBInfo->setText(QString::fromStdString(Caption()));
    setWindowTitle(lblBBInfo->text());
    GetUIService()->GetProgressView(progress_);
    CreateGrid();
}

void TfrmFJMListBase::CreateGrid() {
    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlClientPanel);
    grid::TVstUtils::InitVst(grid_.get(), true, true);
    grid_->SetEditable(true);
    grid_->Options().SetSortable(true);
    grid_->Options().SetCheckSupport(true);
    grid_->Options().SetShowSelectAll(true);
    grid_->SetValueAccessor(makeCom<TQWT_FJM_TaxItemValueObject>(Manager));
    auto funcs = GetBaseFuncs();
    grid_->Events().OnCompare = [funcs](const grid::GridValue& a, const grid::GridValue& b, int& result,
                                        const std::string& prop) {
        result = grid::TVstUtils::CompareValues(
            prop == "GH" ? grid::TVstCompareKind::JobNumber : grid::TVstCompareKind::Text, a, b, funcs.get());
    };
    grid_->Events().SetOnDblClick([this](grid::RowObject, int) { GridDblClick(); });
    // The list sorts the manager's records itself; the header only reports the click.
    grid_->Events().OnSortChanged = [this](grid::TVSTColumn* column, bool ascending) {
        VSTSortEvent(column, ascending);
    };
    grid_->Events().SetOnCreateEditor(
        [this](grid::RowObject row, grid::TVSTColumn*, std::shared_ptr<kit::IVTEditLink>& link) {
            link = CreateEditor(row);
        });
}

std::shared_ptr<kit::IVTEditLink> TfrmFJMListBase::CreateEditor(grid::RowObject) {
    return std::make_shared<TPropertyEditLink_TaxBase>(
        Manager, [this](kit::EditNode) { GridDblClick(); }, [this](bool saved) {
            if (saved) RefreshAfterEdit(true);
        });
}

void TfrmFJMListBase::FormResize() {
    viewfw::Tfrm_CustomedViewer::FormResize();
    if (grid_ && grid_->Frame()) grid_->Frame()->resize(pnlClientPanel->size());
}

// ---- the first load -----------------------------------------------------------------------------

void TfrmFJMListBase::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    if (shown_) return;
    shown_ = true;
    // The first load runs once the view has appeared.
    tmrLoad->start();
}

void TfrmFJMListBase::FormClose(win::CloseAction& action) {
    // A close before the first load ran must not let the load start on a closing view.
    tmrLoad->stop();
    viewfw::Tfrm_CustomedViewer::FormClose(action);
    action = win::CloseAction::Free;
}

void TfrmFJMListBase::tmrLoadTimer() {
    TraceScope trace("TfrmFJMListBase.tmrLoadTimer");
    tmrLoad->stop();
    setEnabled(false);
    try {
        lblSDYF->setText(QString::fromStdString(MonthText()));
        std::string msg;
        bool closeView = false;
        auto told = [&] {
            if (!msg.empty()) GetUIService()->ShowInfo(msg, 0);
            if (!closeView) return false;
            setEnabled(true);
            close();
            return true;
        };
        InitManager(msg, closeView);
        if (told()) return;
        msg.clear();
        BeforeLoad(msg, closeView);
        if (told()) return;
        ComPtr<IQWT_FJM_TaxQueryCondition> condition;
        Manager->GetQueryCondition(condition);
        if (condition) condition->ClearConditions(false);
        ComPtr<IQWT_FJM_TaxItems> failed;
        Manager->NewTaxItems(failed);
        CheckDeclared();
        if (IsDeclared) {
            LoadData(nullptr);
        } else {
            LoadData(failed);
            msg.clear();
            AfterLoad(msg, closeView);
            if (told()) return;
        }
        ComPtr<INsrItems> payees;
        Manager->GetNsrItems(payees);
        loaded_ = true;
        if (!IsDeclared && ShowFJMErrorTaxItemList(Caption(), Manager, failed) == 1) ShowTSLHZInfo();
        DataChanged = false;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "TfrmFJMListBase.tmrLoadTimer", e);
    }
    setEnabled(true);
}

void TfrmFJMListBase::InitManager(std::string& msg, bool& closeView) {
    QCoreApplication::processEvents();
    if (!Manager) throw std::runtime_error("FTaxItemManager = nil");
    if (Manager->Init() != 0) {
        ComPtr<IErrorInfo> e;
        Manager->GetErrorInfo(e);
        if (e) e->GetErrorMsg(msg);
        closeView = true;
        return;
    }
    ComPtr<IPageInfo> pager;
    Manager->GetPageInfo(pager);
    if (pager) viewfw::paged::ApplyPageSize(pager.get(), edtPageNum);
    InitColumns();
}

void TfrmFJMListBase::BeforeLoad(std::string& msg, bool& closeView) {
    msg.clear();
    closeView = false;
}

void TfrmFJMListBase::AfterLoad(std::string& msg, bool& closeView) {
    msg.clear();
    closeView = false;
}

void TfrmFJMListBase::CheckDeclared() {
    auto declare = GetFJMDeclareManager();
    IsDeclared = declare && declare->IsDeclared();
    if (!IsDeclared) return;
    ApplyEntryStates();
    GetUIService()->ShowInfo("您本月[" + lblSDYF->text().toStdString() + "]数据已经申报，不能修改明细数据！", 0);
    if (grid_) grid_->SetEditable(false);
    ComPtr<IColumnInfos> infos;
    if (Manager) Manager->GetColumnInfos(infos);
    for (int i = 0; infos && i < infos->GetCount(); ++i) {
        ComPtr<IColumnInfo> info;
        infos->GetColumn(i, info);
        if (info && info->GetVisible()) info->SetEditable(false);
    }
}

// ---- columns ------------------------------------------------------------------------------------

void TfrmFJMListBase::InitColumns() {
    try {
        if (!columnInfos_ || !Manager || !grid_) return;
        columnInfos_->Clear();
        ComPtr<IColumnInfos> source;
        Manager->GetColumnInfos(source);
        if (source) columnInfos_->Assign(source.get());
        columnSet_ = nullptr;
        if (auto setManager = viewfw::nonres::GetColumnSetManager()) {
            setManager->ApplyColumnSet("FJM" + Caption(), columnInfos_.get());
            setManager->GetCurrentItems(columnSet_);
        }
        RebuildGridColumns(columnInfos_.get());
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmFJMListBase.InitColumns]") + e.what());
    }
}

void TfrmFJMListBase::RebuildGridColumns(IColumnInfos* infos) {
    viewfw::paged::ResetToCheckColumn(grid_->Columns());
    for (int i = 0; infos && i < infos->GetCount(); ++i) {
        ComPtr<IColumnInfo> info;
        infos->GetColumn(i, info);
        if (!info || (!info->GetVisible() && !info->GetIsExport())) continue;
        SetFooter(info.get(), AddColumn(info.get()));
    }
    grid_->BuildGrid();
}

grid::TVSTColumn* TfrmFJMListBase::AddColumn(IColumnInfo* info) {
    grid::TVSTColumn* column = grid_->Columns().Add();
    viewfw::paged::SetColumnFromInfo(column, info, true);
    // A column the import does not fill is read-only and left out of the batch change.
    column->Configured = !info->GetIsImport();
    column->Editable = info->GetEditable();
    ComPtr<IColumnSetItem> entry;
    if (columnSet_) columnSet_->FindItem(column->PropName, entry);
    column->Data = entry.get();  // kept alive by columnSet_
    return column;
}

void TfrmFJMListBase::SetFooter(IColumnInfo* info, grid::TVSTColumn* column) {
    if (!column) return;
    const std::string& prop = column->PropName;
    if (prop == "SSKCS" || prop == "SL") {
        column->Footer().DisplayFormat = "--";
        column->Footer().Alignment = 2;
        return;
    }
    const std::int32_t type = info->GetColumnType();
    viewfw::paged::SetColumnFooter(column, (type == 2 || type == 3) && prop != "BQQTKC.JCFY");
}

// ---- loading and showing ------------------------------------------------------------------------

void TfrmFJMListBase::FillQueryCondition() {
    ComPtr<IQWT_FJM_TaxQueryCondition> condition;
    Manager->GetQueryCondition(condition);
    if (!condition) return;
    condition->ClearConditions(false);
    condition->SetSDXM(ItemCode);
    condition->SetGH(EditText(edtEdtGH));
    condition->SetZZHM(EditText(edtEdtZZHM));
    condition->SetXM(EditText(edtEdtXM));
    const std::uint8_t marks = viewfw::paged::YesNoFilterOf(cbxSFJCLSGL_search);
    condition->SetTriFilter1(marks);
}

void TfrmFJMListBase::LoadData(ComPtr<IQWT_FJM_TaxItems> failed) {
    TraceScope trace("TfrmFJMListBase.LoadData");
    try {
        if (!Manager) return;
        FillQueryCondition();
        // Into the manager's own list: the pager and the totals read it.
        ComPtr<IQWT_FJM_TaxItems> items;
        Manager->GetAllTaxItems(items);
        ComPtr<IQWT_FJM_TaxQueryCondition> condition;
        Manager->GetQueryCondition(condition);
        const bool check = static_cast<bool>(failed);
        if (Manager->LoadObjects(items, true, failed.get(), progress_.get(), condition.get(), check) == -1) {
            ShowManagerResult("查询结果");
            return;
        }
        ShowVstData(true, false);
        ShowTSLHZInfo();
        ScrollFooterLeft();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "TfrmFJMListBase.LoadData", e);
    }
}

void TfrmFJMListBase::ApplyEntryStates() {
    ComPtr<IQWT_FJM_TaxItems> all;
    if (Manager) Manager->GetAllTaxItems(all);
    const bool hasData = all && all->GetCount() > 0;
    for (const char* key : {"M_Modify", "M_Del", "M_EditCol", "M_MonthDelete", "M_ExportCurPage", "M_ExportAll"})
        SetMenuItemEnabled(key, hasData);
    pc_Export->setEnabled(hasData);
    btn_Add->setEnabled(!IsDeclared);
    pc_Import->setEnabled(!IsDeclared);
    if (IsDeclared)
        for (const char* key : {"M_Modify", "M_Del", "M_EditCol", "M_MonthDelete", "M_ImportFile", "M_ModuleDownload"})
            SetMenuItemEnabled(key, false);
    SetMenuItemEnabled("M_DefCol", true);
    RebuildPopControls();
}

void TfrmFJMListBase::ApplySavedSort(IItems* list) {
    if (!list || !columnSet_) return;
    std::int32_t order = 0;
    std::string prop;
    columnSet_->GetSort(order, prop);
    if (order == 0 || prop.empty()) return;
    ComPtr<IItems> items(list);
    if (auto records = items.as<IQWT_FJM_TaxItems>()) records->SortBy(prop, prop, order == 1, order == 1);
}

void TfrmFJMListBase::ShowVstData(bool resetPage, bool applySort) {
    TraceScope trace("TfrmFJMListBase.ShowVstData");
    if (!grid_ || !Manager) return;
    ApplyEntryStates();
    grid_->BeginUpdate();
    try {
        ShowPageInfo(resetPage);
        grid_->DataList().clear();
        ComPtr<IQWT_FJM_TaxItems> page;
        Manager->GetPageTaxItems(page);
        if (applySort) ApplySavedSort(page.get());
        for (int i = 0; page && i < page->GetCount(); ++i) {
            ComPtr<IInterface> row;
            page->GetItem(i, row);
            if (row) grid_->DataList().push_back(row.get());
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmFJMListBase.ShowVstData]:") + e.what());
    }
    grid_->EndUpdate();
    grid_->RefreshData();
}

void TfrmFJMListBase::ShowPageInfo(bool resetPage) {
    ComPtr<IPageInfo> pager;
    if (Manager) Manager->GetPageInfo(pager);
    if (!pager) return;
    if (resetPage) pager->BuildPage();
    viewfw::paged::ShowPagerState(pager.get(), {btnPagePrev, lblPageInfo, btnPageNext, lblPageRecCount, edtPageNum},
                                  resetPage);
    edtPageNum->setText(QString::number(pager->GetPageSize()));
}

void TfrmFJMListBase::ShowTSLHZInfo() {
    if (!Manager) {
        LogError("[TfrmFJMListBase.ShowTSLHZInfo] FTaxItemManager = nil");
        return;
    }
    try {
        const bool equity = static_cast<bool>(Manager.as<IQWT_FJM_TaxItemManagerGPQQXQSR>());
        lbl20->setText(equity ? QStringLiteral("本月收入总额：") : QStringLiteral("收入总额："));
        lblRS->setText(QString::number(Manager->GetTotalRS()));
        lblSRZE->setText(QString::fromStdString(FormatCurrency("0.00", Manager->GetTotalSRE())));
        lblYNSE->setText(QString::fromStdString(FormatCurrency("0.00", Manager->GetTotalYNSE())));
        lblYINGKJSE->setText(QString::fromStdString(FormatCurrency("0.00", Manager->GetTotalYBTSE())));
    } catch (const std::exception& e) {
        // The totals line's refresh after an action that has already told its result.
        LogError(std::string("[TfrmFJMListBase.ShowTSLHZInfo]") + e.what());
    }
    DataChanged = true;
}

void TfrmFJMListBase::ScrollFooterLeft() {
    if (grid_ && grid_->MainTree()) grid_->MainTree()->horizontalScrollBar()->setValue(0);
}

void TfrmFJMListBase::PostChanged() {
    if (CallerHandle != 0) win::PostWinMessage(CallerHandle, kFJMRefreshMessage, 1, 0);
}

void TfrmFJMListBase::ShowManagerResult(const std::string& title, const std::string& buttons) {
    ComPtr<IErrorInfo> e;
    if (Manager) Manager->GetErrorInfo(e);
    viewfw::ShowResultMessage(title, e.get(), buttons);
}

// ---- search and pager ---------------------------------------------------------------------------

void TfrmFJMListBase::btn_FindClick() {
    const bool open = !pnlSearchPanel->isVisibleTo(pnlHead);
    pnlSearchPanel->setVisible(open);
    SizeHead();
    btn_Find->SetDown(open);
    btn_Find->SetCaption(open ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

void TfrmFJMListBase::btnSearchClick() {
    if (!Manager) return;
    ComPtr<IQWT_FJM_TaxItems> fresh;
    Manager->NewTaxItems(fresh);
    LoadData(fresh);
}

void TfrmFJMListBase::btnClearClick() {
    viewfw::paged::ResetSearchRow({edtEdtGH, edtEdtXM, edtEdtZZHM, cbxSFJCLSGL_search, btnSearch, btnClear});
}

void TfrmFJMListBase::btnPageNextClick() {
    ComPtr<IPageInfo> pager;
    if (Manager) Manager->GetPageInfo(pager);
    if (!pager) return;
    pager->NextPage();
    ShowVstData(false, false);
}

void TfrmFJMListBase::btnPagePrevClick() {
    ComPtr<IPageInfo> pager;
    if (Manager) Manager->GetPageInfo(pager);
    if (!pager) return;
    pager->PriorPage();
    ShowVstData(false, false);
}

void TfrmFJMListBase::edtPageNumExit() {
    ComPtr<IPageInfo> pager;
    if (Manager) Manager->GetPageInfo(pager);
    // An emptied or unreadable size applies the default rather than failing the conversion.
    if (pager && viewfw::paged::ApplyPageSize(pager.get(), edtPageNum)) ShowVstData(true, false);
}

// ---- sorting ------------------------------------------------------------------------------------

void TfrmFJMListBase::VSTSortEvent(grid::TVSTColumn* column, bool ascending) {
    TraceScope trace("TfrmFJMListBase.VSTSortEvent");
    try {
        auto* entry = column ? static_cast<IColumnSetItem*>(column->Data) : nullptr;
        if (!entry || !columnSet_) {
            LogError("AVSTColumn.Data 没有赋值列信息");
            return;
        }
        columnSet_->ClearSortOrder();
        entry->SetSortOrder(ascending ? 1 : 2);
        if (auto setManager = viewfw::nonres::GetColumnSetManager())
            setManager->SaveColumnSetItems("FJM" + Caption(), columnSet_.get());
        ComPtr<IPageInfo> pager;
        Manager->GetPageInfo(pager);
        if (pager && pager->GetCurrentPage() == 1) {
            ComPtr<IQWT_FJM_TaxItems> all;
            Manager->GetAllTaxItems(all);
            ApplySavedSort(all.get());
            pager->BuildPage();
            ShowVstData(true, true);
        } else {
            ShowVstData(false, true);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("排序", "TfrmFJMListBase.VSTSortEvent", e);
    }
}

// ---- add and modify -----------------------------------------------------------------------------

bool TfrmFJMListBase::RunEditDialog(const ComPtr<IQWT_FJM_TaxItem>& record, std::int32_t mode) {
    auto onSaved = [this](bool isUpdate) { RefreshAfterEdit(isUpdate); };
    if (const auto& runner = EditRunner()) {
        FJMEditRequest request;
        request.type = TypeName;
        request.manager = Manager;
        request.record = record;
        request.mode = mode;
        request.onSaved = onSaved;
        return runner(request);
    }
    return ExecuteFJMEditDialog(TypeName, Manager, record, mode, onSaved, this);
}

void TfrmFJMListBase::RefreshAfterEdit(bool isUpdate) {
    if (!isUpdate) {
        ShowVstData(false, false);
        return;
    }
    if (grid_) grid_->RefreshView(false);
    ShowTSLHZInfo();
}

void TfrmFJMListBase::btn_AddClick() {
    try {
        if (RunEditDialog(nullptr, 0)) {
            ShowVstData(false, false);
            ShowTSLHZInfo();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("添加", "TfrmFJMListBase.btn_AddClick", e);
    }
}

void TfrmFJMListBase::GridDblClick() {
    if (!grid_ || grid_->GetSelectedList().empty()) return;
    if (grid_->MainTree()->IsEditing()) {
        grid_->EndCellEdit();
        return;
    }
    DoModify();
}

void TfrmFJMListBase::DoModify() {
    try {
        if (!grid_) return;
        const auto selected = grid_->GetSelectedList();
        if (selected.size() > 1) {
            DoEditColumn();
            return;
        }
        if (selected.empty()) {
            GetUIService()->ShowInfo("请选择修改数据！", 0);
            return;
        }
        auto record = RecordOf(selected.front());
        if (!record) throw std::runtime_error("表格数据的关联对象为NIL！");
        grid_->SaveBookmark();
        if (RunEditDialog(record, IsDeclared ? 2 : 1)) {
            ShowTSLHZInfo();
            grid_->RestoreBookmark();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("修改", "TfrmFJMListBase.DoModify", e);
    }
}

// ---- deletion -----------------------------------------------------------------------------------

void TfrmFJMListBase::RemoveFromQueryItems(IQWT_FJM_TaxItems* saved) {
    try {
        ComPtr<IQWT_FJM_TaxItems> all;
        Manager->GetAllTaxItems(all);
        for (int i = 0; saved && all && i < saved->GetCount(); ++i) {
            ComPtr<IQWT_FJM_TaxItem> record;
            saved->GetTaxItem(i, record);
            if (!record) continue;
            std::string result;
            record->GetTagValue("SAVERESULT", result);
            if (result == "1") all->Remove(record.get());
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmFJMListBase.RemoveFromQueryItems]:") + e.what());
    }
}

void TfrmFJMListBase::DoDelete() {
    try {
        if (!grid_ || !Manager) return;
        const auto selected = grid_->GetSelectedList();
        if (selected.empty()) {
            GetUIService()->ShowInfo("请选择要删除的信息！", 0);
            return;
        }
        std::string question;
        if (selected.size() > 1) {
            question = "确认要删除这[" + std::to_string(selected.size()) + "]条信息？";
        } else {
            std::string name;
            if (auto record = RecordOf(selected.front())) record->GetXM(name);
            question = "确认要删除[" + name + "]这条信息？";
        }
        if (!GetUIService()->Confirm(question, 0)) return;
        ComPtr<IQWT_FJM_TaxItems> list;
        Manager->NewTaxItems(list);
        for (grid::RowObject row : selected) {
            auto record = RecordOf(row);
            if (!record) throw std::runtime_error("表格数据的关联对象为nil！");
            list->Add(record.get());
        }
        std::string options = "SAVETYPE=DELETE;";
        const std::int32_t r = Manager->SaveObjects(list.get(), options, progress_.get());
        ShowManagerResult("删除结果");
        if (r == 0) {
            RemoveFromQueryItems(list.get());
            ShowVstData(false, false);
            ShowTSLHZInfo();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("删除", "TfrmFJMListBase.DoDelete", e);
    }
}

void TfrmFJMListBase::DoMonthDelete() {
    try {
        if (!Manager) return;
        const std::string caption = Caption();
        if (!GetUIService()->Confirm(Format("确定删除整月[%s]的%s明细数据吗？", MonthText(), caption), 0)) return;
        std::string options = "SAVETYPE=DELFFYF;";
        if (Manager->SaveObjects(nullptr, options, progress_.get()) == -1) {
            ShowManagerResult("整月清除");
        } else {
            Manager->ClearMemItems();
            ShowVstData(true, false);
            GetUIService()->ShowInfo(Format("%s的%s明细数据删除成功！", MonthText(), caption), 0);
        }
        ShowTSLHZInfo();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("删除", "TfrmFJMListBase.DoMonthDelete", e);
    }
}

// ---- the drop-downs -----------------------------------------------------------------------------

void TfrmFJMListBase::pc_ImportPopSelect(const kit::TPopRec& entry) {
    try {
        if (entry.Name == QStringLiteral("M_ImportFile")) {
            const bool done = DoImport();
            ShowTSLHZInfo();
            if (done) ScrollFooterLeft();
        } else if (entry.Name == QStringLiteral("M_ModuleDownload") && Manager) {
            if (Manager->DownLoadTemplet() != 0) ShowManagerResult("模板下载");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", "TfrmFJMListBase.DoImport", e);
    }
}

void TfrmFJMListBase::pc_AdvancePopSelect(const kit::TPopRec& entry) {
    const std::string key = entry.Name.toStdString();
    if (key == "M_Modify")
        DoModify();
    else if (key == "M_Del")
        DoDelete();
    else if (key == "M_DefCol")
        ShowColumnSetDialog();
    else if (key == "M_EditCol")
        DoEditColumn();
    else if (key == "M_MonthDelete")
        DoMonthDelete();
}

}  // namespace qwt::nonres::views
