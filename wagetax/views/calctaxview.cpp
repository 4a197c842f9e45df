/*
 * Builds and drives the view that calculates one month's tax and lists the calculation rows by
 * income item. Construction lays out the widgets and fetches the managers; the first FormShow
 * fills the item chooser, runs the calculation unless the month is declared, and ends in
 * cbxSDXMChange. Choosing an item sets curSDXM_ and labourKind_, rebuilds the grid columns and
 * loads the rows. Rows travel from allItems_ through the search filter into filterItems_, which
 * the pager cuts into pages for the grid. Recalculation uses the same workflow call as the opening
 * run and then reloads the current item.
 */
#include "wagetax/views/calctaxview.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <array>
#include <exception>
#include <filesystem>

#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/dialogs/recordedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewservices.h"
#include "viewfw/viewroutines.h"
#include "viewfw/schedlist.h"
#include "wagetax/views/calcdetaildlgs.h"
#include "wagetax/views/recalcdlg.h"
#include "wagetax/views/viewopeners.h"
#include "wagetax/views/viewsupport.h"

namespace qwt::wagetax::views {

namespace calctax {

using support::NewButton;
using support::NewFactoryObject;
using support::NewLabel;
using support::NewSearchEdit;

constexpr const char* kCaption = "税款计算";
constexpr const char* kClass = "Tfrm_YKYJCalcTax";
// Page size used when the wage manager offers no page information of its own.
constexpr int kCalcPageSize = 1000;

// A QPointer, so it turns null by itself when the container or anyone else deletes the view, and
// the accessors below never hand out a dangling pointer.
QPointer<Tfrm_YKYJCalcTax> g_livingCalcTax;

// Narrows a specific manager to the common item interface. A null manager gives an empty pointer,
// so callers test one result for both "not there" and "does not support the interface".
template <class M>
ComPtr<IQWT_YKYJ_TaxItemManager> AsItemManager(const ComPtr<M>& m) {
    return m ? m.template as<IQWT_YKYJ_TaxItemManager>() : ComPtr<IQWT_YKYJ_TaxItemManager>();
}

// One template serves all income items: the getter is a template argument, so each instance is a
// plain function with the same signature whatever manager interface it fetches. That is what lets
// the item table store them side by side. A null category gives an empty result.
template <class Intf, void (IQWT_YKYJ_CategoryManager::*Getter)(ComPtr<Intf>&)>
ComPtr<IQWT_YKYJ_TaxItemManager> ManagerOf(IQWT_YKYJ_CategoryManager* category) {
    ComPtr<Intf> manager;
    if (category) (category->*Getter)(manager);
    return AsItemManager(manager);
}
using C = IQWT_YKYJ_CategoryManager;
constexpr auto Wages = &ManagerOf<IQWT_YKYJ_TaxItemManagerGZXJ, &C::GetGZXJManager>;
constexpr auto Bonus = &ManagerOf<IQWT_YKYJ_TaxItemManagerQNJ, &C::GetQNJManager>;
constexpr auto Compensation = &ManagerOf<IQWT_YKYJ_TaxItemManagerNTBC, &C::GetNTBCManager>;
constexpr auto Annuity = &ManagerOf<IQWT_YKYJ_TaxItemManagerNJLQ, &C::GetNJLQManager>;
constexpr auto Termination = &ManagerOf<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC, &C::GetJCLDHTYCXBCManager>;
constexpr auto Deferred = &ManagerOf<IQWT_YKYJ_TaxItemManagerYQFZRSR, &C::GetYQFZRSRManager>;
constexpr auto Housing = &ManagerOf<IQWT_YKYJ_TaxItemManagerDWDJXZGSF, &C::GetDWDJXZGSFManager>;
constexpr auto ContinuousLabour =
    &ManagerOf<IQWT_YKYJ_TaxItemManagerLWBCAccumulate, &C::GetAccumulateLWBCManager>;
constexpr auto Labour = &ManagerOf<IQWT_YKYJ_TaxItemManagerLWBC, &C::GetLWBCManager>;
constexpr auto Author = &ManagerOf<IQWT_YKYJ_TaxItemManagerGCSD, &C::GetGCSDManager>;
constexpr auto Royalty = &ManagerOf<IQWT_YKYJ_TaxItemManagerTXQSYFSD, &C::GetTXQSYFSDManager>;
constexpr auto EarlyRetirement = &ManagerOf<IQWT_YKYJ_TaxItemManagerTQTX, &C::GetTQTXManager>;
constexpr auto Equity = &ManagerOf<IQWT_YKYJ_TaxItemManagerGQJL, &C::GetGQJLManager>;
constexpr auto Pension = &ManagerOf<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ, &C::GetSSDYXSYYLJManager>;

ComPtr<IStringList> NewStringList() {
    ComPtr<IStringList> list;
    // Stays empty when there is no list factory, so the result needs a null check before use.
    if (auto factory = GetListFactory()) factory->NewStringList(list);
    return list;
}

// Whether any income item of comprehensive income is also declared in summary.
bool AnySummaryItem() {
    auto dict = viewfw::GetHZSBKTXXCodeDict();
    if (!dict) return false;
    // One opened code is enough to show the hint, hence the early return. Wages are tested under
    // 0101 here, not under the 0100 that the item table uses for its first entry.
    for (const char* code : {"0101", "0103", "0107", "0108", "0109", "0110", "0111", "0112", "0113", "0114", "0400",
                             "0401", "0402", "0500", "0600"})
        if (dict->IsSummaryOpened(code)) return true;
    return false;
}

// Gives an empty name when the dictionary is not available; callers put the result into captions
// and file names without further checks.
std::string ItemName(const std::string& code) {
    std::string name;
    if (auto dict = viewfw::GetSDXMCodeDict()) dict->GetNameByCode(code, name);
    return name;
}

using viewfw::sched::AmountText;

// A row's totals: persons, income and tax, each value bold between its caption and unit.
void AddTotalLabels(QHBoxLayout* row, QWidget* parent, const char* personsCaption, std::array<const char*, 3> names,
                    QLabel*& persons, QLabel*& income, QLabel*& tax) {
    row->addWidget(NewLabel(parent, personsCaption));
    persons = NewLabel(parent, "0", true, names[0]);
    row->addWidget(persons);
    row->addWidget(NewLabel(parent, " 人"));
    row->addWidget(NewLabel(parent, "本期收入总额："));
    income = NewLabel(parent, "0.00", true, names[1]);
    row->addWidget(income);
    row->addWidget(NewLabel(parent, " 元"));
    row->addWidget(NewLabel(parent, "应补退税额："));
    tax = NewLabel(parent, "0.00", true, names[2]);
    row->addWidget(tax);
}

// Search text is trimmed, so an edit holding nothing but spaces counts as empty and does not
// filter.
std::string Text(const QLineEdit* e) { return trim(e->text().toStdString()); }

// The grid's cells of a calculation row: the payee's identity from the row's payee (or the staff
// register), the item's name, and every other property as the row's own text.
class CalcRowCells : public ComObject<grid::IPropValue> {
public:
    void GetValue(grid::RowObject row, const std::string& field, grid::GridValue& out) override {
        // Set before anything can throw, so a failing cell is left holding an empty string rather
        // than an earlier value.
        out = std::string();
        try {
            auto item = ComPtr<IInterface>(row).as<IYKYJCalcItem>();
            // Thrown to reach the handler below, which logs it and leaves the cell empty.
            if (!item) throw std::invalid_argument("不是计算项目");
            ComPtr<INsrItem> payee;
            item->GetNsrItem(payee);
            // The register is the fallback for rows that carry no payee. The lookup may fail too,
            // so payee can still be null in the branches below.
            if (!payee) {
                std::string nsrid;
                item->GetNSRID(nsrid);
                if (auto register_ = GetTaxNsrManager()) register_->GetNsrItemByNsrid(nsrid, payee);
            }
            std::string text;
            if (field == "SDXM") {
                std::string sdzm, sdxm;
                item->GetSDZM(sdzm);
                item->GetSDXM(sdxm);
                // SDZM takes precedence over SDXM when both are filled. The general wage code 0100
                // gets its name from the wage manager instead of the dictionary, in line with
                // ItemCaption.
                if (!sdzm.empty())
                    text = ItemName(sdzm);
                else if (sdxm != "0100")
                    text = ItemName(sdxm);
                else if (auto wages = Wages(GetYKYJCategoryManager().get()))
                    wages->GetSDXMMC(text);
            } else if (field == "GH") {
                // The job number exists on the payee alone; without one the cell stays empty,
                // while name and certificate fields fall back to the row's own values.
                if (payee) payee->GetGH(text);
            } else if (field == "XM") {
                payee ? payee->GetXM(text) : item->GetXM(text);
            } else if (field == "ZZHM") {
                payee ? payee->GetZZHM(text) : item->GetZZHM(text);
            } else if (field == "ZZLX") {
                std::string code;
                payee ? payee->GetZZLX(code) : item->GetZZLX(code);
                // The certificate type is stored as a code and shown by name; an empty code or a
                // missing dictionary leaves the cell empty.
                if (!code.empty())
                    if (auto dict = viewfw::GetZZLXCodeDict()) dict->GetNameByCode(code, text);
            } else {
                item->GetPropValueByName(field, text);
            }
            // Assigned last, so a getter that throws halfway cannot leave partial text in the
            // cell.
            out = text;
        } catch (const std::exception& e) {
            // Background: a cell painted on demand shows empty; a box per cell would flood the user.
            LogError(std::string("[TTaxCalcItemValueObject.GetValue]") + e.what());
        }
    }
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
};

}  // namespace calctax

using namespace calctax;

// Table behind the chooser, the columns and the managers. Its order is the chooser's order, and
// the chooser stores the index as item data. Wages must stay first, because DoInitPageBtn treats
// index 0 as the wage item. Code 0400 occurs twice, so an entry is identified by code and labour
// kind together. The third value is the code handed to DoSetReCalcMode. Being a function-local
// static, the table outlives the references and pointers taken from it.
const std::vector<CalcTaxItemDef>& CalcTaxItems() {
    static const std::vector<CalcTaxItemDef> items = {
        {"0100", "", "0101", "QWT_YKYJ_CalcTax.dat", "", Wages},
        {"0103", "", "0103", "QWT_YKYJ_CalcTax_QNJ.dat", "", Bonus},
        {"0107", "", "0107", "QWT_YKYJ_CalcTax_NTBC.dat", "", Compensation},
        {"0110", "", "0110", "QWT_YKYJ_CalcTax_NJLQ.dat", "", Annuity},
        {"0108", "", "0108", "QWT_YKYJ_CalcTax_JCLDHTYCXBC.dat", "", Termination},
        {"0112", "", "0112", "QWT_YKYJ_CalcTax_YQFZRSRMXB.dat", "", Deferred},
        {"0113", "", "0113", "QWT_YKYJ_CalcTax_DWDJXZGSF.dat", "", Housing},
        {"0400", "LWBCAccumulate", "0402", "QWT_YKYJ_CalcTax_AccuLabor.dat", "(保险营销员、证券经纪人、其他连续劳务)",
         ContinuousLabour},
        {"0400", "LWBCIndividual", "0401", "QWT_YKYJ_CalcTax_LWBC.dat", "(一般劳务、其他非连续劳务)", Labour},
        {"0500", "", "0500", "QWT_YKYJ_CalcTax_GCSD.dat", "", Author},
        {"0600", "", "0600", "QWT_YKYJ_CalcTax_TXQSD.dat", "", Royalty},
        {"0111", "", "0111", "QWT_YKYJ_CalcTax_TQTX.dat", "", EarlyRetirement},
        {"0109", "", "0109", "QWT_YKYJ_CalcTax_GQJL.dat", "", Equity},
        {"0114", "", "0114", "QWT_YKYJ_CalcTax_SSDYXSYYLJ.dat", "", Pension},
    };
    return items;
}

// Null when no calculation view is open.
Tfrm_YKYJCalcTax* LivingCalcTax() { return g_livingCalcTax.data(); }

// ---- creation and layout ---------------------------------------------------------------------

Tfrm_YKYJCalcTax::Tfrm_YKYJCalcTax(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("frm_YKYJCalcTax"));
    setWindowTitle(QString::fromUtf8(kCaption));
    // The layout has to exist first: FormCreate places the grid in pnlGrid, writes the month label
    // and sizes pnlOperate.
    BuildLayout();
    FormCreate();
}

Tfrm_YKYJCalcTax::~Tfrm_YKYJCalcTax() {
    // The pager is hooked to the filtered list: let go of it before the lists go.
    if (pager_) pager_->Init(nullptr, nullptr, 1);
    // Explicit, so the grid goes before the other members are destroyed, whatever their
    // declaration order, and while its host panel still lives: Qt deletes child widgets later, in
    // the QWidget destructor.
    grid_.reset();
}

void Tfrm_YKYJCalcTax::BuildLayout() {
    setStyleSheet(QStringLiteral("Tfrm_YKYJCalcTax{background:white;}"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 16, 0, 0);
    outer->setSpacing(0);

    pnlOperate = new QWidget(this);
    pnlOperate->setObjectName(QStringLiteral("pnlOperate"));
    auto* operate = new QVBoxLayout(pnlOperate);
    operate->setContentsMargins(12, 0, 12, 0);
    operate->setSpacing(0);

    auto* title = new QHBoxLayout;
    lbl_NY = NewLabel(pnlOperate, "", true, "lbl_NY");
    title->addWidget(lbl_NY);
    title->addWidget(NewLabel(pnlOperate, "税款计算", true));
    title->addStretch();
    AddTotalLabels(title, pnlOperate, "申报总人数：", {"lblRS", "lblSRZE", "lblYBTSE"}, lblRS, lblSRZE, lblYBTSE);
    auto* titleRow = new QWidget(pnlOperate);
    titleRow->setFixedHeight(48);
    titleRow->setLayout(title);
    operate->addWidget(titleRow);

    auto* command = new QHBoxLayout;
    pcntrl_ReCalc = new kit::TPopControl(pnlOperate);
    pcntrl_ReCalc->setObjectName(QStringLiteral("pcntrl_ReCalc"));
    pcntrl_ReCalc->SetText(QStringLiteral("重新计算"));
    pcntrl_ReCalc->SetItemHeight(28);
    // The colour value has red in its low byte: 0x41, 0x85 and 0xF2 are 65, 133 and 242.
    pcntrl_ReCalc->SetBorderColor(0xF28541);  // RGB(65,133,242)
    pcntrl_ReCalc->setFixedSize(100, 30);
    command->addWidget(pcntrl_ReCalc);
    // Stays hidden and outside the layout; pcntrl_ReCalc is what the clerk sees. The button
    // remains the object that UpdateCurrentModule registers for recalculation, and its click leads
    // to btnReCalcClick as well.
    btnReCalc = NewButton(pnlOperate, "重新计算", 100, "btnReCalc");
    btnReCalc->hide();
    lblHZSBHint = NewLabel(pnlOperate, "提示：汇总申报信息无需算税，当前列表暂不显示。", false, "lblHZSBHint");
    command->addStretch();
    command->addWidget(lblHZSBHint);
    command->addStretch();
    command->addWidget(NewLabel(pnlOperate, "算税方式：", true));
    lbl_JJFS = NewLabel(pnlOperate, "", false, "lbl_JJFS");
    lbl_JJFS->setStyleSheet(QStringLiteral("color:#3574DB;"));
    command->addWidget(lbl_JJFS);
    btnExport = NewButton(pnlOperate, "导出", 72, "btnExport");
    command->addWidget(btnExport);
    btnFind = NewButton(pnlOperate, "展开查询条件", 144, "btnFind");
    command->addWidget(btnFind);
    auto* commandRow = new QWidget(pnlOperate);
    commandRow->setFixedHeight(36);
    commandRow->setLayout(command);
    operate->addWidget(commandRow);

    pnlSearchPanel = new QWidget(pnlOperate);
    pnlSearchPanel->setObjectName(QStringLiteral("pnlSearchPanel"));
    pnlSearchPanel->setFixedHeight(110);
    // The id selector keeps the background on the panel itself; a bare rule would be inherited by
    // the labels and edits inside it.
    pnlSearchPanel->setStyleSheet(QStringLiteral("#pnlSearchPanel{background:#FDFAF9;}"));
    auto* search = new QVBoxLayout(pnlSearchPanel);
    auto* fields = new QHBoxLayout;
    fields->addWidget(NewLabel(pnlSearchPanel, "工号："));
    edtEdtGH = NewSearchEdit(pnlSearchPanel, "edtEdtGH", "工号");
    // Job numbers are typed without an input method, so keystrokes reach the edit directly.
    edtEdtGH->setAttribute(Qt::WA_InputMethodEnabled, false);
    fields->addWidget(edtEdtGH);
    fields->addWidget(NewLabel(pnlSearchPanel, "姓名："));
    edtEdtXM = NewSearchEdit(pnlSearchPanel, "edtEdtXM", "姓名");
    fields->addWidget(edtEdtXM);
    fields->addWidget(NewLabel(pnlSearchPanel, "证件号码："));
    edtEdtZZHM = NewSearchEdit(pnlSearchPanel, "edtEdtZZHM", "证件号码");
    fields->addWidget(edtEdtZZHM);
    fields->addStretch();
    search->addLayout(fields);
    auto* strip = new QHBoxLayout;
    strip->addStretch();
    btnSearch = NewButton(pnlSearchPanel, "查询", 72, "btnSearch");
    btnClear = NewButton(pnlSearchPanel, "重置", 72, "btnClear");
    strip->addWidget(btnSearch);
    strip->addWidget(btnClear);
    search->addLayout(strip);
    // Hidden explicitly, so that isVisibleTo answers false in FormCreate and the panel height is
    // left out of pnlOperate.
    pnlSearchPanel->hide();
    operate->addWidget(pnlSearchPanel);
    outer->addWidget(pnlOperate);

    auto* itemRow = new QHBoxLayout;
    itemRow->setContentsMargins(12, 0, 12, 0);
    itemRow->addWidget(NewLabel(this, "所得项目："));
    cbxSDXM = new kit::TQWTComboBox(this);
    cbxSDXM->setObjectName(QStringLiteral("cbxSDXM"));
    cbxSDXM->setFixedWidth(200);
    cbxSDXM->SetDropDownCount(12);
    itemRow->addWidget(cbxSDXM);
    itemRow->addStretch();
    AddTotalLabels(itemRow, this, "纳税总人数：", {"lblSDXMRS", "lblSDXMSRE", "lblSDXMYKJSE"}, lblSDXMRS, lblSDXMSRE,
                   lblSDXMYKJSE);
    itemRow->addWidget(NewLabel(this, " 元"));
    auto* itemBox = new QWidget(this);
    itemBox->setFixedHeight(52);
    itemBox->setLayout(itemRow);
    outer->addWidget(itemBox);

    pnlGrid = new QWidget(this);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    // The stretch factor gives the grid all the height that the other rows leave over.
    outer->addWidget(pnlGrid, 1);

    outer->addWidget(support::NewPagerBar(this, btnPagePre, lblPageRecCount, btnPageNext, lblPageInfo, edtPageNum));

    connect(btnReCalc, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJCalcTax::btnReCalcClick);
    connect(pcntrl_ReCalc, &kit::TPopControl::popSelect, this, &Tfrm_YKYJCalcTax::pcntrl_ReCalcPopSelect);
    connect(btnExport, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJCalcTax::btnExportClick);
    connect(btnFind, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJCalcTax::btnFindClick);
    connect(btnSearch, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJCalcTax::btnSearchClick);
    connect(btnClear, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJCalcTax::btnClearClick);
    connect(btnPagePre, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJCalcTax::btnPagePreClick);
    connect(btnPageNext, &kit::TQWTSpeedButton::clicked, this, &Tfrm_YKYJCalcTax::btnPageNextClick);
    // textEdited fires for typing but not for setText, so the page size written by FormShow does
    // not come back through this handler.
    connect(edtPageNum, &QLineEdit::textEdited, this, &Tfrm_YKYJCalcTax::edtPageNumChange);
    // Enter and leaving the edit both end the entry.
    connect(edtPageNum, &QLineEdit::editingFinished, this, &Tfrm_YKYJCalcTax::edtPageNumExit);
    // Clearing and refilling the combo box also changes its index. The flag keeps those changes
    // from loading data for entries that are still being added.
    connect(cbxSDXM, &QComboBox::currentIndexChanged, this, [this] {
        if (!fillingChooser_) cbxSDXMChange();
    });
}

// Fetches the managers, creates the working lists and sets up the grid. Exceptions are reported
// here and do not leave the constructor, so a failure can leave later members unset.
void Tfrm_YKYJCalcTax::FormCreate() {
    TraceScope trace("Tfrm_YKYJCalcTax.FormCreate");
    try {
        ModuleCode = "frmZHSDGZJS";
        category_ = GetYKYJCategoryManager();
        if (category_) category_->GetDeclareManager(declareManager_);
        if (declareManager_) {
            declareManager_->GetSDYF(sdyf_);
            declareManager_->GetDeclareInfo(declareInfo_);
        }
        // The month text is cut into year and month before formatting: "202405" becomes
        // "2024-05-01" and shows as 2024年05月. A shorter text leaves the label empty.
        if (sdyf_.size() >= 6) {
            std::string month;
            GetBaseFuncs()->FormatDateText(sdyf_.substr(0, 4) + "-" + sdyf_.substr(4, 2) + "-01", "yyyy年MM月",
                                           month);
            lbl_NY->setText(QString::fromStdString(month));
        }
        calcManager_ = GetYKYJTaxCalcManager();
        if (calcManager_) {
            // Three lists, one per stage: everything loaded for the item, the rows that pass the
            // search, and the rows of the page on show. The pager is given the last two in
            // FormShow.
            calcManager_->NewCalcItems(allItems_);
            calcManager_->NewCalcItems(filterItems_);
            calcManager_->NewCalcItems(pageItems_);
        }
        pager_ = NewFactoryObject<IPageInfo>();
        columnInfos_ = NewFactoryObject<IColumnInfos>();

        grid_ = std::make_unique<grid::TVSTGridViewer>(pnlGrid);
        grid::TVstUtils::InitVst(grid_.get(), true, true);
        grid_->SetValueAccessor(makeCom<CalcRowCells>());
        auto funcs = GetBaseFuncs();
        // The service handle is captured by value, because the comparer runs long after this
        // method has returned.
        grid_->Events().OnCompare = [funcs](const grid::GridValue& a, const grid::GridValue& b, int& result,
                                            const std::string& prop) {
            // Columns compare as numbers unless named below, since amounts compared as text would
            // put "1000" before "900". Job numbers and rates have comparers of their own.
            grid::TVstCompareKind kind = grid::TVstCompareKind::Number;
            if (prop == "GH")
                kind = grid::TVstCompareKind::JobNumber;
            else if (prop == "SL")
                kind = grid::TVstCompareKind::Rate;
            else if (prop == "XM" || prop == "ZZLX" || prop == "ZZHM" || prop == "SDXM")
                kind = grid::TVstCompareKind::Text;
            result = grid::TVstUtils::CompareValues(kind, a, b, funcs.get());
        };
        grid_->Events().SetOnDblClick([this](grid::RowObject row, int) { VSTDblClickEvent(row); });
        grid_->Events().OnSortChanged = [this](grid::TVSTColumn* column, bool ascending) {
            VSTSortEvent(column, ascending);
        };
        grid_->Options().SetCheckSupport(true);
        grid_->Options().SetShowSelectAll(true);
        grid_->Options().SetSortable(true);

        // 48 is the title row and 50 the space for the command row. The total is 98 with the
        // search panel closed and 98 + 110 = 208 with it open. isVisibleTo is used because
        // isVisible would be false for any child while the view itself is not shown yet.
        pnlOperate->setFixedHeight((pnlSearchPanel->isVisibleTo(pnlOperate) ? pnlSearchPanel->height() : 0) + 48 +
                                   50);
        hints_ = viewfw::NewFollowHelpHints(this);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开税款计算", "[Tfrm_YKYJCalcTax.FormCreate]", e);
    }
}

// ---- showing ---------------------------------------------------------------------------------

void Tfrm_YKYJCalcTax::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    if (shown_) return;  // the month is calculated once per opening
    // Set before the work starts, so neither a failure below nor a further show event runs the
    // calculation a second time.
    shown_ = true;
    TraceScope trace("Tfrm_YKYJCalcTax.FormShow");
    try {
        lblHZSBHint->setVisible(AnySummaryItem());

        // A declared month is for viewing: recalculation is disabled here, and DoInitFormData and
        // DoSetReCalcMode both test declared_ and skip their work.
        declared_ = IsDeclared(declareInfo_);
        if (declared_) GetUIService()->ShowInfo("当前所得月份已申报，数据仅允许查看，请注意！", 0);
        btnReCalc->hide();
        pcntrl_ReCalc->setEnabled(!declared_);

        std::int32_t pageSize = kCalcPageSize;
        if (auto wages = Wages(category_.get())) {
            ComPtr<IPageInfo> wagePage;
            wages->GetPageInfo(wagePage);
            if (wagePage) pageSize = wagePage->GetPageSize();
        }
        // Shows the size the pager is about to receive, so that the edit and the paging agree from
        // the start.
        edtPageNum->setText(QString::number(pageSize));
        // Binds the pager to the filtered list as its source and the page list as its target. It
        // has to happen before the first load, because ShowGridData reads its rows from the pager.
        // A failure is shown and the opening goes on.
        if (pager_ && pager_->Init(filterItems_.get(), pageItems_.get(), pageSize) == -1) {
            ComPtr<IErrorInfo> error;
            pager_->GetErrorInfo(error);
            std::string text;
            if (error) error->GetErrorMsg(text);
            GetUIService()->ShowInfo(text, 0);
        }

        pcntrl_ReCalc->ClearItems();
        // The second value is the name that pcntrl_ReCalcPopSelect compares, so the two places
        // must change together.
        pcntrl_ReCalc->AddItem({QStringLiteral("选中人员"), QStringLiteral("M_SELECTED"), true, true});
        pcntrl_ReCalc->AddItem({QStringLiteral("全部人员"), QStringLiteral("M_WHOLE"), true, true});

        // Must be settled before DoInitFormData: the workflow call receives the flag, and
        // DoSetReCalcMode uses it to choose between menu and direct click. Both conditions are
        // needed, the amendment and the following month being declared. It is not evaluated for a
        // declared month.
        if (!declared_ && declareInfo_ && declareManager_)
            pastPeriodCorrection_ =
                IsAmendment(declareInfo_) && declareManager_->IsDeclaredNextSDYF(declareInfo_.get()) == 1;

        // The chooser is filled ahead of DoInitFormData, whose last step loads whatever entry is
        // current. The totals are shown now and again after a calculation that changed something.
        DoInitPageBtn();
        ShowTSLHZInfo();
        DoInitFormData();

        auto previous = GetYKYJPreviousTaxManager();
        const bool online = previous && previous->GetTaxBaseSource() == TTaxBaseSource::tbsOnline;
        lbl_JJFS->setText(online ? QStringLiteral("在线算税") : QStringLiteral("离线算税"));
        if (hints_) hints_->AttachToForm(QString(), this);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开税款计算", "[Tfrm_YKYJCalcTax.FormShow]", e);
    }
}

// Wages take their name from their manager. Other items use the dictionary name plus the table's
// suffix, which is what tells the two 0400 entries apart in the chooser.
std::string Tfrm_YKYJCalcTax::ItemCaption(const CalcTaxItemDef& def) const {
    if (std::string(def.code) == "0100") {
        std::string name;
        if (auto wages = def.manager(category_.get())) wages->GetSDXMMC(name);
        return name;
    }
    return ItemName(def.code) + def.suffix;
}

// Offers the items whose manager reports a count above zero. If none does, wages are offered
// alone, so the chooser is not left empty. With counts of 0 for wages and 3 for bonus, for
// example, just bonus appears.
void Tfrm_YKYJCalcTax::DoInitPageBtn() {
    TraceScope trace("Tfrm_YKYJCalcTax.DoInitPageBtn");
    const auto& items = CalcTaxItems();
    std::vector<std::int32_t> counts;
    bool any = false;
    for (const auto& def : items) {
        auto manager = def.manager(category_.get());
        counts.push_back(manager ? manager->GetSBCBSBRC() : 0);
        any = any || counts.back() > 0;
    }
    fillingChooser_ = true;
    cbxSDXM->clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool wage = i == 0;
        // The table index travels as item data because skipped entries make the combo position
        // differ from it.
        if (counts[i] > 0 || (wage && !any))
            cbxSDXM->addItem(QString::fromStdString(ItemCaption(items[i])), static_cast<int>(i));
    }
    // Still under the flag, so selecting the first entry loads nothing yet; DoInitFormData calls
    // cbxSDXMChange itself once the calculation is over.
    cbxSDXM->setCurrentIndex(0);
    fillingChooser_ = false;
}

// The recalculation choice of a past-period correction, asked halfway through the manager's run.
class CalcJcfyQuestion : public ComObject<IYKYJCalcQuestions> {
public:
    explicit CalcJcfyQuestion(QWidget* owner) : owner_(owner) {}
    bool AskUpdateJcfy() override {
        // The starting value, and so the answer if the dialog leaves it untouched.
        bool update = false;
        AskReCalcJcfy(owner_, update);  // closing with "取消" does not stop the calculation
        return update;
    }

private:
    QWidget* owner_;  // the calculation view, alive for the run
};

// Shared by the opening run (mode 0) and recalculation (mode 1). A null nsrids means no
// restriction to particular persons. The return value tells the caller whether to refresh its
// figures, and it comes from bit 2 of done, not from the result code, so a run can report an error
// and still ask for a refresh. Callers make sure calcManager_ is set.
bool Tfrm_YKYJCalcTax::RunCalculation(std::int32_t mode, IStringList* nsrids, const std::string& params) {
    ComPtr<IProgressView> progress;
    GetUIService()->GetProgressView(progress);
    auto questions = makeCom<CalcJcfyQuestion>(this);
    std::string notice;
    std::int32_t done = 0;
    const std::int32_t result = calcManager_->RunCalcWorkflow(mode, nsrids, curSDXM_, params, pastPeriodCorrection_,
                                                              questions.get(), progress.get(), notice, done);
    // Finished before any message, so the progress display does not stand beside the boxes that
    // follow.
    if (progress) progress->Finish();
    if (!notice.empty()) GetUIService()->ShowInfo(notice, 0);
    // Needs the opening run, bit 1 of done and a view opened by hand; recalculation ends with a
    // message of its own in DoReCalcTax.
    if (mode == 0 && (done & 1) && ManualOpen)
        GetUIService()->ShowInfo("自动在线算税成功，确认后即可进行申报表报送。", 0);
    if (result != 0) {
        ComPtr<IErrorInfo> error;
        calcManager_->GetErrorInfo(error);
        ShowManagerError(error.get());
    }
    return (done & 2) != 0;
}

// Runs the opening calculation and then loads the current item. The load stands outside the try
// block, so rows appear for a declared month and after a failed calculation too.
void Tfrm_YKYJCalcTax::DoInitFormData() {
    TraceScope trace("Tfrm_YKYJCalcTax.DoInitFormData");
    try {
        if (!declared_ && calcManager_ && RunCalculation(0, nullptr, {})) {
            // Tells the parent window that figures have changed, then updates this view's own
            // totals.
            PostRefresh();
            ShowTSLHZInfo();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("税款计算", "[Tfrm_YKYJCalcTax.DoInitFormData]", e);
    }
    cbxSDXMChange();
}

// ---- the chosen item -------------------------------------------------------------------------

const CalcTaxItemDef* Tfrm_YKYJCalcTax::CurrentDef() const {
    // Code and labour kind are both compared, since 0400 alone would match the continuous entry
    // first. Gives null before an item has been selected.
    for (const auto& def : CalcTaxItems())
        if (curSDXM_ == def.code && labourKind_ == def.labourKind) return &def;
    return nullptr;
}

void Tfrm_YKYJCalcTax::cbxSDXMChange() {
    try {
        const QVariant data = cbxSDXM->currentData();
        // An empty chooser has no current data, and there is nothing to select then.
        if (!data.isValid()) return;
        const auto& items = CalcTaxItems();
        const int index = data.toInt();
        if (index < 0 || index >= static_cast<int>(items.size())) return;
        SelectItem(items[static_cast<std::size_t>(index)]);
        // Takes recalcCode rather than code: wages are 0100 in the table but 0101 here, and the
        // two 0400 entries become 0402 and 0401.
        DoSetReCalcMode(items[static_cast<std::size_t>(index)].recalcCode);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("切换所得项目", "[Tfrm_YKYJCalcTax.cbxSDXMChange]", e);
    }
}

// The order matters. The two fields identify the item for everything after them, the column
// definitions are read before the grid columns are built from them, and the rows come last so they
// meet the matching columns.
void Tfrm_YKYJCalcTax::SelectItem(const CalcTaxItemDef& def) {
    curSDXM_ = def.code;
    labourKind_ = def.labourKind;
    DoInitColumns(def);
    DoInitVSTColumns();
    LoadData(LabourParams());
}

// Tells the manager which half of 0400 to load, because both halves share curSDXM_. Individual
// labour gives "LWBC=INDIVIDUAL;", and items without a labour kind give an empty text.
std::string Tfrm_YKYJCalcTax::LabourParams() const {
    if (labourKind_ == "LWBCIndividual") return Format("%s=%s;", "LWBC", "INDIVIDUAL");
    if (labourKind_ == "LWBCAccumulate") return Format("%s=%s;", "LWBC", "ACCUMULATE");
    return {};
}

// Reads the item's column file into columnInfos_. On a missing or unreadable file the list stays
// empty, so DoInitVSTColumns adds no data columns instead of showing those of the previous item.
void Tfrm_YKYJCalcTax::DoInitColumns(const CalcTaxItemDef& def) {
    if (!columnInfos_) return;
    columnInfos_->Clear();
    std::string folder;
    if (auto sub = GetGlobalSubAppInfo()) sub->GetColumnInfoPath(folder);
    // Plain concatenation: the folder has to end with its separator.
    const std::string path = folder + def.columnFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        GetUIService()->ShowInfo("列信息配置不存在，请检查系统环境是否完整。", 0);
        return;
    }
    if (!columnInfos_->Init(path)) {
        columnInfos_->Clear();
        GetUIService()->ShowInfo("列信息配置初始化出错。", 0);
    }
}

void Tfrm_YKYJCalcTax::DoInitVSTColumns() {
    auto& columns = grid_->Columns();
    // Old columns go before columnSet_ is released, as their Data fields are raw pointers to its
    // entries.
    support::ResetToCheckColumn(columns);
    columnSet_ = nullptr;
    if (auto setManager = viewfw::GetColumnSetManager(); setManager && columnInfos_) {
        // Applies the user's saved settings to the column definitions first, so the loop below
        // already sees the resulting visibility.
        setManager->ApplyColumnSet(kCaption, columnInfos_.get());
        setManager->GetCurrentItems(columnSet_);
    }
    sortOrder_ = 0;
    sortProp_.clear();
    // The sort codes are 0 for none, 1 for ascending and 2 for descending, as ShowGridData and
    // VSTSortEvent use them.
    if (columnSet_) columnSet_->GetSort(sortOrder_, sortProp_);
    const int count = columnInfos_ ? columnInfos_->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        ComPtr<IColumnInfo> info;
        columnInfos_->GetColumn(i, info);
        std::string caption;
        if (info) info->GetCaption(caption);
        // Columns that are switched off or have no caption get no grid column.
        if (!info || !info->GetVisible() || caption.empty()) continue;
        grid::TVSTColumn* column = columns.Add();
        // Runs first because it fills PropName, which the footer and the entry lookup both read.
        DoCreateColumn(info.get(), column);
        DoSetFooterColumn(info.get(), column);
        ComPtr<IColumnSetItem> entry;
        if (columnSet_) columnSet_->FindItem(column->PropName, entry);
        column->Data = entry.get();  // kept alive by columnSet_
    }
    grid_->BuildGrid();
}

void Tfrm_YKYJCalcTax::DoCreateColumn(IColumnInfo* info, grid::TVSTColumn* column) {
    support::SetColumnFromInfo(column, info, true);
    column->Configured = true;
}

void Tfrm_YKYJCalcTax::DoSetFooterColumn(IColumnInfo* info, grid::TVSTColumn* column) {
    const std::string& prop = column->PropName;
    // These two columns show a dash in the footer, as adding up their values over several persons
    // would say nothing.
    if (prop == "SSKCS" || prop == "SL") {
        auto& footer = column->Footer();
        footer.SummaryType = grid::stCount;
        footer.DisplayFormat = "--";
        footer.Alignment = 1;
        return;
    }
    std::string tag;
    info->GetTag(tag);
    const std::int32_t type = info->GetColumnType();
    // The footer flag needs a column type of 2 or 3 and a tag that is empty or "1". A type 2
    // column tagged "0" is left out, and so is BQQTKC.JCFY whatever its tag.
    support::SetColumnFooter(column, (type == 2 || type == 3) && prop != "BQQTKC.JCFY" && (tag.empty() || tag == "1"));
}

// ---- loading and showing rows ----------------------------------------------------------------

void Tfrm_YKYJCalcTax::ReloadCurrent() { LoadData(LabourParams()); }

// Refills allItems_ for the current item, then updates the item totals and filters. If the manager
// reports an error, the totals and the grid keep what they showed before.
void Tfrm_YKYJCalcTax::LoadData(const std::string& params) {
    TraceScope trace("Tfrm_YKYJCalcTax.LoadData");
    ComPtr<IProgressView> progress;
    try {
        GetUIService()->GetProgressView(progress);
        if (progress) {
            progress->Start("正在加载数据。。。", 100, "进度");
            progress->SetPosition(0);
        }
        ComPtr<IYKYJCalcItems> unused;
        if (calcManager_ && calcManager_->LoadData(curSDXM_, allItems_, params, nullptr, unused) != 0) {
            ComPtr<IErrorInfo> error;
            calcManager_->GetErrorInfo(error);
            ShowManagerError(error.get());
        } else {
            if (progress) progress->SetPosition(90);
            ShowSDXMInfo();
            DoFilter();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "[Tfrm_YKYJCalcTax.LoadData]", e);
    }
    // After the catch block, so the progress display closes on success, on a manager error and on
    // an exception alike.
    if (progress) progress->Finish();
}

// Empty when no item is selected or the category has no such manager.
ComPtr<IQWT_YKYJ_TaxItemManager> Tfrm_YKYJCalcTax::CurrentTaxItemManager() const {
    const CalcTaxItemDef* def = CurrentDef();
    return def ? def->manager(category_.get()) : ComPtr<IQWT_YKYJ_TaxItemManager>();
}

void Tfrm_YKYJCalcTax::ShowSDXMInfo() {
    // Starting from zero means an item without a manager overwrites the totals of the item shown
    // before.
    std::int32_t persons = 0;
    Currency income, tax;
    if (auto manager = CurrentTaxItemManager()) {
        persons = manager->GetSBCBSBRS();
        // The equity manager is recognised by its interface, and its income comes from a different
        // getter than that of the other items. ShowTSLHZInfo makes the same distinction, and the
        // two must stay in step.
        auto equity = manager.as<IQWT_YKYJ_TaxItemManagerGQJL>();
        income = equity ? equity->GetBQSRE() : manager->GetSBCBSRE();
        tax = manager->GetTotalYBTSE();
    }
    lblSDXMRS->setText(QString::number(persons));
    lblSDXMSRE->setText(QString::fromStdString(AmountText(income)));
    lblSDXMYKJSE->setText(QString::fromStdString(AmountText(tax)));
}

// Income is added up over the item managers, while persons and tax come from the declaration.
// Adding persons per item would count somebody with two items twice.
void Tfrm_YKYJCalcTax::ShowTSLHZInfo() {
    Currency income;
    for (const auto& def : CalcTaxItems()) {
        auto manager = def.manager(category_.get());
        if (!manager) continue;
        auto equity = manager.as<IQWT_YKYJ_TaxItemManagerGQJL>();
        income += equity ? equity->GetBQSRE() : manager->GetSBCBSRE();
    }
    lblRS->setText(QString::number(declareInfo_ ? declareInfo_->GetSBRS() : 0));
    lblSRZE->setText(QString::fromStdString(AmountText(income)));
    lblYBTSE->setText(QString::fromStdString(AmountText(declareInfo_ ? declareInfo_->GetYBTSE() : Currency())));
}

// Copies the rows that match all three search texts into filterItems_ and shows them from the
// first page. Matching is by substring and case-sensitive: "12" finds job number "0123". An empty
// search text matches everything.
void Tfrm_YKYJCalcTax::DoFilter() {
    if (!filterItems_ || !allItems_) return;
    filterItems_->Clear();
    const std::string gh = Text(edtEdtGH), xm = Text(edtEdtXM), zzhm = Text(edtEdtZZHM);
    auto holds = [](const std::string& value, const std::string& part) {
        return part.empty() || value.find(part) != std::string::npos;
    };
    const int count = allItems_->GetCount();
    for (int i = 0; i < count; ++i) {
        ComPtr<IYKYJCalcItem> item;
        allItems_->GetItem(i, item);
        if (!item) continue;
        ComPtr<INsrItem> payee;
        item->GetNsrItem(payee);
        std::string itemGH, itemXM, itemZZHM;
        // A row without a payee has an empty job number, so it drops out as soon as a job number
        // is searched for.
        if (payee) payee->GetGH(itemGH);
        item->GetXM(itemXM);
        item->GetZZHM(itemZZHM);
        if (holds(itemGH, gh) && holds(itemXM, xm) && holds(itemZZHM, zzhm)) filterItems_->Add(item.get());
    }
    ShowGridData(true, false);
}

// Brings the pager and its five controls into line; with resetPage the paging starts over, as
// needed when the list behind it has changed.
void Tfrm_YKYJCalcTax::RefrashPageInfo(bool resetPage) {
    support::ShowPagerState(pager_.get(), {btnPagePre, lblPageInfo, btnPageNext, lblPageRecCount, edtPageNum},
                            resetPage);
}

// Refills the grid from the pager's current page. resetPage goes with new or newly filtered rows;
// sort applies the order held in sortProp_ and sortOrder_.
void Tfrm_YKYJCalcTax::ShowGridData(bool resetPage, bool sort) {
    if (!pager_) return;
    grid_->BeginUpdate();
    try {
        RefrashPageInfo(resetPage);
        grid_->DataList().clear();
        // Without sort the rows keep the order of the list, even when a sort column is remembered.
        const std::int32_t order = sort ? sortOrder_ : 0;
        const std::string& field = sortProp_;
        if (order != 0 && !field.empty()) {
            const bool ascending = order == 1;
            // On the first page the whole filtered list is sorted, so its top rows may come from
            // any page. On later pages just the rows of that page are sorted, and the clerk stays
            // where they are.
            if (pager_->GetCurrentPage() <= 1) {
                if (auto sorter = filterItems_.as<ISortIntf>()) sorter->Sort(field, ascending);
                // The pager rebuilds its page from the sorted list.
                const std::int32_t size = pager_->GetPageSize();
                pager_->Init(filterItems_.get(), pageItems_.get(), size);
            } else {
                ComPtr<IItems> page;
                pager_->GetPageItems(page);
                if (auto sorter = page.as<ISortIntf>()) sorter->Sort(field, ascending);
            }
        }
        ComPtr<IItems> page;
        pager_->GetPageItems(page);
        const int count = page ? page->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            ComPtr<IInterface> row;
            page->GetItem(i, row);
            if (auto item = row.as<IYKYJCalcItem>()) grid_->DataList().push_back(item.get());
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("显示数据", "[Tfrm_YKYJCalcTax.ShowGridData]", e);
    }
    // Outside the try block, so that BeginUpdate gets its counterpart after an exception too; the
    // grid would otherwise stay in its update state.
    grid_->EndUpdate();
    grid_->RefreshData();
}

// Remembers the chosen column, saves it in the user's column set where possible and shows the rows
// again without leaving the page.
void Tfrm_YKYJCalcTax::VSTSortEvent(grid::TVSTColumn* column, bool ascending) {
    try {
        if (!column) return;
        sortProp_ = column->PropName;
        sortOrder_ = ascending ? 1 : 2;
        // The user's column set keeps the sort for the next showing when there is one.
        auto* entry = static_cast<IColumnSetItem*>(column->Data);
        // Without a column set entry the order cannot be saved, which is logged; the rows are
        // still sorted.
        if (!entry || !columnSet_) {
            LogError("AVSTColumn.Data 没有赋值列信息");
        } else {
            // Cleared first, so that the set holds one sort column and not the previous one as
            // well.
            columnSet_->ClearSortOrder();
            entry->SetSortOrder(sortOrder_);
            if (auto setManager = viewfw::GetColumnSetManager())
                setManager->SaveColumnSetItems(kCaption, columnSet_.get());
        }
        ShowGridData(false, true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("排序", "[Tfrm_YKYJCalcTax.VSTSortEvent]", e);
    }
}

void Tfrm_YKYJCalcTax::VSTDblClickEvent(grid::RowObject row) {
    // Rows that are null or not calculation items end in the handler below, so the double-click
    // gives a message instead of silently doing nothing. The labour kind goes along because 0400
    // does not say which kind is meant.
    try {
        ComPtr<IYKYJCalcItem> item;
        if (row) item = ComPtr<IInterface>(row).as<IYKYJCalcItem>();
        if (!item) throw std::runtime_error("表格数据的关联对象为NIL！");
        OpenCalcItemDetail(item.get(), curSDXM_, labourKind_);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查看明细", "[Tfrm_YKYJCalcTax.VSTDblClickEvent]", e);
    }
}

// ---- recalculation ---------------------------------------------------------------------------

std::string Tfrm_YKYJCalcTax::BuildJcfyParam(bool update) const {
    // Packs the yes/no choice as the JCFY parameter that the calculation workflow receives.
    std::string params, flag;
    auto funcs = GetBaseFuncs();
    funcs->BoolToText(update, flag);
    funcs->SetParamByKey(params, "JCFY", flag);
    return params;
}

// Decides what a click on the recalculation control does. With a handler on customClick it
// recalculates at once; without one it drops the menu of selected or all persons. The menu is for
// past-period corrections of wages (0101) and continuous labour (0402).
void Tfrm_YKYJCalcTax::DoSetReCalcMode(const std::string& code) {
    if (declared_) return;
    // Removed first, because the method runs on each change of item and repeated connects would
    // start one recalculation per connection.
    disconnect(pcntrl_ReCalc, &kit::TPopControl::customClick, this, nullptr);
    const bool choice = pastPeriodCorrection_ && (code == "0101" || sameText(code, "0402"));
    if (!choice) connect(pcntrl_ReCalc, &kit::TPopControl::customClick, this, &Tfrm_YKYJCalcTax::btnReCalcClick);
    pcntrl_ReCalc->update();  // its arrow shows only while a click drops its menu
}

void Tfrm_YKYJCalcTax::btnReCalcClick() {
    try {
        // Recalculates everyone without asking. JCFY is true in an ordinary month and false in a
        // past-period correction, where items without the menu still arrive here.
        DoReCalcTax(nullptr, BuildJcfyParam(!pastPeriodCorrection_));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("重新计算", "[Tfrm_YKYJCalcTax.btnReCalcClick]", e);
    }
}

void Tfrm_YKYJCalcTax::pcntrl_ReCalcPopSelect(const kit::TPopRec& entry) {
    try {
        if (entry.Name == QStringLiteral("M_SELECTED"))
            DoReCalcPersons(true);
        else if (entry.Name == QStringLiteral("M_WHOLE"))
            DoReCalcPersons(false);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("重新计算", "[Tfrm_YKYJCalcTax.pcntrl_ReCalcPopSelect]", e);
    }
}

// Checks the selection before asking the question, so the clerk does not answer a dialog for
// nothing. Declining the dialog stops the recalculation, unlike in CalcJcfyQuestion.
void Tfrm_YKYJCalcTax::DoReCalcPersons(bool selectedOnly) {
    const auto& checked = grid_->GetCheckedList();
    if (selectedOnly && checked.empty()) {
        GetUIService()->ShowInfo("请选中待计税人员。", 0);
        return;
    }
    bool update = false;
    if (!AskReCalcJcfy(this, update)) return;
    // Left null for all persons, which is how the workflow call is told not to restrict the run.
    ComPtr<IStringList> nsrids;
    if (selectedOnly) {
        nsrids = NewStringList();
        for (grid::RowObject row : checked) {
            auto item = ComPtr<IInterface>(row).as<IYKYJCalcItem>();
            if (!item || !nsrids) continue;
            std::string id;
            item->GetNSRID(id);
            nsrids->Add(id);
        }
    }
    DoReCalcTax(nsrids.get(), BuildJcfyParam(update));
}

void Tfrm_YKYJCalcTax::DoReCalcTax(IStringList* nsrids, const std::string& params) {
    TraceScope trace("Tfrm_YKYJCalcTax.DoReCalcTax");
    if (!calcManager_) return;
    // The refresh depends on the workflow's answer. Rows are reloaded first because the
    // recalculated values are in the manager, not in the lists held here.
    if (RunCalculation(1, nsrids, params)) {
        ReloadCurrent();
        PostRefresh();
        ShowTSLHZInfo();
        // A quick recalculation shows no progress box: the clerk is told that it ran.
        GetUIService()->ShowInfo("重新计算完成。", 0);
    }
}

void Tfrm_YKYJCalcTax::PostRefresh() {
    // Posted, not sent, so this method does not wait for the parent to react. ParentWindow stays 0
    // when the view has no container or the container has no parent.
    if (ParentWindow != 0) win::PostWinMessage(ParentWindow, win::msg::Msg35225, 0, 0);
}

void Tfrm_YKYJCalcTax::ShowManagerError(IErrorInfo* error) {
    viewfw::ShowResultMessage(kCaption, error, "关闭");
}

// ---- export ----------------------------------------------------------------------------------

void Tfrm_YKYJCalcTax::btnExportClick() {
    // Exports the filtered rows of all pages, regardless of the page on show or the checked rows.
    TraceScope trace("Tfrm_YKYJCalcTax.btnExportClick");
    auto tracker = viewfw::GetModuleTracker();
    try {
        std::string file = sdyf_ + "_税款计算_" + ItemName(curSDXM_);
        bool chosen = false;
        {
            // The scope ends with the dialog, so the tracker is told about the modal loop for just
            // that long.
            viewfw::ModalLoopNotifier modal(tracker);
            chosen = GetUIService()->SaveFileDialog(file, "导出收入信息", "xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx");
        }
        if (tracker) tracker->SetBusyState(4);
        if (chosen) {
            file = ExportFileName(file);
            // If the target file does not pass this check, nothing is exported here.
            if (GetBaseFuncs()->CheckOutputFile(file)) {
                std::string code = curSDXM_;
                // The export works with the specific code: 0400 covers two kinds, so the current
                // manager is asked for its own, and wages change from 0100 to 0101.
                if (curSDXM_ == "0400") {
                    if (auto manager = CurrentTaxItemManager()) manager->GetSDXM(code);
                } else if (curSDXM_ == "0100") {
                    code = "0101";
                }
                std::string params;
                GetBaseFuncs()->SetParamByKey(params, "SDXM", code);
                ComPtr<IProgressView> progress;
                GetUIService()->GetProgressView(progress);
                const bool ok = calcManager_ && calcManager_->ExportItems(filterItems_.get(), file, progress.get(), params);
                if (progress) progress->Finish();
                if (ok) {
                    GetUIService()->ShowInfo("导出成功!", 0);
                } else if (calcManager_) {
                    ComPtr<IErrorInfo> error;
                    calcManager_->GetErrorInfo(error);
                    viewfw::ShowResultMessage("导出结果", error.get(), "关闭");
                }
            }
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "[Tfrm_YKYJCalcTax.btnExportClick]", e);
    }
    // Stands after the catch block, so it is reached when the dialog is cancelled, when the export
    // fails and when it succeeds.
    if (tracker) tracker->SetBusyState(5);
}


// ---- search panel and pager ------------------------------------------------------------------

void Tfrm_YKYJCalcTax::btnFindClick() {
    // Same height rule as in FormCreate: 98 closed, 208 open. The panel's own fixed height is
    // added, so the grid below gives up or regains exactly that space.
    const bool open = !pnlSearchPanel->isVisibleTo(pnlOperate);
    pnlSearchPanel->setVisible(open);
    pnlOperate->setFixedHeight((open ? pnlSearchPanel->height() : 0) + 48 + 50);
    btnFind->SetDown(open);
    btnFind->SetCaption(open ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

// Loads from the manager again instead of just filtering, so a search also picks up changed rows.
// The edits are read in DoFilter at the end of the load.
void Tfrm_YKYJCalcTax::btnSearchClick() { ReloadCurrent(); }

void Tfrm_YKYJCalcTax::btnClearClick() {
    // Empties the edits and leaves the rows alone; they change with the next search.
    edtEdtGH->clear();
    edtEdtXM->clear();
    edtEdtZZHM->clear();
}

void Tfrm_YKYJCalcTax::btnPagePreClick() {
    if (!pager_) return;
    pager_->PriorPage();
    // Neither resets the page, which would undo the step just made, nor sorts.
    ShowGridData(false, false);
}

void Tfrm_YKYJCalcTax::btnPageNextClick() {
    if (!pager_) return;
    pager_->NextPage();
    ShowGridData(false, false);
}

void Tfrm_YKYJCalcTax::edtPageNumChange() { support::CapPageSizeEdit(edtPageNum); }

void Tfrm_YKYJCalcTax::edtPageNumExit() {
    try {
        DoSetNewPageSize();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("设置每页显示条数", "[Tfrm_YKYJCalcTax.edtPageNumExit]", e);
    }
}

void Tfrm_YKYJCalcTax::DoSetNewPageSize() {
    // The page number is reset with a new size, since the old page would cover different rows.
    // Nothing is redrawn when ApplyPageSize answers false.
    if (support::ApplyPageSize(pager_.get(), edtPageNum)) ShowGridData(true, false);
}

bool Tfrm_YKYJCalcTax::eventFilter(QObject* watched, QEvent* e) {
    // Keeps the view filling its container, on which ShowCalcTaxInfo installs this filter. The
    // event still goes to the base class and is not swallowed here.
    if (watched == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->contentsRect());
    return viewfw::Tfrm_CustomedViewer::eventFilter(watched, e);
}

// ---- the host's module tracker ---------------------------------------------------------------

bool Tfrm_YKYJCalcTax::UpdateCurrentModule() {
    // When the base class has already dealt with the module, nothing is registered a second time.
    if (viewfw::Tfrm_CustomedViewer::UpdateCurrentModule()) return true;
    auto t = tracker();
    if (!t) return false;
    t->WriteTrace("Tfrm_YKYJCalcTax.UpdateCurrentModule in");
    ComPtr<IModuleRecord> record;
    t->GetCurrentViewModule(record);
    if (record) record->SetCaption("综合所得工资计算");
    NotifyParentView("Tfrm_YKYJView_Main");
    // The record is tested again because the parent view is notified even without one, while the
    // buttons have nowhere to go.
    if (record) {
        ComPtr<IFunctionButton> button;
        record->AddFunctionButton("CXJX", btnReCalc, 0, "重新计算", btnReCalc->x(), btnReCalc->y(),
                                  btnReCalc->width(), btnReCalc->height(), button);
        record->AddFunctionButton("SJDC", btnExport, 0, "导出", btnExport->x(), btnExport->y(), btnExport->width(),
                                  btnExport->height(), button);
    }
    if (!t->RefreshCurrentModule(false)) t->WriteTrace("Tfrm_YKYJCalcTax.UpdateCurrentModule 失败");
    t->WriteTrace("Tfrm_YKYJCalcTax.UpdateCurrentModule out");
    return false;
}

// ---- opener ----------------------------------------------------------------------------------

win::WinHandle ShowCalcTaxInfo(std::int32_t, QWidget* container, const std::string& params) {
    TraceScope trace("ShowCalcTaxInfo");
    try {
        // One view at a time: the old one is deleted before the new one is built, which also
        // clears the QPointer.
        if (g_livingCalcTax) delete g_livingCalcTax.data();
        auto* view = new Tfrm_YKYJCalcTax(container);
        g_livingCalcTax = view;
        if (container) {
            // Client alignment: the view fills the container and follows its size.
            view->setGeometry(container->contentsRect());
            container->installEventFilter(view);
            // The refresh message goes to the container's parent, the window around it, not to the
            // container.
            if (QWidget* parent = container->parentWidget()) view->ParentWindow = win::HandleOf(parent);
        }
        std::string manual;
        GetBaseFuncs()->GetParamByKey(params, "Manual", manual);
        // This and ParentWindow have to be set before the first FormShow, because the calculation
        // started there reads both.
        view->ManualOpen = manual == "1";
        view->show();
        view->raise();
        return win::HandleOf(view);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打开税款计算", "[ShowCalcTaxInfo]", e);
    }
    // Returned when opening failed; the error has been reported by then.
    return -1;
}

// The same view as LivingCalcTax, handed out as its base type for callers that need no more than
// that.
viewfw::Tfrm_ViewBase* LivingCalcTaxView() { return g_livingCalcTax.data(); }

}  // namespace qwt::wagetax::views
