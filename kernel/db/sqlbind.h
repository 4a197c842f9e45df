#pragma once
// The one way values reach the "?" placeholders of a statement: a list of values bound to
// parameters 1..n, and the open and run helpers that report the database's own reason. A caller
// turns its own types into these values itself (money, for one, as its tables store it).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "kernel/intf/db.h"

namespace qwt {

// NULL, an integer, a real or a text.
using BoundValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using BoundValues = std::vector<BoundValue>;

// Binds values of known types straight to 1, 2, ... in turn, after clearing the target's
// parameters: the typed path BindValues takes for each value too, for a hot loop whose values are
// of its own types (no BoundValues built per row).
class ParamBinder {
public:
    explicit ParamBinder(IDBParams* target) : target_(target) { target_->ClearParams(); }
    ParamBinder& integer(std::int64_t value) {
        target_->BindInt64(next_++, value);
        return *this;
    }
    ParamBinder& real(double value) {
        target_->BindFloat(next_++, value);
        return *this;
    }
    ParamBinder& text(const std::string& value) {
        target_->BindText(next_++, value);
        return *this;
    }
    ParamBinder& null() {
        target_->BindNull(next_++);
        return *this;
    }
    ParamBinder& value(const BoundValue& value);
    // The next free index.
    int next() const { return next_; }

private:
    IDBParams* target_;
    int next_ = 1;
};

// Collects a row of values for ExecPreparedRow as ParamBinder binds them, into a buffer kept from row
// to row. Texts are taken by reference: they must outlive the run.
class RowValues {
public:
    explicit RowValues(std::vector<DBRowValue>& row) : row_(row) { row_.clear(); }
    RowValues& integer(std::int64_t value) {
        row_.push_back(DBRowValue{DBRowValue::Int, value, 0, nullptr, 0});
        return *this;
    }
    RowValues& real(double value) {
        row_.push_back(DBRowValue{DBRowValue::Float, 0, value, nullptr, 0});
        return *this;
    }
    RowValues& text(const std::string& value) {
        row_.push_back(DBRowValue{DBRowValue::Text, 0, 0, value.data(), value.size()});
        return *this;
    }

private:
    std::vector<DBRowValue>& row_;
};

// Clears the target's parameters and binds values to 1..n; gives n + 1, the next free index.
int BindValues(IDBParams* target, const BoundValues& values);

// Opens the query on sql with values bound; false with the database's reason in error (or the
// missing query named).
bool OpenQuery(IDBQuery* query, const std::string& sql, const BoundValues& values, std::string& error);

// Runs sql on the command with values bound; false with the database's reason in error (or the
// missing command named). A failed statement changes nothing.
bool ExecCommand(IDBCommand* command, const std::string& sql, const BoundValues& values, std::string& error);

// Runs statements with their values on one command, one row after another (a list save's loop):
// each row bound whole in one call where the command offers it (IDBRowRun: one lock a row, the
// texts read in place), value by value otherwise; the statement's text handed over again only
// when it differs from the last row's, so that a run of rows of one text neither copies nor
// compares it in the command at every row. Reports failures as ExecCommand does.
class CommandRows {
public:
    explicit CommandRows(IDBCommand* command);
    bool run(const std::string& sql, const BoundValues& values, std::string& error);

private:
    ComPtr<IDBCommand> command_;
    ComPtr<IDBRowRun> rowRun_;  // the command's whole-row run; none: values bound one by one
    std::string sql_;           // the text the command holds, valid while held_
    bool held_ = false;
    std::vector<DBRowValue> row_;  // reused from row to row; its texts point into the caller's values
};

// The same for a caller whose values are of its own types and that binds them itself: `bind`
// clears the statement's parameters and binds 1..n, as BindValues does (a hot loop need not copy
// every value into BoundValues first).
using BindParams = std::function<void(IDBParams*)>;
bool OpenQueryWith(IDBQuery* query, const std::string& sql, const BindParams& bind, std::string& error);
bool ExecCommandWith(IDBCommand* command, const std::string& sql, const BindParams& bind, std::string& error);
// Runs again the text the command holds (given once with AddSQL, its statement prepared at the
// first run and kept) with what `bind` binds: a statement run once per row of a long loop neither
// hands its text over nor looks its statement up again at every row.
bool ExecPreparedWith(IDBCommand* command, const BindParams& bind, std::string& error);
// The same with a whole row of values: through `rowRun` (the command's IDBRowRun) in one call
// where given, bound one by one otherwise.
bool ExecPreparedRow(IDBCommand* command, IDBRowRun* rowRun, const std::vector<DBRowValue>& row,
                     std::string& error);

// A field of the current row by its place in the statement: as text (empty for none), or as an
// integer (0 for none).
std::string FieldText(IDBRecord* record, int index);
std::int32_t FieldInteger(IDBRecord* record, int index);

// "%text%" for "LIKE ? ESCAPE '\\'": the text's own "%", "_" and "\\" taken literally.
std::string LikeContainsPattern(const std::string& text);

}  // namespace qwt
