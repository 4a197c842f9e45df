#pragma once
// A container that lays its child controls out in a table. Rows and columns are absolute
// (pixels), a percentage of the space left over, or automatic (the largest control starting in
// them). Every child has a control item naming its cell and spans; the panel keeps the items in
// step when children come and go, when an item moves and when a span pushes its neighbours, and
// adds automatic rows or columns when a new child finds no free cell.
#include <QPointer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "viewfw/controls/vornpanelex.h"

namespace qwt::kit {

enum TSizeStyle : std::uint8_t { ssAbsolute, ssPercent, ssAuto };
enum TExpandStyle : std::uint8_t { emAddRows, emAddColumns, emFixedSize };

class EGridPanelException : public std::runtime_error {
public:
    explicit EGridPanelException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

class TVornCustomGridPanel;

// A row or a column.
class TCellItem {
public:
    TSizeStyle SizeStyle() const { return style_; }
    void SetSizeStyle(TSizeStyle s);
    double Value() const { return value_; }
    // Absolute items take the whole pixels at once; others keep the value as given.
    void SetValue(double v);
    int Size() const { return size_; }
    bool AutoAdded() const { return autoAdded_; }
    int Tag = 0;

private:
    friend class TVornCustomGridPanel;
    friend class TCellCollection;
    void changed();
    TVornCustomGridPanel* owner_ = nullptr;
    TSizeStyle style_ = ssPercent;
    double value_ = 0;
    int size_ = 0;
    bool autoAdded_ = false;
};

class TCellCollection {
public:
    explicit TCellCollection(TVornCustomGridPanel* owner, bool rows) : owner_(owner), rows_(rows) {}
    int Count() const { return static_cast<int>(items_.size()); }
    TCellItem& operator[](int i) { return *items_.at(static_cast<std::size_t>(i)); }
    const TCellItem& operator[](int i) const { return *items_.at(static_cast<std::size_t>(i)); }
    TCellItem& Add(TSizeStyle style = ssPercent, double value = 0);
    // Raises when a control still covers the row or column.
    void Delete(int index);
    // Style, value and size of every item of another collection.
    void Assign(const TCellCollection& from);
    void Clear();

private:
    friend class TVornCustomGridPanel;
    TVornCustomGridPanel* owner_;
    bool rows_;
    std::vector<std::unique_ptr<TCellItem>> items_;
};

class TControlItem {
public:
    QWidget* Control() const { return control_; }
    void SetControl(QWidget* c);
    int Column() const { return column_; }
    void SetColumn(int c);
    int Row() const { return row_; }
    void SetRow(int r);
    int ColumnSpan() const { return columnSpan_; }
    void SetColumnSpan(int span) { setSpan(true, span); }
    int RowSpan() const { return rowSpan_; }
    void SetRowSpan(int span) { setSpan(false, span); }
    int PushedCount() const { return pushed_; }
    QRect CellRect() const { return cellRect_; }
    int Tag = 0;

    void SetLocation(int column, int row, bool pushed, bool moveExisting);

private:
    friend class TVornCustomGridPanel;
    friend class TControlCollection;
    void setSpan(bool columns, int span);
    void changed();
    void bind(QWidget* c) {
        control_ = c;
        key_ = c;
    }
    TVornCustomGridPanel* owner_ = nullptr;
    QPointer<QWidget> control_;
    const QObject* key_ = nullptr;  // the control's identity, still known while it is destroyed
    int column_ = -1, row_ = -1;
    int columnSpan_ = 1, rowSpan_ = 1;
    int pushed_ = 0;
    QRect cellRect_;
};

class TControlCollection {
public:
    explicit TControlCollection(TVornCustomGridPanel* owner) : owner_(owner) {}
    ~TControlCollection();
    int Count() const { return static_cast<int>(items_.size()); }
    TControlItem& operator[](int i) { return *items_.at(static_cast<std::size_t>(i)); }
    // The first item whose spans cover the cell.
    TControlItem* ControlItems(int column, int row) const;
    QWidget* Controls(int column, int row) const;
    int IndexOf(const QWidget* control) const;
    TControlItem* Add();
    // Gives the control the first free cell (rows or columns are added as the expand style
    // allows); a failure leaves the control without an item and passes the error on.
    void AddControl(QWidget* control);
    // The last item holding the control is deleted; the control stays.
    void RemoveControl(QWidget* control);
    // Deleting an item that still holds a control frees the control.
    void Delete(int index);

private:
    friend class TVornCustomGridPanel;
    void removeObject(const QObject* control);
    TVornCustomGridPanel* owner_;
    std::vector<std::unique_ptr<TControlItem>> items_;
};

class TVornCustomGridPanel : public TVornCustomPanelEx {
    Q_OBJECT
public:
    using CellPaint = std::function<void(QPainter& canvas, const QRect& cell, int column, int row)>;

    explicit TVornCustomGridPanel(QWidget* parent = nullptr);
    ~TVornCustomGridPanel() override;

    TCellCollection& RowCollection() { return *rows_; }
    TCellCollection& ColumnCollection() { return *columns_; }
    TControlCollection& ControlCollection() { return *controls_; }
    TExpandStyle ExpandStyle() const { return expandStyle_; }
    void SetExpandStyle(TExpandStyle s) { expandStyle_ = s; }
    bool GridLineShow() const { return lineShow_; }
    void SetGridLineShow(bool v);
    int GridLineWidth() const { return lineWidth_; }
    void SetGridLineWidth(int v);
    TColor GridLineColor() const { return lineColor_; }
    void SetGridLineColor(TColor c);
    Qt::PenStyle GridLineStyle() const { return lineStyle_; }
    void SetGridLineStyle(Qt::PenStyle s);
    int GridSpace() const { return gridSpace_; }
    void SetGridSpace(int v);
    // Cells without a control: before (the flag it is given is not read back) and after.
    void SetOnBeforeDrawGridCell(std::function<void(QPainter&, const QRect&, int, int, bool&)> h) { onBefore_ = std::move(h); }
    void SetOnAfterDrawGridCell(CellPaint h) { onAfter_ = std::move(h); }

    bool IsColumnEmpty(int column) const;
    bool IsRowEmpty(int row) const;
    void AutoAddColumn();
    void AutoAddRow();
    void RemoveEmptyAutoAddColumns();
    void RemoveEmptyAutoAddRows();
    // Cells numbered row by row with emAddRows, column by column otherwise.
    int CellIndex(int column, int row) const;
    void CellIndexToCell(int index, int& column, int& row) const;
    QSize GetCellSizes(int column, int row) const;
    // Computes the row and column sizes for the rectangle.
    void RecalcCellDimensions(const QRect& r);
    void AlignControls() override;
    // Marks the sizes stale and lays the children out again (at the end of an update).
    void CellsChanged();
    // Rows, columns and items changed between these are laid out once, at the end: percentages
    // are only settled against the whole set.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

protected:
    void childEvent(QChildEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void PaintContents(QPainter& p) override;

private:
    friend class TControlItem;
    friend class TControlCollection;
    friend class TCellCollection;
    friend class TCellItem;
    void placeInCell(QWidget* control, const QRect& cell);
    // Walks the cells row by row as laid out in r; `starts` is the item whose control starts in
    // the cell, if any.
    void forEachCell(const QRect& r, const std::function<void(int, int, const QRect&, TControlItem*)>& visit) const;

    std::unique_ptr<TCellCollection> rows_, columns_;
    std::unique_ptr<TControlCollection> controls_;
    bool recalcNeeded_ = true;
    TExpandStyle expandStyle_ = emAddRows;
    bool lineShow_ = false;
    int lineWidth_ = 1;
    TColor lineColor_ = 0xC0C0C0;
    Qt::PenStyle lineStyle_ = Qt::SolidLine;
    int gridSpace_ = 0;
    std::function<void(QPainter&, const QRect&, int, int, bool&)> onBefore_;
    CellPaint onAfter_;
    int alignDisabled_ = 0;
    int updating_ = 0;
    bool destroying_ = false;
};

class TVornGridPanel : public TVornCustomGridPanel {
    Q_OBJECT
public:
    using TVornCustomGridPanel::TVornCustomGridPanel;
};

}  // namespace qwt::kit
