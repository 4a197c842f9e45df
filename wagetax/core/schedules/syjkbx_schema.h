#pragma once
// The commercial health insurance schedule's table QWT_YKYJ_SYJKBXMXB: one row per policy of a
// payee in an income month. Its column list is kept here once so that a backup twin can be made
// with the same columns. Version kept in SCHEMA_VERSION under "wagetaxsyjkbx".
#include <string>
#include <vector>

#include "kernel/intf/db.h"

namespace qwt::wagetax {

inline constexpr const char* kSyjkbxSchemaName = "wagetaxsyjkbx";
inline constexpr int kSyjkbxSchemaVersion = 1;
inline constexpr const char* kSyjkbxTable = "QWT_YKYJ_SYJKBXMXB";

struct SyjkbxColumn {
    const char* name;
    const char* type;  // SQL type with its default
};
// The table's columns in their stored order.
const std::vector<SyjkbxColumn>& SyjkbxColumns();
// CREATE TABLE IF NOT EXISTS of a table with these columns (the table itself or a twin).
std::string SyjkbxTableDdl(const std::string& table);

// Creates the table and its index when missing; raises std::runtime_error when that fails.
void EnsureSyjkbxSchema(IDBMechanism* db);

}  // namespace qwt::wagetax
