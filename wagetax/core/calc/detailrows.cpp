#include "wagetax/core/calc/detailrows.h"

#include <cstring>
#include <optional>
#include <stdexcept>

#include "wagetax/core/calc/calcsql.h"

namespace qwt::wagetax {

std::size_t DetailRow::indexOf(const char* column) const {
    // Asked for several times per row and payee: the length first, then the bytes.
    const std::size_t length = std::strlen(column);
    for (std::size_t i = 0; i < columns_->size(); ++i) {
        const std::string& name = (*columns_)[i];
        if (name.size() == length && std::memcmp(name.data(), column, length) == 0) return i;
    }
    throw std::logic_error(std::string("明细行无此列：") + column);
}

std::vector<DetailRow> ReadDetailRows(IDBQuery* query, const RowColumns& columns, bool withRowid) {
    std::vector<DetailRow> rows;
    RowReader reader(query);
    if (!reader.valid()) return rows;
    const std::size_t n = columns.names.size();
    const RowReader::Slot nsrid = reader.slot("NSRID");
    std::vector<RowReader::Slot> slots;
    slots.reserve(n);
    for (const std::string& name : columns.names) slots.push_back(reader.slot(name));
    std::optional<RowReader::Slot> rowid;
    if (withRowid) rowid = reader.slot(kDetailRowidColumn);
    while (!query->Eof()) {
        DetailRow row(&columns.names, reader.text(nsrid));
        std::vector<DetailRow::Cell>& cells = row.cells();
        cells.resize(n);
        for (std::size_t c = 0; c < n; ++c) {
            switch (columns.reads[c]) {
                case ColumnRead::Amount: cells[c].amount = reader.amount(slots[c]); break;
                case ColumnRead::Text: cells[c].text = reader.text(slots[c]); break;
                case ColumnRead::Both:
                    cells[c].amount = reader.amount(slots[c]);
                    cells[c].text = reader.text(slots[c]);
                    break;
                case ColumnRead::Integer: cells[c].integer = reader.integer(slots[c]); break;
            }
        }
        if (rowid) row.setRowid(reader.integer(*rowid));
        rows.push_back(std::move(row));
        query->Next();
    }
    return rows;
}

void MonthRows::take(IDBQuery* query) {
    byPayee_.clear();
    for (DetailRow& row : ReadDetailRows(query, columns_, rowids_)) {
        std::vector<DetailRow>& rows = byPayee_[row.nsrid()];
        rows.push_back(std::move(row));
    }
}

const std::vector<DetailRow>& MonthRows::of(const std::string& nsrid) const {
    static const std::vector<DetailRow> kNone;
    const auto found = byPayee_.find(nsrid);
    return found == byPayee_.end() ? kNone : found->second;
}

}  // namespace qwt::wagetax
