#pragma once
// The base of the classified-income schedule lists: an embedded view with one row per payee of the
// month, the month as its caption, a collapsible search panel (staff number, name, document type,
// document number, fill state) and a second page on which a subclass places its editor. The
// subclass names its columns, loads the rows and opens its editor. The controls and grid set-up
// are the attached schedules' of every family (viewfw/schedlist.h).
#include <QLabel>
#include <QStackedWidget>
#include <QWidget>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "viewfw/baseforms.h"
#include "viewfw/grid/vsttree.h"

namespace qwt::kit {
class TQWTSpeedButton;
class TQWTEdit;
class TQWTComboBox;
}  // namespace qwt::kit

namespace qwt::classinc::views {

class Tfrm_QtfbBase : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    // A grid column of a schedule list: caption, property name, width, amount (right-aligned).
    struct TColumn {
        const char* Caption;
        const char* PropName;
        int Width;
        bool Amount;
    };
    Tfrm_QtfbBase(const char* caption, std::vector<TColumn> columns, QWidget* parent = nullptr);
    ~Tfrm_QtfbBase() override;

    void SetSDYF(const std::string& sdyf);
    const std::string& SDYF() const { return sdyf_; }
    void ResetSearch();  // also "重置"
    void btn_FindClick();
    // The chosen fill state (0 all, 1 to 3), -1 when its value is no number.
    int GetTXZTFilter() const;
    void SetTXZTFilter(int state);  // nothing selected for a state the box does not offer
    // The document type chosen for the search: its code, empty for "－请选择－".
    std::string GetZZLXFilter() const;
    std::string GetColumnPropName(int column) const;  // empty outside the columns
    // 1 "未填写", 2 "已填写", 3 "填写不完整", else empty.
    static std::string GetTXZTText(int state);

    QStackedWidget* pgBase = nullptr;  // children of the view
    QWidget* tsList = nullptr;
    QWidget* tsEdit = nullptr;
    QWidget* pnlFrame = nullptr;
    QLabel* lblSDYF = nullptr;
    QLabel* lblBBInfo = nullptr;
    kit::TQWTSpeedButton* btn_Export = nullptr;
    kit::TQWTSpeedButton* btn_Find = nullptr;
    QWidget* pnlSearch = nullptr;
    kit::TQWTEdit* edtEdtGH = nullptr;
    kit::TQWTEdit* edtEdtXM = nullptr;
    kit::TQWTComboBox* cbxEdtZZLX = nullptr;
    kit::TQWTEdit* edtEdtZZHM = nullptr;
    kit::TQWTComboBox* cbxEdtTXZT = nullptr;
    kit::TQWTSpeedButton* btnSearch = nullptr;
    kit::TQWTSpeedButton* btnClear = nullptr;
    grid::TVSTTree* Grid = nullptr;

protected:
    // The cell text: the row's property of the column's name; a subclass fills its own columns.
    virtual void GetCellText(grid::TVSTNode* node, int column, QString& text);
    // Rows, replaced as a whole (held by the grid's nodes through the caller's list).
    void ShowRows(int count);
    bool IsOperationColumn(int column) const;

private:
    void InitSearchControls();

    std::vector<TColumn> columns_;
    std::string sdyf_;
};

}  // namespace qwt::classinc::views
