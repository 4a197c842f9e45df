/*
 * Runs the pages on which business-income tax is paid: a common list view with search fields and a
 * checkable grid, and one derived view for each of agreement, bank voucher, UnionPay and QR code
 * payment. Showing a view starts a short timer; its load fills items_ through the manager, lets
 * the derived view fetch arrears and drop items, and then rebuilds the grid from what is left. The
 * buttons copy ticked rows into a separate list, filter it, hand it to the manager and then reload
 * or redraw. Grid rows are the items of items_ themselves, so a change to an item shows at the
 * next redraw.
 */
#include "pay/views/biz/paylistviews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "pay/core/rules/bizrules.h"
#include "pay/views/biz/bizservices.h"
#include "pay/views/biz/qrpreview.h"
#include "pay/views/widgets/paydialogs.h"
#include "pay/views/widgets/paytexts.h"
#include "pay/views/widgets/weblinks.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/failurereport.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/grid/gridedit.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::pay::biz {

namespace list_impl {

// Reads one text property through a pointer to its getter, so that callers can use the value
// inside an expression. A null item gives an empty text.
std::string text(ISCJYTaxPayItem* item, void (ISCJYTaxPayItem::*get)(std::string&)) {
    std::string t;
    if (item) (item->*get)(t);
    return t;
}

std::string userValue(const std::string& section, const std::string& key, const std::string& def) {
    std::string v;
    if (auto config = GetGlobalUserConfig()) config->ReadString(section, key, def, v);
    return v;
}

void writeUserValue(const std::string& section, const std::string& key, const std::string& value) {
    if (auto config = GetGlobalUserConfig()) config->WriteString(section, key, value);
}

// Gives 0 when there is no current agent. The number goes into the key under which the agreement
// download is remembered.
std::int32_t agentId() {
    auto agent = GetGlobalKjywrInfo();
    return agent ? agent->GetKJYWRID() : 0;
}

// Also the key under which the UnionPay hint is silenced, so "do not show again" lapses by itself
// once the withholding month changes.
std::string withholdingMonth() {
    std::string kjyf;
    if (auto info = GetGlobalSystemBusinessInfo()) info->GetKJYF(kjyf);
    return kjyf;
}

// Missing business information counts as online, so the offline-only feedback step of the
// agreement payment is then skipped.
bool serverOnline() {
    auto info = GetGlobalSystemBusinessInfo();
    return !info || info->IsServerOnline();
}

// The columns all four views begin with. The second value is the name CellText compares; the first
// column has none and therefore stays blank, and the constructor fixes that column in place, so it
// must remain first.
const std::vector<ListColumn> kCommonHead = {{"", "", 30},
                                             {"姓名", "XM", 90},
                                             {"证件类型", "ZZLX", 100},
                                             {"证件号码", "ZZHM", 180},
                                             {"税款所属期起", "SKSSQQ", 85},
                                             {"税款所属期止", "SKSSQZ", 85},
                                             {"报表类型", "BBLB", 85},
                                             {"申报类型", "SBLX", 85}};

std::vector<ListColumn> columns(std::vector<ListColumn> tail) {
    std::vector<ListColumn> all = kCommonHead;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

}  // namespace list_impl

using namespace list_impl;

TScjyPayListView::TScjyPayListView(const char* className, std::int32_t channel,
                                   std::vector<std::pair<const char*, std::int32_t>> states,
                                   std::vector<ListColumn> columns, QWidget* parent)
    : viewfw::Tfrm_CustomedViewer(parent), channel_(channel), className_(className), states_(std::move(states)),
      columns_(std::move(columns)) {
    setObjectName(QString::fromLatin1(className));
    setWindowTitle(QStringLiteral("税款缴纳"));
    ModuleCode = className;
    // Taken before any widget is made: without the payment service this throws, the view is not
    // built, and the code below may use manager_ without a test.
    manager_ = RequireScjyTaxPayManager();

    pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    edtEdtXM = kit::NewPlainEdit(pnlSearch, "edtEdtXM", 40, QStringLiteral("姓名"));
    edtEdtZZHM = kit::NewPlainEdit(pnlSearch, "edtEdtZZHM", 40, QStringLiteral("证件号码"));
    cbbBBLB = new QComboBox(pnlSearch);
    cbbBBLB->setObjectName(QStringLiteral("cbbBBLB"));
    cbbJKZT = new QComboBox(pnlSearch);
    cbbJKZT->setObjectName(QStringLiteral("cbbJKZT"));
    btnQuery = viewfw::NamedButton(pnlSearch, "btnQuery", "查询");
    btnClear = viewfw::NamedButton(pnlSearch, "btnClear", "重置");
    auto* search = new QHBoxLayout(pnlSearch);
    for (auto [label, field] : {std::pair<const char*, QWidget*>{"姓名", edtEdtXM},
                                {"证件号码", edtEdtZZHM},
                                {"报表类型", cbbBBLB},
                                {"缴款状态", cbbJKZT}}) {
        search->addWidget(new QLabel(QString::fromUtf8(label), pnlSearch));
        search->addWidget(field);
    }
    search->addWidget(btnQuery);
    search->addWidget(btnClear);
    search->addStretch();
    // Starts hidden, in step with the "展开查询条件" caption given to btnSearch just below;
    // btnSearchClick changes the two together.
    pnlSearch->hide();

    btnSearch = viewfw::NamedButton(this, "btnSearch", "展开查询条件");
    auto* pnlVST = new QWidget(this);
    auto* bar = new QHBoxLayout();
    actions_ = new QHBoxLayout();
    bar->addLayout(actions_);
    bar->addStretch();
    bar->addWidget(btnSearch);
    // AddTips later looks for this vertical layout as the widget's own layout and appends its
    // panel below the grid.
    auto* page = new QVBoxLayout(this);
    page->addLayout(bar);
    page->addWidget(pnlSearch);
    page->addWidget(pnlVST, 1);

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlVST);
    grid::TVstUtils::InitVst(grid_.get(), true, false);
    // With sorting off, the rows keep the order in which ShowVSTGrid took them from items_.
    grid_->Options().SetSortable(false);
    // Cells are not stored: the grid asks for each text when it needs it, and CellText reads the
    // item's present state. A row that is null or no payment item leaves the cell untouched.
    grid_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                        std::string& cell) {
        auto item = row ? queryAs<ISCJYTaxPayItem>(row) : ComPtr<ISCJYTaxPayItem>();
        if (item && column) cell = CellText(item.get(), column->PropName);
    });
    widgets::AddColumns(grid_.get(), columns_.data(), columns_.size());
    grid_->Columns()[0]->Fixed = true;
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridItems"));
    grid_->MainTree()->setSelectionMode(QAbstractItemView::MultiSelection);
    // Made once and then filled again by each load, so items_ can be counted and walked before the
    // first query has run.
    manager_->CreateItems(items_);

    // A name or number past its field is told, not searched for and found nowhere.
    connect(btnQuery, &QPushButton::clicked, this, [this] {
        if (!viewfw::RefuseTypedText({edtEdtXM, edtEdtZZHM})) Reload();
    });
    connect(btnClear, &QPushButton::clicked, this, &TScjyPayListView::btnClearClick);
    connect(btnSearch, &QPushButton::clicked, this, &TScjyPayListView::btnSearchClick);
    tmrLoadData = new QTimer(this);
    // The load runs from the event loop after FormShow instead of inside the constructor. By then
    // the derived view is complete, which matters because loading calls its overrides.
    tmrLoadData->setSingleShot(true);
    tmrLoadData->setInterval(10);
    connect(tmrLoadData, &QTimer::timeout, this, &TScjyPayListView::LoadData);
}

// The grid is destroyed first, whatever the order of the members, while the manager and the items
// that its callbacks and rows use still exist.
TScjyPayListView::~TScjyPayListView() { grid_.reset(); }

std::string TScjyPayListView::Trace(const char* routine) const { return className_ + "." + routine; }

void TScjyPayListView::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    ResetSearch();
    tmrLoadData->start();
}

// Rebuilds both lists rather than just selecting the first entry. Entry 0 of the states is the
// placeholder with data "0", so the view's first own state is entry 1, and so on; LoadTaxPayItems
// passes both index and data to StatesOfChoice.
void TScjyPayListView::ResetSearch() {
    cbbBBLB->clear();
    cbbBBLB->addItem(QStringLiteral("-请选择-"), QStringLiteral("0"));
    cbbBBLB->addItem(QStringLiteral("预缴纳税申报"), QStringLiteral("1"));
    cbbBBLB->addItem(QStringLiteral("年度汇算清缴"), QStringLiteral("2"));
    cbbJKZT->clear();
    cbbJKZT->addItem(QStringLiteral("-请选择-"), QStringLiteral("0"));
    for (const auto& [caption, state] : states_) cbbJKZT->addItem(QString::fromUtf8(caption), QString::number(state));
    cbbBBLB->setCurrentIndex(0);
    cbbJKZT->setCurrentIndex(0);
    edtEdtXM->clear();
    edtEdtZZHM->clear();
}

// Only resets the fields. The grid keeps its rows until the next query.
void TScjyPayListView::btnClearClick() { ResetSearch(); }

void TScjyPayListView::btnSearchClick() {
    pnlSearch->setVisible(!pnlSearch->isVisible());
    btnSearch->setText(pnlSearch->isVisible() ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

void TScjyPayListView::LoadData() {
    TraceScope trace(Trace("tmrLoadDataTimer"));
    tmrLoadData->stop();
    try {
        // AfterLoad must come before the grid is filled, as it may delete items from items_. When
        // the query fails neither step runs, and the grid keeps the rows it had.
        if (LoadTaxPayItems()) {
            AfterLoad();
            ShowVSTGrid();
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询缴款信息", Trace("tmrLoadDataTimer"), e);
    }
    // Counts every finished attempt, including a failed query and one that ended in an exception.
    ++loads_;
}

bool TScjyPayListView::LoadTaxPayItems() {
    TraceScope trace(Trace("LoadTaxPayItems"));
    ComPtr<ISCJYQueryCondition> condition;
    manager_->CreateQueryCondition(condition);
    // Two channels are asked for, 0 and the view's own. An item can therefore arrive without this
    // view's channel, which is why the payment buttons set the channel before they hand an item
    // on.
    condition->AddChannel(0);
    condition->AddChannel(channel_);
    const std::string bblb = cbbBBLB->currentData().toString().toStdString();
    // An empty or non-numeric choice becomes 0 instead of making stoi throw: "2" gives 2, "" gives
    // 0. The placeholder's own data is also "0".
    condition->SetBBLB(bblb.empty() || bblb.find_first_not_of("0123456789") != std::string::npos ? 0 : std::stoi(bblb));
    for (std::int32_t state : StatesOfChoice(cbbJKZT->currentIndex(), cbbJKZT->currentData().toString().toStdString()))
        condition->AddState(state);
    condition->SetXM(edtEdtXM->text().toStdString());
    condition->SetZZHM(edtEdtZZHM->text().toStdString());
    lastCondition_ = condition;
    if (manager_->LoadDeclareItems(items_, condition.get(), widgets::NewProgressView().get()) == -1) {
        GetUIService()->ShowInfo("查询缴款信息失败。", 0);
        return false;
    }
    return true;
}

// Fetches the arrears of the items the derived view wants, then walks the whole of items_ and
// drops what StepAfterArrears rules out. When nothing is wanted it returns early, so the dropping
// pass is skipped too.
void TScjyPayListView::DownloadQSXX() {
    TraceScope trace(Trace("DownloadQSXX"));
    if (!items_ || items_->GetCount() == 0) return;
    ComPtr<ISCJYTaxPayItems> wanted;
    manager_->CreateItems(wanted);
    for (std::int32_t i = items_->GetCount() - 1; i >= 0; --i) {
        ComPtr<ISCJYTaxPayItem> item;
        items_->GetItem(i, item);
        if (item && WantsArrears(item.get())) wanted->Add(item.get());
    }
    if (wanted->GetCount() == 0) return;
    // A failed download is told but does not stop the method; the items are still judged by
    // whatever arrears they hold.
    if (manager_->DownLoadDeclareItems(wanted.get(), widgets::NewProgressView().get()) == -1)
        ShowResultWindow(ManagerMessage(manager_.get()));
    // Walks downwards because Delete moves the later items up. With five items, deleting index 3
    // moves the old 4 to 3, which has already been judged, and the walk goes on at 2; an upward
    // walk would skip an item.
    for (std::int32_t i = items_->GetCount() - 1; i >= 0; --i) {
        ComPtr<ISCJYTaxPayItem> item;
        items_->GetItem(i, item);
        ComPtr<ISCJYArrears> arrears;
        if (item) item->GetArrears(arrears);
        // The arrears may be null here, for an item that has none, so StepAfterArrears has to
        // decide that case as well.
        const ArrearsStep step = StepAfterArrears(arrears.get());
        if (step == ArrearsStep::Drop) {
            items_->Delete(i);
        } else if (step == ArrearsStep::AskResultThenDrop) {
            // The result must be asked before the deletion, while the list still holds the item.
            // The answer is not tested: the item leaves the list either way.
            manager_->QueryItemPayResult(item.get(), nullptr);
            items_->Delete(i);
        }
    }
}

// Rebuilds the rows from items_ without asking the server again. Null items are left out, so a row
// number need not equal the item's index in items_.
void TScjyPayListView::ShowVSTGrid() {
    grid_->BeginUpdate();
    auto& rows = grid_->DataList();
    rows.clear();
    for (std::int32_t i = 0; items_ && i < items_->GetCount(); ++i) {
        ComPtr<ISCJYTaxPayItem> item;
        items_->GetItem(i, item);
        if (item) rows.push_back(item.get());
    }
    grid_->RefreshData();
    grid_->EndUpdate();
}

// Finds the text of one cell by the column's name. The payee is looked up first, and an item whose
// payee is not in the staff register is blank in every column, even those read from the item
// itself.
std::string TScjyPayListView::CellText(ISCJYTaxPayItem* item, const std::string& name) {
    auto payee = PayeeOf(text(item, &ISCJYTaxPayItem::GetNSRID));
    if (!payee || name.empty()) return {};
    ComPtr<ISCJYArrears> arrears;
    item->GetArrears(arrears);
    std::string t;
    if (name == "XM") return text(item, &ISCJYTaxPayItem::GetXM);
    if (name == "ZZLX") {
        payee->GetZZLX(t);
        return DocumentTypeName(t);
    }
    if (name == "ZZHM") {
        payee->GetZZHM(t);
        return t;
    }
    if (name == "SKSSQQ") return text(item, &ISCJYTaxPayItem::GetSKSSQQ);
    if (name == "SKSSQZ") return text(item, &ISCJYTaxPayItem::GetSKSSQZ);
    if (name == "BBLB") return ReportTypeText(item->GetBBLB());
    if (name == "SBLX") return DeclareTypeText(item->GetSBLX());
    if (name == "JKZT") {
        manager_->GetItemText(item->GetJKZT(), t);
        return t;
    }
    if (name == "JKQX") {
        if (arrears) arrears->GetJKQX(t);
        return t;
    }
    // Without arrears the two money columns stay blank rather than showing zero, so "not known"
    // and "nothing owed" look different.
    if (name == "YBTYE") return arrears ? arrears->GetYBTYE().toPlainString() : std::string();
    if (name == "ZNJ") return arrears ? arrears->GetZNJ().toPlainString() : std::string();
    // Names not handled above belong to a single view, such as DYZT or SXSJ, and are answered by
    // its override.
    return ExtraText(item, name);
}

// Returns the ticked rows, not the highlighted ones. The pointers are the items of the list
// itself, so setting a channel or a state on them changes what the grid shows.
std::vector<ComPtr<ISCJYTaxPayItem>> TScjyPayListView::Selected() {
    std::vector<ComPtr<ISCJYTaxPayItem>> out;
    for (grid::RowObject row : grid_->GetCheckedList())
        if (auto item = queryAs<ISCJYTaxPayItem>(row)) out.push_back(item);
    return out;
}

// Splits the ticked items into those that may be paid, which are returned, and the rest, whose
// reasons are appended to `refusals`. The list is never null but may be empty, so callers test its
// count. Each reason begins with a line break and can be joined straight to a caller's sentence.
ComPtr<ISCJYTaxPayItems> TScjyPayListView::PayableSelection(std::string& refusals) {
    ComPtr<ISCJYTaxPayItems> list;
    manager_->CreateItems(list);
    for (const auto& item : Selected()) {
        // Set before the check, so that CanPayTax sees the item with this view's channel. A
        // refused item keeps the channel too.
        item->SetChannel(channel_);
        // The message is read straight after the refusal, before the next item's check can replace
        // the manager's error.
        if (manager_->CanPayTax(item.get()) == -1) refusals += "\n\r" + ManagerMessage(manager_.get());
        else list->Add(item.get());
    }
    return list;
}

// --- agreement payment ---------------------------------------------------------------------------

TfrmSFXYJSView::TfrmSFXYJSView(QWidget* parent)
    : TScjyPayListView("TfrmSFXYJSView", ScjyAgreement,
                       {{"待缴款", PayNone}, {"缴款待反馈", PayPending}, {"缴款状态不明", PayUnclear}, {"缴款失败", PayFailed}},
                       columns({{"缴款状态", "JKZT", 85},
                                {"缴税期限", "JKQX", 100},
                                {"欠税金额", "YBTYE", 145, 1},
                                {"滞纳金", "ZNJ", 130, 1},
                                {"个人三方协议账户", "SFXYDJUUID", 175}}),
                       parent) {
    // The base constructor has already run, so the action bar and the grid exist; the editing
    // hooks below rely on that.
    AddButtons(ActionBar());
    // The agreement account of an item is chosen in its cell, from the item's accounts.
    grid::InstallCellEditing(Grid());
    Grid()->SetEditable(true);
    // SetEditable opens the whole grid to editing, and this hook narrows it to the agreement
    // account column.
    Grid()->Events().SetOnEditing([](grid::RowObject, grid::TVSTColumn* column, bool& allowed) {
        allowed = column && column->PropName == "SFXYDJUUID";
    });
    Grid()->Events().SetOnCreateEditor([](grid::RowObject row, grid::TVSTColumn* column,
                                          std::shared_ptr<kit::IVTEditLink>& link) {
        auto item = row ? queryAs<ISCJYTaxPayItem>(row) : ComPtr<ISCJYTaxPayItem>();
        if (!item || !column || column->PropName != "SFXYDJUUID") return;
        auto combo = std::make_shared<kit::TPropertyEditLink>(kit::ekCombo);
        // The item is captured as a counted pointer, so it stays alive while the editor is open
        // even if the list is reloaded meanwhile.
        combo->SetOnPrepareEditor([item](QWidget* editor, kit::IEditLinkHost*, kit::EditNode, int) {
            auto* box = qobject_cast<QComboBox*>(editor);
            if (!box) return;
            int chosen = -1;
            box->clear();
            for (const auto& t : AccountTexts(item.get(), chosen)) box->addItem(QString::fromStdString(t));
            // With no matching account `chosen` is -1, which leaves the box without a selection
            // instead of offering the first account as if it had been picked.
            box->setCurrentIndex(chosen);
            box->show();
        });
        combo->SetOnAfterEndEdit([item](QWidget* editor, kit::IEditLinkHost*, kit::EditNode, int) {
            if (auto* box = qobject_cast<QComboBox*>(editor)) ChooseAccount(item.get(), box->currentIndex());
        });
        link = combo;
    });
}

// Builds one "text1-text2" entry for each account and reports the current one through `chosen`.
// The position is taken before the entry is pushed: if one entry is already in the list, the match
// becomes index 1.
std::vector<std::string> TfrmSFXYJSView::AccountTexts(ISCJYTaxPayItem* item, int& chosen) {
    std::vector<std::string> out;
    chosen = -1;
    ComPtr<ISCJYAccounts> accounts;
    item->GetAccounts(accounts);
    const std::string current = text(item, &ISCJYTaxPayItem::GetSFXYDJUUID);
    for (std::int32_t i = 0; accounts && i < accounts->GetCount(); ++i) {
        ComPtr<ISCJYAccount> a;
        accounts->GetItem(i, a);
        if (!a) continue;
        std::string id, t1, t2;
        a->GetDJUUID(id);
        a->GetText1(t1);
        a->GetText2(t2);
        if (id == current) chosen = static_cast<int>(out.size());
        out.push_back(t1 + "-" + t2);
    }
    return out;
}

// Stores the account's DJUUID on the item, not its text; ExtraText turns the id back into text for
// the cell. A paid item is left unchanged, and so is one for which nothing was selected (index
// -1).
void TfrmSFXYJSView::ChooseAccount(ISCJYTaxPayItem* item, int index) {
    if (!item || IsPaid(item) || index < 0) return;
    ComPtr<ISCJYAccounts> accounts;
    item->GetAccounts(accounts);
    ComPtr<ISCJYAccount> a;
    if (accounts) accounts->GetItem(index, a);
    if (!a) return;
    std::string id;
    a->GetDJUUID(id);
    item->SetSFXYDJUUID(id);
}

void TfrmSFXYJSView::AddButtons(QHBoxLayout* bar) {
    btnTaxPay = viewfw::NamedButton(this, "btnTaxPay", "立即缴款");
    btnFeedBack = viewfw::NamedButton(this, "btnFeedBack", "更新状态");
    btnGXSFXY = viewfw::NamedButton(this, "btnGXSFXY", "更新三方协议");
    for (QPushButton* b : {btnTaxPay, btnFeedBack, btnGXSFXY}) bar->addWidget(b);
    connect(btnTaxPay, &QPushButton::clicked, this, &TfrmSFXYJSView::btnTaxPayClick);
    connect(btnFeedBack, &QPushButton::clicked, this, &TfrmSFXYJSView::btnFeedBackClick);
    connect(btnGXSFXY, &QPushButton::clicked, this, &TfrmSFXYJSView::btnGXSFXYClick);
}

bool TfrmSFXYJSView::WantsArrears(ISCJYTaxPayItem* item) { return MayBePaid(item); }

void TfrmSFXYJSView::AfterLoad() {
    // Arrears come first because that step deletes items; the agreements are then asked only for
    // the items that remain.
    DownloadQSXX();
    DownloadSFXY();
}

// The automatic download, limited by a mark in the user's settings. An empty list returns before
// the mark is written, as does an exception, so the next load tries again. The "更新三方协议" button
// does not look at the mark.
void TfrmSFXYJSView::DownloadSFXY() {
    TraceScope trace(Trace("DownloadSFXY"));
    if (!items_ || items_->GetCount() == 0) return;
    const std::string key = DownloadXYKey(agentId());
    if (userValue(kScjySection, key, "0") != "0") return;
    if (manager_->DownLoadSFXY(items_.get(), widgets::NewProgressView().get()) != 0) ShowResultWindow(ManagerMessage(manager_.get()));
    // Once per agent and user, whether it succeeded or not.
    writeUserValue(kScjySection, key, "1");
}

std::string TfrmSFXYJSView::ExtraText(ISCJYTaxPayItem* item, const std::string& name) {
    if (name != "SFXYDJUUID") return {};
    ComPtr<ISCJYAccounts> accounts;
    item->GetAccounts(accounts);
    ComPtr<ISCJYAccount> chosen;
    if (accounts && accounts->GetCount() > 0) accounts->FindByDJUUID(text(item, &ISCJYTaxPayItem::GetSFXYDJUUID), chosen);
    // An item without a matching account shows 39 spaces, not an empty text, so a test for an
    // empty cell would not find it.
    if (!chosen) return std::string(39, ' ');
    std::string a, b;
    chosen->GetText1(a);
    chosen->GetText2(b);
    return a + "-" + b;
}

void TfrmSFXYJSView::btnTaxPayClick() {
    TraceScope trace(Trace("btnTaxPayClick"));
    try {
        std::string refusals;
        auto list = PayableSelection(refusals);
        if (list->GetCount() == 0) {
            ShowResultWindow("请选择列表中需要缴款的记录。" + refusals);
            return;
        }
        // The manager's message may be empty while the refusals begin with a line break; trim
        // removes the blank start.
        if (manager_->PayTaxSFXY(list.get(), widgets::NewProgressView().get()) != 0)
            ShowResultWindow(trim(ManagerMessage(manager_.get()) + refusals));
        // Only when the server is not online does the view wait and ask for the result itself.
        // Otherwise the user fetches it with "更新状态".
        if (!serverOnline()) {
            widgets::ShowAutoFeedbackWait();
            manager_->FeedBackSFXY(list.get(), widgets::NewProgressView().get());
            ShowResultWindow(ManagerMessage(manager_.get()));
        }
        Reload();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("缴款", Trace("btnTaxPayClick"), e);
    }
}

void TfrmSFXYJSView::btnFeedBackClick() {
    TraceScope trace(Trace("btnFeedBackClick"));
    try {
        ComPtr<ISCJYTaxPayItems> list;
        manager_->CreateItems(list);
        // Ticked items that await no result are passed over silently; the notice below appears
        // only when none is left.
        for (const auto& item : Selected())
            if (AwaitsPaymentResult(item.get())) list->Add(item.get());
        if (list->GetCount() == 0) {
            GetUIService()->ShowInfo("请正确选择需要获取反馈的记录。", 0);
            return;
        }
        manager_->FeedBackSFXY(list.get(), widgets::NewProgressView().get());
        ShowResultWindow(ManagerMessage(manager_.get()));
        Reload();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("更新状态", Trace("btnFeedBackClick"), e);
    }
}

void TfrmSFXYJSView::btnGXSFXYClick() {
    TraceScope trace(Trace("btnGXSFXYClick"));
    try {
        const auto selected = Selected();
        if (selected.empty()) {
            GetUIService()->ShowInfo("请选择列表中需要更新三方协议的记录！", 0);
            return;
        }
        ComPtr<ISCJYTaxPayItems> list;
        manager_->CreateItems(list);
        for (const auto& item : selected) list->Add(item.get());
        if (manager_->DownLoadSFXY(list.get(), widgets::NewProgressView().get()) != 0) ShowResultWindow(ManagerMessage(manager_.get()));
        else GetUIService()->ShowInfo("三方协议更新成功！", 0);
        // Redraws without a query: the agreements were fetched for the same item objects that the
        // grid shows, so a reload is not needed.
        ShowVSTGrid();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("更新三方协议", Trace("btnGXSFXYClick"), e);
    }
}

// --- bank-side vouchers --------------------------------------------------------------------------

void TScjyPayListView::AddTips(const std::vector<std::vector<TipPart>>& lines) {
    // Each inner list is one line of the notice, made of parts with their own colour. The parts
    // are separate labels set side by side without spacing, so that an orange phrase can stand
    // inside a plain sentence.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlTips"));
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(8, 4, 8, 4);
    auto label = [panel](const char* text, bool orange) {
        auto* l = new QLabel(QString::fromUtf8(text), panel);
        if (orange) {
            // Changes a copy of the label's own palette, so that only the text colour differs from
            // the other labels.
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, QColor(255, 107, 8));
            l->setPalette(p);
        }
        return l;
    };
    rows->addWidget(label("温馨提示：", true));
    for (const auto& parts : lines) {
        auto* line = new QHBoxLayout();
        line->setSpacing(0);
        for (const auto& [text, orange] : parts) line->addWidget(label(text, orange));
        line->addStretch();
        rows->addLayout(line);
    }
    // Added after the bar, the search panel and the grid, so the notice appears below them.
    if (auto* page = qobject_cast<QVBoxLayout*>(layout())) page->addWidget(panel);
}

TfrmYHDCXJSView::TfrmYHDCXJSView(QWidget* parent)
    : TScjyPayListView("TfrmYHDCXJSView", ScjyBankVoucher, {{"待缴款", PayNone}, {"缴款状态不明", PayUnclear}},
                       columns({{"欠税金额", "YBTYE", 145, 1},
                                {"滞纳金", "ZNJ", 145, 1},
                                {"打印状态", "DYZT", 100},
                                {"缴款状态", "JKZT", 100},
                                {"缴税期限", "JKQX", 100}}),
                       parent) {
    AddButtons(ActionBar());
    AddTips({{{"1、打印银行端缴税凭证后，请及时前往银行缴款，", false}, {"逾期将需要作废重打并可能产生滞纳金；", true}},
             {{"2、重新打印后，", false}, {"请以最新打印的凭证为准", true}, {"完成税款缴纳。", false}}});
}

void TfrmYHDCXJSView::AddButtons(QHBoxLayout* bar) {
    btnDYJSPZ = viewfw::NamedButton(this, "btnDYJSPZ", "打印");
    btnZFJSPZ = viewfw::NamedButton(this, "btnZFJSPZ", "作废");
    bar->addWidget(btnDYJSPZ);
    bar->addWidget(btnZFJSPZ);
    connect(btnDYJSPZ, &QPushButton::clicked, this, &TfrmYHDCXJSView::btnDYJSPZClick);
    connect(btnZFJSPZ, &QPushButton::clicked, this, &TfrmYHDCXJSView::btnZFJSPZClick);
}

// An item that already has a voucher number does not have its arrears fetched again.
bool TfrmYHDCXJSView::WantsArrears(ISCJYTaxPayItem* item) { return text(item, &ISCJYTaxPayItem::GetVoucherNumber).empty(); }

// The print state is not a stored value: an item counts as printed exactly when it has a voucher
// number.
std::string TfrmYHDCXJSView::ExtraText(ISCJYTaxPayItem* item, const std::string& name) {
    if (name != "DYZT") return {};
    return text(item, &ISCJYTaxPayItem::GetVoucherNumber).empty() ? "未打印" : "已打印";
}

void TfrmYHDCXJSView::btnDYJSPZClick() {
    TraceScope trace(Trace("btnDYJSPZClick"));
    try {
        std::string refusals;
        auto list = PayableSelection(refusals);
        if (list->GetCount() == 0) {
            ShowResultWindow("请选择列表中需要打印缴税凭证的记录。\n\r" + refusals);
            return;
        }
        // Both outcomes show the manager's message, since a success has something to tell as well.
        // They differ only in the line break, which after a success is added only when there are
        // refusals to follow it.
        if (manager_->PrintJSPZ(list.get(), widgets::NewProgressView().get()) == -1)
            ShowResultWindow(ManagerMessage(manager_.get()) + "\n\r" + refusals);
        else  // where the printed voucher was saved, so that the agent can open it again
            ShowResultWindow(ManagerMessage(manager_.get()) + (refusals.empty() ? "" : "\n\r" + refusals));
        Reload();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("打印缴税凭证", Trace("btnDYJSPZClick"), e);
    }
}

void TfrmYHDCXJSView::btnZFJSPZClick() {
    TraceScope trace(Trace("btnZFJSPZClick"));
    try {
        std::string message;
        ComPtr<ISCJYTaxPayItems> list;
        manager_->CreateItems(list);
        // Sorts the ticked items: one without a payee is skipped silently, one without a voucher
        // number or with a paid or unclear state is refused with a message naming the person, and
        // the rest are cancelled. With three ticked, one unprinted and one paid, the list holds
        // one item and the message two lines.
        for (const auto& item : Selected()) {
            auto payee = PayeeOf(text(item.get(), &ISCJYTaxPayItem::GetNSRID));
            if (!payee) continue;
            const std::string person = PersonText(text(item.get(), &ISCJYTaxPayItem::GetXM), payee.get());
            if (text(item.get(), &ISCJYTaxPayItem::GetVoucherNumber).empty()) {
                message += "\n\r" + person + " 未通过银行端缴款！";
            } else if (IsPaidOrUnclear(item.get())) {
                std::string state;
                manager_->GetItemText(item->GetJKZT(), state);
                message += "\n\r" + person + "缴款状态为【" + state + "】，不可作废银行端缴款凭证。";
            } else {
                item->SetChannel(ScjyBankVoucher);
                list->Add(item.get());
            }
        }
        if (list->GetCount() == 0) {
            ShowResultWindow("请选择列表中需要作废的记录。" + message);
            return;
        }
        // The return value is not used; what the user sees depends on the manager's message
        // together with the refusals, and no window opens when both are empty.
        manager_->CancelJSPZ(list.get(), widgets::NewProgressView().get());
        const std::string shown = ManagerMessage(manager_.get()) + message;
        if (!shown.empty()) ShowResultWindow(shown);
        Reload();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("作废缴税凭证", Trace("btnZFJSPZClick"), e);
    }
}

// --- UnionPay ------------------------------------------------------------------------------------

TfrmYLJSView::TfrmYLJSView(QWidget* parent)
    : TScjyPayListView("TfrmYLJSView", ScjyUnionPay, {{"待缴款", PayNone}, {"缴款待反馈", PayPending}, {"缴款状态不明", PayUnclear}},
                       columns({{"缴款状态", "JKZT", 85},
                                {"缴税期限", "JKQX", 100},
                                {"欠税金额", "YBTYE", 140, 1},
                                {"滞纳金", "ZNJ", 140, 1}}),
                       parent) {
    AddButtons(ActionBar());
    AddTips({{{"1、银联缴税方式对浏览器及版本有一定的要求，具体可查询银联网站。", false},
              {"请将支持银联缴款的浏览器设置为默认浏览器", true},
              {"，以免造成跳转到银联缴款浏览器界面失败导致", false}},
             {{"需等待30分钟才能再次获取到欠税信息并缴款。", true}},
             {{"2、跳转到银联缴款浏览器界面后，", false},
              {"请尽量保证缴款成功", true},
              {"，否则也会造成需等待30分钟才能再次获取到欠税信息并缴款。", false}}});
}

void TfrmYLJSView::AddButtons(QHBoxLayout* bar) {
    btnTaxPay = viewfw::NamedButton(this, "btnTaxPay", "立即缴款");
    btnFeedBack = viewfw::NamedButton(this, "btnFeedBack", "缴款反馈");
    bar->addWidget(btnTaxPay);
    bar->addWidget(btnFeedBack);
    connect(btnTaxPay, &QPushButton::clicked, this, &TfrmYLJSView::btnTaxPayClick);
    connect(btnFeedBack, &QPushButton::clicked, this, &TfrmYLJSView::btnFeedBackClick);
}

bool TfrmYLJSView::WantsArrears(ISCJYTaxPayItem* item) { return UnionPayWantsArrears(item); }

void TfrmYLJSView::btnTaxPayClick() {
    TraceScope trace(Trace("btnTaxPayClick"));
    try {
        std::string refusals;
        auto list = PayableSelection(refusals);
        if (list->GetCount() == 0) {
            ShowResultWindow("请选择列表中需要缴款的记录。" + refusals);
            return;
        }
        // Counts the payable items, not the ticked ones: two ticked rows of which one is refused
        // still go on with the other.
        if (list->GetCount() >= 2) {
            GetUIService()->ShowInfo("当前缴款方式不支持批量缴款，请选择一笔待缴款记录。", 0);
            return;
        }
        // The stored mark is tested first, so the dialog opens only when it has not been silenced
        // for this month. Cancelling returns before the manager has been asked to pay.
        if (userValue(kYLHintSection, withholdingMonth(), "0") != "1" && !ShowFrmYLJKHint()) return;
        ComPtr<ISCJYTaxPayItem> item;
        list->GetItem(0, item);
        std::string content;
        // On success the call fills `content`, which OpenYLUrl puts into the address of the
        // payment page. The reload comes after the user has finished with that page's dialog.
        if (manager_->PayTaxYL(item.get(), content, widgets::NewProgressView().get()) == 0) {
            OpenYLUrl(item.get(), content);
            Reload();
        } else {
            GetUIService()->ShowInfo(ManagerMessage(manager_.get()) + refusals, 0);
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("缴款", Trace("btnTaxPayClick"), e);
    }
}

// Opens the payment page in the browser and then asks the user how it went, since the payment
// itself happens outside this program. Each early return leaves the remaining steps undone; the
// caller reloads the list in every case.
void TfrmYLJSView::OpenYLUrl(ISCJYTaxPayItem* item, const std::string& content) {
    TraceScope trace(Trace("OpenYLUrl"));
    std::string folder;
    if (auto sub = GetGlobalSubAppInfo()) sub->GetPath(folder);
    widgets::HttpServerInfo server;
    std::string error;
    if (!widgets::GetHttpServerInfo(widgets::NetCommunicationFile(folder), server, error)) LogError(error);
    const std::string address = widgets::UnionPayPageAddress(server.server, server.port, serverOnline(), content);
    if (!widgets::OpenWebAddress(address)) {
        GetUIService()->ShowInfo("打开银联缴款页面失败，请检查网络配置或默认浏览器设置后重试。", 0);
        return;
    }
    // Only answer 1 goes on to save and query. With another answer the item's state is left as it
    // was.
    if (widgets::ShowPayResultDialog("提示", "请根据您银联支付的情况点击下面按钮") != 1) return;
    // Must be set before SaveYLResult, which takes the state from the item it is given.
    item->SetJKZT(5);
    if (manager_->SaveYLResult(item, widgets::NewProgressView().get()) == -1) {
        GetUIService()->ShowInfo("缴款状态更新失败。", 0);
        return;
    }
    auto payee = PayeeOf(text(item, &ISCJYTaxPayItem::GetNSRID));
    if (!payee) return;
    manager_->QueryItemPayResult(item, widgets::NewProgressView().get());
    const std::string person = PersonText(text(item, &ISCJYTaxPayItem::GetXM), payee.get());
    // Reads the state again after the query, so the message follows the result just fetched and
    // not the value set above. States other than these three are not announced here.
    switch (item->GetJKZT()) {
        case PayNone: ShowResultWindow(person + "缴款状态为【待缴款】，请先缴款后再获取反馈。"); break;
        case PayUnclear:
            ShowResultWindow(person +
                             "缴款状态为【缴款状态不明】，需等待系统后台处理，可隔天再重新获取反馈或与主管税务机关确认缴款结果，尽可能避免产生滞纳金。");
            break;
        case PayDone: ShowResultWindow(person + "缴款状态为【缴款成功】。"); break;
        default: break;
    }
}

void TfrmYLJSView::btnFeedBackClick() {
    TraceScope trace(Trace("btnFeedBackClick"));
    try {
        std::string message;
        ComPtr<ISCJYTaxPayItems> list;
        manager_->CreateItems(list);
        for (const auto& item : Selected()) {
            auto payee = PayeeOf(text(item.get(), &ISCJYTaxPayItem::GetNSRID));
            if (!payee) continue;
            // Paid items are not queried again; they are noted by name, for the case where nothing
            // is left to ask.
            if (!IsPaid(item.get())) list->Add(item.get());
            else message += "\n\r" + PersonText(text(item.get(), &ISCJYTaxPayItem::GetXM), payee.get()) + "缴款状态为【缴款成功】。";
        }
        if (list->GetCount() == 0) {
            ShowResultWindow("请正确选择需要获取反馈的记录。" + message);
            return;
        }
        manager_->QueryPayResult(list.get(), widgets::NewProgressView().get());
        ShowResultWindow(ManagerMessage(manager_.get()));
        Reload();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("缴款反馈", Trace("btnFeedBackClick"), e);
    }
}

Tfrm_YLJKHint::Tfrm_YLJKHint(QWidget* parent) : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QStringLiteral("Tfrm_YLJKHint"));
    ModuleCode = "frmYLJKHint";
    lblSysTitle->setText(QStringLiteral("提示"));
    // The title bar buttons are hidden so that the question is answered with the two buttons
    // below. The casts give the list one common element type.
    for (QWidget* b : {static_cast<QWidget*>(btn_Close), static_cast<QWidget*>(btn_Max), static_cast<QWidget*>(btn_Restore)})
        if (b) b->hide();
    resize(460, 220);
    auto* body = new QVBoxLayout(ClientArea());
    body->setContentsMargins(24, 12, 24, 12);
    body->addWidget(new QLabel(QStringLiteral("是否确定要对当前勾选的记录进行缴款？"), ClientArea()));
    body->addWidget(new QLabel(QStringLiteral("若确定，请尽量保证缴款成功，否则可能需要等待较长时间才能再次缴款。"), ClientArea()));
    chk1 = new QCheckBox(QStringLiteral("本月不再提示"), ClientArea());
    chk1->setObjectName(QStringLiteral("chk1"));
    body->addWidget(chk1);
    btnSave = new QPushButton(QStringLiteral("确定"), pnl_Bottom);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnCenter = new QPushButton(QStringLiteral("取消"), pnl_Bottom);
    btnCenter->setObjectName(QStringLiteral("btnCenter"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCenter);
    connect(btnSave, &QPushButton::clicked, this, [this] { finish(true); });
    connect(btnCenter, &QPushButton::clicked, this, [this] { finish(false); });
}

// Ends the dialog for both buttons. The tick is stored with either answer, and a silenced hint
// lets later payments of that month start without the question.
void Tfrm_YLJKHint::finish(bool answer) {
    if (chk1->isChecked()) writeUserValue(kYLHintSection, withholdingMonth(), "1");
    answer_ = answer;
    // Both answers close with Accepted, so the dialog's result code says nothing; the choice has
    // to be read through Answer().
    done(QDialog::Accepted);
}

// A dialog that fails to open counts as "no": the failure is reported and the payment does not
// start.
bool ShowFrmYLJKHint() {
    TraceScope trace("ShowFrmYLJKHint");
    try {
        auto dialog = std::make_unique<Tfrm_YLJKHint>();
        dialog->ShowModal();
        return dialog->Answer();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowFrmYLJKHint", e);
        return false;
    }
}

// --- QR codes ------------------------------------------------------------------------------------

TfrmSMJSView::TfrmSMJSView(QWidget* parent)
    : TScjyPayListView("TfrmSMJSView", ScjyQRCode, {{"待缴款", PayNone}, {"缴款状态不明", PayUnclear}},
                       columns({{"缴款状态", "JKZT", 105},
                                {"缴税期限", "JKQX", 100},
                                {"欠税金额", "YBTYE", 140, 1},
                                {"滞纳金", "ZNJ", 125, 1},
                                {"失效时间", "SXSJ", 160}}),
                       parent) {
    AddButtons(ActionBar());
}

void TfrmSMJSView::AddButtons(QHBoxLayout* bar) {
    btnSCEWM = viewfw::NamedButton(this, "btnSCEWM", "生成二维码");
    bar->addWidget(btnSCEWM);
    connect(btnSCEWM, &QPushButton::clicked, this, &TfrmSMJSView::btnSCEWMClick);
}

// The counterpart of the test in AfterLoad: items without a QR number have their arrears fetched,
// and those with one have their result queried.
bool TfrmSMJSView::WantsArrears(ISCJYTaxPayItem* item) { return text(item, &ISCJYTaxPayItem::GetQRNumber).empty(); }

void TfrmSMJSView::AfterLoad() {
    // Items with a code have their result asked instead of their arrears.
    ComPtr<ISCJYTaxPayItems> coded;
    manager_->CreateItems(coded);
    for (std::int32_t i = items_->GetCount() - 1; i >= 0; --i) {
        ComPtr<ISCJYTaxPayItem> item;
        items_->GetItem(i, item);
        if (item && !text(item.get(), &ISCJYTaxPayItem::GetQRNumber).empty()) coded->Add(item.get());
    }
    // Comes before DownloadQSXX, whose last pass may delete items; here every coded item is still
    // in the list.
    manager_->QueryPayResult(coded.get(), widgets::NewProgressView().get());
    DownloadQSXX();
}

// Drops paid items from items_ before drawing, walking downwards because of the deletions. Doing
// it here covers both a load, whose result query may have turned items paid, and the redraw after
// codes are made.
void TfrmSMJSView::ShowVSTGrid() {
    for (std::int32_t i = items_->GetCount() - 1; i >= 0; --i) {
        ComPtr<ISCJYTaxPayItem> item;
        items_->GetItem(i, item);
        if (IsPaid(item.get())) items_->Delete(i);
    }
    TScjyPayListView::ShowVSTGrid();
}

std::string TfrmSMJSView::ExtraText(ISCJYTaxPayItem* item, const std::string& name) {
    return name == "SXSJ" ? ExpiryText(text(item, &ISCJYTaxPayItem::GetSXSJ)) : std::string();
}

void TfrmSMJSView::btnSCEWMClick() {
    TraceScope trace(Trace("btnSCEWMClick"));
    try {
        std::string refusals;
        auto list = PayableSelection(refusals);
        if (list->GetCount() == 0) {
            ShowResultWindow("请选择列表中需要生成二维码的记录。" + refusals);
            return;
        }
        // The result is kept because the message is shown first and the preview follows. The
        // preview opens only for 0, while the message also appears after a success if there is any
        // text, for instance the refusal of one of several ticked items.
        const std::int32_t result = manager_->CreateQRCode(list.get(), widgets::NewProgressView().get());
        const std::string shown = ManagerMessage(manager_.get()) + refusals;
        if (!shown.empty()) ShowResultWindow(shown);
        if (result == 0) ShowQRCodePreView(manager_.get(), list.get());
        // A redraw is enough, since the codes were made for the same items that the grid shows.
        ShowVSTGrid();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("生成二维码", Trace("btnSCEWMClick"), e);
    }
}

}  // namespace qwt::pay::biz
