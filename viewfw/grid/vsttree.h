#pragma once
// The virtual tree every grid shows its rows in: a QTreeView over a model that holds one small
// node per row (the row object's reference, a check state, its children once expanded) and asks
// its handlers for a cell text only when a cell is painted. Nodes are initialised on first touch,
// so a tree of 100,000 rows is filled by setting the row count.
//
// Handlers stand for the tree events of the views: node and children initialisation, cell text,
// painting before and after a cell, comparing for a sort, header clicks, mouse moves, focus
// loss. Left columns can be frozen: an overlay view shows them over the scrolling columns.
#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "viewfw/controls/kittypes.h"
#include "viewfw/controls/propertyeditlink.h"

namespace qwt::grid {

enum class TCheckType : std::uint8_t { ctNone, ctCheckBox };

// One row of the tree. Handles stay valid until the rows are cleared or recounted.
class TVSTNode {
public:
    IInterface* Data() const { return data_; }  // the row object; not owned
    void SetData(IInterface* d) { data_ = d; }
    TVSTNode* Parent() const { return parent_; }  // none for a top-level row
    int Index() const { return index_; }          // position among its siblings
    int Level() const { return level_; }          // 0 for a top-level row
    bool HasChildren() const { return hasChildren_; }
    void SetHasChildren(bool v) { hasChildren_ = v; }
    TCheckType CheckType() const { return checkType_; }
    void SetCheckType(TCheckType t) { checkType_ = t; }
    bool Checked() const { return checked_; }
    bool Initialized() const { return initialized_; }
    int ChildCount() const { return childCount_ < 0 ? 0 : childCount_; }

private:
    friend class TVSTTreeModel;
    IInterface* data_ = nullptr;
    TVSTNode* parent_ = nullptr;
    std::unique_ptr<TVSTNode[]> children_;
    int index_ = 0;
    int childCount_ = -1;  // -1: not asked yet
    std::int16_t level_ = 0;
    TCheckType checkType_ = TCheckType::ctNone;
    bool hasChildren_ = false;
    bool checked_ = false;
    bool initialized_ = false;
};

// A header column of the tree.
struct TVSTHeaderColumn {
    QString Text;
    int Width = 120;
    int MinWidth = 0;
    Qt::Alignment Alignment = Qt::AlignLeft;
    int Margin = 6;  // the header text's distance from the column's left edge
    kit::TColor Color = kit::clWindow;
    QString Hint;
    bool Visible = true;
};

class TVSTTree;

// The tree's model. Never throws into the view: a failing handler leaves the cell empty and its
// message in LastError().
class TVSTTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit TVSTTreeModel(TVSTTree* tree);
    ~TVSTTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rows and columns.
    void SetRootNodeCount(int count);
    int RootNodeCount() const { return static_cast<int>(top_.size()); }
    void Clear() { SetRootNodeCount(0); }
    void SetColumns(std::vector<TVSTHeaderColumn> columns);
    // Changes one column's alignment in place (rows, selection and widths stay).
    void SetColumnAlignment(int column, Qt::Alignment alignment);
    const std::vector<TVSTHeaderColumn>& Columns() const { return columns_; }

    // Nodes (initialised on the way).
    TVSTNode* NodeAt(const QModelIndex& index) const;
    QModelIndex IndexOf(const TVSTNode* node, int column = 0) const;
    TVSTNode* TopNode(int row) const;  // in display order
    // The children of an expanded node, asked of the children handler on first request.
    TVSTNode* ChildNode(TVSTNode* parent, int row) const;
    void InitNode(TVSTNode* node) const;
    // Every top-level row given its object at once, as the tree's own initialisation would give it
    // one by one (the object at the row's place in `objects`, the check type): the view's layout of
    // a million rows touches every row, and initialising each on the way cost a handler call per row.
    // For rows no handler of the view initialises.
    void InitTopNodes(const std::vector<IInterface*>& objects, TCheckType checkType);
    void SetChecked(TVSTNode* node, bool checked, bool notify = true);
    // Every top-level row checked or not, one change for all.
    void SetAllChecked(bool checked);
    // The check of every top-level row from its display row, one change for all.
    void SetCheckStates(const std::function<bool(int row)>& checkedOf);
    // Grows by one whenever the rows are made anew (node handles of an older generation are gone).
    int Generation() const { return generation_; }
    // Re-reads the texts of every row (a repaint asks again).
    void InvalidateAll();
    void InvalidateNode(const TVSTNode* node);

    // Sorts the top-level rows with the compare (negative: first before second); stable.
    void SortTopLevel(const std::function<int(TVSTNode*, TVSTNode*)>& compare, bool ascending);
    // A top-level node's place in creation order (stable across sorts); -1 for a child.
    int TopNodeId(const TVSTNode* node) const;

    const std::string& LastError() const { return lastError_; }

private:
    friend class TVSTTree;
    void EnsureChildren(TVSTNode* node) const;
    TVSTTree* tree_;  // the owning tree
    // The top-level node shown at a display row.
    TVSTNode* TopAt(std::size_t row) const { return topOrder_.empty() ? &top_[row] : topOrder_[row]; }
    mutable std::vector<TVSTNode> top_;            // creation order
    mutable std::vector<TVSTNode*> topOrder_;      // display order once sorted; empty: creation order
    std::vector<TVSTHeaderColumn> columns_;
    mutable std::string lastError_;
    int generation_ = 0;
};

// The paint hooks of a cell: the delegate asks before and after the style's own painting.
struct TVSTPaintText {
    QFont Font;
    QColor TextColor;
    bool Selected = false;
    // When set, fills the cell over its background and selection, under the text.
    QColor Background;
};

class TVSTHeaderView;
class TVSTItemDelegate;

class TVSTTree : public QTreeView, public kit::IEditLinkHost {
    Q_OBJECT
public:
    explicit TVSTTree(QWidget* parent = nullptr, bool withHeader = true);
    ~TVSTTree() override;

    TVSTTreeModel* Model() const { return model_; }
    TVSTHeaderView* Header() const { return header_; }

    // Handlers (the view's tree events). Each may be empty.
    std::function<void(TVSTNode* node)> OnInitNode;
    std::function<void(TVSTNode* node, int& childCount)> OnInitChildren;
    std::function<void(TVSTNode* node, int column, QString& text)> OnGetText;
    std::function<void(QPainter& painter, TVSTNode* node, int column, const QRect& cellRect)> OnBeforeCellPaint;
    std::function<void(QPainter& painter, TVSTNode* node, int column, const QRect& cellRect)> OnAfterCellPaint;
    std::function<void(TVSTNode* node, int column, TVSTPaintText& text)> OnPaintText;
    std::function<void(int column, Qt::MouseButton button)> OnHeaderClick;
    std::function<void(QMouseEvent* event)> OnMouseMove;
    std::function<void(QMouseEvent* event)> OnHeaderMouseMove;  // over either header
    std::function<void(int dx, int dy)> OnScroll;
    std::function<void()> OnExit;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void(QMouseEvent* event)> OnMouseUp;
    // A key the tree is about to handle; set handled to keep it from the tree.
    std::function<void(QKeyEvent* event, bool& handled)> OnKeyDown;
    // An edit link wrote a cell text back.
    std::function<void(TVSTNode* node, int column, const QString& text)> OnNewText;
    std::function<void(TVSTNode* node)> OnChange;          // selection changed; node: the focused row
    std::function<void(TVSTNode* node)> OnChecked;         // the user changed a check
    std::function<void(int column)> OnColumnResize;
    std::function<void(TVSTNode* node)> OnExpanded;
    std::function<void(TVSTNode* node)> OnCollapsed;
    // Editing: whether the cell may be edited, and the link that edits it.
    std::function<void(TVSTNode* node, int column, bool& allowed)> OnEditing;
    std::function<void(TVSTNode* node, int column, std::shared_ptr<kit::IVTEditLink>& link)> OnCreateEditor;
    // The hint shown while the pointer rests on a cell; an empty text shows none.
    std::function<void(TVSTNode* node, int column, QString& hint)> OnGetHint;

    // Cells of which textCell says they hold text show their whole text on hover when it is wider
    // than the cell shows (it is painted cut with an ellipsis). Sets OnGetHint.
    void HintCutText(std::function<bool(TVSTNode* node, int column)> textCell);
    // Whether the text is wider than a cell of the column leaves room for.
    bool TextCutInColumn(int column, const QString& text) const;

    // Columns: the first FixedCount visible columns stay on the left while the rest scroll.
    void SetHeaderColumns(std::vector<TVSTHeaderColumn> columns, int fixedCount);
    int FixedCount() const { return fixedCount_; }
    int ColumnCount() const { return model_->columnCount(); }
    void SetDefaultNodeHeight(int h);
    int DefaultNodeHeight() const { return nodeHeight_; }
    void SetHeaderHeight(int h);
    int HeaderHeight() const;
    void SetRootNodeCount(int count);
    int RootNodeCount() const { return model_->RootNodeCount(); }
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    bool InUpdate() const { return updateCount_ > 0; }

    // Nodes.
    TVSTNode* FocusedNode() const;
    int FocusedColumn() const;
    void SetFocusedNode(TVSTNode* node, int column = -1);
    std::vector<TVSTNode*> SelectedNodes() const;  // in row order
    bool IsSelected(const TVSTNode* node) const;
    void SetSelected(TVSTNode* node, bool selected);
    void ClearSelection();
    void SelectAllRows();
    int VisibleCount() const;  // rows counted through expanded nodes
    // The node and column under a point of the viewport; node none outside the rows.
    TVSTNode* HitTest(const QPoint& viewportPos, int* column = nullptr) const;
    QRect CellRect(const TVSTNode* node, int column) const;  // viewport coordinates
    void Expand(TVSTNode* node, bool expanded = true);
    const std::vector<const TVSTNode*>& ExpandedNodes() const { return expanded_; }
    bool IsExpanded(const TVSTNode* node) const;
    void ScrollIntoView(const TVSTNode* node);
    QString NodeText(const TVSTNode* node, int column) const;

    // Grid lines and check boxes.
    void SetGridLines(bool horizontal, bool vertical, kit::TColor color);
    bool HorzGridLines() const { return horzLines_; }
    bool VertGridLines() const { return vertLines_; }
    kit::TColor GridLineColor() const { return lineColor_; }
    void SetCheckSupport(bool on) { checkSupport_ = on; }
    bool CheckSupport() const { return checkSupport_; }
    void SetEditable(bool on) { editable_ = on; }
    bool Editable() const { return editable_; }

    // Editing a cell through an edit link.
    bool EditNode(TVSTNode* node, int column);
    bool IsEditing() const { return static_cast<bool>(editLink_); }
    // Ends a running edit; true when none ran or it ended.
    bool EndEdit();
    void EndEditNode() override { EndEdit(); }
    void CancelEditNode() override;

    // kit::IEditLinkHost
    QWidget* EditorParent() override { return viewport(); }
    QString CellText(kit::EditNode node, int column) override;
    void SetCellText(kit::EditNode node, int column, const QString& text) override;
    void ColumnEdges(int column, int& left, int& right) override;
    Qt::Alignment ColumnAlignment(int column) override;
    QString ColumnCaption(int column) override;
    void PostKeyDown(int key) override;
    void InvalidateNode(kit::EditNode node) override;
    void FocusGrid() override { setFocus(); }

    // Both headers (the frozen columns' too): their background painter (none: the common look)
    // and the sort indicator.
    void SetHeaderPainter(std::function<void(QPainter& painter, const QRect& rect, int section)> painter);
    void SetSortIndicator(int column, Qt::SortOrder order, bool shown);

    // Lays the header and rows out again (after heights or columns changed).
    void UpdateLayout() { updateGeometries(); }

    void DrawGridLines(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                       const QTreeView* view) const;

    // The overlay that shows the frozen columns; none without them.
    QTreeView* FixedView() const { return fixedView_; }

signals:
    void selectAllClicked(bool checked);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    friend class TVSTTreeModel;
    friend class TVSTItemDelegate;
    void UpdateFixedView();

    TVSTTreeModel* model_;       // owned (child)
    TVSTHeaderView* header_;     // owned (child)
    TVSTItemDelegate* delegate_; // owned (child)
    QTreeView* fixedView_ = nullptr;  // owned (child); the frozen columns
    int fixedCount_ = 0;
    int nodeHeight_ = 20;
    int updateCount_ = 0;
    bool horzLines_ = true, vertLines_ = true;
    kit::TColor lineColor_ = 0xE0E0E0;
    bool checkSupport_ = false;
    bool editable_ = false;
    std::shared_ptr<kit::IVTEditLink> editLink_;
    const TVSTNode* editNode_ = nullptr;
    int editColumn_ = -1;
    std::vector<const TVSTNode*> expanded_;  // nodes the user or the code expanded
};

// The owner-drawn header: a background per style, lines, and the select-all box over the first
// column when it is shown.
class TVSTHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit TVSTHeaderView(QWidget* parent = nullptr);
    std::function<void(QPainter& painter, const QRect& rect, int section)> OnPaintBackground;
    void SetSelectAllVisible(bool visible, kit::TColor color);
    kit::TColor SelectAllColor() const { return selectAllColor_; }
    bool SelectAllVisible() const { return selectAllVisible_; }
    void SetSelectAllChecked(bool checked) { SetSelectAllState(checked ? Qt::Checked : Qt::Unchecked); }
    bool SelectAllChecked() const { return selectAllState_ == Qt::Checked; }
    // Partly checked shows that some rows, not all, are checked; a click then checks them all.
    void SetSelectAllState(Qt::CheckState state);
    Qt::CheckState SelectAllState() const { return selectAllState_; }
    // The 14-pixel box over the first column: six pixels in from its left, centred in height.
    QRect SelectAllRect() const;  // in header coordinates
    void SetHeaderColor(kit::TColor c) { headerColor_ = c; viewport()->update(); }
    kit::TColor HeaderColor() const { return headerColor_; }
    void SetHeight(int h);
    int Height() const { return height_; }
    QSize sizeHint() const override;

signals:
    void selectAllClicked(bool checked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool selectAllVisible_ = false;
    Qt::CheckState selectAllState_ = Qt::Unchecked;
    kit::TColor selectAllColor_ = kit::clBtnFace;
    kit::TColor headerColor_ = 0xF9F6F4;
    int height_ = 36;
};

}  // namespace qwt::grid
