// The declaration tables' part of the start-up repairs: a repair names a return by its
// declaration serial and sequence number and has its deduction feedback reset here, by the
// tables' owner.
#include <stdexcept>

#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_support.h"

namespace qwt::wagetax {

namespace {

// WYSBH links a return to its rows in JKZB, so this lookup has to come before kRepairResetPayment
// can be bound.
constexpr const char* kRepairFindReturn = "SELECT WYSBH FROM QWT_YKYJ_SBZB WHERE KJYWRID=? AND SBLSH=? AND SBXH=?";
constexpr const char* kRepairResetReturn =
    "UPDATE QWT_YKYJ_SBZB SET KKFKBZ=0, KKFKXX='' WHERE KJYWRID=? AND SBLSH=? AND SBXH=?";
constexpr const char* kRepairResetPayment = "UPDATE JKZB SET KKFHDM='' WHERE KJYWRID=? AND WYSBH=?";

}  // namespace

// Looks the return up, then clears its feedback columns and the payment's KKFHDM together. Gives 1
// after the commit and 0 when no return has this key, which is not an error; an exception is
// turned into the value of caught, with its text passed on.
std::int32_t TYKYJDeclareManager::ResetDeductionFeedback(std::int32_t kjywrid, const std::string& sblsh,
                                                         const std::string& sbxh) {
    TraceScope trace(std::string(kDeclareTag) + "ResetDeductionFeedback");
    error_->Reset();
    try {
        auto db = declareDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        // One key list serves the lookup and the first update, because both statements take
        // KJYWRID, SBLSH and SBXH in that order.
        const BoundValues key{std::int64_t{kjywrid}, sblsh, sbxh};
        std::string reason;
        if (!OpenQuery(query.get(), kRepairFindReturn, key, reason))
            throw std::runtime_error("查询申报表异常，原因：" + reason);
        if (query->Eof()) {
            query->Close();
            return 0;
        }
        std::string wysbh;
        ComPtr<IDBRecord> rec;
        query->GetRecord(rec);
        ComPtr<IDBValue> value;
        if (rec && rec->GetValueByName("WYSBH", value) && value && !value->IsNull()) value->AsText(wysbh);
        // The query is closed before the transaction begins, so no cursor stays open across the
        // updates.
        query->Close();
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        TransactionGuard transaction(db.get());
        // The second update runs only when the first succeeded, and a failure of either throws
        // before commit is reached.
        if (!ExecCommand(command.get(), kRepairResetReturn, key, reason) ||
            !ExecCommand(command.get(), kRepairResetPayment, {std::int64_t{kjywrid}, wysbh}, reason))
            throw std::runtime_error("修复缴款状态异常，原因：" + reason);
        if (!transaction.commit()) throw std::runtime_error("修复缴款状态异常：提交失败。");
        return 1;
    } catch (const std::exception& e) {
        return caught("ResetDeductionFeedback", e.what());
    }
}

}  // namespace qwt::wagetax
