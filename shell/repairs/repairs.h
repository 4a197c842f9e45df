#pragma once
// The one-off repairs of the local database that InitSubApp runs at every start, in this order,
// after the system login and before the regional service centre. Each records a done flag in
// USERPZB (KJYWRID -1) when it succeeded and does nothing at later starts; a failing one leaves
// its flag unset and runs again next time. None raises: each answers true when it is done (now or
// at an earlier start) and false when it failed or is still pending.
namespace qwt::shell::repairs {

// Moves the staff register from its old tables into the current ones (or, once that was done,
// rewrites the register's dates from the old table).
bool DoNsrDataTransfer();
// Copies the spouses of the 2019 special-deduction declarations into the family-member table.
bool TBZxfjkcPoXX();
// Fills the relationship of the children in the education-deduction details.
bool RepairZxfjkcZnjyGX();
// Converts the payees' bank codes.
bool UpdateNsrKHYH();
// Resets the deduction-feedback state of the declarations a delivered file names.
bool HintAndRepairJKZB();
// Marks the notices outside their validity period as read.
bool UpdateTzggIsRead();
// Rewrites the yearly basic-deduction remark in the monthly wage and labour-remuneration rows.
bool Repair6WBZ();

}  // namespace qwt::shell::repairs
