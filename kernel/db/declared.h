#pragma once
// The month filter of the withholding repairs: a declared month's rows are what the tax authority
// holds and stay as they were sent.
#include <string>

namespace qwt {

// " AND NOT EXISTS (...)": appended to a statement over rows of `rows` (a table name or alias
// with the columns KJYWRID and SDYF), it keeps the rows whose month's latest return
// (QWT_YKYJ_SBZB, highest SBCS) is not declared (SBBZ 2).
std::string UndeclaredMonthFilter(const std::string& rows);

}  // namespace qwt
