#pragma once
// The two insurance schedules of the month, one row per payee with the insurance total the income
// records state: commercial health insurance and tax-deferred pension insurance. The rows' lines
// are edited in the line editors; the views import rows, hand out the import template and export
// every line. Both views are one form over the kind's manager.
#include <QLabel>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedsyjkbx.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"
#include "wagetax/views/sched_common.h"

namespace qwt::kit {
class TPopControl;
class TQWTSpeedButton;
struct TPopRec;
}  // namespace qwt::kit

namespace qwt::wagetax::views {

// What tells the two insurance views apart.
struct TInsuranceViewTexts {
    const char* ClassName;        // log names
    const char* FuncCode;
    const char* Title;
    const char* AmountCaption;    // the amount total's caption
    const char* AmountColumn;
    int ZZHMWidth;
    const char* NoSelection;
    const char* NothingToExport;  // with the month as "yyyy年MM月"
    const char* TemplateFile;     // below the help folder
    const char* TemplateName;
};

class TInsuranceScheduleView : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    // What the view asks of its kind's manager and rows.
    struct Kind {
        virtual ~Kind() = default;
        virtual std::int32_t Init(const std::string& sdyf) = 0;
        virtual ComPtr<IErrorInfo> Error() = 0;
        virtual int InvalidRowCount() = 0;
        virtual std::int32_t ClearZeroList() = 0;
        virtual ComPtr<IItems> Rows() = 0;  // the manager's own list
        virtual ComPtr<IItems> NewRows() = 0;
        virtual std::int32_t Import(const std::string& file, ComPtr<IItems>& list, IProgressView* progress) = 0;
        virtual std::int32_t Save(IItems* list, IProgressView* progress) = 0;
        // Every line of every row into a new line list, then the manager's export.
        virtual std::int32_t ExportLines(IItems* rows, IExportInfo* info, IProgressView* progress) = 0;
        virtual bool IsRow(IInterface* row) = 0;
        virtual ComPtr<INsrItem> Payee(IInterface* row) = 0;
        virtual Currency Total(IInterface* row) = 0;
        // 1 without lines, 2 the lines add up to the total, 3 otherwise.
        virtual int State(IInterface* row) = 0;
        virtual int RowsWithLines(IItems* rows) = 0;
        virtual Currency LinesTotal(IItems* rows) = 0;
    };

    TInsuranceScheduleView(const TInsuranceViewTexts& texts, std::unique_ptr<Kind> kind, QWidget* parent);

    void btnEditClick();
    void btnExportClick();
    void btnBackClick() { close(); }
    void pcImportSelect(const kit::TPopRec& entry);
    void DoImport();
    void DoDownloadTemplate();
    void tmrInitTimer();
    void LoadData();
    void RefreshTotals();
    // Called by the editor after a save and by the import.
    void RefreshAfterSave();

    const TInsuranceViewTexts& Texts() const { return texts_; }
    int RowCount() const { return rows_ ? rows_->GetCount() : 0; }
    bool Editable() const { return month_.Editable; }

    win::WinHandle MainViewWindow = 0;
    QLabel* lbl_NY = nullptr;  // children of the view
    QLabel* lblBBInfo = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* lblRS = nullptr;
    QLabel* lbl6 = nullptr;
    QLabel* lblBQKCJE = nullptr;
    kit::TPopControl* pcImport = nullptr;
    kit::TQWTSpeedButton* btnEdit = nullptr;
    kit::TQWTSpeedButton* btnExport = nullptr;
    kit::TQWTSpeedButton* btnBack = nullptr;
    grid::TVSTTree* VSTMain = nullptr;
    sched::TScheduleGridBehaviour* GridBehaviour = nullptr;
    QTimer* tmrInit = nullptr;

protected:
    void FormShow() override;
    // Opens the row in the kind's line editor (after any notice of the kind).
    virtual void OpenRow(IInterface* row) = 0;

    void CellText(grid::TVSTNode* node, int column, QString& text);
    std::string LogName(const char* routine) const { return std::string(texts_.ClassName) + "." + routine; }

    sched::TScheduleMonth month_;
    ComPtr<IItems> rows_;
    std::unique_ptr<Kind> kind_;

private:
    TInsuranceViewTexts texts_;
};

class Tfrm_YKYJFuBFill_SYJKBX : public TInsuranceScheduleView {
    Q_OBJECT
public:
    explicit Tfrm_YKYJFuBFill_SYJKBX(QWidget* parent = nullptr);

protected:
    void OpenRow(IInterface* row) override;
};

class Tfrm_YKYJFuBFill_SYYLBX : public TInsuranceScheduleView {
    Q_OBJECT
public:
    explicit Tfrm_YKYJFuBFill_SYYLBX(QWidget* parent = nullptr);

protected:
    void OpenRow(IInterface* row) override;
};

// The monthly premium above which the health view warns before opening a row (yuan).
inline const Currency kSyjkbxNoticeLimit = Currency::fromInt(200);

// The openers the entry uses: a new top-level view telling mainView about saved changes; its
// window handle, or -1.
win::WinHandle ShowSYJKBXScheduleView(win::WinHandle mainView);
win::WinHandle ShowSYYLBXScheduleView(win::WinHandle mainView);

}  // namespace qwt::wagetax::views
