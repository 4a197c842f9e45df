#pragma once
// The batch edit dialog: the agent picks a column of a record grid, an operator, a value and a
// scope; the caller applies the choice to its records.
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "viewfw/baseforms.h"
#include "viewfw/dialogs/batcheditrules.h"

class QLabel;
class QMenu;
class QToolButton;

namespace qwt::kit {
class TQWTComboBox;
class TQWTEdit;
class TQWTRadioButton;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::grid {
class TVSTGridViewer;
}

namespace qwt::viewfw {

// Gives, for a column's property name, the captions of its allowed values (comma text), the
// place of the value to preselect and the stored values (comma text, parallel to the captions).
using TEditValueProvider =
    std::function<void(const std::string& propName, std::string& captions, int& index, std::string& values)>;

// What the dialog reads of the caller's grid.
struct TEditColGrid {
    std::vector<TEditColCandidate> Columns;  // in the grid's order
    int FocusedColumn = -1;                  // index into Columns, -1 for none
    int SelectedRows = 0;
};

class TFrm_EditCol : public Tfrm_CustomedDlg {
    Q_OBJECT
public:
    TFrm_EditCol(const TEditColGrid& grid, const TEditColContext& context, TEditValueProvider provider,
                 QWidget* parent = nullptr);

    // The choice as "确定" takes it (valid after a check passed).
    TEditColResult Result() const;
    // The column's property name of the current choice (empty for the prompt).
    std::string SelectedPropName() const;
    int Operator() const { return operator_; }

    void CBoxColSelect();
    void SetOperator(int op);
    void cbxEditValueSelect();
    void btnOkClick();
    void btnCancelClick();

    kit::TQWTComboBox* CBoxCol = nullptr;  // children of the form
    QToolButton* BtnOperater = nullptr;
    QMenu* OperatorMenu = nullptr;
    kit::TQWTEdit* EditValue = nullptr;
    kit::TQWTComboBox* cbxEditValue = nullptr;
    QLabel* lblPercent = nullptr;
    kit::TQWTRadioButton* rbSelected = nullptr;
    kit::TQWTRadioButton* rbPage = nullptr;
    kit::TQWTRadioButton* rbAll = nullptr;
    kit::TQWTSpeedButton* btnOk = nullptr;
    kit::TQWTSpeedButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillColumns(const TEditColContext& context);
    void fillValueChoices(const std::string& propName);
    bool acceptsValueKey(const QKeyEvent& key) const;

    TEditColGrid grid_;
    TEditValueProvider provider_;
    QStringList propNames_;      // parallel to CBoxCol's entries
    QStringList choiceValues_;   // parallel to cbxEditValue's entries
    int operator_ = eoAssign;
};

// What the dialog reads of a grid viewer: its columns, the focused column and the selection.
TEditColGrid EditColGridOf(grid::TVSTGridViewer& viewer);

// Runs the dialog over the caller's grid; true with Result filled on "确定". The family tells
// whether its month is a correction of a past period (TEditColContext::PastPeriodCorrection).
bool ShowEditColDialog(grid::TVSTGridViewer* viewer, const std::string& caption, TEditColResult& result,
                       bool jcfyAllowed, const TEditValueProvider& provider, bool pastPeriodCorrection = false);

// Runs the dialog over the grid; true with Result filled on "确定".
bool RunEditColDialog(const TEditColGrid& grid, const std::string& caption, TEditColResult& result,
                      bool jcfyAllowed, const TEditValueProvider& provider, bool pastPeriodCorrection = false);

}  // namespace qwt::viewfw
