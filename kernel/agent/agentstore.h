#pragma once
// Persistence of withholding-agent records in the tables KJYWRXXB (one row per agent, key
// KJYWRBM) and KJYWRXXBMFB (one row per department, key KJYWRID). Works through the records'
// properties by name, so any library holding the interfaces can use it. Every value is bound.
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/db.h"
#include "kernel/intf/gvconfig.h"

namespace qwt {

// Column of each stored property; table says where it lives.
struct AgentColumn {
    const char* property;
    const char* column;
    enum Where { Main, Department, Both } table;
};
// Every stored property in published order.
const std::vector<AgentColumn>& AgentColumns();

// Creates the agent tables when missing, with the version kept under "agents". Raises
// std::runtime_error with the database's reason when that fails.
void EnsureAgentTables(IDBMechanism* db);

// Fills out with one new record per row of "SELECT * FROM KJYWRXXBMFB t1 LEFT JOIN KJYWRXXB t2
// ON t1.KJYWRBM = t2.KJYWRBM"; make gives an empty record. False with errMsg on failure.
bool LoadKjywrInfos(IDBMechanism* db, const std::function<ComPtr<IKjywrInfo>()>& make, IKjywrInfos* out,
                    std::string& errMsg);
// Inserts or updates the agent's row in KJYWRXXB and its department row in KJYWRXXBMFB, both in
// one transaction. A record without an id (KJYWRID 0) gets the next free one. False with errMsg
// (and nothing changed) on failure.
bool SaveKjywrInfo(IDBMechanism* db, IKjywrInfo* info, std::string& errMsg);
// Takes the department `id` of the agent `kjywrbm` away within the caller's transaction. keepRows:
// its row stays marked invalid (and the agent row too once no valid department is left), so its
// id is never handed out again; otherwise the row goes (the agent row with its last department).
// Raises std::runtime_error with the database's reason.
void RemoveKjywrInfo(IDBMechanism* db, std::int32_t id, const std::string& kjywrbm, bool keepRows);

}  // namespace qwt
