// Shared pieces of the attached-schedule views and editors.
#include "wagetax/views/sched_common.h"

#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>

#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyj.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewsupport.h"

namespace qwt::wagetax::views::sched {

namespace fs = std::filesystem;

// Supplies what the schedule views and their line editors have in common. A view reads its month
// first, and the Editable flag from there decides whether the import entry is offered. It builds
// its command row here, gives its editor the grid navigation, and posts a refresh to the main view
// after changes. The functions keep no state of their own: they work on the grid, pop-up or layout
// they are given.
TScheduleMonth ScheduleMonthOfRecord() {
    TScheduleMonth month;
    ComPtr<IQWT_DeclareInfo> info = support::DeclareInfo();
    if (!info) return month;
    info->GetSDYF(month.SDYF);
    month.Editable = !IsDeclared(info);
    return month;
}

TScheduleMonth ScheduleMonthOfManager() {
    TScheduleMonth month;
    auto manager = support::DeclareManager();
    manager->GetSDYF(month.SDYF);
    ComPtr<IQWT_DeclareInfo> info;
    manager->GetDeclareInfo(info);
    month.Editable = !IsDeclared(info);
    return month;
}

// Handle 0 stands for a view opened without a main view, and then nothing is posted.
void PostRefreshMain(win::WinHandle mainView) {
    if (mainView != 0) win::PostWinMessage(mainView, win::msg::Msg35225, 0, 0);
}

TErrorCell LocateErrorCell(const std::string& fieldName, const std::string& message) {
    TErrorCell cell;
    // Walks back over the trailing digits, so "BDSXRQ2" gives digits = 6, Field "BDSXRQ" and Row
    // 1.
    std::size_t digits = fieldName.size();
    while (digits > 0 && fieldName[digits - 1] >= '0' && fieldName[digits - 1] <= '9') --digits;
    cell.Field = fieldName.substr(0, digits);
    long long number = 0;
    // Numbers count from 1 and Row from 0. A suffix of 0, or one that does not parse, falls
    // through to the message, though Field has already lost it.
    if (digits < fieldName.size() && tryParseInt(fieldName.substr(digits), number) && number > 0) {
        cell.Row = static_cast<int>(number - 1);
        return cell;
    }
    static const std::string kRowPrefix = "【行";
    // True only when the message starts with the prefix; "【行3】" at its start gives Row 2. Sizes
    // and positions are in bytes, which suits find and substr.
    if (message.rfind(kRowPrefix, 0) == 0) {
        const std::size_t end = message.find("】", kRowPrefix.size());
        if (end != std::string::npos && tryParseInt(message.substr(kRowPrefix.size(), end - kRowPrefix.size()), number) &&
            number > 0)
            cell.Row = static_cast<int>(number - 1);
    }
    return cell;
}

void FocusedRowNeighbours(grid::TVSTTree* grid, bool& hasPrevious, bool& hasNext) {
    hasPrevious = hasNext = false;
    if (!grid) return;
    const int row = grid->currentIndex().row();
    if (row < 0) return;
    hasPrevious = row > 0;
    // With five rows and row 4 focused, 4 < 4 is false, so nothing follows. A single row has
    // neither neighbour.
    hasNext = row < grid->RootNodeCount() - 1;
}

void NavigateScheduleGrid(grid::TVSTTree* grid, bool forward, bool& atEnd, bool& atStart, ComPtr<IInterface>& row) {
    row.reset();
    atEnd = atStart = false;
    if (!grid) return;
    // Only the flag of the direction moved is worked out; the other stays false.
    const bool more = forward ? viewfw::VSTGotoNextNode(grid) : viewfw::VSTGotoPriorNode(grid);
    (forward ? atEnd : atStart) = !more;
    if (grid::TVSTNode* node = grid->FocusedNode()) row = ComPtr<IInterface>(node->Data());
}

void FillImportPopup(kit::TPopControl* popup, bool editable) {
    // Clearing first lets the menu be filled again when the month's state changes, without
    // doubling its entries.
    popup->ClearItems();
    popup->AddItem({QStringLiteral("导入数据"), QStringLiteral("pmImportFile"), true, editable});
    popup->AddItem({QStringLiteral("模板下载"), QStringLiteral("pmDownload"), true, true});
}

TViewCommands AddViewCommands(QWidget* parent, QHBoxLayout* row, bool withFind) {
    TViewCommands c;
    c.Import = new kit::TPopControl(parent);
    c.Import->setObjectName(QStringLiteral("pcImport"));
    c.Import->SetText(QStringLiteral("导入"));
    c.Import->setFixedSize(80, 32);
    row->addWidget(c.Import);
    c.Edit = NewViewButton(parent, "btnEdit", "修改");
    row->addWidget(c.Edit);
    c.Export = NewViewButton(parent, "btnExport", "导出");
    row->addWidget(c.Export);
    // Find stays null when it is not asked for, so a view must test it before use.
    if (withFind) {
        c.Find = NewViewButton(parent, "btnFind", "展开查询条件", 120);
        row->addWidget(c.Find);
    }
    c.Back = NewViewButton(parent, "btnBack", "返回");
    row->addWidget(c.Back);
    return c;
}

TEditorButtons AddEditorButtons(QWidget* bar) {
    TEditorButtons buttons;
    buttons.Prev = viewfw::NewDialogButton(bar, "上一条", {80, 32});
    buttons.Prev->setObjectName(QStringLiteral("btnBtnPrev"));
    buttons.Next = viewfw::NewDialogButton(bar, "下一条", {80, 32});
    buttons.Next->setObjectName(QStringLiteral("btnBtnNext"));
    buttons.Save = viewfw::NewDialogButton(bar, "保存", {80, 32});
    buttons.Save->setObjectName(QStringLiteral("btnSave"));
    buttons.Cancel = viewfw::NewDialogButton(bar, "取消", {80, 32}, kit::TModalButtonKind::mbkCancel);
    buttons.Cancel->setObjectName(QStringLiteral("btnCancel"));
    // The layout installs itself on the bar, which must not have one already; the leading stretch
    // pushes the buttons to the right.
    auto* row = new QHBoxLayout(bar);
    row->addStretch(1);
    for (auto* b : {buttons.Prev, buttons.Next, buttons.Save, buttons.Cancel}) row->addWidget(b);
    return buttons;
}

}  // namespace qwt::wagetax::views::sched
