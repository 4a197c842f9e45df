#pragma once
// The column-set dialog ("显示列设置"): the user chooses which columns of a list view are shown,
// in which order, and which are totalled in the footer. The settings are the column-set
// service's, kept per user and grid name; on confirmation they are saved and applied to the
// caller's column infos, from which the caller rebuilds its grid.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QTreeView>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/operator.h"
#include "viewfw/baseforms.h"
#include "viewfw/dialogs/columnsetrules.h"

namespace qwt::kit {
class TQWTCheckBox;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::viewfw {

// The rows of the settings tree: 序号, 可选信息, 是否显示, 是否合计. The two check columns answer
// their state under CheckMarkRole; a click on a mark goes through the rules, not setData.
class TColumnSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { colNo, colCaption, colVisible, colSum, colCount };
    static constexpr int CheckMarkRole = Qt::UserRole + 1;

    explicit TColumnSetModel(TColumnSetRules& rules, QObject* parent = nullptr) : QAbstractTableModel(parent), rules_(rules) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rules_.Count(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : colCount; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // After the rules changed the rows (reset, move): the whole list again.
    void Rebuild();
    // After the rules changed the marks of every row.
    void MarksChanged();

private:
    TColumnSetRules& rules_;  // the dialog's; outlives the model
};

// Paints the check marks centred in their cells and the alternating row colours.
class TColumnSetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the mark of a cell is drawn and can be clicked.
    static QRect MarkRect(const QRect& cell);
};

class Tfrm_ColumnSet : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit Tfrm_ColumnSet(QWidget* parent = nullptr);
    ~Tfrm_ColumnSet() override;

    // Shows the dialog modally; true when the user confirmed a change (the save was attempted and
    // the column infos may have changed). Never raises: failures are logged and give false.
    bool Execute(IColumnInfos* columnInfos, const std::string& gridName, IColumnInfos* defaultColumnInfos,
                 bool showSumColumn);

    TColumnSetRules& Rules() { return rules_; }
    TColumnSetModel* Model() const { return model_; }

    // Children of the form, owned by it.
    QTreeView* VSTColumnSet = nullptr;
    kit::TQWTCheckBox* chkSFXS = nullptr;
    kit::TQWTSpeedButton* btnOK = nullptr;
    kit::TQWTSpeedButton* btnReSet = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;
    QToolButton* BtnUP = nullptr;
    QToolButton* BtnDown = nullptr;

    void btnOKClick();
    void btnReSetClick();
    void btnCancelClick();
    void BtnUPClick() { Move(true); }
    void BtnDownClick() { Move(false); }
    void chkSFXSMouseUp();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Move(bool up);
    void SyncHeaderBox();
    void PlaceHeaderBox();
    int SelectedRow() const;
    void SelectRow(int row);

    TColumnSetRules rules_;
    TColumnSetModel* model_ = nullptr;  // owned by the form
    ComPtr<IColumnSetManager> manager_;
    ComPtr<IColumnInfos> columnInfos_, defaultColumnInfos_;
    std::string gridName_;
    bool showSumColumn_ = true;
};

}  // namespace qwt::viewfw
