#pragma once
// Rows for grid tests and the grid benchmark: business objects over a property table made at run
// time (any number of typed columns), and a value accessor that counts the values it is asked for.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::gridtest {

class TGridRow : public TBusinessObject {
public:
    TGridRow(const PropTable* table, std::vector<PropValue> values) : values(std::move(values)), table_(table) {}
    std::vector<PropValue> values;
    std::int64_t index = 0;  // the row's number, for computed tables
    // The row's table as a record's class gives its own (the table must outlive the row); another
    // table of the same columns may replace it.
    const PropTable& propTable() const override { return *table_; }
    void SetTable(const PropTable* table) { table_ = table; }

private:
    const PropTable* table_;
};

// A property table of the named columns; property i reads and writes value i of a TGridRow.
// typedAmounts: the amount columns also read as amounts, as a record's amount fields do (their
// values must then stay amounts).
inline PropTable MakeRowTable(const std::vector<std::pair<std::string, PropKind>>& columns, bool typedAmounts = false) {
    std::vector<PropInfo> props;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        PropInfo p;
        p.name = columns[i].first;
        p.kind = columns[i].second;
        p.minValue = INT64_MIN;
        p.maxValue = INT64_MAX;
        p.get = [i](const TBusinessObject& o) { return static_cast<const TGridRow&>(o).values.at(i); };
        p.set = [i](TBusinessObject& o, const PropValue& v) { static_cast<TGridRow&>(o).values.at(i) = v; };
        if (typedAmounts && p.kind == PropKind::Currency)
            p.amount = [i](const TBusinessObject& o) { return std::get<Currency>(static_cast<const TGridRow&>(o).values.at(i)); };
        props.push_back(std::move(p));
    }
    return PropTable(&TBusinessObject::classPropTable(), std::move(props));
}

// A table of n columns "C0".."Cn-1" whose values are made from the row's number when read:
// every third column an amount (number + column), the others the text "<number>-<column>".
inline PropTable MakeComputedTable(int n) {
    std::vector<PropInfo> props;
    for (int i = 0; i < n; ++i) {
        PropInfo p;
        p.name = "C" + std::to_string(i);
        p.kind = i % 3 == 0 ? PropKind::Currency : PropKind::Text;
        p.get = [i](const TBusinessObject& o) -> PropValue {
            const std::int64_t r = static_cast<const TGridRow&>(o).index;
            if (i % 3 == 0) return Currency::fromInt(r + i);
            return std::to_string(r) + "-" + std::to_string(i);
        };
        props.push_back(std::move(p));
    }
    return PropTable(&TBusinessObject::classPropTable(), std::move(props));
}

// Owns the rows; hands the grid their plain references.
struct RowSet {
    std::vector<ComPtr<TGridRow>> rows;
    std::vector<grid::RowObject> Objects() const {
        std::vector<grid::RowObject> out;
        out.reserve(rows.size());
        for (const auto& r : rows) out.push_back(static_cast<IBusinessObject*>(r.get()));
        return out;
    }
    void Add(const PropTable* table, std::vector<PropValue> values) {
        rows.push_back(makeCom<TGridRow>(table, std::move(values)));
    }
    void AddIndexed(const PropTable* table, std::int64_t index) {
        rows.push_back(makeCom<TGridRow>(table, std::vector<PropValue>{}));
        rows.back()->index = index;
    }
};

// The grid's accessor, counting how many values the grid asks for.
class TCountingAccessor : public grid::TPropValueObject {
public:
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override {
        calls.fetch_add(1, std::memory_order_relaxed);
        TPropValueObject::GetValue(row, fieldName, out);
    }
    std::atomic<long> calls{0};
};

// Cells as an item list's: each the row's text of its property, as the managers give them; the
// fields named plain answered as the plain amount texts they are, as the lists' cells answer them.
// Counts the cells asked for (read on the grid's thread: no locked count to slow the benchmark).
class TTextAmountCells : public ComImplements<grid::TBusinessValueObject, grid::IAmountTextCells> {
public:
    explicit TTextAmountCells(std::vector<std::string> plain) : plain_(std::move(plain)) {}
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override {
        ++calls;
        TBusinessValueObject::GetValue(row, fieldName, out);
    }
    bool ShowsPlainAmount(const std::string& fieldName) override {
        for (const std::string& f : plain_)
            if (f == fieldName) return true;
        return false;
    }
    long calls = 0;

private:
    std::vector<std::string> plain_;
};

}  // namespace qwt::gridtest
