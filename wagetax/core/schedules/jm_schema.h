#pragma once
// The exemption schedule's detail table QWT_YKYJ_JMMXB: one row per detail line, the lines of one
// summary identified by (KJYWRID, SDYF, SDXM, NSRID, JMFS). Created when missing, with its version
// kept in SCHEMA_VERSION under "wagetaxjm"; keyed by the agent.
#include <string>

#include "kernel/intf/db.h"

namespace qwt::wagetax {

inline constexpr const char* kJMSchemaName = "wagetaxjm";
inline constexpr int kJMSchemaVersion = 1;
inline constexpr const char* kJMDetailTable = "QWT_YKYJ_JMMXB";

// The column definitions of the detail table, for a table of that layout under any name (the
// amendment backup keeps its twin with "BG" appended).
std::string JMDetailColumns();
std::string JMDetailTableDdl(const std::string& table);

// Creates the missing table in one transaction; raises std::runtime_error with the database's
// text when that fails. Cheap after the first success on a connection.
void EnsureJMSchema(IDBMechanism* db);

}  // namespace qwt::wagetax
