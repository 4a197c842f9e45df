#pragma once
// The deduction service's steps before the automatic fill of the wage rows: the check for data
// collected twice and the recomputation of the amounts the fill takes, over the agent's local
// deduction data (read only). The service object answers IZXFJKCPrefill with these.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"

namespace qwt::zxfjkc_service {

// One stored deduction of a payee as the checks read it.
struct DeductionRecord {
    std::string kclx;          // the kind's code
    std::string from, to;      // the days of validity as stored
    std::string amount;        // as stored
    std::int64_t ydbz = 0;     // 0 the amount as it is, 1 a monthly amount
};

// The months (1..12) of the year that a record's validity covers; none when either day is no day.
std::vector<int> CoveredMonths(const DeductionRecord& record, int year);
// What the records of one payee collected twice in the year, one text per finding, in the order
// housing loan, housing rent, elderly support held twice, then rent beside a loan; months listed.
std::vector<std::string> DuplicateFindings(const std::vector<DeductionRecord>& records, int year);
// Why no amount can be computed from a record (its number in the payee's list given); empty when
// one can.
std::string RecordRefusal(const DeductionRecord& record, int number);

// The bodies of the two operations; the error information takes the findings or the reason.
std::int32_t CheckCollectedTwice(IErrorInfo* error, std::int32_t kjywrid, const std::string& year, INsrItems* payees,
                                 std::int32_t& result, IProgressView* progress);
std::int32_t RecalcPayeeDeductions(IErrorInfo* error, INsrItems* payees, IProgressView* progress);

}  // namespace qwt::zxfjkc_service
