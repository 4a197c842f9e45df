#include "viewfw/dialogs/columnsetdlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "viewfw/controls/borderpanel.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/variants/nonresaccess.h"

namespace qwt::viewfw {

namespace {

constexpr int kMark = 18;  // the check pictures are the first frames of the kit's check strips
constexpr kit::TColor kOddRow = 0xFAFAFA;
constexpr kit::TColor kSelectedRow = 0xD5EAD0;

const QPixmap& MarkPicture(bool checked) {
    static const QPixmap unchecked = kit::TQWTCheckBox::DefaultGlyph().copy(0, 0, kMark, kMark);
    static const QPixmap ticked = kit::TQWTCheckBox::DefaultCheckedGlyph().copy(0, 0, kMark, kMark);
    return checked ? ticked : unchecked;
}

// Handlers run inside the modal loop: nothing may escape into it.
template <class F>
void Guarded(const char* op, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogError(std::string("[Tfrm_ColumnSet.") + op + "]" + e.what());
    }
}

kit::TQWTSpeedButton* BottomButton(QWidget* parent, const QString& caption) {
    auto* b = new kit::TQWTSpeedButton(parent);
    b->SetCaption(caption);
    b->setFixedSize(60, 32);
    return b;
}

}  // namespace

// ---- model ----------------------------------------------------------------------------------

QVariant TColumnSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rules_.Count()) return {};
    const int row = index.row();
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == colNo) return row + 1;
            if (index.column() == colCaption) {
                std::string caption;
                rules_.Row(row)->GetCaption(caption);
                return QString::fromStdString(caption);
            }
            return {};
        case CheckMarkRole:
            if (index.column() == colVisible) return rules_.IsVisible(row);
            if (index.column() == colSum) return rules_.IsSummed(row);
            return {};
        case Qt::TextAlignmentRole:
            return index.column() >= colVisible ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole: return kit::ToQColor(row % 2 ? kOddRow : kit::clWhite);
        default: return {};
    }
}

QVariant TColumnSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case colNo: return QStringLiteral("序号");
        case colCaption: return QStringLiteral("可选信息");
        case colVisible: return QStringLiteral("是否显示");
        case colSum: return QStringLiteral("是否合计");
        default: return {};
    }
}

void TColumnSetModel::Rebuild() {
    beginResetModel();
    endResetModel();
}

void TColumnSetModel::MarksChanged() {
    if (rules_.Count() > 0) emit dataChanged(index(0, colVisible), index(rules_.Count() - 1, colSum), {CheckMarkRole});
}

// ---- delegate -------------------------------------------------------------------------------

QRect TColumnSetDelegate::MarkRect(const QRect& cell) {
    return QRect(cell.left() + (cell.width() - kMark) / 2, cell.top() + (cell.height() - kMark) / 2, kMark, kMark);
}

void TColumnSetDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    p->save();
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(option.rect, selected ? kit::ToQColor(kSelectedRow) : index.data(Qt::BackgroundRole).value<QColor>());
    const QVariant mark = index.data(TColumnSetModel::CheckMarkRole);
    if (mark.isValid()) {
        p->drawPixmap(MarkRect(option.rect), MarkPicture(mark.toBool()));
    } else {
        p->setPen(kit::ToQColor(0x333333));
        p->drawText(option.rect.adjusted(6, 0, -4, 0), index.data(Qt::TextAlignmentRole).toInt(),
                    index.data(Qt::DisplayRole).toString());
    }
    p->restore();
}

QSize TColumnSetDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(40);
    return s;
}

// ---- form -----------------------------------------------------------------------------------

Tfrm_ColumnSet::Tfrm_ColumnSet(QWidget* parent) : Tfrm_CustomedDlg(parent) {
    setObjectName("frm_ColumnSet");
    lblSysTitle->setText(QStringLiteral("显示列设置"));
    lblSysTitle->adjustSize();
    setWindowTitle(lblSysTitle->text());
    resize(558, 44 + 570 + 56);

    auto* client = new QHBoxLayout(ClientArea());
    client->setContentsMargins(24, 16, 12, 16);
    client->setSpacing(8);
    auto* frame = new kit::TQWTPanelBorderEx(ClientArea());
    frame->setFixedSize(490, 448);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    VSTColumnSet = new QTreeView(frame);
    VSTColumnSet->setObjectName("VSTColumnSet");
    VSTColumnSet->setRootIsDecorated(false);
    VSTColumnSet->setUniformRowHeights(true);
    VSTColumnSet->setSelectionMode(QAbstractItemView::SingleSelection);
    VSTColumnSet->setSelectionBehavior(QAbstractItemView::SelectRows);
    VSTColumnSet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VSTColumnSet->setItemDelegate(new TColumnSetDelegate(VSTColumnSet));
    model_ = new TColumnSetModel(rules_, this);
    VSTColumnSet->setModel(model_);
    QHeaderView* header = VSTColumnSet->header();
    header->setFixedHeight(44);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->resizeSection(TColumnSetModel::colNo, 50);
    header->resizeSection(TColumnSetModel::colCaption, 258);
    header->resizeSection(TColumnSetModel::colVisible, 90);
    header->resizeSection(TColumnSetModel::colSum, 90);
    frameLayout->addWidget(VSTColumnSet);
    client->addWidget(frame, 0, Qt::AlignTop);

    // The header box shows or hides every column at once.
    chkSFXS = new kit::TQWTCheckBox(header->viewport());
    chkSFXS->setObjectName("chkSFXS");
    chkSFXS->resize(kMark, kMark);
    connect(chkSFXS, &QCheckBox::clicked, this, [this] { chkSFXSMouseUp(); });
    connect(header, &QHeaderView::sectionResized, this, [this] { PlaceHeaderBox(); });
    connect(header, &QHeaderView::geometriesChanged, this, [this] { PlaceHeaderBox(); });

    auto* side = new QVBoxLayout();
    side->setSpacing(8);
    BtnUP = new QToolButton(ClientArea());
    BtnUP->setObjectName("BtnUP");
    BtnUP->setArrowType(Qt::UpArrow);
    BtnUP->setFixedSize(29, 30);
    BtnDown = new QToolButton(ClientArea());
    BtnDown->setObjectName("BtnDown");
    BtnDown->setArrowType(Qt::DownArrow);
    BtnDown->setFixedSize(29, 30);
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
    btnOK = BottomButton(pnl_Bottom, QStringLiteral("确认"));
    btnReSet = BottomButton(pnl_Bottom, QStringLiteral("重置"));
    btnCancel = BottomButton(pnl_Bottom, QStringLiteral("取消"));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnReSet);
    bottom->addWidget(btnCancel);

    connect(btnOK, &kit::TQWTSpeedButton::clicked, this, [this] { Guarded("btnOKClick", [this] { btnOKClick(); }); });
    connect(btnReSet, &kit::TQWTSpeedButton::clicked, this,
            [this] { Guarded("btnReSetClick", [this] { btnReSetClick(); }); });
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this,
            [this] { Guarded("btnCancelClick", [this] { btnCancelClick(); }); });
    connect(BtnUP, &QToolButton::clicked, this, [this] { Guarded("BtnUPClick", [this] { BtnUPClick(); }); });
    connect(BtnDown, &QToolButton::clicked, this, [this] { Guarded("BtnDownClick", [this] { BtnDownClick(); }); });
    VSTColumnSet->viewport()->installEventFilter(this);
}

Tfrm_ColumnSet::~Tfrm_ColumnSet() = default;

bool Tfrm_ColumnSet::Execute(IColumnInfos* columnInfos, const std::string& gridName, IColumnInfos* defaultColumnInfos,
                             bool showSumColumn) {
    try {
        columnInfos_ = columnInfos;
        defaultColumnInfos_ = defaultColumnInfos;
        gridName_ = gridName;
        showSumColumn_ = showSumColumn;
        manager_ = nonres::GetColumnSetManager();
        if (!manager_) return false;
        ComPtr<IColumnSetItems> items;
        manager_->GetColumnSetItems(gridName, columnInfos, items);
        rules_.Load(items.get());
        model_->Rebuild();
        VSTColumnSet->setColumnHidden(TColumnSetModel::colSum, !showSumColumn);
        rules_.SetModified(false);
        return ShowModal() == QDialog::Accepted;
    } catch (const std::exception& e) {
        LogError(std::string("[Tfrm_ColumnSet.Execute]") + e.what());
        return false;
    }
}

void Tfrm_ColumnSet::FormShow() {
    Tfrm_CustomedDlg::FormShow();
    if (!rules_.AnySummable()) VSTColumnSet->setColumnHidden(TColumnSetModel::colSum, true);
    SyncHeaderBox();
    PlaceHeaderBox();
}

void Tfrm_ColumnSet::SyncHeaderBox() { chkSFXS->setChecked(rules_.Count() > 0 && rules_.AllVisible()); }

void Tfrm_ColumnSet::PlaceHeaderBox() {
    QHeaderView* header = VSTColumnSet->header();
    const int left = header->sectionViewportPosition(TColumnSetModel::colVisible);
    chkSFXS->move(left + 5, (header->height() - chkSFXS->height()) / 2);
    chkSFXS->raise();
}

bool Tfrm_ColumnSet::eventFilter(QObject* watched, QEvent* e) {
    if (watched == VSTColumnSet->viewport() && e->type() == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
        const QModelIndex index = VSTColumnSet->indexAt(pos);
        if (index.isValid() && TColumnSetDelegate::MarkRect(VSTColumnSet->visualRect(index)).contains(pos)) {
            bool changed = false;
            if (index.column() == TColumnSetModel::colVisible) changed = rules_.ToggleVisible(index.row());
            else if (index.column() == TColumnSetModel::colSum) changed = rules_.ToggleSum(index.row());
            if (changed) {
                model_->MarksChanged();
                SyncHeaderBox();
            }
        }
    }
    return Tfrm_CustomedDlg::eventFilter(watched, e);
}

void Tfrm_ColumnSet::chkSFXSMouseUp() {
    rules_.SetAllVisible(chkSFXS->isChecked());
    model_->MarksChanged();
    SyncHeaderBox();
}

int Tfrm_ColumnSet::SelectedRow() const {
    const QModelIndexList rows = VSTColumnSet->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Tfrm_ColumnSet::SelectRow(int row) {
    const QModelIndex index = model_->index(row, 0);
    VSTColumnSet->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    VSTColumnSet->setFocus();
}

void Tfrm_ColumnSet::Move(bool up) {
    const int row = SelectedRow();
    if (row < 0) {
        GetUIService()->ShowInfo(up ? "请选择需要上移的可选信息" : "请选择需要下移的可选信息", 0);
        return;
    }
    const int moved = up ? rules_.MoveUp(row) : rules_.MoveDown(row);
    if (moved < 0) return;
    const int scroll = VSTColumnSet->verticalScrollBar()->value();
    model_->Rebuild();
    VSTColumnSet->verticalScrollBar()->setValue(scroll);
    SelectRow(moved);
}

void Tfrm_ColumnSet::btnReSetClick() {
    if (!GetUIService()->Confirm("确定重置显示列设定吗？", 0)) return;
    ComPtr<IColumnSetItems> items;
    if (manager_) manager_->GetDefaultColumnSetItems(defaultColumnInfos_.get(), items);
    rules_.Load(items.get());
    model_->Rebuild();
    rules_.SetModified(true);
    SyncHeaderBox();
}

void Tfrm_ColumnSet::btnOKClick() {
    if (!rules_.Modified()) {
        reject();
        return;
    }
    if (!manager_ || manager_->SaveColumnSetItems(gridName_, rules_.Items()) != 0) {
        GetUIService()->ShowInfo("显示列设定保存失败。", 0);
    } else {
        GetUIService()->ShowInfo("显示列设定保存成功。", 0);
        manager_->ApplyColumnSet(gridName_, columnInfos_.get());
    }
    rules_.SetModified(false);
    accept();
}

void Tfrm_ColumnSet::btnCancelClick() {
    if (rules_.Modified() && GetUIService()->Confirm("是否保存当前修改？", 0)) {
        btnOKClick();
        return;
    }
    reject();
}

}  // namespace qwt::viewfw
