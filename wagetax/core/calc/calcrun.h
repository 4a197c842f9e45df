#pragma once
// One calculation run's state. Each public operation of the calculation manager that calculates,
// saves or reads results makes one and hands it down as `CalcRun&`: the database, agent, month,
// the staff register's loaded payees, the item codes and detail tables, the prepared statements,
// the past-period amendment's kept deductions and the block mode all live here, asked for once per
// run, instead of in statics, thread-locals or setters of the manager.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/rtl/currency.h"
#include "kernel/rendezvous.h"
#include "wagetax/core/calc/calcitems.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/calc/detailrows.h"
#include "wagetax/core/calc/payeefinder.h"

namespace qwt::wagetax {

class CalcRun {
public:
    // Asks for the database (its schema ensured), the current agent and the calculation month;
    // raises ServiceError when the database cannot be reached.
    CalcRun();
    ~CalcRun();
    CalcRun(const CalcRun&) = delete;
    CalcRun& operator=(const CalcRun&) = delete;

    IDBMechanism* db() const { return db_.get(); }
    std::int64_t agent() const { return agent_; }
    const std::string& month() const { return month_; }

    // The staff register's loaded list as first asked for in this run; none when not ready.
    INsrItems* payees();
    // The registered payee of the id; none when the register holds no such payee.
    ComPtr<INsrItem> findPayee(const std::string& nsrid);

    // The item's dictionary code, its detail table (see DetailTableOf) and the normal wage's code.
    const std::string& code(CalcItemKind kind);
    const std::string& table(CalcItemKind kind);
    const std::string& normalWageCode();
    // The system's income month (SystemIncomeMonth), asked for once per run.
    const std::string& systemMonth();
    bool isKind(const std::string& sdxm, CalcItemKind kind) { return hasKind(kindsOf(sdxm), kind); }
    // isKind's answers for every kind at once: one bit per kind, tested with hasKind.
    std::uint32_t kindsOf(const std::string& sdxm) { return factsOf(sdxm).kinds; }
    static bool hasKind(std::uint32_t kinds, CalcItemKind kind) { return (kinds >> static_cast<int>(kind)) & 1u; }
    // Whether the code is one of the continuous labour sub-items ("0402", "0403", "0489").
    bool isContinuousLabour(const std::string& sdzm) { return factsOf(sdzm).continuous; }
    // The kind whose code equals `sdxm`, as KindOfCode tells it.
    bool kindOf(const std::string& sdxm, CalcItemKind& kind);
    // A new row of the item for this run: its agent, month and error information taken from the
    // run. By code: none for a code of no item (see KindOfCode).
    ComPtr<TYKYJCalcItem> newItem(CalcItemKind kind);
    ComPtr<TYKYJCalcItem> newItem(const std::string& sdxm);
    // A fresh error information of the host's kind (its maker looked up once).
    ComPtr<IErrorInfo> newErrorInfo();

    // Runs one statement with its values bound. Every statement text keeps one command for the
    // whole run: its statement stays prepared and leased to it instead of going back to the
    // connection's cache after every row.
    bool exec(const std::string& sql, const SqlValues& values, std::string& error);
    // The same with the values bound by `bind` (a ParamBinder straight from the caller's rows).
    bool execPrepared(const std::string& sql, const BindParams& bind, std::string& error);
    // The same for a text that never changes while the program runs (a static of the caller's),
    // with a whole row of values: its command is found by the text's address, without hashing the
    // whole text at every row, and the row is bound in one call (one lock of the connection a row
    // instead of one a value).
    bool execKeptRow(const std::string& sql, const std::vector<DBRowValue>& row, std::string& error);
    // A row's values for execKeptRow, kept from row to row; a caller fills it just before its run.
    std::vector<DBRowValue>& rowBuffer() { return rowBuffer_; }
    // A new query on the run's database.
    ComPtr<IDBQuery> newQuery();

    // The past-period amendment: whether the run amends, and payee id + item code = the saved
    // accumulated basic deduction.
    bool amend() const { return amend_; }
    void setAmend(bool value) { amend_ = value; }
    std::unordered_map<std::string, Currency>& amendJcfy() { return amendJcfy_; }

    // Blocks of payees: while the block mode is up, a payee's own nested transaction is not opened
    // (one savepoint per block instead: a savepoint per payee costs more than the payee's writes
    // on the encrypted database). A payee that has to take back writes asks for the block to be
    // redone; the block is then rolled back and run again payee by payee, each in its own.
    bool blockMode() const { return blockMode_; }
    void setBlockMode(bool value) { blockMode_ = value; }
    bool redoWanted() const { return redoWanted_; }
    void setRedoWanted(bool value) { redoWanted_ = value; }
    // The result tables that held no row of the month when the run began: a result written there
    // has no earlier row of its key to replace (unless the run itself wrote one, which the saver
    // finds when its insert is refused).
    bool freshAtStart(std::string_view table) const { return freshTables_.find(table) != freshTables_.end(); }
    void setFreshTables(const std::set<std::string>& tables) { freshTables_ = {tables.begin(), tables.end()}; }
    // The month's detail rows of the item, read at once while an accumulation over the month's
    // payees runs; none otherwise, and a payee's rows are then read by a statement of his own.
    const MonthRows* monthRows(CalcItemKind kind) const { return monthRows_[static_cast<int>(kind)].get(); }
    void setMonthRows(CalcItemKind kind, std::unique_ptr<MonthRows> rows) {
        monthRows_[static_cast<int>(kind)] = std::move(rows);
    }
    // The previous months' list of the agent's month exactly as the table holds it (saved just
    // before the run, each record with its rowid: TYKYJPreviousTaxItems::storedAs); none: the
    // run reads the table.
    IYKYJPreviousTaxItems* storedPrevious() const { return storedPrevious_.get(); }
    // Notes the codes of the list's records flagged for a recalculation as the run takes it.
    void setStoredPrevious(ComPtr<IYKYJPreviousTaxItems> list);
    // Whether the stored list is held and, when the run took it, had no record flagged for a
    // recalculation (of the code; of any code when none): a run only ever clears those flags,
    // so the table then holds none of them for the whole run.
    bool previousUnflagged(const std::string* code) const;
    // The recalculation flags a payee of a block clears: kept until the block ends and then
    // cleared with a few statements per table (one statement per payee and table cost more than
    // the payee's results). `sdxm` and `wyid` narrow the payee's rows when not empty; with a
    // `wyid` the `sdxm` is never empty.
    void queueFlagClear(const std::string& table, const std::string& nsrid, const std::string& sdxm,
                        const std::string& wyid);
    // The same for one row told by its rowid (read with the month's rows): cleared by rowid, which
    // spares the statement the look-up by payee and key.
    void queueRowClear(const std::string& table, std::int64_t rowid);
    // Clears the queued flags inside the block's transaction; false with the database's reason.
    // The queue is empty afterwards either way.
    bool clearQueuedFlags(std::string& error);
    void dropQueuedFlags() {
        flagClears_.clear();
        rowClears_.clear();
    }
    // The attempts to write results or flags (the savers count them).
    std::uint64_t writeCount() const { return writeCount_; }
    void noteWrite() { ++writeCount_; }

private:
    // What the run knows of one income-item code, worked out at its first sight: the kinds whose
    // dictionary code it is (letters compared without case), its kind as KindOfCode tells it, and
    // whether it is a continuous labour sub-item. Codes are few: the questions asked for every
    // record are answered from here instead of comparing texts again.
    struct CodeFacts {
        std::uint32_t kinds = 0;  // bit per CalcItemKind
        bool hasKind = false;
        CalcItemKind kind = CalcItemKind::Wage;
        bool continuous = false;
    };
    const CodeFacts& factsOf(const std::string& code);
    IDBCommand* commandOf(const std::string& sql);
    void loadLabourCodes();
    bool clearQueuedRows(std::string& error);

    ComPtr<IDBMechanism> db_;
    std::int64_t agent_ = 0;
    std::string month_;
    bool havePayees_ = false;
    ComPtr<INsrItems> payees_;
    std::optional<PayeeFinder> finder_;  // over payees_
    std::optional<std::string> codes_[kCalcItemKindCount];
    std::optional<std::string> tables_[kCalcItemKindCount];
    std::optional<std::string> normalWage_;
    std::optional<std::string> systemMonth_;
    std::optional<std::string> continuous_[3];  // 0402, 0403, 0489
    NewErrorInfoProc newErrorInfo_ = nullptr;
    bool askedErrorMaker_ = false;
    std::unordered_map<std::string, ComPtr<IDBCommand>> commands_;  // one per statement text
    // execKeptRow's commands, by their text's address, with each command's whole-row run.
    struct Kept {
        const std::string* text;
        IDBCommand* command;
        ComPtr<IDBRowRun> rowRun;
    };
    const Kept* kept(const std::string& sql);  // none when no command could be made
    std::vector<Kept> keptCommands_;
    std::vector<DBRowValue> rowBuffer_;
    std::unordered_map<std::string, CodeFacts> codeFacts_;
    CodeFacts scratchFacts_;  // the facts of a code met once the table is full
    bool amend_ = false;
    std::unordered_map<std::string, Currency> amendJcfy_;
    bool blockMode_ = false;
    bool redoWanted_ = false;
    // Asked for every row saved: hashed, and found by a view of the name without a copy.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_set<std::string, NameHash, std::equal_to<>> freshTables_;
    std::unique_ptr<MonthRows> monthRows_[kCalcItemKindCount];
    std::uint64_t writeCount_ = 0;
    struct FlagClear {
        std::string table, nsrid, sdxm, wyid;
    };
    std::vector<FlagClear> flagClears_;
    ComPtr<IYKYJPreviousTaxItems> storedPrevious_;
    std::vector<std::string> flaggedPreviousCodes_;  // of storedPrevious_'s flagged records, each once
    std::vector<std::pair<std::string, std::vector<std::int64_t>>> rowClears_;  // by table
};

}  // namespace qwt::wagetax
