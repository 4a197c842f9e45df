#pragma once
// Detail rows as the calculation reads them: one row's columns by name, and the month's rows of a
// detail table read with one statement and kept by payee, for a run over many payees.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kernel/intf/db.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

// How a column of a detail row is read: its amount, its text, both, or an integer flag.
enum class ColumnRead : std::uint8_t { Amount, Text, Both, Integer };

// The columns a statement gives after NSRID, each with how it is read.
struct RowColumns {
    RowColumns(std::vector<std::string> columnNames, std::vector<ColumnRead> columnReads);

    std::vector<std::string> names;
    std::vector<ColumnRead> reads;
    // Per column, where a row keeps its text among the row's texts (-1: the column is read without
    // its text), and how many texts a row keeps.
    std::vector<int> textSlot;
    std::size_t texts = 0;

    // The column's position among `names`, for the readers that look their columns up once per
    // table rather than by name on every row; a column not read raises.
    std::size_t at(const char* column) const;
};

// The name the month's statements give the rowid of a detail row (see ReadDetailRows).
inline constexpr const char* kDetailRowidColumn = "QWT_DETAIL_ROWID";

// One detail row as read: the payee id and the columns by name. A column read only as an amount
// gives an empty text, one read only as a text a zero amount.
class DetailRow {
public:
    // The row's place for its values; `columns` is the reader's and must outlive the row.
    DetailRow(const RowColumns* columns, std::string nsrid);
    ~DetailRow();
    DetailRow(DetailRow&& other) noexcept;
    DetailRow& operator=(DetailRow&& other) noexcept;
    DetailRow(const DetailRow&) = delete;
    DetailRow& operator=(const DetailRow&) = delete;

    const std::string& nsrid() const { return nsrid_; }
    // The row's rowid when the statement gave it; 0 otherwise.
    std::int64_t rowid() const { return rowid_; }
    void setRowid(std::int64_t rowid) { rowid_ = rowid; }
    // A column the statement does not read is a fault of the caller: it raises.
    Currency amount(const char* column) const { return amountAt(indexOf(column)); }
    const std::string& text(const char* column) const { return textAt(indexOf(column)); }
    std::int64_t integer(const char* column) const { return integerAt(indexOf(column)); }
    // The same by the column's position (RowColumns::at of the reader's columns).
    Currency amountAt(std::size_t at) const {
        const ColumnRead read = columns_->reads[at];
        return read == ColumnRead::Amount || read == ColumnRead::Both ? Currency::fromRaw(values_[at]) : Currency();
    }
    const std::string& textAt(std::size_t at) const;
    std::int64_t integerAt(std::size_t at) const {
        return columns_->reads[at] == ColumnRead::Integer ? values_[at] : 0;
    }

    // Filled by the reader: an amount's raw value or an integer per column, and the texts.
    void setValue(std::size_t at, std::int64_t value) { values_[at] = value; }
    std::string& textSlot(std::size_t at) { return texts()[columns_->textSlot[at]]; }

private:
    std::size_t indexOf(const char* column) const;
    // The texts follow the values in the row's one block.
    std::string* texts() const { return reinterpret_cast<std::string*>(values_ + columns_->names.size()); }
    void release();

    // A month holds a row per payee and item: an amount or integer takes eight bytes here and only
    // the columns read as texts keep a text, where a cell of all three per column took six times
    // the room (a month of a hundred thousand payees touched 60 MB of fresh memory for it).
    const RowColumns* columns_;
    std::string nsrid_;
    std::int64_t rowid_ = 0;
    std::int64_t* values_ = nullptr;  // one block: the values, then the texts
};

// Every row of the open query, whose first column is NSRID and whose others are `columns` by
// name; NULL reads as 0 or empty. With `withRowid` the statement gives each row's rowid as
// kDetailRowidColumn too. The rows keep a pointer to `columns`.
std::vector<DetailRow> ReadDetailRows(IDBQuery* query, const RowColumns& columns, bool withRowid = false);

// The month's rows of one detail statement, read at once and kept by payee in the order the
// statement gives them (payee, then row order). A payee's rows are those the same statement
// restricted to that payee gives, as long as nothing writes the table's rows of payees not yet
// taken.
class MonthRows {
public:
    // With `rowids` the statement gives each row's rowid (kDetailRowidColumn) and the rows keep it.
    explicit MonthRows(RowColumns columns, bool rowids = false) : columns_(std::move(columns)), rowids_(rowids) {}
    MonthRows(const MonthRows&) = delete;
    MonthRows& operator=(const MonthRows&) = delete;

    // Takes every row of the open query (NSRID first, then the columns).
    void take(IDBQuery* query);
    // The payee's rows; none when the month has none. Asked for in the order of the payee ids, each
    // is found next to the last one found (a run uses its rows from one thread).
    std::span<const DetailRow> of(const std::string& nsrid) const;
    // The payees with a row whose integer column at `flag` is 1, each once, in the order of the rows.
    std::vector<std::string> flaggedPayees(std::size_t flag) const;
    // Whether every row keeps its rowid.
    bool hasRowids() const { return rowids_; }

private:
    // Where each payee's rows lie among rows_.
    void index();

    RowColumns columns_;
    bool rowids_ = false;
    // One payee's rows: rows_[begin, end).
    struct Run {
        std::size_t begin, end;
    };
    const std::string& idOf(const Run& run) const { return rows_[run.begin].nsrid(); }

    // The month's rows, each payee's together in the order the statement gives them and the payees
    // in the order of their ids (one vector, not one per payee).
    std::vector<DetailRow> rows_;
    std::vector<Run> runs_;      // in the order of the payee ids
    mutable std::size_t last_ = 0;  // the run found last
};

}  // namespace qwt::wagetax
