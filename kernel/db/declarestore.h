#pragma once
// What every family's declaration manager does alike with its table of declaration records and
// with the status record other programs of the agent follow: a record's stored values and the
// statement that stores it, a record filled from a row, and the status entry written after an
// accepted return's state changed.
#include <string>
#include <utility>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/servicefactory.h"

namespace qwt {

inline constexpr const char* kDeclareStatusFile = "Common/dkdjinfo.ini";
inline constexpr const char* kDeclareStatusEvent = "DS_SB_STATUS_CHANGED_2019";

// The column definitions of a declaration table, one per published property in order: whole
// numbers INTEGER, money NUMERIC, texts and times TEXT (their text form); "NAME TYPE, " each.
std::string DeclareTableColumns(const PropTable& props);

// The value a record property is stored with: whole numbers and money as numbers, everything else
// as its text form. Raises std::invalid_argument for money text that does not parse.
BoundValue DeclareStoredValue(IBusinessObject* record, int index);
// "INSERT OR REPLACE INTO <table>(<every published property>,MARK) VALUES(?,...)" with its values
// in values; MARK -1 for the month's first record made on demand, else 0.
std::string DeclareStoreStatement(IBusinessObject* record, const std::string& table, bool mark, BoundValues& values);
// Fills the record from the row the query stands on: every column that names one of its
// properties (MARK does not); NULL columns stay as made. Raises when the row cannot be read.
void FillDeclareRecord(IDBQuery* query, IBusinessObject* record);

// "daDeclare", "daFeedback", ... as the log lines name the actions.
const char* DeclareActionName(TDeclareAction action);
// The log line of an action the record's state refuses: its id and flags, the action and the
// actions its state allows, in their declared order.
std::string RefusedDeclareActionText(IQWT_DeclareInfo* info, TDeclareAction action);

// A family's table of declaration records: rows told apart by agent, income month and declaration
// count, the newest record of a month the one with the greatest count. Each read gives the rows as
// new records of the family (made by make) filled by FillDeclareRecord; false, with the statement
// in sql and the database's reason in reason, when the statement does not open.
class DeclareTable {
public:
    using RecordMaker = ComPtr<IQWT_DeclareInfo> (*)();
    using Records = std::vector<ComPtr<IQWT_DeclareInfo>>;
    DeclareTable(std::string table, RecordMaker make) : table_(std::move(table)), make_(make) {}

    // The newest record(s) of the month (more than one only when the table is damaged).
    bool NewestOfMonth(IDBMechanism* db, std::int64_t agent, const std::string& sdyf, Records& out, std::string& sql,
                       std::string& reason) const;
    // The newest record of every month, newest month first.
    bool NewestPerMonth(IDBMechanism* db, std::int64_t agent, Records& out, std::string& sql, std::string& reason) const;
    // The records of the month with a smaller count than sbcs, greatest count first.
    bool EarlierOf(IDBMechanism* db, std::int64_t agent, const std::string& sdyf, std::int32_t sbcs, Records& out,
                   std::string& sql, std::string& reason) const;
    // The stored row of the record's agent, month, kind and count (none when absent).
    bool StoredRowOf(IDBMechanism* db, std::int64_t agent, IQWT_DeclareInfo* info, ComPtr<IQWT_DeclareInfo>& out,
                     std::string& sql, std::string& reason) const;

    // What the families' declaration managers do with these reads alike: the failure told through
    // error in the common words with the database's reason, the statement logged under logClass
    // ("TYKYJDeclareManager" and the like).
    // The month's one newest record into out; none, with the common text, when the month has none
    // (a month not declared yet, logged as information) or several (a fault, logged as an error).
    void LoadMonth(IDBMechanism* db, std::int64_t agent, const std::string& sdyf, ComPtr<IQWT_DeclareInfo>& out,
                   IErrorInfo* error, const std::string& logClass) const;
    // The newest record of every month into list, read whole first so that a bad row leaves the
    // list as it was; false on failure.
    bool LoadNewestList(IDBMechanism* db, std::int64_t agent, IQWT_DeclareInfos* list, IErrorInfo* error,
                        const std::string& logClass) const;
    // The normal declaration an amendment replaces: the latest record of kind 0 of the amendment's
    // agent and month with a smaller count; none when there is none. No record, a record that is no
    // amendment and a failed read leave code 1 and the reason in error.
    void NormalOf(IDBMechanism* db, IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out, IErrorInfo* error,
                  const std::string& logClass) const;

private:
    bool read(IDBMechanism* db, const std::string& statement, const BoundValues& values, Records& out,
              std::string& sql, std::string& reason) const;

    std::string table_;
    RecordMaker make_;
};

// Whether the agent's month is locked by its return in table: the month's newest record (the
// greatest count) is declared (SBBZ 2: sent, or accepted), so no amendment was opened after it. A
// table not made yet holds no return. False, with the database's reason, when it cannot be read.
bool ReadMonthLocked(IDBMechanism* db, const std::string& table, std::int64_t agent, const std::string& sdyf,
                     bool& locked, std::string& reason);
// The clerk's words of a change refused on such a month ("您本月[yyyy年MM月]数据已经申报，…").
std::string LockedMonthText(const std::string& sdyf, bool deleting);

// The status code of a declaration's flags (SBBZ, SBFKBZ, KKFKBZ): SBBZ 0 gives 0, 1 gives 3, 3
// gives 99; SBBZ 2 gives 4 before an accepted answer (SBFKBZ 3), then by KKFKBZ 0 or 2 -> 5,
// 1 -> 7, 3 -> 8, 4 -> 9; anything else -1.
std::int32_t DeclareStatusCode(std::int32_t sbbz, std::int32_t sbfkbz, std::int32_t kkfkbz);

// Whether other programs must hear of the record against its stored row: an accepted return
// (SBBZ 2, SBFKBZ 3) whose declaration, feedback or payment flag differs.
bool DeclareStatusDue(IQWT_DeclareInfo* stored, IQWT_DeclareInfo* info);
// The status file of this installation: <platform root>/Common/dkdjinfo.ini.
std::string DeclareStatusFileName();
// Removes the temporary copy that a status write killed midway left beside the file (one a
// running write holds stays); a failure is logged under tag, never raised.
void DiscardStaleDeclareStatusTemporary(const std::string& tag);
// The status value before its encoding: the JSON text of the record's state, members in the order
// other programs read them; family is the "bblb" member ("1" comprehensive, "2" classified, "3" non-resident income).
std::string DeclareStatusText(IQWT_DeclareInfo* info, const std::string& family);
// Writes the record's status value under the agent's section with a new key and signals the named
// event; false (the reason logged) when the file cannot be written.
bool WriteDeclareStatusRecord(IQWT_DeclareInfo* info, const std::string& family);

// The ids of the payees with rows of the agent's month in any of tables, each once, added to list;
// the reserved payees of the document types (they stand for no person) are left out. False, with
// the statement in sql and the database's reason in reason, when they cannot be read.
bool ReadMonthPayees(IDBMechanism* db, const std::vector<std::string>& tables, std::int64_t agent,
                     const std::string& sdyf, IStringList* list, std::string& sql, std::string& reason);

}  // namespace qwt
