#pragma once
// The line editors of the insurance schedules: one payee's health-insurance policies or pension
// deduction lines, at most five, edited in place on a working copy of the view's row and saved
// through the schedule's manager. The previous and next buttons move through the view's rows
// without closing. One dialog of each kind is kept and refilled at each opening.
#include <QLabel>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedsyjkbx.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/rtl/currency.h"
#include "viewfw/baseforms.h"
#include "wagetax/views/sched_common.h"

namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::wagetax::views {

// A row keeps at most this many lines.
inline constexpr int kInsuranceLineLimit = 5;

struct TInsuranceEditorTexts {
    const char* ClassName;     // log names
    const char* Caption;
    const char* TotalCaption;
    const char* LimitMessage;
    int OperateColumn;
};

class TInsuranceLineEditor : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TInsuranceLineEditor(const TInsuranceEditorTexts& texts, QWidget* parent);

    // Refills the dialog from the view's row and keeps the view's grid and callbacks.
    void Open(IInterface* source, grid::TVSTTree* grid, sched::TScheduleRefresh refresh,
              sched::TScheduleNavigate navigate);

    void btnBtnPrevClick() { MoveToRecord(false); }
    void btnBtnNextClick() { MoveToRecord(true); }
    void btnSaveClick();
    void btnCancelClick() { close(); }
    // Add a line, delete the focused one, or edit the clicked cell, as a click in the grid does.
    void ClickAdd();
    void ClickDelete();
    bool DoSave();
    bool Changed() const;  // the grid's texts differ from the snapshot
    bool Editable() const { return editable_; }
    virtual int LineCount() = 0;

    QLabel* xfpXM = nullptr;  // children of the dialog
    QLabel* xfpZZLX = nullptr;
    QLabel* xfpZZHM = nullptr;
    QLabel* lblTotal = nullptr;
    QLabel* xfpTotal = nullptr;
    grid::TVSTTree* VSTEdit = nullptr;
    kit::TQWTSpeedButton* btnBtnPrev = nullptr;
    kit::TQWTSpeedButton* btnBtnNext = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent* e) override;

    // The kind's working copy and manager.
    virtual void FillWorkingCopy(IInterface* source) = 0;
    virtual QString LineText(int line, int column) = 0;
    virtual int EditorKindOf(int column) = 0;  // -1 for a column without editor
    // Sets one field of a line from an editor's text on a copy of the line; false (the line
    // unchanged) when the text does not convert.
    virtual bool ApplyEdit(int line, int column, const QString& text) = 0;
    virtual void AddLine() = 0;
    virtual void DeleteLine(int line) = 0;
    virtual ComPtr<INsrItem> Payee() = 0;
    virtual Currency Total() = 0;
    virtual std::int32_t Verify(std::string& fieldName) = 0;
    virtual ComPtr<IErrorInfo> ManagerError() = 0;
    virtual std::int32_t SaveCopy() = 0;
    virtual int ColumnOfField(const std::string& field) = 0;
    // Whether a move after a warning (answer 1) saves first; the pension editor moves on unsaved.
    virtual bool SavesAfterWarning() = 0;
    std::string LogName(const char* routine) const { return std::string(texts_.ClassName) + "." + routine; }
    void SafeAddLine();

    TInsuranceEditorTexts texts_;
    bool editable_ = false;

private:
    void ShowHeader();
    void Rebuild();
    std::string GridTexts() const;
    void GridClick();
    // -1 failed, else the manager's answer (0 or 1) that passed.
    int CheckSave();
    void MoveToRecord(bool forward);

    ComPtr<IInterface> source_;
    QPointer<grid::TVSTTree> grid_;
    sched::TScheduleRefresh refresh_;
    sched::TScheduleNavigate navigate_;
    std::string snapshot_;
    sched::TLinePictures pictures_;
    bool overAdd_ = false, overDelete_ = false;
};

// What both kinds do alike on their working copy: a summary of their manager with its own lines.
template <class Manager, class Summary, class Lines, class Line>
class TInsuranceEditorOf : public TInsuranceLineEditor {
public:
    int LineCount() override;
    Summary* WorkingCopy() const { return copy_.get(); }

protected:
    TInsuranceEditorOf(const TInsuranceEditorTexts& texts, ComPtr<Manager> manager, QWidget* parent);
    void FillWorkingCopy(IInterface* source) override;
    void DeleteLine(int line) override;
    ComPtr<INsrItem> Payee() override;
    Currency Total() override { return copy_->GetBXHJ(); }
    ComPtr<IErrorInfo> ManagerError() override;
    ComPtr<Line> LineAt(int line);
    // Changes a copy of the line and writes it back only when change succeeds, so that a text
    // that does not convert leaves the line as it was.
    bool EditLine(int line, const std::function<bool(Line*)>& change);
    // The amount of an editor's text into one of the line's amounts; false when it is no amount.
    static bool SetAmount(Line* line, void (Line::*setter)(Currency), const QString& text);
    // A new line of the working copy's agent and payee with zero amounts, appended.
    ComPtr<Line> AppendNewLine();

    ComPtr<Manager> manager_;
    ComPtr<Summary> copy_;
};

class Tfrm_YKYJSYJKBXEdit : public TInsuranceEditorOf<IQWT_YKYJ_SYJKBXManager, IQWT_YKYJ_SYJKBXSummaryItem,
                                                      IQWT_YKYJ_SYJKBXItems, IQWT_YKYJ_SYJKBXItem> {
    Q_OBJECT
public:
    explicit Tfrm_YKYJSYJKBXEdit(QWidget* parent = nullptr);

protected:
    QString LineText(int line, int column) override;
    int EditorKindOf(int column) override;
    bool ApplyEdit(int line, int column, const QString& text) override;
    void AddLine() override;
    std::int32_t Verify(std::string& fieldName) override;
    std::int32_t SaveCopy() override;
    int ColumnOfField(const std::string& field) override;
    bool SavesAfterWarning() override { return true; }
};

class Tfrm_YKYJSYYLBXEdit : public TInsuranceEditorOf<IQWT_YKYJ_SYYLBXManager, IQWT_YKYJ_SYYLBXSummaryItem,
                                                      IQWT_YKYJ_SYYLBXItems, IQWT_YKYJ_SYYLBXItem> {
    Q_OBJECT
public:
    explicit Tfrm_YKYJSYYLBXEdit(QWidget* parent = nullptr);

protected:
    QString LineText(int line, int column) override;
    int EditorKindOf(int column) override;
    bool ApplyEdit(int line, int column, const QString& text) override;
    void AddLine() override;
    std::int32_t Verify(std::string& fieldName) override;
    std::int32_t SaveCopy() override;
    int ColumnOfField(const std::string& field) override;
    bool SavesAfterWarning() override { return false; }
};

// The openers the views use: the kind's one dialog refilled from the row and shown modally.
void ShowSYJKBXEdit(IQWT_YKYJ_SYJKBXSummaryItem* row, grid::TVSTTree* grid, sched::TScheduleRefresh refresh,
                    sched::TScheduleNavigate navigate);
void ShowSYYLBXEdit(IQWT_YKYJ_SYYLBXSummaryItem* row, grid::TVSTTree* grid, sched::TScheduleRefresh refresh,
                    sched::TScheduleNavigate navigate);

}  // namespace qwt::wagetax::views
