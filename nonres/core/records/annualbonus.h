#pragma once
// The annual one-off bonus of a non-resident (0103): the bonus divided by 12 picks the rate and
// quick deduction of the monthly wage table, and the tax is the whole bonus at that rate less
// one quick deduction. A month's wage below its own deduction of expenses is taken off the bonus
// first, so the record reads the payee's wage record of the month through the wage manager.
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/intf/nonresincome.h"
#include "nonres/core/records/taxitem.h"

namespace qwt::nonres {

// What the bonus record asks of the wage manager: a new query condition on the payee id (its
// income months the current one, precise), with the manager's income-item code when asked, and
// the records that match it loaded into a new list. The wage manager's library gives the real one
// (SetWageQuery); without one the bonus record cannot be calculated or verified.
class WageQuery {
public:
    virtual ~WageQuery() = default;
    // 0 with the records; -1 (or another failure code of the manager) with its error message.
    virtual std::int32_t LoadPayeeWages(const std::string& nsrid, bool withItemCode, ComPtr<IQWT_FJM_TaxItems>& items,
                                        std::string& error) = 0;
};
// Sets (none: clears) the wage query the bonus records use.
void SetWageQuery(std::shared_ptr<WageQuery> query);
std::shared_ptr<WageQuery> GetWageQuery();

class TQWT_FJM_TaxItemQNJ : public BusinessObjectOn<TQWT_FJM_TaxItem, IQWT_FJM_TaxItemQNJ> {
public:
    // Refused without a wage record of the month (the base rules then do not run).
    std::int32_t Verify(const std::string& rowId) override;
    // The rates of the regular wage (0101) in the month of QSRQ, formatted; index 0.
    std::int32_t GetSLList(std::string& list, std::int32_t& index) override;

    Currency GetDYGZ() override { return dygz_; }
    Currency GetDYGZJCFY() override { return dygzjcfy_; }
    Currency GetYGZXJSDYJCFYECE() override { return shortfall_; }
    Currency GetYXKCSF() override { return yxkcsf_; }
    void SetYXKCSF(Currency v) override { yxkcsf_ = v; }
    void SetDYGZ(Currency v) override { dygz_ = v; }
    void SetDYGZJCFY(Currency v) override { dygzjcfy_ = v; }
    void SetYGZXJSDYJCFYECE(Currency v) override { shortfall_ = v; }
    std::int32_t CheckGzxjExist(std::string& msg) override;

    // The month's wage, its deduction of expenses and the shortfall (also JCFY) from the payee's
    // wage record; 0, or -1 (with a message on YGZXJSDYJCFYECE when the query failed).
    std::int32_t CalcJCFY();

protected:
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    std::int32_t loadWages(bool withItemCode, ComPtr<IQWT_FJM_TaxItems>& items, std::string& error);

    Currency yxkcsf_;
    Currency dygz_;
    Currency dygzjcfy_;
    Currency shortfall_;

    QWT_PROPERTIES(TQWT_FJM_TaxItemQNJ, TQWT_FJM_TaxItem, prop("YXKCSF", &TQWT_FJM_TaxItemQNJ::yxkcsf_),
                   prop("DYGZ", &TQWT_FJM_TaxItemQNJ::dygz_), prop("DYGZJCFY", &TQWT_FJM_TaxItemQNJ::dygzjcfy_),
                   prop("YGZXJSDYJCFYECE", &TQWT_FJM_TaxItemQNJ::shortfall_))
};

}  // namespace qwt::nonres
