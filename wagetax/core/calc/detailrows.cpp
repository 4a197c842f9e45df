#include "wagetax/core/calc/detailrows.h"

#include <stdexcept>

#include "wagetax/core/calc/calcsql.h"

namespace qwt::wagetax {

std::size_t DetailRow::indexOf(const char* column) const {
    for (std::size_t i = 0; i < columns_->size(); ++i)
        if ((*columns_)[i] == column) return i;
    throw std::logic_error(std::string("明细行无此列：") + column);
}

namespace {

// The current row of the reader appended to `rows`.
void readRow(RowReader& reader, const std::vector<RowReader::Slot>& slots, const RowColumns& columns,
             std::string nsrid, std::vector<DetailRow>& rows) {
    const std::size_t n = columns.names.size();
    DetailRow& row = rows.emplace_back(&columns.names, std::move(nsrid));
    row.amounts().resize(n);
    row.texts().resize(n);
    row.integers().resize(n);
    for (std::size_t c = 0; c < n; ++c) {
        switch (columns.reads[c]) {
            case ColumnRead::Amount: row.amounts()[c] = reader.amount(slots[c]); break;
            case ColumnRead::Text: row.texts()[c] = reader.text(slots[c]); break;
            case ColumnRead::Both:
                row.amounts()[c] = reader.amount(slots[c]);
                row.texts()[c] = reader.text(slots[c]);
                break;
            case ColumnRead::Integer: row.integers()[c] = reader.integer(slots[c]); break;
        }
    }
}

}  // namespace

std::vector<DetailRow> ReadDetailRows(IDBQuery* query, const RowColumns& columns) {
    std::vector<DetailRow> rows;
    RowReader reader(query);
    if (!reader.valid()) return rows;
    const RowReader::Slot nsrid = reader.slot("NSRID");
    std::vector<RowReader::Slot> slots;
    slots.reserve(columns.names.size());
    for (const std::string& name : columns.names) slots.push_back(reader.slot(name));
    for (; !query->Eof(); query->Next()) readRow(reader, slots, columns, reader.text(nsrid), rows);
    return rows;
}

void MonthRows::take(IDBQuery* query) {
    byPayee_.clear();
    RowReader reader(query);
    if (!reader.valid()) return;
    const RowReader::Slot nsrid = reader.slot("NSRID");
    std::vector<RowReader::Slot> slots;
    for (const std::string& name : columns_.names) slots.push_back(reader.slot(name));
    // The statement gives a payee's rows together: the map is looked up when the payee changes,
    // and each row is read straight into its payee's list.
    std::vector<DetailRow>* rows = nullptr;
    std::string id;
    for (; !query->Eof(); query->Next()) {
        id = reader.text(nsrid);
        if (!rows || id != rows->back().nsrid()) rows = &byPayee_[id];
        readRow(reader, slots, columns_, std::string(id), *rows);
    }
}

const std::vector<DetailRow>& MonthRows::of(const std::string& nsrid) const {
    static const std::vector<DetailRow> kNone;
    const auto found = byPayee_.find(nsrid);
    return found == byPayee_.end() ? kNone : found->second;
}

}  // namespace qwt::wagetax
