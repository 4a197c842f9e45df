// The relief schedule view every family with a relief schedule shows.
#include "viewfw/dialogs/jmsxmgrbase.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <exception>
#include <set>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/exportfbinfo.h"
#include "viewfw/dialogs/jmsxedit.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw::sched {

namespace jmsxmgrbase_detail {

// Position of the amount column in the constructor's column list. LoadMode renames this column for
// the mode, and a click on its header sorts with the amount flag set.
constexpr int kAmountColumn = 5;
constexpr int kOperateColumn = 7;

// Gets the summary back from the plain interface pointer that OnInitNode stored in the node. A
// missing node or one without data gives an empty pointer, which SummaryText turns into an empty
// cell.
ComPtr<IQWT_JMSummary> summaryOf(grid::TVSTNode* node) {
    return node && node->Data() ? ComPtr<IInterface>(node->Data()).as<IQWT_JMSummary>()
                                : ComPtr<IQWT_JMSummary>();
}

QString modeWord(int mode) { return mode == kJMSXModeMS ? QStringLiteral("免税收入") : QStringLiteral("减免税额"); }

}  // namespace jmsxmgrbase_detail

namespace jb = jmsxmgrbase_detail;

// Builds the widgets and handlers but loads no rows: that is left to tmrInit. amountCaptions holds
// one caption for each mode's totals panel, and its length decides how many panels exist.
TJMSXMgrBase::TJMSXMgrBase(std::shared_ptr<TJMSXFamily> family, std::vector<const char*> amountCaptions,
                           bool exportButton, QWidget* parent)
    : Tfrm_CustomedViewer(parent), family_(std::move(family)) {
    if (!family_ || !family_->Ready())
        throw std::runtime_error(family_ ? family_->Text().ManagerFailure : std::string("创建减免信息管理接口失败！"));
    setObjectName(q(family_->Text().ViewName));
    setWindowTitle(QStringLiteral("减免事项附表"));
    resize(1100, 700);
    // Fills sdyf_ as well as answering whether the month is declared, so it must run before the
    // heading and the first Init use the month.
    declared_ = family_->Month(sdyf_);
    query_ = family_->NewCondition();
    summaries_ = family_->NewSummarys();
    if (auto ui = GetUIService()) ui->GetProgressView(progress_);
    if (auto config = GetGlobalSysConfig()) msEnabled_ = config->GetMSEnabled();
    // Captions beyond kJMSXMaxModes are ignored. The loops over panels and labels stop at modes_,
    // so a mode without a caption has no widgets to touch.
    modes_ = std::min<int>(kJMSXMaxModes, static_cast<int>(amountCaptions.size()));

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(20, 10, 20, 10);
    auto* heading = new QHBoxLayout;
    lblSDYF = NewViewLabel(this, "lblSDYF", q(MonthCaption(sdyf_)));
    heading->addWidget(lblSDYF);
    for (int m = 0; m < modes_; ++m) {
        pnlTotal[m] = new QWidget(this);
        pnlTotal[m]->setObjectName(QStringLiteral("pnlTotal%1").arg(m));
        auto* row = new QHBoxLayout(pnlTotal[m]);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("填写人数："), pnlTotal[m]));
        lblCount[m] = NewViewLabel(pnlTotal[m], "lblCount", QStringLiteral("0"));
        row->addWidget(lblCount[m]);
        row->addWidget(new QLabel(QStringLiteral(" 人"), pnlTotal[m]));
        row->addSpacing(30);
        row->addWidget(new QLabel(QString::fromUtf8(amountCaptions[m]), pnlTotal[m]));
        lblAmount[m] = NewViewLabel(pnlTotal[m], "lblAmount", QStringLiteral("0.00"));
        row->addWidget(lblAmount[m]);
        row->addWidget(new QLabel(QStringLiteral(" 元"), pnlTotal[m]));
        row->addStretch(1);
        pnlTotal[m]->setFixedWidth(600);
        // The panels of the modes share one heading row, and ShowTotalsOf makes just one of them
        // visible at a time.
        heading->addWidget(pnlTotal[m]);
    }
    heading->addStretch(1);
    layout_->addLayout(heading);

    toolsRow_ = new QHBoxLayout;
    toolsRow_->addStretch(1);
    pc_Import = NewPopup("pc_Import", "导入");
    // The second value is the entry's name, which ImportSelect compares to choose the action. A
    // renamed entry must be changed there as well.
    pc_Import->AddItem({QStringLiteral("导入文件"), QStringLiteral("N_Import"), true, true});
    pc_Import->AddItem({QStringLiteral("模板下载"), QStringLiteral("N_MBXZ"), true, true});
    toolsRow_->addWidget(pc_Import);
    // btnExport is created only on request, so code that uses it must allow for a view without it.
    if (exportButton) {
        btnExport = NewViewButton(this, "btnExport", "导出");
        toolsRow_->addWidget(btnExport);
        connect(btnExport, &kit::TQWTSpeedButton::clicked, this, [this] { DoExportSchedule(); });
    }
    btn_Find = NewViewButton(this, "btn_Find", "展开查询条件", 120);
    btnBack = NewViewButton(this, "btnBack", "返回");
    toolsRow_->addWidget(btn_Find);
    toolsRow_->addWidget(btnBack);
    layout_->addLayout(toolsRow_);

    const TSearchPanel search = NewSearchPanel(this, {"全部", "未填写", "已填写", "填写不完整"}, "btnSearch", "btnClear");
    pnlSearch = search.Panel;
    edtEdtGH = search.GH;
    edtEdtXM = search.XM;
    edtEdtZZHM = search.ZZHM;
    cbxEdtTXZT = search.TXZT;
    btnSearch = search.Search;
    btnClear = search.Clear;
    layout_->addWidget(pnlSearch);

    tabsRow_ = new QHBoxLayout;
    btnMSSX = NewTab("btnMSSX", "免税收入");
    btnJSSX = NewTab("btnJSSX", "减免税额");
    // With exempt income turned off its tab is hidden, and FirstMode then starts with the
    // reductions.
    btnMSSX->setVisible(msEnabled_);
    btnJSSX->setVisible(msEnabled_ || modes_ > 2);  // one tab alone is no choice
    tabsRow_->addWidget(btnMSSX);
    tabsRow_->addWidget(btnJSSX);
    tabsRow_->addStretch(1);
    layout_->addLayout(tabsRow_);

    VSTJMSX = new grid::TVSTTree(this);
    VSTJMSX->setObjectName(QStringLiteral("VSTJMSX"));
    // Columns 0 to 3 carry the same numbers PayeeColumnText expects, so SummaryText passes them
    // straight on. Reordering them would show the wrong payee fields.
    InitScheduleGrid(VSTJMSX, {GridColumn(QStringLiteral("工号"), 80), GridColumn(QStringLiteral("姓名"), 100),
                               GridColumn(QStringLiteral("证件类型"), 120), GridColumn(QStringLiteral("证件号码"), 160),
                               GridColumn(QStringLiteral("所得项目"), 200), GridColumn(jb::modeWord(0), 120, true),
                               GridColumn(QStringLiteral("填写状态"), 90), GridColumn(QStringLiteral("操作"), 80)});
    VSTJMSX->SetDefaultNodeHeight(38);
    // Ties a new node to the summary at its position. Texts are then read from the node's own
    // data, so a row keeps showing its summary when a sort moves it.
    VSTJMSX->OnInitNode = [this](grid::TVSTNode* node) {
        ComPtr<IQWT_JMSummary> row;
        summaries_->GetItem(node->Index(), row);
        node->SetData(row.get());
    };
    VSTJMSX->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) { SummaryText(node, column, text); };
    // A double click opens the editor from whichever column it lands on, while a single click does
    // so only in the operate column.
    VSTJMSX->OnDblClick = [this] {
        if (grid::TVSTNode* node = VSTJMSX->FocusedNode()) EditRow(node->Index());
    };
    VSTJMSX->OnClick = [this] {
        grid::TVSTNode* node = VSTJMSX->FocusedNode();
        if (node && VSTJMSX->FocusedColumn() == jb::kOperateColumn) EditRow(node->Index());
    };
    VSTJMSX->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = VSTJMSX->HitTest(e->position().toPoint(), &column);
        VSTJMSX->viewport()->setCursor(node && column == jb::kOperateColumn ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    VSTJMSX->OnPaintText = [](grid::TVSTNode*, int column, grid::TVSTPaintText& text) {
        if (column == 6) text.TextColor = kit::ToQColor(3355443);
        else if (column == jb::kOperateColumn) text.TextColor = kit::ToQColor(16024898);
    };
    VSTJMSX->OnHeaderClick = [this](int column, Qt::MouseButton button) {
        // Sorts on the left button alone and passes over clicks that belong to no column. Only the
        // amount column asks for the amount comparison.
        if (button == Qt::LeftButton && column >= 0) SortGrid(VSTJMSX, column, column == jb::kAmountColumn);
    };
    layout_->addWidget(VSTJMSX, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    QWTSpeedButton1 = NewViewButton(this, "QWTSpeedButton1", "下一步，申报表报送", 180);
    bottom->addWidget(QWTSpeedButton1);
    layout_->addLayout(bottom);

    tmrInit = new QTimer(this);
    // One shot, 200 ms after the start: the first load runs from the event loop and not inside the
    // constructor, so a derived class has finished its own construction by then.
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(200);
    connect(tmrInit, &QTimer::timeout, this, &TJMSXMgrBase::tmrInitTimer);
    connect(btnJSSX, &kit::TQWTTabControl::clicked, this, [this] { ShowTab(kJMSXModeJS); });
    connect(btnMSSX, &kit::TQWTTabControl::clicked, this, [this] { ShowTab(kJMSXModeMS); });
    connect(btnSearch, &kit::TQWTSpeedButton::clicked, this, &TJMSXMgrBase::btnSearchClick);
    connect(btnClear, &kit::TQWTSpeedButton::clicked, this, &TJMSXMgrBase::btnClearClick);
    connect(btn_Find, &kit::TQWTSpeedButton::clicked, this, &TJMSXMgrBase::btnFindClick);
    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, [this] { close(); });
    connect(QWTSpeedButton1, &kit::TQWTSpeedButton::clicked, this, &TJMSXMgrBase::btnNextClick);
    connect(pc_Import, &kit::TPopControl::popSelect, this, &TJMSXMgrBase::ImportSelect);
    tmrInit->start();
}

TJMSXMgrBase::~TJMSXMgrBase() {
    // The grid reads the list held here while it goes: it goes first.
    delete VSTJMSX;
    // Posted and not sent, so the destructor does not wait for the caller to refresh. saved_ is
    // set by a save in the editor or by an import, and a zero CallerHandle means there is no one
    // to tell.
    if (CallerHandle != 0 && (saved_ || family_->TellCloseAlways()))
        win::PostWinMessage(CallerHandle, win::msg::RefreshSchedules, 0, 0);
}

kit::TQWTTabControl* TJMSXMgrBase::NewTab(const char* name, const char* caption) {
    auto* t = new kit::TQWTTabControl(this);
    t->setObjectName(QString::fromUtf8(name));
    t->SetCaption(QString::fromUtf8(caption));
    // Both tabs join the same group, and ShowTab sets the active state of each itself.
    t->SetGroup(1);
    t->setFixedSize(100, 36);
    return t;
}

kit::TPopControl* TJMSXMgrBase::NewPopup(const char* name, const char* caption) {
    auto* p = new kit::TPopControl(this);
    p->setObjectName(QString::fromUtf8(name));
    p->SetText(QString::fromUtf8(caption));
    p->setFixedSize(80, 32);
    return p;
}

// First load of the view. Init must come first, because RefreshTotals and FirstMode both read the
// lists the family holds; ShowTab then loads the grid for the chosen mode.
void TJMSXMgrBase::tmrInitTimer() {
    TraceScope trace("TfrmJMSXMgr.tmrInitTimer");
    tmrInit->stop();
    try {
        if (family_->Init(sdyf_, "FORCEUPDATE") != 0) {
            // Without the month nothing can be shown: the user hears why.
            const std::string reason = "获取减免事项失败：" + family_->ErrorText();
            LogError("[TfrmJMSXMgr.tmrInitTimer]" + reason);
            GetUIService()->ShowInfo(reason, 0);
            return;
        }
        RefreshTotals();
        ShowTab(FirstMode());
    } catch (const std::exception& e) {
        ReportActionFailure("加载数据", "[TfrmJMSXMgr.tmrInitTimer]", e);
    }
}

// Picks the tab to open with: exempt income, unless that list is empty and the reductions have
// rows. With 0 exempt and 3 reduction rows it is the reductions; with both empty it is exempt
// income.
int TJMSXMgrBase::FirstMode() {
    if (!msEnabled_) return kJMSXModeJS;
    ComPtr<IQWT_JMSummarys> js, ms;
    family_->GetList(kJMSXModeJS, js);
    family_->GetList(kJMSXModeMS, ms);
    const bool emptyMS = !ms || ms->GetCount() == 0, emptyJS = !js || js->GetCount() == 0;
    return emptyMS && !emptyJS ? kJMSXModeJS : kJMSXModeMS;
}

// Recounts the totals from the family's held lists and not from the grid, so a search that narrows
// the grid does not narrow them. Runs after the first load, after an import and after each save in
// the editor.
void TJMSXMgrBase::RefreshTotals() {
    try {
        for (int m : {kJMSXModeJS, kJMSXModeMS}) {
            ComPtr<IQWT_JMSummarys> list;
            family_->GetList(m, list);
            // A set, because one payee can have several summaries. Rows of A with 100, A with 50
            // and B with 30 give 2 people and 180; unfilled rows count for neither figure.
            std::set<std::string> payees;
            Currency amount;
            for (int i = 0; list && i < list->GetCount(); ++i) {
                ComPtr<IQWT_JMSummary> row;
                list->GetItem(i, row);
                if (!row || row->GetVerifyState() == kJMStateUnfilled) continue;
                std::string nsrid;
                row->GetNSRID(nsrid);
                payees.insert(nsrid);
                amount += row->GetJMJE();
            }
            counts_[m] = static_cast<std::int32_t>(payees.size());
            amounts_[m] = amount;
        }
        // Gets both arrays after the two standard modes are counted and before the labels are
        // written, so what it fills in for further modes is shown as well.
        CountExtraModes(counts_, amounts_);
        for (int m = 0; m < modes_; ++m) {
            lblCount[m]->setText(QString::number(counts_[m]));
            lblAmount[m]->setText(q(AmountText(amounts_[m])));
        }
        ShowTotalsOf(mode_);
    } catch (const std::exception& e) {
        // Totals are shown on the side of a load that has told its own result.
        LogError(std::string("[TfrmJMSXMgr.RefreshTSL]") + e.what());
    }
}

// A mode that has no panel leaves the whole totals area hidden.
void TJMSXMgrBase::ShowTotalsOf(int mode) {
    for (int m = 0; m < modes_; ++m) pnlTotal[m]->setVisible(m == mode);
}

// Marks the tab before loading. A mode other than the two standard ones leaves both tabs inactive.
void TJMSXMgrBase::ShowTab(int mode) {
    btnJSSX->SetActive(mode == kJMSXModeJS);
    btnMSSX->SetActive(mode == kJMSXModeMS);
    LoadMode(mode);
}

void TJMSXMgrBase::FillCondition(IQWT_JMQueryCondition* condition, int mode) const {
    condition->SetJMFS(mode);
    bool ok = false;
    const int state = cbxEdtTXZT->currentData().toInt(&ok);
    // A choice whose data is not a number is passed as -1. The text fields are trimmed, so stray
    // blanks do not take part in the search.
    condition->SetTXZT(ok ? state : -1);
    condition->SetGH(edtEdtGH->text().trimmed().toStdString());
    condition->SetXM(edtEdtXM->text().trimmed().toStdString());
    condition->SetZZHM(edtEdtZZHM->text().trimmed().toStdString());
}

// Loads one mode with the current search and rebuilds the grid. Orphans are cleared before the
// load, so the fresh list does not bring back lines that have just been removed.
bool TJMSXMgrBase::LoadMode(int mode) {
    TraceScope trace("TfrmJMSXMgr.LoadData");
    FillCondition(query_.get(), mode);
    if (!family_->ClearOrphans()) return false;
    if (family_->Load(query_.get(), summaries_) == -1) {
        LogError("获取减免事项失败：" + family_->ErrorText());
        return false;
    }
    // Set only after the load has succeeded, so a failed switch leaves mode_, and with it the next
    // search or edit, on the mode whose rows are in the grid.
    mode_ = mode;
    // A copy of the column list is changed and set back as a whole, so that the amount heading
    // names the relief kind now shown.
    auto columns = VSTJMSX->Model()->Columns();
    columns[jb::kAmountColumn].Text = jb::modeWord(mode);
    VSTJMSX->Model()->SetColumns(columns);
    VSTJMSX->setVisible(true);
    VSTJMSX->BeginUpdate();
    // The old nodes are dropped even when the new count is the same, because a node keeps the
    // summary it was given when it was set up.
    VSTJMSX->Clear();
    VSTJMSX->SetRootNodeCount(summaries_->GetCount());
    VSTJMSX->EndUpdate();
    ShowTotalsOf(mode_);
    return true;
}

void TJMSXMgrBase::btnSearchClick() { LoadMode(mode_); }

void TJMSXMgrBase::SummaryText(grid::TVSTNode* node, int column, QString& text) const {
    text.clear();
    auto row = jb::summaryOf(node);
    if (!row) return;
    std::string value, code;
    if (column <= 3) {
        ComPtr<INsrItem> payee;
        row->GetNsrItem(payee);
        if (payee) PayeeColumnText(payee.get(), column, value);
    } else if (column == 4) {
        row->GetSDXM(code);
        // The record holds only the code, so the name comes from the dictionary. Without a
        // dictionary or a code the cell stays empty.
        if (auto dict = GetSDXMCodeDict(); dict && !code.empty()) dict->GetNameByCode(code, value);
    } else if (column == jb::kAmountColumn) {
        value = AmountText(row->GetJMJE());
    } else if (column == 6) {
        value = GetFillStateText(row->GetVerifyState());
    } else if (column == jb::kOperateColumn) {
        // This chooses the word alone. EditRow opens the same editor for both, and whether it can
        // be edited depends there on the declared month.
        value = declared_ || row->GetVerifyState() == kJMStateConsistent ? "查看" : "填写";
    }
    text = q(value);
}

QString TJMSXMgrBase::SortText(grid::TVSTTree* tree, grid::TVSTNode* node, int column) {
    QString text;
    // Takes the text from the grid's own callback, so rows are sorted by what the user sees, such
    // as the income item's name and not its code.
    tree->OnGetText(node, column, text);
    return text;
}

void TJMSXMgrBase::SortGrid(grid::TVSTTree* tree, int column, bool amount) {
    // References into sorted_, so the assignments below are remembered per grid. The start value
    // -1 matches no column: a first click on column 2 sorts ascending, a second one descending,
    // and a click on column 5 starts ascending again.
    auto& [sortColumn, ascending] = sorted_.try_emplace(tree, -1, true).first->second;
    ascending = column == sortColumn ? !ascending : true;
    sortColumn = column;
    tree->Model()->SortTopLevel(
        [this, tree, column, amount](grid::TVSTNode* a, grid::TVSTNode* b) {
            return CompareScheduleCells(SortText(tree, a, column), SortText(tree, b, column), amount);
        },
        ascending);
    tree->SetSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder, true);
}

// Resets the fields only. The rows stay as they are until the next search or tab change reads the
// fields again.
void TJMSXMgrBase::btnClearClick() {
    edtEdtGH->clear();
    edtEdtXM->clear();
    edtEdtZZHM->clear();
    cbxEdtTXZT->setCurrentIndex(0);
}

void TJMSXMgrBase::btnFindClick() {
    const bool show = !pnlSearch->isVisible();
    pnlSearch->setVisible(show);
    // The caption names what the next click will do, not the present state.
    btn_Find->SetCaption(show ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

void TJMSXMgrBase::btnNextClick() {
    // The step message goes out before the view closes; the refresh message follows later from the
    // destructor when something was saved.
    if (CallerHandle != 0) win::SendWinMessage(CallerHandle, win::msg::GotoDeclareStep, 3, 0);
    close();
}

// Opens the editor on the given row of the held list. Each save inside it refreshes the totals
// through the callback and sets saved_, which the destructor looks at.
void TJMSXMgrBase::EditRow(int row) {
    TraceScope trace("TfrmJMSXMgr.EditRow");
    try {
        if (row < 0 || row >= summaries_->GetCount()) return;
        // A local copy, because the editor moves the index while paging and the view does not
        // follow it.
        int index = row;
        ShowJMSXEdit(family_, mode_, summaries_.get(), index, [this] { RefreshTotals(); }, saved_);
        // A repaint is enough here, since the cell texts are read from the summaries again; the
        // rows themselves are not reloaded.
        VSTJMSX->viewport()->update();
    } catch (const std::exception& e) {
        ReportActionFailure("填写", "[TfrmJMSXMgr.EditRow]", e);
    }
}

void TJMSXMgrBase::ImportSelect(const kit::TPopRec& entry) {
    if (entry.Name == QStringLiteral("N_Import")) DoImport();
    else if (entry.Name == QStringLiteral("N_MBXZ")) DoDownloadTemplate();
}

void TJMSXMgrBase::DoImport() {
    TraceScope trace("TfrmJMSXMgr.N_ImportClick");
    try {
        auto ui = GetUIService();
        std::string file;
        if (!ui->OpenFileDialog(file, "打开", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx")) return;
        ComPtr<IQWT_JMSummarys> list = family_->NewSummarys();
        // The import works on a copy of the shown list, so a failed or declined import leaves the
        // grid's list as it was.
        family_->CopyList(list.get(), summaries_.get());
        if (family_->Import(file, list, progress_.get()) == -1) {
            ui->ShowInfo(family_->ErrorText(), 0);
            return;
        }
        ComPtr<IErrorInfo> result;
        family_->GetError(result);
        // With no rows there is nothing to confirm or save, so the import's own result is shown
        // and the run ends.
        if (!list || list->GetCount() == 0) {
            ShowResultMessage("导入结果", result.get(), "关闭");
            return;
        }
        // Declining the check result ends the import before anything is saved.
        if (!ConfirmImportCheck(result.get())) return;
        if (family_->SaveImported(list.get(), progress_.get()) != 0) {
            ui->ShowInfo("导入失败", 0);
            return;
        }
        // The month's data changed: the caller refreshes when the view closes.
        saved_ = true;
        // After a successful save the manager's message can still hold a notice. It is shown in
        // place of the plain success message.
        const std::string notice = family_->ErrorText();
        if (!notice.empty()) ui->ShowResultText(notice, "保存;关闭", "结果");
        else ui->ShowInfo("导入成功", 0);
        ReloadAfterImport();
    } catch (const std::exception& e) {
        ReportActionFailure("导入", "[TfrmJMSXMgr.N_ImportClick]", e);
    }
}

void TJMSXMgrBase::ReloadAfterImport() {
    std::string month;
    family_->Month(month);
    // The month is asked for again, and the one read at construction is used when the answer is
    // empty. Init has to succeed before the totals and the grid read the family's lists.
    if (family_->Init(month.empty() ? sdyf_ : month, family_->ReloadParams()) != 0) {
        GetUIService()->ShowInfo(family_->ErrorText(), 0);
        return;
    }
    RefreshTotals();
    if (!family_->ClearOrphans()) return;
    // Uses the current mode, so the user stays on the tab the import was started from.
    LoadMode(mode_);
}

void TJMSXMgrBase::DoDownloadTemplate() {
    TraceScope trace("TfrmJMSXMgr.N_MBXZClick");
    try {
        auto ui = GetUIService();
        std::string source;
        // The family has already told the user when there is no template, so the return is silent.
        if (!family_->TemplateSource(source)) return;
        std::string chosen = family_->Text().TemplateName;
        if (!ui->SaveFileDialog(chosen, "保存", "xls", "导出EXCEL文件（*.xls）|*.xls")) return;
        // The name is completed before the checks, so they and the export work on the same file
        // name.
        const std::string file = WithXlsExtension(trim(chosen));
        auto funcs = GetBaseFuncs();
        // Without the base functions both checks are skipped and the export itself has to report a
        // problem with the file.
        if (funcs && !funcs->CheckOutputFile(file)) return;
        if (funcs && funcs->IsFileInUse(file)) {
            ui->ShowInfo(FileInUseText(file), 0);
            return;
        }
        if (family_->ExportTemplate(source, file, progress_.get()) != 0) {
            ComPtr<IErrorInfo> error;
            family_->GetError(error);
            // The manager's own message is passed along with the family's text, which is there for
            // a failure the manager does not explain.
            ShowFailure(error.get(), "模板下载结果", family_->Text().TemplateFailed.c_str());
            return;
        }
        ui->ShowInfo(family_->Text().TemplateDone, 0);
    } catch (const std::exception& e) {
        ReportActionFailure("模板下载", "[TfrmJMSXMgr.N_MBXZClick]", e);
    }
}

void TJMSXMgrBase::DoExportSchedule() {
    TraceScope trace("TfrmJMSXMgr.btnExportClick");
    try {
        auto ui = GetUIService();
        // Both relief kinds go into the workbook: the shown one as it is, the other loaded apart
        // with the same search.
        const int other = mode_ == kJMSXModeJS ? kJMSXModeMS : kJMSXModeJS;
        // A condition and list of their own keep query_ and summaries_, which the grid depends on,
        // unchanged by the export.
        ComPtr<IQWT_JMQueryCondition> condition = family_->NewCondition();
        FillCondition(condition.get(), other);
        ComPtr<IQWT_JMSummarys> fresh = family_->NewSummarys();
        if (family_->Load(condition.get(), fresh) == -1) {
            const std::string reason = "获取减免事项失败：" + family_->ErrorText();
            LogError(reason);
            ui->ShowInfo(reason, 0);
            return;
        }
        // Export expects the reductions first and the exempt income second, whichever is shown.
        // With exempt income on screen js is the fresh list and ms the shown one. Both are
        // borrowed pointers, held alive by summaries_ and fresh until the end.
        IQWT_JMSummarys* js = mode_ == kJMSXModeJS ? summaries_.get() : fresh.get();
        IQWT_JMSummarys* ms = mode_ == kJMSXModeJS ? fresh.get() : summaries_.get();
        const std::string month = MonthCaption(sdyf_);
        // Refused only when both lists are empty; one kind with rows is enough for an export.
        if ((!js || js->GetCount() == 0) && (!ms || ms->GetCount() == 0)) {
            ui->ShowInfo(Format("您在[%s]没有可导出的事项。", month), 0);
            return;
        }
        ComPtr<IExportInfo> info = paged::NewFactoryObject<IExportInfo>();
        // Thrown to reach the catch below, which reports it like other failures of the export.
        if (!info) throw std::runtime_error("创建导出信息失败！");
        std::string agent;
        if (auto kjywr = GetGlobalKjywrInfo()) kjywr->GetKJYWRMC(agent);
        // Proposes agent, month and the family's suffix joined by underscores. When no agent name
        // can be had, the name begins with the underscore.
        info->SetFileName(Format("%s_%s_%s", agent, month, family_->Text().ExportSuffix));
        // An answer other than 0 ends the export quietly, before a file is written.
        if (ShowExportFBOption(family_->Text().ExportTitle, info, "导出EXCEL文件（*.xls）|*.xls") != 0) return;
        if (family_->Export(js, ms, info.get(), progress_.get()) != 0) {
            ComPtr<IErrorInfo> error;
            family_->GetError(error);
            ShowFailure(error.get(), "导出结果", "导出失败。");
            return;
        }
        ui->ShowInfo("导出成功。", 0);
    } catch (const std::exception& e) {
        ReportActionFailure("导出", "[TfrmJMSXMgr.btnExportClick]", e);
    }
}

}  // namespace qwt::viewfw::sched
