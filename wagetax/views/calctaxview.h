#pragma once
// The tax calculation view, the second step of a month: it calculates the month when shown
// (fetching the earlier months' accumulated amounts first when they are needed), then shows the
// results of one income item at a time in a paged, sortable grid with the month's and the item's
// totals. From it the agent recalculates all or the selected payees, filters, exports, changes
// the page size and opens a payee's calculation detail.
#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "viewfw/dialogs/pagedlist.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "viewfw/baseforms.h"

class QWidget;

namespace qwt {
struct IColumnSetItems;
}

namespace qwt::grid {
class TVSTGridViewer;
class TVSTColumn;
}  // namespace qwt::grid

namespace qwt::kit {
class TPopControl;
struct TPopRec;
class TQWTComboBox;
class TQWTEdit;
class TQWTSpeedButton;
class TQXDKDJHintMgr;
}  // namespace qwt::kit

namespace qwt::wagetax::views {

// One income item the view can show.
struct CalcTaxItemDef {
    const char* code;        // the item code the calculation manager loads ("0400" for both labour kinds)
    const char* labourKind;  // "LWBCIndividual", "LWBCAccumulate" or ""
    const char* recalcCode;  // the code that decides the recalculation mode
    const char* columnFile;  // the grid's column file
    const char* suffix;      // appended to the labour name ("" for the others)
    ComPtr<IQWT_YKYJ_TaxItemManager> (*manager)(IQWT_YKYJ_CategoryManager*);
};
// In the chooser's order.
const std::vector<CalcTaxItemDef>& CalcTaxItems();

class Tfrm_YKYJCalcTax : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit Tfrm_YKYJCalcTax(QWidget* parent = nullptr);
    ~Tfrm_YKYJCalcTax() override;

    bool UpdateCurrentModule() override;
    virtual void VSTSortEvent(grid::TVSTColumn* column, bool ascending);
    kit::TQXDKDJHintMgr* HintManager() const { return hints_; }

    // Handlers of the view's controls.
    void cbxSDXMChange();
    void btnReCalcClick();
    void pcntrl_ReCalcPopSelect(const kit::TPopRec& entry);
    void btnExportClick();
    void btnFindClick();
    void btnSearchClick();
    void btnClearClick();
    void btnPagePreClick();
    void btnPageNextClick();
    void edtPageNumChange();
    void edtPageNumExit();

    // What the view shows and holds, for its openers and tests.
    const std::string& CurrentSDXM() const { return curSDXM_; }
    const std::string& LabourKind() const { return labourKind_; }
    bool Declared() const { return declared_; }
    bool PastPeriodCorrection() const { return pastPeriodCorrection_; }
    IYKYJCalcItems* AllItems() const { return allItems_.get(); }
    IYKYJCalcItems* FilterItems() const { return filterItems_.get(); }
    IPageInfo* Pager() const { return pager_.get(); }
    grid::TVSTGridViewer* Grid() const { return grid_.get(); }

    bool ManualOpen = false;
    win::WinHandle ParentWindow = 0;  // where the refresh message goes

    // Controls (children of the form).
    QLabel* lbl_NY = nullptr;
    QLabel* lblRS = nullptr;
    QLabel* lblSRZE = nullptr;
    QLabel* lblYBTSE = nullptr;
    kit::TPopControl* pcntrl_ReCalc = nullptr;
    kit::TQWTSpeedButton* btnReCalc = nullptr;
    QLabel* lblHZSBHint = nullptr;
    QLabel* lbl_JJFS = nullptr;
    kit::TQWTSpeedButton* btnExport = nullptr;
    kit::TQWTSpeedButton* btnFind = nullptr;
    QWidget* pnlOperate = nullptr;
    QWidget* pnlSearchPanel = nullptr;
    kit::TQWTEdit* edtEdtGH = nullptr;
    kit::TQWTEdit* edtEdtXM = nullptr;
    kit::TQWTEdit* edtEdtZZHM = nullptr;
    kit::TQWTSpeedButton* btnSearch = nullptr;
    kit::TQWTSpeedButton* btnClear = nullptr;
    kit::TQWTComboBox* cbxSDXM = nullptr;
    QLabel* lblSDXMRS = nullptr;
    QLabel* lblSDXMSRE = nullptr;
    QLabel* lblSDXMYKJSE = nullptr;
    QWidget* pnlGrid = nullptr;
    kit::TQWTSpeedButton* btnPagePre = nullptr;
    kit::TQWTSpeedButton* btnPageNext = nullptr;
    QLabel* lblPageRecCount = nullptr;
    QLabel* lblPageInfo = nullptr;
    kit::TQWTEdit* edtPageNum = nullptr;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormCreate();
    void BuildLayout();
    void DoInitPageBtn();
    void DoInitFormData();
    // The manager's run of the calculation step (mode 0 on opening, 1 recalculation): shows its
    // notices and failure; true when the month was summarised.
    bool RunCalculation(std::int32_t mode, IStringList* nsrids, const std::string& params);
    void SelectItem(const CalcTaxItemDef& def);
    void DoInitColumns(const CalcTaxItemDef& def);
    void DoInitVSTColumns();
    void DoCreateColumn(IColumnInfo* info, grid::TVSTColumn* column);
    void DoSetFooterColumn(IColumnInfo* info, grid::TVSTColumn* column);
    void LoadData(const std::string& params);
    void ReloadCurrent();
    void ShowSDXMInfo();
    void ShowTSLHZInfo();
    void DoFilter();
    void ShowGridData(bool resetPage, bool sort);
    void RefrashPageInfo(bool resetPage);
    void DoSetReCalcMode(const std::string& code);
    void DoReCalcPersons(bool selectedOnly);
    void DoReCalcTax(IStringList* nsrids, const std::string& params);
    void DoSetNewPageSize();
    void VSTDblClickEvent(IInterface* row);
    void PostRefresh();
    void ShowManagerError(IErrorInfo* error);
    std::string BuildJcfyParam(bool update) const;
    std::string LabourParams() const;
    ComPtr<IQWT_YKYJ_TaxItemManager> CurrentTaxItemManager() const;
    const CalcTaxItemDef* CurrentDef() const;
    std::string ItemCaption(const CalcTaxItemDef& def) const;

    std::string curSDXM_;
    std::string labourKind_;
    std::string sdyf_;
    ComPtr<IQWT_YKYJ_CategoryManager> category_;
    ComPtr<IYKYJDeclareManager> declareManager_;
    ComPtr<IQWT_DeclareInfo> declareInfo_;
    ComPtr<IYKYJTaxCalcManager> calcManager_;
    ComPtr<IYKYJCalcItems> allItems_, filterItems_, pageItems_;
    ComPtr<IPageInfo> pager_;
    ComPtr<IColumnInfos> columnInfos_;
    ComPtr<IColumnSetItems> columnSet_;  // the sort entries the grid's columns point at
    std::unique_ptr<grid::TVSTGridViewer> grid_;
    bool declared_ = false;
    bool pastPeriodCorrection_ = false;
    bool shown_ = false;
    kit::TQXDKDJHintMgr* hints_ = nullptr;  // the labels' help hints; a child of the view
    bool fillingChooser_ = false;
    std::string sortProp_;       // the property the rows are sorted by
    std::int32_t sortOrder_ = 0;  // 0 none, 1 ascending, 2 descending
};

// The export's file name: trimmed, with the workbook suffix ".xlsx" (an ".xls" suffix in any
// letter case becomes ".xlsx"; ".xlsx" in any case stays).
using viewfw::paged::ExportFileName;

Tfrm_YKYJCalcTax* LivingCalcTax();

}  // namespace qwt::wagetax::views
