/*
 * Hands the exemption manager's operations what they need before touching stored lines, and reads
 * those lines. The database is given out only after its detail table is ensured, the staff
 * register only once initialised; failure of either raises. Every column read goes through one
 * helper before its conversion to text, amount or integer.
 */
#include "wagetax/core/schedules/jm_support.h"

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/storedvalues.h"
#include "wagetax/core/records/mgrsupport.h"
#include "kernel/bo/relief/jm_records.h"
#include "wagetax/core/schedules/jm_schema.h"
#include "wagetax/core/schedules/sched_io.h"

namespace qwt::wagetax {

std::string JMOperation(const char* operation) { return std::string(kJMManagerClass) + "." + operation; }

void JMLogFailure(const char* operation, const std::string& message, const std::string& reason) {
    SchedLogFailure(std::string(kJMManagerClass) + ".", operation, message + "原因：", reason);
}

ComPtr<IDBMechanism> JMDatabase() {
    ComPtr<IDBMechanism> db = WagetaxDatabase();
    EnsureJMSchema(db.get());
    return db;
}

ComPtr<ITaxNsrManager> JMStaffRegister() {
    ComPtr<ITaxNsrManager> register_ = GetTaxNsrManager();
    // An initialised register is reused as it stands; Init runs only for one that is not, and any
    // nonzero result counts as failure.
    if (!register_->IsInitialized() && register_->Init("", 0) != 0)
        throw std::runtime_error("人员信息加载失败。");
    return register_;
}

std::string JMItemisedMode() {
    std::string code;
    GetCodeDict(&ICodeDictService::GetSBFSCodeDict)->GetDetailDeclareCode(code);
    return code;
}

std::string JMSummaryMode() {
    std::string code;
    GetCodeDict(&ICodeDictService::GetSBFSCodeDict)->GetSummaryDeclareCode(code);
    return code;
}


namespace {
// A column the query did not select raises with its name instead of passing for 0 or empty text.
ComPtr<IDBValue> jmRowValue(IDBRecord* row, const char* field) {
    ComPtr<IDBValue> value;
    if (!row->GetValueByName(field, value) || !value)
        throw std::runtime_error(std::string("减免事项明细缺少字段") + field);
    return value;
}
}  // namespace

std::string JMRowText(IDBRecord* row, const char* field) { return StoredText(jmRowValue(row, field).get()); }
Currency JMRowAmount(IDBRecord* row, const char* field) { return StoredAmount(jmRowValue(row, field).get()); }
std::int32_t JMRowInteger(IDBRecord* row, const char* field) { return StoredInteger(jmRowValue(row, field).get()); }

// True promises a row, not a payee, so callers must test payee. The query is not advanced here,
// and without a row nsrid is left unchanged.
bool JMRowWithPayee(IDBQuery* query, ITaxNsrManager* register_, ComPtr<IDBRecord>& row, std::string& nsrid,
                    ComPtr<INsrItem>& payee) {
    query->GetRecord(row);
    if (!row) return false;
    nsrid = JMRowText(row.get(), "NSRID");
    register_->GetNsrItemByNsrid(nsrid, payee);
    return true;
}




}  // namespace qwt::wagetax
