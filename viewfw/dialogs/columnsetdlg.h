#pragma once
// The column-set dialog ("显示列设置"): the user chooses which columns of a list view are shown,
// in which order, and which are totalled in the footer. The settings are the column-set
// service's, kept per user and grid name; on confirmation they are saved and applied to the
// caller's column infos, from which the caller rebuilds its grid.
//
// The settings are shown in the grid framework's tree in the common grid style; the dialog
// supplies the texts, paints the row colours and check pictures and reads clicks on them. The
// rules (what may be hidden, moved or totalled) are TColumnSetRules'.
#include <QPixmap>
#include <QRect>
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/operator.h"
#include "viewfw/baseforms.h"
#include "viewfw/dialogs/columnsetrules.h"

class QMouseEvent;
class QPainter;

namespace qwt::kit {
class TQWTCheckBox;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::grid {
class TVSTColumn;
class TVSTGridViewer;
class TVSTNode;
class TVSTTree;
using RowObject = IInterface*;
}  // namespace qwt::grid

namespace qwt::viewfw {

class Tfrm_ColumnSet : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    // The columns of the settings tree.
    enum Column { colNo, colCaption, colVisible, colSum };

    explicit Tfrm_ColumnSet(QWidget* parent = nullptr);
    ~Tfrm_ColumnSet() override;

    // Shows the dialog modally; true when the user confirmed a change (the save was attempted and
    // the column infos may have changed). Never raises: failures are logged and give false.
    bool Execute(IColumnInfos* columnInfos, const std::string& gridName, IColumnInfos* defaultColumnInfos,
                 bool showSumColumn);

    TColumnSetRules& Rules() { return rules_; }

    // Where the check picture of a cell is drawn and can be clicked: centred in the cell.
    static QRect MarkRect(const QRect& cell);
    // The check pictures (unchecked, checked).
    static const QPixmap& MarkPicture(bool checked);

    // The settings grid and its tree; children of the form, owned by it.
    grid::TVSTGridViewer* Grid() const { return vst_.get(); }
    grid::TVSTTree* VSTColumnSet = nullptr;
    kit::TQWTCheckBox* chkSFXS = nullptr;
    kit::TQWTSpeedButton* btnOK = nullptr;
    kit::TQWTSpeedButton* btnReSet = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;
    kit::TQWTSpeedButton* BtnUP = nullptr;
    kit::TQWTSpeedButton* BtnDown = nullptr;

    void btnOKClick();
    void btnReSetClick();
    void btnCancelClick();
    void BtnUPClick() { Move(true); }
    void BtnDownClick() { Move(false); }
    void chkSFXSMouseUp();

protected:
    void FormShow() override;

private:
    // The tree's handlers.
    void VSTColumnSetGetText(grid::RowObject row, grid::TVSTColumn* column, std::string& text);
    void VSTColumnSetBeforeCellPaint(QPainter& p, grid::TVSTNode* node, const QRect& cell);
    void VSTColumnSetAfterCellPaint(QPainter& p, grid::TVSTNode* node, int column, const QRect& cell);
    void VSTColumnSetMouseUp(QMouseEvent* e);
    void VSTColumnSetHeaderDraw(QPainter& p, const QRect& rect);

    void Move(bool up);
    void ShowSumColumn(bool shown);
    // The row of a row object (an item) in the grid's data list; -1 when it has none.
    int RowOf(grid::RowObject row) const;
    // One row per item again (after the items were reloaded or reordered).
    void RebuildRows();
    // The marks changed: repaint them and the header box.
    void MarksChanged();
    void SyncHeaderBox();
    void PlaceHeaderBox();
    int SelectedRow();
    void SelectRow(int row);

    TColumnSetRules rules_;
    std::unique_ptr<grid::TVSTGridViewer> vst_;
    ComPtr<IColumnSetManager> manager_;
    ComPtr<IColumnInfos> columnInfos_, defaultColumnInfos_;
    std::string gridName_;
    bool showSumColumn_ = true;
};

}  // namespace qwt::viewfw
