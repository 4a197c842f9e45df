/*
 * Supplies this family's answers to four hooks of the shared equity-transfer manager: its own
 * tables, the source table, the month and the schema setup.
 */
#include "classinc/core/schedules/gqzr.h"

#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "classinc/core/schedules/sched_schema.h"
#include "kernel/intf/classincmgr.h"

namespace qwt::classinc {

GQZRTables TFLSD_GQZRFB_Manager::Tables() const { return {kGQZRTable, kGQZRDetailTable}; }

// The property-transfer manager's table, which holds the equity-transfer records.
std::string TFLSD_GQZRFB_Manager::SourceTable() {
    std::string table;
    if (auto manager = GetFLSDManager(FLSDManager::CCZRSD).as<IQWT_FLSD_TaxItemManager>()) manager->GetTableName(table);
    // Without that manager, or when it leaves the name empty, the default detail table serves.
    return table.empty() ? kFLSDDetailTable : table;
}

std::string TFLSD_GQZRFB_Manager::ScheduleMonth() { return FLSDDeclareMonth(); }

void TFLSD_GQZRFB_Manager::EnsureTables(IDBMechanism* db) { EnsureSchedSchema(db); }

}  // namespace qwt::classinc
