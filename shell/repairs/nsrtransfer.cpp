// The staff register's move from the tables of older releases into the current ones, and the
// date repair of registers that an earlier release moved: when they run and what they record; the
// register's owner does the work.
#include <stdexcept>

#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "shell/repairs/repairframe.h"
#include "shell/repairs/repairs.h"
#include "shell/repairs/repairsteps.h"

namespace qwt::shell::repairs {

namespace nsrtransfer_detail {

constexpr RepairFlag kTransferFlag{"NsrDataTransfer", "Transferred", "人员重构数据迁移", "0"};
constexpr RepairFlag kDatesFlag{"RepairRQGSForNSR", "Repaired", "人员日期修复", "0"};

TransferOutcome Outcome(std::int32_t value) { return static_cast<TransferOutcome>(value); }

}  // namespace nsrtransfer_detail

using namespace nsrtransfer_detail;

bool RunDoNsrDataTransfer(const RepairContext& ctx) {
    bool datesStep = false;
    const bool done = RunRepair("DoNsrDataTransfer", ctx, [&datesStep](const RepairContext& c) {
        if (FlagDone(c, kTransferFlag)) {
            datesStep = true;
            return true;
        }
        // An installation that never had the old register has nothing to move; the transfer is
        // tried again at every start (the old tables are only ever read).
        if (!c.db->TableExists("NSRJCXXZB")) return false;
        RepairProgress progress(c, "正在进行人员信息迁移");
        const std::string card = c.cardCode();
        const std::string further = c.furtherCodes();
        // The flags go into the transfer's own transaction: they are kept exactly when it is.
        TransactionGuard transaction(c.db.get());
        TransferOutcome outcome;
        try {
            outcome = Outcome(c.transferRegister(card, further, progress.view()));
        } catch (const std::exception& e) {
            // A repair at start, not an action of the user's: it is tried again at the next start and
            // the log keeps why.
            LogError(std::string("[DoNsrDataTransfer] ") + e.what());
            return false;
        }
        switch (outcome) {
            case TransferOutcome::Empty:
                LogInfo("纳税人基础信息表中没有数据，迁移结束");
                break;
            case TransferOutcome::Done:
                break;
            default:
                // Nothing moved (no old tables, or every payee passed over): tried again next start.
                return false;
        }
        SetFlagDone(c, kTransferFlag);
        SetFlagDone(c, kDatesFlag);
        return transaction.commit();
    });
    return datesStep ? RunRepairRQGSForNSR(ctx) : done;
}

bool RunRepairRQGSForNSR(const RepairContext& ctx) {
    return RunRepair("DoNsrDataTransfer", ctx, [](const RepairContext& c) {
        if (FlagDone(c, kDatesFlag)) return true;
        RepairProgress progress(c, "正在进行人员日期格式修复");
        // The register's owner writes the dates; the flag joins its work in one transaction.
        TransactionGuard transaction(c.db.get());
        const TransferOutcome outcome = Outcome(c.repairRegisterDates(progress.view()));
        if (outcome == TransferOutcome::Empty) LogInfo("纳税人基础信息表中没有数据，无需修复");
        else if (outcome != TransferOutcome::Done) return false;
        SetFlagDone(c, kDatesFlag);
        return transaction.commit();
    });
}

bool DoNsrDataTransfer() {
    return RunWithCurrentContext("DoNsrDataTransfer", RunDoNsrDataTransfer);
}

}  // namespace qwt::shell::repairs
