#pragma once
// The list view of one month's records of one income item, whatever family the item is of: a paged
// grid with the month's totals, a search panel, add and modify through the item's editor, delete,
// import of a workbook through the column match and the import result view, export, template
// download, header-click sorting, in-place cell edits, the lock of a declared month and the
// notice to the calling window when data changed. Everything it shows and changes goes through
// the item's manager, which a family hands over as an ItemListFamily; the family's list derives
// from TfrmItemListBase for its editor, its cell editor, its set-aside list and its extra commands.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excelcolumns.h"
#include "kernel/intf/operator.h"
#include "kernel/rtl/currency.h"
#include "platform/win/winmsg.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/dialogs/importmapping.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/grid/ibasevstmgr.h"
#include "viewfw/grid/vstcolumns.h"

class QHBoxLayout;
class QVBoxLayout;

namespace qwt::grid {
class TVSTGridViewer;
class TVSTColumn;
enum class TVstCompareKind : std::uint8_t;
}  // namespace qwt::grid
namespace qwt::kit {
class TQWTComboBox;
class TQWTEdit;
class TQWTSpeedButton;
class IVTEditLink;
}  // namespace qwt::kit

namespace qwt::viewfw {

class TfrmShowExcelContent;

// The message a list posts to its caller when the month's records changed (WParam 1).
inline constexpr std::uint32_t kItemListRefreshMessage = 11024;

// The month's figures of the totals line.
struct ItemListTotals {
    std::int32_t persons = 0;
    Currency income;
    Currency tax;
    Currency withheld;  // the last figure of the line
};

// The search panel's selection.
struct ItemListSearch {
    std::string code;  // the list's income item
    std::string gh, xm, zzhm;
    std::uint8_t marks = 0;  // the yes/no filter of the disabled/lonely-elderly/martyr's-family choice
};

// What a family's item manager does for the list, over the generic record lists. Integer results
// are the manager's: 0 done, -1 failed with the reason in Error().
class ItemListFamily {
public:
    virtual ~ItemListFamily() = default;
    virtual bool HasManager() = 0;
    // The item's name (head line, export and column-set names).
    virtual std::string Caption() = 0;
    // The key the user's column set of the item is kept under.
    virtual std::string ColumnSetKey() = 0;
    // The income month ("yyyyMM") and whether its declaration was sent.
    virtual std::string IncomeMonth() = 0;
    virtual bool IsDeclared() = 0;
    virtual std::int32_t Init() = 0;
    virtual ComPtr<IErrorInfo> Error() = 0;
    virtual ComPtr<IColumnInfos> Columns() = 0;
    virtual ComPtr<IPageInfo> Pager() = 0;
    virtual ComPtr<IItems> AllItems() = 0;   // the query's records
    virtual ComPtr<IItems> PageItems() = 0;  // those of the shown page
    virtual ComPtr<IItems> NewItems() = 0;   // an empty list bound to the item's table
    // The query condition back to its defaults, and then the search panel's selection.
    virtual void ResetQuery() = 0;
    virtual void SetSearch(const ItemListSearch& search) = 0;
    // Loads the query's records; with setAside, records whose payee fails the item's rules go there.
    virtual std::int32_t Load(IItems* setAside, IProgressView* progress) = 0;
    // A batch save of the records by saveType ("INSERT", "DELETE", ...).
    virtual std::int32_t Save(IItems* items, const std::string& saveType, IProgressView* progress) = 0;
    virtual ItemListTotals Totals() = 0;
    // The payees the item may have, asked once so that the editors find them ready.
    virtual void FetchPayees() = 0;
    virtual void Sort(IItems* items, const std::string& prop, bool ascending) = 0;
    virtual std::string TagValue(IInterface* record, const std::string& key) = 0;
    // Takes a record out of a list (the query's after a delete).
    virtual void RemoveRecord(IItems* list, IInterface* record) = 0;
    // Of imported rows of the same record the last one, the kept rows in sheet order.
    virtual std::vector<ComPtr<IInterface>> KeepLastOfRecord(IItems* rows) = 0;
    virtual ComPtr<IExportInfo> NewExportInfo() = 0;
    virtual std::int32_t Export(IExportInfo* info, IProgressView* progress) = 0;
    // The manager's income item and the import template the column match offers.
    virtual std::string ItemCode() = 0;
    virtual std::string TemplateFile() = 0;
    virtual std::int32_t ImportWorkbook(const std::string& file, IItems* passed, IItems* failed,
                                        IExcelColumnInfoItems* columns, std::string& report,
                                        IProgressView* progress) = 0;
    virtual std::int32_t ExportFailedRows(IExportInfo* info, IExcelColumnInfoItems* columns,
                                          IProgressView* progress) = 0;
    // The grid's cell texts.
    virtual ComPtr<grid::IPropValue> CellValues() = 0;
    // The grid manager of an import's passed or refused rows (a list NewItems made), for the
    // import result view.
    virtual ComPtr<IBaseVSTMgr> ImportRowsManager(IItems* rows, IColumnInfos* columns) = 0;
};

// The pieces every family's item list builds alike. TfrmItemListBase is made of them, and a
// family's list that keeps a form of its own (the withholding fill view: its head, its paging over
// two managers) takes them from here, so that a fix in one serves every family.
namespace itemlist {

// How a sortable column's cells compare, by property; none compares them equal.
using CompareKindOf = std::function<std::optional<grid::TVstCompareKind>(const std::string& prop)>;

// What a list's grid asks of its view.
struct GridHooks {
    ComPtr<grid::IPropValue> cells;  // the cell texts
    CompareKindOf compareKind;
    std::function<void()> dblClick;
    std::function<void(grid::TVSTColumn* column, bool ascending)> sortChanged;
    // The cell editor of a row; none leaves the cell as it is.
    std::function<std::shared_ptr<kit::IVTEditLink>(grid::RowObject row, grid::TVSTColumn* column)> editor;
};
// The list's grid in parent: check boxes with a select-all box, the footer, cell editing and
// header sorting on.
std::unique_ptr<grid::TVSTGridViewer> NewListGrid(QWidget* parent, GridHooks hooks);

// A double click: nothing without a selected row, the cell edit ended when one is open, else the
// view's modify.
void OpenSelectedRow(grid::TVSTGridViewer* grid, const std::function<void()>& modify);

// The view's columns: a copy of the manager's (source) with the user's column set under key
// applied; the set's entries, which the grid's columns point at.
ComPtr<IColumnSetItems> ApplyUserColumnSet(IColumnInfos* view, IColumnInfos* source, const std::string& key);
// A grid column from its column information (type 12 as text when twelveAsText), read-only when
// the import does not fill it, pointing at its entry of the column set.
grid::TVSTColumn* AddListColumn(grid::TVSTGridViewer* grid, IColumnInfo* info, IColumnSetItems* set,
                                bool twelveAsText);

// A header click: the clicked column's entry alone marked (1 ascending, 2 descending) and the set
// stored under key. False, logged, when the column carries no entry.
bool StoreHeaderSort(IColumnSetItems* set, grid::TVSTColumn* column, bool ascending, const std::string& key);
// The stored sort of the set; false when none.
bool SavedSort(IColumnSetItems* set, std::string& prop, bool& ascending);

// Opens or closes the search panel in within and shows the find button's state; the caller sizes
// its head.
void ToggleSearchPanel(QWidget* panel, QWidget* within, kit::TQWTSpeedButton* find);

// A declared month: told, the grid's cells and the columns (only the visible ones when
// visibleOnly) no longer editable.
void LockDeclaredMonth(const std::string& monthText, grid::TVSTGridViewer* grid, IColumnInfos* columns,
                       bool visibleOnly);

// The question before a deletion of the selected rows, the name that of the one row; false, told,
// when no row is selected, and when the user declines.
bool ConfirmDelete(const std::vector<grid::RowObject>& selected, const std::function<std::string(grid::RowObject)>& nameOf);

// The form of a list: white (styleSheet), 1000 by 700, a column of the head panel (named, its
// rows 12 pixels in from the sides) and below it what the caller adds to the returned outer column.
struct ListFrame {
    QVBoxLayout* outer = nullptr;
    QWidget* head = nullptr;
    QVBoxLayout* headRows = nullptr;
};
ListFrame NewListFrame(QWidget* form, const QString& styleSheet, const char* headName);

// The common commands of a list's tool row, into the view's members: "返回", "添加", "导入", the
// stretch, "导出" and the find button (named findName). A family inserts its own beside them.
void AddToolRow(QHBoxLayout* row, QWidget* parent, const char* findName, kit::TQWTSpeedButton*& back,
                kit::TQWTSpeedButton*& add, kit::TPopControl*& import, kit::TPopControl*& exportPop,
                kit::TQWTSpeedButton*& find);

// A named panel of one row without margins in parent; the row.
QHBoxLayout* NewRowPanel(QWidget* parent, const char* name, QWidget*& panel);
// One figure of a totals line added to row: its caption, its value (bold, named, showing initial)
// and its unit, in parent. The value's label.
QLabel* AddFigure(QHBoxLayout* row, QWidget* parent, QLabel* caption, const char* initial, const char* name,
                  const char* unit);

// The hidden search panel (paged::NewSearchPanel) added to a head's rows, its controls into the
// view's members.
QWidget* AddSearchPanel(QWidget* parent, QVBoxLayout* rows, kit::TQWTEdit*& gh, kit::TQWTEdit*& xm,
                        kit::TQWTEdit*& zzhm, kit::TQWTComboBox*& marks, kit::TQWTSpeedButton*& search,
                        kit::TQWTSpeedButton*& clear);
// Below the head: the grid's panel "pnlClientPanel", which takes the form's spare height, and the
// pager bar (paged::NewPagerBar), its controls into the view's members. Answers the grid's panel.
QWidget* AddClientAndPager(QWidget* form, QVBoxLayout* outer, kit::TQWTSpeedButton*& pre, QLabel*& count,
                           kit::TQWTSpeedButton*& next, QLabel*& info, kit::TQWTEdit*& size);

// What the signals of the find button, the search panel's search and clear, the page buttons and
// the page size edit (while typed, and once its entry ends: Enter or leaving it) run.
struct SearchAndPagerActions {
    std::function<void()> find, search, clear, prev, next, sizeTyped, sizeDone;
};
void ConnectSearchAndPager(QObject* context, kit::TQWTSpeedButton* find, const paged::SearchRow& search,
                           const paged::PagerBar& pager, const SearchAndPagerActions& actions);
// The single-shot timer of a list's first load, interval ms after it is started.
QTimer* NewLoadTimer(QObject* parent, int interval, const std::function<void()>& load);

// The one row a modify works on: none, told, when no row is chosen; with several chosen many()
// runs and none is answered.
grid::RowObject RowToModify(grid::TVSTGridViewer* grid, const std::function<void()>& many);

// "yyyyMM" in the pattern's form; a shorter text as it is.
std::string MonthText(const std::string& sdyf, const char* pattern = "yyyy年MM月");

// The workbook of an import, chosen by the user while the host knows a modal loop runs; false when
// none was chosen or the file is not there.
bool ChooseImportWorkbook(const ComPtr<IShareDataInf>& tracker, std::string& file);
// The agent's log line of an import's saved rows of an income item.
void LogImportedRows(const std::string& itemCode, std::size_t count);

// Of the source's columns those the import's column match took, in the match's order.
ComPtr<IColumnInfos> MappedColumns(IColumnInfos* source, const TExcelColumnMapping& mapping);

// The rows added to the export's list.
void AddRowsToExport(IExportInfo* info, IItems* rows);
// An export of rows after the user chose its workbook: the manager's new export information
// (newInfo) with the file and rows set; none when the user cancelled or none was made.
ComPtr<IExportInfo> PrepareExport(const std::string& sdyf, const std::string& caption,
                                  const std::function<ComPtr<IExportInfo>()>& newInfo, IItems* rows);

}  // namespace itemlist

using ItemListMenuEntry = paged::PopEntry;

// The drop-down entries' names of the base commands, as the family's forms name them.
struct ItemListMenuKeys {
    const char* importFile = "M_ImportFile";
    const char* download = "M_ModuleDownload";
    const char* exportPage = "M_ExportCurPage";
    const char* exportAll = "M_ExportAll";
};

class TfrmItemListBase : public Tfrm_CustomedViewer {
    Q_OBJECT
public:
    // family: not owned, it outlives the view (a family's list may hand it over later by SetFamily).
    TfrmItemListBase(ItemListFamily* family, ItemListMenuKeys keys, const char* logClass, QWidget* parent);
    ~TfrmItemListBase() override;

    // Set by the opener and the per-item view.
    win::WinHandle CallerHandle = 0;
    std::string ItemCode;

    bool DataChanged = false;
    bool IsDeclared = false;
    std::string SDYF;

    // The stages of the first load and of every refresh.
    virtual void InitView();
    virtual void InitColumns();
    virtual void LoadData(ComPtr<IItems> setAside);
    virtual void InitManager(std::string& msg, bool& closeView);
    virtual void BeforeLoad(std::string& msg, bool& closeView);
    virtual void AfterLoad(std::string& msg, bool& closeView);
    virtual void CreateGrid();
    virtual void GridDblClick();
    // The cell editor of a row (none: the cell is not edited in place).
    virtual std::shared_ptr<kit::IVTEditLink> CreateEditor(grid::RowObject row, grid::TVSTColumn* column) = 0;
    virtual void VSTSortEvent(grid::TVSTColumn* column, bool ascending);
    virtual void ShowVstData(bool resetPage, bool applySort);
    virtual void DoModify();
    virtual void DoDelete();
    virtual void DoExport(const kit::TPopRec& entry);
    // The item's editor run modally on a record (none when adding) in a mode: 0 add, 1 modify,
    // 2 browse. True when records were saved.
    virtual bool RunEditDialog(const ComPtr<IInterface>& record, std::int32_t mode) = 0;
    // The records a load set aside, shown for removal: 1 when they were removed.
    virtual int ShowSetAside(IItems* rows) = 0;
    virtual void CheckDeclared();
    virtual void ShowPageInfo(bool resetPage);
    virtual void FillQueryCondition();
    virtual grid::TVSTColumn* AddColumn(IColumnInfo* info);
    virtual void SetFooter(IColumnInfo* info, grid::TVSTColumn* column);
    // Several rows chosen for a modify.
    virtual void ModifyMany();
    virtual void DownloadTemplate();
    // The commands' enabling by the month's records and lock.
    virtual void ApplyEntryStates();

    void RefreshAfterEdit(bool isUpdate);
    void ShowTSLHZInfo();

    // Commands.
    void btn_AddClick();
    void btnBackClick() { close(); }
    void btn_FindClick();
    void btnSearchClick();
    void btnClearClick();
    void btnPageNextClick();
    void btnPagePrevClick();
    void edtPageNumExit();
    void pc_ImportPopSelect(const kit::TPopRec& entry);
    void pc_ExportPopSelect(const kit::TPopRec& entry) { DoExport(entry); }
    virtual bool DoImport();
    bool DoImportFromExcel();
    void DoSaveSuccData(IItems* rows, bool& failed);
    bool Reimport(const std::string& file, IItems* passed, IItems* failed, TExcelColumnMapping* mapping,
                  std::string& text);
    void ExportFailed(IItems* rows, bool& done);

    // What the view holds, for the per-item views and tests.
    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    const std::vector<ItemListMenuEntry>& MenuEntries() const { return menus_.Entries(); }
    const ItemListMenuEntry* MenuEntry(const std::string& key) const;
    std::string Caption() const;
    std::string MonthText() const;
    bool Loaded() const { return loaded_; }
    TfrmShowExcelContent* ImportResultWindow() const;  // the import's result panel while it is there
    ItemListFamily* Family() const { return family_; }

    // Controls (children of the form).
    QWidget* pnlHead = nullptr;
    QWidget* pnlSDYF = nullptr;
    QLabel* lblSDYF = nullptr;
    QLabel* lblBBInfo = nullptr;
    QWidget* pnlUintInfo = nullptr;
    QLabel* lblRS = nullptr;
    QLabel* lbl20 = nullptr;
    QLabel* lblSRZE = nullptr;
    QLabel* lblYNSE = nullptr;
    QLabel* lblTaxCaption = nullptr;  // the last figure's caption
    QLabel* lblYINGKJSE = nullptr;
    QWidget* pnl_Operater = nullptr;
    QHBoxLayout* toolLayout = nullptr;
    kit::TQWTSpeedButton* btnBack = nullptr;
    kit::TQWTSpeedButton* btn_Add = nullptr;
    kit::TPopControl* pc_Import = nullptr;
    kit::TPopControl* pc_Export = nullptr;
    kit::TQWTSpeedButton* btn_Find = nullptr;
    QWidget* pnlSearchPanel = nullptr;
    kit::TQWTEdit* edtEdtGH = nullptr;
    kit::TQWTEdit* edtEdtXM = nullptr;
    kit::TQWTEdit* edtEdtZZHM = nullptr;
    kit::TQWTComboBox* cbxSFJCLSGL_search = nullptr;
    kit::TQWTSpeedButton* btnSearch = nullptr;
    kit::TQWTSpeedButton* btnClear = nullptr;
    QWidget* pnlClientPanel = nullptr;
    kit::TQWTSpeedButton* btnPagePrev = nullptr;
    kit::TQWTSpeedButton* btnPageNext = nullptr;
    QLabel* lblPageInfo = nullptr;
    QLabel* lblPageRecCount = nullptr;
    kit::TQWTEdit* edtPageNum = nullptr;
    QTimer* tmrLoad = nullptr;

protected:
    void FormShow() override;
    void FormClose(win::CloseAction& action) override;
    void FormResize() override;
    void tmrLoadTimer();

    // The drop-downs: the base's entries are there after construction; a family adds its own to
    // menus_ and rebuilds.
    virtual std::vector<kit::TPopControl*> PopControls() const { return {pc_Import, pc_Export}; }
    void RebuildPopControls();
    void SetMenuItemEnabled(const std::string& key, bool enabled);
    void RebuildGridColumns(IColumnInfos* infos);
    void ScrollFooterLeft();
    void PostChanged();
    void ShowManagerResult(const std::string& title, const std::string& buttons = "关闭");
    void ApplySavedSort(IItems* list);
    void RemoveFromQueryItems(IItems* saved);
    void SetFamily(ItemListFamily* family) { family_ = family; }
    // "删除" and "修改" beside "添加", for a family's list that offers them as buttons: they run
    // DoDelete and DoModify; the family's entry states enable them.
    void AddDeleteModifyButtons(kit::TQWTSpeedButton*& del, kit::TQWTSpeedButton*& modify);
    ComPtr<IProgressView> Progress() const { return progress_; }
    ComPtr<IColumnSetItems> ColumnSet() const { return columnSet_; }
    std::string LogTag(const char* routine) const { return "[" + logClass_ + "." + routine + "]"; }
    std::string TraceName(const char* routine) const { return logClass_ + "." + routine; }

    paged::PopEntries menus_;
    ItemListMenuKeys keys_;
    TExcelColumnMapping mapping_;

private:
    void BuildLayout();
    void InitPopMenus();
    void InitControlsValue();
    void SizeHead();

    ItemListFamily* family_;  // not owned
    std::string logClass_;
    ComPtr<IColumnInfos> columnInfos_;
    ComPtr<IColumnSetItems> columnSet_;  // the sort entries the grid's columns point at
    ComPtr<IProgressView> progress_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    std::string importText_;
    // A child of this view that frees itself when closed: guarded, so that the view never frees
    // it again.
    QPointer<TfrmShowExcelContent> importView_;
    bool loaded_ = false;
    bool shown_ = false;
    bool closing_ = false;
};

}  // namespace qwt::viewfw
