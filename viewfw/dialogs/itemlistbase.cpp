#include "viewfw/dialogs/itemlistbase.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/importresultview.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/variants/nonresaccess.h"
#include "viewfw/viewroutines.h"

namespace qwt::viewfw {

namespace itemlist {

using paged::NewButton;
using paged::NewLabel;
using paged::NewPop;

std::string EditText(const QLineEdit* e) { return trim(e->text().toStdString()); }

ComPtr<IInterface> RecordOf(grid::RowObject row) { return row ? ComPtr<IInterface>(row) : ComPtr<IInterface>(); }

}  // namespace itemlist

using namespace itemlist;

// ---- creation and layout ------------------------------------------------------------------------

TfrmItemListBase::TfrmItemListBase(ItemListFamily* family, ItemListMenuKeys keys, const char* logClass,
                                   QWidget* parent)
    : Tfrm_CustomedViewer(parent), keys_(keys), family_(family), logClass_(logClass) {
    setObjectName(QString::fromLatin1(logClass));
    BuildLayout();
    try {
        CallerHandle = 0;
        DataChanged = false;
        pnlSearchPanel->hide();
        SizeHead();
        InitPopMenus();
        InitControlsValue();
        columnInfos_ = paged::NewColumnInfos();
    } catch (const std::exception& e) {
        LogError(LogTag("FormCreate") + e.what());
    }
}

TfrmItemListBase::~TfrmItemListBase() {
    // The caller reloads its figures once the list that changed them goes.
    if (DataChanged && CallerHandle != 0) win::PostWinMessage(CallerHandle, kItemListRefreshMessage, 1, 0);
    grid_.reset();
    mapping_.clear();
}

void TfrmItemListBase::BuildLayout() {
    setStyleSheet(QStringLiteral("#%1{background:white;}").arg(objectName()));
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
    lblTaxCaption = NewLabel(pnlUintInfo, "应补（退）税额：", false, "lblTaxCaption");
    unit->addWidget(lblTaxCaption);
    lblYINGKJSE = NewLabel(pnlUintInfo, "0.00", true, "lblYINGKJSE");
    unit->addWidget(lblYINGKJSE);
    unit->addWidget(NewLabel(pnlUintInfo, " 元"));
    unit->addStretch();
    head->addWidget(pnlUintInfo);

    pnl_Operater = new QWidget(pnlHead);
    pnl_Operater->setObjectName(QStringLiteral("pnl_Operater"));
    pnl_Operater->setFixedHeight(50);
    toolLayout = new QHBoxLayout(pnl_Operater);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    btnBack = NewButton(pnl_Operater, "返回", 64, "btnBack");
    toolLayout->addWidget(btnBack);
    btn_Add = NewButton(pnl_Operater, "添加", 72, "btn_Add");
    toolLayout->addWidget(btn_Add);
    pc_Import = NewPop(pnl_Operater, "导入", 80, "pc_Import");
    toolLayout->addWidget(pc_Import);
    toolLayout->addStretch();
    pc_Export = NewPop(pnl_Operater, "导出", 80, "pc_Export");
    toolLayout->addWidget(pc_Export);
    btn_Find = NewButton(pnl_Operater, "展开查询条件", 120, "btn_Find");
    toolLayout->addWidget(btn_Find);
    head->addWidget(pnl_Operater);

    paged::SearchRow search;
    pnlSearchPanel = paged::NewSearchPanel(pnlHead, search);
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
    outer->addWidget(paged::NewPagerBar(this, btnPagePrev, lblPageRecCount, btnPageNext, lblPageInfo, edtPageNum));

    tmrLoad = new QTimer(this);
    tmrLoad->setObjectName(QStringLiteral("tmrLoad"));
    tmrLoad->setSingleShot(true);
    tmrLoad->setInterval(1);
    connect(tmrLoad, &QTimer::timeout, this, &TfrmItemListBase::tmrLoadTimer);

    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, [this] { btnBackClick(); });
    connect(btn_Add, &kit::TQWTSpeedButton::clicked, this, [this] { btn_AddClick(); });
    connect(pc_Import, &kit::TPopControl::popSelect, this, &TfrmItemListBase::pc_ImportPopSelect);
    connect(pc_Export, &kit::TPopControl::popSelect, this, &TfrmItemListBase::pc_ExportPopSelect);
    connect(btn_Find, &kit::TQWTSpeedButton::clicked, this, &TfrmItemListBase::btn_FindClick);
    connect(btnSearch, &kit::TQWTSpeedButton::clicked, this, &TfrmItemListBase::btnSearchClick);
    connect(btnClear, &kit::TQWTSpeedButton::clicked, this, &TfrmItemListBase::btnClearClick);
    connect(btnPagePrev, &kit::TQWTSpeedButton::clicked, this, &TfrmItemListBase::btnPagePrevClick);
    connect(btnPageNext, &kit::TQWTSpeedButton::clicked, this, &TfrmItemListBase::btnPageNextClick);
    connect(edtPageNum, &QLineEdit::textEdited, this, [this] { paged::CapPageSizeEdit(edtPageNum); });
    // Enter and leaving the edit both end the entry.
    connect(edtPageNum, &QLineEdit::editingFinished, this, &TfrmItemListBase::edtPageNumExit);
}

void TfrmItemListBase::SizeHead() {
    pnlHead->setFixedHeight(pnlUintInfo->height() + 50 +
                            (pnlSearchPanel->isVisibleTo(pnlHead) ? pnlSearchPanel->height() : 0));
}

void TfrmItemListBase::InitPopMenus() {
    menus_.Clear();
    menus_.Add(pc_Import, "导入数据", keys_.importFile);
    menus_.Add(pc_Import, "模板下载", keys_.download);
    menus_.Add(pc_Export, "导出当页", keys_.exportPage);
    menus_.Add(pc_Export, "导出全部", keys_.exportAll);
    menus_.Rebuild({pc_Import, pc_Export});
}

void TfrmItemListBase::RebuildPopControls() {
    for (kit::TPopControl* pop : PopControls()) menus_.Rebuild({pop});
}

const ItemListMenuEntry* TfrmItemListBase::MenuEntry(const std::string& key) const { return menus_.Find(key); }

void TfrmItemListBase::SetMenuItemEnabled(const std::string& key, bool enabled) { menus_.SetEnabled(key, enabled); }

void TfrmItemListBase::InitControlsValue() {
    paged::FillYesNoChoice(cbxSFJCLSGL_search, (logClass_ + ".InitControlsValue").c_str());
}

std::string TfrmItemListBase::Caption() const {
    return family_ && family_->HasManager() ? family_->Caption() : std::string();
}

std::string TfrmItemListBase::MonthText() const {
    if (SDYF.size() < 6) return SDYF;
    std::string text;
    GetBaseFuncs()->FormatDateText(SDYF.substr(0, 4) + "-" + SDYF.substr(4, 2) + "-01", "yyyy年MM月", text);
    return text;
}

void TfrmItemListBase::InitView() {
    pnlSearchPanel->hide();
    SizeHead();
    if (family_) SDYF = family_->IncomeMonth();
    std::int32_t pageSize = 1000;
    if (auto config = GetGlobalSysConfig()) pageSize = config->GetPageSize();
    edtPageNum->setText(QString::number(pageSize > 0 ? pageSize : 1000));
    lblBBInfo->setText(QString::fromStdString(Caption()));
    setWindowTitle(lblBBInfo->text());
    GetUIService()->GetProgressView(progress_);
    CreateGrid();
}

void TfrmItemListBase::CreateGrid() {
    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlClientPanel);
    grid::TVstUtils::InitVst(grid_.get(), true, true);
    grid_->SetEditable(true);
    grid_->Options().SetSortable(true);
    grid_->Options().SetCheckSupport(true);
    grid_->Options().SetShowSelectAll(true);
    if (family_) grid_->SetValueAccessor(family_->CellValues());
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
        [this](grid::RowObject row, grid::TVSTColumn* column, std::shared_ptr<kit::IVTEditLink>& link) {
            link = IsDeclared ? nullptr : CreateEditor(row, column);
        });
}

void TfrmItemListBase::FormResize() {
    Tfrm_CustomedViewer::FormResize();
    if (grid_ && grid_->Frame()) grid_->Frame()->resize(pnlClientPanel->size());
}

// ---- the first load -----------------------------------------------------------------------------

void TfrmItemListBase::FormShow() {
    Tfrm_CustomedViewer::FormShow();
    if (shown_) return;
    shown_ = true;
    // The first load runs once the view has appeared.
    tmrLoad->start();
}

void TfrmItemListBase::FormClose(win::CloseAction& action) {
    // A close before the first load ran must not let the load start on a closing view, and a close
    // while it runs ends it.
    tmrLoad->stop();
    closing_ = true;
    Tfrm_CustomedViewer::FormClose(action);
    action = win::CloseAction::Free;
}

void TfrmItemListBase::tmrLoadTimer() {
    TraceScope trace(TraceName("tmrLoadTimer"));
    tmrLoad->stop();
    if (closing_ || !family_) return;
    QPointer<TfrmItemListBase> alive(this);
    setEnabled(false);
    try {
        lblSDYF->setText(QString::fromStdString(MonthText()));
        std::string msg;
        bool closeView = false;
        // True when the load must end: the view was asked to close (by a step, or by the user
        // while messages were pumped).
        auto told = [&] {
            if (!alive) return true;
            if (!msg.empty()) GetUIService()->ShowInfo(msg, 0);
            if (!alive) return true;
            if (!closeView && !closing_) return false;
            setEnabled(true);
            if (!closing_) close();
            return true;
        };
        InitManager(msg, closeView);
        if (told()) return;
        msg.clear();
        BeforeLoad(msg, closeView);
        if (told()) return;
        family_->ResetQuery();
        ComPtr<IItems> setAside = family_->NewItems();
        CheckDeclared();
        if (!alive || closing_) return;
        if (IsDeclared) {
            LoadData(nullptr);
        } else {
            LoadData(setAside);
            msg.clear();
            AfterLoad(msg, closeView);
            if (told()) return;
        }
        family_->FetchPayees();
        loaded_ = true;
        if (!IsDeclared && ShowSetAside(setAside.get()) == 1) {
            ShowTSLHZInfo();
            DataChanged = true;
        } else {
            DataChanged = false;
        }
    } catch (const std::exception& e) {
        ReportActionFailure("加载数据", TraceName("tmrLoadTimer"), e);
    }
    if (alive) setEnabled(true);
}

void TfrmItemListBase::InitManager(std::string& msg, bool& closeView) {
    QCoreApplication::processEvents();
    if (!family_ || !family_->HasManager()) throw std::runtime_error("FTaxItemManager = nil");
    if (family_->Init() != 0) {
        if (auto e = family_->Error()) e->GetErrorMsg(msg);
        closeView = true;
        return;
    }
    if (auto pager = family_->Pager()) paged::ApplyPageSize(pager.get(), edtPageNum);
    InitColumns();
}

void TfrmItemListBase::BeforeLoad(std::string& msg, bool& closeView) {
    msg.clear();
    closeView = false;
}

void TfrmItemListBase::AfterLoad(std::string& msg, bool& closeView) {
    msg.clear();
    closeView = false;
}

void TfrmItemListBase::CheckDeclared() {
    IsDeclared = family_ && family_->IsDeclared();
    if (!IsDeclared) return;
    ApplyEntryStates();
    GetUIService()->ShowInfo("您本月[" + lblSDYF->text().toStdString() + "]数据已经申报，不能修改明细数据！", 0);
    if (grid_) grid_->SetEditable(false);
    ComPtr<IColumnInfos> infos = family_->Columns();
    for (int i = 0; infos && i < infos->GetCount(); ++i) {
        ComPtr<IColumnInfo> info;
        infos->GetColumn(i, info);
        if (info && info->GetVisible()) info->SetEditable(false);
    }
}

// ---- columns ------------------------------------------------------------------------------------

void TfrmItemListBase::InitColumns() {
    try {
        if (!columnInfos_ || !family_ || !grid_) return;
        columnInfos_->Clear();
        if (auto source = family_->Columns()) columnInfos_->Assign(source.get());
        columnSet_ = nullptr;
        if (auto setManager = nonres::GetColumnSetManager()) {
            setManager->ApplyColumnSet(family_->ColumnSetKey(), columnInfos_.get());
            setManager->GetCurrentItems(columnSet_);
        }
        RebuildGridColumns(columnInfos_.get());
    } catch (const std::exception& e) {
        LogError(LogTag("InitColumns") + e.what());
    }
}

void TfrmItemListBase::RebuildGridColumns(IColumnInfos* infos) {
    paged::ResetToCheckColumn(grid_->Columns());
    for (int i = 0; infos && i < infos->GetCount(); ++i) {
        ComPtr<IColumnInfo> info;
        infos->GetColumn(i, info);
        if (!info || (!info->GetVisible() && !info->GetIsExport())) continue;
        SetFooter(info.get(), AddColumn(info.get()));
    }
    grid_->BuildGrid();
}

grid::TVSTColumn* TfrmItemListBase::AddColumn(IColumnInfo* info) {
    grid::TVSTColumn* column = grid_->Columns().Add();
    paged::SetColumnFromInfo(column, info, true);
    // A column the import does not fill is read-only and left out of the batch change.
    column->Configured = !info->GetIsImport();
    column->Editable = info->GetEditable();
    ComPtr<IColumnSetItem> entry;
    if (columnSet_) columnSet_->FindItem(column->PropName, entry);
    column->Data = entry.get();  // kept alive by columnSet_
    return column;
}

void TfrmItemListBase::SetFooter(IColumnInfo* info, grid::TVSTColumn* column) {
    if (!column) return;
    const std::string& prop = column->PropName;
    if (prop == "SSKCS" || prop == "SL") {
        column->Footer().DisplayFormat = "--";
        column->Footer().Alignment = 2;
        return;
    }
    const std::int32_t type = info->GetColumnType();
    paged::SetColumnFooter(column, (type == 2 || type == 3) && prop != "BQQTKC.JCFY");
}

void TfrmItemListBase::AddDeleteModifyButtons(kit::TQWTSpeedButton*& del, kit::TQWTSpeedButton*& modify) {
    del = paged::NewButton(pnl_Operater, "删除", 72, "btn_Del");
    modify = paged::NewButton(pnl_Operater, "修改", 72, "btn_Modify");
    const int at = toolLayout->indexOf(btn_Add) + 1;
    toolLayout->insertWidget(at, del);
    toolLayout->insertWidget(at + 1, modify);
    connect(del, &kit::TQWTSpeedButton::clicked, this, [this] { DoDelete(); });
    connect(modify, &kit::TQWTSpeedButton::clicked, this, [this] { DoModify(); });
}

// ---- loading and showing ------------------------------------------------------------------------

void TfrmItemListBase::FillQueryCondition() {
    if (!family_) return;
    family_->ResetQuery();
    ItemListSearch search;
    search.code = ItemCode;
    search.gh = EditText(edtEdtGH);
    search.zzhm = EditText(edtEdtZZHM);
    search.xm = EditText(edtEdtXM);
    search.marks = paged::YesNoFilterOf(cbxSFJCLSGL_search);
    family_->SetSearch(search);
}

void TfrmItemListBase::LoadData(ComPtr<IItems> setAside) {
    TraceScope trace(TraceName("LoadData"));
    try {
        if (!family_ || !family_->HasManager()) return;
        FillQueryCondition();
        if (family_->Load(setAside.get(), progress_.get()) == -1) {
            ShowManagerResult("查询结果");
            return;
        }
        ShowVstData(true, false);
        ShowTSLHZInfo();
        ScrollFooterLeft();
    } catch (const std::exception& e) {
        ReportActionFailure("加载数据", TraceName("LoadData"), e);
    }
}

void TfrmItemListBase::ApplyEntryStates() {
    ComPtr<IItems> all = family_ ? family_->AllItems() : nullptr;
    const bool hasData = all && all->GetCount() > 0;
    SetMenuItemEnabled(keys_.exportPage, hasData);
    SetMenuItemEnabled(keys_.exportAll, hasData);
    pc_Export->setEnabled(hasData);
    btn_Add->setEnabled(!IsDeclared);
    pc_Import->setEnabled(!IsDeclared);
    if (IsDeclared) {
        SetMenuItemEnabled(keys_.importFile, false);
        SetMenuItemEnabled(keys_.download, false);
    }
    RebuildPopControls();
}

void TfrmItemListBase::ApplySavedSort(IItems* list) {
    if (!list || !columnSet_ || !family_) return;
    std::int32_t order = 0;
    std::string prop;
    columnSet_->GetSort(order, prop);
    if (order == 0 || prop.empty()) return;
    family_->Sort(list, prop, order == 1);
}

void TfrmItemListBase::ShowVstData(bool resetPage, bool applySort) {
    TraceScope trace(TraceName("ShowVstData"));
    if (!grid_ || !family_ || !family_->HasManager()) return;
    ApplyEntryStates();
    grid_->BeginUpdate();
    try {
        ShowPageInfo(resetPage);
        grid_->DataList().clear();
        ComPtr<IItems> page = family_->PageItems();
        if (applySort) ApplySavedSort(page.get());
        for (int i = 0; page && i < page->GetCount(); ++i) {
            ComPtr<IInterface> row;
            page->GetItem(i, row);
            if (row) grid_->DataList().push_back(row.get());
        }
    } catch (const std::exception& e) {
        LogError(LogTag("ShowVstData") + ":" + e.what());
    }
    grid_->EndUpdate();
    grid_->RefreshData();
}

void TfrmItemListBase::ShowPageInfo(bool resetPage) {
    ComPtr<IPageInfo> pager = family_ ? family_->Pager() : nullptr;
    if (!pager) return;
    if (resetPage) pager->BuildPage();
    paged::ShowPagerState(pager.get(), {btnPagePrev, lblPageInfo, btnPageNext, lblPageRecCount, edtPageNum},
                          resetPage);
    edtPageNum->setText(QString::number(pager->GetPageSize()));
}

void TfrmItemListBase::ShowTSLHZInfo() {
    if (!family_ || !family_->HasManager()) {
        LogError(LogTag("ShowTSLHZInfo") + " FTaxItemManager = nil");
        return;
    }
    try {
        const ItemListTotals totals = family_->Totals();
        lblRS->setText(QString::number(totals.persons));
        lblSRZE->setText(QString::fromStdString(FormatCurrency("0.00", totals.income)));
        lblYNSE->setText(QString::fromStdString(FormatCurrency("0.00", totals.tax)));
        lblYINGKJSE->setText(QString::fromStdString(FormatCurrency("0.00", totals.withheld)));
    } catch (const std::exception& e) {
        // The totals line's refresh after an action that has already told its result.
        LogError(LogTag("ShowTSLHZInfo") + e.what());
    }
    DataChanged = true;
}

void TfrmItemListBase::ScrollFooterLeft() {
    if (grid_ && grid_->MainTree()) grid_->MainTree()->horizontalScrollBar()->setValue(0);
}

void TfrmItemListBase::PostChanged() {
    if (CallerHandle != 0) win::PostWinMessage(CallerHandle, kItemListRefreshMessage, 1, 0);
}

void TfrmItemListBase::ShowManagerResult(const std::string& title, const std::string& buttons) {
    ComPtr<IErrorInfo> e = family_ ? family_->Error() : nullptr;
    ShowResultMessage(title, e.get(), buttons);
}

// ---- search and pager ---------------------------------------------------------------------------

void TfrmItemListBase::btn_FindClick() {
    const bool open = !pnlSearchPanel->isVisibleTo(pnlHead);
    pnlSearchPanel->setVisible(open);
    SizeHead();
    btn_Find->SetDown(open);
    btn_Find->SetCaption(open ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

void TfrmItemListBase::btnSearchClick() {
    if (!family_ || !family_->HasManager()) return;
    LoadData(family_->NewItems());
}

void TfrmItemListBase::btnClearClick() {
    paged::ResetSearchRow({edtEdtGH, edtEdtXM, edtEdtZZHM, cbxSFJCLSGL_search, btnSearch, btnClear});
}

void TfrmItemListBase::btnPageNextClick() {
    ComPtr<IPageInfo> pager = family_ ? family_->Pager() : nullptr;
    if (!pager) return;
    pager->NextPage();
    ShowVstData(false, false);
}

void TfrmItemListBase::btnPagePrevClick() {
    ComPtr<IPageInfo> pager = family_ ? family_->Pager() : nullptr;
    if (!pager) return;
    pager->PriorPage();
    ShowVstData(false, false);
}

void TfrmItemListBase::edtPageNumExit() {
    ComPtr<IPageInfo> pager = family_ ? family_->Pager() : nullptr;
    // An emptied or unreadable size applies the default rather than failing the conversion.
    if (pager && paged::ApplyPageSize(pager.get(), edtPageNum)) ShowVstData(true, false);
}

// ---- sorting ------------------------------------------------------------------------------------

void TfrmItemListBase::VSTSortEvent(grid::TVSTColumn* column, bool ascending) {
    TraceScope trace(TraceName("VSTSortEvent"));
    try {
        auto* entry = column ? static_cast<IColumnSetItem*>(column->Data) : nullptr;
        if (!entry || !columnSet_ || !family_) {
            LogError("AVSTColumn.Data 没有赋值列信息");
            return;
        }
        columnSet_->ClearSortOrder();
        entry->SetSortOrder(ascending ? 1 : 2);
        if (auto setManager = nonres::GetColumnSetManager())
            setManager->SaveColumnSetItems(family_->ColumnSetKey(), columnSet_.get());
        ComPtr<IPageInfo> pager = family_->Pager();
        if (pager && pager->GetCurrentPage() == 1) {
            ApplySavedSort(family_->AllItems().get());
            pager->BuildPage();
            ShowVstData(true, true);
        } else {
            ShowVstData(false, true);
        }
    } catch (const std::exception& e) {
        ReportActionFailure("排序", TraceName("VSTSortEvent"), e);
    }
}

// ---- add and modify -----------------------------------------------------------------------------

void TfrmItemListBase::RefreshAfterEdit(bool isUpdate) {
    if (!isUpdate) {
        ShowVstData(false, false);
        return;
    }
    if (grid_) grid_->RefreshView(false);
    ShowTSLHZInfo();
}

void TfrmItemListBase::btn_AddClick() {
    try {
        if (IsDeclared) return;
        if (RunEditDialog(nullptr, 0)) {
            ShowVstData(false, false);
            ShowTSLHZInfo();
        }
    } catch (const std::exception& e) {
        ReportActionFailure("添加", TraceName("btn_AddClick"), e);
    }
}

void TfrmItemListBase::GridDblClick() {
    if (!grid_ || grid_->GetSelectedList().empty()) return;
    if (grid_->MainTree()->IsEditing()) {
        grid_->EndCellEdit();
        return;
    }
    DoModify();
}

void TfrmItemListBase::ModifyMany() { GetUIService()->ShowInfo("不能修改多条数据！", 0); }

void TfrmItemListBase::DoModify() {
    try {
        if (!grid_) return;
        const auto selected = grid_->GetSelectedList();
        if (selected.size() > 1) {
            ModifyMany();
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
        ReportActionFailure("修改", TraceName("DoModify"), e);
    }
}

// ---- deletion -----------------------------------------------------------------------------------

void TfrmItemListBase::RemoveFromQueryItems(IItems* saved) {
    try {
        ComPtr<IItems> all = family_->AllItems();
        for (int i = 0; saved && all && i < saved->GetCount(); ++i) {
            ComPtr<IInterface> record;
            saved->GetItem(i, record);
            if (record && family_->TagValue(record.get(), "SAVERESULT") == "1")
                family_->RemoveRecord(all.get(), record.get());
        }
    } catch (const std::exception& e) {
        LogError(LogTag("RemoveFromQueryItems") + ":" + e.what());
    }
}

void TfrmItemListBase::DoDelete() {
    try {
        if (!grid_ || !family_ || !family_->HasManager() || IsDeclared) return;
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
            if (auto record = RecordOf(selected.front()).as<IBusinessObject>()) record->GetPropValueByName("XM", name);
            question = "确认要删除[" + name + "]这条信息？";
        }
        if (!GetUIService()->Confirm(question, 0)) return;
        ComPtr<IItems> list = family_->NewItems();
        for (grid::RowObject row : selected) {
            auto record = RecordOf(row);
            if (!record) throw std::runtime_error("表格数据的关联对象为nil！");
            list->Add(record.get());
        }
        const std::int32_t r = family_->Save(list.get(), "DELETE", progress_.get());
        ShowManagerResult("删除结果");
        if (r == 0) {
            RemoveFromQueryItems(list.get());
            ShowVstData(false, false);
            ShowTSLHZInfo();
        }
    } catch (const std::exception& e) {
        ReportActionFailure("删除", TraceName("DoDelete"), e);
    }
}

// ---- the drop-downs -----------------------------------------------------------------------------

void TfrmItemListBase::pc_ImportPopSelect(const kit::TPopRec& entry) {
    try {
        if (IsDeclared) return;
        if (entry.Name == QString::fromLatin1(keys_.importFile)) {
            const bool done = DoImport();
            ShowTSLHZInfo();
            if (done) ScrollFooterLeft();
        } else if (entry.Name == QString::fromLatin1(keys_.download)) {
            DownloadTemplate();
        }
    } catch (const std::exception& e) {
        ReportActionFailure("导入", TraceName("DoImport"), e);
    }
}

}  // namespace qwt::viewfw
