/*
 * Counts the rows a condition selects and then updates them with the same condition and values.
 * The count runs before the transaction, and a failure at either stage goes through one local
 * handler that logs, fills the error and resets the count.
 */
#include "wagetax/core/managers/repairrows.h"

#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

std::int32_t RepairRows(const std::string& table, const std::string& set, const std::string& where,
                        const BoundValues& values, const std::string& logTag, IErrorInfo* error,
                        std::int32_t& changed) {
    changed = 0;
    auto db = WagetaxDatabase();
    std::string reason;
    // Captures reason by reference, so it must be set before the call; it also takes back a count
    // already stored in changed.
    auto fail = [&] {
        LogError("[" + logTag + "]" + reason);
        if (error) error->SetError(1, DbFailureMessage(kRepairDbFailure, reason));
        changed = 0;
        return -1;
    };
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!OpenQuery(query.get(), "SELECT COUNT(1) FROM " + table + where, values, reason)) return fail();
    std::string count;
    query->GetFirstText(count);
    query->Close();
    changed = count.empty() ? 0 : std::stoi(count);
    // Nothing selected means success without opening a transaction.
    if (changed == 0) return 0;
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    TransactionGuard tx(db.get(), false);
    if (!tx.opened()) {
        reason = tx.failure();
        return fail();
    }
    if (!ExecCommand(command.get(), "UPDATE " + table + " SET " + set + where, values, reason)) return fail();
    if (!tx.commit()) {
        reason = tx.failure();
        return fail();
    }
    return 0;
}

}  // namespace qwt::wagetax
