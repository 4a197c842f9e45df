#pragma once
// The first and the last day of an income month, as the declarations write them.
#include <string>

namespace qwt {

// The first and the last day of the month "yyyyMM" as "yyyy-mm-dd" (through the base functions);
// false, both empty, for a text that is no month.
bool MonthBounds(const std::string& month, std::string& first, std::string& last);
// The same days as the donation schedules write them, "yyyy/M/d"; false when it is no month.
bool MonthDays(const std::string& sdyf, std::string& first, std::string& last);

}  // namespace qwt
