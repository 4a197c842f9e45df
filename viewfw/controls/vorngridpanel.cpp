/*
 * Lays out child widgets in a grid of rows and columns that are sized in pixels, in percent or
 * after their content. Each child belongs to an item that holds its cell and span; childEvent
 * creates and drops items as widgets come and go. Structural changes lead to CellsChanged, which
 * marks the sizes stale and calls AlignControls; that measures the cells, walks them with
 * forEachCell and places the children. Two counters hold this back: updating_ for a batch of
 * changes, alignDisabled_ while the grid moves its own items or children.
 */
#include "viewfw/controls/vorngridpanel.h"

#include <QChildEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "viewfw/controls/kitdraw.h"

namespace qwt::kit {

namespace {

QString GridColumnOutOfBounds(int i) { return QStringLiteral("Column index, %1, out of bounds").arg(i); }
QString GridRowOutOfBounds(int i) { return QStringLiteral("Row index, %1, out of bounds").arg(i); }
const char* const kGridFixedSize = "Cannot add columns or rows while expand style is fixed size";

// Holds the panel's alignment off for a change and lays it out once at the end.
class GridAlignHold {
public:
    // Only the counter is touched here: above zero it makes AlignControls return and
    // TControlItem::changed stay silent. Code that changes items under a hold must ask for the
    // layout after it has ended, as setSpan and childEvent do. The destructor also releases the
    // hold on an exception.
    explicit GridAlignHold(int& counter) : counter_(counter) { ++counter_; }
    ~GridAlignHold() { --counter_; }
    GridAlignHold(const GridAlignHold&) = delete;
    GridAlignHold& operator=(const GridAlignHold&) = delete;

private:
    int& counter_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rows and columns.

void TCellItem::SetSizeStyle(TSizeStyle s) {
    if (style_ == s) return;
    style_ = s;
    changed();
}

void TCellItem::SetValue(double v) {
    if (v == value_) return;
    // Absolute sizes are whole pixels: 40.9 is kept as 40. The pixel size is set here too, because
    // RecalcCellDimensions subtracts an absolute value from the room but does not copy it to
    // size_.
    if (style_ == ssAbsolute) {
        size_ = static_cast<int>(std::trunc(v));
        value_ = size_;
    } else {
        value_ = v;
    }
    changed();
}

void TCellItem::changed() {
    if (owner_) owner_->CellsChanged();
}

TCellItem& TCellCollection::Add(TSizeStyle style, double value) {
    auto item = std::make_unique<TCellItem>();
    // Setting the fields directly, not through the setters, tells the grid once, when the item is
    // already in the list. The returned reference survives later additions, since the vector holds
    // pointers.
    item->style_ = style;
    item->value_ = style == ssAbsolute ? std::trunc(value) : value;
    if (style == ssAbsolute) item->size_ = static_cast<int>(item->value_);
    item->owner_ = owner_;
    items_.push_back(std::move(item));
    owner_->CellsChanged();
    return *items_.back();
}

void TCellCollection::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    // The check is skipped inside an update and during destruction. A control counts for every
    // line its span covers, not just the one it starts in.
    if (!owner_->destroying_ && owner_->updating_ == 0) {
        const bool empty = rows_ ? owner_->IsRowEmpty(index) : owner_->IsColumnEmpty(index);
        if (!empty)
            throw EGridPanelException(rows_ ? QStringLiteral("Cannot delete a row that contains controls")
                                            : QStringLiteral("Cannot delete a column that contains controls"));
    }
    items_.erase(items_.begin() + index);
    owner_->CellsChanged();
}

void TCellCollection::Assign(const TCellCollection& from) {
    // The old items go first, so the source must be another collection. The autoAdded_ mark is not
    // copied.
    items_.clear();
    for (const auto& f : from.items_) {
        auto item = std::make_unique<TCellItem>();
        item->style_ = f->style_;
        item->value_ = f->value_;
        item->size_ = f->size_;
        item->owner_ = owner_;
        items_.push_back(std::move(item));
    }
    owner_->CellsChanged();
}

void TCellCollection::Clear() {
    items_.clear();
    owner_->CellsChanged();
}

// ---------------------------------------------------------------------------------------------
// Control items.

void TControlItem::changed() {
    if (owner_ && owner_->alignDisabled_ == 0) owner_->CellsChanged();
}

void TControlItem::SetControl(QWidget* c) {
    if (control_ == c) return;
    if (owner_ && c == owner_) throw EGridPanelException(QStringLiteral("ControlItem.Control cannot be set to owning GridPanel"));
    bind(c);
    changed();
}

void TControlItem::SetColumn(int c) {
    if (c == column_) return;
    // The bound is checked only for an item in a grid, before anything changes. The last argument
    // of SetLocation makes a control in the target cell change places with this one.
    if (owner_ && (c < 0 || c >= owner_->columns_->Count())) throw EGridPanelException(GridColumnOutOfBounds(c));
    SetLocation(c, row_, false, true);
}

void TControlItem::SetRow(int r) {
    if (r == row_) return;
    if (owner_ && (r < 0 || r >= owner_->rows_->Count())) throw EGridPanelException(GridRowOutOfBounds(r));
    SetLocation(column_, r, false, true);
}

void TControlItem::SetLocation(int column, int row, bool pushed, bool moveExisting) {
    if (column == column_ && row == row_) return;
    if (moveExisting && owner_) {
        // A move onto an occupied cell swaps: the occupant takes this item's old cell.
        TControlItem* other = owner_->controls_->ControlItems(column, row);
        // The occupant leaves while column_ and row_ still hold the old cell. Its own call passes
        // false for moveExisting, which ends the exchange after these two moves.
        if (other && other != this) other->SetLocation(column_, row_, false, false);
    }
    column_ = column;
    row_ = row;
    // Counts the moves made to give way to a growing span. Any other move takes one back, down to
    // zero, and a shrinking span stops pulling items back at the first one with zero.
    if (pushed)
        ++pushed_;
    else if (pushed_ > 0)
        --pushed_;
    changed();
}

void TControlItem::setSpan(bool columns, int span) {
    int& mine = columns ? columnSpan_ : rowSpan_;
    if (span == mine) return;
    if (span < 1) throw EGridPanelException(QStringLiteral("'%1' is not a valid span").arg(span));
    if (!owner_) {
        mine = span;
        return;
    }
    TVornCustomGridPanel& g = *owner_;
    TControlCollection& items = *g.controls_;
    // Written for columns: A is the direction of the span, B the other one. Cells are walked by
    // index (A fastest) when new items flow into the next line, else only along the item's line.
    const bool walk = columns ? g.expandStyle_ == emAddRows : g.expandStyle_ == emAddColumns;
    auto countA = [&] { return columns ? g.columns_->Count() : g.rows_->Count(); };
    auto countB = [&] { return columns ? g.rows_->Count() : g.columns_->Count(); };
    auto posA = [&](const TControlItem* it) { return columns ? it->column_ : it->row_; };
    auto posB = [&](const TControlItem* it) { return columns ? it->row_ : it->column_; };
    auto spanA = [&](const TControlItem* it) { return columns ? it->columnSpan_ : it->rowSpan_; };
    // Finds an item in any cell it covers. The walks below compare posA and posB with the cell so
    // that an item with a span is handled once.
    auto at = [&](int a, int b) { return columns ? items.ControlItems(a, b) : items.ControlItems(b, a); };
    auto addA = [&] { columns ? g.AutoAddColumn() : g.AutoAddRow(); };
    auto addB = [&] { columns ? g.AutoAddRow() : g.AutoAddColumn(); };
    struct Move {
        TControlItem* item;
        int a, b;
        bool pushed;
    };
    // Moves are collected first and carried out afterwards, because at() reads live positions: an
    // item moved during the walk could be met again further on.
    std::vector<Move> moves;
    moves.reserve(10);
    auto apply = [&] {
        // Without moveExisting, since a target may still hold an item whose own move comes later,
        // and a swap would send that one to the wrong cell.
        for (const Move& m : moves)
            columns ? m.item->SetLocation(m.a, m.b, m.pushed, false) : m.item->SetLocation(m.b, m.a, m.pushed, false);
    };

    {
        GridAlignHold hold(g.alignDisabled_);
        const int old = mine;
        const int line = posB(this);
        if (span < old) {
            int d = old - span;
            mine = span;  // stored before anything moves
            if (!walk) {
                // Items pushed along this line come back by d, up to the first never pushed.
                for (int c = posA(this) + old; c < countA(); ++c) {
                    TControlItem* it = at(c, line);
                    if (!it) continue;
                    if (it->pushed_ == 0) break;
                    // Shrinking from 3 to 1 at column 0 makes d 2, so a pushed item at column 3
                    // returns to column 1.
                    if (posA(it) == c) moves.push_back({it, c - d, line, false});
                }
                apply();
                columns ? g.RemoveEmptyAutoAddColumns() : g.RemoveEmptyAutoAddRows();
            } else {
                const int n = countA();
                // With three columns, column 1 of row 2 has index 2 * 3 + 1 = 7; 7 % 3 and 7 / 3
                // give the cell back.
                for (int i = posB(this) * n + posA(this), last = n * countB() - 1; i <= last; ++i) {
                    TControlItem* it = at(i % n, i / n);
                    if (!it || it == this) continue;
                    if (it->pushed_ == 0) break;
                    if (posA(it) != i % n || posB(it) != i / n) continue;
                    int target = i - d;
                    if (target < 0) continue;
                    if (target % n != 0 && target % n + spanA(it) > n) {
                        // The item would run past the end of its line, so it goes further back,
                        // and so do those behind it. With three columns, an item two wide aimed at
                        // index 5 overshoots by 1 and lands on 4.
                        d += target % n + spanA(it) - n;
                        target = i - d;
                        if (target < 0) continue;
                    }
                    moves.push_back({it, target % n, target / n, false});
                }
                apply();
                columns ? g.RemoveEmptyAutoAddRows() : g.RemoveEmptyAutoAddColumns();
            }
        } else {
            int need = span - old;
            const int n0 = countA();
            // Free cells right behind the item reduce what has to be pushed, which is m; then free
            // cells at the end of the line reduce what has to be added, which is a. With two full
            // columns and a span going from 1 to 2, nothing is free and both are 1.
            for (int c = std::min(posA(this) + old, n0), end = std::min(posA(this) + span - 1, n0 - 1); c <= end; ++c) {
                if (at(c, line)) break;
                --need;
            }
            const int m = need;
            for (int c = n0 - 1, k = 0; c >= 0 && k < m; --c, ++k) {
                if (at(c, line)) break;
                --need;
            }
            int a = need;
            if (!walk) {
                // Thrown before the span is stored or an item is moved, so the grid stays as it
                // was.
                if (g.expandStyle_ == emFixedSize && a > 0) throw EGridPanelException(QString::fromLatin1(kGridFixedSize));
                for (int k = 0; k < a; ++k) addA();
                for (int c = countA() - 1; c >= countA() - a; --c) {
                    // In the example of two full columns, the new column is 2 and the item found
                    // at 2 - 1 = 1 moves there.
                    TControlItem* it = at(c - m, line);
                    if (it && it != this) moves.push_back({it, c, line, true});
                }
                apply();
            } else if (a + m > 0) {
                const int n = countA();
                // Items behind this one move on by shift cells and flow into the next line. With
                // two full columns and a span going from 1 to 2 at index 0, the neighbour at index
                // 1 goes to 2, the first cell of the next line.
                int shift = std::max(a, std::min(m, n));
                for (int i = posB(this) * n + posA(this), last = n * countB() - 1; i <= last; ++i) {
                    TControlItem* it = at(i % n, i / n);
                    if (!it || posA(it) != i % n || posB(it) != i / n) continue;
                    const bool self = it == this;
                    int target = self ? i : i + shift;
                    const int width = self ? span : spanA(it);
                    if (target % n + width > n) {
                        if (target % n != 0) {
                            // The shift grows by the cells skipped at the end of the line. For
                            // this item a is taken out again, so it moves just to the next line:
                            // growing to 2 at index 1 of two columns, shift becomes 2 and the
                            // target 1 + (2 - 1) = 2. Later items find a at zero and take the
                            // whole shift.
                            shift += n - target % n;
                            target = i + (shift - a);
                        } else if (!self) {
                            shift += std::min(width, n);
                            target = i + shift;
                        } else {
                            return;  // wider than the grid: the span stays as it was
                        }
                    }
                    moves.push_back({it, target % n, target / n, true});
                    a = 0;
                }
                // SetLocation checks no bounds, so the lines for the furthest target must exist
                // before the moves are carried out.
                for (const Move& mv : moves)
                    while (mv.b >= countB()) addB();
                apply();
            }
            // A growing span is stored last. Stored earlier, it would cover its neighbours' cells,
            // and at() could return this item instead of the ones to be moved.
            mine = span;
        }
    }
    changed();
}

// ---------------------------------------------------------------------------------------------

TControlCollection::~TControlCollection() = default;

// A linear search that returns the first item in list order whose span covers the cell: an item at
// column 1 with a span of 2 answers for columns 1 and 2. Callers that need the starting cell
// compare column_ and row_ themselves.
TControlItem* TControlCollection::ControlItems(int column, int row) const {
    for (const auto& it : items_)
        if (it->column_ <= column && column <= it->column_ + it->columnSpan_ - 1 && it->row_ <= row &&
            row <= it->row_ + it->rowSpan_ - 1)
            return it.get();
    return nullptr;
}

QWidget* TControlCollection::Controls(int column, int row) const {
    TControlItem* it = ControlItems(column, row);
    return it ? it->Control() : nullptr;
}

int TControlCollection::IndexOf(const QWidget* control) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)]->control_ == control) return i;
    return -1;
}

TControlItem* TControlCollection::Add() {
    auto item = std::make_unique<TControlItem>();
    item->owner_ = owner_;
    items_.push_back(std::move(item));
    return items_.back().get();
}

void TControlCollection::AddControl(QWidget* control) {
    if (!control || IndexOf(control) >= 0) return;
    TControlItem* item = Add();
    item->bind(control);
    try {
        // Cells are tried row by row, from the left. When none is free the grid grows by one line
        // and the search starts again: a full grid of two by two under emAddRows gets a third row,
        // and the control goes to its first cell.
        for (;;) {
            for (int r = 0; r < owner_->rows_->Count(); ++r)
                for (int c = 0; c < owner_->columns_->Count(); ++c)
                    if (!ControlItems(c, r)) {
                        item->SetRow(r);
                        item->SetColumn(c);
                        return;
                    }
            if (owner_->expandStyle_ == emFixedSize) throw EGridPanelException(QString::fromLatin1(kGridFixedSize));
            if (owner_->expandStyle_ == emAddRows)
                owner_->AutoAddRow();
            else
                owner_->AutoAddColumn();
        }
    } catch (...) {
        // The half-added item is taken out again, so that a failed call leaves no item without a
        // cell behind.
        item->bind(nullptr);
        items_.erase(std::find_if(items_.begin(), items_.end(), [item](const auto& p) { return p.get() == item; }));
        throw;
    }
}

void TControlCollection::RemoveControl(QWidget* control) { removeObject(control); }

void TControlCollection::removeObject(const QObject* control) {
    // Compared as objects only: a child being destroyed is no widget any more.
    for (int i = Count() - 1; i >= 0; --i)
        if (items_[static_cast<std::size_t>(i)]->key_ == control) {
            // Only the item goes here; the widget is not deleted, unlike in Delete.
            items_.erase(items_.begin() + i);
            owner_->CellsChanged();
            return;
        }
}

void TControlCollection::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    // The item leaves the list before its control is deleted. Deleting a child makes Qt send
    // ChildRemoved to the panel, and removeObject then finds no entry to erase a second time.
    std::unique_ptr<TControlItem> item = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    if (QWidget* c = item->control_; c && !owner_->destroying_) {
        item->bind(nullptr);
        delete c;
    }
    owner_->CellsChanged();
}

// ---------------------------------------------------------------------------------------------
// The panel.

TVornCustomGridPanel::TVornCustomGridPanel(QWidget* parent)
    : TVornCustomPanelEx(parent),
      rows_(std::make_unique<TCellCollection>(this, true)),
      columns_(std::make_unique<TCellCollection>(this, false)),
      controls_(std::make_unique<TControlCollection>(this)) {
    BeginUpdate();
    for (int i = 0; i < 2; ++i) {
        rows_->Add(ssPercent, 50.0);
        columns_->Add(ssPercent, 50.0);
    }
    EndUpdate();
}

TVornCustomGridPanel::~TVornCustomGridPanel() {
    // Set first, so that child events and layout calls arriving from now on are ignored. The lists
    // are emptied directly because Clear would call CellsChanged.
    destroying_ = true;
    rows_->items_.clear();
    columns_->items_.clear();
    controls_->items_.clear();  // the controls go with the widget tree
}

void TVornCustomGridPanel::CellsChanged() {
    // Marked even inside an update, so that the next layout that does run measures the cells
    // again.
    recalcNeeded_ = true;
    if (updating_ > 0) return;
    AlignControls();
    update();
}

void TVornCustomGridPanel::EndUpdate() {
    // Nested updates lay out once, when the outermost one ends. A call without a matching
    // BeginUpdate does nothing.
    if (updating_ > 0 && --updating_ == 0) CellsChanged();
}

void TVornCustomGridPanel::SetGridLineShow(bool v) {
    if (lineShow_ == v) return;
    lineShow_ = v;
    update();
}

void TVornCustomGridPanel::SetGridLineColor(TColor c) {
    if (lineColor_ == c) return;
    lineColor_ = c;
    update();
}

void TVornCustomGridPanel::SetGridLineStyle(Qt::PenStyle s) {
    if (lineStyle_ == s) return;
    lineStyle_ = s;
    update();
}

void TVornCustomGridPanel::SetGridLineWidth(int v) {
    if (lineWidth_ == v) return;
    lineWidth_ = v;
    CellsChanged();
}

void TVornCustomGridPanel::SetGridSpace(int v) {
    if (gridSpace_ == v) return;
    // The gaps are taken from the room shared by the cells, so the sizes have to be computed
    // again.
    gridSpace_ = v;
    CellsChanged();
}

bool TVornCustomGridPanel::IsColumnEmpty(int column) const {
    if (column < 0 || column >= columns_->Count()) throw EGridPanelException(GridColumnOutOfBounds(column));
    // A control that merely spans into the column makes it count as occupied.
    for (int r = 0; r < rows_->Count(); ++r)
        if (controls_->ControlItems(column, r)) return false;
    return true;
}

bool TVornCustomGridPanel::IsRowEmpty(int row) const {
    if (row < 0 || row >= rows_->Count()) throw EGridPanelException(GridRowOutOfBounds(row));
    for (int c = 0; c < columns_->Count(); ++c)
        if (controls_->ControlItems(c, row)) return false;
    return true;
}

void TVornCustomGridPanel::AutoAddColumn() {
    TCellItem& it = columns_->Add(ssPercent, 0);
    it.SetSizeStyle(ssAuto);
    // The mark lets RemoveEmptyAutoAddColumns take the column away again once it is empty; columns
    // added in other ways stay.
    it.autoAdded_ = true;
}

void TVornCustomGridPanel::AutoAddRow() {
    TCellItem& it = rows_->Add(ssPercent, 0);
    it.SetSizeStyle(ssAuto);
    it.autoAdded_ = true;
}

void TVornCustomGridPanel::RemoveEmptyAutoAddColumns() {
    // Goes from the end and stops at the first column that is occupied or was not added
    // automatically. Removing trailing columns leaves the column numbers of the remaining items
    // valid.
    for (int i = columns_->Count() - 1; i >= 0 && (*columns_)[i].autoAdded_ && IsColumnEmpty(i); --i) columns_->Delete(i);
}

void TVornCustomGridPanel::RemoveEmptyAutoAddRows() {
    for (int i = rows_->Count() - 1; i >= 0 && (*rows_)[i].autoAdded_ && IsRowEmpty(i); --i) rows_->Delete(i);
}

int TVornCustomGridPanel::CellIndex(int column, int row) const {
    // Indexes run along the line that new items fill: with three columns under emAddRows, column 1
    // of row 2 is 2 * 3 + 1 = 7. CellIndexToCell is the inverse.
    return expandStyle_ == emAddRows ? row * columns_->Count() + column : column * rows_->Count() + row;
}

void TVornCustomGridPanel::CellIndexToCell(int index, int& column, int& row) const {
    if (expandStyle_ == emAddRows) {
        const int n = std::max(1, columns_->Count());
        column = index % n;
        row = index / n;
    } else {
        const int n = std::max(1, rows_->Count());
        row = index % n;
        column = index / n;
    }
}

QSize TVornCustomGridPanel::GetCellSizes(int column, int row) const {
    const int w = column >= 0 && column < columns_->Count() ? (*columns_)[column].size_ : 0;
    const int h = row >= 0 && row < rows_->Count() ? (*rows_)[row].size_ : 0;
    return {w, h};
}

void TVornCustomGridPanel::RecalcCellDimensions(const QRect& r) {
    // Both directions alike: absolute items take their pixels, automatic ones their largest
    // control, percent ones a share of what is left; the last item takes any rounding rest.
    auto axis = [this](TCellCollection& items, TCellCollection& across, int extent, bool cols) {
        const int count = items.Count();
        // Gaps lie between cells only: four columns with a space of 5 in 400 pixels share 385.
        int left = extent - (count - 1) * gridSpace_;
        double total = 0;
        int percentItems = 0;
        for (int i = 0; i < count; ++i) {
            TCellItem& it = items[i];
            if (it.style_ == ssAbsolute) {
                left -= static_cast<int>(std::trunc(it.value_));
            } else if (it.style_ == ssPercent) {
                total += it.value_;
                // Percentages beyond 100 are cut in the stored value, later items first: 60 and 60
                // become 60 and 40.
                if (total > 100) {
                    it.value_ -= total - 100;
                    total = 100;
                }
                ++percentItems;
            } else {
                int size = 0;
                for (int j = 0; j < across.Count(); ++j) {
                    const int c = cols ? i : j, rw = cols ? j : i;
                    TControlItem* ci = controls_->ControlItems(c, rw);
                    // A control counts in the line where it starts, with its whole size even if it
                    // spans more.
                    if (!ci || ci->column_ != c || ci->row_ != rw || !ci->control_) continue;
                    QWidget* w = ci->control_;
                    int s;
                    if (auto* ex = qobject_cast<TVornCustomPanelEx*>(w))
                        s = ex->Margins().GetControlBound(cols ? 2 : 3) +
                            (cols ? Padding().Left() + Padding().Right() : Padding().Top() + Padding().Bottom());
                    else
                        s = cols ? w->width() : w->height();
                    size = std::max(size, s);
                }
                it.size_ = size;
                left -= size;
            }
        }
        int remaining = left;
        int lastPercent = -1;
        for (int i = 0; i < count; ++i) {
            TCellItem& it = items[i];
            if (it.style_ == ssPercent) {
                // Shares need a second pass, because left is final only when all absolute and
                // automatic items have been subtracted: 300 pixels with 100 absolute leave 100 for
                // each of two 50 percent items.
                it.size_ = static_cast<int>(std::trunc(left * it.value_ / 100));
                remaining -= it.size_;
                lastPercent = i;
            }
            if (i == count - 1 && remaining > 0) {
                // Percentages that add up to less than 100 are completed in the last percent item:
                // two items of 30 on 200 pixels become 30 and 70, and the 80 pixels left over make
                // the second one 140 wide.
                if (percentItems > 0 && total < 100 && lastPercent >= 0) items[lastPercent].value_ += 100 - total;
                it.size_ += remaining;
            }
        }
    };
    axis(*columns_, *rows_, r.width(), true);
    axis(*rows_, *columns_, r.height(), false);
}

void TVornCustomGridPanel::AlignControls() {
    if (alignDisabled_ > 0 || updating_ > 0 || destroying_ || !rows_ || !columns_ || !controls_) return;
    const QRect r = AdjustClientRect(AdjustClientRectEx(ClientRect()));
    // Sizes are computed even for a grid without controls, since painting the lines uses them.
    if (recalcNeeded_) {
        RecalcCellDimensions(r);
        recalcNeeded_ = false;
    }
    if (controls_->Count() == 0) return;
    // Placing a child can lead back into this method; the hold makes such a nested call return at
    // once.
    GridAlignHold hold(alignDisabled_);
    forEachCell(r, [this](int col, int row, const QRect& cell, TControlItem* starts) {
        if (!starts) return;
        QRect joined = cell;
        // A span that reaches past the last column or row is cut off there.
        for (int k = col + 1; k <= std::min(col + starts->columnSpan_ - 1, columns_->Count() - 1); ++k)
            joined.setWidth(joined.width() + (*columns_)[k].size_);
        for (int k = row + 1; k <= std::min(row + starts->rowSpan_ - 1, rows_->Count() - 1); ++k)
            joined.setHeight(joined.height() + (*rows_)[k].size_);
        starts->cellRect_ = joined;
        placeInCell(starts->control_, joined);
    });
}

// Visits each cell from the top left, row by row, with its own rectangle. The item is passed only
// for the cell where it starts and only if it has a control; free cells and cells merely covered
// by a span get null.
void TVornCustomGridPanel::forEachCell(const QRect& r,
                                       const std::function<void(int, int, const QRect&, TControlItem*)>& visit) const {
    int y = r.top();
    for (int row = 0; row < rows_->Count(); ++row) {
        const int h = (*rows_)[row].size_;
        int x = r.left();
        for (int col = 0; col < columns_->Count(); ++col) {
            const int w = (*columns_)[col].size_;
            TControlItem* it = controls_->ControlItems(col, row);
            const bool starts = it && it->control_ && it->column_ == col && it->row_ == row;
            visit(col, row, QRect(x, y, w, h), starts ? it : nullptr);
            x += w + gridSpace_;
        }
        y += h + gridSpace_;
    }
}

void TVornCustomGridPanel::placeInCell(QWidget* control, const QRect& cell) {
    const TAlign align = ControlAlign(control);
    if (align != alNone) {
        QRect area = cell;
        ArrangeControl(control, cell.size(), area, align);
        return;
    }
    auto* ex = qobject_cast<TVornCustomPanelEx*>(control);
    const int w0 = ex ? ex->Margins().GetControlBound(2) : control->width();
    const int h0 = ex ? ex->Margins().GetControlBound(3) : control->height();
    const TAnchors anchors = ControlAnchors(control);
    // One direction at a time: near anchor alone, far anchor alone, otherwise centred. In a cell
    // of 80 starting at 100, a control of 30 goes to 100, 150 or 125. One of 120 starts at 100 in
    // all cases and is cut to 80.
    auto place = [](bool nearSide, bool farSide, int from, int length, int size, int& pos, int& out) {
        if (nearSide && !farSide)
            pos = from;
        else if (farSide && !nearSide)
            pos = std::max(from, from + length - size);
        else
            pos = std::max(from, from + (length - size) / 2);
        out = std::min(length, size);
    };
    int x = 0, y = 0, w = 0, h = 0;
    place(anchors & akLeft, anchors & akRight, cell.left(), cell.width(), w0, x, w);
    place(anchors & akTop, anchors & akBottom, cell.top(), cell.height(), h0, y, h);
    if (ex)
        ex->Margins().SetControlBoundsRect(QRect(x, y, w, h), true);
    else
        control->setGeometry(x, y, w, h);
}

void TVornCustomGridPanel::childEvent(QChildEvent* e) {
    if (!destroying_ && controls_ && e->type() == QEvent::ChildRemoved) {
        controls_->removeObject(e->child());
    } else if (!destroying_ && controls_ && e->type() == QEvent::ChildAdded && e->child()->isWidgetType()) {
        // Widgets that are windows of their own get no cell, although they are children too.
        auto* w = static_cast<QWidget*>(e->child());
        if (!w->isWindow()) {
            // A new child sits in the first free cell; its anchors now mean "within the cell".
            w->setProperty("Anchors", 0);
            // Qt does not support exceptions leaving an event handler, so a full grid ends in a
            // warning. The hold ends with this block, before CellsChanged does the layout.
            try {
                GridAlignHold hold(alignDisabled_);
                controls_->AddControl(w);
            } catch (const EGridPanelException& ex) {
                // No free cell and no room to grow: the child stays without a cell.
                qWarning("%s", qPrintable(ex.Message()));
            }
            CellsChanged();
        }
    }
    TVornCustomPanelEx::childEvent(e);
}

void TVornCustomGridPanel::resizeEvent(QResizeEvent* e) {
    // Set before the base class handles the event, so that a layout started from there measures
    // the cells again.
    recalcNeeded_ = true;
    TVornCustomPanelEx::resizeEvent(e);
}

void TVornCustomGridPanel::PaintContents(QPainter& p) {
    const QRect r = AdjustClientRect(AdjustClientRectEx(ClientRect()));
    if (onBefore_ || onAfter_)
        forEachCell(r, [&](int col, int row, const QRect& cell, TControlItem* starts) {
            // The hooks are called for cells where no control starts.
            if (starts) return;
            bool drawBackground = false;
            if (onBefore_) onBefore_(p, cell, col, row, drawBackground);
            if (onAfter_) onAfter_(p, cell, col, row);
        });
    if (!lineShow_) return;
    // A line sits on the first pixel after each cell, in the middle of the gap between cells.
    p.save();
    QPen pen(ToQColor(lineColor_), lineWidth_, lineStyle_);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setRenderHint(QPainter::Antialiasing, false);
    int x = r.left();
    for (int i = 0; i + 1 < columns_->Count(); ++i) {
        // There is one line fewer than columns: with columns of 50 and a space of 10, the first
        // line is at 50 + 5 = 55 and the next column starts at 60.
        x += (*columns_)[i].size_;
        const int at = x + gridSpace_ / 2;
        p.drawLine(at, r.top(), at, r.bottom());
        x += gridSpace_;
    }
    int y = r.top();
    for (int i = 0; i + 1 < rows_->Count(); ++i) {
        y += (*rows_)[i].size_;
        const int at = y + gridSpace_ / 2;
        p.drawLine(r.left(), at, r.right(), at);
        y += gridSpace_;
    }
    p.restore();
}

}  // namespace qwt::kit
