// The tax-exemption schedule view.
#include "wagetax/views/sched_jmview.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>
#include <set>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/declareview.h"
#include "wagetax/views/sched_exportopt.h"
#include "wagetax/views/sched_jmedit.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace sched_jmview_detail {

// Starts the "Class.Method" names that the load, edit, import and template actions give to tracing
// and failure reports.
constexpr const char* kClass = "Tfrm_YKYJFuBFill_JMSE";
// Serves both as the first entry of the state combo and as the value Filter compares against to
// skip the state test, so the two uses have to share one text.
constexpr const char* kAllStates = "全部";

// A totals panel: "填写人数：" n " 人", the amount caption, amount, " 元".
QWidget* totalsPanel(QWidget* parent, const char* name, const char* amountCaption, QLabel*& count, QLabel*& amount,
                     const char* countName, const char* amountName) {
    // The two labels go back through the reference parameters, so the caller can refill them
    // later. They are children of the panel, which is itself a child of the parent, so Qt deletes
    // them with the view.
    auto* panel = new QWidget(parent);
    panel->setObjectName(QString::fromUtf8(name));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("填写人数："), panel));
    count = sched::NewViewLabel(panel, countName, QStringLiteral("0"));
    row->addWidget(count);
    row->addWidget(new QLabel(QStringLiteral(" 人"), panel));
    row->addSpacing(30);
    row->addWidget(new QLabel(QString::fromUtf8(amountCaption), panel));
    amount = sched::NewViewLabel(panel, amountName, QStringLiteral("0.00"));
    row->addWidget(amount);
    row->addWidget(new QLabel(QStringLiteral(" 元"), panel));
    row->addStretch(1);
    panel->setFixedWidth(600);
    return panel;
}

// Whether the payee's text contains the criterion (case-sensitive); an empty criterion passes.
bool textMatches(const QString& criterion, const std::string& value) {
    // The criterion becomes UTF-8 and is searched for byte by byte anywhere in the value: "01"
    // matches "A013" but "a0" does not.
    return criterion.isEmpty() || value.find(criterion.toStdString()) != std::string::npos;
}

}  // namespace sched_jmview_detail

namespace sjv = sched_jmview_detail;

// Builds the whole view but loads no rows. A view without a manager cannot exist: the constructor
// throws before any widget is made, which is why the other methods use manager_ without testing
// it.
Tfrm_YKYJFuBFill_JMSE::Tfrm_YKYJFuBFill_JMSE(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("Tfrm_YKYJFuBFill_JMSE"));
    ModuleCode = "06-03-01-00";
    resize(1100, 700);
    setWindowTitle(QStringLiteral("个人所得税减免事项报告表"));
    month_ = sched::ScheduleMonthOfManager();
    // Without a category manager manager_ stays empty, so the one test below covers both ways of
    // failing.
    if (auto category = GetYKYJCategoryManager()) category->GetJMXXManager(manager_);
    if (!manager_) throw std::runtime_error("创建减免事项附表管理接口失败！");
    // These two lists belong to the view and hold what the grids show. They are kept apart from
    // the manager's own lists so that a search can narrow them and still start again from the full
    // rows.
    manager_->NewJMSummarys(listedJS_);
    manager_->NewJMSummarys(listedMS_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* heading = new QHBoxLayout;
    lbl_NY = sched::NewViewLabel(this, "lbl_NY", QStringLiteral(""));
    lblBBInfo = sched::NewViewLabel(this, "lblBBInfo", QStringLiteral("个人所得税减免事项报告表"));
    heading->addWidget(lbl_NY);
    heading->addWidget(lblBBInfo);
    heading->addStretch(1);
    layout->addLayout(heading);

    auto* operations = new QHBoxLayout;
    pnlJSTotal = sjv::totalsPanel(this, "pnlJSTotal", "减免税额：", lbJSRS, lbJSJE, "lbJSRS", "lbJSJE");
    pnlMSTotal = sjv::totalsPanel(this, "pnlMSTotal", "免税收入：", lbMSRS, lbMSJE, "lbMSRS", "lbMSJE");
    operations->addWidget(pnlJSTotal);
    operations->addWidget(pnlMSTotal);
    operations->addStretch(1);
    const sched::TViewCommands commands = sched::AddViewCommands(this, operations, true);
    pcImport = commands.Import;
    btnEdit = commands.Edit;
    btnExport = commands.Export;
    btnFind = commands.Find;
    btnBack = commands.Back;
    layout->addLayout(operations);

    pnlSearchPanel = new QWidget(this);
    pnlSearchPanel->setObjectName(QStringLiteral("pnlSearchPanel"));
    auto* search = new QHBoxLayout(pnlSearchPanel);
    edtGH = sched::AddSearchEdit(pnlSearchPanel, search, "edtGH", "工号：");
    // Turns off input-method composition for this field, so keystrokes arrive as typed; the name
    // field keeps it because Chinese names need it.
    edtGH->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtXM = sched::AddSearchEdit(pnlSearchPanel, search, "edtXM", "姓名：");
    edtZZHM = sched::AddSearchEdit(pnlSearchPanel, search, "edtZZHM", "证件号码：");
    search->addWidget(new QLabel(QStringLiteral("填写状态："), pnlSearchPanel));
    cbxTXZT = new kit::TQWTComboBox(pnlSearchPanel);
    cbxTXZT->setObjectName(QStringLiteral("cbxTXZT"));
    search->addWidget(cbxTXZT);
    btnSearch = sched::NewViewButton(pnlSearchPanel, "btnSearch", "查询");
    btnClear = sched::NewViewButton(pnlSearchPanel, "btnClear", "重置");
    search->addWidget(btnSearch);
    search->addWidget(btnClear);
    search->addStretch(1);
    // The search panel starts folded; btnFindClick opens and folds it.
    pnlSearchPanel->setVisible(false);
    layout->addWidget(pnlSearchPanel);

    pnlSDXM = new QWidget(this);
    pnlSDXM->setObjectName(QStringLiteral("pnlSDXM"));
    auto* tabs = new QHBoxLayout(pnlSDXM);
    btnJS = new kit::TQWTTabControl(pnlSDXM);
    btnJS->setObjectName(QStringLiteral("btnJS"));
    btnJS->SetCaption(QStringLiteral("减免税额"));
    btnMS = new kit::TQWTTabControl(pnlSDXM);
    btnMS->setObjectName(QStringLiteral("btnMS"));
    btnMS->SetCaption(QStringLiteral("免税收入"));
    for (auto* tab : {btnJS, btnMS}) {
        tab->SetGroup(1);
        tab->setFixedSize(100, 36);
        tabs->addWidget(tab);
    }
    tabs->addStretch(1);
    layout->addWidget(pnlSDXM);

    // Both grids sit in the same layout with the same stretch. ActivateTab keeps just one of them
    // visible, and that one takes all the free height.
    VSTJS = NewGrid(false);
    VSTMS = NewGrid(true);
    layout->addWidget(VSTJS, 1);
    layout->addWidget(VSTMS, 1);
    // The state callback has to accept a null row and answers 0 for it. The last callback leads to
    // btnEditClick, so an edit begun in the grid passes the same checks as one begun with the
    // button.
    JSBehaviour = new sched::TScheduleGridBehaviour(
        VSTJS, {5, 7, false, [](IInterface* row) { return row ? ComPtr<IInterface>(row).as<IQWT_JMSummary>()->GetVerifyState() : 0; },
                [this] { btnEditClick(); }});
    MSBehaviour = new sched::TScheduleGridBehaviour(
        VSTMS, {5, 7, false, [](IInterface* row) { return row ? ComPtr<IInterface>(row).as<IQWT_JMSummary>()->GetVerifyState() : 0; },
                [this] { btnEditClick(); }});

    // FormShow starts this single-shot timer, so loading begins from the event loop 10 ms later
    // and not inside the show handling, which lets the window appear first.
    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(10);
    connect(tmrInit, &QTimer::timeout, this, &Tfrm_YKYJFuBFill_JMSE::tmrInitTimer);
    connect(btnJS, &kit::TQWTTabControl::clicked, this, &Tfrm_YKYJFuBFill_JMSE::btnJSClick);
    connect(btnMS, &kit::TQWTTabControl::clicked, this, &Tfrm_YKYJFuBFill_JMSE::btnMSClick);
    connect(btnFind, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJFuBFill_JMSE::btnFindClick);
    connect(btnSearch, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJFuBFill_JMSE::btnSearchClick);
    connect(btnClear, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJFuBFill_JMSE::btnClearClick);
    connect(btnEdit, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJFuBFill_JMSE::btnEditClick);
    connect(btnExport, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJFuBFill_JMSE::btnExportClick);
    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJFuBFill_JMSE::btnBackClick);
    connect(pcImport, &kit::TPopControl::popSelect, this, &Tfrm_YKYJFuBFill_JMSE::pcImportSelect);
}

// Builds the grid of one tab. The flag picks the object name, the caption of column 5, two widths
// and the list the nodes are bound to. The widths balance out: 150 + 209 and 165 + 194 both give
// 359, so the two grids are equally wide. Column numbers used in CellText follow the order given
// here.
grid::TVSTTree* Tfrm_YKYJFuBFill_JMSE::NewGrid(bool exempt) {
    auto* tree = new grid::TVSTTree(this);
    tree->setObjectName(exempt ? QStringLiteral("VSTMS") : QStringLiteral("VSTJS"));
    sched::InitScheduleGrid(tree, {sched::GridColumn(QStringLiteral("工号"), 80),
                                   sched::GridColumn(QStringLiteral("姓名"), 100),
                                   sched::GridColumn(QStringLiteral("证件类型"), 120),
                                   sched::GridColumn(QStringLiteral("证件号码"), exempt ? 150 : 165),
                                   sched::GridColumn(QStringLiteral("所得项目"), exempt ? 209 : 194),
                                   sched::GridColumn(exempt ? QStringLiteral("免税收入") : QStringLiteral("减免税额"), 120, true),
                                   sched::GridColumn(QStringLiteral("填写状态"), 80),
                                   sched::GridColumn(QStringLiteral("操作"), 100)});
    // A node is bound to a row by its position in the listed rows at the time it is initialised.
    // Whoever changes a listed list must therefore call RefreshGrids afterwards, or the nodes keep
    // the rows of the earlier content.
    tree->OnInitNode = [this, exempt](grid::TVSTNode* node) {
        ComPtr<IQWT_JMSummary> row;
        if (IQWT_JMSummarys* list = ListedRows(exempt)) list->GetItem(node->Index(), row);
        node->SetData(row.get());
    };
    tree->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) { CellText(node, column, text); };
    return tree;
}

// Works out a cell's text from the bound row on each request and stores nothing, so a repaint
// alone is enough to show changed values. A node without a row gives blank cells.
void Tfrm_YKYJFuBFill_JMSE::CellText(grid::TVSTNode* node, int column, QString& text) {
    text.clear();
    auto row = node && node->Data() ? ComPtr<IInterface>(node->Data()).as<IQWT_JMSummary>()
                                    : ComPtr<IQWT_JMSummary>();
    if (!row) return;
    std::string value;
    // Columns 0 to 3 describe the payee, so a row without one leaves them blank while its item,
    // amount and state still show. Column 7, the operation column, matches no branch and gets no
    // text.
    if (column <= 3) {
        ComPtr<INsrItem> payee;
        row->GetNsrItem(payee);
        if (!payee) return;
        sched::PayeeColumnText(payee.get(), column, value);
    } else if (column == 4) {
        std::string code;
        row->GetSDXM(code);
        // The row holds just the item's code; without the dictionary the cell stays blank.
        if (auto items = viewfw::GetSDXMCodeDict()) items->GetNameByCode(code, value);
    } else if (column == 5) {
        value = sched::AmountText(row->GetJMJE());
    } else if (column == 6) {
        value = viewfw::GetFillStateText(row->GetVerifyState());
    }
    text = sched::q(value);
}

// Fetches the manager's full list for a tab, untouched by any search. The result may be empty, so
// callers test the pointer before they count.
ComPtr<IQWT_JMSummarys> Tfrm_YKYJFuBFill_JMSE::ManagerRows(bool exempt) const {
    ComPtr<IQWT_JMSummarys> rows;
    if (exempt) manager_->GetMSSDSummarys(rows);
    else manager_->GetJMSummarys(rows);
    return rows;
}

// Sets up the controls for the month and picks a first tab from what the manager already holds;
// the timer started here then does the real load.
void Tfrm_YKYJFuBFill_JMSE::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    lbl_NY->setText(sched::q(sched::MonthCaption(month_.SDYF)));
    btnEdit->setEnabled(month_.Editable);
    sched::FillImportPopup(pcImport, month_.Editable);
    pcImport->setEnabled(month_.Editable);
    // Emptied first because the form can be shown again, and the states would otherwise be added
    // twice.
    cbxTXZT->clear();
    // Filter compares the chosen entry with the text of GetFillStateText, so a state's wording
    // here has to equal the wording there or the search finds no rows for it.
    for (const char* state : {sjv::kAllStates, "未填写", "已填写", "待完善"}) cbxTXZT->addItem(QString::fromUtf8(state));
    cbxTXZT->setCurrentIndex(0);
    tmrInit->start();
    auto config = GetGlobalSysConfig();
    // Without a configuration the tab strip stays hidden and the reductions tab is chosen.
    const bool twoTabs = config && config->GetMSEnabled();
    pnlSDXM->setVisible(twoTabs);
    bool exempt = false;
    if (twoTabs) {
        // The manager's lists persist between openings: the exempt tab unless only reductions exist.
        auto js = ManagerRows(false), ms = ManagerRows(true);
        // With 3 reductions and no exempt rows this gives false; with rows in both lists, or in
        // neither, it gives true.
        exempt = !((!ms || ms->GetCount() == 0) && js && js->GetCount() > 0);
    }
    ActivateTab(exempt);
}

// The one place that switches tabs. exemptTab_ is set first because RefreshTotals reads it to
// choose the panel; searching and the hints of btnEditClick depend on it too.
void Tfrm_YKYJFuBFill_JMSE::ActivateTab(bool exempt) {
    exemptTab_ = exempt;
    btnJS->SetActive(!exempt);
    btnMS->SetActive(exempt);
    VSTJS->setVisible(!exempt);
    VSTMS->setVisible(exempt);
    RefreshTotals();
}

// LoadData comes first: the other two calls only display the counts, sums and lists it has filled.
void Tfrm_YKYJFuBFill_JMSE::tmrInitTimer() {
    tmrInit->stop();
    LoadData();
    RefreshTotals();
    RefreshGrids();
}

// Initialises the manager for the month and refills the listed rows and totals from it. It leaves
// the grids alone, so callers follow it with RefreshTotals and RefreshGrids.
void Tfrm_YKYJFuBFill_JMSE::LoadData() {
    const std::string name = std::string(sjv::kClass) + ".LoadData";
    TraceScope trace(name);
    try {
        // Nonzero means failure. The manager's message is shown and the listed rows and totals
        // stay as they were.
        if (manager_->Init(month_.SDYF) != 0) {
            support::ShowInfo(support::ErrorOf(manager_.get()));
            return;
        }
        Recount(true);
        ComPtr<IQWT_JMSummarys> invalid;
        manager_->GetOtherSummarys(invalid);
        // Rows in this third list make the manager clear them at once. The user is told either
        // way, with the manager's error or with the notice that the data was removed.
        if (invalid && invalid->GetCount() > 0) {
            if (manager_->ClearZeroList() != 0) support::ShowInfo(support::ErrorOf(manager_.get()));
            else support::ShowInfo("减免附表附表本月存在无效数据，已经自动清除");
        }
        auto js = ManagerRows(false), ms = ManagerRows(true);
        // Moves to the exempt tab only when it alone has rows, so the user does not face an empty
        // grid. It never switches the other way, and it also applies when the tab strip is hidden.
        if ((!js || js->GetCount() == 0) && ms && ms->GetCount() > 0) ActivateTab(true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "[" + name + "]", e);
    }
}

void Tfrm_YKYJFuBFill_JMSE::Recount(bool rebuild) {
    for (const bool exempt : {false, true}) {
        IQWT_JMSummarys* listed = ListedRows(exempt);
        ComPtr<IQWT_JMSummarys> source = rebuild ? ManagerRows(exempt) : ComPtr<IQWT_JMSummarys>(listed);
        // Cleared only on a rebuild; otherwise source is this very list and clearing it would
        // leave nothing to sum.
        if (rebuild) listed->Clear();
        std::set<std::string> payees;
        Currency amount;
        for (int i = 0; source && i < source->GetCount(); ++i) {
            ComPtr<IQWT_JMSummary> row;
            source->GetItem(i, row);
            if (!row) continue;
            if (rebuild) listed->Add(row.get());
            // Must stay after the Add above: an unfilled row is shown in the grid but counts
            // neither as a person nor towards the amount.
            if (row->GetVerifyState() == kJMStateUnfilled) continue;
            amount += row->GetJMJE();
            std::string nsrid;
            row->GetNSRID(nsrid);
            payees.insert(upperCase(nsrid));  // ids compare ignoring case
        }
        (exempt ? msRS_ : jsRS_) = static_cast<std::int32_t>(payees.size());
        (exempt ? msJE_ : jsJE_) = amount;
    }
}

// Writes the stored figures into both panels and shows the panel of the active tab. It computes
// nothing, so Recount has to run first when rows have changed. A failure is only logged and does
// not interrupt the user.
void Tfrm_YKYJFuBFill_JMSE::RefreshTotals() {
    try {
        lbJSRS->setText(QString::number(jsRS_));
        lbJSJE->setText(sched::q(sched::AmountText(jsJE_)));
        lbMSRS->setText(QString::number(msRS_));
        lbMSJE->setText(sched::q(sched::AmountText(msJE_)));
        pnlJSTotal->setVisible(!exemptTab_);
        pnlMSTotal->setVisible(exemptTab_);
    } catch (const std::exception& e) {
        // The totals' refresh after an action that has already told its result.
        LogError(std::string("[Tfrm_YKYJFuBFill_JMSE.RefreshTSL]") + e.what());
    }
}

// Rebuilds the nodes of both grids from the listed rows, the hidden grid included, so that
// switching tabs needs no refresh.
void Tfrm_YKYJFuBFill_JMSE::RefreshGrids() {
    for (const bool exempt : {false, true}) {
        grid::TVSTTree* tree = exempt ? VSTMS : VSTJS;
        tree->BeginUpdate();
        // The old nodes still carry rows of the previous list, so they are dropped before the new
        // count is set, even if the count is the same.
        tree->Clear();
        tree->SetRootNodeCount(ListedRows(exempt)->GetCount());
        tree->EndUpdate();
    }
}

// Refills one tab's listed rows with those that meet all criteria. It starts from the manager's
// full list each time, so a second search does not search within the result of the first.
void Tfrm_YKYJFuBFill_JMSE::Filter(bool exempt) {
    IQWT_JMSummarys* listed = ListedRows(exempt);
    listed->Clear();
    ComPtr<IQWT_JMSummarys> all = ManagerRows(exempt);
    const QString state = cbxTXZT->currentText();
    for (int i = 0; all && i < all->GetCount(); ++i) {
        ComPtr<IQWT_JMSummary> row;
        all->GetItem(i, row);
        if (!row) continue;
        ComPtr<INsrItem> payee;
        row->GetNsrItem(payee);
        // A row without a payee skips the three text criteria and is judged by its state alone.
        if (payee) {
            std::string gh, xm, zzhm;
            payee->GetGH(gh);
            payee->GetXM(xm);
            payee->GetZZHM(zzhm);
            if (!sjv::textMatches(edtGH->text(), gh) || !sjv::textMatches(edtXM->text(), xm) ||
                !sjv::textMatches(edtZZHM->text(), zzhm))
                continue;
        }
        // States are compared by their displayed text, not by number.
        if (state != QString::fromUtf8(sjv::kAllStates) && sched::q(viewfw::GetFillStateText(row->GetVerifyState())) != state)
            continue;
        listed->Add(row.get());
    }
}

void Tfrm_YKYJFuBFill_JMSE::btnFindClick() {
    // The caption set below names what the next click will do, not the present state.
    const bool show = !pnlSearchPanel->isVisible();
    pnlSearchPanel->setVisible(show);
    btnFind->SetDown(show);
    btnFind->SetCaption(show ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

void Tfrm_YKYJFuBFill_JMSE::btnSearchClick() {
    // Filters just the active tab; the other keeps its earlier rows. The totals are not recounted
    // by a search.
    Filter(exemptTab_);
    RefreshGrids();
}

void Tfrm_YKYJFuBFill_JMSE::btnClearClick() {
    edtGH->clear();
    edtXM->clear();
    edtZZHM->clear();
    cbxTXZT->setCurrentIndex(0);
    // Both tabs are refilled here because the search at the end filters only the active one; an
    // earlier search on the other tab would otherwise stay in force.
    for (const bool exempt : {false, true}) {
        IQWT_JMSummarys* listed = ListedRows(exempt);
        listed->Clear();
        ComPtr<IQWT_JMSummarys> all = ManagerRows(exempt);
        for (int i = 0; all && i < all->GetCount(); ++i) {
            ComPtr<IQWT_JMSummary> row;
            all->GetItem(i, row);
            if (row) listed->Add(row.get());
        }
    }
    // With the criteria now empty this lists every row of the active tab again and, above all,
    // rebuilds the grids from the lists.
    btnSearchClick();
}

// Opens the detail editor on the focused row. Without a focused node it does nothing; with a focus
// but no selection it asks the user to select a row, worded for the active tab.
void Tfrm_YKYJFuBFill_JMSE::btnEditClick() {
    const std::string name = std::string(sjv::kClass) + ".btnEditClick";
    try {
        grid::TVSTTree* tree = ActiveGrid();
        grid::TVSTNode* node = tree->FocusedNode();
        if (!node) return;
        if (tree->SelectedNodes().empty()) {
            support::ShowInfo(exemptTab_ ? "请选择需要修改的免税收入。" : "请选择需要修改的减免税额。");
            return;
        }
        auto row = node->Data() ? ComPtr<IInterface>(node->Data()).as<IQWT_JMSummary>()
                                : ComPtr<IQWT_JMSummary>();
        if (!row) return;
        bool hasPrevious = false, hasNext = false;
        sched::FocusedRowNeighbours(tree, hasPrevious, hasNext);
        // The dialog expects "at end" before "at start", so the neighbours are passed negated and
        // in reverse order: on the first of three rows, hasPrevious is false and hasNext true,
        // giving atEnd false and atStart true. The month's editable flag goes along because the
        // grid's callback can lead here even while btnEdit is disabled.
        ShowJMSEEdit(row.get(), tree, month_.Editable, [this] { RefreshAfterSave(); }, !hasNext, !hasPrevious,
                     sched::NavigateScheduleGrid);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("修改", "[" + name + "]", e);
    }
}

// Runs as the editor's change callback. It keeps the listed rows, so a search result and the nodes
// bound to it survive.
void Tfrm_YKYJFuBFill_JMSE::RefreshAfterSave() {
    sched::PostRefreshMain(MainViewWindow);
    // Only the sums are redone, and before RefreshTotals shows them.
    Recount(false);
    RefreshTotals();
    // A repaint is enough, since CellText reads the values from the rows again.
    VSTJS->viewport()->update();
    VSTMS->viewport()->update();
}

// Dispatches by the entry's name, not its caption; other names are ignored.
void Tfrm_YKYJFuBFill_JMSE::pcImportSelect(const kit::TPopRec& entry) {
    if (entry.Name == QStringLiteral("pmImportFile")) DoImport();
    else if (entry.Name == QStringLiteral("pmDownload")) DoDownloadTemplate();
}

// Reads the file into a separate list, lets the user confirm, and only then saves. Leaving at any
// step before SaveObjects stores nothing through it.
void Tfrm_YKYJFuBFill_JMSE::DoImport() {
    const std::string name = std::string(sjv::kClass) + ".DoImport";
    TraceScope trace(name);
    try {
        std::string file;
        if (!GetUIService()->OpenFileDialog(file, "打开", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx")) return;
        ComPtr<IQWT_JMSummarys> list;
        manager_->NewJMSummarys(list);
        ComPtr<IProgressView> progress = declare_support::HostProgress();
        if (manager_->ImportJMFromFile(file, list, progress.get()) != 0) {
            support::ShowInfo(support::ErrorOf(manager_.get()));
            return;
        }
        // Fetched although the import answered 0, because messages about the file can come with a
        // successful return. They are shown as the result if no row was read, or offered for
        // confirmation if some were.
        ComPtr<IErrorInfo> error;
        manager_->GetErrorInfo(error);
        if (!list || list->GetCount() == 0) {
            viewfw::ShowResultMessage("导入结果", error.get(), "关闭");
            return;
        }
        if (!sched::ConfirmImportCheck(error.get())) return;
        if (manager_->SaveObjects(list.get(), 0, progress.get()) != 0) {
            support::ShowInfo("导入失败");
            return;
        }
        // After a successful save a non-empty text is a notice to show, not a failure, so the
        // reload below still runs.
        const std::string notice = support::ErrorOf(manager_.get());
        if (!notice.empty()) GetUIService()->ShowResultText(notice, "保存;关闭", "结果");
        else support::ShowInfo("导入成功");
        // The reload lists all rows of both tabs, so an earlier search result is gone although its
        // criteria remain in the fields.
        LoadData();
        RefreshTotals();
        RefreshGrids();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", "[" + name + "]", e);
    }
}

void Tfrm_YKYJFuBFill_JMSE::DoDownloadTemplate() {
    const std::string name = std::string(sjv::kClass) + ".DoDownloadTemplate";
    TraceScope trace(name);
    try {
        // Goes in as the suggested file name and comes back as the user's choice; cancelling ends
        // the action without a message.
        std::string chosen = "综合所得减免事项附表导入模板";
        if (!GetUIService()->SaveFileDialog(chosen, "保存", "xls", "导出EXCEL文件（*.xls）|*.xls")) return;
        const std::string file = sched::WithXlsExtension(chosen);
        ComPtr<IProgressView> progress = declare_support::HostProgress();
        if (manager_->ExportTemplate(file, progress.get()) != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            sched::ShowFailure(error.get(), "导出结果", "导出失败。");
            return;
        }
        support::ShowInfo("导出成功。");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("模板下载", "[" + name + "]", e);
    }
}

// Exports the manager's full lists of both tabs, whatever the search or the active tab shows.
void Tfrm_YKYJFuBFill_JMSE::btnExportClick() {
    TraceScope trace("Tfrm_YKYJFuBFill.btnExportClick");
    try {
        auto js = ManagerRows(false), ms = ManagerRows(true);
        // Stops only when both lists are empty or absent; with rows in just one of them the export
        // goes on.
        if ((!js || js->GetCount() == 0) && (!ms || ms->GetCount() == 0)) {
            support::ShowInfo(Format("您%s无减免事项和税收协定记录。", sched::MonthCaption(month_.SDYF)));
            return;
        }
        ComPtr<IExportInfo> info = support::NewFactoryObject<IExportInfo>();
        if (!info) return;
        std::string agentName;
        // Without agent information the name stays empty and the suggested file name begins with
        // an underscore.
        if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        info->SetFileName(Format("%s_%s_综合所得减免事项附表", agentName, lbl_NY->text().toStdString()));
        // Any answer but 0 ends the export silently. The same info object then carries the file
        // name and the chosen options to the manager.
        if (ShowExportFBOption("减免信息保存", info, "导出EXCEL文件（*.xls）|*.xls") != 0) return;
        ComPtr<IProgressView> progress = declare_support::HostProgress();
        if (manager_->ExportObjects(js.get(), ms.get(), progress.get(), info.get()) != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            sched::ShowFailure(error.get(), "导出结果", "导出失败。");
            return;
        }
        support::ShowInfo("导出成功。");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "Tfrm_YKYJFuBFill.btnExportClick", e);
    }
}

// The shared schedule opener takes the view class as its template argument; callers deal only in
// window handles.
win::WinHandle ShowJMSEScheduleView(win::WinHandle mainView) {
    return sched::OpenScheduleViewAs<Tfrm_YKYJFuBFill_JMSE>("ShowJMSEScheduleView", mainView);
}

}  // namespace qwt::wagetax::views
