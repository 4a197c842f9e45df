/*
 * Reads the rows of an open query into compact rows in memory and finds one payee's rows among a
 * month's. RowColumns plans how each column is read and where its text goes, ReadDetailRows fills
 * a DetailRow per record by that plan, and MonthRows keeps them in one vector with a run per payee
 * for look-up. Rows point at the RowColumns they were read with and the spans handed out point
 * into the vector, so neither may be replaced while still in use.
 */
#include "wagetax/core/calc/detailrows.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "kernel/db/storedvalues.h"

namespace qwt::wagetax {

namespace {

// Names must match byte for byte, case included, and the first of two equal names wins.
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

// Text slots are numbered in column order: reads of Amount, Text, Integer, Both give slots -1, 0,
// -1, 1 and texts = 2. The sizes must agree because a position found in names is used to index
// reads and textSlot.
RowColumns::RowColumns(std::vector<std::string> columnNames, std::vector<ColumnRead> columnReads)
    : names(std::move(columnNames)), reads(std::move(columnReads)) {
    if (reads.size() != names.size()) throw std::logic_error("明细列的读法与列数不符");
    textSlot.reserve(reads.size());
    for (ColumnRead read : reads)
        textSlot.push_back(read == ColumnRead::Text || read == ColumnRead::Both ? static_cast<int>(texts++) : -1);
}

std::size_t RowColumns::at(const char* column) const { return positionOf(names, column); }

// The strings start right after the eight-byte values, so this guarantees that their place in the
// block is aligned.
static_assert(alignof(std::string) <= alignof(std::int64_t));

DetailRow::DetailRow(const RowColumns* columns, std::string nsrid) : columns_(columns), nsrid_(std::move(nsrid)) {
    const std::size_t n = columns->names.size();
    // Five columns, two of them with text, take 5 * 8 bytes plus two strings: 104 bytes where a
    // string has 32.
    void* block = ::operator new(n * sizeof(std::int64_t) + columns->texts * sizeof(std::string));
    values_ = static_cast<std::int64_t*>(block);
    std::fill_n(values_, n, 0);
    std::string* texts = this->texts();
    // The block is raw memory, so each string must be constructed before textSlot() can hand it
    // out for assignment.
    for (std::size_t i = 0; i < columns->texts; ++i) new (texts + i) std::string();
}

DetailRow::~DetailRow() { release(); }

void DetailRow::release() {
    if (!values_) return;
    std::string* texts = this->texts();
    // Strings built by placement new must be destroyed by hand before the block is freed. Their
    // number comes from columns_, which is why the move assignment calls release() before it
    // replaces that pointer.
    for (std::size_t i = 0; i < columns_->texts; ++i) texts[i].~basic_string();
    ::operator delete(values_);
    values_ = nullptr;
}

DetailRow::DetailRow(DetailRow&& other) noexcept
    : columns_(other.columns_), nsrid_(std::move(other.nsrid_)), rowid_(other.rowid_), values_(other.values_) {
    // A null values_ marks a row that was moved from: its destructor does nothing, and its columns
    // must not be read.
    other.values_ = nullptr;
}

DetailRow& DetailRow::operator=(DetailRow&& other) noexcept {
    if (this != &other) {
        release();
        columns_ = other.columns_;
        nsrid_ = std::move(other.nsrid_);
        rowid_ = other.rowid_;
        values_ = other.values_;
        other.values_ = nullptr;
    }
    return *this;
}

const std::string& DetailRow::textAt(std::size_t at) const {
    // Static because the function returns a reference, which must stay valid after the call for
    // columns without a text.
    static const std::string none;
    const int slot = columns_->textSlot[at];
    return slot < 0 ? none : texts()[slot];
}

std::size_t DetailRow::indexOf(const char* column) const { return positionOf(columns_->names, column); }

namespace {

// Calls `f(row)` with the query's current row whole, under one lock of the connection (see
// IDBRowRead); what `f` raises is raised here, never inside the component.
template <class F>
void readWholeRow(IDBRowRead* whole, F& f) {
    struct Call {
        F& f;
        std::exception_ptr raised;
    } call{f, nullptr};
    // The callback captures nothing, so f and the caught exception travel through the context
    // pointer. Call lives on this stack frame and must be used only until ReadRow returns.
    whole->ReadRow(
        [](void* context, IDBRowAccess* row) {
            auto* c = static_cast<Call*>(context);
            try {
                c->f(row);
            } catch (...) {
                c->raised = std::current_exception();
            }
        },
        &call);
    if (call.raised) std::rethrow_exception(call.raised);
}

}  // namespace

std::vector<DetailRow> ReadDetailRows(IDBQuery* query, const RowColumns& columns, bool withRowid) {
    std::vector<DetailRow> rows;
    // Read by index with typed reads: a value object per column read cost a tenth of a month's run;
    // and each row whole, under one lock: a lock per value cost half of the rows' reading.
    const ComPtr<IDBRowAccess> access = queryAs<IDBRowAccess>(query);
    const ComPtr<IDBRowRead> whole = queryAs<IDBRowRead>(query);
    if (!query) return rows;
    if (!access || !whole) throw std::logic_error("数据库查询不支持按列读取");
    const std::size_t n = columns.names.size();
    // Column indexes are looked up once here, so the loop over the rows makes no search by name.
    const int nsrid = access->ColumnIndex("NSRID");
    std::vector<int> at;
    at.reserve(n);
    for (const std::string& name : columns.names) at.push_back(access->ColumnIndex(name));
    const int rowid = withRowid ? access->ColumnIndex(kDetailRowidColumn) : -1;
    std::string payee;
    auto readRow = [&](IDBRowAccess* row) {
        row->TextAt(nsrid, payee);
        DetailRow detail(&columns, payee);
        for (std::size_t c = 0; c < n; ++c) {
            // Only Text and Both may ask for textSlot(c): for the other reads the slot is -1,
            // which would point before the row's first string.
            switch (columns.reads[c]) {
                case ColumnRead::Amount: detail.setValue(c, StoredAmountAt(row, at[c]).raw()); break;
                case ColumnRead::Text: row->TextAt(at[c], detail.textSlot(c)); break;
                case ColumnRead::Both:
                    detail.setValue(c, StoredAmountAt(row, at[c]).raw());
                    row->TextAt(at[c], detail.textSlot(c));
                    break;
                case ColumnRead::Integer: detail.setValue(c, row->Int64At(at[c])); break;
            }
        }
        if (withRowid) detail.setRowid(row->Int64At(rowid));
        rows.push_back(std::move(detail));
    };
    // Reading starts at the query's current row and leaves the query at its end.
    while (!query->Eof()) {
        readWholeRow(whole.get(), readRow);
        query->Next();
    }
    return rows;
}

void MonthRows::take(IDBQuery* query) {
    rows_ = ReadDetailRows(query, columns_, rowids_);
    index();
}

void MonthRows::index() {
    runs_.clear();
    last_ = 0;
    for (std::size_t begin = 0; begin < rows_.size();) {
        const std::string& nsrid = rows_[begin].nsrid();
        std::size_t end = begin + 1;
        while (end < rows_.size() && rows_[end].nsrid() == nsrid) ++end;
        // Neighbouring runs never share an id, so anything but a strict rise means disorder. Ids
        // B, A, B stop at the second run, are sorted to A, B, B, and the second pass gives [0,1)
        // and [1,3). After the sort this branch cannot be taken again, so the recursion goes one
        // level deep.
        if (!runs_.empty() && !(idOf(runs_.back()) < nsrid)) {
            // The statement's order is not the ids' bytes' (another collation, or none): put each
            // payee's rows together in the order given, the payees in the order of their ids.
            std::stable_sort(rows_.begin(), rows_.end(),
                             [](const DetailRow& a, const DetailRow& b) { return a.nsrid() < b.nsrid(); });
            index();
            return;
        }
        runs_.push_back({begin, end});
        begin = end;
    }
}

std::vector<std::string> MonthRows::flaggedPayees(std::size_t flag) const {
    std::vector<std::string> payees;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const DetailRow& row = rows_[i];
        if (row.integerAt(flag) != 1) continue;
        // Comparing with the last payee added is enough because index() has put each payee's rows
        // together.
        if (payees.empty() || payees.back() != row.nsrid()) payees.push_back(row.nsrid());
    }
    return payees;
}

std::span<const DetailRow> MonthRows::of(const std::string& nsrid) const {
    // The run found last (the saving asks again for the payee just calculated) or the next one, else
    // searched for.
    std::size_t at = last_;
    if (at >= runs_.size() || idOf(runs_[at]) != nsrid) {
        if (at + 1 < runs_.size() && idOf(runs_[at + 1]) == nsrid) {
            ++at;
        } else {
            // The binary search relies on the byte order of ids that index() established. An
            // unknown id gives an empty span and leaves last_ as it was.
            const auto found = std::lower_bound(runs_.begin(), runs_.end(), nsrid,
                                                [&](const Run& run, const std::string& id) { return idOf(run) < id; });
            if (found == runs_.end() || idOf(*found) != nsrid) return {};
            at = static_cast<std::size_t>(found - runs_.begin());
        }
    }
    last_ = at;
    const Run& run = runs_[at];
    // The span refers to rows_ itself, so a later take() invalidates it.
    return std::span<const DetailRow>(rows_).subspan(run.begin, run.end - run.begin);
}

}  // namespace qwt::wagetax
