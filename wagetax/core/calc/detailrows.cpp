#include "wagetax/core/calc/detailrows.h"

#include <cstring>
#include <stdexcept>

#include "kernel/info/storedvalues.h"

namespace qwt::wagetax {

namespace {

std::size_t positionOf(const std::vector<std::string>& names, const char* column) {
    // The length first, then the bytes.
    const std::size_t length = std::strlen(column);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name.size() == length && std::memcmp(name.data(), column, length) == 0) return i;
    }
    throw std::logic_error(std::string("明细行无此列：") + column);
}

}  // namespace

std::size_t RowColumns::at(const char* column) const { return positionOf(names, column); }

std::size_t DetailRow::indexOf(const char* column) const { return positionOf(*columns_, column); }

std::vector<DetailRow> ReadDetailRows(IDBQuery* query, const RowColumns& columns, bool withRowid) {
    std::vector<DetailRow> rows;
    // Read by index with typed reads: a value object per column read cost a tenth of a month's run.
    const ComPtr<IDBRowAccess> row = queryAs<IDBRowAccess>(query);
    if (!query) return rows;
    if (!row) throw std::logic_error("数据库查询不支持按列读取");
    const std::size_t n = columns.names.size();
    const int nsrid = row->ColumnIndex("NSRID");
    std::vector<int> at;
    at.reserve(n);
    for (const std::string& name : columns.names) at.push_back(row->ColumnIndex(name));
    const int rowid = withRowid ? row->ColumnIndex(kDetailRowidColumn) : -1;
    std::string payee;
    while (!query->Eof()) {
        row->TextAt(nsrid, payee);
        DetailRow detail(&columns.names, payee);
        std::vector<DetailRow::Cell>& cells = detail.cells();
        cells.resize(n);
        for (std::size_t c = 0; c < n; ++c) {
            switch (columns.reads[c]) {
                case ColumnRead::Amount: cells[c].amount = StoredAmountAt(row.get(), at[c]); break;
                case ColumnRead::Text: row->TextAt(at[c], cells[c].text); break;
                case ColumnRead::Both:
                    cells[c].amount = StoredAmountAt(row.get(), at[c]);
                    row->TextAt(at[c], cells[c].text);
                    break;
                case ColumnRead::Integer: cells[c].integer = row->Int64At(at[c]); break;
            }
        }
        if (withRowid) detail.setRowid(row->Int64At(rowid));
        rows.push_back(std::move(detail));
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
