#pragma once
// The list view of one month's records of one income item, whatever family the item is of: a paged
// grid with the month's totals, a search panel, add and modify through the item's editor, delete,
// import of a workbook through the column match and the import result view, export, template
// download, header-click sorting, in-place cell edits, the lock of a declared month and the
// notice to the calling window when data changed. Everything it shows and changes goes through
// the item's manager, which a family hands over as an ItemListFamily; the family's list derives
// from TfrmItemListBase for its editor, its cell editor, its set-aside list and its extra commands.
#include <QLabel>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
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
#include "viewfw/grid/vstcolumns.h"

class QHBoxLayout;

namespace qwt::grid {
class TVSTGridViewer;
class TVSTColumn;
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
};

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
    TfrmShowExcelContent* ImportResultWindow() const { return importView_; }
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
    static void AddRowsToExport(IExportInfo* info, IItems* rows);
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
    TfrmShowExcelContent* importView_ = nullptr;  // a child of this view
    bool loaded_ = false;
    bool shown_ = false;
    bool closing_ = false;
};

}  // namespace qwt::viewfw
