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
#include "wagetax/core/schedules/jm_records.h"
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

std::string JMCJLSGLItemCode() {
    std::string code;
    GetCodeDict(&ICodeDictService::GetJMXXCodeDict)->GetCJGLJMSXDM(code);
    return code;
}

namespace {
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

bool JMRowWithPayee(IDBQuery* query, ITaxNsrManager* register_, ComPtr<IDBRecord>& row, std::string& nsrid,
                    ComPtr<INsrItem>& payee) {
    query->GetRecord(row);
    if (!row) return false;
    nsrid = JMRowText(row.get(), "NSRID");
    register_->GetNsrItemByNsrid(nsrid, payee);
    return true;
}

std::string JMSummaryKey(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs) {
    // The unit separator cannot occur in ids or codes, so the parts cannot run into each other.
    return nsrid + '\x1f' + sdxm + '\x1f' + std::to_string(jmfs);
}

std::string JMSummaryKey(IQWT_YKYJ_JMSummary* summary) {
    return JMSummaryKey(JMText(summary, &IQWT_YKYJ_JMSummary::GetNSRID), JMText(summary, &IQWT_YKYJ_JMSummary::GetSDXM),
                        summary->GetJMFS());
}

JMSummaryRowKey JMRowKeyOf(IQWT_YKYJ_JMSummary* summary) {
    JMSummaryRowKey key;
    key.kjywrid = summary->GetKJYWRID();
    summary->GetSDYF(key.sdyf);
    summary->GetSDXM(key.sdxm);
    key.jmfs = summary->GetJMFS();
    ComPtr<INsrItem> payee;
    summary->GetNsrItem(payee);
    if (payee) payee->GetNSRID(key.nsrid);
    if (key.nsrid.empty()) summary->GetNSRID(key.nsrid);
    return key;
}

BoundValues JMDeleteValues(const JMSummaryRowKey& key) {
    return {std::int64_t{key.kjywrid}, key.sdyf, key.sdxm, key.nsrid, std::int64_t{key.jmfs}};
}

bool JMHasCJLSGLRecord(INsrItem* payee) {
    return payee && (payee->GetSFCJ() == 1 || payee->GetSFGL() == 1 || payee->GetSFLS() == 1);
}

bool JMHasUnrecordedCJLSGL(IQWT_YKYJ_JMSummary* summary, const std::string& itemCode) {
    ComPtr<INsrItem> payee;
    summary->GetNsrItem(payee);
    if (JMHasCJLSGLRecord(payee.get())) return false;
    ComPtr<IQWT_YKYJ_JMItems> lines;
    summary->GetJMItems(lines);
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_JMItem> line;
        lines->GetItem(i, line);
        if (line && sameText(JMText(line.get(), &IQWT_YKYJ_JMItem::GetJMSX), itemCode)) return true;
    }
    return false;
}

std::string JMPayeeLine(IQWT_YKYJ_JMSummary* summary) {
    ComPtr<INsrItem> payee;
    summary->GetNsrItem(payee);
    std::string xm, zzlx, zzhm, zzlxName;
    if (payee) {
        payee->GetXM(xm);
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
    }
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, zzlxName);
    return Format("%s [%s: %s]", xm, zzlxName, zzhm);
}

}  // namespace qwt::wagetax
