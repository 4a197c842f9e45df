#pragma once
// The floor's database: the engine itself, with none of the project's database layer between the
// statement and the pages. A fresh encrypted file in the temporary folder holds copies of the
// tables (with their indexes) the measured step writes, made from the project's database, so that
// the floor pays for the same pages, encryption and index updates and nothing more.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "kernel/info/sqlbind.h"
#include "kernel/intf/db.h"

namespace qwt::bench {

class RawFloorDb {
public:
    // Copies the statements that made each table and its indexes in `like`.
    RawFloorDb(IDBMechanism* like, const std::vector<std::string>& tables)
        : path_((std::filesystem::temp_directory_path() / ("qwt_bench_floor_" + std::to_string(::getpid()) + ".db"))
                    .string()) {
        std::filesystem::remove(path_);
        check(sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), "open");
        static constexpr char kKey[] = "bench-floor-key";
        check(sqlite3_key(db_, kKey, static_cast<int>(sizeof kKey - 1)), "key");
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

    void exec(const std::string& sql) { check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), sql.c_str()); }

    // `rows` rows through one prepared statement in one transaction; fill(i, values) gives row i.
    template <class Fill>
    void insert(const std::string& sql, int rows, Fill&& fill) {
        exec("BEGIN IMMEDIATE");
        sqlite3_stmt* stmt = nullptr;
        check(sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr), "prepare");
        BoundValues values;
        for (int i = 0; i < rows; ++i) {
            values.clear();
            fill(i, values);
            for (std::size_t k = 0; k < values.size(); ++k) bind(stmt, static_cast<int>(k) + 1, values[k]);
            const int rc = sqlite3_step(stmt);
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE) {
                sqlite3_finalize(stmt);
                check(rc, "insert");
            }
        }
        sqlite3_finalize(stmt);
        exec("COMMIT");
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

}  // namespace qwt::bench
