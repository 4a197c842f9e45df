#pragma once
// The donation schedule of classified income: the list of the month's payees with a donation
// deduction (a schedule list), the editor frame of one payee's donations on the list's second
// page, and the dialog of the payees whose stored donations have lost their deduction. All three
// work through the donation schedule's manager, which checks and saves.
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "classinc/views/sched_qtfbbase.h"
#include "kernel/com/com.h"
#include "kernel/intf/classincsched.h"
#include "viewfw/baseforms.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::classinc::views {

// One payee's donations, edited on a working copy of the summary.
class Tfra_JZQKEdit : public QWidget {
    Q_OBJECT
public:
    explicit Tfra_JZQKEdit(QWidget* parent = nullptr);
    ~Tfra_JZQKEdit() override;

    void SetEditable(bool editable);
    void ShowSummary(IQWT_FLSD_JZXXSummery* summary);
    void AddRow();
    void DeleteRow(int row);  // asks first
    bool Save();              // checks and stores the working copy; told when refused
    void btnSaveClick();
    void btnBackClick();
    // "增加" or "删除" for a click at x (the grid's viewport) in the operation cell of text; the
    // text itself when it offers one operation; empty between the halves or outside the cell.
    QString PickOperation(int x, const QString& text) const;
    QString OperationText(int row) const;
    // A click on a row's cell at x (the grid's viewport): runs the operation or starts the edit.
    void CellClick(int row, int column, int x);
    bool CanEditCell(int row, int column) const;
    // Stores an edited cell's text into its row, as the end of a cell edit does.
    void StoreCell(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    static std::string JZLXText(std::int32_t code);

    bool Editable() const { return editable_; }
    bool Modified() const { return modified_; }
    IQWT_FLSD_JZXXSummery* WorkingCopy() const { return working_.get(); }
    int RowCount() const;

    std::function<void(bool saved)> OnBack;

    kit::TQWTSpeedButton* btnBack = nullptr;  // children of the frame
    kit::TQWTSpeedButton* btnSave = nullptr;
    QWidget* gpInfo = nullptr;
    QLabel* pnlXM = nullptr;
    QLabel* pnlZZLX = nullptr;
    QLabel* pnlZZHM = nullptr;
    QLabel* pnlJZLX = nullptr;
    QLabel* pnlSJJZE = nullptr;
    QLabel* pnlYXKCDJZE = nullptr;
    grid::TVSTTree* Grid = nullptr;

private:
    ComPtr<IQWT_FLSD_JZXXItem> RowAt(int row) const;
    ComPtr<IQWT_FLSD_JZXXItem> NewRow() const;
    void ShowRows();
    int ColumnOf(const char* prop) const;
    std::string PropOf(int column) const;
    std::int32_t MixedCode() const;

    ComPtr<IQWT_FLSD_JZXXManager> manager_;
    ComPtr<IQWT_FLSD_JZXXSummery> source_;
    ComPtr<IQWT_FLSD_JZXXSummery> working_;
    bool editable_ = false;
    bool modified_ = false;
    bool savedHere_ = false;
};

// The month's payees with a donation deduction; "填写"/"查看" opens the editor frame.
class Tfrm_QtfbJZQKFB : public Tfrm_QtfbBase {
    Q_OBJECT
public:
    explicit Tfrm_QtfbJZQKFB(QWidget* parent = nullptr);
    ~Tfrm_QtfbJZQKFB() override;

    void tmrInitTimer();
    void Search();  // also "查询"
    bool IsEditable() const;
    void OpenEditor(int row);
    void DoBackList(bool saved);

    IQWT_FLSD_JZXXSummerys* Summaries() const { return rows_.get(); }
    Tfra_JZQKEdit* Editor = nullptr;  // made on first use, a child of the edit page
    QTimer* tmrInit = nullptr;

protected:
    void FormShow() override;
    void GetCellText(grid::TVSTNode* node, int column, QString& text) override;

private:
    ComPtr<IQWT_FLSD_JZXXSummerys> rows_;
    bool started_ = false;
};

// The payees whose stored donations have no deduction any more; "立即清除" deletes those rows.
class Tfrm_QtfbJZQKErrorInfo : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_QtfbJZQKErrorInfo(std::string sdyf, QWidget* parent = nullptr);
    ~Tfrm_QtfbJZQKErrorInfo() override;

    void tmrInitTimer();
    void btnOKClick();
    void btnCancelClick();

    grid::TVSTTree* Grid = nullptr;  // children of the dialog
    kit::TQWTSpeedButton* btnOK = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;
    QTimer* tmrInit = nullptr;

protected:
    void FormShow() override;

private:
    std::string sdyf_;
    ComPtr<IQWT_FLSD_JZXXSummerys> rows_;
};

// Shows the orphan dialog modally for the month; 1.
int ShowJZQKErrorInfo(const std::string& sdyf);

}  // namespace qwt::classinc::views
