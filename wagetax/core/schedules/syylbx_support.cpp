/*
 * Gives the schedule's code its database, its payees and its month conversions. The first two
 * raise when they cannot deliver, while a payee lookup that finds nothing returns null and the
 * month helpers return text.
 */
#include "wagetax/core/schedules/syylbx_support.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/syylbx_schema.h"

namespace qwt::wagetax {

ComPtr<IDBMechanism> SyylbxDatabase() {
    ComPtr<IDBMechanism> db = WagetaxDatabase();
    // Runs on each call, so callers can query the table without preparing it.
    EnsureSyylbxSchema(db.get());
    return db;
}

ComPtr<INsrItems> SyylbxPayees() {
    ComPtr<ITaxNsrManager> register_ = GetTaxNsrManager();
    if (!register_) throw std::runtime_error("无法取得纳税人管理接口。");
    if (!register_->IsInitialized()) register_->Init("", 0);
    ComPtr<INsrItems> payees;
    register_->GetNsrItems(payees);
    if (!payees) throw std::runtime_error("无法取得纳税人列表。");
    return payees;
}

ComPtr<INsrItem> AgentPayee(INsrItems* payees, const std::string& nsrid, std::int32_t agent) {
    if (!payees) return nullptr;
    const int at = payees->IndexOfNSRID(nsrid);
    if (at < 0) return nullptr;
    ComPtr<INsrItem> payee;
    payees->GetItem(at, payee);
    // Another agent's payee may carry the same id; its rows are not this agent's business.
    if (!payee || payee->GetKJYWRID() != agent) return nullptr;
    return payee;
}

std::string DashedMonth(const std::string& month) {
    // "202405" becomes "2024-05", while "2024-05" and "20245" come back unchanged.
    if (month.find('-') != std::string::npos || month.size() < 6) return month;
    return month.substr(0, 4) + "-" + month.substr(4, 2);
}

std::string StoredMonth(const std::string& month) { return replaceAll(month, "-", ""); }

std::string YearBefore(const std::string& month) {
    long long value = 0;
    if (month.size() != 6 || !tryParseInt(month, value)) return {};
    // For "202403", 202403 / 100 - 1 is 2023 and the month digits are appended: "202303". Years
    // below 1000 lose their leading zeros here, hence the padding.
    std::string year = intToStr(value / 100 - 1);
    while (year.size() < 4) year.insert(0, "0");
    return year + month.substr(4, 2);
}

}  // namespace qwt::wagetax
