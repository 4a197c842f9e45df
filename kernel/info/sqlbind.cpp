/*
 * Runs statements with bound values and reads fields back. OpenQuery and ExecCommand wrap
 * BindValues in a function and pass it to OpenQueryWith and ExecCommandWith, which clear the
 * error, check that the object exists, bind, and only then run the SQL. When the statement fails,
 * the database's own text is left in the error string.
 */
#include "kernel/info/sqlbind.h"

namespace qwt {

int BindValues(IDBParams* target, const BoundValues& values) {
    // Values from an earlier statement on the same object could otherwise stay bound beyond the
    // new ones.
    target->ClearParams();
    int index = 1;
    for (const auto& value : values) {
        // get_if gives null for a type the variant does not hold, so a NULL value falls through to
        // BindNull at the end.
        if (const auto* i = std::get_if<std::int64_t>(&value))
            target->BindInt64(index, *i);
        else if (const auto* d = std::get_if<double>(&value))
            target->BindFloat(index, *d);
        else if (const auto* s = std::get_if<std::string>(&value))
            target->BindText(index, *s);
        else
            target->BindNull(index);
        ++index;
    }
    return index;
}

bool OpenQueryWith(IDBQuery* query, const std::string& sql, const BindParams& bind, std::string& error) {
    error.clear();
    if (!query) {
        error = "创建数据库查询接口失败";
        return false;
    }
    bind(query);
    if (query->OpenSQL(sql)) return true;
    query->GetLastError(error);
    return false;
}

bool ExecCommandWith(IDBCommand* command, const std::string& sql, const BindParams& bind, std::string& error) {
    error.clear();
    if (!command) {
        error = "创建数据库命令接口失败";
        return false;
    }
    bind(command);
    if (command->ExecSQL(sql)) return true;
    command->GetLastError(error);
    return false;
}

bool OpenQuery(IDBQuery* query, const std::string& sql, const BoundValues& values, std::string& error) {
    return OpenQueryWith(query, sql, [&](IDBParams* target) { BindValues(target, values); }, error);
}

bool ExecCommand(IDBCommand* command, const std::string& sql, const BoundValues& values, std::string& error) {
    return ExecCommandWith(command, sql, [&](IDBParams* target) { BindValues(target, values); }, error);
}

std::string FieldText(IDBRecord* record, int index) {
    ComPtr<IDBValue> value;
    std::string text;
    if (record && record->GetValueByIndex(index, value) && value) value->AsText(text);
    return text;
}

std::int32_t FieldInteger(IDBRecord* record, int index) {
    ComPtr<IDBValue> value;
    // A result of 0 may be a stored 0 or a missing value; this function does not tell them apart.
    return record && record->GetValueByIndex(index, value) && value ? value->AsInteger() : 0;
}

std::string LikeContainsPattern(const std::string& text) {
    std::string out = "%";
    for (char c : text) {
        // For example, 50%_a becomes %50\%\_a%. An empty text gives %%, which matches any text
        // that is not NULL.
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

}  // namespace qwt
