#pragma once
// The month's relief schedule of a family: the tax reductions and the exempt income per payee and
// income item on two tabs (the exempt tab only when the configuration enables it), whether their
// detail is filled, totals of the filled rows (payees counted once), search, sorting (amounts as
// exact decimals), the detail editor, import with the manager's check step, the template, the
// export through the export options, and the step on to the declaration. A family brings its
// manager, month and texts (TJMSXFamily); one with further tabs adds them in its subclass.
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/schedjm.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"
#include "viewfw/dialogs/jmsxfamily.h"
#include "viewfw/schedlist.h"

class QHBoxLayout;
class QVBoxLayout;

namespace qwt::kit {
class TPopControl;
class TQWTSpeedButton;
class TQWTTabControl;
class TQWTEdit;
class TQWTComboBox;
struct TPopRec;
}  // namespace qwt::kit

namespace qwt::viewfw::sched {

// The tabs; the mode is also the relief kind of the query. A family may add modes after these.
enum TJMSXBaseMode { kJMSXModeJS = 0, kJMSXModeMS = 1 };
inline constexpr int kJMSXMaxModes = 3;

class TJMSXMgrBase : public Tfrm_CustomedViewer {
    Q_OBJECT
public:
    // amountCaptions: the caption of each tab's amount total, one per mode ("减免税额：", ...);
    // exportButton: a plain "导出" button runs the export (a family with several exports makes
    // its own control).
    TJMSXMgrBase(std::shared_ptr<TJMSXFamily> family, std::vector<const char*> amountCaptions, bool exportButton,
                 QWidget* parent = nullptr);
    ~TJMSXMgrBase() override;

    void tmrInitTimer();
    virtual void ShowTab(int mode);  // as a click on the tab
    void btnSearchClick();
    void btnClearClick();
    void btnFindClick();
    void btnNextClick();
    void DoImport();
    void DoDownloadTemplate();
    virtual void DoExportSchedule();
    // Opens the editor of a row of the shown grid.
    virtual void EditRow(int row);
    void RefreshTotals();

    int Mode() const { return mode_; }
    bool Changed() const { return saved_; }
    std::int32_t PayeeCount(int mode) const { return counts_[mode]; }
    Currency AmountTotal(int mode) const { return amounts_[mode]; }
    IQWT_JMSummarys* ShownSummaries() const { return summaries_.get(); }

    std::intptr_t CallerHandle = 0;
    QLabel* lblSDYF = nullptr;  // children of the view
    QWidget* pnlTotal[kJMSXMaxModes] = {};
    QLabel* lblCount[kJMSXMaxModes] = {};
    QLabel* lblAmount[kJMSXMaxModes] = {};
    kit::TPopControl* pc_Import = nullptr;
    kit::TQWTSpeedButton* btnExport = nullptr;  // only with the plain export button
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
    grid::TVSTTree* VSTJMSX = nullptr;
    kit::TQWTSpeedButton* QWTSpeedButton1 = nullptr;
    QTimer* tmrInit = nullptr;

protected:
    // Loads a mode into its grid; false (logged) when the load failed.
    virtual bool LoadMode(int mode);
    // The mode shown first after the month was loaded.
    virtual int FirstMode();
    // Counts and amounts of the modes a subclass adds.
    virtual void CountExtraModes(std::int32_t* counts, Currency* amounts) {
        (void)counts;
        (void)amounts;
    }
    // The text a row sorts by.
    virtual QString SortText(grid::TVSTTree* tree, grid::TVSTNode* node, int column);
    void SortGrid(grid::TVSTTree* tree, int column, bool amount);
    void FillCondition(IQWT_JMQueryCondition* condition, int mode) const;
    void ShowTotalsOf(int mode);
    kit::TQWTTabControl* NewTab(const char* name, const char* caption);
    kit::TPopControl* NewPopup(const char* name, const char* caption);

    std::shared_ptr<TJMSXFamily> family_;
    std::string sdyf_;
    bool declared_ = false;
    bool msEnabled_ = false;
    bool saved_ = false;
    int mode_ = kJMSXModeJS;
    ComPtr<IProgressView> progress_;
    QHBoxLayout* toolsRow_ = nullptr;  // the import, export, search and back buttons
    QHBoxLayout* tabsRow_ = nullptr;
    QVBoxLayout* layout_ = nullptr;

private:
    void ReloadAfterImport();
    void SummaryText(grid::TVSTNode* node, int column, QString& text) const;
    void ImportSelect(const kit::TPopRec& entry);

    ComPtr<IQWT_JMQueryCondition> query_;
    ComPtr<IQWT_JMSummarys> summaries_;
    int modes_ = 2;
    std::int32_t counts_[kJMSXMaxModes] = {};
    Currency amounts_[kJMSXMaxModes];
    std::map<grid::TVSTTree*, std::pair<int, bool>> sorted_;  // column and direction per grid
};

}  // namespace qwt::viewfw::sched
