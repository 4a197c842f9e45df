#pragma once
// The service units of wagetaxcore, one adder per family of services; wagetaxcore.cpp lists them.
#include "kernel/plugin.h"

namespace qwt::wagetax {

using AddUnit = void (*)(const ServiceUnit& unit);

void AddRecordUnits(AddUnit add);    // income-item records and lists
void AddCategoryUnits(AddUnit add);  // the root category manager and the declaration record
void AddSummaryUnits(AddUnit add);   // the summary-item manager
void AddCalcUnits(AddUnit add);         // the calculation manager
void AddPreviousTaxUnits(AddUnit add);  // the previous-period amounts
void AddJcfy6wUnits(AddUnit add);       // the yearly basic-deduction list
void AddDeclareUnits(AddUnit add);      // the declaration manager and the declaration sub-table
void AddOtherItemUnits(AddUnit add);    // the six separately taxed items' managers
void AddLabourUnits(AddUnit add);       // the labour, author's-remuneration and royalty managers
void AddWageUnits(AddUnit add);         // the wage item manager
void AddBonusManagerUnits(AddUnit add);  // the annual-bonus, annuity and equity-incentive managers
void AddJMXXUnits(AddUnit add);          // the tax-exemption schedule manager
void AddSYJKBXUnits(AddUnit add);        // the commercial health insurance schedule manager
void AddSYYLBXUnits(AddUnit add);        // the tax-deferred pension insurance schedule manager
void AddZBXZDDKUnits(AddUnit add);       // the insurance platform's identity credential manager
void AddZBXSYJKBXUnits(AddUnit add);      // the insurance platform's health insurance manager
void AddZBXSYYLBXUnits(AddUnit add);     // the insurance platform's pension records manager
void AddExportUnits(AddUnit add);        // the export manager (form workbook, hall package)

}  // namespace qwt::wagetax
