#pragma once
// What the declaration manager's files share: its log tag, its fixed texts, the database and the
// agent it works on, and records made from rows or copied for a change that may fail.
#include <cstdint>
#include <string>

#include "kernel/bo/declare/workflow.h"
#include "kernel/db/declarestore.h"
#include "kernel/com/com.h"
#include "kernel/intf/db.h"
#include "kernel/intf/ykyj.h"
#include "kernel/db/sqlbind.h"

namespace qwt::wagetax {

inline constexpr const char* kDeclareTag = "TYKYJDeclareManager.";
inline constexpr std::int32_t kDeclareCaught = 1000001;
inline constexpr const char* kDeclareDbFailed = "执行数据库操作失败，请联系主管税务机关。";
inline constexpr const char* kDeclareNoMonthRecord = "加载当前所得月份申报记录异常，请联系主管税务机关。";
// The business type of comprehensive-income returns at the tax servers.
inline constexpr const char* kDeclareBusinessType = "A061005019";
// The report category named in the operation log.
inline constexpr const char* kDeclareReportCategory = "综合所得预扣预缴";

// What the shared declaration workflow is told of comprehensive income.
const DeclareFamily& YkyjDeclareFamily();

// The global database with the declaration tables in place; throws when there is none.
ComPtr<IDBMechanism> declareDatabase();
// The current agent's key; throws when there is no agent record.
std::int64_t declareAgent();
// The comprehensive-income declaration table (QWT_YKYJ_SBZB).
const DeclareTable& YkyjDeclareTable();
// A new plain record filled from the row the query stands on (NULL columns left as made).
ComPtr<IQWT_DeclareInfo> declareRecordOfRow(IDBQuery* query);
// A plain record holding the values of info: changes are made on it and copied back only when
// they were stored.
ComPtr<IQWT_DeclareInfo> declareWorkingCopy(IQWT_DeclareInfo* info);
// How many payees have records changed since the month's calculation (the calculation manager's
// list); raises when the list cannot be had: an unread list is no month without them.
std::int32_t UncalculatedPayeeCount();
// "yyyyMM" after a real month, else empty.
std::string declareMonthAfter(const std::string& sdyf);

}  // namespace qwt::wagetax
