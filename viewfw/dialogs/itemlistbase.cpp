/*
 * Builds a paged, sortable record list window and supplies the free helpers in itemlist that make
 * up its grid, tool row, search panel and pager. The window reaches its records through family_,
 * which loads, pages, sorts, totals and saves them. Showing the window starts a one-shot timer;
 * its handler prepares the manager and columns, checks whether the month is declared, then loads.
 * ShowVstData copies the current page into the grid, and ShowTSLHZInfo refreshes the totals.
 * IsDeclared blocks adding, importing and deleting, while DataChanged decides whether closing
 * tells the caller to refresh.
 */
#include "viewfw/dialogs/itemlistbase.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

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
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw {

namespace itemlist {

using paged::NewButton;
using paged::NewLabel;
using paged::NewPop;

std::string EditText(const QLineEdit* e) { return trim(e->text().toStdString()); }

// A null row gives an empty pointer, so callers can test the result once instead of testing the
// row first.
ComPtr<IInterface> RecordOf(grid::RowObject row) { return row ? ComPtr<IInterface>(row) : ComPtr<IInterface>(); }

// Any hook may be left empty: the callbacks built here test their function before calling it. The
// caller owns the returned grid, and whatever the hooks capture must outlive it.
std::unique_ptr<grid::TVSTGridViewer> NewListGrid(QWidget* parent, GridHooks hooks) {
    auto grid = std::make_unique<grid::TVSTGridViewer>(parent);
    grid::TVstUtils::InitVst(grid.get(), true, true);
    grid->SetEditable(true);
    grid->Options().SetSortable(true);
    grid->Options().SetCheckSupport(true);
    grid->Options().SetShowSelectAll(true);
    if (hooks.cells) grid->SetValueAccessor(hooks.cells);
    auto funcs = GetBaseFuncs();
    grid->Events().OnCompare = [funcs, kindOf = std::move(hooks.compareKind)](
                                   const grid::GridValue& a, const grid::GridValue& b, int& result,
                                   const std::string& prop) {
        // Without a compare kind for the property the result is 0, so the two values count as
        // equal and the comparison gives no order.
        const auto kind = kindOf ? kindOf(prop) : std::optional<grid::TVstCompareKind>();
        result = kind ? grid::TVstUtils::CompareValues(*kind, a, b, funcs.get()) : 0;
    };
    grid->Events().SetOnDblClick([dblClick = std::move(hooks.dblClick)](grid::RowObject, int) {
        if (dblClick) dblClick();
    });
    // The list sorts the manager's records itself; the header only reports the click.
    grid->Events().OnSortChanged = std::move(hooks.sortChanged);
    grid->Events().SetOnCreateEditor([editor = std::move(hooks.editor)](grid::RowObject row, grid::TVSTColumn* column,
                                                                        std::shared_ptr<kit::IVTEditLink>& link) {
        // An empty link tells the grid that this hook has no editor for the cell.
        link = editor ? editor(row, column) : nullptr;
    });
    return grid;
}

// A double click while a cell is being edited only ends that edit. It takes a further double
// click, with no edit open, to call modify.
void OpenSelectedRow(grid::TVSTGridViewer* grid, const std::function<void()>& modify) {
    if (!grid || grid->GetSelectedList().empty()) return;
    if (grid->MainTree()->IsEditing()) {
        grid->EndCellEdit();
        return;
    }
    modify();
}

// The view is emptied and refilled from source before the user's column set is applied, because
// the set works on the columns already in the view. The result is empty when there is no view or
// no set manager; otherwise the caller must hold it for as long as grid columns point at its
// entries.
ComPtr<IColumnSetItems> ApplyUserColumnSet(IColumnInfos* view, IColumnInfos* source, const std::string& key) {
    ComPtr<IColumnSetItems> set;
    if (!view) return set;
    view->Clear();
    if (source) view->Assign(source);
    if (auto setManager = GetColumnSetManager()) {
        setManager->ApplyColumnSet(key, view);
        setManager->GetCurrentItems(set);
    }
    return set;
}

grid::TVSTColumn* AddListColumn(grid::TVSTGridViewer* grid, IColumnInfo* info, IColumnSetItems* set,
                                bool twelveAsText) {
    // The grid creates the column and hands back a plain pointer, so callers must not delete it.
    grid::TVSTColumn* column = grid->Columns().Add();
    paged::SetColumnFromInfo(column, info, twelveAsText);
    // A column the import does not fill is read-only and left out of the batch change.
    column->Configured = !info->GetIsImport();
    column->Editable = info->GetEditable();
    ComPtr<IColumnSetItem> entry;
    // The entry is looked up by the column's property name, so this has to follow
    // SetColumnFromInfo. With no set or no match, Data stays null and StoreHeaderSort later
    // refuses to sort by this column.
    if (set) set->FindItem(column->PropName, entry);
    column->Data = entry.get();  // kept alive by the caller's set
    return column;
}

// Records a header click as the set's sort and saves the set under key. It returns false, and
// stores nothing, when the column carries no set entry, so the caller must then leave the rows as
// they are.
bool StoreHeaderSort(IColumnSetItems* set, grid::TVSTColumn* column, bool ascending, const std::string& key) {
    auto* entry = column ? static_cast<IColumnSetItem*>(column->Data) : nullptr;
    if (!entry || !set) {
        LogError("AVSTColumn.Data 没有赋值列信息");
        return false;
    }
    // Earlier sort marks go first, so that the clicked column is the only one left with an order.
    // The order is 1 for ascending and 2 for descending, which SavedSort reads back.
    set->ClearSortOrder();
    entry->SetSortOrder(ascending ? 1 : 2);
    if (auto setManager = GetColumnSetManager()) setManager->SaveColumnSetItems(key, set);
    return true;
}

// Reads the sort kept by StoreHeaderSort. An order of 0 or an empty property means no sort; an
// order of 2 with a property returns true with ascending false. The outputs are meaningful only
// when the result is true.
bool SavedSort(IColumnSetItems* set, std::string& prop, bool& ascending) {
    if (!set) return false;
    std::int32_t order = 0;
    set->GetSort(order, prop);
    ascending = order == 1;
    return order != 0 && !prop.empty();
}

void ToggleSearchPanel(QWidget* panel, QWidget* within, kit::TQWTSpeedButton* find) {
    // isVisibleTo asks whether the panel would show if within were shown, so the toggle also works
    // while the window itself is hidden.
    const bool open = !panel->isVisibleTo(within);
    panel->setVisible(open);
    find->SetDown(open);
    find->SetCaption(open ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

// Tells the user first, then locks the grid as a whole and marks the column descriptions
// read-only. Grid columns copied their Editable flag when AddListColumn built them, so the
// grid-wide switch is what covers those already on screen. Either pointer may be null. With
// visibleOnly, hidden columns keep their flag.
void LockDeclaredMonth(const std::string& monthText, grid::TVSTGridViewer* grid, IColumnInfos* columns,
                       bool visibleOnly) {
    GetUIService()->ShowInfo("您本月[" + monthText + "]数据已经申报，不能修改明细数据！", 0);
    if (grid) grid->SetEditable(false);
    for (int i = 0; columns && i < columns->GetCount(); ++i) {
        ComPtr<IColumnInfo> info;
        columns->GetColumn(i, info);
        if (info && (!visibleOnly || info->GetVisible())) info->SetEditable(false);
    }
}

// An empty selection gets a message and false, with no question asked. nameOf is called only when
// exactly one row is selected; three rows are asked about by their count, [3].
bool ConfirmDelete(const std::vector<grid::RowObject>& selected,
                   const std::function<std::string(grid::RowObject)>& nameOf) {
    if (selected.empty()) {
        GetUIService()->ShowInfo("请选择要删除的信息！", 0);
        return false;
    }
    const std::string question = selected.size() > 1
                                     ? "确认要删除这[" + std::to_string(selected.size()) + "]条信息？"
                                     : "确认要删除[" + nameOf(selected.front()) + "]这条信息？";
    return GetUIService()->Confirm(question, 0);
}

// The head panel is created but not yet placed in the outer layout. The caller fills headRows and
// then adds the head, so it decides what stands above and below it.
ListFrame NewListFrame(QWidget* form, const QString& styleSheet, const char* headName) {
    form->setStyleSheet(styleSheet);
    form->resize(1000, 700);
    ListFrame frame;
    frame.outer = new QVBoxLayout(form);
    frame.outer->setContentsMargins(0, 0, 0, 0);
    frame.outer->setSpacing(0);
    frame.head = new QWidget(form);
    frame.head->setObjectName(QString::fromLatin1(headName));
    frame.headRows = new QVBoxLayout(frame.head);
    frame.headRows->setContentsMargins(12, 0, 12, 0);
    frame.headRows->setSpacing(0);
    return frame;
}

// Creates the buttons from left to right and hands them out through the reference parameters. The
// stretch after the import button pushes export and search to the right edge.
void AddToolRow(QHBoxLayout* row, QWidget* parent, const char* findName, kit::TQWTSpeedButton*& back,
                kit::TQWTSpeedButton*& add, kit::TPopControl*& import, kit::TPopControl*& exportPop,
                kit::TQWTSpeedButton*& find) {
    back = NewButton(parent, "返回", 64, "btnBack");
    row->addWidget(back);
    add = NewButton(parent, "添加", 72, "btn_Add");
    row->addWidget(add);
    import = NewPop(parent, "导入", 80, "pc_Import");
    row->addWidget(import);
    row->addStretch();
    exportPop = NewPop(parent, "导出", 80, "pc_Export");
    row->addWidget(exportPop);
    find = NewButton(parent, "展开查询条件", 120, findName);
    row->addWidget(find);
}

// Returns the row layout and hands the panel out by reference. The panel is not in any layout yet,
// so the caller has to add it.
QHBoxLayout* NewRowPanel(QWidget* parent, const char* name, QWidget*& panel) {
    panel = new QWidget(parent);
    panel->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// The caption comes in as a finished label so that the caller can keep a pointer to it and change
// its text later. Only the value label is returned.
QLabel* AddFigure(QHBoxLayout* row, QWidget* parent, QLabel* caption, const char* initial, const char* name,
                  const char* unit) {
    QLabel* value = NewLabel(parent, initial, true, name);
    row->addWidget(caption);
    row->addWidget(value);
    row->addWidget(NewLabel(parent, unit));
    return value;
}

QWidget* AddSearchPanel(QWidget* parent, QVBoxLayout* rows, kit::TQWTEdit*& gh, kit::TQWTEdit*& xm,
                        kit::TQWTEdit*& zzhm, kit::TQWTComboBox*& marks, kit::TQWTSpeedButton*& search,
                        kit::TQWTSpeedButton*& clear) {
    paged::SearchRow row;
    QWidget* panel = paged::NewSearchPanel(parent, row);
    // The two ties are matched by position. Several of these pointers share a type, so a swapped
    // pair would still compile and connect the wrong edits.
    std::tie(gh, xm, zzhm, marks, search, clear) =
        std::tie(row.gh, row.xm, row.zzhm, row.marks, row.search, row.clear);
    rows->addWidget(panel);
    return panel;
}

// The stretch factor of 1 gives the client panel all spare height, while the pager bar below keeps
// its own.
QWidget* AddClientAndPager(QWidget* form, QVBoxLayout* outer, kit::TQWTSpeedButton*& pre, QLabel*& count,
                           kit::TQWTSpeedButton*& next, QLabel*& info, kit::TQWTEdit*& size) {
    auto* client = new QWidget(form);
    client->setObjectName(QStringLiteral("pnlClientPanel"));
    outer->addWidget(client, 1);
    outer->addWidget(paged::NewPagerBar(form, pre, count, next, info, size));
    return client;
}

// The context object is the receiver of every connection, so Qt drops them when it is destroyed
// and the actions cannot run on a window that has gone.
void ConnectSearchAndPager(QObject* context, kit::TQWTSpeedButton* find, const paged::SearchRow& search,
                           const paged::PagerBar& pager, const SearchAndPagerActions& actions) {
    QObject::connect(find, &kit::TQWTSpeedButton::clicked, context, actions.find);
    QObject::connect(search.search, &kit::TQWTSpeedButton::clicked, context, actions.search);
    QObject::connect(search.clear, &kit::TQWTSpeedButton::clicked, context, actions.clear);
    QObject::connect(pager.pre, &kit::TQWTSpeedButton::clicked, context, actions.prev);
    QObject::connect(pager.next, &kit::TQWTSpeedButton::clicked, context, actions.next);
    // textEdited fires for typing only, not for setText, so writing the size back from
    // ShowPageInfo does not trigger this action.
    QObject::connect(pager.size, &QLineEdit::textEdited, context, actions.sizeTyped);
    // Enter and leaving the edit both end the entry.
    QObject::connect(pager.size, &QLineEdit::editingFinished, context, actions.sizeDone);
}

// The timer is returned stopped. It fires once per start, and because the parent is also the
// receiver, load is not called after the parent is destroyed.
QTimer* NewLoadTimer(QObject* parent, int interval, const std::function<void()>& load) {
    auto* timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, parent, load);
    return timer;
}

// Returns the row only when exactly one is selected. For none or several the user has already been
// told, through the message here or through many, so a caller just stops on null.
grid::RowObject RowToModify(grid::TVSTGridViewer* grid, const std::function<void()>& many) {
    if (!grid) return nullptr;
    const auto selected = grid->GetSelectedList();
    if (selected.size() > 1) {
        many();
        return nullptr;
    }
    if (selected.empty()) {
        GetUIService()->ShowInfo("请选择修改数据！", 0);
        return nullptr;
    }
    return selected.front();
}

// Turns a year and month into a full date before formatting: "202403" becomes "2024-03-01", which
// is then put through pattern. Text shorter than six characters comes back unchanged, and anything
// after the sixth character is ignored.
std::string MonthText(const std::string& sdyf, const char* pattern) {
    if (sdyf.size() < 6) return sdyf;
    std::string text;
    GetBaseFuncs()->FormatDateText(sdyf.substr(0, 4) + "-" + sdyf.substr(4, 2) + "-01", pattern, text);
    return text;
}

// The result follows the order of the mapping, not that of source. Mapped names that source does
// not know are skipped, and a null source gives a set with no columns added.
ComPtr<IColumnInfos> MappedColumns(IColumnInfos* source, const TExcelColumnMapping& mapping) {
    ComPtr<IColumnInfos> mapped = paged::NewColumnInfos();
    for (const auto& rec : mapping) {
        const int at = source ? source->IndexOfPropName(rec.PropName) : -1;
        if (at < 0 || !mapped) continue;
        ComPtr<IColumnInfo> column;
        source->GetColumn(at, column);
        if (column) mapped->Add(column.get());
    }
    return mapped;
}

// Null arguments and null rows are skipped, so this can add nothing without raising an error.
void AddRowsToExport(IExportInfo* info, IItems* rows) {
    ComPtr<IItems> target;
    if (info) info->GetExportItems(target);
    for (int i = 0; rows && target && i < rows->GetCount(); ++i) {
        ComPtr<IInterface> row;
        rows->GetItem(i, row);
        if (row) target->Add(row.get());
    }
}

// The file is chosen before the export object is made, so cancelling costs nothing. An empty
// result means either that no file was chosen or that newInfo gave nothing, and the caller should
// stop without exporting.
ComPtr<IExportInfo> PrepareExport(const std::string& sdyf, const std::string& caption,
                                  const std::function<ComPtr<IExportInfo>()>& newInfo, IItems* rows) {
    std::string file;
    if (!paged::ChooseExportFile(sdyf, caption, file)) return {};
    ComPtr<IExportInfo> info = newInfo();
    if (!info) return {};
    info->SetFileName(file);
    info->SetExportNumber(1);
    AddRowsToExport(info.get(), rows);
    return info;
}

}  // namespace itemlist

using namespace itemlist;

// ---- creation and layout ------------------------------------------------------------------------

TfrmItemListBase::TfrmItemListBase(ItemListFamily* family, ItemListMenuKeys keys, const char* logClass,
                                   QWidget* parent)
    : Tfrm_CustomedViewer(parent), keys_(keys), family_(family), logClass_(logClass) {
    // The name has to be set before BuildLayout, which puts objectName() into the style sheet
    // selector.
    setObjectName(QString::fromLatin1(logClass));
    // This runs outside the try block: a failure here ends construction, while a failure in the
    // steps below is only logged and leaves a window whose widgets exist.
    BuildLayout();
    try {
        // With a zero handle nobody is notified; the opener sets it if it wants the refresh
        // message.
        CallerHandle = 0;
        DataChanged = false;
        pnlSearchPanel->hide();
        SizeHead();
        InitPopMenus();
        InitControlsValue();
        // If an earlier step throws, this stays empty, which is why InitColumns tests it before
        // use.
        columnInfos_ = paged::NewColumnInfos();
    } catch (const std::exception& e) {
        // Building the window, not an action of the user's: it opens with what could be built and the
        // log keeps why; the user's next action on it reports its own failure.
        LogError(LogTag("FormCreate") + e.what());
    }
}

TfrmItemListBase::~TfrmItemListBase() {
    // The caller reloads its figures once the list that changed them goes.
    if (DataChanged && CallerHandle != 0) win::PostWinMessage(CallerHandle, kItemListRefreshMessage, 1, 0);
    // The grid's callbacks capture this window and its columns point into columnSet_, so the grid
    // goes while those members still exist.
    grid_.reset();
    mapping_.clear();
}

// Creates all child widgets and then connects them. The rows enter the head from top to bottom as
// figures, tools and search, with the client panel and pager beneath the head.
void TfrmItemListBase::BuildLayout() {
    const ListFrame frame = NewListFrame(this, QStringLiteral("#%1{background:white;}").arg(objectName()), "pnlHead");
    QVBoxLayout* outer = frame.outer;
    QVBoxLayout* head = frame.headRows;
    pnlHead = frame.head;

    QHBoxLayout* unit = NewRowPanel(pnlHead, "pnlUintInfo", pnlUintInfo);
    pnlUintInfo->setFixedHeight(40);
    QHBoxLayout* sdyf = NewRowPanel(pnlUintInfo, "pnlSDYF", pnlSDYF);
    lblSDYF = NewLabel(pnlSDYF, "", true, "lblSDYF");
    sdyf->addWidget(lblSDYF);
    lblBBInfo = NewLabel(pnlSDYF, "", true, "lblBBInfo");
    sdyf->addWidget(lblBBInfo);
    unit->addWidget(pnlSDYF);
    unit->addSpacing(12);
    QWidget* p = pnlUintInfo;
    lblRS = AddFigure(unit, p, NewLabel(p, "申报总人数："), "0", "lblRS", " 人");
    unit->addSpacing(12);
    // This caption and the tax caption further down are kept as members, so their wording can be
    // changed after the layout is built.
    lbl20 = NewLabel(p, "收入总额：", false, "lbl20");
    lblSRZE = AddFigure(unit, p, lbl20, "0.00", "lblSRZE", " 元");
    unit->addSpacing(12);
    lblYNSE = AddFigure(unit, p, NewLabel(p, "应纳税额："), "0.00", "lblYNSE", " 元");
    unit->addSpacing(12);
    lblTaxCaption = NewLabel(p, "应补（退）税额：", false, "lblTaxCaption");
    lblYINGKJSE = AddFigure(unit, p, lblTaxCaption, "0.00", "lblYINGKJSE", " 元");
    unit->addStretch();
    head->addWidget(pnlUintInfo);

    pnl_Operater = new QWidget(pnlHead);
    pnl_Operater->setObjectName(QStringLiteral("pnl_Operater"));
    // SizeHead counts this height as a literal 50, so the two numbers must change together.
    pnl_Operater->setFixedHeight(50);
    toolLayout = new QHBoxLayout(pnl_Operater);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    AddToolRow(toolLayout, pnl_Operater, "btn_Find", btnBack, btn_Add, pc_Import, pc_Export, btn_Find);
    head->addWidget(pnl_Operater);

    pnlSearchPanel = AddSearchPanel(pnlHead, head, edtEdtGH, edtEdtXM, edtEdtZZHM, cbxSFJCLSGL_search, btnSearch,
                                    btnClear);
    outer->addWidget(pnlHead);
    pnlClientPanel =
        AddClientAndPager(this, outer, btnPagePrev, lblPageRecCount, btnPageNext, lblPageInfo, edtPageNum);

    // The timer is only created here; FormShow starts it. Its 1 ms interval lets control return to
    // the event loop before the load begins.
    tmrLoad = NewLoadTimer(this, 1, [this] { tmrLoadTimer(); });
    tmrLoad->setObjectName(QStringLiteral("tmrLoad"));

    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, [this] { btnBackClick(); });
    connect(btn_Add, &kit::TQWTSpeedButton::clicked, this, [this] { btn_AddClick(); });
    connect(pc_Import, &kit::TPopControl::popSelect, this, &TfrmItemListBase::pc_ImportPopSelect);
    connect(pc_Export, &kit::TPopControl::popSelect, this, &TfrmItemListBase::pc_ExportPopSelect);
    // The braces fill the structures by position. The pager labels stand in a different order here
    // than in the AddClientAndPager call, and swapping them would still compile.
    ConnectSearchAndPager(this, btn_Find, {edtEdtGH, edtEdtXM, edtEdtZZHM, cbxSFJCLSGL_search, btnSearch, btnClear},
                          {btnPagePrev, lblPageInfo, btnPageNext, lblPageRecCount, edtPageNum},
                          {[this] { btn_FindClick(); }, [this] { btnSearchClick(); }, [this] { btnClearClick(); },
                           [this] { btnPagePrevClick(); }, [this] { btnPageNextClick(); },
                           [this] { paged::CapPageSizeEdit(edtPageNum); }, [this] { edtPageNumExit(); }});
}

// The head has a fixed height, so this must run after each change of the search panel's
// visibility. With the panel closed it is 40 + 50 = 90 pixels; open, the panel's own height is
// added.
void TfrmItemListBase::SizeHead() {
    pnlHead->setFixedHeight(pnlUintInfo->height() + 50 +
                            (pnlSearchPanel->isVisibleTo(pnlHead) ? pnlSearchPanel->height() : 0));
}

// The keys given here are the same ones that SetMenuItemEnabled uses to switch an entry and that
// pc_ImportPopSelect compares with the chosen entry's name, so all three places must agree.
void TfrmItemListBase::InitPopMenus() {
    menus_.Clear();
    menus_.Add(pc_Import, "导入数据", keys_.importFile);
    menus_.Add(pc_Import, "模板下载", keys_.download);
    menus_.Add(pc_Export, "导出当页", keys_.exportPage);
    menus_.Add(pc_Export, "导出全部", keys_.exportAll);
    menus_.Rebuild({pc_Import, pc_Export});
}

// Changing an entry's enabled state and showing it are separate steps: ApplyEntryStates sets the
// states first and then calls this so that the drop-downs pick them up.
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

std::string TfrmItemListBase::MonthText() const { return itemlist::MonthText(SDYF); }

// Prepares everything that needs no records: the month, page size text, titles, progress view and
// grid. It has to run before the first load, since InitManager reads the page size edit and
// InitColumns does nothing without a grid.
void TfrmItemListBase::InitView() {
    pnlSearchPanel->hide();
    SizeHead();
    if (family_) SDYF = family_->IncomeMonth();
    std::int32_t pageSize = 1000;
    if (auto config = GetGlobalSysConfig()) pageSize = config->GetPageSize();
    // A configured size of zero or less falls back to 1000, as does a missing configuration. The
    // value is only text here; InitManager applies it to the pager.
    edtPageNum->setText(QString::number(pageSize > 0 ? pageSize : 1000));
    lblBBInfo->setText(QString::fromStdString(Caption()));
    setWindowTitle(lblBBInfo->text());
    // The same progress view is later passed to both loading and deleting.
    GetUIService()->GetProgressView(progress_);
    CreateGrid();
}

void TfrmItemListBase::CreateGrid() {
    GridHooks hooks;
    if (family_) hooks.cells = family_->CellValues();
    // GH is compared as a job number; every other property is compared as text.
    hooks.compareKind = [](const std::string& prop) {
        return prop == "GH" ? grid::TVstCompareKind::JobNumber : grid::TVstCompareKind::Text;
    };
    hooks.dblClick = [this] { GridDblClick(); };
    hooks.sortChanged = [this](grid::TVSTColumn* column, bool ascending) { VSTSortEvent(column, ascending); };
    hooks.editor = [this](grid::RowObject row, grid::TVSTColumn* column) {
        // The flag is tested each time an editor is requested, because CheckDeclared sets it only
        // after the grid has been created.
        return IsDeclared ? nullptr : CreateEditor(row, column);
    };
    grid_ = NewListGrid(pnlClientPanel, std::move(hooks));
}

void TfrmItemListBase::FormResize() {
    Tfrm_CustomedViewer::FormResize();
    // The client panel has no layout, so the grid's frame does not follow it by itself and is
    // resized here.
    if (grid_ && grid_->Frame()) grid_->Frame()->resize(pnlClientPanel->size());
}

// ---- the first load -----------------------------------------------------------------------------

void TfrmItemListBase::FormShow() {
    Tfrm_CustomedViewer::FormShow();
    // Showing the window again after it was hidden must not load a second time and discard the
    // user's current page.
    if (shown_) return;
    shown_ = true;
    // The first load runs once the view has appeared.
    tmrLoad->start();
}

void TfrmItemListBase::FormClose(win::CloseAction& action) {
    // A close before the first load ran must not let the load start on a closing view, and a close
    // while it runs ends it.
    tmrLoad->stop();
    // A load in progress looks at this flag between its steps, so it has to be set before the base
    // class handles the close.
    closing_ = true;
    Tfrm_CustomedViewer::FormClose(action);
    // Set after the base call so that it overrides whatever action the base class chose.
    action = win::CloseAction::Free;
}

// Runs the first load step by step: manager and columns, BeforeLoad, the declared check, the data,
// AfterLoad, then the payees. Message boxes and pumped events between the steps can close or
// destroy the window, so told() is asked after the steps that can report a message or request a
// close.
void TfrmItemListBase::tmrLoadTimer() {
    TraceScope trace(TraceName("tmrLoadTimer"));
    tmrLoad->stop();
    if (closing_ || !family_) return;
    // The guard turns null when the window is deleted. It must be tested before members are
    // touched after anything that runs an event loop.
    QPointer<TfrmItemListBase> alive(this);
    // The window stays disabled while the load pumps events, so the user cannot start a second
    // action halfway through.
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
            // Showing the message runs events of its own, so the window may have gone since the
            // first test.
            if (!alive) return true;
            if (!closeView && !closing_) return false;
            setEnabled(true);
            // close() is skipped when a close is already under way, so that it is not started
            // twice.
            if (!closing_) close();
            return true;
        };
        InitManager(msg, closeView);
        if (told()) return;
        msg.clear();
        BeforeLoad(msg, closeView);
        if (told()) return;
        family_->ResetQuery();
        // LoadData passes this list to the manager, and after loading ShowSetAside gets the same
        // list.
        ComPtr<IItems> setAside = family_->NewItems();
        CheckDeclared();
        if (!alive || closing_) return;
        if (IsDeclared) {
            // A declared month is loaded without a set-aside list, and both AfterLoad and
            // ShowSetAside are skipped for it.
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
            // LoadData has already set DataChanged through ShowTSLHZInfo. Loading alone is no
            // change, so the flag is cleared here; otherwise merely opening and closing the list
            // would make the caller refresh.
            DataChanged = false;
        }
    } catch (const std::exception& e) {
        ReportActionFailure("加载数据", TraceName("tmrLoadTimer"), e);
    }
    // Placed after the catch so that a failed load also gives the window back to the user.
    if (alive) setEnabled(true);
}

// A missing manager throws and is reported by tmrLoadTimer. A nonzero result from Init instead
// returns the manager's message and asks for the window to close.
void TfrmItemListBase::InitManager(std::string& msg, bool& closeView) {
    // Pending events are handled first, which lets the window paint but also lets the user close
    // it.
    QCoreApplication::processEvents();
    if (!family_ || !family_->HasManager()) throw std::runtime_error("FTaxItemManager = nil");
    if (family_->Init() != 0) {
        if (auto e = family_->Error()) e->GetErrorMsg(msg);
        closeView = true;
        return;
    }
    // The page size reaches the pager before any records are loaded, so the first BuildPage
    // already uses it.
    if (auto pager = family_->Pager()) paged::ApplyPageSize(pager.get(), edtPageNum);
    InitColumns();
}

// Leaves the message empty and closeView false, which tmrLoadTimer takes as leave to go on.
// Setting closeView ends the load; a message alone is shown and the load continues.
void TfrmItemListBase::BeforeLoad(std::string& msg, bool& closeView) {
    msg.clear();
    closeView = false;
}

void TfrmItemListBase::AfterLoad(std::string& msg, bool& closeView) {
    msg.clear();
    closeView = false;
}

// The flag is set first because ApplyEntryStates reads it. The month in the message comes from
// lblSDYF, which the caller must have filled already.
void TfrmItemListBase::CheckDeclared() {
    IsDeclared = family_ && family_->IsDeclared();
    if (!IsDeclared) return;
    ApplyEntryStates();
    LockDeclaredMonth(lblSDYF->text().toStdString(), grid_.get(), family_->Columns().get(), true);
}

// ---- columns ------------------------------------------------------------------------------------

void TfrmItemListBase::InitColumns() {
    try {
        if (!columnInfos_ || !family_ || !grid_) return;
        // The set is kept in a member because each grid column's Data points at an entry inside
        // it.
        columnSet_ = ApplyUserColumnSet(columnInfos_.get(), family_->Columns().get(), family_->ColumnSetKey());
        RebuildGridColumns(columnInfos_.get());
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(LogTag("InitColumns") + e.what());
    }
}

void TfrmItemListBase::RebuildGridColumns(IColumnInfos* infos) {
    paged::ResetToCheckColumn(grid_->Columns());
    for (int i = 0; infos && i < infos->GetCount(); ++i) {
        ComPtr<IColumnInfo> info;
        infos->GetColumn(i, info);
        // A column is left out only if it is neither visible nor exported. A hidden column marked
        // for export is still built.
        if (!info || (!info->GetVisible() && !info->GetIsExport())) continue;
        SetFooter(info.get(), AddColumn(info.get()));
    }
    grid_->BuildGrid();
}

grid::TVSTColumn* TfrmItemListBase::AddColumn(IColumnInfo* info) {
    return AddListColumn(grid_.get(), info, columnSet_.get(), true);
}

// Columns of type 2 or 3 get a total, except BQQTKC.JCFY. The three names tested first show "--"
// whatever their type.
void TfrmItemListBase::SetFooter(IColumnInfo* info, grid::TVSTColumn* column) {
    if (!column) return;
    const std::string& prop = column->PropName;
    // A rate, a quick deduction or a price per share has no meaningful total.
    if (prop == "SSKCS" || prop == "SL" || prop == "MGJSJG") {
        column->Footer().DisplayFormat = "--";
        column->Footer().Alignment = 2;
        return;
    }
    const std::int32_t type = info->GetColumnType();
    paged::SetColumnFooter(column, (type == 2 || type == 3) && prop != "BQQTKC.JCFY");
}

// Inserts both buttons directly after Add. With Back at 0 and Add at 1, Delete goes to 2 and
// Modify to 3, and the import button moves from 2 to 4.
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

// Queries the manager with the current search fields and shows the result. Exceptions are reported
// here and not passed on, so the caller cannot tell a failed load from a good one.
void TfrmItemListBase::LoadData(ComPtr<IItems> setAside) {
    TraceScope trace(TraceName("LoadData"));
    try {
        if (!family_ || !family_->HasManager()) return;
        FillQueryCondition();
        // Only -1 counts as failure. The method then returns before ShowVstData, so the grid is
        // not refilled.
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

// Export depends on the whole loaded list, not on the current page. ShowVstData calls this on
// every refresh, so the buttons follow the list as it fills or empties.
void TfrmItemListBase::ApplyEntryStates() {
    ComPtr<IItems> all = family_ ? family_->AllItems() : nullptr;
    const bool hasData = all && all->GetCount() > 0;
    SetMenuItemEnabled(keys_.exportPage, hasData);
    SetMenuItemEnabled(keys_.exportAll, hasData);
    pc_Export->setEnabled(hasData);
    btn_Add->setEnabled(!IsDeclared);
    pc_Import->setEnabled(!IsDeclared);
    // The import entries are only switched off here; no branch switches them on again for an
    // undeclared month.
    if (IsDeclared) {
        SetMenuItemEnabled(keys_.importFile, false);
        SetMenuItemEnabled(keys_.download, false);
    }
    RebuildPopControls();
}

void TfrmItemListBase::ApplySavedSort(IItems* list) {
    std::string prop;
    bool ascending = true;
    if (list && family_ && SavedSort(columnSet_.get(), prop, ascending)) family_->Sort(list, prop, ascending);
}

// Refills the grid from the manager's current page without querying again. resetPage rebuilds the
// pages, needed when the list or page size has changed; applySort orders the rows of the page by
// the saved sort.
void TfrmItemListBase::ShowVstData(bool resetPage, bool applySort) {
    TraceScope trace(TraceName("ShowVstData"));
    if (!grid_ || !family_ || !family_->HasManager()) return;
    ApplyEntryStates();
    // The matching EndUpdate stands after the catch, so an exception caught there does not leave
    // the grid locked.
    grid_->BeginUpdate();
    try {
        // This must come before PageItems, because rebuilding the pages can change which records
        // the current page holds.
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
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(LogTag("ShowVstData") + ":" + e.what());
    }
    grid_->EndUpdate();
    grid_->RefreshData();
}

void TfrmItemListBase::ShowPageInfo(bool resetPage) {
    ComPtr<IPageInfo> pager = family_ ? family_->Pager() : nullptr;
    if (!pager) return;
    // Skipped when merely paging, so that the page chosen by NextPage or PriorPage stays current.
    if (resetPage) pager->BuildPage();
    paged::ShowPagerState(pager.get(), {btnPagePrev, lblPageInfo, btnPageNext, lblPageRecCount, edtPageNum},
                          resetPage);
    // The edit shows the size the pager really uses, which replaces whatever the user typed.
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
    // Set even when reading the totals failed, since the caller's figures may be out of date all
    // the same. tmrLoadTimer clears it again after the first load.
    DataChanged = true;
}

void TfrmItemListBase::ScrollFooterLeft() {
    if (grid_ && grid_->MainTree()) grid_->MainTree()->horizontalScrollBar()->setValue(0);
}

// Sends at once the same message the destructor posts on closing, for a caller that should refresh
// while the list stays open.
void TfrmItemListBase::PostChanged() {
    if (CallerHandle != 0) win::PostWinMessage(CallerHandle, kItemListRefreshMessage, 1, 0);
}

void TfrmItemListBase::ShowManagerResult(const std::string& title, const std::string& buttons) {
    ComPtr<IErrorInfo> e = family_ ? family_->Error() : nullptr;
    ShowResultMessage(title, e.get(), buttons);
}

// ---- search and pager ---------------------------------------------------------------------------

void TfrmItemListBase::btn_FindClick() {
    ToggleSearchPanel(pnlSearchPanel, pnlHead, btn_Find);
    // The head's fixed height must follow the panel, or the opened panel would have no room.
    SizeHead();
}

void TfrmItemListBase::btnSearchClick() {
    if (!family_ || !family_->HasManager()) return;
    LoadData(family_->NewItems());
}

void TfrmItemListBase::btnClearClick() {
    paged::ResetSearchRow({edtEdtGH, edtEdtXM, edtEdtZZHM, cbxSFJCLSGL_search, btnSearch, btnClear});
}

// Passing false for resetPage keeps the page just moved to; no new query is made.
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

// The rows are shown again only if ApplyPageSize returns true. The pages are then rebuilt from the
// records already loaded.
void TfrmItemListBase::edtPageNumExit() {
    ComPtr<IPageInfo> pager = family_ ? family_->Pager() : nullptr;
    // An emptied or unreadable size applies the default rather than failing the conversion.
    if (pager && paged::ApplyPageSize(pager.get(), edtPageNum)) ShowVstData(true, false);
}

// ---- sorting ------------------------------------------------------------------------------------

void TfrmItemListBase::VSTSortEvent(grid::TVSTColumn* column, bool ascending) {
    TraceScope trace(TraceName("VSTSortEvent"));
    try {
        // The sort is stored first because ApplySavedSort reads it back from columnSet_. If it
        // cannot be stored, the rows keep their order.
        if (!family_ || !StoreHeaderSort(columnSet_.get(), column, ascending, family_->ColumnSetKey())) return;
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
        // Mode 0 goes with an empty record for adding; DoModify passes 1 for changing a record and
        // 2 when the month is declared.
        if (RunEditDialog(nullptr, 0)) {
            ShowVstData(false, false);
            ShowTSLHZInfo();
        }
    } catch (const std::exception& e) {
        ReportActionFailure("添加", TraceName("btn_AddClick"), e);
    }
}

void TfrmItemListBase::GridDblClick() {
    OpenSelectedRow(grid_.get(), [this] { DoModify(); });
}

void TfrmItemListBase::ModifyMany() { GetUIService()->ShowInfo("不能修改多条数据！", 0); }

// Also works in a declared month, where the dialog is opened with mode 2 instead of being refused.
void TfrmItemListBase::DoModify() {
    try {
        grid::RowObject row = RowToModify(grid_.get(), [this] { ModifyMany(); });
        if (!row) return;
        auto record = RecordOf(row);
        if (!record) throw std::runtime_error("表格数据的关联对象为NIL！");
        // The position is saved before the dialog opens, and restored only if the dialog reports
        // success.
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
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(LogTag("RemoveFromQueryItems") + ":" + e.what());
    }
}

// Confirms, collects the selected records in a new list, saves that list with the "DELETE" action
// and then updates the view. The result message is shown on success and failure alike.
void TfrmItemListBase::DoDelete() {
    try {
        if (!grid_ || !family_ || !family_->HasManager() || IsDeclared) return;
        const auto selected = grid_->GetSelectedList();
        const bool confirmed = ConfirmDelete(selected, [](grid::RowObject row) {
            std::string name;
            // A row that is not a business object leaves the name empty, and the question is still
            // asked.
            if (auto record = RecordOf(row).as<IBusinessObject>()) record->GetPropValueByName("XM", name);
            return name;
        });
        if (!confirmed) return;
        ComPtr<IItems> list = family_->NewItems();
        for (grid::RowObject row : selected) {
            auto record = RecordOf(row);
            // Thrown while the list is still being collected, so one bad row stops the whole
            // deletion before anything is saved.
            if (!record) throw std::runtime_error("表格数据的关联对象为nil！");
            list->Add(record.get());
        }
        const std::int32_t r = family_->Save(list.get(), "DELETE", progress_.get());
        ShowManagerResult("删除结果");
        // Only a result of 0 changes the view. The records leave the loaded list before the page
        // is shown again; in the other order they would still be in the grid.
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
        // Tested here as well as in ApplyEntryStates, so the import does not depend on the menu's
        // state alone.
        if (IsDeclared) return;
        if (entry.Name == QString::fromLatin1(keys_.importFile)) {
            const bool done = DoImport();
            // The totals are refreshed even if the import reports that it was not completed; only
            // scrolling depends on its result.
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
