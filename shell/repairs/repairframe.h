#pragma once
// What the start-up repairs share: the services they work with (gathered once per repair from the
// getters, or given by whoever runs them on a database of its own), their done flags in USERPZB,
// the progress view they show, and the reading of a query's current row.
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
#include "kernel/rtl/datetime.h"

namespace qwt::shell::repairs {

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
    // What the repairs write through the tables' owners; each raises with the reason. The staff
    // register's: the old bank codes converted, one payee's three dates rewritten.
    std::function<void()> convertBankCodes;
    std::function<void(std::int32_t kjywrid, const std::string& nsrid, const std::string& csny,
                       const std::string& rzsgrq, const std::string& lzrq)>
        setRegisterDates;
    // The declaration's: the named return's deduction feedback reset; true when there was one.
    std::function<bool(std::int32_t kjywrid, const std::string& sblsh, const std::string& sbxh)>
        resetDeductionFeedback;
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

    void setMax(std::int32_t max);
    void setPosition(std::int32_t position);
    // Adds a fraction of the bar; whole percent steps move it (the rest of the fraction is dropped).
    void advance(double step);
    // Lets the host's window messages run.
    void pump();

private:
    ComPtr<IProgressView> view_;
    double pending_ = 0;
};

// The current row of a query, field by name.
class RowReader {
public:
    explicit RowReader(IDBQuery* query);
    std::string text(const std::string& field) const;
    std::int32_t integer(const std::string& field) const;
    // A date-time column, stored as a number of days or as a date text; 0 when empty or unreadable.
    TDateTime dateTime(const std::string& field) const;

private:
    ComPtr<IDBValue> value(const std::string& field) const;
    ComPtr<IDBRecord> record_;
};

// A query and a command of the repair's database; raise when the database hands out none.
ComPtr<IDBQuery> NewRepairQuery(const RepairContext& ctx);
ComPtr<IDBCommand> NewRepairCommand(const RepairContext& ctx);
// The command's last error as the repairs write it to the log (an information entry).
void LogCommandError(IDBCommand* command);
// The database's reason of the last failure, for a log line that names the operation and not
// the statement.
std::string DbError(IDBQuery* query);
std::string DbError(IDBCommand* command);

// True when a table the repair mends is missing: a database that never had it holds none of the
// old data, so the repair is done (its flag set, an information line written) rather than failed;
// a table made later is made in the present form.
bool NothingToRepair(const RepairContext& ctx, const RepairFlag& flag, std::initializer_list<const char*> tables);

}  // namespace qwt::shell::repairs
