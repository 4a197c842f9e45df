#pragma once
// The list view of one month's records of one non-resident income type: a paged grid with the
// month's totals, a search panel, and the commands add, modify, delete, clear the month, import a
// workbook (for the foreign employees' wages also copy last month), export, column set and batch
// change. Everything it shows and changes goes through the income type's item manager; the
// per-type views (fjmlists.h) bind it to a manager and an edit dialog.
#include <QLabel>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/nonresmgr.h"
#include "platform/win/winmsg.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/dialogs/importmapping.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt {
struct IColumnSetItems;
}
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
}

namespace qwt::nonres::views {

// The message the list posts to its caller when the month's records changed (WParam 1).
inline constexpr std::uint32_t kFJMRefreshMessage = 11024;

// One run of an income type's edit dialog: mode 0 adds (no record), 1 modifies, 2 shows a record
// of a declared month. onSaved(isUpdate) runs after each save inside the dialog. The runner
// answers true when records were saved.
struct FJMEditRequest {
    std::string type;  // the income type's short name: "WJRZCGZXJ", "LWBC", ...
    ComPtr<IQWT_FJM_TaxItemManager> manager;
    ComPtr<IQWT_FJM_TaxItem> record;
    std::int32_t mode = 0;
    std::function<void(bool isUpdate)> onSaved;
};
using FJMEditRunner = std::function<bool(const FJMEditRequest&)>;
// Puts another runner in place of the edit dialogs (ExecuteFJMEditDialog, editdialogs.h) for the
// lists' own tests; an empty one gives the dialogs back.
void SetFJMEditRunner(FJMEditRunner runner);
const FJMEditRunner& GetFJMEditRunner();

// The records to keep of an import: of rows with the same key (agent, payee, month and item) the
// last one, the kept rows in their sheet order.
std::vector<ComPtr<IQWT_FJM_TaxItem>> FJMDedupByKey(IQWT_FJM_TaxItems* rows);

using FJMMenuEntry = viewfw::paged::PopEntry;

class TfrmFJMListBase : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TfrmFJMListBase(QWidget* parent = nullptr);
    ~TfrmFJMListBase() override;

    // Set by the opener and the per-type view.
    win::WinHandle CallerHandle = 0;
    std::string TypeName;  // the edit dialog's type
    std::string ItemCode;
    ComPtr<IQWT_FJM_TaxItemManager> Manager;

    bool DataChanged = false;
    bool IsDeclared = false;
    std::string SDYF;

    // The stages of the first load and of every refresh.
    virtual void InitView();
    virtual void InitColumns();
    virtual void LoadData(ComPtr<IQWT_FJM_TaxItems> failed);
    virtual void InitManager(std::string& msg, bool& closeView);
    virtual void BeforeLoad(std::string& msg, bool& closeView);
    virtual void AfterLoad(std::string& msg, bool& closeView);
    virtual void CreateGrid();
    virtual void GridDblClick();
    virtual std::shared_ptr<kit::IVTEditLink> CreateEditor(grid::RowObject row);
    virtual void VSTSortEvent(grid::TVSTColumn* column, bool ascending);
    virtual void ShowVstData(bool resetPage, bool applySort);
    virtual void DoModify();
    virtual void DoDelete();
    virtual void DoExport(const kit::TPopRec& entry);
    // CreateEditDialog, SetParams and Execute in one: true when records were saved.
    virtual bool RunEditDialog(const ComPtr<IQWT_FJM_TaxItem>& record, std::int32_t mode);
    virtual void CheckDeclared();
    virtual void ShowPageInfo(bool resetPage);
    virtual void FillQueryCondition();
    virtual grid::TVSTColumn* AddColumn(IColumnInfo* info);
    virtual void SetFooter(IColumnInfo* info, grid::TVSTColumn* column);

    void RefreshAfterEdit(bool isUpdate);
    void ShowTSLHZInfo();
    void ApplyEntryStates();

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
    void pc_AdvancePopSelect(const kit::TPopRec& entry);
    void DoMonthDelete();
    void DoEditColumn();
    void ShowColumnSetDialog();
    bool DoImport();
    bool DoImportFromExcel();
    bool DoImportFromPreMonth(const std::string& month);
    void DoSaveSuccData(IItems* rows, bool& failed);
    bool Reimport(const std::string& file, IItems* passed, IItems* failed, viewfw::TExcelColumnMapping* mapping,
                  std::string& text);
    void ExportFailed(IItems* rows, bool& done);
    // The batch change's admissible values: only the treaty rate "XDSL" has a list.
    void EditValueChoices(const std::string& propName, std::string& captions, int& index, std::string& values);

    // What the view holds, for the per-type views and tests.
    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    const std::vector<FJMMenuEntry>& MenuEntries() const { return menus_.Entries(); }
    const FJMMenuEntry* MenuEntry(const std::string& key) const;
    std::string Caption() const;
    std::string MonthText() const;
    bool Loaded() const { return loaded_; }
    viewfw::TfrmShowExcelContent* ImportResultWindow() const { return importView_; }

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
    QLabel* lblYINGKJSE = nullptr;
    QWidget* pnl_Operater = nullptr;
    kit::TQWTSpeedButton* btnBack = nullptr;
    kit::TQWTSpeedButton* btn_Add = nullptr;
    kit::TPopControl* pc_Import = nullptr;
    kit::TPopControl* pc_Export = nullptr;
    kit::TQWTSpeedButton* btn_Find = nullptr;
    kit::TPopControl* pc_Advance = nullptr;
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

private:
    void BuildLayout();
    void InitPopMenus();
    void RebuildPopControls();
    void SetMenuItemEnabled(const std::string& key, bool enabled);
    void InitControlsValue();
    void SizeHead();
    void RebuildGridColumns(IColumnInfos* infos);
    void RemoveFromQueryItems(IQWT_FJM_TaxItems* saved);
    void ScrollFooterLeft();
    void PostChanged();
    void ShowManagerResult(const std::string& title, const std::string& buttons = "关闭");
    void AddRowsToExport(IExportInfo* info, IItems* rows);
    void ApplySavedSort(IItems* list);

    ComPtr<IColumnInfos> columnInfos_;
    ComPtr<IColumnSetItems> columnSet_;  // the sort entries the grid's columns point at
    ComPtr<IProgressView> progress_;
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    viewfw::paged::PopEntries menus_;
    viewfw::TExcelColumnMapping mapping_;
    std::string importText_;
    viewfw::TfrmShowExcelContent* importView_ = nullptr;  // a child of this view
    bool loaded_ = false;
    bool shown_ = false;
};

}  // namespace qwt::nonres::views
