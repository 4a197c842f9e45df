#pragma once
// What a grid is configured with: the value accessors through which a cell reads and writes a
// field of the record shown in its row, the column descriptions with their footer cells, and the
// footer summaries (sum, minimum, maximum, count, average) with their display formats.
//
// A row object is an IInterface the grid does not own (the view's list keeps it alive). Values
// travel as the kernel's PropValue: monostate is "null", amounts stay Currency (exact).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/com/com.h"
#include "viewfw/controls/kittypes.h"

class QFont;

namespace qwt::grid {

using RowObject = IInterface*;  // not owned
using GridValue = PropValue;    // monostate = null

// The value accessor of a grid.
struct IPropValue : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{31ACC698-F3CB-48B9-8622-B92BE66523DE}");
    virtual void GetValue(RowObject row, const std::string& fieldName, GridValue& out) = 0;
    virtual void SetValue(RowObject row, const std::string& fieldName, const GridValue& value) = 0;

protected:
    ~IPropValue() = default;
};

// What a cell accessor whose cells are texts may tell the footer: the fields whose cells show the
// plain amount text of the row's amount property of that name (its amount rounded half away from
// zero to the cent, "0.00" for zero, as a property's text gives it). The footer adds those amounts
// through the property's typed read, rounded as the cells show them, instead of parsing each
// cell's text back; a row whose object has no such amount property is read as text. A field the
// accessor does not name is read as text.
struct IAmountTextCells : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6F1D2C84-9B3E-4A57-8E21-C4D0B7A95F36}");
    virtual bool ShowsPlainAmount(const std::string& fieldName) = 0;

protected:
    ~IAmountTextCells() = default;
};

// The amount a cell showing the plain amount text of `amount` holds: rounded to the cent as the
// text is, halves away from zero (Currency::round2 in 64 bits: a million rows a footer adds each
// spent a third of the sum's time in its wide division). Never past the range: the extremes of
// money end in less than half a cent.
inline Currency ShownAmount(Currency amount) {
    const std::int64_t raw = amount.raw();
    std::int64_t cents = raw / 100;
    const std::int64_t rest = raw % 100;
    if (rest >= 50) ++cents;
    else if (rest <= -50) --cents;
    return Currency::fromRaw(cents * 100);
}

// Reads the typed published property of a business object (its property table): integers stay
// integers, amounts Currency, dates date-times; a "date" property loses its time part. Null for
// an unknown name or a failing read; writing a missing or read-only property does nothing.
class TPropValueObject : public ComObject<IPropValue> {
public:
    void GetValue(RowObject row, const std::string& fieldName, GridValue& out) override;
    void SetValue(RowObject row, const std::string& fieldName, const GridValue& value) override;
};

// Reads and writes the field texts of an IBusinessObject (GetPropValueByName).
class TBusinessValueObject : public ComObject<IPropValue> {
public:
    void GetValue(RowObject row, const std::string& fieldName, GridValue& out) override;
    void SetValue(RowObject row, const std::string& fieldName, const GridValue& value) override;
};

// A value as the cell shows it: amounts with their two (or more) decimals, dates "yyyy-MM-dd",
// date-times with their time, null as "".
std::string GridValueText(const GridValue& value);
// An amount, number or numeric text as an exact decimal; false for anything else (null too).
bool GridValueToDecimal(const GridValue& value, Currency& out);

class TVSTColumn;

// Summary types of a footer cell.
enum : std::uint8_t { stNone = 0, stSum = 1, stMin = 2, stMax = 3, stCount = 4, stAverage = 5 };

class TVSTFooterColumn {
public:
    explicit TVSTFooterColumn(TVSTColumn* column) : column_(column) {}
    virtual ~TVSTFooterColumn() = default;

    // The footer text of a value: null gives ""; summary type 0 the value's own text; otherwise
    // DisplayFormat (or DefaultFormat) applied as a float format, exactly for amounts.
    virtual void FormatValue(const GridValue& value, std::string& out);
    // Default format by the value's kind and the summary type (currency, date and other values).
    virtual void DefaultFormat(const GridValue& sample, std::string& out);

    TVSTColumn* Column() const { return column_; }
    std::string DisplayFormat;
    std::uint8_t SummaryType = stNone;
    std::uint8_t Alignment = 0;
    int MinWidth = 0;

private:
    TVSTColumn* column_;  // the owning column
};

class TVSTColumn {
public:
    TVSTColumn();
    ~TVSTColumn();
    TVSTColumn(const TVSTColumn&) = delete;
    TVSTColumn& operator=(const TVSTColumn&) = delete;

    bool Fixed = false;
    bool Configured = false;
    std::string FieldName;
    int Width = 120;
    std::string PropName;  // empty: an unbound column (no text, not sortable)
    std::string Caption;
    std::uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre
    int HeaderMargin = 6;        // the header text's distance from the column's left edge
    kit::TColor Color = kit::clWindow;
    bool Visible = true;
    std::uint8_t SortType = 0;     // 0 numeric, 1 text, 2 the grid's compare event, 3+ not sortable
    std::uint8_t DisplayType = 0;  // 3: Boolean shown as "是"/"否"
    std::int16_t Cursor = 0;       // 0 default; -21 the hand
    bool Editable = false;
    void* Data = nullptr;  // attached by the owner; not owned

    TVSTFooterColumn& Footer() { return *footer_; }
    const TVSTFooterColumn& Footer() const { return *footer_; }
    // Made on first request; used in style 1.
    QFont& Font();
    bool HasFont() const { return font_ != nullptr; }

    // Setters of the column-file builders.
    void SetFieldName(const std::string& v) { FieldName = v; }
    void SetVisible(bool v) { Visible = v; }
    void SetCaption(const std::string& v) { Caption = v; }
    void SetPropName(const std::string& v) { PropName = v; }
    void SetFixed(bool v) { Fixed = v; }
    void SetWidth(int v) { Width = v; }
    void SetConfigured(bool v) { Configured = v; }
    void SetAlignment(std::uint8_t v) { Alignment = v; }
    void SetSortType(std::uint8_t v) { SortType = v; }
    void SetDisplayType(std::uint8_t v) { DisplayType = v; }
    void SetCursor(std::int16_t v) { Cursor = v; }

private:
    std::unique_ptr<TVSTFooterColumn> footer_;
    std::unique_ptr<QFont> font_;
};

class TVSTColumns;

// The footer cells in the order of their columns (they stay owned by the columns).
class TVSTFooterColumns {
public:
    explicit TVSTFooterColumns(TVSTColumns* columns) : columns_(columns) {}
    int Count() const { return static_cast<int>(items_.size()); }
    TVSTFooterColumn* GetItem(int index) const;
    TVSTColumns* Columns() const { return columns_; }

private:
    friend class TVSTColumns;
    TVSTColumns* columns_;
    std::vector<TVSTFooterColumn*> items_;
};

class TVSTColumns {
public:
    TVSTColumns() : footers_(this) {}
    TVSTColumn* Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TVSTColumn* GetItem(int index) const;  // none outside 0..Count()-1
    TVSTColumn* operator[](int index) const { return GetItem(index); }
    // First column with exactly this caption (letter case counts); -1 when none.
    int IndexOfCaption(const std::string& caption) const;
    int IndexOf(const TVSTColumn* column) const;
    void Clear();
    TVSTFooterColumns& FooterColumns() { return footers_; }

private:
    std::vector<std::unique_ptr<TVSTColumn>> items_;
    TVSTFooterColumns footers_;
};

// A summary handler: the footer column, var value, var handled.
using SummaryValueHandler = std::function<void(TVSTFooterColumn&, GridValue&, bool&)>;

// The sums of a grid's summed fields kept while its list is built: each row is added while its
// values are at hand, so that a grid opened with them walks no row objects for its footer (a
// million scattered rows cost their opening most of its time waiting on memory). Sums as the
// footer makes them: exact, a value that is no number skipped, a total past the range refused.
class TVSTListTotals {
public:
    // The fields of the columns whose footer sums or averages, read through the accessor (kept).
    TVSTListTotals(TVSTColumns& columns, IPropValue* accessor);
    ~TVSTListTotals();
    TVSTListTotals(const TVSTListTotals&) = delete;
    TVSTListTotals& operator=(const TVSTListTotals&) = delete;
    void Add(RowObject row);
    std::size_t RowCount() const { return rowCount_; }
    // Whether the field's sum is kept, and then its sum (raises SumOverflow past the range).
    bool Has(const std::string& fieldName) const;
    GridValue Sum(const std::string& fieldName) const;

private:
    struct Sums;
    std::unique_ptr<Sums> sums_;
    std::size_t rowCount_ = 0;
};

// Computes the footer texts of a grid: one per column, "--" where the column has no summary.
class TVSTDataSummary {
public:
    // Sums are exact where the values are amounts, integers or decimal texts. Totals kept for
    // exactly these rows answer the fields they hold; the rows are walked for the others.
    static std::vector<std::string> ComputeSummaries(const std::vector<RowObject>& rows, TVSTColumns& columns,
                                                     IPropValue* accessor, const SummaryValueHandler& handler,
                                                     const TVSTListTotals* totals = nullptr);
    // The sum of a field over the rows; rows whose value cannot be added are logged and skipped.
    static GridValue DoSum(const std::vector<RowObject>& rows, const std::string& fieldName, IPropValue* accessor);
};

}  // namespace qwt::grid
