#pragma once
// The month summary of the non-resident declaration record: the month's income rows of every
// configured item table, totalled into the record and stored through the declaration manager;
// and the summary store the item managers read their totals from and leave them in.
#include "kernel/intf/nonresdeclare.h"

namespace qwt::nonres {

struct FJMTableTotals;

// Totals the income rows of the record's month (payees, rows, income, tax payable, to withhold,
// withheld, to pay) into a copy, stores the copy and, when that succeeded, gives the record every
// property of the copy. False with the reason in error (none when no item table is configured);
// a failed total or store leaves the record as it was. The totals of saved (one table's month as
// a save read it) stand for that table's rows when they are of the record's month and agent.
bool Summarize(IQWT_DeclareInfo* declare, IErrorInfo* error, const FJMTableTotals* saved = nullptr);

// Whether the record's totals are no longer those of its month's rows: a row saved without the
// summary following it. Raises what the sums refuse.
bool SummaryOutdated(IQWT_DeclareInfo* declare);

// Forgets the item tables the summary found in the category configuration, so that the next
// summary looks again (at unload, and when a test changes the configuration).
void ResetSummaryTables();

// Sets the summary store of the item managers at library start and clears it at unload.
void InstallFJMSummaryStore();
void RemoveFJMSummaryStore();

}  // namespace qwt::nonres
