/*
 * Values reach a statement by one of two paths: one at a time through ParamBinder, or as a whole
 * row of DBRowValue through IDBRowRun when the command offers it. The open and run helpers keep
 * one order: error is emptied, a null interface is reported with a fixed text, the values are
 * bound, the statement runs, and GetLastError is read only after a failure. CommandRows remembers
 * the last text so that a loop can reuse it. The remaining functions read fields and build LIKE
 * patterns.
 */
#include "kernel/db/sqlbind.h"

namespace qwt {

ParamBinder& ParamBinder::value(const BoundValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return integer(*i);
    if (const auto* d = std::get_if<double>(&value)) return real(*d);
    if (const auto* s = std::get_if<std::string>(&value)) return text(*s);
    // The tests above leave the nullptr alternative. A NULL still uses up an index, so the values
    // after it keep their places.
    return null();
}

int BindValues(IDBParams* target, const BoundValues& values) {
    ParamBinder binder(target);
    for (const auto& value : values) binder.value(value);
    // Three values take 1, 2 and 3 and give 4; an empty list still clears the parameters and gives
    // 1.
    return binder.next();
}

bool OpenQueryWith(IDBQuery* query, const std::string& sql, const BindParams& bind, std::string& error) {
    error.clear();
    if (!query) {
        error = "创建数据库查询接口失败";
        return false;
    }
    // Called only once the query is known to exist, because ParamBinder's constructor calls
    // ClearParams on its target at once.
    bind(query);
    if (query->OpenSQL(sql)) return true;
    query->GetLastError(error);
    return false;
}

namespace {

// Binds, then runs the command as `run` does; false with the command's reason.
template <class Run>
bool runCommand(IDBCommand* command, const BindParams& bind, Run run, std::string& error) {
    error.clear();
    if (!command) {
        error = "创建数据库命令接口失败";
        return false;
    }
    bind(command);
    if (run(command)) return true;
    command->GetLastError(error);
    return false;
}

}  // namespace

bool ExecCommandWith(IDBCommand* command, const std::string& sql, const BindParams& bind, std::string& error) {
    return runCommand(command, bind, [&](IDBCommand* c) { return c->ExecSQL(sql); }, error);
}

bool ExecPreparedWith(IDBCommand* command, const BindParams& bind, std::string& error) {
    return runCommand(command, bind, [](IDBCommand* c) { return c->Execute(); }, error);
}

bool ExecPreparedRow(IDBCommand* command, IDBRowRun* rowRun, const std::vector<DBRowValue>& row,
                     std::string& error) {
    // A null command also takes this path: runCommand reports it before the binding lambda could
    // run.
    if (!command || !rowRun) {
        return ExecPreparedWith(
            command,
            [&](IDBParams* target) {
                ParamBinder binder(target);
                for (const DBRowValue& v : row) {
                    switch (v.kind) {
                        case DBRowValue::Int: binder.integer(v.i); break;
                        case DBRowValue::Float: binder.real(v.f); break;
                        case DBRowValue::Text: binder.text(std::string(v.text, v.size)); break;
                        case DBRowValue::Null: binder.null(); break;
                    }
                }
            },
            error);
    }
    error.clear();
    if (rowRun->ExecuteRow(row.data(), static_cast<int>(row.size()))) return true;
    // The reason is read from command, so rowRun has to belong to that same command.
    command->GetLastError(error);
    return false;
}

bool OpenQuery(IDBQuery* query, const std::string& sql, const BoundValues& values, std::string& error) {
    return OpenQueryWith(query, sql, [&](IDBParams* target) { BindValues(target, values); }, error);
}

bool ExecCommand(IDBCommand* command, const std::string& sql, const BoundValues& values, std::string& error) {
    // This CommandRows lives for one call, so it never holds a text yet and always hands sql over.
    return CommandRows(command).run(sql, values, error);
}

CommandRows::CommandRows(IDBCommand* command) : command_(command), rowRun_(queryAs<IDBRowRun>(command)) {}

namespace {

// A text is a view into value's own string, so value must outlive the ExecuteRow call. NULL
// matches no branch and relies on the kind a new DBRowValue starts with.
DBRowValue rowValue(const BoundValue& value) {
    DBRowValue v;
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        v.kind = DBRowValue::Int;
        v.i = *i;
    } else if (const auto* d = std::get_if<double>(&value)) {
        v.kind = DBRowValue::Float;
        v.f = *d;
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        // By its bytes: a text may hold zero bytes, and the empty text stays a text, not NULL.
        v.kind = DBRowValue::Text;
        v.text = s->data();
        v.size = s->size();
    }
    return v;
}

}  // namespace

bool CommandRows::run(const std::string& sql, const BoundValues& values, std::string& error) {
    if (!rowRun_)
        return ExecCommandWith(command_.get(), sql, [&](IDBParams* target) { BindValues(target, values); }, error);
    error.clear();
    // For the texts A, A, B the command is refilled at the first and third run. held_ is needed
    // because sql_ starts empty and would otherwise equal an empty sql.
    if (!held_ || sql != sql_) {
        // Close drops whatever text the command held (a run's or lines added and never run), so
        // the command holds exactly this one.
        command_->Close(0);
        command_->AddSQL(sql);
        sql_ = sql;
        held_ = true;
    }
    // After a run row_ still points into that call's values, so it must be refilled before it is
    // read again.
    row_.clear();
    for (const auto& value : values) row_.push_back(rowValue(value));
    if (rowRun_->ExecuteRow(row_.data(), static_cast<int>(row_.size()))) return true;
    command_->GetLastError(error);
    return false;
}

std::string FieldText(IDBRecord* record, int index) {
    ComPtr<IDBValue> value;
    std::string text;
    if (record && record->GetValueByIndex(index, value) && value) value->AsText(text);
    return text;
}

std::int32_t FieldInteger(IDBRecord* record, int index) {
    ComPtr<IDBValue> value;
    return record && record->GetValueByIndex(index, value) && value ? value->AsInteger() : 0;
}

std::string LikeContainsPattern(const std::string& text) {
    std::string out = "%";
    for (char c : text) {
        // The text a_b gives %a\_b%, and an empty text gives %%. The backslash is escaped too, or
        // a text ending in one would turn the closing % into a literal.
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

}  // namespace qwt
