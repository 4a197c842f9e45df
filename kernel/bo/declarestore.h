#pragma once
// What every family's declaration manager does alike with its table of declaration records and
// with the status record other programs of the agent follow: a record's stored values and the
// statement that stores it, a record filled from a row, and the status entry written after an
// accepted return's state changed.
#include <string>

#include "kernel/info/sqlbind.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/declareinfo.h"

namespace qwt {

inline constexpr const char* kDeclareStatusFile = "Common/dkdjinfo.ini";
inline constexpr const char* kDeclareStatusEvent = "DS_SB_STATUS_CHANGED_2019";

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

// Whether other programs must hear of the record against its stored row: an accepted return
// (SBBZ 2, SBFKBZ 3) whose declaration, feedback or payment flag differs.
bool DeclareStatusDue(IQWT_DeclareInfo* stored, IQWT_DeclareInfo* info);
// The status file of this installation: <platform root>/Common/dkdjinfo.ini.
std::string DeclareStatusFileName();
// Removes the temporary copy that a status write killed midway left beside the file (one a
// running write holds stays); a failure is logged under tag, never raised.
void DiscardStaleDeclareStatusTemporary(const std::string& tag);
// The status value before its encoding: the JSON text of the record's state, members in the order
// other programs read them; family is the "bblb" member ("1" comprehensive, "3" non-resident income).
std::string DeclareStatusText(IQWT_DeclareInfo* info, const std::string& family);
// Writes the record's status value under the agent's section with a new key and signals the named
// event; false (the reason logged) when the file cannot be written.
bool WriteDeclareStatusRecord(IQWT_DeclareInfo* info, const std::string& family);

}  // namespace qwt
