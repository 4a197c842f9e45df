#pragma once
// The payee part of an item manager's load filter, shared by every income family.
#include <string>
#include <vector>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// Appends to where the clauses of the condition's payee filters (number, name, document type and
// number, the three flags, non-resident or resident documents, country) over the staff register
// joined as "n" and the record table as "t", their values to values; joinPayees is set when a
// clause needs the join. The collective payees without a register entry are found by their ids.
void AppendPayeeFilter(IQueryCondition* condition, std::string& where, BoundValues& values, bool& joinPayees);

// Fills a staff-register condition from an item manager's payee filter text: QUERYMATCH
// ("PRECISE"), ADVANCE ("TRUE"), GH, XM, ZZLX, ZZHM, GJ, NSRZT (when absent: every state when
// lateMonth, the income month being earlier than the withholding month, else normal ones), SFGY,
// SFGDTZZ, SFCJLSGL, SFWJR. A number that is no whole number raises std::invalid_argument.
void FillPayeeQuery(INsrQueryCondition* condition, const std::string& filter, bool lateMonth);

// "(?,?,?)" for the values, which are appended to bound; "(NULL)" for none, which matches nothing.
std::string BoundInList(const std::vector<std::string>& values, BoundValues& bound);

// The payee part of an item manager's in-memory query, read once from the condition: the texts
// of the record's payee fields and the tests on its payee record.
class PayeeRecordFilter {
public:
    explicit PayeeRecordFilter(IQueryCondition* condition);
    // Number, name and document number: empty passes, precise equal ignoring case, otherwise
    // contained ignoring case; document type and country equal when set.
    bool textsPass(const std::string& gh, const std::string& xm, const std::string& zzhm, const std::string& zzlx,
                   const std::string& gj) const;
    // Whether a test on the payee record is set (state, flags, employment, documents, sex, age).
    bool needsPayee() const { return payeeTests_; }
    bool payeePasses(INsrItem* payee) const;

private:
    IQueryCondition* c_;
    bool precise_ = false;
    std::string gh_, xm_, zzhm_, zzlx_, gj_;
    bool payeeTests_ = false;
    TDateTime now_;
};

}  // namespace qwt
