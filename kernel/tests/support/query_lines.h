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

}  // namespace qwt::test
