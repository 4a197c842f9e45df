/*
 * Runs the dialog in which the user confirms, payee by payee, whether the full 60,000 yuan is
 * deducted from January. It keeps two lists keyed by NSRID: one mirrors what is stored, the other
 * is shown and edited, and the difference between them is what a confirmation sends. A timer fills
 * both after opening; the grid is then rebuilt from the edited list through the filter and the
 * sort order. Saved, added and imported items must reach both lists, otherwise they would count as
 * unsaved changes. Closing compares the lists and tells the main view if something was changed.
 */
#include "wagetax/views/jcfy_kcqr.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/viewroutines.h"
#include "wagetax/views/calctaxview.h"
#include "wagetax/views/fillopeners.h"
#include "wagetax/views/jcfy_addclerk.h"
#include "wagetax/views/jcfy_support.h"
#include "wagetax/views/sredetailsedit.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace jcfykcqr_detail {

// Position of the SFKC entry in InitVstColumns and of its case in CellText; the three must move
// together.
constexpr int kAnswerColumn = 6;

// Each entry becomes a paragraph of its own in mmoTip. Long sentences are broken by hand, so an
// entry may continue the one before it.
const char* const kTipLines[] = {
    "       该名单中“是否直接按照6万元扣除”选“是”的纳税人，累计减除费用自1月份起将直接按照全年6万元计算扣除。请根据",
    "纳税人的实际收入情况，再次判断纳税人是否同时满足以下三个条件，如不符合需选“否”。",
    "       一、取得工资薪金所得的居民个人需要满足以下条件",
    "      （1）上一纳税年度1-12月均在同一单位任职且预扣预缴申报了工资薪金所得个人所得税；",
    "      （2）上一纳税年度1-12月的累计工资薪金收入（包括全年一次性奖金等各类工资薪金所得，且不扣减任何费用及免税收入）",
    "不超过6万元；",
    "      （3）本纳税年度自1月起，仍在该单位任职受雇并取得工资薪金所得。",
    "       二、取得劳务报酬所得的居民个人需要满足以下条件",
    "      （1）上一纳税年度1-12月均在同一单位取酬且按照累计预扣法预扣预缴申报了劳务报酬所得个人所得税；",
    "      （2）上一纳税年度1-12月的累计劳务报酬（不扣减任何费用及免税收入）不超过6万元；",
    "      （3）本纳税年度自1月起，仍在该单位取得按照累计预扣法预扣预缴税款的劳务报酬所得。",
    "",
    "       注：如果由于预计本年度发放给纳税人的收入将超过6万元、纳税人需要纳税记录、本人有多处所得合并后全年收入预计超",
    "过6万元等原因，纳税人无需享受政策，可经双方确认后，选择“否”，仍按照原方法计算并预缴个人所得税。",
};

// Null when the row is not a list item or its item has no payee, so callers test the result.
ComPtr<INsrItem> PayeeOf(grid::RowObject row) {
    auto item = queryAs<IQWT_YKYJ_Jcfy6wItem>(row);
    ComPtr<INsrItem> payee;
    if (item) item->GetNsrItem(payee);
    return payee;
}

// The shown texts of a row by property, so that the grid's own sorting orders what it shows.
std::string RowText(grid::RowObject row, const std::string& prop) {
    auto item = queryAs<IQWT_YKYJ_Jcfy6wItem>(row);
    if (!item) return {};
    // Answered before the payee is fetched because the answer belongs to the item itself. Values
    // other than 1 all read as "否".
    if (prop == "SFKC") return item->GetSFKC() == 1 ? "是" : "否";
    auto payee = PayeeOf(row);
    if (!payee) return {};
    std::string value;
    if (prop == "XM") payee->GetXM(value);
    else if (prop == "ZZLX") {
        payee->GetZZLX(value);
        // The register's code is replaced by its name, so sorting and display work on the same
        // text.
        value = jcfy::DocTypeName(value);
    } else if (prop == "ZZHM") payee->GetZZHM(value);
    else if (prop == "GJ") {
        payee->GetGJ(value);
        value = jcfy::CountryName(value);
    }
    return value;
}

// Gives the grid the shown texts as its cell values. Writing does nothing here: the answer goes
// into the item through TJcfykcEditor::EndEdit.
class Jcfy6wCells : public ComObject<grid::IPropValue> {
public:
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override {
        out = RowText(row, fieldName);
    }
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
};

// A missing factory, value list or XTBB entry counts as an edition without import, which hides the
// button rather than failing.
bool EditionOffersImport() {
    ComPtr<INamedStringList> values;
    if (auto factory = GetServiceFactory()) factory->GetGlobalValues(values);
    if (!values || values->IndexOf("XTBB") < 0) return false;
    std::string edition;
    values->GetValueByName("XTBB", 0, edition);
    return sameText(edition, "ZBXT") || sameText(edition, "JDXT");
}

// Re-enables a button however the handler ends.
class ReenableOnExit {
public:
    explicit ReenableOnExit(QWidget* button) : button_(button) { button_->setEnabled(false); }
    ~ReenableOnExit() {
        // The handler may run message boxes with their own event loop; the QPointer turns null if
        // the button is destroyed meanwhile.
        if (button_) button_->setEnabled(true);
    }
    // A copy would enable the button as soon as the copy died, while the handler was still
    // running.
    ReenableOnExit(const ReenableOnExit&) = delete;
    ReenableOnExit& operator=(const ReenableOnExit&) = delete;

private:
    QPointer<QWidget> button_;
};

}  // namespace jcfykcqr_detail

namespace jkd = jcfykcqr_detail;

// ---- the answer editor -------------------------------------------------------------------------

TJcfykcEditor::TJcfykcEditor(IQWT_YKYJ_Jcfy6wItem* item) : item_(item) {}

// The combo may be the sender of the signal that ends the edit: it goes once control is back in
// the event loop, under no name, so that it is not taken for the next edit's.
void TJcfykcEditor::FreeCombo() {
    if (!combo_) return;
    combo_->hide();
    combo_->setObjectName(QString());
    combo_->deleteLater();
    // Dropped at once, so that a second call, from PrepareEdit or the destructor, finds nothing
    // left to free.
    combo_ = nullptr;
}

TJcfykcEditor::~TJcfykcEditor() { FreeCombo(); }

// Builds a new combo for each edit and leaves it hidden until BeginEdit. The choice signal is
// queued, so EndEditNode runs after the combo has finished its own signal handling; the combo is
// also the connection's context, so the connection ends with it.
bool TJcfykcEditor::PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) {
    FreeCombo();
    host_ = host;
    node_ = node;
    column_ = column;
    combo_ = new kit::TQWTComboBox(host->EditorParent());
    combo_->setObjectName(QStringLiteral("cbbJcfykc"));
    combo_->hide();
    combo_->addItems({QStringLiteral("是"), QStringLiteral("否")});
    // Parallel to the labels above: "是" stands for 1 and "否" for 0. EndEdit looks the value up by
    // the same index, so both lists need the same order.
    combo_->SetRelateItems({QStringLiteral("1"), QStringLiteral("0")});
    // A cell text matching neither label gives index -1, and EndEdit then leaves the item as it
    // was.
    combo_->setCurrentIndex(combo_->findText(host->CellText(node, column)));
    // A choice ends the edit, as leaving the list does.
    QObject::connect(
        combo_.data(), QOverload<int>::of(&QComboBox::activated), combo_.data(), [host] { host->EndEditNode(); },
        Qt::QueuedConnection);
    return true;
}

bool TJcfykcEditor::BeginEdit() {
    if (!combo_) return false;
    combo_->show();
    combo_->setFocus();
    return true;
}

// Writes the choice into the item of the working list; the stored list is not touched, which is
// how CollectChangedItems later sees the difference. Without a combo there is nothing to write and
// the edit counts as ended.
bool TJcfykcEditor::EndEdit() {
    if (!combo_) return true;
    combo_->hide();
    if (host_) host_->FocusGrid();
    const int index = combo_->currentIndex();
    if (index >= 0 && index < combo_->RelateItems().size() && item_)
        item_->SetSFKC(combo_->RelateItems().at(index).toInt());
    // The item was changed directly, not through the grid, so the row has to be repainted
    // explicitly.
    if (host_) host_->InvalidateNode(node_);
    return true;
}

// The item is written in EndEdit alone, so hiding the combo is enough to drop the choice.
bool TJcfykcEditor::CancelEdit() {
    if (combo_) combo_->hide();
    return true;
}

QRect TJcfykcEditor::GetBounds() const { return combo_ ? combo_->geometry() : QRect(); }

// Keeps the height of the given rectangle but takes the left and right edges from the column.
// QRect's corners are inclusive, so edges 10 and 109 give a combo 100 pixels wide.
void TJcfykcEditor::SetBounds(const QRect& r) {
    if (!combo_ || !host_) return;
    int left = r.left(), right = r.right();
    host_->ColumnEdges(column_, left, right);
    combo_->setGeometry(QRect(QPoint(left, r.top()), QPoint(right, r.bottom())));
}

// ---- the dialog --------------------------------------------------------------------------------

Tfrm_Jcfy6wkcqr::Tfrm_Jcfy6wkcqr(QWidget* owner, win::WinHandle notifyWindow, bool reloadFromSource)
    : viewfw::Tfrm_CustomedDlg(owner), ReloadFromSource(reloadFromSource), NotifyWindow(notifyWindow) {
    resize(1000, 640);
    lblSysTitle->setText(QStringLiteral("减除费用扣除确认"));
    // May be null. LoadData then leaves both lists unset, the grid stays empty, and confirming or
    // closing finds no changes and simply ends the dialog.
    manager_ = YKYJ_KC6WManager();

    auto* area = new QVBoxLayout(ClientArea());
    area->setContentsMargins(16, 8, 16, 0);
    pnlTitle = new QWidget(ClientArea());
    pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
    auto* title = new QHBoxLayout(pnlTitle);
    title->setContentsMargins(0, 0, 0, 0);
    title->addWidget(new QLabel(QStringLiteral("姓名："), pnlTitle));
    edtXM = new QLineEdit(pnlTitle);
    edtXM->setObjectName(QStringLiteral("edtXM"));
    title->addWidget(edtXM);
    title->addWidget(new QLabel(QStringLiteral("证件号码："), pnlTitle));
    edtZZHM = new QLineEdit(pnlTitle);
    edtZZHM->setObjectName(QStringLiteral("edtZZHM"));
    title->addWidget(edtZZHM);
    title->addWidget(new QLabel(QStringLiteral("是否直接按照6万元扣除："), pnlTitle));
    cbbSFKC = new kit::TQWTComboBox(pnlTitle);
    cbbSFKC->setObjectName(QStringLiteral("cbbSFKC"));
    title->addWidget(cbbSFKC);
    btnQuery = support::NamedButton(pnlTitle, "btnQuery", "查询", 60);
    btnReset = support::NamedButton(pnlTitle, "btnReset", "重置", 60);
    title->addWidget(btnQuery);
    title->addWidget(btnReset);
    title->addStretch(1);
    btnUpdate = support::NamedButton(pnlTitle, "btnUpdate", "更新", 60);
    btnAdd = support::NamedButton(pnlTitle, "btnAdd", "添加", 60);
    pc_Import = support::NamedButton(pnlTitle, "pc_Import", "导入", 60);
    btnExport = support::NamedButton(pnlTitle, "btnExport", "导出", 60);
    for (auto* b : {btnUpdate, btnAdd, pc_Import, btnExport}) title->addWidget(b);
    area->addWidget(pnlTitle);

    mmoTip = new QPlainTextEdit(ClientArea());
    mmoTip->setObjectName(QStringLiteral("mmoTip"));
    mmoTip->setReadOnly(true);
    mmoTip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoTip->setFixedHeight(120);
    for (const char* line : jkd::kTipLines) mmoTip->appendPlainText(QString::fromUtf8(line));
    area->addWidget(mmoTip);

    pnlClient = new QWidget(ClientArea());
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    area->addWidget(pnlClient, 1);
    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlClient);
    grid::TVstUtils::InitVst(grid_.get(), true, false);
    grid_->Options().SetShowFooter(false);
    grid_->Options().SetCheckSupport(true);
    grid_->Options().SetShowSelectAll(true);
    grid_->Options().SetSortable(true);
    grid_->SetEditable(true);
    grid_->SetValueAccessor(makeCom<jkd::Jcfy6wCells>());
    grid_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                        std::string& text) {
        text = CellText(row, grid_->Columns().IndexOf(column));
    });
    // Restricts editing to the answer column; the other columns show data of the payee register.
    grid_->Events().SetOnEditing([this](grid::RowObject, grid::TVSTColumn* column, bool& allowed) {
        allowed = grid_->Columns().IndexOf(column) == jkd::kAnswerColumn;
    });
    grid_->Events().SetOnCreateEditor(
        [this](grid::RowObject row, grid::TVSTColumn* column, std::shared_ptr<kit::IVTEditLink>& link) {
            auto item = queryAs<IQWT_YKYJ_Jcfy6wItem>(row);
            if (item && grid_->Columns().IndexOf(column) == jkd::kAnswerColumn)
                link = std::make_shared<TJcfykcEditor>(item.get());
        });
    // Compares by the user's locale, since a plain byte comparison of UTF-8 would not give Chinese
    // text a natural order.
    grid_->Events().OnCompare = [](const grid::GridValue& a, const grid::GridValue& b, int& result,
                                   const std::string&) {
        result = QString::fromStdString(grid::GridValueText(a))
                     .localeAwareCompare(QString::fromStdString(grid::GridValueText(b)));
    };
    // The list itself is put in the header's order, so that the row numbers follow it.
    grid_->Events().OnSortChanged = [this](grid::TVSTColumn*, bool) { RefreshGrid(); };
    InitVstColumns();

    btnConfirm = support::NamedButton(pnl_Bottom, "btnConfirm", "确认", 80);
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnConfirm);
    bottom->addStretch(1);

    // Needs cbbSFKC and pc_Import, so it comes after the title controls are built.
    InitFilterControls();

    connect(btnQuery, &kit::TQWTSpeedButton::clicked, this, &Tfrm_Jcfy6wkcqr::btnQueryClick);
    connect(btnReset, &kit::TQWTSpeedButton::clicked, this, &Tfrm_Jcfy6wkcqr::btnResetClick);
    connect(btnUpdate, &kit::TQWTSpeedButton::clicked, this, &Tfrm_Jcfy6wkcqr::btnUpdateClick);
    connect(btnAdd, &kit::TQWTSpeedButton::clicked, this, &Tfrm_Jcfy6wkcqr::btnAddClick);
    connect(btnExport, &kit::TQWTSpeedButton::clicked, this, &Tfrm_Jcfy6wkcqr::btnExportClick);
    connect(btnConfirm, &kit::TQWTSpeedButton::clicked, this, &Tfrm_Jcfy6wkcqr::btnConfirmClick);
    // The title's button closes through reject, where the unconfirmed rows are checked.
    disconnect(btn_Close, &QToolButton::clicked, nullptr, nullptr);
    // The call above removed every earlier connection of this signal, so a click runs reject and
    // no handler of the base besides it.
    connect(btn_Close, &QToolButton::clicked, this, &Tfrm_Jcfy6wkcqr::reject);

    // Loading waits for the event loop, because LoadData may show a progress view and message
    // boxes, which should not appear from inside the constructor.
    tmrLoader = new QTimer(this);
    tmrLoader->setSingleShot(true);
    tmrLoader->setInterval(300);
    connect(tmrLoader, &QTimer::timeout, this, &Tfrm_Jcfy6wkcqr::tmrLoaderTimer);
    tmrLoader->start();
}

// Ends a running edit and takes the rows out of the grid while the lists holding their items still
// exist.
Tfrm_Jcfy6wkcqr::~Tfrm_Jcfy6wkcqr() { ClearGrid(); }

// The order of the entries fixes the column numbers used by CellText and kAnswerColumn. The first
// two have no property, so RefreshGrid does not sort by them and falls back to the name.
void Tfrm_Jcfy6wkcqr::InitVstColumns() {
    struct ColumnDef {
        const char* caption;
        const char* prop;
        int width;
        bool fixed;
        std::uint8_t sortType;
    };
    static const ColumnDef defs[] = {{"", "", 30, true, 3},           {"序号", "", 50, true, 3},
                                     {"姓名", "XM", 140, false, 2},   {"证件类型", "ZZLX", 140, false, 1},
                                     {"证件号码", "ZZHM", 160, false, 1}, {"国籍（地区）", "GJ", 160, false, 1},
                                     {"是否直接按照6万元扣除", "SFKC", 180, false, 1}};
    auto& columns = grid_->Columns();
    columns.Clear();
    for (const auto& def : defs) {
        grid::TVSTColumn* c = columns.Add();
        c->Caption = def.caption;
        c->PropName = def.prop;
        c->FieldName = def.prop;
        c->Width = def.width;
        c->Fixed = def.fixed;
        c->Alignment = def.fixed ? 1 : 0;
        c->SortType = def.sortType;
        // The column was just added, so its index is the count less one: for the seventh entry 7 -
        // 1 = 6, the answer column.
        c->Editable = columns.Count() - 1 == jkd::kAnswerColumn;
    }
    grid_->BuildGrid();
}

void Tfrm_Jcfy6wkcqr::InitFilterControls() {
    ChangedFlag = false;
    cbbSFKC->clear();
    cbbSFKC->addItems({QStringLiteral("请选择"), QStringLiteral("是"), QStringLiteral("否")});
    // Parallel to the captions above; -1 is the value RefreshGrid takes as "do not filter by
    // answer".
    cbbSFKC->SetRelateItems({QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("0")});
    cbbSFKC->setCurrentIndex(0);
    if (jkd::EditionOffersImport()) {
        auto* menu = new QMenu(pc_Import);
        menu->setObjectName(QStringLiteral("pmImport"));
        for (const auto& [caption, key] : {std::pair{"导入数据", "M_ImportFile"}, std::pair{"模板下载", "M_ModuleDownload"}}) {
            QAction* action = menu->addAction(QString::fromUtf8(caption));
            // A copy for the handler below, as a lambda cannot capture a structured binding before
            // C++20.
            const std::string name = key;
            action->setObjectName(QString::fromLatin1(key));
            connect(action, &QAction::triggered, this, [this, name] { pc_ImportPopSelect(name); });
        }
        pc_Import->SetPopupMenu(menu);
        pc_Import->show();
    } else {
        // The export button takes the import's place.
        pc_Import->hide();
    }
}

// Called for each cell the grid draws, with the column's position from InitVstColumns. Columns
// without a case, such as the first, give an empty text.
std::string Tfrm_Jcfy6wkcqr::CellText(grid::RowObject row, int column) const {
    try {
        switch (column) {
            case 1: {
                // The numbers are kept from zero in RefreshGrid, so the first row, held as 0,
                // shows "1". A row not in the map shows nothing.
                auto it = rowNumbers_.find(row);
                return it == rowNumbers_.end() ? std::string() : std::to_string(it->second + 1);
            }
            case 2: return jkd::RowText(row, "XM");
            case 3: return jkd::RowText(row, "ZZLX");
            case 4: return jkd::RowText(row, "ZZHM");
            case 5: return jkd::RowText(row, "GJ");
            case 6: return jkd::RowText(row, "SFKC");
            default: return {};
        }
    } catch (const std::exception& e) {
        // Asked for while painting: a box per cell would flood the user; the cell stays empty.
        LogError(std::string("[Tfrm_Jcfy6wkcqr.vstGetText]") + e.what());
        return {};
    }
}

void Tfrm_Jcfy6wkcqr::tmrLoaderTimer() {
    tmrLoader->stop();
    // LoadData fills the lists but puts no rows in the grid, so the refresh must follow; it also
    // runs when loading failed and then shows whatever the list holds.
    LoadData(ReloadFromSource);
    RefreshGrid();
}

// Fills both lists from the first source that applies: the stored records, then the tax
// authority's list, or for early months a list worked out locally. With reload set the stored
// records are not read first.
void Tfrm_Jcfy6wkcqr::LoadData(bool reload) {
    TraceScope trace("Tfrm_Jcfy6wkcqr.LoadData");
    try {
        ClearGrid();
        stored_ = nullptr;
        working_ = nullptr;
        if (!manager_) return;
        manager_->NewJcfy6wItems(stored_);
        manager_->NewJcfy6wItems(working_);
        auto view = jcfy::ProgressView();
        // With reload set the call is skipped and stored_ stays empty, so the count test below
        // falls through to fetching a new list.
        if (!reload && manager_->LoadData(stored_, view.get()) != 0) {
            support::ShowInfo(jcfy::ErrorOf(manager_.get()));
            return;
        }
        if (stored_->GetCount() > 0) {
            for (int i = 0; i < stored_->GetCount(); ++i) {
                ComPtr<IQWT_YKYJ_Jcfy6wItem> item, copy;
                stored_->GetJcfy6wItem(i, item);
                // The working list gets clones. If both lists shared their items, an edit would
                // change both sides and CollectChangedItems would find no difference.
                if (item) item->Clone(copy);
                if (copy) working_->AddItem(copy.get());
            }
            return;
        }
        // Comparing as text orders six-digit months as numbers would: "202102" takes the download,
        // while "202101" and earlier take the local list.
        if (jcfy::CurrentMonth() > "202101") {
            if (manager_->NetDownLoad(working_, view.get()) != 0) {
                support::ShowInfo(Format("获取名单失败，【%s】", jcfy::ErrorOf(manager_.get())));
            } else if (working_->GetCount() > 0) {
                // The store is read after the download, so that later comparisons have a stored
                // side to match the shown list against.
                if (manager_->LoadData(stored_, view.get()) != 0) support::ShowInfo(jcfy::ErrorOf(manager_.get()));
            } else {
                support::ShowInfo(
                    "获取成功，但根据税务局端掌握的数据没有符合政策条件的纳税人。如核实后确有符合政策条件的纳税人，"
                    "请联系主管税务机关办理。");
            }
        } else if (manager_->LocalDownLoad(working_, view.get()) != 0) {
            support::ShowInfo("自动统计名单失败，请根据政策自行如实确认。");
        } else if (working_->GetCount() > 0) {
            support::ShowInfo("统计结束，请根据纳税人的实际收入情况和需要对名单进行确认。");
        } else {
            support::ShowInfo("统计结束，未找到符合条件的纳税人，请对名单进行确认。");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "Tfrm_Jcfy6wkcqr.LoadData", e);
    }
}

void Tfrm_Jcfy6wkcqr::ClearGrid() {
    if (!grid_) return;
    // Must come before the rows go, because ending an edit writes to the row's item and repaints
    // its node.
    grid_->EndCellEdit();
    grid_->DataList().clear();
    rowNumbers_.clear();
    grid_->RefreshData();
}

// Rebuilds the rows from working_ with the current filter and sort order. Items filtered out stay
// in working_ and are still compared and saved.
void Tfrm_Jcfy6wkcqr::RefreshGrid() {
    const std::string xm = trim(edtXM->text().toStdString());
    const std::string zzhm = trim(edtZZHM->text().toStdString());
    const int answerIndex = cbbSFKC->currentIndex();
    const int answer = answerIndex >= 0 && answerIndex < cbbSFKC->RelateItems().size()
                           ? cbbSFKC->RelateItems().at(answerIndex).toInt()
                           : -1;
    grid_->BeginUpdate();
    // An open edit is finished first, so its answer is in the item before the answer filter reads
    // it.
    grid_->EndCellEdit();
    grid_->DataList().clear();
    rowNumbers_.clear();
    if (working_) {
        // The header's sort order is applied to the list itself. Without a sorted column, or on
        // one without a property, the rows go by name ascending.
        const int sortColumn = grid_->MainViewer().SortColumn();
        grid::TVSTColumn* column = grid_->Columns().GetItem(sortColumn);
        if (sortColumn > 0 && column && !column->PropName.empty())
            working_->Sort(column->PropName, grid_->MainViewer().SortAscending());
        else
            working_->Sort("XM", true);
        for (int i = 0; i < working_->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
            working_->GetJcfy6wItem(i, item);
            ComPtr<INsrItem> payee;
            if (item) item->GetNsrItem(payee);
            // An item without a payee gets no row but remains in working_, so it still counts when
            // the lists are compared.
            if (!payee) continue;
            std::string name, number;
            payee->GetXM(name);
            payee->GetZZHM(number);
            // Both filters match a part of the text, and both must match. An empty filter is found
            // at position 0 of any text and so lets each row pass.
            if (name.find(xm) == std::string::npos || number.find(zzhm) == std::string::npos) continue;
            if (answer != -1 && item->GetSFKC() != answer) continue;
            grid::RowObject row = item.get();
            // Taken before the row is appended, so the list's size is the row's own index: 0 for
            // the first one.
            rowNumbers_[row] = static_cast<int>(grid_->DataList().size());
            grid_->DataList().push_back(row);
        }
    }
    grid_->RefreshData();
    grid_->EndUpdate();
    btnExport->setEnabled(!grid_->DataList().empty());
}

// Clears the fields but does not refresh, so the rows keep the former filter until the next
// RefreshGrid.
void Tfrm_Jcfy6wkcqr::btnResetClick() {
    edtXM->clear();
    edtZZHM->clear();
    cbbSFKC->setCurrentIndex(0);
}

// Collects the items that are not stored yet or differ from their stored counterpart. If A is
// unchanged, B has a new answer and C is not stored, the result holds B and C. It reads working_,
// not the grid, so rows hidden by the filter are included. The result is null without a manager.
ComPtr<IQWT_YKYJ_Jcfy6wItems> Tfrm_Jcfy6wkcqr::CollectChangedItems() {
    // The choice in a combo that is still open has to reach its item before the comparison.
    grid_->EndCellEdit();
    ComPtr<IQWT_YKYJ_Jcfy6wItems> changed;
    if (manager_) manager_->NewJcfy6wItems(changed);
    if (!changed || !working_) return changed;
    for (int i = 0; i < working_->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_Jcfy6wItem> item, stored;
        working_->GetJcfy6wItem(i, item);
        if (!item) continue;
        std::string nsrid;
        item->GetNSRID(nsrid);
        if (stored_) stored_->FindByNsrid(nsrid, stored);
        if (!stored || !item->SameAs(stored.get())) changed->AddItem(item.get());
    }
    return changed;
}

void Tfrm_Jcfy6wkcqr::NotifyMainView() {
    if (ChangedFlag) jcfy::NotifyMainView(NotifyWindow);
}

// Sends the changed items and then merges the accepted ones into stored_. The dialog stays open
// after a save; a further click finds no changes, or only the refused ones, and closes in the
// first case.
void Tfrm_Jcfy6wkcqr::btnConfirmClick() {
    jkd::ReenableOnExit enable(btnConfirm);
    try {
        auto changed = CollectChangedItems();
        // Nothing to send: the main view is still told of earlier saves, updates or imports made
        // in this dialog.
        if (!changed || changed->GetCount() == 0) {
            NotifyMainView();
            accept();
            return;
        }
        if (!GetUIService()->Confirm("请按政策规定如实确认自1月份起直接按照全年6万元计算扣除的人员名单，避免申报表报送失败。"
                                     "选择直接按照6万元扣除的，必须从1月属期开始扣除。",
                                     0))
            return;
        ComPtr<IQWT_YKYJ_Jcfy6wItems> failed;
        auto view = jcfy::ProgressView();
        // A nonzero result means the save as a whole failed, and stored_ is left alone. Single
        // refusals come back in failed with a zero result.
        if (manager_->SaveDatas(changed.get(), failed, view.get()) != 0) {
            std::string text = jcfy::ErrorOf(manager_.get());
            if (jcfy::IsClosedYearAnswer(text))
                text = Format("该渠道已不支持修改【%s】年度的确认结果，如需修改，请联系主管税务机关办理。", jcfy::TaxYear());
            support::ShowInfo(Format("保存失败，%s", text));
            return;
        }
        ChangedFlag = true;
        if (failed && failed->GetCount() > 0) jcfy::ShowRefusedSummary(changed->GetCount(), failed.get());
        else support::ShowInfo("保存成功。");
        for (int i = 0; i < changed->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_Jcfy6wItem> item, refused, stored;
            changed->GetJcfy6wItem(i, item);
            if (!item) continue;
            std::string nsrid;
            item->GetNSRID(nsrid);
            if (failed) failed->FindByNsrid(nsrid, refused);
            // A refused item keeps differing from the stored one and is sent again next time: of
            // five sent with two refused, three are merged and the next confirmation collects two.
            if (refused) continue;
            stored_->FindByNsrid(nsrid, stored);
            if (stored) {
                stored->CopyFrom(item.get());
            } else {
                // A copy: the row edited later must still differ from what was stored.
                ComPtr<IQWT_YKYJ_Jcfy6wItem> copy;
                item->Clone(copy);
                if (copy) stored_->AddItem(copy.get());
            }
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("确认", "Tfrm_Jcfy6wkcqr.btnConfirmClick", e);
    }
}

// Replaces both lists with a fresh download, dropping unsaved answers, which is why it asks first.
void Tfrm_Jcfy6wkcqr::btnUpdateClick() {
    try {
        if (!manager_ || !GetUIService()->Confirm("更新后本地数据将被覆盖，是否确认更新？", 0)) return;
        ComPtr<IQWT_YKYJ_Jcfy6wItems> list;
        // The download goes into a list of its own, so a failure leaves the shown rows and their
        // edits as they were.
        manager_->NewJcfy6wItems(list);
        auto view = jcfy::ProgressView();
        if (manager_->NetDownLoad(list, view.get()) != 0) {
            support::ShowInfo(Format("更新失败，%s", jcfy::ErrorOf(manager_.get())));
            return;
        }
        ChangedFlag = true;
        // The grid is emptied before the lists, so that it holds no rows whose items have been
        // dropped.
        ClearGrid();
        stored_->Clear();
        working_->Clear();
        if (list && list->GetCount() > 0) {
            support::ShowInfo("更新成功。");
            // The downloaded list itself becomes the working one, while stored_ is read
            // separately; the two must not be the same list, or edits would go unnoticed.
            working_ = list;
            if (manager_->LoadData(stored_, view.get()) != 0) support::ShowInfo(jcfy::ErrorOf(manager_.get()));
            RefreshGrid();
        } else {
            support::ShowInfo("获取成功，但没有符合条件的纳税人名单。");
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("更新", "Tfrm_Jcfy6wkcqr.btnUpdateClick", e);
    }
}

void Tfrm_Jcfy6wkcqr::btnAddClick() {
    // The callback merges each accepted payee while the add dialog is still open; the grid is
    // rebuilt once, after it closes.
    if (ShowJcfyAddClerk(this, [this](IQWT_YKYJ_Jcfy6wItem* item) { ApplySavedItem(item); })) RefreshGrid();
}

// Brings an item that is already saved into both lists, so that it does not count as a change. It
// overwrites an unsaved answer for the same payee. A null item or missing lists are ignored, which
// DoImport relies on for empty entries.
void Tfrm_Jcfy6wkcqr::ApplySavedItem(IQWT_YKYJ_Jcfy6wItem* item) {
    if (!item || !working_ || !stored_) return;
    ChangedFlag = true;
    std::string nsrid;
    item->GetNSRID(nsrid);
    ComPtr<IQWT_YKYJ_Jcfy6wItem> shown, stored;
    working_->FindByNsrid(nsrid, shown);
    // An existing item is updated in place, so its row in the grid keeps referring to the same
    // object.
    if (shown) shown->CopyFrom(item);
    else working_->AddItem(item);
    stored_->FindByNsrid(nsrid, stored);
    if (stored) {
        stored->CopyFrom(item);
    } else {
        ComPtr<IQWT_YKYJ_Jcfy6wItem> copy;
        // A clone, since working_ was given the item itself and the stored side must not follow
        // its later edits.
        item->Clone(copy);
        if (copy) stored_->AddItem(copy.get());
    }
}

// The keys are those given to the menu actions in InitFilterControls; another key does nothing.
void Tfrm_Jcfy6wkcqr::pc_ImportPopSelect(const std::string& key) {
    if (key == "M_ImportFile") DoImport();
    else if (key == "M_ModuleDownload") DoModuleDownload();
}

void Tfrm_Jcfy6wkcqr::DoImport() {
    TraceScope trace("Tfrm_Jcfy6wkcqr.DoImport");
    try {
        if (!manager_) return;
        std::string file;
        if (!GetUIService()->OpenFileDialog(file, "", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx")) return;
        ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
        auto view = jcfy::ProgressView();
        if (manager_->ImportExcelObjects(items, file, view.get()) != 0) {
            const std::string text = jcfy::ErrorOf(manager_.get());
            // A failure without a text brings up no box, and the loop below still merges whatever
            // items came back.
            if (!text.empty()) GetUIService()->ShowResultText(text, "保存;关闭", "结果");
        } else {
            support::ShowInfo("导入成功");
        }
        // A partly failed import still stored what it could.
        for (int i = 0; items && i < items->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_Jcfy6wItem> item;
            items->GetJcfy6wItem(i, item);
            ApplySavedItem(item.get());
        }
        RefreshGrid();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", "Tfrm_Jcfy6wkcqr.DoImport", e);
    }
}

void Tfrm_Jcfy6wkcqr::DoModuleDownload() {
    TraceScope trace("Tfrm_Jcfy6wkcqr.DoModuleDownload");
    try {
        if (!manager_) return;
        // Offered as the default name; the dialog puts the user's choice into the same variable.
        std::string file = "减除费用扣除确认导入模板";
        if (!GetUIService()->SaveFileDialog(file, "保存", ".xlsx", "导出EXCEL文件（*.xlsx）|*.xlsx")) return;
        file = ExportFileName(file);
        auto view = jcfy::ProgressView();
        if (manager_->ExportTemplate(file, view.get()) == 0) {
            support::ShowInfo("减除费用扣除确认导入模板下载成功。");
            return;
        }
        ComPtr<IErrorInfo> error;
        manager_->GetErrorInfo(error);
        // The detailed result box is used when the manager has an error text, the plain message
        // when it has none.
        if (!support::ErrorText(error.get()).empty()) viewfw::ShowResultMessage("模板下载结果", error.get(), "关闭");
        else support::ShowInfo("减除费用扣除确认导入模板下载失败。");
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("模板下载", "Tfrm_Jcfy6wkcqr.DoModuleDownload", e);
    }
}

void Tfrm_Jcfy6wkcqr::btnExportClick() {
    try {
        const auto& selected = grid_->GetSelectedList();
        if (!manager_) return;
        if (selected.empty()) {
            support::ShowInfo("请选择需要导出的数据。");
            return;
        }
        // Stays empty when there is no agent information; the proposed file name then starts with
        // the underscore.
        std::string agentName;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        std::string file = Format("%s_%s_减除费用扣除确认名单", agentName, jcfy::TaxYear());
        if (!GetUIService()->SaveFileDialog(file, "", ".xlsx", "(*.xlsx)|*.xlsx")) return;
        file = ExportFileName(file);
        // The selected rows go into a list of their own, so the export covers just them and not
        // the whole working list.
        ComPtr<IQWT_YKYJ_Jcfy6wItems> items;
        manager_->NewJcfy6wItems(items);
        for (grid::RowObject row : selected)
            if (auto item = queryAs<IQWT_YKYJ_Jcfy6wItem>(row)) items->AddItem(item.get());
        auto view = jcfy::ProgressView();
        if (manager_->ExportFile(items.get(), file, view.get()) == 0) support::ShowInfo("导出成功。");
        else support::ShowInfo(Format("导出失败，%s。", jcfy::ErrorOf(manager_.get())));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "Tfrm_Jcfy6wkcqr.btnExportClick", e);
    }
}

// Holds the dialog open in two cases: the lists differ in length, meaning some payees were never
// confirmed, or the user declines to drop changed answers. With four payees shown and three stored
// the first applies; with four and four, the comparison of the answers decides.
void Tfrm_Jcfy6wkcqr::reject() {
    try {
        if (stored_ && working_ && stored_->GetCount() != working_->GetCount()) {
            support::ShowInfo("当前存在符合政策但未确认是否需要扣除6万元减除费用的记录，请先确认。");
            return;
        }
        auto changed = CollectChangedItems();
        if (changed && changed->GetCount() > 0 &&
            !GetUIService()->Confirm("当前存在已修改但未保存的记录，是否确认取消？", 0))
            return;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("关闭", "Tfrm_Jcfy6wkcqr.FormCloseQuery", e);
    }
    // Also reached when a check above threw: the failure is reported, but the dialog still closes
    // instead of trapping the user.
    NotifyMainView();
    viewfw::Tfrm_CustomedDlg::reject();
}

// Opens the dialog and returns after it is closed. A nonzero flag makes the first load skip the
// stored records and fetch the list anew. Standard exceptions are reported here and do not reach
// the caller.
void ShowJcfy6wkcqr(win::WinHandle notifyWindow, QWidget* owner, std::int32_t flag) {
    TraceScope trace("ShowJcfy6wkcqr");
    try {
        Tfrm_Jcfy6wkcqr dlg(owner, notifyWindow, flag != 0);
        dlg.ShowModal();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowJcfy6wkcqr", e);
    }
}

}  // namespace qwt::wagetax::views
