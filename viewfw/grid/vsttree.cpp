/*
 * Shows large lists and trees whose content is asked for through callbacks only when it is needed.
 * The model creates bare nodes, fills each one on first access and finds it from an index by its
 * parent and row, so top-level rows can be sorted without moving nodes in memory. The tree
 * connects that model with a delegate that paints cells, a header with a select-all box, an editor
 * link for one cell at a time and an overlay view for frozen columns. The overlay shares model and
 * selection with the tree, while scrolling, widths and expansion are kept equal by signals and
 * UpdateFixedView.
 */
#include "viewfw/grid/vsttree.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <numeric>

#include "viewfw/controls/kitdraw.h"

namespace qwt::grid {

// ---- model -----------------------------------------------------------------------------------

TVSTTreeModel::TVSTTreeModel(TVSTTree* tree) : QAbstractItemModel(tree), tree_(tree) {}
TVSTTreeModel::~TVSTTreeModel() = default;

// Calls the handler once per node. The flag is set before the call, so a handler that reaches the
// same node again does not recurse, and one that throws is not called again at each repaint. The
// error text stays in lastError_.
void TVSTTreeModel::InitNode(TVSTNode* node) const {
    if (!node || node->initialized_) return;
    node->initialized_ = true;
    if (!tree_->OnInitNode) return;
    try {
        tree_->OnInitNode(node);
    } catch (const std::exception& e) {
        lastError_ = e.what();
    }
}

// Fills the top level in bulk without calling OnInitNode; nodes already initialised are left as
// they are. The object is picked by index_, which is the row shown, also after a sort. With 3
// objects and 5 rows, rows 3 and 4 count as initialised but take no object.
void TVSTTreeModel::InitTopNodes(const std::vector<IInterface*>& objects, TCheckType checkType) {
    for (TVSTNode& n : top_) {
        if (n.initialized_) continue;
        n.initialized_ = true;
        const auto at = static_cast<std::size_t>(n.index_);
        if (at < objects.size()) n.data_ = objects[at];
        n.checkType_ = checkType;
    }
}

// A negative childCount_ means the children were not asked for yet; from then on it is 0 or more
// and the handler is not called again. The node must not be null. The children go into one array
// that is never resized here, because indexes and grandchildren keep the addresses of these nodes.
// Each child is initialised later, when it is first reached.
void TVSTTreeModel::EnsureChildren(TVSTNode* node) const {
    InitNode(node);
    if (node->childCount_ >= 0) return;
    int count = 0;
    if (node->hasChildren_ && tree_->OnInitChildren) {
        try {
            tree_->OnInitChildren(node, count);
        } catch (const std::exception& e) {
            lastError_ = e.what();
            count = 0;
        }
    }
    count = std::max(count, 0);
    node->childCount_ = count;
    if (count > 0) {
        node->children_ = std::make_unique<TVSTNode[]>(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            TVSTNode& c = node->children_[static_cast<std::size_t>(i)];
            c.parent_ = node;
            c.index_ = i;
            c.level_ = static_cast<std::int16_t>(node->level_ + 1);
        }
    }
}

TVSTNode* TVSTTreeModel::TopNode(int row) const {
    if (row < 0 || row >= static_cast<int>(top_.size())) return nullptr;
    TVSTNode* n = TopAt(static_cast<std::size_t>(row));
    InitNode(n);
    return n;
}

TVSTNode* TVSTTreeModel::ChildNode(TVSTNode* parent, int row) const {
    if (!parent) return TopNode(row);
    EnsureChildren(parent);
    if (row < 0 || row >= parent->childCount_) return nullptr;
    TVSTNode* n = &parent->children_[static_cast<std::size_t>(row)];
    InitNode(n);
    return n;
}

// An index carries the parent node in its internal pointer, not the node itself; null stands for
// the top level. The node is then found by its row, so the result follows the current sort order.
// An index of another model gives null.
TVSTNode* TVSTTreeModel::NodeAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    auto* parent = static_cast<TVSTNode*>(index.internalPointer());
    if (parent) return ChildNode(parent, index.row());
    // A top-level row, straight: the view's layout asks this of each of a million rows, twice.
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(top_.size())) return nullptr;
    TVSTNode* n = TopAt(static_cast<std::size_t>(row));
    if (!n->initialized_) InitNode(n);
    return n;
}

// Correct only while index_ equals the row shown, which is why SortTopLevel renumbers the nodes.
QModelIndex TVSTTreeModel::IndexOf(const TVSTNode* node, int column) const {
    if (!node) return {};
    return createIndex(node->index_, column, node->parent_);
}

// The distance from the start of the storage, so it keeps the creation position when a sort
// changes index_. The node must belong to this model; children and null give -1.
int TVSTTreeModel::TopNodeId(const TVSTNode* node) const {
    if (!node || node->parent_ || top_.empty()) return -1;
    return static_cast<int>(node - top_.data());
}

QModelIndex TVSTTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= static_cast<int>(columns_.size())) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(top_.size())) return {};
        return createIndex(row, column, nullptr);
    }
    // Only column 0 has children, the usual Qt convention. Without it the same child would be
    // reachable under several parents.
    if (parent.column() != 0) return {};
    TVSTNode* p = NodeAt(parent);
    if (!p) return {};
    EnsureChildren(p);
    if (row >= p->childCount_) return {};
    return createIndex(row, column, p);
}

QModelIndex TVSTTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    auto* p = static_cast<TVSTNode*>(child.internalPointer());
    if (!p) return {};
    // The parent's own index needs the parent's row and, as its internal pointer, the grandparent.
    return createIndex(p->index_, 0, p->parent_);
}

int TVSTTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(top_.size());
    if (parent.column() != 0) return 0;
    TVSTNode* n = NodeAt(parent);
    // A node not marked as having children answers 0 without asking OnInitChildren. NodeAt has
    // already run the node's initialisation, which is where the mark can be set.
    if (!n || !n->hasChildren_) return 0;
    EnsureChildren(n);
    return n->childCount_;
}

// Asks for the real count, so a node marked as having children that turns out to have none counts
// as a leaf. The price is that children are counted before the node is ever expanded.
bool TVSTTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

int TVSTTreeModel::columnCount(const QModelIndex&) const { return static_cast<int>(columns_.size()); }

QVariant TVSTTreeModel::data(const QModelIndex& index, int role) const {
    switch (role) {
        case Qt::DisplayRole: {
            TVSTNode* n = NodeAt(index);
            if (!n || !tree_->OnGetText) return QString();
            QString text;
            // Views call this while painting, and Qt does not support exceptions passing through
            // its event handling. A failing handler therefore leaves an empty cell and its message
            // in lastError_.
            try {
                tree_->OnGetText(n, index.column(), text);
            } catch (const std::exception& e) {
                lastError_ = e.what();
                text.clear();
            } catch (...) {
                lastError_ = "单元格文本读取失败";
                text.clear();
            }
            return text;
        }
        case Qt::ToolTipRole: {
            TVSTNode* n = NodeAt(index);
            if (!n || !tree_->OnGetHint) return {};
            QString hint;
            try {
                tree_->OnGetHint(n, index.column(), hint);
            } catch (const std::exception& e) {
                lastError_ = e.what();
                return {};
            }
            if (hint.isEmpty()) return {};
            return hint;
        }
        case Qt::CheckStateRole: {
            // An empty answer means the cell has no box. Only the first column of a node with a
            // checkbox type gives a state.
            if (index.column() != 0) return {};
            TVSTNode* n = NodeAt(index);
            if (!n || n->checkType_ != TCheckType::ctCheckBox) return {};
            return n->checked_ ? Qt::Checked : Qt::Unchecked;
        }
        case Qt::TextAlignmentRole: {
            if (!index.isValid() || index.column() >= static_cast<int>(columns_.size())) return {};
            return QVariant::fromValue(columns_[static_cast<std::size_t>(index.column())].Alignment | Qt::AlignVCenter);
        }
        default: return {};
    }
}

// The way a click on a box comes in, hence the notification. A value other than fully checked
// unticks the node.
bool TVSTTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0) return false;
    TVSTNode* n = NodeAt(index);
    if (!n || n->checkType_ != TCheckType::ctCheckBox) return false;
    SetChecked(n, value.value<Qt::CheckState>() == Qt::Checked, true);
    return true;
}

QVariant TVSTTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size())) return {};
    const TVSTHeaderColumn& c = columns_[static_cast<std::size_t>(section)];
    switch (role) {
        case Qt::DisplayRole: return c.Text;
        case Qt::ToolTipRole: return c.Hint;
        case Qt::TextAlignmentRole: return QVariant::fromValue(c.Alignment | Qt::AlignVCenter);
        default: return {};
    }
}

Qt::ItemFlags TVSTTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) {
        TVSTNode* n = NodeAt(index);
        if (n && n->checkType_ == TCheckType::ctCheckBox) f |= Qt::ItemIsUserCheckable;
        // A row its initialisation gave no children never has any (rowCount answers 0): the view's
        // layout of a million rows then asks no child count of each row.
        if (n && !n->hasChildren_) f |= Qt::ItemNeverHasChildren;
    }
    return f;
}

void TVSTTreeModel::SetRootNodeCount(int count) {
    count = std::max(count, 0);
    // The same number of flat rows keeps the nodes (selection, focus and bookmarks stay) and has
    // them read their objects again; anything else makes the rows anew.
    if (count == static_cast<int>(top_.size()) && count > 0 &&
        std::none_of(top_.begin(), top_.end(), [](const TVSTNode& n) { return n.childCount_ > 0; })) {
        // These fields make the next access ask the handlers again. Ticks, index_ and the sorted
        // order are not touched by this loop, so a refresh with an equal count keeps the rows
        // where they are.
        for (TVSTNode& n : top_) {
            n.initialized_ = false;
            n.childCount_ = -1;
            n.data_ = nullptr;
            n.hasChildren_ = false;
        }
        InvalidateAll();
        return;
    }
    beginResetModel();
    // Counts only rebuilds. The branch above leaves it alone, since node pointers held elsewhere
    // stay good there.
    ++generation_;
    // The nodes' room is kept while the count stays within a quarter of it: a list cleared and
    // filled again, as a refresh does, takes no new pages; a much smaller list gives it back.
    const auto n = static_cast<std::size_t>(count);
    // With room for 1000 nodes, 200 rows fall below 250 and the room is given up, while 300 rows
    // reuse it. A count of 0 keeps the room for the next filling.
    if (n > 0 && n < top_.capacity() / 4) std::vector<TVSTNode>().swap(top_);
    top_.clear();
    // The full size is reserved before any node is made. Child nodes, the sort order and the
    // tree's lists hold addresses into top_, so it must not grow afterwards.
    top_.reserve(n);
    for (std::size_t i = 0; i < n; ++i) top_.emplace_back().index_ = static_cast<int>(i);
    // Creation order until a sort.
    std::vector<TVSTNode*>().swap(topOrder_);
    endResetModel();
}

// The callback gets the row as shown, not the creation position. One signal covers all the rows,
// and OnChecked is not raised.
void TVSTTreeModel::SetCheckStates(const std::function<bool(int row)>& checkedOf) {
    if (top_.empty()) return;
    for (std::size_t i = 0; i < top_.size(); ++i) TopAt(i)->checked_ = checkedOf(static_cast<int>(i));
    emit dataChanged(index(0, 0), index(static_cast<int>(top_.size()) - 1, 0), {Qt::CheckStateRole});
}

// The nodes stay, but a model reset makes the views drop their selection, focus and expanded rows,
// and the tree gives up an open edit.
void TVSTTreeModel::SetColumns(std::vector<TVSTHeaderColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void TVSTTreeModel::SetColumnAlignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    columns_[static_cast<std::size_t>(column)].Alignment = alignment;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (!top_.empty())
        emit dataChanged(index(0, column), index(static_cast<int>(top_.size()) - 1, column), {Qt::TextAlignmentRole});
}

// An unchanged state ends here, with no signal and no callback. The new state is stored before
// OnChecked runs, so the handler reads the value after the click.
void TVSTTreeModel::SetChecked(TVSTNode* node, bool checked, bool notify) {
    if (!node || node->checked_ == checked) return;
    node->checked_ = checked;
    QModelIndex i = IndexOf(node, 0);
    emit dataChanged(i, i, {Qt::CheckStateRole});
    if (notify && tree_->OnChecked) tree_->OnChecked(node);
}

// Covers top-level nodes only, whatever their check type, with one signal for all of them and no
// OnChecked per row.
void TVSTTreeModel::SetAllChecked(bool checked) {
    if (top_.empty()) return;
    for (TVSTNode& n : top_) n.checked_ = checked;
    emit dataChanged(index(0, 0), index(static_cast<int>(top_.size()) - 1, 0), {Qt::CheckStateRole});
}

void TVSTTreeModel::InvalidateAll() {
    if (top_.empty() || columns_.empty()) return;
    emit dataChanged(index(0, 0), index(static_cast<int>(top_.size()) - 1, static_cast<int>(columns_.size()) - 1));
}

// The indexes are built from the node's own parent, so this also repaints a child row.
void TVSTTreeModel::InvalidateNode(const TVSTNode* node) {
    if (!node || columns_.empty()) return;
    emit dataChanged(IndexOf(node, 0), IndexOf(node, static_cast<int>(columns_.size()) - 1));
}

// Sorts pointers and leaves the nodes in place. Selection, focus and expansion live in persistent
// indexes, so the node behind each one is noted before the sort and its new row is looked up
// afterwards. The layout signals must enclose all of it, as views save their own state on the
// first one.
void TVSTTreeModel::SortTopLevel(const std::function<int(TVSTNode*, TVSTNode*)>& compare, bool ascending) {
    if (top_.size() < 2) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    if (topOrder_.empty()) {
        topOrder_.reserve(top_.size());
        for (TVSTNode& n : top_) topOrder_.push_back(&n);
    }
    const QModelIndexList before = persistentIndexList();
    std::vector<TVSTNode*> oldNodes;
    oldNodes.reserve(static_cast<std::size_t>(before.size()));
    // A child's index needs no change: its row under the parent is the same and the parent's
    // address has not moved. Null marks these entries.
    for (const QModelIndex& i : before)
        oldNodes.push_back(i.internalPointer() ? nullptr : topOrder_[static_cast<std::size_t>(i.row())]);
    // All the nodes are initialised first, so that the comparison finds their data and no handler
    // runs in the middle of the sort.
    for (TVSTNode* n : topOrder_) InitNode(n);
    // Descending swaps the arguments and does not reverse the result, so rows that compare equal
    // keep their present order in both directions.
    if (ascending)
        std::stable_sort(topOrder_.begin(), topOrder_.end(), [&](TVSTNode* a, TVSTNode* b) { return compare(a, b) < 0; });
    else
        std::stable_sort(topOrder_.begin(), topOrder_.end(), [&](TVSTNode* a, TVSTNode* b) { return compare(b, a) < 0; });
    for (std::size_t i = 0; i < topOrder_.size(); ++i) topOrder_[i]->index_ = static_cast<int>(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype k = 0; k < before.size(); ++k) {
        const QModelIndex& i = before[k];
        TVSTNode* n = oldNodes[static_cast<std::size_t>(k)];
        after.push_back(n ? createIndex(n->index_, i.column(), nullptr) : i);
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- delegate --------------------------------------------------------------------------------

// The room a cell's text keeps from either edge of the cell.
constexpr int kCellTextMargin = 4;

// Draws a cell from the tree's callbacks and handles clicks on its checkbox. CheckRect is used for
// both, so the area that reacts is the area that is drawn.
class TVSTItemDelegate : public QStyledItemDelegate {
public:
    explicit TVSTItemDelegate(TVSTTree* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    // The width is a nominal value. The height matters: with uniform row heights the view takes it
    // for all the rows.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {60, tree_->DefaultNodeHeight()};
    }

    // A square of 14 pixels, 4 from the left and centred vertically: in a cell 36 high it starts
    // 11 below the top.
    static QRect CheckRect(const QRect& cell) {
        const int s = 14;
        return {cell.left() + 4, cell.top() + (cell.height() - s) / 2, s, s};
    }

    // The order decides what covers what. OnBeforeCellPaint draws lowest, so the selection colour
    // hides it in a selected row. A background set by OnPaintText goes over the selection colour,
    // then come box and text, and OnAfterCellPaint draws on top. Each drawing callback runs
    // between a save and a restore, so pens or clips it sets do not leak into the next step.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        TVSTTreeModel* model = tree_->Model();
        TVSTNode* node = model->NodeAt(index);
        const int column = index.column();
        const QRect cell = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        if (tree_->OnBeforeCellPaint && node) {
            painter->save();
            tree_->OnBeforeCellPaint(*painter, node, column, cell);
            painter->restore();
        }
        TVSTPaintText text{option.font, option.palette.color(QPalette::Text), selected, QColor()};
        if (selected) {
            painter->fillRect(cell, tree_->palette().color(QPalette::Highlight));
            text.TextColor = tree_->palette().color(QPalette::HighlightedText);
        }
        // The handler sees the colours already adjusted for selection and can replace font, text
        // colour and background.
        if (tree_->OnPaintText && node) tree_->OnPaintText(node, column, text);
        if (text.Background.isValid()) painter->fillRect(cell, text.Background);
        QRect textRect = cell.adjusted(kCellTextMargin, 0, -kCellTextMargin, 0);
        if (column == 0 && node && node->CheckType() == TCheckType::ctCheckBox) {
            QStyleOptionButton box;
            box.rect = CheckRect(cell);
            box.state = QStyle::State_Enabled | (node->Checked() ? QStyle::State_On : QStyle::State_Off);
            tree_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, tree_);
            // For a cell starting at 0 the box covers 4 to 17, so the text begins at 22.
            textRect.setLeft(box.rect.right() + 5);
        }
        const QString s = index.data(Qt::DisplayRole).toString();
        if (!s.isEmpty()) {
            painter->setFont(text.Font);
            painter->setPen(text.TextColor);
            const auto align = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
            const QString shown = QFontMetrics(text.Font).elidedText(s, Qt::ElideRight, textRect.width());
            painter->drawText(textRect, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
        }
        if (tree_->OnAfterCellPaint && node) {
            painter->save();
            tree_->OnAfterCellPaint(*painter, node, column, cell);
            painter->restore();
        }
        painter->restore();
    }

    // A false answer lets the view treat the click as usual. On the box, press and double click
    // are swallowed and only the release toggles, through setData and so with OnChecked. A quick
    // double click contains two releases and therefore toggles twice.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        if (index.column() != 0 || !(model->flags(index) & Qt::ItemIsUserCheckable)) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || !CheckRect(option.rect).contains(me->position().toPoint())) return false;
        // The press on the box is the box's alone: were it to select the row first (which ticks a
        // selected row), the release would take that tick away again.
        if (type != QEvent::MouseButtonRelease) return true;
        const bool on = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    TVSTTree* tree_;
};

// ---- frozen columns --------------------------------------------------------------------------

namespace {

// The overlay for the frozen columns. It hands itself to DrawGridLines so that the lines follow
// its own header, which does not scroll sideways with the tree.
class TVSTFixedView : public QTreeView {
public:
    explicit TVSTFixedView(TVSTTree* tree) : QTreeView(tree), tree_(tree) {}

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QTreeView::drawRow(painter, option, index);
        tree_->DrawGridLines(painter, option, index, this);
    }

private:
    TVSTTree* tree_;
};

// Widths 40, 100 (hidden) and 60 with a fixed count of 3 give 100. A count beyond the existing
// columns is harmless.
int SumFixedWidths(QHeaderView* h, int fixedCount) {
    int w = 0;
    for (int i = 0; i < fixedCount && i < h->count(); ++i)
        if (!h->isSectionHidden(i)) w += h->sectionSize(i);
    return w;
}

}  // namespace

// ---- tree ------------------------------------------------------------------------------------

TVSTTree::TVSTTree(QWidget* parent, bool withHeader)
    : QTreeView(parent),
      model_(new TVSTTreeModel(this)),
      header_(new TVSTHeaderView(this)),
      delegate_(new TVSTItemDelegate(this)) {
    setHeader(header_);
    setModel(model_);
    setItemDelegate(delegate_);
    // The view then measures a single row for all of them, which keeps long lists fast. The
    // frame's content height, rows times node height, depends on it too.
    setUniformRowHeights(true);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    // The horizontal bar counts pixels and the vertical one counts rows, so their values cannot be
    // treated alike.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    header_->setSectionsMovable(false);
    header_->setStretchLastSection(false);
    header_->setSectionsClickable(true);
    if (!withHeader) header_->hide();
    header_->setMouseTracking(true);
    header_->viewport()->installEventFilter(this);

    connect(header_, &QHeaderView::sectionClicked, this, [this](int section) {
        if (OnHeaderClick) OnHeaderClick(section, Qt::LeftButton);
    });
    connect(header_, &QHeaderView::sectionResized, this, [this](int section, int, int) {
        UpdateFixedView();
        if (OnColumnResize) OnColumnResize(section);
    });
    connect(header_, &TVSTHeaderView::selectAllClicked, this, &TVSTTree::selectAllClicked);
    // expanded_ lists the open nodes for VisibleCount. The overlay is expanded as well; its own
    // signal comes back to expand here, which does nothing for a row already open, so the exchange
    // ends.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        const TVSTNode* n = model_->NodeAt(i);
        if (n && std::find(expanded_.begin(), expanded_.end(), n) == expanded_.end()) expanded_.push_back(n);
        if (fixedView_) fixedView_->expand(i);
        if (OnExpanded) OnExpanded(const_cast<TVSTNode*>(n));
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        const TVSTNode* n = model_->NodeAt(i);
        expanded_.erase(std::remove(expanded_.begin(), expanded_.end(), n), expanded_.end());
        if (fixedView_) fixedView_->collapse(i);
        if (OnCollapsed) OnCollapsed(const_cast<TVSTNode*>(n));
    });
    // After a rebuild the listed nodes are gone, and the views forget their expanded rows on any
    // reset. The editor link is dropped without its EndEdit or CancelEdit, so SetRootNodeCount
    // cancels an edit before it gets this far.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        expanded_.clear();
        editLink_.reset();
        editNode_ = nullptr;
    });
    // The selection model is created by setModel, so this has to come after it. Changes between
    // BeginUpdate and EndUpdate raise no OnChange, and EndUpdate does not make up for them.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (OnChange && updateCount_ == 0) OnChange(FocusedNode());
    });
}

TVSTTree::~TVSTTree() {
    // An editor is a child of the viewport: the link must let go of it before the widgets go.
    editLink_.reset();
}

void TVSTTree::SetHeaderColumns(std::vector<TVSTHeaderColumn> columns, int fixedCount) {
    std::vector<int> widths, mins;
    std::vector<bool> hidden;
    // A column is at least as wide as its caption: a fixed width from a form's designer cut
    // captions such as "是否可申报" to "是否可…" at the fonts this system has.
    const QFontMetrics metrics(header_->font());
    // Everything needed later is copied out first, since the columns are moved into the model
    // below. A caption of 60 pixels with a margin of 6 needs 60 + 12 + 4 = 76, so a width of 50
    // becomes 76. Of a caption with several lines the widest counts. Hidden columns and those
    // without a width keep their value.
    for (const auto& c : columns) {
        int caption = 0;
        for (const QString& line : c.Text.split(QLatin1Char('\n')))
            caption = std::max(caption, metrics.horizontalAdvance(line.trimmed()));
        widths.push_back(c.Width > 0 && c.Visible ? std::max(c.Width, caption + 2 * c.Margin + 4) : c.Width);
        mins.push_back(c.MinWidth);
        hidden.push_back(!c.Visible);
    }
    // The header has sections only for columns the model already has, so sizes and visibility can
    // be set only after this.
    model_->SetColumns(std::move(columns));
    for (int i = 0; i < static_cast<int>(widths.size()); ++i) {
        header_->resizeSection(i, widths[static_cast<std::size_t>(i)]);
        header_->setSectionHidden(i, hidden[static_cast<std::size_t>(i)]);
    }
    fixedCount_ = std::clamp(fixedCount, 0, static_cast<int>(widths.size()));
    // The overlay is made once, when frozen columns are first asked for. Later calls reuse it with
    // another count, and a count of 0 hides it.
    if (fixedCount_ > 0 && !fixedView_) {
        auto* fv = new TVSTFixedView(this);
        fixedView_ = fv;
        auto* fh = new TVSTHeaderView(fv);
        fv->setHeader(fh);
        fv->setModel(model_);
        // One selection model for both views makes a row selected or focused in either appear so
        // in the other. It must follow setModel, which installs a separate one.
        fv->setSelectionModel(selectionModel());
        fv->setItemDelegate(delegate_);
        fv->setUniformRowHeights(true);
        // Settings read from the tree here are copied once. UpdateFixedView later repeats only the
        // header's height, visibility and select-all box, the column widths and the scroll
        // position; other changes to the tree need passing on separately.
        fv->setRootIsDecorated(rootIsDecorated());
        fv->setSelectionMode(selectionMode());
        fv->setSelectionBehavior(QAbstractItemView::SelectRows);
        fv->setAllColumnsShowFocus(true);
        fv->setFocusPolicy(Qt::NoFocus);
        fv->setFrameShape(QFrame::NoFrame);
        fv->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fv->setVerticalScrollMode(verticalScrollMode());
        fv->setEditTriggers(QAbstractItemView::NoEditTriggers);
        fv->setMouseTracking(true);
        fv->setPalette(palette());
        fh->setSectionsClickable(true);
        fh->setStretchLastSection(false);
        fh->SetHeight(header_->Height());
        fh->SetHeaderColor(header_->HeaderColor());
        fh->OnPaintBackground = header_->OnPaintBackground;
        fh->setSortIndicatorShown(header_->isSortIndicatorShown());
        fh->setSectionResizeMode(QHeaderView::Fixed);
        fh->setHidden(header_->isHidden());
        // The overlay lies over the tree's viewport and covers the same columns there.
        viewport()->stackUnder(fv);
        connect(fh, &QHeaderView::sectionClicked, this, [this](int section) {
            if (OnHeaderClick) OnHeaderClick(section, Qt::LeftButton);
        });
        // A click on the overlay's box is copied to the main header and then reported as the
        // tree's own signal, so listeners need to know only the tree. The next connection copies
        // the other way.
        connect(fh, &TVSTHeaderView::selectAllClicked, this, [this](bool on) {
            header_->SetSelectAllChecked(on);
            emit selectAllClicked(on);
        });
        connect(header_, &TVSTHeaderView::selectAllClicked, fh, [fh](bool on) { fh->SetSelectAllChecked(on); });
        // The two bars drive each other. Setting a bar to the value it already has emits nothing,
        // which ends the loop.
        connect(fv->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, fv->verticalScrollBar(), &QAbstractSlider::setValue);
        connect(fv, &QTreeView::expanded, this, [this](const QModelIndex& i) { expand(i); });
        connect(fv, &QTreeView::collapsed, this, [this](const QModelIndex& i) { collapse(i); });
        fv->viewport()->installEventFilter(this);
        fh->setMouseTracking(true);
        fh->viewport()->installEventFilter(this);
    }
    UpdateFixedView();
}

// Brings the overlay in line with the tree and may be called at any time, also before it exists.
// Resizing, geometry updates and column changes all end here. The overlay has every column of the
// model and hides those beyond the frozen ones.
void TVSTTree::UpdateFixedView() {
    if (!fixedView_) return;
    const int count = model_->columnCount();
    if (fixedCount_ == 0 || count == 0) {
        fixedView_->hide();
        return;
    }
    auto* fh = static_cast<TVSTHeaderView*>(fixedView_->header());
    for (int i = 0; i < count; ++i) {
        fixedView_->setColumnHidden(i, i >= fixedCount_ || header_->isSectionHidden(i));
        if (i < fixedCount_) fh->resizeSection(i, header_->sectionSize(i));
    }
    fh->SetSelectAllVisible(header_->SelectAllVisible(), header_->SelectAllColor());
    fh->SetSelectAllState(header_->SelectAllState());
    fh->SetHeight(header_->Height());
    fh->setHidden(header_->isHidden());
    const int w = SumFixedWidths(header_, fixedCount_);
    const int hh = header_->isHidden() ? 0 : header_->Height();
    // The overlay has its own header, so it is as high as the viewport and the header together.
    fixedView_->setGeometry(frameWidth(), frameWidth(), w, viewport()->height() + hh);
    // If all the frozen columns are hidden the width is 0 and the overlay goes too.
    fixedView_->setVisible(w > 0);
    fixedView_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TVSTTree::SetHeaderPainter(std::function<void(QPainter&, const QRect&, int)> painter) {
    // Copied here because the overlay's header may need the same function; only the last use moves
    // it.
    header_->OnPaintBackground = painter;
    header_->viewport()->update();
    if (fixedView_) {
        auto* fh = static_cast<TVSTHeaderView*>(fixedView_->header());
        fh->OnPaintBackground = std::move(painter);
        fh->viewport()->update();
    }
}

// Changes only the mark in the headers and sorts nothing. A negative column leaves the marked
// section as it was and sets just the visibility.
void TVSTTree::SetSortIndicator(int column, Qt::SortOrder order, bool shown) {
    for (QHeaderView* h : {static_cast<QHeaderView*>(header_), fixedView_ ? fixedView_->header() : nullptr}) {
        if (!h) continue;
        h->setSortIndicatorShown(shown);
        if (column >= 0) h->setSortIndicator(column, order);
    }
}

// Takes over OnGetHint, replacing a handler set earlier. The hint is the full cell text, given
// only where the predicate accepts the cell and the text does not fit; without a predicate there
// are no hints.
void TVSTTree::HintCutText(std::function<bool(TVSTNode* node, int column)> textCell) {
    OnGetHint = [this, textCell = std::move(textCell)](TVSTNode* node, int column, QString& hint) {
        hint.clear();
        if (!node || !textCell || !textCell(node, column)) return;
        const QString text = model_->data(model_->IndexOf(node, column), Qt::DisplayRole).toString();
        if (TextCutInColumn(column, text)) hint = text;
    };
}

// Counts the same margins the delegate leaves at both edges: a text of 95 pixels needs 103 and is
// cut in a column of 100. It measures with the tree's font, not one chosen in OnPaintText.
bool TVSTTree::TextCutInColumn(int column, const QString& text) const {
    if (text.isEmpty() || column < 0 || column >= ColumnCount()) return false;
    return fontMetrics().horizontalAdvance(text) + 2 * kCellTextMargin > columnWidth(column);
}

// The delegate reads the height from here, but the views keep the measured value, so both must lay
// out their items again.
void TVSTTree::SetDefaultNodeHeight(int h) {
    nodeHeight_ = std::max(h, 1);
    scheduleDelayedItemsLayout();
    if (fixedView_) fixedView_->doItemsLayout();
    doItemsLayout();
}

void TVSTTree::SetHeaderHeight(int h) {
    header_->SetHeight(h);
    updateGeometries();
    UpdateFixedView();
}

int TVSTTree::HeaderHeight() const { return header_->Height(); }

// An open editor refers to a node that may be about to vanish. When the count is unchanged no
// reset follows, so this is also the only thing that closes the editor in that case.
void TVSTTree::SetRootNodeCount(int count) {
    if (IsEditing()) CancelEditNode();
    model_->SetRootNodeCount(count);
}

void TVSTTree::Clear() { SetRootNodeCount(0); }

void TVSTTree::BeginUpdate() {
    if (updateCount_++ == 0) setUpdatesEnabled(false);
}

// Calls nest: after two BeginUpdate only the second EndUpdate turns painting on again. A surplus
// call is ignored and cannot make the count negative.
void TVSTTree::EndUpdate() {
    if (updateCount_ == 0) return;
    if (--updateCount_ == 0) {
        setUpdatesEnabled(true);
        viewport()->update();
    }
}

TVSTNode* TVSTTree::FocusedNode() const { return model_->NodeAt(currentIndex()); }

int TVSTTree::FocusedColumn() const {
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

// Moves the focus without changing the selection, so OnChange is not raised by it. A negative
// column keeps the focused column, or takes 0 when there is no focus; a null node removes the
// focus.
void TVSTTree::SetFocusedNode(TVSTNode* node, int column) {
    if (!node) {
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    const int c = column >= 0 ? column : std::max(FocusedColumn(), 0);
    selectionModel()->setCurrentIndex(model_->IndexOf(node, c), QItemSelectionModel::NoUpdate);
}

// Returns the nodes in the order shown, each once. Nothing selected gives an empty list through
// the first branch.
std::vector<TVSTNode*> TVSTTree::SelectedNodes() const {
    std::vector<TVSTNode*> out;
    const QItemSelection selection = selectionModel()->selection();
    // The common case, top-level rows only (100,000 of them after a select-all): by row, in one pass.
    if (std::all_of(selection.begin(), selection.end(), [](const QItemSelectionRange& r) { return !r.parent().isValid(); })) {
        // One mark per row puts the ranges, which come in any order, into row order without
        // sorting.
        std::vector<char> picked(static_cast<std::size_t>(model_->RootNodeCount()), 0);
        for (const QItemSelectionRange& r : selection)
            for (int row = r.top(); row <= r.bottom(); ++row) picked[static_cast<std::size_t>(row)] = 1;
        for (std::size_t row = 0; row < picked.size(); ++row)
            if (picked[row]) out.push_back(model_->TopNode(static_cast<int>(row)));
        return out;
    }
    QModelIndexList rows = selectionModel()->selectedRows(0);
    // Row order as the tree shows it: top-level rows by their row, children after their parent.
    auto path = [](const QModelIndex& i) {
        std::vector<int> p;
        for (QModelIndex x = i; x.isValid(); x = x.parent()) p.insert(p.begin(), x.row());
        return p;
    };
    std::vector<std::pair<std::vector<int>, QModelIndex>> keyed;
    keyed.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& i : rows) keyed.emplace_back(path(i), i);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& k : keyed) out.push_back(model_->NodeAt(k.second));
    return out;
}

bool TVSTTree::IsSelected(const TVSTNode* node) const {
    if (!node) return false;
    const QModelIndex i = model_->IndexOf(node, 0);
    return selectionModel()->isRowSelected(i.row(), i.parent());
}

// Adds or removes this one row across all its columns; the rest of the selection stays.
void TVSTTree::SetSelected(TVSTNode* node, bool selected) {
    if (!node) return;
    selectionModel()->select(model_->IndexOf(node, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
}

void TVSTTree::ClearSelection() { selectionModel()->clearSelection(); }

void TVSTTree::SelectAllRows() {
    const int n = model_->rowCount();
    if (n == 0) return;
    // One range covers all the top-level rows, which is far cheaper than selecting them singly.
    // Child rows are not included.
    selectionModel()->select(QItemSelection(model_->index(0, 0), model_->index(n - 1, 0)),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Collapsing a node leaves its open descendants in expanded_, so a node counts only if all its
// ancestors are open. With 10 top rows, one open with 3 children and one of those open with 2, the
// result is 15; closing the outer node brings it back to 10.
int TVSTTree::VisibleCount() const {
    int count = model_->RootNodeCount();
    for (const TVSTNode* n : expanded_) {
        bool shown = true;
        for (const TVSTNode* p = n->Parent(); p && shown; p = p->Parent())
            shown = std::find(expanded_.begin(), expanded_.end(), p) != expanded_.end();
        if (shown) count += n->ChildCount();
    }
    return count;
}

// Where the overlay covers the point it is asked, because the tree would name the scrolled column
// underneath. Below the last row the result is null, yet the column still comes from the header at
// that position.
TVSTNode* TVSTTree::HitTest(const QPoint& viewportPos, int* column) const {
    QModelIndex i;
    if (fixedView_ && fixedView_->isVisible() && viewportPos.x() < fixedView_->width()) {
        i = fixedView_->indexAt(viewportPos);
    } else {
        i = indexAt(viewportPos);
    }
    if (column) *column = i.isValid() ? i.column() : header_->logicalIndexAt(viewportPos.x());
    return model_->NodeAt(i);
}

QRect TVSTTree::CellRect(const TVSTNode* node, int column) const {
    if (!node) return {};
    const QModelIndex i = model_->IndexOf(node, column);
    // A frozen cell's place comes from the overlay, as the tree's own copy of it scrolls away to
    // the left.
    if (fixedView_ && fixedView_->isVisible() && column < fixedCount_) return fixedView_->visualRect(i);
    return visualRect(i);
}

void TVSTTree::Expand(TVSTNode* node, bool expanded) {
    if (!node) return;
    setExpanded(model_->IndexOf(node, 0), expanded);
}

bool TVSTTree::IsExpanded(const TVSTNode* node) const {
    return node && isExpanded(model_->IndexOf(node, 0));
}

void TVSTTree::ScrollIntoView(const TVSTNode* node) {
    if (node) scrollTo(model_->IndexOf(node, 0));
}

QString TVSTTree::NodeText(const TVSTNode* node, int column) const {
    if (!node) return {};
    return model_->data(model_->IndexOf(node, column), Qt::DisplayRole).toString();
}

void TVSTTree::SetGridLines(bool horizontal, bool vertical, kit::TColor color) {
    horzLines_ = horizontal;
    vertLines_ = vertical;
    lineColor_ = color;
    viewport()->update();
}

void TVSTTree::DrawGridLines(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&,
                             const QTreeView* view) const {
    if (!horzLines_ && !vertLines_) return;
    painter->save();
    painter->setPen(kit::ToQColor(lineColor_));
    const QRect r = option.rect;
    if (horzLines_) painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    if (vertLines_) {
        QHeaderView* h = view->header();
        // Only the sections in view are walked. A right edge beyond the last column gives -1, and
        // then the loop runs to the last section.
        const int first = h->visualIndexAt(0), last = h->visualIndexAt(view->viewport()->width() - 1);
        const int to = last < 0 ? h->count() - 1 : last;
        for (int v = std::max(first, 0); v <= to; ++v) {
            const int logical = h->logicalIndex(v);
            if (h->isSectionHidden(logical)) continue;
            // The line takes the section's last pixel: a column at 100 that is 50 wide gets it at
            // 149.
            const int x = h->sectionViewportPosition(logical) + h->sectionSize(logical) - 1;
            painter->drawLine(x, r.top(), x, r.bottom());
        }
    }
    painter->restore();
}

void TVSTTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QTreeView::drawRow(painter, option, index);
    DrawGridLines(painter, option, index, this);
}

// Qt calls this when header or scroll bars change the room, so the overlay follows at the same
// moment.
void TVSTTree::updateGeometries() {
    QTreeView::updateGeometries();
    UpdateFixedView();
}

QModelIndex TVSTTree::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex current = QTreeView::moveCursor(action, modifiers);
    // Keeps the focused cell out from under the frozen columns.
    if (fixedView_ && fixedView_->isVisible() && action == MoveLeft && current.column() >= fixedCount_) {
        const int w = fixedView_->width();
        const int x = visualRect(current).topLeft().x();
        // With an overlay of 100, a cell at 30 and the bar at 200, the bar goes to 130. The cell
        // moves right by 70 and starts just beside the frozen columns.
        if (x < w) horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - w);
    }
    return current;
}

void TVSTTree::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    if (fixedView_) fixedView_->viewport()->update();
    if (OnScroll) OnScroll(dx, dy);
}

void TVSTTree::resizeEvent(QResizeEvent* e) {
    QTreeView::resizeEvent(e);
    UpdateFixedView();
}

void TVSTTree::mouseMoveEvent(QMouseEvent* e) {
    QTreeView::mouseMoveEvent(e);
    if (OnMouseMove) OnMouseMove(e);
}

// OnMouseUp comes first and for every button, OnClick only for the left one. The base class has
// moved the focus by then. OnClick depends on a focused row, not on a row under the mouse.
void TVSTTree::mouseReleaseEvent(QMouseEvent* e) {
    QTreeView::mouseReleaseEvent(e);
    if (OnMouseUp) OnMouseUp(e);
    if (e->button() == Qt::LeftButton && FocusedNode() && OnClick) OnClick();
}

void TVSTTree::mouseDoubleClickEvent(QMouseEvent* e) {
    QTreeView::mouseDoubleClickEvent(e);
    if (FocusedNode() && OnDblClick) OnDblClick();
}

// Watches the headers and the overlay, and consumes none of the events it handles itself.
bool TVSTTree::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseMove && OnHeaderMouseMove &&
        (watched == header_->viewport() || (fixedView_ && watched == fixedView_->header()->viewport())))
        OnHeaderMouseMove(static_cast<QMouseEvent*>(e));
    // The frozen columns' overlay reports its mouse to the tree's handlers.
    if (fixedView_ && watched == fixedView_->viewport()) {
        if (e->type() == QEvent::MouseMove && OnMouseMove) OnMouseMove(static_cast<QMouseEvent*>(e));
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            // The filter sees the release before the overlay does, so OnClick is queued to run
            // once the overlay has dealt with the event. The button is copied because the event
            // does not live that long.
            QMetaObject::invokeMethod(this, [this, button = me->button()] {
                if (button == Qt::LeftButton && FocusedNode() && OnClick) OnClick();
            }, Qt::QueuedConnection);
            if (OnMouseUp) OnMouseUp(me);
        }
        // A double click on a frozen column opens the row as one on any other column does.
        if (e->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            QMetaObject::invokeMethod(this, [this] {
                if (FocusedNode() && OnDblClick) OnDblClick();
            }, Qt::QueuedConnection);
    }
    return QTreeView::eventFilter(watched, e);
}

// Also raised when the focus goes to a child widget of the tree.
void TVSTTree::focusOutEvent(QFocusEvent* e) {
    QTreeView::focusOutEvent(e);
    if (OnExit) OnExit();
}

void TVSTTree::wheelEvent(QWheelEvent* e) {
    // No scrolling while a cell is edited: the editor would stay where the cell was.
    if (IsEditing()) {
        e->accept();
        return;
    }
    QTreeView::wheelEvent(e);
}

void TVSTTree::keyPressEvent(QKeyEvent* e) {
    bool handled = false;
    if (OnKeyDown) OnKeyDown(e, handled);
    // A handler that sets the flag keeps the key from the tree, including its normal cursor
    // movement.
    if (!handled) QTreeView::keyPressEvent(e);
}

// Each step can refuse: the arguments, a running edit that will not finish, OnEditing, a missing
// editor, or the link's own preparation. False therefore also covers the case where the earlier
// editor is still open.
bool TVSTTree::EditNode(TVSTNode* node, int column) {
    if (!node || !editable_ || column < 0 || column >= model_->columnCount()) return false;
    if (IsEditing() && !EndEdit()) return false;
    bool allowed = true;
    if (OnEditing) OnEditing(node, column, allowed);
    if (!allowed) return false;
    std::shared_ptr<kit::IVTEditLink> link;
    if (OnCreateEditor) OnCreateEditor(node, column, link);
    if (!link) return false;
    editNode_ = node;
    editColumn_ = column;
    editLink_ = link;
    if (!link->PrepareEdit(this, node, column)) {
        editLink_.reset();
        return false;
    }
    // The row has to be in view before its rectangle is read, since scrolling moves the cell.
    ScrollIntoView(node);
    link->SetBounds(CellRect(node, column));
    return link->BeginEdit();
}

// True when no edit is open. False means the link refused, and the edit goes on.
bool TVSTTree::EndEdit() {
    if (!editLink_) return true;
    // This copy keeps the link alive while its EndEdit runs, even if a callback clears editLink_.
    // The comparison afterwards leaves a new edit alone that such a callback may have started.
    auto link = editLink_;
    const bool ok = link->EndEdit();
    if (ok && editLink_ == link) {
        editLink_.reset();
        editNode_ = nullptr;
    }
    return ok;
}

void TVSTTree::CancelEditNode() {
    if (!editLink_) return;
    // The member is emptied before the link is told, so a second cancel from inside CancelEdit
    // returns at once.
    auto link = std::move(editLink_);
    editNode_ = nullptr;
    link->CancelEdit();
}

QString TVSTTree::CellText(kit::EditNode node, int column) {
    return NodeText(static_cast<const TVSTNode*>(node), column);
}

// The text is not stored in the node. OnNewText has to put it where OnGetText will find it, and
// the repaint then reads it from there.
void TVSTTree::SetCellText(kit::EditNode node, int column, const QString& text) {
    auto* n = const_cast<TVSTNode*>(static_cast<const TVSTNode*>(node));
    if (OnNewText) OnNewText(n, column, text);
    model_->InvalidateNode(n);
}

void TVSTTree::ColumnEdges(int column, int& left, int& right) {
    QHeaderView* h = header_;
    // The main header's positions move with horizontal scrolling, so a frozen column is looked up
    // in the overlay's header.
    if (fixedView_ && fixedView_->isVisible() && column < fixedCount_) h = fixedView_->header();
    left = h->sectionViewportPosition(column);
    // The right edge is the first pixel after the column: 100 and a width of 50 give 150.
    right = left + h->sectionSize(column);
}

Qt::Alignment TVSTTree::ColumnAlignment(int column) {
    const auto& cols = model_->Columns();
    if (column < 0 || column >= static_cast<int>(cols.size())) return Qt::AlignLeft;
    return cols[static_cast<std::size_t>(column)].Alignment;
}

QString TVSTTree::ColumnCaption(int column) {
    QString caption = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
    while (caption.startsWith(QLatin1Char('*'))) caption.remove(0, 1);
    return caption;
}

// Posted rather than sent, so the key arrives after the current event is finished. Qt deletes the
// event once it is delivered.
void TVSTTree::PostKeyDown(int key) {
    QApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}

void TVSTTree::InvalidateNode(kit::EditNode node) { model_->InvalidateNode(static_cast<const TVSTNode*>(node)); }

// ---- header ----------------------------------------------------------------------------------

TVSTHeaderView::TVSTHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHighlightSections(false);
}

void TVSTHeaderView::SetHeight(int h) {
    height_ = std::max(h, 0);
    // Makes the owning view ask for sizeHint again, which is where the new height takes effect.
    updateGeometry();
    viewport()->update();
}

QSize TVSTHeaderView::sizeHint() const { return {QHeaderView::sizeHint().width(), height_}; }

void TVSTHeaderView::SetSelectAllVisible(bool visible, kit::TColor color) {
    selectAllVisible_ = visible;
    selectAllColor_ = color;
    viewport()->update();
}

// Raises no click signal, so the two headers can copy the state to each other without answering
// back.
void TVSTHeaderView::SetSelectAllState(Qt::CheckState state) {
    if (selectAllState_ == state) return;
    selectAllState_ = state;
    viewport()->update();
}

// Without columns, or with the first one hidden, the rectangle is empty and no click can hit it.
QRect TVSTHeaderView::SelectAllRect() const {
    if (count() == 0 || isSectionHidden(0)) return {};
    const int s = 14;
    // A column narrower than the box and its margin centres it instead.
    const int inset = std::min(6, std::max((sectionSize(0) - s) / 2, 0));
    return {sectionViewportPosition(0) + inset, (height() - s) / 2, s, s};
}

// A painter set from outside replaces the fill and the lines only. In the first section a visible
// select-all box then takes the place of caption and sort mark; elsewhere those two are drawn over
// the background.
void TVSTHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    painter->save();
    if (OnPaintBackground) OnPaintBackground(*painter, rect, logicalIndex);
    else {
        painter->fillRect(rect, kit::ToQColor(headerColor_));
        painter->setPen(kit::ToQColor(0xD8D3D1));
        painter->drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        painter->drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    }
    painter->restore();
    if (logicalIndex == 0 && selectAllVisible_) {
        // The kit's check mark on the box's own colour.
        const QRect box = SelectAllRect();
        painter->fillRect(box, kit::ToQColor(selectAllColor_));
        kit::DrawCheckGlyph(*painter, box, selectAllState_, 0);
        return;
    }
    const QAbstractItemModel* m = model();
    if (!m) return;
    const QString text = m->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    const auto align = Qt::Alignment(m->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
    const auto* tree = qobject_cast<const TVSTTreeModel*>(m);
    const int margin = tree && logicalIndex < static_cast<int>(tree->Columns().size())
                           ? tree->Columns()[static_cast<std::size_t>(logicalIndex)].Margin
                           : 6;
    QRect textRect = rect.adjusted(margin, 0, -6, 0);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        // A small triangle at the right edge shows the direction.
        const int cx = textRect.right() - 4, cy = rect.center().y();
        QPolygon tri;
        if (sortIndicatorOrder() == Qt::AscendingOrder) tri << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
        else tri << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0x99, 0x99, 0x99));
        painter->drawPolygon(tri);
        painter->restore();
        textRect.setRight(textRect.right() - 12);
    }
    painter->save();
    painter->setPen(kit::ToQColor(0x333333));
    painter->drawText(textRect, static_cast<int>(align | Qt::AlignVCenter | Qt::TextSingleLine),
                      fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void TVSTHeaderView::mousePressEvent(QMouseEvent* e) {
    if (selectAllVisible_ && e->button() == Qt::LeftButton && SelectAllRect().contains(e->position().toPoint())) {
        // A partly checked box becomes checked, as an unchecked one does. The state is set before
        // the signal, so listeners read the new one. The base class does not see the press, so it
        // starts no section click, which would otherwise reach OnHeaderClick.
        const bool checked = selectAllState_ != Qt::Checked;
        SetSelectAllState(checked ? Qt::Checked : Qt::Unchecked);
        emit selectAllClicked(checked);
        e->accept();
        return;
    }
    QHeaderView::mousePressEvent(e);
}

}  // namespace qwt::grid
