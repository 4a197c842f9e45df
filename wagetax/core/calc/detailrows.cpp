#include "wagetax/core/calc/detailrows.h"

#include <algorithm>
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
    rows_ = ReadDetailRows(query, columns_, rowids_);
    index();
}

void MonthRows::index() {
    for (std::size_t begin = 0; begin < rows_.size();) {
        const std::string& nsrid = rows_[begin].nsrid();
        std::size_t end = begin + 1;
        while (end < rows_.size() && rows_[end].nsrid() == nsrid) ++end;
        if (!byPayee_.try_emplace(nsrid, begin, end).second) {
            // The statement's order kept a payee's rows apart (a collation other than the
            // bytes'): put them together, each payee's in the order given, and start again.
            byPayee_.clear();
            std::stable_sort(rows_.begin(), rows_.end(),
                             [](const DetailRow& a, const DetailRow& b) { return a.nsrid() < b.nsrid(); });
            index();
            return;
        }
        begin = end;
    }
}

std::vector<std::string> MonthRows::flaggedPayees(std::size_t flag) const {
    std::vector<std::string> payees;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const DetailRow& row = rows_[i];
        if (row.integerAt(flag) != 1) continue;
        if (payees.empty() || payees.back() != row.nsrid()) payees.push_back(row.nsrid());
    }
    return payees;
}

std::span<const DetailRow> MonthRows::of(const std::string& nsrid) const {
    const auto found = byPayee_.find(std::string_view(nsrid));
    if (found == byPayee_.end()) return {};
    return std::span<const DetailRow>(rows_).subspan(found->second.first, found->second.second - found->second.first);
}

}  // namespace qwt::wagetax
