/*
 * Supplies what the declaration steps need before they can work: a database whose tables are in
 * place, the agent's key, records detached from a query or from the caller, and the month that
 * follows. A missing service or a null record is raised as an exception, while an unusable month
 * text gives an empty string. Nothing is cached here except the family description.
 */
#include "wagetax/core/declare/declare_support.h"

#include <stdexcept>
#include <string>

#include "kernel/db/declarestore.h"
#include "kernel/getters.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/records/declare_info.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {


const DeclareFamily& YkyjDeclareFamily() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const DeclareFamily family{"TYKYJDeclareManager", "TYKYJAmendDeclare", kDeclareBusinessType,
                                      TYKYJDeclareInfo::Kind, kDeclareReportCategory, false, nullptr, false};
    return family;
}

ComPtr<IDBMechanism> declareDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    // Runs on every call before the handle is given out, so no caller queries a table that is not
    // there yet.
    EnsureDeclareSchema(db.get());
    return db;
}

std::int64_t declareAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent->GetKJYWRID();
}

ComPtr<IQWT_DeclareInfo> declareRecordOfRow(IDBQuery* query) {
    auto record = makeCom<TYKYJDeclareInfo>();
    FillDeclareRecord(query, record.get());
    return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(record.get()));
}

std::int32_t UncalculatedPayeeCount() {
    ComPtr<IYKYJTaxCalcManager> calc;
    GetTaxCalcManager(calc);
    if (!calc) throw ServiceError("创建税款计算接口失败！");
    ComPtr<INsrItems> uncalculated;
    calc->UnCalcClerkList(uncalculated);
    // A list with no entries is a valid answer of 0; only a missing list goes on to the error text
    // below.
    if (uncalculated) return uncalculated->GetCount();
    ComPtr<IErrorInfo> error;
    calc->GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    throw std::runtime_error(text.empty() ? std::string("查询待计税人员失败。") : text);
}

// "yyyyMM" of a real month, else empty.
std::string declareMonthAfter(const std::string& sdyf) {
    // The digit check comes first because stoi throws on other text. "201913" passes it but is no
    // real date and gives empty; "201912" gives "202001".
    if (sdyf.size() != 6 || sdyf.find_first_not_of("0123456789") != std::string::npos) return {};
    const int year = std::stoi(sdyf.substr(0, 4));
    const int month = std::stoi(sdyf.substr(4, 2));
    TDateTime first;
    if (!tryEncodeDate(year, month, 1, first)) return {};
    return formatDateTime("yyyymm", incMonth(first, 1));
}

ComPtr<IQWT_DeclareInfo> declareWorkingCopy(IQWT_DeclareInfo* info) {
    if (!info) throw std::invalid_argument("参数异常：申报记录为空。");
    auto copy = makeCom<TYKYJDeclareInfo>();
    copy->CopyFrom(info);
    return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(copy.get()));
}

}  // namespace qwt::wagetax
