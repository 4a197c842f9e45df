/*
 * Gives the manager's operations their log names, a database whose tables have been ensured, and
 * the loaded payees. Lookups that must succeed raise, while a payee that is not found is simply
 * null.
 */
#include "nonres/core/schedules/jmxx_support.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "nonres/core/schema.h"
#include "nonres/core/schedules/sched_schema.h"

namespace qwt::nonres {

std::string JMXXOperation(const char* operation) { return std::string(kJMXXManagerClass) + "." + operation; }

void JMXXLogFailure(const char* operation, const std::string& message, const std::string& reason) {
    LogError("[" + JMXXOperation(operation) + "]" + message + "原因：" + reason);
}

ComPtr<IDBMechanism> JMXXDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    // Both schemas are ensured on each call, so callers can query at once.
    EnsureNonresSchema(db.get());
    EnsureSchedSchema(db.get());
    return db;
}

ComPtr<INsrItems> JMXXPayees() {
    ComPtr<ITaxNsrManager> staff = GetTaxNsrManager();
    if (!staff) throw std::runtime_error("创建纳税人管理接口失败！");
    // The register is loaded only when it has not been yet; any result other than 0 counts as
    // failure.
    if (!staff->IsInitialized() && staff->Init("", 0) != 0) throw std::runtime_error("人员信息加载失败。");
    ComPtr<INsrItems> payees;
    staff->GetNsrItems(payees);
    if (!payees) throw std::runtime_error("请先调用TTaxNsrManager.Init函数");
    return payees;
}

ComPtr<INsrItem> JMXXPayee(INsrItems* payees, const std::string& nsrid) {
    ComPtr<INsrItem> payee;
    if (!payees || nsrid.empty()) return payee;
    // A negative index means the id is not in the list.
    const int at = payees->IndexOfNSRID(nsrid);
    if (at >= 0) payees->GetItem(at, payee);
    return payee;
}

}  // namespace qwt::nonres
