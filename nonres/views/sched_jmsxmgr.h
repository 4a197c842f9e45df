#pragma once
// The month's relief schedule of non-resident income: the tax reductions, the exempt income and
// the treaty reductions per payee and income item on three tabs, whether their detail is filled,
// the detail editors, import, template, export, and the step on to the declaration.
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/nonressched.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"
#include "viewfw/schedlist.h"

namespace qwt::kit {
class TPopControl;
class TQWTSpeedButton;
class TQWTTabControl;
class TQWTEdit;
class TQWTComboBox;
struct TPopRec;
}  // namespace qwt::kit

namespace qwt::nonres::views {

// The schedule's tabs; the mode is also the relief kind of the query.
enum TJMSXMode { kModeJS = 0, kModeMS = 1, kModeSSXD = 2 };

class TfrmFJMJMSXMgr : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TfrmFJMJMSXMgr(QWidget* parent = nullptr);
    ~TfrmFJMJMSXMgr() override;

    void tmrInitTimer();
    void ShowTab(int mode);  // as a click on the tab
    void btnSearchClick() { LoadMode(mode_); }
    void btnClearClick();
    void btnFindClick();
    void btnNextClick();
    void DoImport();
    void DoDownloadTemplate();
    void DoExportSchedule();
    // One report workbook per filled treaty item from the template, zipped into the chosen file.
    void DoExportTreatyReports();
    // Opens the editor of a row of the shown grid.
    void EditRow(int row);
    void RefreshTotals();

    int Mode() const { return mode_; }
    std::int32_t PayeeCount(int mode) const { return counts_[mode]; }
    Currency AmountTotal(int mode) const { return amounts_[mode]; }
    IQWT_FJM_JMSummarys* Summaries() const { return summaries_.get(); }
    IQWT_FJM_SSXDItems* Treaties() const { return treaties_.get(); }

    std::intptr_t CallerHandle = 0;
    QLabel* lblSDYF = nullptr;  // children of the view
    QWidget* pnlTotal[3] = {};
    QLabel* lblCount[3] = {};
    QLabel* lblAmount[3] = {};
    kit::TPopControl* pc_Import = nullptr;
    kit::TPopControl* pc_export = nullptr;
    kit::TQWTSpeedButton* btnBack = nullptr;
    kit::TQWTSpeedButton* btn_Find = nullptr;
    QWidget* pnlSearch = nullptr;
    kit::TQWTEdit* edtEdtGH = nullptr;
    kit::TQWTEdit* edtEdtXM = nullptr;
    kit::TQWTEdit* edtEdtZZHM = nullptr;
    kit::TQWTComboBox* cbxEdtTXZT = nullptr;
    kit::TQWTSpeedButton* btnSearch = nullptr;
    kit::TQWTSpeedButton* btnClear = nullptr;
    kit::TQWTTabControl* btnJSSX = nullptr;
    kit::TQWTTabControl* btnMSSX = nullptr;
    kit::TQWTTabControl* btnSSXD = nullptr;
    grid::TVSTTree* VSTJMSX = nullptr;
    grid::TVSTTree* VSTSSXD = nullptr;
    kit::TQWTSpeedButton* QWTSpeedButton1 = nullptr;
    QTimer* tmrInit = nullptr;

protected:
    void FormShow() override;

private:
    bool LoadMode(int mode);
    void ReloadAfterImport();
    // The report of one item written into work from the template: the file, or empty (told).
    std::string WriteTreatyReport(IExcelService* excel, const std::string& templateFile,
                                  const std::filesystem::path& work, IQWT_FJM_SSXDItem* item);
    void SummaryText(grid::TVSTNode* node, int column, QString& text) const;
    void TreatyText(grid::TVSTNode* node, int column, QString& text) const;
    void SortGrid(grid::TVSTTree* tree, int column, bool amount);
    void ImportSelect(const kit::TPopRec& entry);
    void ExportSelect(const kit::TPopRec& entry);
    std::string ManagerError() const;

    ComPtr<IQWT_FJM_JMXXManager> manager_;
    ComPtr<IQWT_FJM_JMQueryCondition> query_;
    ComPtr<IQWT_FJM_JMSummarys> summaries_;
    ComPtr<IQWT_FJM_SSXDItems> treaties_;
    ComPtr<IProgressView> progress_;
    std::string sdyf_;
    bool declared_ = false;
    bool msEnabled_ = false;
    bool treatiesLoaded_ = false;
    bool saved_ = false;
    int mode_ = kModeJS;
    std::int32_t counts_[3] = {};
    Currency amounts_[3];
    int sortColumn_[2] = {-1, -1};
    bool ascending_[2] = {true, true};
};

}  // namespace qwt::nonres::views
