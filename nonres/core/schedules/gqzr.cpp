#include "nonres/core/schedules/gqzr.h"

#include "nonres/core/schema.h"
#include "nonres/core/schedules/sched_schema.h"

namespace qwt::nonres {

GQZRTables TFJM_GQZRFB_Manager::Tables() const { return {kGQZRTable, kGQZRDetailTable}; }

// The property-transfer manager's detail table, which holds the equity-transfer records.
std::string TFJM_GQZRFB_Manager::SourceTable() { return kNonLabourTable; }

std::string TFJM_GQZRFB_Manager::ScheduleMonth() { return FJMDeclareMonth(); }

void TFJM_GQZRFB_Manager::EnsureTables(IDBMechanism* db) {
    EnsureNonresSchema(db);
    EnsureSchedSchema(db);
}

}  // namespace qwt::nonres
