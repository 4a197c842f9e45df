#pragma once
// The floor's database: the engine itself, with none of the project's database layer between the
// statement and the pages. A fresh encrypted file in the temporary folder holds copies of the
// tables (with their indexes) the measured step writes, made from the project's database, so that
// the floor pays for the same pages, encryption and index updates and nothing more; snapshotRows
// reads the rows a measured step wrote, for the floor to write again.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/db.h"

namespace qwt::bench {

class RawFloorDb {
public:
    // Copies the statements that made each table and its indexes in `like`.
    RawFloorDb(IDBMechanism* like, const std::vector<std::string>& tables)
        : path_((std::filesystem::temp_directory_path() / ("qwt_bench_floor_" + std::to_string(::getpid()) + ".db"))
                    .string()) {
        std::filesystem::remove(path_);
        // On the component's own file layer (its gathered writes, registered in the engine when the
        // component opened `like`) and at its sync level, so that the floor writes the file as the
        // measured step does; the engine's default layer only where the component's is not there.
        check(sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, fileLayer()), "open");
        static constexpr char kKey[] = "bench-floor-key";
        check(sqlite3_key(db_, kKey, static_cast<int>(sizeof kKey - 1)), "key");
        exec("PRAGMA synchronous = EXTRA");
        ComPtr<IDBQuery> q;
        like->NewQuery(0, q);
        for (const auto& table : tables) {
            std::string error;
            // The table first, then its indexes, in the order they were made.
            if (!OpenQuery(q.get(),
                           "SELECT sql FROM sqlite_master WHERE tbl_name = ? AND sql IS NOT NULL "
                           "ORDER BY type = 'index', rowid",
                           {table}, error))
                throw std::runtime_error("floor: " + error);
            ComPtr<IDBRecord> row;
            q->GetRecord(row);
            std::vector<std::string> ddl;
            for (; !q->Eof(); q->Next()) {
                ComPtr<IDBValue> v;
                std::string sql;
                if (row->GetValueByIndex(0, v) && v) v->AsText(sql);
                ddl.push_back(sql);
            }
            q->Close();
            if (ddl.empty()) throw std::runtime_error("floor: no table " + table);
            for (const auto& sql : ddl) exec(sql);
        }
    }
    ~RawFloorDb() {
        sqlite3_close(db_);
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    RawFloorDb(const RawFloorDb&) = delete;
    RawFloorDb& operator=(const RawFloorDb&) = delete;

    // The file layer the floor's file is opened on: the component's, or nullptr (the engine's default).
    static const char* fileLayer() {
        static constexpr char kComponentLayer[] = "qwt-gathered-writes";
        return sqlite3_vfs_find(kComponentLayer) ? kComponentLayer : nullptr;
    }
    static const char* fileLayerName() {
        const char* layer = fileLayer();
        return layer ? layer : "the engine's default";
    }

    void exec(const std::string& sql) { check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str()); }

    // `rows` rows through one prepared statement in one transaction; fill(i, values) gives row i.
    template <class Fill>
    void insert(const std::string& sql, int rows, Fill&& fill) {
        insertInterleaved({sql}, static_cast<std::size_t>(rows),
                          [&](std::size_t, std::size_t r, BoundValues& values) {
                              fill(static_cast<int>(r), values);
                              return true;
                          });
    }

    // One prepared statement per entry of `sqls`, run row by row in turn (row r of each, then row
    // r + 1 of each), in one transaction; fill(k, r, values) gives statement k's row r, or false
    // when it has none. With `savepointPerRow` each row's inserts go into a savepoint of their own.
    template <class Fill>
    void insertInterleaved(const std::vector<std::string>& sqls, std::size_t rows, Fill&& fill,
                           bool savepointPerRow = false) {
        exec("BEGIN IMMEDIATE");
        std::vector<sqlite3_stmt*> stmts(sqls.size(), nullptr);
        auto finalize = [&] {
            for (auto* stmt : stmts) sqlite3_finalize(stmt);
        };
        try {
            for (std::size_t k = 0; k < sqls.size(); ++k)
                check(sqlite3_prepare_v2(db_, sqls[k].c_str(), -1, &stmts[k], nullptr), "prepare");
            BoundValues values;
            for (std::size_t r = 0; r < rows; ++r) {
                if (savepointPerRow) exec("SAVEPOINT row");
                for (std::size_t k = 0; k < stmts.size(); ++k) {
                    values.clear();
                    if (!fill(k, r, values)) continue;
                    for (std::size_t i = 0; i < values.size(); ++i) bind(stmts[k], static_cast<int>(i) + 1, values[i]);
                    const int rc = sqlite3_step(stmts[k]);
                    sqlite3_reset(stmts[k]);
                    check(rc, "insert");
                }
                if (savepointPerRow) exec("RELEASE row");
            }
        } catch (...) {
            finalize();
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        finalize();
        exec("COMMIT");
    }

    // Every cell of every row `sql` gives, each read as text; the number of cells read.
    std::size_t readAll(const std::string& sql, const BoundValues& values = {}) {
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), "prepare");
        for (std::size_t i = 0; i < values.size(); ++i) bind(stmt, static_cast<int>(i) + 1, values[i]);
        const int columns = sqlite3_column_count(stmt);
        std::size_t cells = 0;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) (void)sqlite3_column_text(stmt, c);
            cells += static_cast<std::size_t>(columns);
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string("floor read: ") + sqlite3_errmsg(db_));
        return cells;
    }

    // The first column of the first row of `sql` as a number (a count).
    std::int64_t count(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), "prepare");
        const std::int64_t n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_finalize(stmt);
        return n;
    }

private:
    static void bind(sqlite3_stmt* stmt, int at, const BoundValue& value) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>)
                    sqlite3_bind_null(stmt, at);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    sqlite3_bind_int64(stmt, at, v);
                else if constexpr (std::is_same_v<T, double>)
                    sqlite3_bind_double(stmt, at, v);
                else
                    sqlite3_bind_text(stmt, at, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
            },
            value);
    }
    void check(int rc, const char* what) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            throw std::runtime_error(std::string("floor ") + what + ": " + sqlite3_errmsg(db_));
    }

    std::string path_;
    sqlite3* db_ = nullptr;
};

// The rows of `table` for the agent as the save left them: every column, each value with the
// storage class it has in the file, so that the floor writes the same bytes.
struct TableRows {
    std::string insertSql;
    std::vector<BoundValues> rows;
};

inline TableRows snapshotRows(IDBMechanism* db, const std::string& table, std::int64_t agent) {
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    std::string error;
    std::vector<std::string> columns;
    // The statement's own columns, read from an empty run of it.
    if (!OpenQuery(q.get(), "SELECT * FROM " + table + " WHERE 0", {}, error))
        throw std::runtime_error("columns of " + table + ": " + error);
    {
        ComPtr<IDBRecord> rec;
        q->GetRecord(rec);
        for (int i = 0; rec && i < rec->GetFieldCount(); ++i) {
            std::string name;
            rec->GetFieldName(i, name);
            columns.push_back(name);
        }
        q->Close();
    }
    if (columns.empty()) throw std::runtime_error("no table " + table);
    std::string select = "SELECT ", names, marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const char* sep = i ? ", " : "";
        select += sep + std::string("typeof(\"") + columns[i] + "\"), \"" + columns[i] + "\"";
        names += sep + std::string("\"") + columns[i] + "\"";
        marks += i ? ",?" : "?";
    }
    select += " FROM " + table + " WHERE KJYWRID = ?";
    TableRows out;
    out.insertSql = "INSERT INTO " + table + " (" + names + ") VALUES(" + marks + ")";
    if (!OpenQuery(q.get(), select, {agent}, error)) throw std::runtime_error("reading " + table + ": " + error);
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    std::string type, text;
    for (; !q->Eof(); q->Next()) {
        BoundValues row;
        row.reserve(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            ComPtr<IDBValue> t, v;
            rec->GetValueByIndex(static_cast<int>(2 * i), t);
            rec->GetValueByIndex(static_cast<int>(2 * i + 1), v);
            t->AsText(type);
            if (type == "integer") row.emplace_back(v->AsInt64());
            else if (type == "real") row.emplace_back(v->AsFloat());
            else if (type == "null") row.emplace_back(nullptr);
            else {
                v->AsText(text);
                row.emplace_back(text);
            }
        }
        out.rows.push_back(std::move(row));
    }
    q->Close();
    return out;
}

}  // namespace qwt::bench
