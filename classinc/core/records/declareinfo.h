#pragma once
// The classified-income declaration record on the shared one (kernel/bo/declareinfo.h): kind
// "SB0702", no properties of its own; its numeric status code, its tables and the month's totals.
#include <cstdint>

#include "classinc/core/access.h"
#include "kernel/bo/declareinfo.h"
#include "kernel/intf/db.h"
#include "kernel/intf/declareinfo.h"

namespace qwt::classinc {

class TQWT_FLSD_DeclareInfo : public TQWT_DeclareInfo {
    QWT_CLASS_NAME(TQWT_FLSD_DeclareInfo)

public:
    TQWT_FLSD_DeclareInfo() { setBBLB(kFLSDReportKind); }
};

// The status code of a declaration's flags: SBBZ 0 gives 0, 1 gives 3, 3 gives 99; SBBZ 2 gives 4
// before an accepted answer, then by KKFKBZ 0 or 2 -> 5, 1 -> 7, 3 -> 8, 4 -> 9; anything else -1.
std::int32_t FLSDDeclareStatusCode(std::int32_t sbbz, std::int32_t sbfkbz, std::int32_t kkfkbz);

// The tables of the declaration: QWT_FLSD_SBZB (one row per agent, income month and declaration
// count) and the month's detail rows QWT_FLSD_MXB that its totals are taken from. Created when
// missing, versioned under "classinccore"; raises std::runtime_error when that fails.
inline constexpr const char* kFLSDDeclareTable = "QWT_FLSD_SBZB";
inline constexpr const char* kFLSDDetailTable = "QWT_FLSD_MXB";
void EnsureClassincSchema(IDBMechanism* db);

// A count column of a query's current row; NULL, as a count over no rows, is 0.
std::int32_t CountColumn(IDBRecord* row, const char* name);

// The month's totals of the detail rows saved into the record through the manager, after a save
// of the items and when the desk finds the record stale: true when saved (the record then holds
// them) or when the totals query gave no single row; false with the reason in `error` when the
// record is none, the query cannot run or the save fails.
bool Summarize(IQWT_DeclareManager* manager, IQWT_DeclareInfo* info, IErrorInfo* error);

}  // namespace qwt::classinc
