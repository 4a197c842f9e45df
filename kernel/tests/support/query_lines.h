#pragma once
// The rows of a query as one text each, for tests that compare what a table holds.
#include <string>
#include <vector>

#include "kernel/intf/db.h"

namespace qwt::test {

// Each row as its columns joined by "|" (NULL as "NULL"); "<error>" alone when the query failed.
inline std::vector<std::string> QueryLines(IDBMechanism* db, const std::string& sql) {
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    if (!q || !q->OpenSQL(sql)) return {"<error>"};
    std::vector<std::string> out;
    for (; !q->Eof(); q->Next()) {
        ComPtr<IDBRecord> rec;
        q->GetRecord(rec);
        std::string line;
        for (int i = 0; rec && i < rec->GetFieldCount(); ++i) {
            ComPtr<IDBValue> v;
            std::string text = "NULL";
            if (rec->GetValueByIndex(i, v) && v && !v->IsNull()) v->AsText(text);
            line += (i ? "|" : "") + text;
        }
        out.push_back(line);
    }
    q->Close();
    return out;
}

// The database's plan for the statement, its steps one a line: which index a select walks.
inline std::string QueryPlan(IDBMechanism* db, const std::string& sql) {
    std::string plan;
    for (const auto& line : QueryLines(db, "EXPLAIN QUERY PLAN " + sql)) plan += line + "\n";
    return plan;
}

}  // namespace qwt::test
