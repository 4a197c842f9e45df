/*
 * Builds a correlated condition as text around the name in rows, which must not be S; months
 * without a return pass.
 */
#include "kernel/db/declared.h"

namespace qwt {

std::string UndeclaredMonthFilter(const std::string& rows) {
    return " AND NOT EXISTS (SELECT 1 FROM QWT_YKYJ_SBZB S WHERE S.KJYWRID = " + rows +
           ".KJYWRID AND S.SDYF = " + rows +
           ".SDYF AND S.SBBZ = 2 AND S.SBCS = (SELECT MAX(B.SBCS) FROM QWT_YKYJ_SBZB B"
           " WHERE B.KJYWRID = S.KJYWRID AND B.SDYF = S.SDYF))";
}

}  // namespace qwt
