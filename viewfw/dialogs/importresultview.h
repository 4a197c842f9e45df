#pragma once
// The outcome of a checked spreadsheet import inside the calling view: how many rows were read,
// right and wrong, the two paged grids with every faulty cell marked, and the follow-up actions
// (store the correct rows, check the corrected file again, export the faulty rows). The actions
// are the caller's; the view only calls them.
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "viewfw/baseforms.h"
#include "viewfw/dialogs/importmapping.h"
#include "viewfw/grid/ibasevstmgr.h"

class QLabel;

namespace qwt::kit {
class TVornPanel;
class TQWTSpeedButton;
class TQWTEdit;
}  // namespace qwt::kit

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::viewfw {

// The caller's actions. Each reports failure through its flag; the view then changes nothing.
struct TImportResultActions {
    std::function<void(IItems* failItems, IColumnInfos* failColumns, bool& result)> OnExportErrors;
    std::function<void(const std::string& fileName, IItems* successItems, IItems* failItems,
                       TExcelColumnMapping* mappings, std::string& paramText, bool& failed)>
        OnReload;
    std::function<void(IItems* successItems, bool& failed)> OnSaveData;
};

// Page sizes the pager accepts: what a typed text gives (1000 unless it is a number above 0).
inline constexpr int kImportDefaultPageSize = 1000;
inline constexpr int kImportMaxPageSize = 10000;
int ImportPageSizeOf(const std::string& text);

class TfrmShowExcelContent : public Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TfrmShowExcelContent(QWidget* parent = nullptr);
    ~TfrmShowExcelContent() override;

    void ShowForm();
    void RefreshData();
    void RefreshCaption();
    void RefreshForm();
    bool UpdateCurrentModule() override;

    // Handlers.
    void pnlFail1Click();
    void pnlSucc1Click();
    void btnSaveDataClick();
    void btnReLoadClick();
    void btnExportExcelClick();
    void btnCancelClick();
    void btnFinishClick();
    void btnPagePreClick();
    void btnPageNextClick();
    void edtPageNumChange();
    void edtPageNumExit();

    std::string FileName;
    ComPtr<IBaseVSTMgr> SuccessMgr;
    ComPtr<IBaseVSTMgr> FailMgr;
    TExcelColumnMapping* MappingList = nullptr;  // the caller's, not owned
    std::string* ParamText = nullptr;              // the caller's, handed back by reference
    TImportResultActions Actions;
    bool ShowingFailures = false;
    bool Finished = false;

    grid::TVSTGridViewer* SuccessViewer = nullptr;  // owned
    grid::TVSTGridViewer* FailViewer = nullptr;     // owned

    // Children of the view.
    QLabel* lblCounts = nullptr;
    kit::TVornPanel* pnlFail1 = nullptr;
    QLabel* lblFail = nullptr;
    QLabel* lblFailCount = nullptr;
    QWidget* lineFail = nullptr;
    kit::TVornPanel* pnlSucc1 = nullptr;
    QLabel* lblSucc = nullptr;
    QLabel* lblSuccCount = nullptr;
    QWidget* lineSucc = nullptr;
    kit::TQWTSpeedButton* btnExportExcel = nullptr;
    kit::TQWTSpeedButton* btnReLoad = nullptr;
    kit::TQWTSpeedButton* btnSaveData = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;
    kit::TVornPanel* pnlGridArea = nullptr;
    kit::TVornPanel* pnlFailGrid = nullptr;
    kit::TVornPanel* pnlSuccGrid = nullptr;
    kit::TVornPanel* pnlEnd = nullptr;
    kit::TQWTSpeedButton* btnFinish = nullptr;
    kit::TQWTSpeedButton* btnPagePre = nullptr;
    kit::TQWTSpeedButton* btnPageNext = nullptr;
    QLabel* lblPage = nullptr;
    QLabel* lblRecordCount = nullptr;
    kit::TQWTEdit* edtPageNum = nullptr;

protected:
    void FormShow() override;
    void FormResize() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    IBaseVSTMgr* activeMgr() const;
    grid::TVSTGridViewer* activeViewer() const;
    static int countOf(IBaseVSTMgr* mgr);
    void layoutTabs();
    void movePage(bool forward);
};

// Creates the view inside Owner, keeps the arguments, fills it and shows it.
TfrmShowExcelContent* ShowImportExcelResult(QWidget* owner, const std::string& fileName, IBaseVSTMgr* successMgr,
                                            IBaseVSTMgr* failMgr, TExcelColumnMapping* mappingList,
                                            std::string& paramText, TImportResultActions actions);

}  // namespace qwt::viewfw
