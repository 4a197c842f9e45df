/*
 * Lets the user show, hide, reorder and total the columns of a list, working on a copy of the
 * settings held in rules_. Execute loads the items and runs the modal loop; clicks and buttons
 * change rules_, and the grid is then rebuilt or repainted from it. Row i of rules_, entry i of
 * the grid's data list and the tree node with index i are the same item, and the handlers rely on
 * that. The modified flag of rules_ decides what the closing buttons do: it is cleared after
 * loading and set by a reset, and without it confirming saves nothing.
 */
#include "viewfw/dialogs/columnsetdlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "viewfw/controls/borderpanel.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw {

namespace {

constexpr int kMark = 18;  // the check pictures are the first frames of the kit's check strips
constexpr kit::TColor kOddRow = 0xFAFAFA;
constexpr kit::TColor kSelectedRow = 0xD5EAD0;

// Handlers run inside the modal loop: nothing may escape into it.
template <class F>
void Guarded(const char* op, F&& f) {
    // The handler's name goes into the report, for example "[Tfrm_ColumnSet.btnOKClick]", and the
    // dialog stays usable after the failure.
    try {
        f();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("设置显示列", std::string("[Tfrm_ColumnSet.") + op + "]", e);
    }
}

// A strip of two square pictures (enabled, disabled) of a chevron pointing up or down.
QPixmap ArrowGlyph(bool up) {
    constexpr int s = 11;
    QPixmap strip(2 * s, s);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    const kit::TColor colors[] = {0x666666, 0xBBBBBB};
    // The frames are 11 pixels wide, so the arrows are centred at x = 5 and x = 16. The tip lies
    // at y = 3 when pointing up and at y = 7 when pointing down.
    for (int i = 0; i < 2; ++i) kit::DrawArrowGlyph(p, i * s + s / 2, up ? 3 : s - 4, up, colors[i]);
    return strip;
}

kit::TQWTSpeedButton* ArrowButton(QWidget* parent, const char* name, bool up) {
    auto* b = NewDialogButton(parent, "", {29, 30}, kit::TModalButtonKind::mbkClose);
    b->setObjectName(name);
    b->SetGlyph(ArrowGlyph(up));
    return b;
}

}  // namespace

QRect Tfrm_ColumnSet::MarkRect(const QRect& cell) {
    // A cell 90 wide and 30 high gives an 18 pixel square 36 from its left edge and 6 from its
    // top. Painting and hit testing both use this rectangle, so the picture and its clickable area
    // cannot drift apart.
    return QRect(cell.left() + (cell.width() - kMark) / 2, cell.top() + (cell.height() - kMark) / 2, kMark, kMark);
}

const QPixmap& Tfrm_ColumnSet::MarkPicture(bool checked) {
    // Cut out once, on the first call, and kept for the life of the program. They are function
    // statics because a QPixmap needs the application object to exist first.
    static const QPixmap unchecked = kit::TQWTCheckBox::DefaultGlyph().copy(0, 0, kMark, kMark);
    static const QPixmap ticked = kit::TQWTCheckBox::DefaultCheckedGlyph().copy(0, 0, kMark, kMark);
    return checked ? ticked : unchecked;
}

Tfrm_ColumnSet::Tfrm_ColumnSet(QWidget* parent) : Tfrm_CustomedDlg(parent) {
    setObjectName("frm_ColumnSet");
    lblSysTitle->setText(QStringLiteral("显示列设置"));
    lblSysTitle->adjustSize();
    setWindowTitle(lblSysTitle->text());
    resize(558, 44 + 570 + 56);

    auto* client = new QHBoxLayout(ClientArea());
    client->setContentsMargins(24, 16, 12, 16);
    client->setSpacing(8);
    auto* border = new kit::TQWTPanelBorderEx(ClientArea());
    border->setFixedSize(490, 448);
    auto* borderLayout = new QVBoxLayout(border);
    borderLayout->setContentsMargins(1, 1, 1, 1);
    auto* gridPanel = new QWidget(border);
    borderLayout->addWidget(gridPanel);
    client->addWidget(border, 0, Qt::AlignTop);

    // The settings are a grid of the framework: rows are the items in order, no footer, no
    // sorting by header clicks (the order is what the user sets here).
    vst_ = std::make_unique<grid::TVSTGridViewer>(gridPanel);
    vst_->Options().SetShowFooter(false);
    vst_->SetFooterHeight(0);
    vst_->Options().SetSortable(false);
    VSTColumnSet = vst_->MainTree();
    VSTColumnSet->setObjectName("VSTColumnSet");
    VSTColumnSet->setSelectionMode(QAbstractItemView::SingleSelection);
    struct ColumnDef {
        const char* caption;
        int width;
        int headerMargin;
    };
    // 序号 is narrow enough that the four columns fit beside the vertical bar. The check columns'
    // pictures are painted centred; their captions start right of the header box's place.
    static const ColumnDef defs[] = {{"序号", 38, 6}, {"可选信息", 258, 6}, {"是否显示", 90, 24}, {"是否合计", 90, 24}};
    // The columns are added in the order of the Column enum, since the handlers compare column
    // indexes with its values. Their widths add up to 476 of the 488 pixels inside the border's
    // margins, which leaves 12 for the vertical bar.
    for (const auto& d : defs) {
        grid::TVSTColumn* c = vst_->Columns().Add();
        c->Caption = d.caption;
        c->Width = d.width;
        c->HeaderMargin = d.headerMargin;
        c->SortType = 3;
    }
    vst_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                       std::string& text) { VSTColumnSetGetText(row, column, text); });
    // The texts keep their colour on the selected row's light background.
    vst_->Events().SetOnPaintText([](grid::TVSTTree*, grid::TVSTNode*, int, grid::TVSTPaintText& text) {
        text.TextColor = kit::ToQColor(0x333333);
    });
    // The row colour is filled before the cell is painted and the check picture drawn after it, so
    // the picture lies on top.
    VSTColumnSet->OnBeforeCellPaint = [this](QPainter& p, grid::TVSTNode* node, int, const QRect& cell) {
        VSTColumnSetBeforeCellPaint(p, node, cell);
    };
    VSTColumnSet->OnAfterCellPaint = [this](QPainter& p, grid::TVSTNode* node, int column, const QRect& cell) {
        VSTColumnSetAfterCellPaint(p, node, column, cell);
    };
    VSTColumnSet->OnMouseUp = [this](QMouseEvent* e) { Guarded("VSTColumnSetMouseUp", [&] { VSTColumnSetMouseUp(e); }); };
    vst_->BuildGrid();

    // The header box shows or hides every column at once.
    QHeaderView* header = VSTColumnSet->header();
    // The box is a child of the header's viewport, so PlaceHeaderBox can use the section's
    // viewport position directly.
    chkSFXS = new kit::TQWTCheckBox(header->viewport());
    chkSFXS->setObjectName("chkSFXS");
    chkSFXS->resize(kMark, kMark);
    // The clicked signal is used because setChecked does not emit it; SyncHeaderBox can therefore
    // set the box without starting a change of all columns.
    connect(chkSFXS, &QCheckBox::clicked, this, [this] { chkSFXSMouseUp(); });
    // A child widget does not follow the sections by itself, so it is placed again whenever they
    // are resized or the header's geometry changes.
    connect(header, &QHeaderView::sectionResized, this, [this] { PlaceHeaderBox(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { PlaceHeaderBox(); });

    auto* side = new QVBoxLayout();
    side->setSpacing(8);
    BtnUP = ArrowButton(ClientArea(), "BtnUP", true);
    BtnDown = ArrowButton(ClientArea(), "BtnDown", false);
    side->addStretch(1);
    side->addWidget(BtnUP);
    side->addWidget(BtnDown);
    side->addStretch(1);
    client->addLayout(side);
    client->addStretch(1);

    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->setContentsMargins(0, 12, 24, 12);
    bottom->setSpacing(12);
    bottom->addStretch(1);
    btnOK = NewDialogButton(pnl_Bottom, "确认", {60, 32});
    btnReSet = NewDialogButton(pnl_Bottom, "重置", {60, 32});
    btnCancel = NewDialogButton(pnl_Bottom, "取消", {60, 32});
    bottom->addWidget(btnOK);
    bottom->addWidget(btnReSet);
    bottom->addWidget(btnCancel);

    connect(btnOK, &kit::TQWTSpeedButton::clicked, this, [this] { Guarded("btnOKClick", [this] { btnOKClick(); }); });
    connect(btnReSet, &kit::TQWTSpeedButton::clicked, this,
            [this] { Guarded("btnReSetClick", [this] { btnReSetClick(); }); });
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this,
            [this] { Guarded("btnCancelClick", [this] { btnCancelClick(); }); });
    connect(BtnUP, &kit::TQWTSpeedButton::clicked, this, [this] { Guarded("BtnUPClick", [this] { BtnUPClick(); }); });
    connect(BtnDown, &kit::TQWTSpeedButton::clicked, this,
            [this] { Guarded("BtnDownClick", [this] { BtnDownClick(); }); });
}

// The grid goes before the panel it sits on.
Tfrm_ColumnSet::~Tfrm_ColumnSet() { vst_.reset(); }

bool Tfrm_ColumnSet::Execute(IColumnInfos* columnInfos, const std::string& gridName, IColumnInfos* defaultColumnInfos,
                             bool showSumColumn) {
    try {
        // Kept in members because the button handlers need them while ShowModal is running: the
        // reset reads the defaults, the confirmation the grid name and column infos.
        columnInfos_ = columnInfos;
        defaultColumnInfos_ = defaultColumnInfos;
        gridName_ = gridName;
        showSumColumn_ = showSumColumn;
        manager_ = GetColumnSetManager();
        if (!manager_) return false;
        ComPtr<IColumnSetItems> items;
        manager_->GetColumnSetItems(gridName, columnInfos, items);
        rules_.Load(items.get());
        ShowSumColumn(showSumColumn);
        RebuildRows();
        // Cleared last, so that loading does not count as a user's change and closing at once asks
        // nothing.
        rules_.SetModified(false);
        return ShowModal() == QDialog::Accepted;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "Tfrm_ColumnSet.Execute", e);
        return false;
    }
}

void Tfrm_ColumnSet::FormShow() {
    Tfrm_CustomedDlg::FormShow();
    grid::TVstUtils::InitVstStyle(VSTColumnSet);
    // The dialog's own look over the common style: its header and its selected-row colour.
    QFont headerFont(QStringLiteral("微软雅黑"));
    headerFont.setPointSize(9);
    VSTColumnSet->header()->setFont(headerFont);
    VSTColumnSet->SetHeaderPainter([this](QPainter& p, const QRect& rect, int) { VSTColumnSetHeaderDraw(p, rect); });
    QPalette palette = VSTColumnSet->palette();
    palette.setColor(QPalette::Highlight, kit::ToQColor(kSelectedRow));
    palette.setColor(QPalette::HighlightedText, kit::ToQColor(0x333333));
    VSTColumnSet->setPalette(palette);
    // Overrides the caller's showSumColumn: with no item that can be totalled, the column is
    // hidden even if it was asked for.
    if (!rules_.AnySummable()) {
        ShowSumColumn(false);
        RebuildRows();
    }
    vst_->Frame()->Relayout();
    SyncHeaderBox();
    PlaceHeaderBox();
}

void Tfrm_ColumnSet::ShowSumColumn(bool shown) {
    grid::TVSTColumn* c = vst_->Columns().GetItem(colSum);
    // Changing the visibility needs the grid built again, so an unchanged state returns early.
    // Both callers follow with RebuildRows to fill the rows.
    if (c->Visible == shown) return;
    c->Visible = shown;
    vst_->BuildGrid();
}

// Puts the items themselves into the data list in the order of rules_, which is what keeps row
// numbers and item numbers equal. It must run after each load or move; a changed mark needs just
// MarksChanged.
void Tfrm_ColumnSet::RebuildRows() {
    vst_->BeginUpdate();
    auto& rows = vst_->DataList();
    rows.clear();
    for (int i = 0; i < rules_.Count(); ++i) rows.push_back(rules_.Row(i));
    vst_->EndUpdate();
    vst_->RefreshData();
    SyncHeaderBox();
}

int Tfrm_ColumnSet::RowOf(grid::RowObject row) const {
    const auto& rows = vst_->DataList();
    // Found by pointer identity, so a row object from before a reload gives -1 unless the same
    // object is still listed.
    const auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

void Tfrm_ColumnSet::VSTColumnSetGetText(grid::RowObject row, grid::TVSTColumn* column, std::string& text) {
    const int index = RowOf(row);
    IColumnSetItem* item = rules_.Row(index);
    // A row without an item leaves the text as it came in. The check columns also get no text, as
    // their content is painted.
    if (!item) return;
    switch (vst_->Columns().IndexOf(column)) {
        case colNo: text = std::to_string(index + 1); break;
        case colCaption: item->GetCaption(text); break;
        default: break;
    }
}

void Tfrm_ColumnSet::VSTColumnSetBeforeCellPaint(QPainter& p, grid::TVSTNode* node, const QRect& cell) {
    // Indexes count from 0, so the row numbered 1 is white and the row numbered 2 is shaded.
    p.fillRect(cell, kit::ToQColor(node->Index() % 2 ? kOddRow : kit::clWhite));
}

// The grid never sorts these rows: a node's index is its row.
void Tfrm_ColumnSet::VSTColumnSetAfterCellPaint(QPainter& p, grid::TVSTNode* node, int column, const QRect& cell) {
    const int row = node->Index();
    if (column == colVisible) p.drawPixmap(MarkRect(cell), MarkPicture(rules_.IsVisible(row)));
    else if (column == colSum) p.drawPixmap(MarkRect(cell), MarkPicture(rules_.IsSummed(row)));
}

void Tfrm_ColumnSet::VSTColumnSetHeaderDraw(QPainter& p, const QRect& rect) {
    p.setPen(kit::ToQColor(0xE0E0E0));
    p.setBrush(kit::ToQColor(0xF5F5F5));
    // Qt's one pixel outline reaches one pixel past the rectangle's width and height, hence the
    // reduction on the right and bottom.
    p.drawRect(rect.adjusted(0, 0, -1, -1));
    // A raised edge inside the frame.
    p.setPen(Qt::white);
    p.drawLine(rect.left() + 1, rect.top() + 1, rect.left() + 1, rect.bottom() - 1);
    p.drawLine(rect.left() + 1, rect.top() + 1, rect.right() - 1, rect.top() + 1);
}

void Tfrm_ColumnSet::VSTColumnSetMouseUp(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint pos = e->position().toPoint();
    int column = -1;
    grid::TVSTNode* node = VSTColumnSet->HitTest(pos, &column);
    if (!node || (column != colVisible && column != colSum)) return;
    // A click beside the picture but within the cell changes nothing; it must fall in the 18 pixel
    // square.
    if (!MarkRect(VSTColumnSet->CellRect(node, column)).contains(pos)) return;
    const int row = node->Index();
    // The rules may refuse the change, and then nothing is repainted.
    const bool changed = column == colVisible ? rules_.ToggleVisible(row) : rules_.ToggleSum(row);
    if (changed) MarksChanged();
}

void Tfrm_ColumnSet::MarksChanged() {
    // The marks are read from rules_ at paint time, so a repaint is enough and the rows, selection
    // and scroll position stay as they are.
    VSTColumnSet->Model()->InvalidateAll();
    VSTColumnSet->viewport()->update();
    SyncHeaderBox();
}

// Ticked when every item is visible. The count is tested too, so that an empty list shows an
// unticked box.
void Tfrm_ColumnSet::SyncHeaderBox() { chkSFXS->setChecked(rules_.Count() > 0 && rules_.AllVisible()); }

void Tfrm_ColumnSet::PlaceHeaderBox() {
    QHeaderView* header = VSTColumnSet->header();
    const int left = header->sectionViewportPosition(colVisible);
    // The glyph's box starts a pixel into its frame: 5 pixels from the column's edge.
    chkSFXS->move(left + 4, (header->height() - chkSFXS->height()) / 2);
    chkSFXS->raise();
}

void Tfrm_ColumnSet::chkSFXSMouseUp() {
    // The box has already switched when clicked arrives, so isChecked is the state the user asked
    // for. MarksChanged then sets the box again from what the rules really hold.
    rules_.SetAllVisible(chkSFXS->isChecked());
    MarksChanged();
}

int Tfrm_ColumnSet::SelectedRow() {
    const auto& selected = vst_->GetSelectedList();
    // The first selected object is enough, as the tree allows a single selection; -1 means nothing
    // is selected.
    return selected.empty() ? -1 : RowOf(selected.front());
}

void Tfrm_ColumnSet::SelectRow(int row) {
    // Must run after the rows are rebuilt, since it looks up the node by its new place. Without a
    // node there the selection is left alone.
    grid::TVSTNode* node = VSTColumnSet->Model()->TopNode(row);
    if (!node) return;
    VSTColumnSet->ClearSelection();
    VSTColumnSet->SetSelected(node, true);
    VSTColumnSet->SetFocusedNode(node);
    VSTColumnSet->ScrollIntoView(node);
    VSTColumnSet->setFocus();
}

// Moves the selected item one way in rules_, rebuilds the rows and selects the item again at its
// new place, so that repeated clicks carry the same item along.
void Tfrm_ColumnSet::Move(bool up) {
    const int row = SelectedRow();
    if (row < 0) {
        GetUIService()->ShowInfo(up ? "请选择需要上移的可选信息" : "请选择需要下移的可选信息", 0);
        return;
    }
    const int moved = up ? rules_.MoveUp(row) : rules_.MoveDown(row);
    // A negative place means the rules did not move the item, so the grid is left untouched.
    if (moved < 0) return;
    // Read before the rebuild, which can lose the scroll position.
    const int scroll = VSTColumnSet->verticalScrollBar()->value();
    RebuildRows();
    // The rows are laid out at once so that the old position can be taken again.
    VSTColumnSet->doItemsLayout();
    VSTColumnSet->verticalScrollBar()->setValue(scroll);
    SelectRow(moved);
}

void Tfrm_ColumnSet::btnReSetClick() {
    if (!GetUIService()->Confirm("确定重置显示列设定吗？", 0)) return;
    ComPtr<IColumnSetItems> items;
    // This changes the dialog's copy alone; the stored settings stay as they are until the user
    // confirms.
    if (manager_) manager_->GetDefaultColumnSetItems(defaultColumnInfos_.get(), items);
    rules_.Load(items.get());
    RebuildRows();
    // Set after loading, so that "确认" saves the defaults and "取消" asks about them.
    rules_.SetModified(true);
}

void Tfrm_ColumnSet::btnOKClick() {
    if (!rules_.Modified()) {
        // With nothing changed the dialog closes as rejected, so Execute gives false and the
        // caller has no reason to rebuild its grid.
        reject();
        return;
    }
    if (!manager_ || manager_->SaveColumnSetItems(gridName_, rules_.Items()) != 0) {
        GetUIService()->ShowInfo("显示列设定保存失败。", 0);
    } else {
        GetUIService()->ShowInfo("显示列设定保存成功。", 0);
        // Applied after a successful save only, so the caller's column infos do not take on
        // settings that were not stored.
        manager_->ApplyColumnSet(gridName_, columnInfos_.get());
    }
    rules_.SetModified(false);
    accept();
}

void Tfrm_ColumnSet::btnCancelClick() {
    // The question appears only when there are changes. A yes takes the same path as "确认" and can
    // make Execute give true; a no drops the changes with the rejected dialog.
    if (rules_.Modified() && GetUIService()->Confirm("是否保存当前修改？", 0)) {
        btnOKClick();
        return;
    }
    reject();
}

}  // namespace qwt::viewfw
