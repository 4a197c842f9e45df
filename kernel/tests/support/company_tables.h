#pragma once
// What the tests of the table owners check of the company-table registry.
#include <string>
#include <vector>

#include "kernel/db/dbschema.h"
#include "kernel/intf/db.h"

namespace qwt::test {

// The tables of the database with a KJYWRID column that no owner has registered.
inline std::vector<std::string> UnregisteredCompanyTables(IDBMechanism* db) {
    std::vector<std::string> tables;
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    if (q && q->OpenSQL("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                        "ORDER BY name")) {
        for (; !q->Eof(); q->Next()) {
            tables.emplace_back();
            q->GetFirstText(tables.back());
        }
        q->Close();
    }
    const auto registered = CompanyTables(db);
    std::vector<std::string> out;
    for (const auto& t : tables) {
        if (!db->FieldExists(t, "KJYWRID")) continue;
        bool listed = false;
        for (const auto& r : registered) listed = listed || r == t;
        if (!listed) out.push_back(t);
    }
    return out;
}

}  // namespace qwt::test
