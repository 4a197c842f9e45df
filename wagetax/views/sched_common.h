#pragma once
// What the withholding family's attached-schedule views and their editors share besides the
// pieces of every family (viewfw/schedlist.h): the month they work on, moving between rows for an
// editor, their command rows, and finding the cell a manager's check complains about.
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/log.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"
#include "platform/win/winmsg.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/failurereport.h"
#include "viewfw/schedlist.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPainter;

namespace qwt::kit {
class TPopControl;
class TQWTSpeedButton;
}  // namespace qwt::kit

namespace qwt::wagetax::views::sched {

// The pieces every family's schedules share (viewfw/schedlist.h), under the names these views use.
using namespace viewfw::sched;

// The month the schedules work on and whether it may still change (not declared). Empty month and
// not editable when the declaration manager has no record.
struct TScheduleMonth {
    std::string SDYF;
    bool Editable = false;
};
// The current declaration record's month (the insurance schedules' reading).
TScheduleMonth ScheduleMonthOfRecord();
// The declaration manager's month with the record's declared flag (the exemption schedule's).
TScheduleMonth ScheduleMonthOfManager();

// Tells the main view that the month's data changed.
void PostRefreshMain(win::WinHandle mainView);

// The line a manager's check names and the property at fault. The row comes from a number the
// field name ends with ("BDSXRQ2"), else from a message that begins "【行N】"; -1 when neither
// names one. The field is the name without that number.
struct TErrorCell {
    int Row = -1;  // 0-based
    std::string Field;
};
TErrorCell LocateErrorCell(const std::string& fieldName, const std::string& message);

// The callbacks an editor gets from its view: the refresh after a save, and the move to the next
// (forward) or previous row, answering the row now focused and whether none follows after it or
// precedes it.
using TScheduleRefresh = std::function<void()>;
using TScheduleNavigate =
    std::function<void(grid::TVSTTree* grid, bool forward, bool& atEnd, bool& atStart, ComPtr<IInterface>& row)>;
// The navigation every schedule view gives its editor.
void NavigateScheduleGrid(grid::TVSTTree* grid, bool forward, bool& atEnd, bool& atStart, ComPtr<IInterface>& row);
// Whether the focused row has a row before / after it in the grid's order.
void FocusedRowNeighbours(grid::TVSTTree* grid, bool& hasPrevious, bool& hasNext);

// The import pop-up of a view: "导入数据" only while the month may change, "模板下载" always.
void FillImportPopup(kit::TPopControl* popup, bool editable);

// The command buttons of a schedule view, added to its row in this order: import pop-up, modify,
// export, the search panel's toggle (only when asked; none otherwise) and back.
struct TViewCommands {
    kit::TPopControl* Import = nullptr;
    kit::TQWTSpeedButton *Edit = nullptr, *Export = nullptr, *Find = nullptr, *Back = nullptr;
};
TViewCommands AddViewCommands(QWidget* parent, QHBoxLayout* row, bool withFind);

// The bottom bar of the line editors: previous, next, save and cancel, right-aligned.
struct TEditorButtons {
    kit::TQWTSpeedButton *Prev = nullptr, *Next = nullptr, *Save = nullptr, *Cancel = nullptr;
};
TEditorButtons AddEditorButtons(QWidget* bar);

// Makes a schedule view as a top-level window that tells mainView about saved changes and shows
// it; its window handle, or -1 (the failure logged under name).
template <class View>
win::WinHandle OpenScheduleViewAs(const char* name, win::WinHandle mainView) {
    TraceScope trace(name);
    try {
        auto* view = new View(nullptr);
        view->MainViewWindow = mainView;
        view->show();
        return win::HandleOf(view);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, std::string("[") + name + "]", e);
        return -1;
    }
}

}  // namespace qwt::wagetax::views::sched
