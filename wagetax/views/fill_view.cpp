/*
 * Runs the fill view of one income item's records: it loads the month's records from an item
 * manager, merges in the summary records, pages them into a grid and shows the totals.
 * ShowReportFillView chooses the managers from the parameters, builds the view and hands the
 * managers over before the view is shown. FormShow then creates the pager, the row lists and the
 * grid and starts a timer, whose handler does the first load. Later searches, page turns and sorts
 * end in ShowGridData, which rebuilds the grid's rows from the managers. The flag declared_ is set
 * before the first load and decides what may be edited and whether loading checks the records.
 */
#include "wagetax/views/fill_view.h"

#include <QHBoxLayout>
#include <nlohmann/json.hpp>
#include <QPointer>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <optional>

#include "kernel/bo/declare/states.h"
#include "kernel/bo/querycondition.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/dialogs/importresultview.h"
#include "viewfw/dialogs/itemlistbase.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/mutieventmgnt.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/fill_editlink.h"
#include "wagetax/views/fill_errorlist.h"
#include "wagetax/views/fillopeners.h"
#include "wagetax/views/viewaccess.h"
#include "wagetax/views/viewopeners.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"
#include "viewfw/schedlist.h"

namespace qwt::wagetax::views {

namespace fillview {

using support::NewButton;
using support::NewFactoryObject;
using support::NewLabel;
using viewfw::paged::NewPop;

// Page size used when the item manager gives no page info; otherwise LoadDataOnTimer takes the
// manager's own size.
constexpr int kFillPageSize = 1000;

// The one living fill view. QPointer turns null by itself when the widget is destroyed, so neither
// closing the view nor deleting it in the opener leaves a dangling pointer here.
QPointer<TFrm_YKYJView_ReportFill> g_livingFill;

// Fetches one typed manager through the getter given as a template argument and returns it as the
// common item manager interface. Each instantiation has the same plain function type, which is
// what lets kManagerRows hold them in one table. A null category or an unanswered getter gives an
// empty pointer.
template <class Intf, void (IQWT_YKYJ_CategoryManager::*Getter)(ComPtr<Intf>&)>
ComPtr<IQWT_YKYJ_TaxItemManager> TakeManager(IQWT_YKYJ_CategoryManager* category) {
    ComPtr<Intf> manager;
    if (category) (category->*Getter)(manager);
    return manager ? manager.template as<IQWT_YKYJ_TaxItemManager>() : ComPtr<IQWT_YKYJ_TaxItemManager>();
}

using C = IQWT_YKYJ_CategoryManager;
using ManagerGetter = ComPtr<IQWT_YKYJ_TaxItemManager> (*)(IQWT_YKYJ_CategoryManager*);
// One row of the choice of manager by income item code. An empty altCode means there is no second
// code, and a null getter means the code alone does not decide, so FillManagerFor looks at the
// function code.
struct ManagerRow {
    const char* code;
    const char* altCode;  // the code the dictionary uses once it has read its rules
    ManagerGetter getter;
};
// In the order the codes are compared.
const ManagerRow kManagerRows[] = {
    {"0101", "", &TakeManager<IQWT_YKYJ_TaxItemManagerGZXJ, &C::GetGZXJManager>},
    {"0501", "0500", &TakeManager<IQWT_YKYJ_TaxItemManagerGCSD, &C::GetGCSDManager>},
    {"0401", "", nullptr},  // labour: ordinary or cumulative by the function code
    {"0601", "0600", &TakeManager<IQWT_YKYJ_TaxItemManagerTXQSYFSD, &C::GetTXQSYFSDManager>},
    {"0103", "", &TakeManager<IQWT_YKYJ_TaxItemManagerQNJ, &C::GetQNJManager>},
    {"0110", "", &TakeManager<IQWT_YKYJ_TaxItemManagerNJLQ, &C::GetNJLQManager>},
    {"0108", "", &TakeManager<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC, &C::GetJCLDHTYCXBCManager>},
    {"0112", "", &TakeManager<IQWT_YKYJ_TaxItemManagerYQFZRSR, &C::GetYQFZRSRManager>},
    {"0111", "", &TakeManager<IQWT_YKYJ_TaxItemManagerTQTX, &C::GetTQTXManager>},
    {"0109", "", &TakeManager<IQWT_YKYJ_TaxItemManagerGQJL, &C::GetGQJLManager>},
    {"0113", "", &TakeManager<IQWT_YKYJ_TaxItemManagerDWDJXZGSF, &C::GetDWDJXZGSFManager>},
    {"0107", "", &TakeManager<IQWT_YKYJ_TaxItemManagerNTBC, &C::GetNTBCManager>},
    {"0114", "", &TakeManager<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ, &C::GetSSDYXSYYLJManager>},
};

using viewfw::sched::AmountText;

std::string EditText(const QLineEdit* e) { return trim(e->text().toStdString()); }

// A row's cell: a summary record shows "汇总申报" as its name, a record without the column's
// property "--", any other the item manager's text of the property.
class FillRowCells : public ComObject<grid::IPropValue, grid::IAmountTextCells> {
public:
    explicit FillRowCells(ComPtr<IQWT_YKYJ_TaxItemManager> manager)
        : manager_(std::move(manager)), inner_(makeCom<TTaxItemValueObject>(manager_)) {}
    // Leaves out untouched for a missing row, an empty field or an exception, so such a cell shows
    // whatever the grid started with.
    void GetValue(grid::RowObject row, const std::string& field, grid::GridValue& out) override {
        try {
            auto record = row ? queryAs<IQWT_YKYJ_TaxItem>(row) : ComPtr<IQWT_YKYJ_TaxItem>();
            if (!record || field.empty()) return;
            if (field == "XM" && record.as<IQWT_YKYJ_TaxItemHZXM>()) {
                out = std::string("汇总申报");
                return;
            }
            // A nested property is tested by its first part: for "BQQTKC.JCFY" the record is asked
            // for "BQQTKC". A field without a dot is tested whole, because find then returns npos
            // and substr keeps everything.
            const std::string root = field.substr(0, field.find('.'));
            if (!record->HasProperty(root)) {
                out = std::string("--");
                return;
            }
            inner_->GetValue(row, field, out);
        } catch (const std::exception& e) {
            // Asked for while painting: a box per cell would flood the user; the cell stays empty.
            LogError(std::string("[TFrm_YKYJView_ReportFill.OnVSTGetText]") + e.what());
        }
    }
    // Writing through the cells does nothing; edited values are saved by the in-place editor
    // through the item manager.
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
    // A summary record's name and a record without the property are no amounts: the footer reads
    // those rows as text.
    bool ShowsPlainAmount(const std::string& field) override { return inner_->ShowsPlainAmount(field); }

private:
    // Must stay declared before inner_: members are initialised in declaration order, and the
    // constructor builds inner_ from manager_ after the argument has been moved into it.
    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
    ComPtr<TTaxItemValueObject> inner_;
};

}  // namespace fillview

using namespace fillview;

// ---- manager choice and helpers -----------------------------------------------------------------

ComPtr<IQWT_YKYJ_TaxItemManager> FillManagerFor(const std::string& sdxm, const std::string& funcCode) {
    // Walks kManagerRows and takes the first row whose code or alternative code matches: "0500"
    // and "0501" both reach the second row. An unknown code, or no category manager, gives an
    // empty pointer, which the view reports when it loads.
    auto category = GetYKYJCategoryManager();
    if (!category) return {};
    for (const auto& row : kManagerRows) {
        // The test for an empty altCode matters: without it an empty sdxm would equal the first
        // row's empty altCode and open the wage manager.
        if (sdxm != row.code && (row.altCode[0] == '\0' || sdxm != row.altCode)) continue;
        if (!row.getter) {
            // Labour has two managers under the code "0401"; this function code picks the
            // cumulative one, and any other value, the empty one included, picks the ordinary one.
            if (funcCode == "06-02-06-00")
                return TakeManager<IQWT_YKYJ_TaxItemManagerLWBCAccumulate, &C::GetAccumulateLWBCManager>(
                    category.get());
            return TakeManager<IQWT_YKYJ_TaxItemManagerLWBC, &C::GetLWBCManager>(category.get());
        }
        return row.getter(category.get());
    }
    return {};
}

// Lists the income codes whose summary records belong to a manager's totals. The managers are told
// apart by the interfaces they answer, the cumulative one first, so a manager answering both would
// get the three cumulative codes. Other managers have just their own code.
std::vector<std::string> FillSummaryCodes(IQWT_YKYJ_TaxItemManager* manager) {
    if (!manager) return {};
    ComPtr<IQWT_YKYJ_TaxItemManager> m(manager);
    if (m.as<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>()) return {"0402", "0403", "0489"};
    if (m.as<IQWT_YKYJ_TaxItemManagerLWBC>()) return {"0401", "0499"};
    std::string own;
    manager->GetSDXM(own);
    return {own};
}

std::vector<ComPtr<IQWT_YKYJ_TaxItem>> FillDedupByKey(IQWT_YKYJ_TaxItems* rows) {
    return viewfw::paged::DedupByKey<IQWT_YKYJ_TaxItem>(rows);
}

TFrm_YKYJView_ReportFill* LivingReportFill() { return g_livingFill.data(); }

// ---- creation and layout ----------------------------------------------------------------------------

TFrm_YKYJView_ReportFill::TFrm_YKYJView_ReportFill(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    // The layout has to come first: FormCreate ends with SizeOperater, which reads the unit and
    // search panels that BuildLayout creates.
    setObjectName(QStringLiteral("Frm_YKYJView_ReportFill"));
    BuildLayout();
    FormCreate();
}

TFrm_YKYJView_ReportFill::~TFrm_YKYJView_ReportFill() {
    // Detaches the pager from allRows_ and pageRows_ first, so it no longer refers to them while
    // the grid and the lists are torn down.
    if (pager_) pager_->Init(nullptr, nullptr, 1);
    grid_.reset();
    mapping_.clear();
}

void TFrm_YKYJView_ReportFill::BuildLayout() {
    const auto frame = viewfw::itemlist::NewListFrame(
        this, QStringLiteral("TFrm_YKYJView_ReportFill{background:white;}"), "pnl_Operater");
    QVBoxLayout* outer = frame.outer;
    QVBoxLayout* operate = frame.headRows;
    pnl_Operater = frame.head;

    BuildCommandRow(operate);
    BuildUnitInfo(operate);
    BuildSearchPanel(operate);
    outer->addWidget(pnl_Operater);
    pnlClientPanel = viewfw::itemlist::AddClientAndPager(this, outer, btnPagePre, lblPageRecCount, btnPageNext,
                                                         lblPageInfo, edtPageNum);

    // Comes last because it connects signals of controls that the steps above create; a null
    // sender would leave a command without effect.
    ConnectLayout();
}

// The row of commands at the top of the operation panel.
void TFrm_YKYJView_ReportFill::BuildCommandRow(QVBoxLayout* operate) {
    auto* commands = new QHBoxLayout;
    viewfw::itemlist::AddToolRow(commands, pnl_Operater, "btnFind", btnBack, btn_Add, pc_Import, pc_Export, btnFind);
    // The item's own commands beside the common ones, hidden until the item offers them.
    pc_Add = NewPop(pnl_Operater, "添加", 80, "pc_Add");
    pc_Add->hide();
    // Each extra control is placed by its neighbour's index plus one, so the neighbour must
    // already be in the layout. indexOf gives -1 for a missing widget, which would put the new one
    // at position 0, the far left; hence btnZXFJKCYT is inserted before pc_ZDKC.
    commands->insertWidget(commands->indexOf(btn_Add) + 1, pc_Add);
    btnZXFJKCYT = NewButton(pnl_Operater, "预填专项附加扣除", 150, "btnZXFJKCYT");
    btnZXFJKCYT->hide();
    commands->insertWidget(commands->indexOf(pc_Import) + 1, btnZXFJKCYT);
    pc_ZDKC = NewPop(pnl_Operater, "自动扣除", 100, "pc_ZDKC");
    pc_ZDKC->hide();
    commands->insertWidget(commands->indexOf(btnZXFJKCYT) + 1, pc_ZDKC);
    pc_Advance = NewPop(pnl_Operater, "更多操作", 100, "pc_Advance");
    commands->addWidget(pc_Advance);
    auto* commandRow = new QWidget(pnl_Operater);
    // The same 50 is counted in SizeOperater; change both together or the head panel will cut off
    // or gap its rows.
    commandRow->setFixedHeight(50);
    commandRow->setLayout(commands);
    operate->addWidget(commandRow);
}

// The month, the form's name and the totals (the equity incentive's own, hidden until chosen).
void TFrm_YKYJView_ReportFill::BuildUnitInfo(QVBoxLayout* operate) {
    using viewfw::itemlist::AddFigure;
    using viewfw::itemlist::NewRowPanel;
    QHBoxLayout* unit = NewRowPanel(pnl_Operater, "pnlUintInfo", pnlUintInfo);
    pnlUintInfo->setFixedHeight(40);
    lbl_NY = NewLabel(pnlUintInfo, "", true, "lbl_NY");
    unit->addWidget(lbl_NY);
    lblBBInfo = NewLabel(pnlUintInfo, "扣缴个人所得税报告表填写", true, "lblBBInfo");
    unit->addWidget(lblBBInfo);
    unit->addStretch();
    QHBoxLayout* right = NewRowPanel(pnlUintInfo, "pnlRight", pnlRight);
    QWidget* p = pnlRight;
    lblRS = AddFigure(right, p, NewLabel(p, "申报总人数："), "0", "lblRS", " 人");
    lblSRZE = AddFigure(right, p, NewLabel(p, "收入总额："), "0.00", "lblSRZE", " 元");
    lblMSSRHJ = AddFigure(right, p, NewLabel(p, "免税收入合计："), "0.00", "lblMSSRHJ", " 元");
    unit->addWidget(pnlRight);
    // A second set of figures with one more total, the year's accumulated income. ShowTSLHZInfo
    // shows one of the two panels and hides the other, so both can share this row.
    QHBoxLayout* equity = NewRowPanel(pnlUintInfo, "pnlRight_GQJL", pnlRight_GQJL);
    p = pnlRight_GQJL;
    lblRS_GQJL = AddFigure(equity, p, NewLabel(p, "申报总人数："), "0", "lblRS_GQJL", " 人");
    lblSRZE_GQJL = AddFigure(equity, p, NewLabel(p, "本月收入总额："), "0.00", "lblSRZE_GQJL", " 元");
    lblLJSRZE_GQJL =
        AddFigure(equity, p, NewLabel(p, "本年累计收入总额（不含本月）："), "0.00", "lblLJSRZE_GQJL", " 元");
    lblMSSRHJ_GQJL = AddFigure(equity, p, NewLabel(p, "免税收入合计："), "0.00", "lblMSSRHJ_GQJL", " 元");
    pnlRight_GQJL->hide();
    unit->addWidget(pnlRight_GQJL);
    operate->addWidget(pnlUintInfo);
}

// The search conditions, hidden until asked for.
void TFrm_YKYJView_ReportFill::BuildSearchPanel(QVBoxLayout* operate) {
    pnlSearchPanel = viewfw::itemlist::AddSearchPanel(pnl_Operater, operate, edtEdtGH, edtEdtXM, edtEdtZZHM,
                                                      cbxSFJCLSGL_search, btnSearch, btnClear);
}

// The start-up timer and the controls' signals.
void TFrm_YKYJView_ReportFill::ConnectLayout() {
    tmrInitSystem = viewfw::itemlist::NewLoadTimer(this, 10, [this] { tmrInitSystemTimer(); });

    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, [this] { close(); });
    connect(btn_Add, &kit::TQWTSpeedButton::clicked, this, [this] { DoAddData(); });
    connect(pc_Add, &kit::TPopControl::popSelect, this, &TFrm_YKYJView_ReportFill::pc_AddPopSelect);
    connect(pc_Import, &kit::TPopControl::popSelect, this, &TFrm_YKYJView_ReportFill::pc_ImportPopSelect);
    connect(pc_Export, &kit::TPopControl::popSelect, this, [this](const kit::TPopRec& e) { DoExport(e); });
    connect(pc_Advance, &kit::TPopControl::popSelect, this, &TFrm_YKYJView_ReportFill::pc_AdvancePopSelect);
    connect(pc_ZDKC, &kit::TPopControl::popSelect, this, [this](const kit::TPopRec&) { pc_ZDKCPopSelect(); });
    connect(btnZXFJKCYT, &kit::TQWTSpeedButton::clicked, this, &TFrm_YKYJView_ReportFill::btnZXFJKCYTClick);
    // DoSetNewPageSize lets exceptions through, and Qt does not support exceptions leaving a
    // signal handler, so they are caught and reported here.
    auto sizeDone = [this] {
        try {
            DoSetNewPageSize();
        } catch (const std::exception& e) {
            viewfw::ReportActionFailure("翻页", "TFrm_YKYJView_ReportFill.edtPageNumExit", e);
        }
    };
    viewfw::itemlist::ConnectSearchAndPager(
        this, btnFind, {edtEdtGH, edtEdtXM, edtEdtZZHM, cbxSFJCLSGL_search, btnSearch, btnClear},
        {btnPagePre, lblPageInfo, btnPageNext, lblPageRecCount, edtPageNum},
        {[this] { btnFindClick(); }, [this] { btnSearchClick(); }, [this] { btnClearClick(); },
         [this] { btnPagePreClick(); }, [this] { btnPageNextClick(); }, [this] { edtPageNumChange(); }, sizeDone});
}

// Sets the head panel to the sum of its rows: 50 for the commands plus 40 for the unit row makes
// 90 while the search panel is hidden. isVisibleTo is used because FormCreate calls this before
// the view is on screen, when isVisible would be false for every child.
void TFrm_YKYJView_ReportFill::SizeOperater() {
    pnl_Operater->setFixedHeight(50 + pnlUintInfo->height() +
                                 (pnlSearchPanel->isVisibleTo(pnl_Operater) ? pnlSearchPanel->height() : 0));
}

void TFrm_YKYJView_ReportFill::FormCreate() {
    ModuleCode = "frmZCGZXJSD";
    if (auto category = GetYKYJCategoryManager()) category->GetDeclareManager(declareManager_);
    // Without a declaration manager the month text stays empty and the declaration record null;
    // the month label and the declared check then work from those.
    if (declareManager_) {
        declareManager_->GetSDYF(sdyf_);
        declareManager_->GetDeclareInfo(declareInfo_);
    }
    // The view's own column list, kept apart from the manager's. InitColumns fills it from the
    // manager's columns and the user's saved choice.
    columnInfos_ = NewFactoryObject<IColumnInfos>();
    SizeOperater();
}

// Has to be called before the view is first shown, since FormShow takes the caption, the row lists
// and the cell texts from manager_. An empty summary is normal and means that the item shows no
// summary records.
void TFrm_YKYJView_ReportFill::SetManagers(ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                                           ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary) {
    manager_ = std::move(manager);
    summary_ = std::move(summary);
}

// The kind of manager is found by asking for its interface, not by comparing codes; without a
// manager all three tests are false.
bool TFrm_YKYJView_ReportFill::IsWageManager() const {
    return manager_ && static_cast<bool>(manager_.as<IQWT_YKYJ_TaxItemManagerGZXJ>());
}
bool TFrm_YKYJView_ReportFill::IsAccuLaborManager() const {
    return manager_ && static_cast<bool>(manager_.as<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>());
}
bool TFrm_YKYJView_ReportFill::IsEquityManager() const {
    return manager_ && static_cast<bool>(manager_.as<IQWT_YKYJ_TaxItemManagerGQJL>());
}

// The item's name from the manager, empty without one. Besides the window title it is passed along
// when the column set and the header sort are applied or stored, and SendBizHint compares it, so a
// different text here would reach all of those.
std::string TFrm_YKYJView_ReportFill::Caption() const {
    std::string caption;
    if (manager_) manager_->GetSDXMMC(caption);
    return caption;
}

std::string TFrm_YKYJView_ReportFill::MonthText(const char* pattern) const {
    return viewfw::itemlist::MonthText(sdyf_, pattern);
}

// ---- showing and the first load ---------------------------------------------------------------------

void TFrm_YKYJView_ReportFill::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    // The set-up below is done once. Hiding and showing the view again must not replace the pager
    // and the row lists or start a second first load.
    if (shown_) return;
    shown_ = true;
    TraceScope trace("TFrm_YKYJView_ReportFill.FormShow");
    if (auto* select = LivingSelectSDXMView(); select && select->isVisible())
        SetOwnerView(static_cast<viewfw::Tfrm_CustomedViewer*>(select));
    const std::string caption = Caption();
    setWindowTitle(QString::fromStdString(caption));
    SendBizHint(caption, true);
    lblBBInfo->setText(QString::fromStdString(caption));
    lbl_NY->setText(QString::fromStdString(MonthText()));
    pager_ = NewFactoryObject<IPageInfo>();
    // Without a manager the row lists stay null; the timer's load then stops at its own check and
    // reports the failure.
    if (manager_) {
        manager_->NewTaxItems(allRows_);
        manager_->NewTaxItems(pageRows_);
    }
    viewfw::itemlist::GridHooks hooks;
    hooks.cells = makeCom<FillRowCells>(manager_);
    // Staff numbers and rates by the host's rules; the other columns sort by type.
    hooks.compareKind = [](const std::string& prop) -> std::optional<grid::TVstCompareKind> {
        if (prop == "GH") return grid::TVstCompareKind::JobNumber;
        if (prop == "SL") return grid::TVstCompareKind::Rate;
        return std::nullopt;
    };
    hooks.dblClick = [this] { OnGridDblClick(); };
    hooks.sortChanged = [this](grid::TVSTColumn* column, bool ascending) { VSTSortEvent(column, ascending); };
    // Every edit gets a fresh link. A double click inside the editor opens the record just as one
    // on the grid does, and OnEditorChanged runs after the edit whether or not a value was saved.
    hooks.editor = [this](grid::RowObject, grid::TVSTColumn*) -> std::shared_ptr<kit::IVTEditLink> {
        return std::make_shared<TPropertyEditLink_TaxBase>(
            manager_, [this](kit::EditNode) { OnGridDblClick(); }, [this](bool) { OnEditorChanged(1); });
    };
    grid_ = viewfw::itemlist::NewListGrid(pnlClientPanel, std::move(hooks));
    // Started last, because the load needs the pager, the row lists and the grid built above.
    // Loading from the timer lets FormShow return, so the window can appear before the long work
    // starts.
    tmrInitSystem->start();
}

void TFrm_YKYJView_ReportFill::tmrInitSystemTimer() {
    // Stopped before anything else: the load pumps events, and a timer still running could fire
    // again and start a second load inside the first.
    tmrInitSystem->stop();
    InitPopMenus();
    // The totals are shown twice: first before the load and without telling the main window, then
    // after it with the notification, so the main window gets one refresh from the opening.
    ShowTSLHZInfo(false);
    LoadDataOnTimer();
    ShowTSLHZInfo(true);
    if (manager_ && (manager_->IsMySDXM("0101") || manager_->IsMySDXM("0402")))
        PromptJcfy6wConfirm(MainWindow, sdyf_, this);
}

void TFrm_YKYJView_ReportFill::LoadDataOnTimer() {
    TraceScope trace("TFrm_YKYJView_ReportFill.LoadDataOnTimer");
    // The view is disabled during the load because processEvents below would otherwise deliver
    // clicks to commands whose data is not there yet. Each way out enables it again: the two early
    // returns do so before closing, and the rest, a caught exception included, at the end.
    setEnabled(false);
    try {
        QCoreApplication::processEvents();
        if (!manager_) throw std::runtime_error("FTaxItemManager = nil");
        // Anything but 0 means the manager could not be made ready. Its message is shown if it has
        // one, and the view closes, since it has nothing to list.
        if (manager_->Init() != 0) {
            const std::string text = [&] {
                ComPtr<IErrorInfo> e;
                manager_->GetErrorInfo(e);
                std::string s;
                if (e) e->GetErrorMsg(s);
                return s;
            }();
            if (!text.empty()) GetUIService()->ShowInfo(text, 0);
            setEnabled(true);
            close();
            return;
        }
        std::int32_t pageSize = kFillPageSize;
        ComPtr<IPageInfo> managerPage;
        manager_->GetPageInfo(managerPage);
        if (managerPage) pageSize = managerPage->GetPageSize();
        edtPageNum->setText(QString::number(pageSize));
        // The pager is bound to both lists while they are still empty; ShowGridData later fills
        // allRows_, and the pager serves the pages from it.
        if (!pager_ || pager_->Init(allRows_.get(), pageRows_.get(), pageSize) != 0) {
            std::string text;
            if (pager_) {
                ComPtr<IErrorInfo> e;
                pager_->GetErrorInfo(e);
                if (e) e->GetErrorMsg(text);
            }
            if (!text.empty()) GetUIService()->ShowInfo(text, 0);
            setEnabled(true);
            close();
            return;
        }
        // The columns have to exist before CheckDeclaredState, which passes the grid and the
        // manager's columns on to be locked when the month is declared.
        InitColumns();
        InitControlsValue();

        ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
        manager_->GetQueryCondition(condition);
        if (condition) condition->ResetCondition(false);
        ComPtr<IQWT_YKYJ_TaxItems> fresh;
        manager_->NewTaxItems(fresh);
        // Must run before LoadData: it sets declared_, and LoadData asks the manager to check the
        // records only while the month is not declared.
        CheckDeclaredState();
        // The view loads on its own as it opens: its progress shows without a box that would
        // take the clerk's next click (the view itself stays disabled until it is loaded).
        ComPtr<IProgressView> progress;
        GetUIService()->GetBackgroundProgressView(progress);
        LoadData(fresh, progress.get());
        if (progress) progress->Finish();
        loaded_ = true;
        if (IsWageManager() && !declared_) ShowZxfjkcHintInZCGZXJ();
        if ((IsWageManager() || IsAccuLaborManager()) && !declared_) LoadDataAfterProcess();
        ComPtr<INsrItems> payees;
        manager_->QueryNsrInfos("", payees);
        // Offers the list that was passed to the load as the records to look at. A declared month
        // skips it, because its records can no longer be changed here.
        if (!declared_) ShowErrorTaxItemList(Caption(), manager_, fresh);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "TFrm_YKYJView_ReportFill.LoadDataOnTimer", e);
    }
    setEnabled(true);
}

// Settles what the month's state allows. A declared month loses its adding, importing, editing and
// deleting commands. In an undeclared month only the wage item's prefill button needs a decision,
// and it may stay visible but disabled.
void TFrm_YKYJView_ReportFill::CheckDeclaredState() {
    btnZXFJKCYT->setVisible(IsWageManager());
    declared_ = IsDeclared(declareInfo_);
    if (declared_) {
        btnZXFJKCYT->setEnabled(false);
        btn_Add->setEnabled(false);
        for (const char* key : {"M_Add", "M_AddHZ", "M_ImportFile", "M_Modify", "M_Del", "M_EditCol", "M_MonthDelete",
                                "M_SYJKBX", "M_SYYLBX", "M_BatchDelete", "M_ZXFJKCZDDK"})
            SetMenuItemEnabled(key, false);
        ComPtr<IColumnInfos> infos;
        if (manager_) manager_->GetColumnInfos(infos);
        viewfw::itemlist::LockDeclaredMonth(MonthText(), grid_.get(), infos.get(), false);
    } else if (btnZXFJKCYT->isVisibleTo(this)) {
        // Prefilling is refused for an amendment when the following month is already declared. The
        // tests short-circuit, so an ordinary declaration keeps the button enabled without the
        // declaration manager being asked.
        const bool pastCorrection = IsAmendment(declareInfo_) && declareManager_ &&
                                    declareManager_->IsDeclaredNextSDYF(declareInfo_.get()) == 1;
        btnZXFJKCYT->setEnabled(!pastCorrection);
    }
}

// ---- totals ----------------------------------------------------------------------------------------

void TFrm_YKYJView_ReportFill::ShowTSLHZInfo(bool notify) {
    if (!manager_) {
        LogError("[TFrm_YKYJView_ReportFill.ShowTSLHZInfo] FTaxItemManager = nil");
        return;
    }
    try {
        std::int32_t count = manager_->GetSBCBSBRC();
        Currency income, accumulated, taxFree;
        const bool equity = IsEquityManager();
        if (equity) {
            ComPtr<IQWT_YKYJ_TaxItems> items;
            manager_->GetAllTaxItems(items);
            for (int i = 0; items && i < items->GetCount(); ++i) {
                ComPtr<IQWT_YKYJ_TaxItem> item;
                items->GetTaxItem(i, item);
                if (!item) continue;
                income += item->GetSRE();
                taxFree += item->GetMSSD();
                std::string text;
                item->GetPropValueByName("LJSRE", text);
                // The accumulated income is read as text by property name. Text that does not
                // parse as an amount adds nothing, so one empty record does not spoil the total.
                if (auto value = Currency::parse(trim(text))) accumulated += *value;
            }
        } else {
            income = manager_->GetSBCBSRE();
            taxFree = manager_->GetSBCBMSSD();
        }
        if (summary_) {
            // Adds people and income for each of the manager's summary codes. For ordinary labour
            // with 10 records and summary counts of 2 under "0401" and 1 under "0499", the label
            // shows 13. The tax-free total takes nothing from the summary.
            for (const auto& code : FillSummaryCodes(manager_.get())) {
                count += summary_->GetCount(code);
                income += summary_->GetSRE(code);
            }
        }
        pnlRight_GQJL->setVisible(equity);
        pnlRight->setVisible(!equity);
        QLabel* rs = equity ? lblRS_GQJL : lblRS;
        QLabel* sr = equity ? lblSRZE_GQJL : lblSRZE;
        QLabel* ms = equity ? lblMSSRHJ_GQJL : lblMSSRHJ;
        rs->setText(QString::number(count));
        sr->setText(QString::fromStdString(AmountText(income)));
        ms->setText(QString::fromStdString(AmountText(taxFree)));
        if (equity) lblLJSRZE_GQJL->setText(QString::fromStdString(AmountText(accumulated)));
    } catch (const std::exception& e) {
        // The count line's refresh after an action that has already told its result.
        LogError(std::string("[TFrm_YKYJView_ReportFill.ShowTSLHZInfo]") + e.what());
    }
    // Placed after the catch so that the module state, and the main window if asked for, are
    // updated even when the totals failed.
    UpdateCurrentModule();
    if (notify) PostRefresh();
}

void TFrm_YKYJView_ReportFill::PostRefresh() {
    // Posted rather than sent, so the caller goes on without waiting for the main window. A handle
    // of 0 means that the opener received no usable main window.
    if (MainWindow != 0) win::PostWinMessage(MainWindow, win::msg::Msg35225, 0, 0);
}

bool TFrm_YKYJView_ReportFill::UpdateCurrentModule() {
    // While the import view is showing, this view leaves the current module record alone. After
    // that the base class has first say: if it returns true, nothing here is registered.
    if (importView_ && importView_->isVisible()) return false;
    if (viewfw::Tfrm_CustomedViewer::UpdateCurrentModule()) return true;
    auto t = tracker();
    if (!t) return false;
    t->WriteTrace("TFrm_YKYJView_ReportFill.UpdateCurrentModule in");
    ComPtr<IModuleRecord> record;
    t->GetCurrentViewModule(record);
    if (record) record->SetCaption("正常工资薪金所得");
    NotifyParentView("Tfrm_YKYJView_Main");
    if (record) {
        ComPtr<IFunctionButton> button;
        // Each button is registered with its present position and size, so the record is right
        // only for the layout at the time of the call.
        record->AddFunctionButton("back", btnBack, 0, "返回", btnBack->x(), btnBack->y(), btnBack->width(),
                                  btnBack->height(), button);
        record->AddFunctionButton("SJDR", pc_Import, 3, "导入", pc_Import->x(), pc_Import->y(), pc_Import->width(),
                                  pc_Import->height(), button);
        record->AddFunctionButton("SJDC", pc_Export, 0, "导出", pc_Export->x(), pc_Export->y(), pc_Export->width(),
                                  pc_Export->height(), button);
    }
    if (!t->RefreshCurrentModule(false)) t->WriteTrace("TFrm_YKYJView_ReportFill.UpdateCurrentModule 失败");
    t->WriteTrace("TFrm_YKYJView_ReportFill.UpdateCurrentModule out");
    return false;
}

// ---- columns ------------------------------------------------------------------------------------

void TFrm_YKYJView_ReportFill::InitColumns() {
    TraceScope trace("TFrm_YKYJView_ReportFill.InitColumns");
    try {
        if (!columnInfos_ || !manager_ || !grid_) return;
        ComPtr<IColumnInfos> source;
        manager_->GetColumnInfos(source);
        columnSet_ = viewfw::itemlist::ApplyUserColumnSet(columnInfos_.get(), source.get(), Caption());
        RebuildGridColumns(true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "TFrm_YKYJView_ReportFill.InitColumns", e);
    }
}

void TFrm_YKYJView_ReportFill::RebuildGridColumns(bool visibleOnly) {
    // Drops the columns of an earlier build; without it a rebuild after a change of the column set
    // would append every column a second time.
    support::ResetToCheckColumn(grid_->Columns());
    for (int i = 0; i < columnInfos_->GetCount(); ++i) {
        ComPtr<IColumnInfo> info;
        columnInfos_->GetColumn(i, info);
        if (!info) continue;
        // A hidden column is still created when it is marked for export; left out are those that
        // are neither visible nor exported.
        if (visibleOnly && !info->GetVisible() && !info->GetIsExport()) continue;
        CreateGridColumn(info.get());
    }
    grid_->BuildGrid();
}

void TFrm_YKYJView_ReportFill::CreateGridColumn(IColumnInfo* info) {
    grid::TVSTColumn* column = viewfw::itemlist::AddListColumn(grid_.get(), info, columnSet_.get(), false);
    const std::int32_t type = info->GetColumnType();
    const std::string& prop = column->PropName;
    // Columns of type 2 and 3 get the footer flag except these three properties. SL, for example,
    // is compared as a rate in FormShow, and adding up rates would give a figure without meaning.
    support::SetColumnFooter(column,
                             (type == 2 || type == 3) && prop != "SSKCS" && prop != "BQQTKC.JCFY" && prop != "SL");
}

void TFrm_YKYJView_ReportFill::InitControlsValue() {
    viewfw::paged::FillYesNoChoice(cbxSFJCLSGL_search, "TFrm_YKYJView_ReportFill.InitControlsValue");
}

// ---- loading and display ------------------------------------------------------------------------

void TFrm_YKYJView_ReportFill::BuildQueryCondition() {
    ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
    manager_->GetQueryCondition(condition);
    if (!condition) return;
    // Reset first, so that conditions this panel has no control for do not survive from an earlier
    // query. LoadData asks the manager for the condition again, so this relies on
    // GetQueryCondition handing out the same object.
    condition->ResetCondition(false);
    condition->SetGH(EditText(edtEdtGH));
    condition->SetXM(EditText(edtEdtXM));
    condition->SetZZHM(EditText(edtEdtZZHM));
    // Yes: a payee with one of the disabled, lone-elderly or martyr's-family marks; no: none.
    const std::uint8_t marks = viewfw::paged::YesNoFilterOf(cbxSFJCLSGL_search);
    condition->SetTriFilter1(marks);
}

// Reloads the month's records, and the summary records under the same condition, then redraws. The
// list fresh goes to the manager beside the month's own list; a null one turns the checking off.
// On failure the grid keeps the rows it had.
void TFrm_YKYJView_ReportFill::LoadData(ComPtr<IQWT_YKYJ_TaxItems> fresh, IProgressView* progress) {
    TraceScope trace("TFrm_YKYJView_ReportFill.LoadData");
    try {
        if (!manager_) return;
        BuildQueryCondition();
        ComPtr<IQWT_YKYJ_TaxItems> items;
        manager_->GetAllTaxItems(items);
        // Holds the progress window for as long as the raw pointer progress may point at it; a
        // caller's own progress is used as it is and not finished here.
        ComPtr<IProgressView> own;
        if (!progress) {
            GetUIService()->GetProgressView(own);
            progress = own.get();
        }
        ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
        manager_->GetQueryCondition(condition);
        const bool check = fresh && !declared_;
        // Only -1 counts as failure; any other result goes on to the display.
        if (manager_->LoadObjects(items, true, fresh.get(), progress, condition.get(), check) == -1) {
            ShowManagerResult("查询结果");
            return;
        }
        if (summary_) {
            ComPtr<IQWT_YKYJ_TaxItems> summaryItems;
            summary_->GetItems(summaryItems);
            if (summary_->LoadObjects(summaryItems, true, condition.get(), progress, 0) == -1) {
                ComPtr<IErrorInfo> e;
                summary_->GetErrorInfo(e);
                ShowResult("查询结果", e.get());
                return;
            }
        }
        ShowGridData(true, false);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "TFrm_YKYJView_ReportFill.LoadData", e);
    }
}

// Rebuilds allRows_ from the managers, lets the pager cut the current page and gives that page to
// the grid. The flag reset is passed on to the pager's display, and sort applies the saved header
// sort. It does nothing until FormShow has created the grid, pager and lists.
void TFrm_YKYJView_ReportFill::ShowGridData(bool reset, bool sort) {
    TraceScope trace("TFrm_YKYJView_ReportFill.ShowGridData");
    if (!grid_ || !pager_ || !allRows_ || !manager_) return;
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    if (progress) progress->Start("正在刷新数据...", 100, "进度");
    bool inUpdate = false;
    try {
        allRows_->Clear();
        ComPtr<IQWT_YKYJ_TaxItems> items;
        manager_->GetAllTaxItems(items);
        const int count = items ? items->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> item;
            items->GetTaxItem(i, item);
            if (item) allRows_->AddTaxItem(item.get());
            if (progress && i % 50 == 0) {
                // Copying the records takes the first 30 of 100 progress steps: with 200 records,
                // number 100 gives 100 * 30 / 200 = 15. It moves every 50 records, to keep the
                // repainting cheap.
                progress->SetPosition(count ? i * 30 / count : 0);
                progress->ProcessMessages();
            }
        }
        if (summary_) {
            ComPtr<IQWT_YKYJ_TaxItems> summaryItems;
            summary_->GetItems(summaryItems);
            const int n = summaryItems ? summaryItems->GetCount() : 0;
            for (int i = 0; i < n; ++i) {
                ComPtr<IQWT_YKYJ_TaxItem> item;
                summaryItems->GetTaxItem(i, item);
                if (!item) continue;
                std::string code;
                item->GetSDXM(code);
                // The summary manager's list can hold records of other income items, so each one
                // is taken only if its code belongs to this view's manager.
                if (manager_->IsMySDXM(code)) allRows_->AddTaxItem(item.get());
            }
        }
        grid_->BeginUpdate();
        // Remembers that EndUpdate is owed. The call stands after the catch, so an exception in
        // between cannot leave the grid frozen.
        inUpdate = true;
        if (progress) progress->SetPosition(40);
        ShowPageInfo(reset);
        grid_->DataList().clear();
        ComPtr<IItems> page;
        if (sort) {
            // On the first page all rows are sorted and the pager is set up again, so the page
            // shows the start of the whole order. On a later page, say the third, only that page's
            // rows are sorted: the user stays there and no row moves to another page.
            if (pager_->GetCurrentPage() <= 1) {
                ApplyColumnSetSort(allRows_.get());
                pager_->Init(allRows_.get(), pageRows_.get(), pager_->GetPageSize());
                pager_->GetPageItems(page);
            } else {
                pager_->GetPageItems(page);
                ApplyColumnSetSort(page.get());
            }
        } else {
            pager_->GetPageItems(page);
        }
        const int rows = page ? page->GetCount() : 0;
        for (int i = 0; i < rows; ++i) {
            ComPtr<IInterface> row;
            page->GetItem(i, row);
            if (row) grid_->DataList().push_back(row.get());
        }
        if (progress) progress->SetPosition(80);
        grid_->RefreshData();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("显示数据", "TFrm_YKYJView_ReportFill.ShowGridData", e);
    }
    if (inUpdate) grid_->EndUpdate();
    UpdateMenuState();
    if (progress) progress->Finish();
}

// Leaves the list as it is when there is no saved sort or when the list does not offer ISortIntf.
void TFrm_YKYJView_ReportFill::ApplyColumnSetSort(IItems* list) {
    std::string prop;
    bool ascending = true;
    if (!list || !viewfw::itemlist::SavedSort(columnSet_.get(), prop, ascending)) return;
    ComPtr<IItems> items(list);
    if (auto sorter = items.as<ISortIntf>()) sorter->Sort(prop, ascending);
}

void TFrm_YKYJView_ReportFill::ShowPageInfo(bool reset) {
    support::ShowPagerState(pager_.get(), {btnPagePre, lblPageInfo, btnPageNext, lblPageRecCount, edtPageNum}, reset);
}

void TFrm_YKYJView_ReportFill::VSTSortEvent(grid::TVSTColumn* column, bool ascending) {
    TraceScope trace("TFrm_YKYJView_ReportFill.VSTSortEvent");
    try {
        // The sort is stored in columnSet_ before the redraw because ApplyColumnSetSort reads it
        // back from there; when nothing was stored, the rows need no redraw.
        if (!viewfw::itemlist::StoreHeaderSort(columnSet_.get(), column, ascending, Caption())) return;
        ShowGridData(false, true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("排序", "TFrm_YKYJView_ReportFill.VSTSortEvent", e);
    }
}

void TFrm_YKYJView_ReportFill::OnGridDblClick() {
    viewfw::itemlist::OpenSelectedRow(grid_.get(), [this] { DoModify(); });
}

// ---- search panel and pager ---------------------------------------------------------------------

void TFrm_YKYJView_ReportFill::btnFindClick() {
    viewfw::itemlist::ToggleSearchPanel(pnlSearchPanel, pnl_Operater, btnFind);
    // Must follow the toggle, since the height is worked out from the search panel's new
    // visibility.
    SizeOperater();
}

void TFrm_YKYJView_ReportFill::btnSearchClick() {
    if (!manager_) return;
    ComPtr<IQWT_YKYJ_TaxItems> fresh;
    // A new list for each search, so that LoadData checks the found records too while the month is
    // undeclared. The null progress lets LoadData fetch its own window.
    manager_->NewTaxItems(fresh);
    LoadData(fresh, nullptr);
}

void TFrm_YKYJView_ReportFill::btnClearClick() {
    viewfw::paged::ResetSearchRow({edtEdtGH, edtEdtXM, edtEdtZZHM, cbxSFJCLSGL_search, btnSearch, btnClear});
}

void TFrm_YKYJView_ReportFill::btnPagePreClick() {
    try {
        if (!pager_) return;
        // The pager moves first; ShowGridData then asks it for the current page. Passing false for
        // reset keeps the page just reached.
        pager_->PriorPage();
        ShowGridData(false, false);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("翻页", "TFrm_YKYJView_ReportFill.btnPagePrevClick", e);
    }
}

void TFrm_YKYJView_ReportFill::btnPageNextClick() {
    try {
        if (!pager_) return;
        pager_->NextPage();
        ShowGridData(false, false);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("翻页", "TFrm_YKYJView_ReportFill.btnPageNextClick", e);
    }
}

void TFrm_YKYJView_ReportFill::edtPageNumChange() { support::CapPageSizeEdit(edtPageNum); }

void TFrm_YKYJView_ReportFill::DoSetNewPageSize() {
    TraceScope trace("TFrm_YKYJView_ReportFill.DoSetNewPageSize");
    // The rows are redrawn only when the helper reports that a new size was applied, and then with
    // a reset, because the old page number no longer fits the new division into pages.
    if (support::ApplyPageSize(pager_.get(), edtPageNum)) ShowGridData(true, false);
}

// ---- life ---------------------------------------------------------------------------------------

// The business hint of the wage records for the host's hint service, as the view shows and hides.
void TFrm_YKYJView_ReportFill::SendBizHint(const std::string& caption, bool showing) {
    try {
        if (caption != "正常工资薪金所得") return;
        // Created at the first hint, so views of other income items, which return above, have no
        // event manager.
        if (!events_) events_ = std::make_unique<viewfw::TMutiEventMgnt>();
        std::string jjlx;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetJJLX(jjlx);
        // The ordered type writes the keys in the order they are set here. Without agent
        // information entType is an empty text, and a failure of dump on text that is not valid
        // UTF-8 ends in the log.
        nlohmann::ordered_json hint = nlohmann::ordered_json::object();
        hint["softVer"] = "2019";
        hint["menuCode"] = "300-08-10-01-01";
        hint["entType"] = jjlx;
        events_->AddEvent(hint.dump(), showing ? "SY_SHOW_BIZ_HINT" : "SY_HIDE_BIZ_HINT");
    } catch (const std::exception& e) {
        // The host's business hint is a courtesy the user never asked for.
        LogError(std::string("[TFrm_YKYJView_ReportFill.SendBizHint]") + e.what());
    }
}

void TFrm_YKYJView_ReportFill::hideEvent(QHideEvent* e) {
    viewfw::Tfrm_CustomedViewer::hideEvent(e);
    // The name is read from the label that FormShow filled, so hiding withdraws the hint for the
    // same caption it was shown for. A hide before the first show sends nothing.
    if (shown_) SendBizHint(lblBBInfo->text().toStdString(), false);
}

void TFrm_YKYJView_ReportFill::FormClose(win::CloseAction& action) {
    viewfw::Tfrm_CustomedViewer::FormClose(action);
    // Set after the base class has run so that its choice does not stand: the closed view is
    // freed, and g_livingFill then turns null.
    action = win::CloseAction::Free;
}

// ---- opener -------------------------------------------------------------------------------------

win::WinHandle ShowReportFillView(const std::string& params) {
    TraceScope trace("ShowReportFillExt");
    win::WinHandle result = -1;
    try {
        auto funcs = GetBaseFuncs();
        std::string sdxm, mainText, funcCode;
        funcs->GetParamByKey(params, "SDXM", sdxm);
        funcs->GetParamByKey(params, "FYKYJMainForm", mainText);
        if (sdxm == "0401") funcs->GetParamByKey(params, "NbFuncCode", funcCode);
        long long mainWindow = 0;
        // Text that is not a number, or is missing, gives 0, and PostRefresh then sends no
        // message.
        if (!tryParseInt(trim(mainText), mainWindow)) mainWindow = 0;

        // At most one fill view lives at a time. The earlier one is destroyed at once, before the
        // new view exists, and QPointer clears itself, so the assignment below starts clean.
        if (g_livingFill) delete g_livingFill.data();
        auto* view = new TFrm_YKYJView_ReportFill(nullptr);
        g_livingFill = view;
        auto manager = FillManagerFor(sdxm, funcCode);
        view->MainWindow = static_cast<win::WinHandle>(mainWindow);
        view->FuncCode = funcCode;
        result = win::HandleOf(view);
        ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary;
        if (manager) {
            std::string code;
            // The manager is asked for its own code because sdxm may hold the alternative one,
            // such as "0500", and the dictionary is then queried with what the manager goes by.
            manager->GetSDXM(code);
            auto dict = viewfw::GetHZSBKTXXCodeDict();
            if (dict && dict->IsSummaryOpened(code)) {
                if (auto category = GetYKYJCategoryManager()) category->GetHZXMManager(summary);
                if (summary) {
                    summary->Init();
                    ComPtr<IColumnInfos> columns;
                    manager->GetColumnInfos(columns);
                    // The summary manager takes over the item's columns, since its records are
                    // listed in the same grid as the ordinary ones.
                    summary->AssignColumnInfos(columns.get());
                }
            }
        }
        view->SetManagers(manager, summary);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowReportFillExt", e);
    }
    return result;
}

}  // namespace qwt::wagetax::views
