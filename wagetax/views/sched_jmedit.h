#pragma once
// The exemption detail editor: the detail lines of one row of the tax-exemption schedule (an
// exemption item, its nature and its amount each), edited on a working copy and saved through the
// schedule's manager. One dialog serves every call and is refilled from the given row.
#include <QLabel>
#include <QPointer>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/schedjm.h"
#include "viewfw/baseforms.h"
#include "wagetax/views/sched_common.h"

namespace qwt::kit {
class TQWTSpeedButton;
}

namespace qwt::wagetax::views {

// The tag a line added by the dialog carries until one of its cells is edited.
inline constexpr const char* kUntouchedLineTag = "Defualt";

class Tfrm_YKYJJMSEEdit : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_YKYJJMSEEdit(QWidget* parent = nullptr);

    void Open(IQWT_JMSummary* row, grid::TVSTTree* grid, bool editable, sched::TScheduleRefresh changed,
              bool atEnd, bool atStart, sched::TScheduleNavigate navigate);

    void btnBtnPrevClick() { MoveToRecord(false); }
    void btnBtnNextClick() { MoveToRecord(true); }
    void btnSaveClick();
    void btnCancelClick() { close(); }
    // The add and delete pictures of the operation column, as a click on them does.
    void ClickAdd();
    void ClickDelete();
    bool DoSave();
    // Sets a line's cell from an editor's text, as the end of a cell edit does (columns 1 to 3).
    void EndCellEdit(int line, int column, const QString& text);
    // The entries of the drop-down of a cell (column 1 items, 2 natures) with the one selected.
    QStringList ComboItems(int line, int column, int& selected);

    IQWT_JMSummary* WorkingCopy() const { return copy_.get(); }
    int LineCount() const;
    bool Dirty() const { return dirty_; }

    QLabel* lblValueXM = nullptr;  // children of the dialog
    QLabel* lblValueZZLX = nullptr;
    QLabel* lblValueZZHM = nullptr;
    QLabel* lblValueSDXM = nullptr;
    QLabel* lblZJMSE = nullptr;
    QLabel* lblValueJMSE = nullptr;
    grid::TVSTTree* VSTEdit = nullptr;
    kit::TQWTSpeedButton* btnBtnPrev = nullptr;
    kit::TQWTSpeedButton* btnBtnNext = nullptr;
    kit::TQWTSpeedButton* btnSave = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

protected:
    void FormShow() override;

private:
    ComPtr<IQWT_JMItem> LineAt(int index) const;
    QString CellText(int line, int column) const;
    void InitTitleText();
    void ShowHeaderValues();
    void RefreshRows();
    void DoAddItem();
    bool CheckRow(int index);
    bool CheckLastRow() { return LineCount() == 0 || CheckRow(LineCount() - 1); }
    int CheckSave();
    void VSTEditClick();
    void MoveToRecord(bool forward);
    std::string ItemName(const std::string& code) const;
    std::string NatureName(IQWT_JMItem* line) const;

    ComPtr<IQWT_YKYJ_JMXXManager> manager_;
    ComPtr<IJMXXYHCodeDict> dict_;
    ComPtr<IQWT_JMSummary> source_, copy_;
    QPointer<grid::TVSTTree> grid_;
    sched::TScheduleRefresh changed_;
    sched::TScheduleNavigate navigate_;
    bool editable_ = false;
    bool dirty_ = false;
    sched::TLinePictures pictures_;
    bool overAdd_ = false, overDelete_ = false;
};

// Opens the row in the one dialog (made at the first call); answers false as the dialog always did.
bool ShowJMSEEdit(IQWT_JMSummary* row, grid::TVSTTree* grid, bool editable, sched::TScheduleRefresh changed,
                  bool atEnd, bool atStart, sched::TScheduleNavigate navigate);

}  // namespace qwt::wagetax::views
