#pragma once
// The report fill view: one month's records of one comprehensive-income item in a paged grid,
// with the month, the report title and the totals above it, a search panel, and the commands
// add, modify, delete, import, export and the batch actions. Everything it shows and changes goes
// through the item manager of the opened item and, where the item is also declared in summary,
// the summary-item manager.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "platform/win/winmsg.h"
#include "viewfw/baseforms.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/dialogs/importmapping.h"
#include "viewfw/dialogs/pagedlist.h"
#include "wagetax/views/fillopeners.h"

class QVBoxLayout;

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
}  // namespace qwt::kit

namespace qwt::viewfw {
class TfrmShowExcelContent;
class TMutiEventMgnt;
}  // namespace qwt::viewfw

namespace qwt::wagetax::views {

// The item manager the opener takes for an income-item code; "NbFuncCode" "06-02-06-00" turns
// labour remuneration ("0401") into cumulative labour remuneration. None for an unknown code.
ComPtr<IQWT_YKYJ_TaxItemManager> FillManagerFor(const std::string& sdxm, const std::string& funcCode);

// The codes of the summary records whose count and income join the item's totals: those of
// cumulative labour for it, of ordinary labour for labour, the item's own code otherwise.
std::vector<std::string> FillSummaryCodes(IQWT_YKYJ_TaxItemManager* manager);

// The records to keep of an import: of rows with the same key (agent, payee, month and item)
// the last one, the kept rows in their sheet order.
std::vector<ComPtr<IQWT_YKYJ_TaxItem>> FillDedupByKey(IQWT_YKYJ_TaxItems* rows);

// One entry of the view's drop-downs and the drop-down it belongs to.
using FillMenuEntry = viewfw::paged::PopEntry;

class TFrm_YKYJView_ReportFill : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TFrm_YKYJView_ReportFill(QWidget* parent = nullptr);
    ~TFrm_YKYJView_ReportFill() override;

    // Set by the opener before the view is shown.
    void SetManagers(ComPtr<IQWT_YKYJ_TaxItemManager> manager, ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary);
    win::WinHandle MainWindow = 0;
    std::string FuncCode;

    // Loading and showing.
    virtual void LoadData(ComPtr<IQWT_YKYJ_TaxItems> fresh, IProgressView* progress);
    virtual void LoadDataOnTimer();
    virtual void ShowPageInfo(bool reset);
    virtual void ShowGridData(bool reset, bool sort);
    virtual void VSTSortEvent(grid::TVSTColumn* column, bool ascending);
    void ShowTSLHZInfo(bool notify);
    void InitColumns();
    bool UpdateCurrentModule() override;

    // Commands.
    virtual void DoAddData();
    virtual void DoAddDataHZ();
    virtual void DoExport(const kit::TPopRec& entry);
    virtual void DoModify();
    void DoDelete();
    void DoMonthDelete();
    void DoEditColumn();
    void DoBatchDelete();
    void ShowColumnSetDialog();
    void pc_AddPopSelect(const kit::TPopRec& entry);
    void pc_ImportPopSelect(const kit::TPopRec& entry);
    void pc_AdvancePopSelect(const kit::TPopRec& entry);
    void pc_ZDKCPopSelect();
    void btnZXFJKCYTClick();
    // The deduction service's check of the payees' data collected twice (its findings shown for the
    // user's choice) and its recomputation of all payees' amounts; false when the fill stops.
    bool CheckAndRecalcDeductions(INsrItems* payees, IProgressView* progress);
    void UpdateMenuState();
    void SetMenuItemEnabled(const std::string& key, bool enabled);

    // Imports and zero-income generation.
    bool DoImport();
    bool DoImportFromExcel();
    bool DoImportFromPreMonth(const std::string& month);
    bool DoImportZeroIncome();
    bool DoImportZeroAccuLaborIncome();
    void DoSaveSuccData(IItems* rows, bool& failed);
    std::int32_t LoadDataAfterProcess();
    void PromptCreateZeroIncome();

    // Search panel and pager.
    void btnFindClick();
    void btnSearchClick();
    void btnClearClick();
    void btnPagePreClick();
    void btnPageNextClick();
    void edtPageNumChange();
    void DoSetNewPageSize();

    // What the view holds, for its dialogs and tests.
    IQWT_YKYJ_TaxItemManager* Manager() const { return manager_.get(); }
    IQWT_YKYJ_TaxItemManagerHZXM* SummaryManager() const { return summary_.get(); }
    bool SummaryAllowed() const { return static_cast<bool>(summary_); }
    // The import's result panel while it is there.
    viewfw::TfrmShowExcelContent* ImportResultWindow() const;
    bool Declared() const { return declared_; }
    bool Loaded() const { return loaded_; }
    const std::string& SDYF() const { return sdyf_; }
    IPageInfo* Pager() const { return pager_.get(); }
    IQWT_YKYJ_TaxItems* AllRows() const { return allRows_.get(); }
    grid::TVSTGridViewer* Grid() const { return grid_.get(); }
    const std::vector<FillMenuEntry>& MenuEntries() const { return menus_.Entries(); }
    const FillMenuEntry* MenuEntry(const std::string& key) const;
    bool IsWageManager() const;
    bool IsAccuLaborManager() const;
    bool IsEquityManager() const;

    // Controls (children of the form).
    QWidget* pnl_Operater = nullptr;
    kit::TQWTSpeedButton* btnBack = nullptr;
    kit::TQWTSpeedButton* btn_Add = nullptr;
    kit::TPopControl* pc_Add = nullptr;
    kit::TPopControl* pc_Import = nullptr;
    kit::TQWTSpeedButton* btnZXFJKCYT = nullptr;
    kit::TPopControl* pc_ZDKC = nullptr;
    kit::TPopControl* pc_Export = nullptr;
    kit::TQWTSpeedButton* btnFind = nullptr;
    kit::TPopControl* pc_Advance = nullptr;
    QWidget* pnlUintInfo = nullptr;
    QLabel* lbl_NY = nullptr;
    QLabel* lblBBInfo = nullptr;
    QWidget* pnlRight = nullptr;
    QLabel* lblRS = nullptr;
    QLabel* lblSRZE = nullptr;
    QLabel* lblMSSRHJ = nullptr;
    QWidget* pnlRight_GQJL = nullptr;
    QLabel* lblRS_GQJL = nullptr;
    QLabel* lblSRZE_GQJL = nullptr;
    QLabel* lblLJSRZE_GQJL = nullptr;
    QLabel* lblMSSRHJ_GQJL = nullptr;
    QWidget* pnlSearchPanel = nullptr;
    kit::TQWTEdit* edtEdtGH = nullptr;
    kit::TQWTEdit* edtEdtXM = nullptr;
    kit::TQWTEdit* edtEdtZZHM = nullptr;
    kit::TQWTComboBox* cbxSFJCLSGL_search = nullptr;
    kit::TQWTSpeedButton* btnSearch = nullptr;
    kit::TQWTSpeedButton* btnClear = nullptr;
    QWidget* pnlClientPanel = nullptr;
    kit::TQWTSpeedButton* btnPagePre = nullptr;
    QLabel* lblPageInfo = nullptr;
    kit::TQWTSpeedButton* btnPageNext = nullptr;
    QLabel* lblPageRecCount = nullptr;
    kit::TQWTEdit* edtPageNum = nullptr;
    QTimer* tmrInitSystem = nullptr;

protected:
    void FormShow() override;
    void FormClose(win::CloseAction& action) override;
    void hideEvent(QHideEvent* e) override;

private:
    void BuildLayout();
    void BuildCommandRow(QVBoxLayout* operate);
    void BuildUnitInfo(QVBoxLayout* operate);
    void BuildSearchPanel(QVBoxLayout* operate);
    void ConnectLayout();
    void SendBizHint(const std::string& caption, bool showing);
    void FormCreate();
    void tmrInitSystemTimer();
    void InitPopMenus();
    void RebuildPopControls();
    void CheckDeclaredState();
    void InitControlsValue();
    void BuildQueryCondition();
    void SizeOperater();
    void PostRefresh();
    void OnEditorChanged(std::int32_t inPlace);
    EditorNavigation OnEditorNavigate(bool forward);
    void OnGridDblClick();
    void CreateGridColumn(IColumnInfo* info);
    void RebuildGridColumns(bool visibleOnly);
    void ApplyColumnSetSort(IItems* list);
    void RemoveFromQueryItems(IQWT_YKYJ_TaxItems* saved);
    using ZeroIncomeGenerator = std::function<std::int32_t(INsrItems* payees, IQWT_YKYJ_TaxItems* target,
                                                           IProgressView* progress, const std::string& options)>;
    bool GenerateZeroIncome(const char* tag, const std::string& noPayees, const std::string& made,
                            const std::string& noneMade, const ZeroIncomeGenerator& generate);
    void OpenRecordEditor(bool summary);
    void ShowResult(const std::string& title, IErrorInfo* info);
    void ShowManagerResult(const std::string& title);
    bool DoReimportExcel(const std::string& file, IItems* valid, IItems* failed, viewfw::TExcelColumnMapping* mapping,
                         std::string& text);
    void DoExportErrorData(IItems* rows, bool& result);
    std::string MonthText(const char* pattern = "yyyy年MM月") const;
    std::string Caption() const;

    ComPtr<IQWT_YKYJ_TaxItemManager> manager_;
    ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary_;
    ComPtr<IYKYJDeclareManager> declareManager_;
    ComPtr<IQWT_DeclareInfo> declareInfo_;
    std::string sdyf_;
    ComPtr<IPageInfo> pager_;
    ComPtr<IQWT_YKYJ_TaxItems> allRows_, pageRows_;
    ComPtr<IColumnInfos> columnInfos_;
    ComPtr<IColumnSetItems> columnSet_;  // the sort entries the grid's columns point at
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    viewfw::paged::PopEntries menus_;
    viewfw::TExcelColumnMapping mapping_;
    std::string importText_;
    // A child of this view that frees itself when closed: guarded, so that the view neither frees
    // it again nor asks a freed panel whether it shows.
    QPointer<viewfw::TfrmShowExcelContent> importView_;
    std::unique_ptr<viewfw::TMutiEventMgnt> events_;     // made on the first hint sent
    ComPtr<IQWT_YKYJ_TaxItem> editingRecord_;
    bool declared_ = false;
    bool loaded_ = false;
    bool shown_ = false;
};

// The opener behind ShowReportFillExt: the view of the parameter text's "SDXM", owned by no parent
// (the host embeds it); its window handle, or -1.
win::WinHandle ShowReportFillView(const std::string& params);

// The living report fill view; none when none is open.
TFrm_YKYJView_ReportFill* LivingReportFill();

}  // namespace qwt::wagetax::views
