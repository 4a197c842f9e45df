#pragma once
// What the attached-schedule views of every income family and their editors share: money and
// month texts, the payee columns of a schedule grid, export file names, the import's check step,
// the pictures and controls of the schedule forms, and the grid's look and behaviour (sorting
// amounts as decimals, the fill picture, row colours).
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"
#include "viewfw/grid/vsttree.h"

class QGridLayout;
class QLabel;
class QPainter;

class QHBoxLayout;

namespace qwt::kit {
class IVTEditLink;
class TQWTComboBox;
class TQWTEdit;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::viewfw::sched {

inline QString q(const std::string& s) { return QString::fromStdString(s); }
// Money as the schedules show it: two decimals, no grouping.
std::string AmountText(Currency value);
// "yyyyMM" as "yyyy年MM月"; empty for a text that is no month.
std::string MonthCaption(const std::string& sdyf);
// The payee columns every schedule grid starts with: 0 staff number, 1 name, 2 document type
// (its name), 3 document number.
void PayeeColumnText(INsrItem* payee, int column, std::string& value);

// A failed export or template: the manager's error information in the result window under the
// title when it has a text, else the fallback message.
void ShowFailure(IErrorInfo* error, const char* title, const char* fallback);

// The chosen name with ".xls" appended unless its extension, in any case, is ".xls".
std::string WithXlsExtension(const std::string& name);
// The text shown for a target another program holds open.
std::string FileInUseText(const std::string& path);

// The import's check step: the manager's check result in the text viewer with the buttons
// "继续导入;取消" (a result file is shown and then deleted). True when the user goes on.
bool ConfirmImportCheck(IErrorInfo* result);

// The pictures of the operation cells (40 x 20).
const QPixmap& FillPicture();
const QPixmap& AddPicture();
const QPixmap& DeletePicture();

// Controls of the schedule forms, named for lookups.
kit::TQWTSpeedButton* NewViewButton(QWidget* parent, const char* name, const char* caption, int width = 80);
QLabel* NewViewLabel(QWidget* parent, const char* name, const QString& text);
// A caption and its value label in a header grid; the value label is answered.
QLabel* AddHeaderValue(QWidget* parent, QGridLayout* grid, int row, int column, const char* caption, const char* name);
// A search field of a schedule view in its row: the caption, then a named edit of at most 40
// characters.
kit::TQWTEdit* AddSearchEdit(QWidget* parent, QHBoxLayout* row, const char* name, const char* caption);
// The hidden search panel of a schedule view (named "pnlSearch"): staff number, name and document
// number ("edtEdtGH", "edtEdtXM", "edtEdtZZHM"), the fill state ("cbxEdtTXZT", each state's place
// its data), and the search and reset buttons under the names given.
struct TSearchPanel {
    QWidget* Panel = nullptr;
    kit::TQWTEdit *GH = nullptr, *XM = nullptr, *ZZHM = nullptr;
    kit::TQWTComboBox* TXZT = nullptr;
    kit::TQWTSpeedButton *Search = nullptr, *Clear = nullptr;
};
TSearchPanel NewSearchPanel(QWidget* parent, std::initializer_list<const char*> states, const char* searchName,
                            const char* clearName);

// A drop-down cell editor of a schedule's line editor: when it opens, entries gives the column's
// entries and the one selected.
std::shared_ptr<kit::IVTEditLink> NewListEditLink(std::function<QStringList(int column, int& selected)> entries);

// The add and delete pictures of an editor's operation cell: drawn at the cell's left, the
// delete picture just right of the add one, both centred in height; their places are kept to
// tell which one the pointer is over.
class TLinePictures {
public:
    void Paint(QPainter& painter, const QRect& cell);
    // 1 over the add picture, 2 over the delete picture, else 0 (the point relative to the cell).
    int HitAt(const QPoint& inCell) const;

private:
    QRect add_, delete_;
};

// Orders two cells of a schedule grid: amounts as exact decimals (a text that is no amount
// before every amount), anything else as text ignoring case.
int CompareScheduleCells(const QString& a, const QString& b, bool amount);

// A header column of the schedules' grids; amounts are right-aligned.
grid::TVSTHeaderColumn GridColumn(const QString& text, int width, bool rightAligned = false);

// Common grid set-up: the shared style, the flat header, dark grey text, multi-select rows.
void InitScheduleGrid(grid::TVSTTree* tree, std::vector<grid::TVSTHeaderColumn> columns);

// The behaviour of a schedule view's grid: header clicks sort (first click ascending, each further
// click of that column reverses), rows in fill state 1 or 3 are light yellow, the fill picture is
// drawn in the operation column and a click on it opens the row, a double click opens it when any
// row is selected, a release over no row keeps only the focused row selected.
class TScheduleGridBehaviour : public QObject {
    Q_OBJECT
public:
    struct Options {
        int AmountColumn = -1;
        int OperateColumn = -1;
        bool CentredPicture = false;
        std::function<int(IInterface* row)> StateOf;
        std::function<void()> OnEdit;
    };
    TScheduleGridBehaviour(grid::TVSTTree* tree, Options options);

    void SortBy(int column);  // as a left click on the column's header
    int SortColumn() const { return sortColumn_; }
    bool SortAscending() const { return ascending_; }
    // The fill picture's place in a cell of the operation column, relative to the cell.
    QRect PictureRect(const QRect& cell) const;
    bool OverPicture() const { return overPicture_; }

private:
    grid::TVSTTree* tree_;
    Options options_;
    int sortColumn_ = -1;
    bool ascending_ = true;
    bool overPicture_ = false;
};

}  // namespace qwt::viewfw::sched
