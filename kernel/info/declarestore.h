#pragma once
// What every income family's declaration manager does alike with its declaration table and the
// status record other programs of the agent follow: the value a record property is stored with,
// a record filled from a table row, and the status value written to "<platform root>/Common/
// dkdjinfo.ini" (then the named event) when a declaration's accepted state changes.
#include <functional>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/info/sqlbind.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"

namespace qwt {

inline constexpr const char* kDeclareStatusFile = "Common/dkdjinfo.ini";
inline constexpr const char* kDeclareStatusEvent = "DS_SB_STATUS_CHANGED_2019";

// The column definitions of a declaration table, one per published property in order: whole
// numbers INTEGER, money NUMERIC, texts and times TEXT (their text form); "NAME TYPE, " each.
std::string DeclareTableColumns(const PropTable& props);

// Whole numbers and money as numbers (money with two decimals, its text form), everything else as
// its text form. Raises std::invalid_argument for an amount that is none.
BoundValue DeclareStoredValue(IBusinessObject* record, int index);
// Sets every property of the record that a column of the query's current row names (NULL
// columns left as they are). Raises std::runtime_error when the row cannot be read.
void FillFromDeclareRow(IDBQuery* query, IBusinessObject* record);

// The normal declaration an amendment replaces: the latest row of kind 0 of the amendment's agent
// and month with a lower count in the family's table, read into a record `make` gives; none when
// there is none. The refusals (no record, a record that is no amendment) and a query that cannot
// run leave code 1 and the reason in `error`, the failing statement logged under `logTag`.
void GetNormalDeclaration(IDBMechanism* db, const std::string& table, IQWT_DeclareInfo* amend,
                          const std::function<ComPtr<IQWT_DeclareInfo>()>& make, ComPtr<IQWT_DeclareInfo>& out,
                          IErrorInfo* error, const std::string& logTag);

// The status file of this installation; raises ServiceError without the platform manager.
std::string DeclareStatusFileName();
// The status value before its encoding: the JSON text of the record's state, members in the
// order other programs read them; `family` is the income family's number ("1" comprehensive,
// "2" classified income).
std::string DeclareStatusText(IQWT_DeclareInfo* info, const char* family);
// Writes the status value under the agent's section with a new key and signals the named event;
// false (the reason logged) when the file cannot be written.
bool WriteDeclareStatusRecord(IQWT_DeclareInfo* info, const char* family);

}  // namespace qwt
