#pragma once
// What the start-up repairs share: the services they work with (gathered once per repair from the
// getters, or given by whoever runs them on a database of its own), their done flags in USERPZB
// and the progress view they show. The repairs decide whether and in which order work is done;
// the tables' owners do it.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"

namespace qwt::shell::repairs {

// What the staff register's move from the old tables (and its date repair) came to.
enum class TransferOutcome : std::int32_t {
    Empty = 0,        // the old main table holds no payee
    Done = 1,         // rows were written
    NothingDone = 2,  // every payee was passed over
    Unreadable = 3,   // the old tables cannot be read
};

// A valid withholding agent as the file-driven repair matches it.
struct AgentKey {
    std::int32_t kjywrid = 0;
    std::string djxh;
};

struct RepairContext {
    ComPtr<IDBMechanism> db;
    ComPtr<IUserDBConfig> config;  // the done flags
    ComPtr<IUIService> ui;         // none: no boxes and no progress view
    std::string miscPath;          // the sub-application's "Misc" folder, with its trailing "/"
    std::int32_t currentAgent = 0;  // KJYWRID of the agent logged in; 0 when there is none
    // Asked only by the repairs that need them (the dictionaries may be slow to load).
    std::function<std::string()> cardCode;      // the resident identity card's document type
    std::function<std::string()> furtherCodes;  // the further supported document types, ","-joined
    std::function<std::string()> spouseCode;    // the relationship code of a spouse
    // The installation's valid agents; nothing when the company manager has no list to give.
    std::function<std::optional<std::vector<AgentKey>>()> validCompanies;
    // What the repairs change through the tables' owners; each raises with the reason, and runs
    // inside the repair's transaction, so the done flag joins its work.
    // The staff register's: the old bank codes converted; the move from the old tables and the
    // date repair from them, answering a TransferOutcome.
    std::function<void()> convertBankCodes;
    std::function<std::int32_t(const std::string& cardCode, const std::string& furtherCodes, IProgressView* progress)>
        transferRegister;
    std::function<std::int32_t(IProgressView* progress)> repairRegisterDates;
    // The special-deduction service's: the 2019 spouses into the family members, the children's
    // relationship from their card numbers.
    std::function<void(const std::string& spouseCode)> copySpouses;
    std::function<void(const std::string& cardCode)> repairChildRelations;
    // The declaration's: the named return's deduction feedback reset; true when there was one.
    std::function<bool(std::int32_t kjywrid, const std::string& sblsh, const std::string& sbxh)>
        resetDeductionFeedback;
    // The message centre's: the notices outside their validity period at now marked read.
    std::function<void(const std::string& now)> markNoticesRead;
    // The item managers': oldText replaced by newText in the remarks of the monthly table
    // ("QWT_YKYJ_GZXJB" or "QWT_YKYJ_FGZXJB") of the current agent's undeclared months.
    std::function<void(const std::string& table, const std::string& oldText, const std::string& newText,
                       IProgressView* progress)>
        rewriteRemark;
};

// The services of the running program; raises when the database or the settings cannot be had.
RepairContext CurrentContext();

// The frame every repair follows: traces under Name, a raised error logged as "[Name]" followed
// by its message (the repair then counts as failed). Work answers whether the repair is done.
bool RunRepair(const std::string& name, const RepairContext& ctx, const std::function<bool(const RepairContext&)>& work);
// Runs a repair on the services of the running program; when they cannot be had, the failure is
// logged under Name and the repair counts as failed.
bool RunWithCurrentContext(const std::string& name, bool (*run)(const RepairContext&));

// The done flag of a repair: a row of USERPZB under KJYWRID -1, done only when its value is "1".
struct RepairFlag {
    const char* name;         // PZMC
    const char* kind;         // PZLX
    const char* description;  // PZMS
    const char* fallback;     // the value read when there is no row
};
bool FlagDone(const RepairContext& ctx, const RepairFlag& flag);
void SetFlagDone(const RepairContext& ctx, const RepairFlag& flag);

// The UI service's progress view while a repair runs: shown on construction, closed on every way
// out. Without a UI service every operation does nothing.
class RepairProgress {
public:
    RepairProgress(const RepairContext& ctx, const std::string& text);
    ~RepairProgress();
    RepairProgress(const RepairProgress&) = delete;
    RepairProgress& operator=(const RepairProgress&) = delete;

    // The view the owners move; none without a UI service.
    IProgressView* view() const { return view_.get(); }

private:
    ComPtr<IProgressView> view_;
};

// True when a table the repair mends is missing: a database that never had it holds none of the
// old data, so the repair is done (its flag set, an information line written) rather than failed;
// a table made later is made in the present form.
bool NothingToRepair(const RepairContext& ctx, const RepairFlag& flag, std::initializer_list<const char*> tables);

}  // namespace qwt::shell::repairs
