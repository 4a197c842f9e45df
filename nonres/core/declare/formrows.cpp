/*
 * Reads stored return rows for the exports and settles the cases in which a row cannot be used.
 * The column readers fold NULL and missing columns into plain values, OpenFormRows supplies the
 * open query, and FormPayees turns a row's id into a payee. A refusal has two halves: the
 * technical detail goes to the log, and a message with code 1 goes into the caller's error object.
 * The caller then has to stop on the empty query or the false result.
 */
#include "nonres/core/declare/formrows.h"

#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/getters.h"
#include "kernel/db/storedvalues.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/declare/declare_schema.h"

namespace qwt::nonres {

// A zero from here may be a stored 0 or a NULL; where the difference matters, ask FormRowNull
// first.
Currency FormRowAmount(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    if (!row->GetValueByName(column, value) || !value || value->IsNull()) return Currency();
    return StoredAmount(value.get());
}

std::string FormRowText(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    std::string text;
    if (row->GetValueByName(column, value) && value && !value->IsNull()) value->AsText(text);
    return text;
}

bool FormRowNull(IDBRecord* row, const char* column) {
    ComPtr<IDBValue> value;
    return !row->GetValueByName(column, value) || !value || value->IsNull();
}

std::string FormPayeeText(INsrItem* payee, void (INsrItem::*getter)(std::string&)) {
    std::string text;
    if (payee) (payee->*getter)(text);
    return text;
}

// Two ways to fail: a query object that cannot be made throws, while SQL that cannot be run gives
// an empty result with error set. Closing the returned query is left to the caller.
ComPtr<IDBQuery> OpenFormRows(const char* sql, const BoundValues& values, const std::string& tag, IErrorInfo* error) {
    ComPtr<IDBMechanism> db = FJMDeclareDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw ServiceError("创建数据库查询对象失败！");
    std::string reason;
    if (OpenQuery(query.get(), sql, values, reason)) return query;
    LogError(Format("%s 执行SQL【%s】异常，原因：%s。", tag, sql, reason));
    error->SetError(1, DbFailureMessage("执行数据库操作失败，请联系主管税务机关。", reason));
    return {};
}

FormPayees::FormPayees() : loaded_(ReportPayees()) {
    ComPtr<IZZLXCodeDict> documents = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
    if (!documents) throw ServiceError("创建代码字典接口失败！");
    documents->GetSSGSGDZKey(placeholders_[0]);
    documents->GetNCXYSKey(placeholders_[1]);
    documents->GetHZSBKey(placeholders_[2]);
}

bool FormPayees::Find(const std::string& nsrid, bool otherIncome, const std::string& tag, IErrorInfo* error,
                      ComPtr<INsrItem>& out) {
    out = nullptr;
    // A placeholder id returns true with out still empty, so callers must test the result and not
    // the payee. Empty placeholders are skipped; otherwise a row with an empty id would match one
    // and pass as known. Labour rows get no such exemption and must be in the register.
    if (otherIncome)
        for (const auto& id : placeholders_)
            if (!id.empty() && sameText(id, nsrid)) return true;
    out = PayeeIn(loaded_.get(), nsrid);
    if (out) return true;
    LogError(Format("%s 纳税人ID【%s】无对应的人员信息。", tag, nsrid));
    error->SetError(1, otherIncome ? "组织申报文件失败，明细数据中查询不到对应的人员信息。"
                                   : "导出申报表失败，明细数据中查询不到对应的人员信息。");
    return false;
}

void RefuseFormRate(INsrItem* payee, const std::string& rate, IErrorInfo* error) {
    // The payee may be null, as for a placeholder row; the log line then carries empty texts
    // beside the rate.
    LogError(Format("姓名：%s，证件类型：%s，证件号码：%s人员存在税率为：%s的异常数据。",
                    FormPayeeText(payee, &INsrItem::GetXM), FormPayeeText(payee, &INsrItem::GetZZLX),
                    FormPayeeText(payee, &INsrItem::GetZZHM), rate));
    error->SetError(1, "系统检测到您本次申报数据中存在税率非法的异常数据。");
}

}  // namespace qwt::nonres
