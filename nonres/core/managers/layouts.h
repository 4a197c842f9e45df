#pragma once
// What each of the thirteen non-resident income types stores: its table, the columns it writes in
// their order with the record property each holds, and how a row is found again. The statements
// that write a record and the reading back of a loaded row are built from this description, so a
// column is named once per type.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/intf/nonres.h"
#include "nonres/core/access.h"
#include "nonres/core/managers/base.h"

namespace qwt::nonres {

enum class StoredKind {
    Integer,
    Text,
    Date,        // "yyyy-MM-dd"
    Amount,      // two decimals
    ZeroAmount,  // always written as 0.00 and never read back
};

struct StoredColumn {
    const char* column;
    const char* prop;  // the record's published property
    StoredKind kind;
};

// How the UPDATE and DELETE of a record find its row.
enum class RowIdentity {
    Period,     // agent, payee, period start and end, month, item
    Wyid,       // agent, payee, month, item, WYID
    LabourMix,  // by the item: commissions by period, general and other labour by period and WYID
    NonLabour,  // WYID; the UPDATE also checks the payee's id, month, item and agent
};

struct NonresItemLayout {
    ManagerKind kind;
    ComPtr<IQWT_FJM_TaxItem> (*newRecord)();       // a new record of the type's class
    bool (*isOwnRecord)(IQWT_FJM_TaxItem* item);  // whether the record has the type's interface
    const char* className;     // the log tags' class
    const char* table;
    const char* backupTable;
    const char* columnFile;    // the column configuration, without ".dat"
    const char* templateName;  // the import template "zy\<name>"
    bool checkRepeatNsr;
    RowIdentity identity;
    std::vector<StoredColumn> columns;  // in the INSERT's order
};

const NonresItemLayout& LayoutOf(ManagerKind kind);

// The statements of one record. The record must have the layout's properties; an UPDATE of the
// non-labour table needs the record's payee. Raise std::runtime_error when a value cannot be read.
SaveStatement InsertStatement(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item);
// The same into out, whose buffers a list save keeps from one record to the next.
void FillInsertStatement(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item, SaveStatement& out);
SaveStatement UpdateStatement(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item);
SaveStatement DeleteStatement(const NonresItemLayout& layout, IQWT_FJM_TaxItem* item);

// The columns the base reads into every record: what a type reads back beyond them is its own.
bool IsCommonStoredColumn(const std::string& column);
// Copies one column of a loaded row into the record when the type stores it and it is not a
// common one (a type's own columns, WYID of the non-labour types included); anything else is
// passed over. A NULL reads as 0 or the empty text.
void ReadOwnColumn(const NonresItemLayout& layout, const std::string& column, IDBValue* value,
                   IQWT_FJM_TaxItem* item);

}  // namespace qwt::nonres
