#pragma once
// The summary record: one record per agent, income month, income item and rate that carries the
// month's totals of every payee of that item and rate. It holds no payee; its key is made of
// agent, rate, month and income item. The summary-item manager makes, loads and saves it.
#include <string>
#include <vector>

#include "kernel/intf/ykyjitems.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

class TQWT_YKYJ_TaxItemHZXM : public BusinessObjectOn<TQWT_YKYJ_TaxItem, IQWT_YKYJ_TaxItemHZXM> {
public:
    TQWT_YKYJ_TaxItemHZXM();
    ~TQWT_YKYJ_TaxItemHZXM() override;

    // IQWT_YKYJ_TaxItem operations this record replaces.
    Currency GetQTJE() override;
    void GetKey(std::string& out) override;
    std::int32_t Verify(const std::string& rowId) override;
    void Reset() override;
    void CopyFrom(IBusinessObject* source) override;
    void Calc(const std::string& params) override;

    Currency GetYJCFY() override { return yjcfy_; }
    Currency GetFY() override { return fy_; }
    Currency GetLJSRE() override { return ljsre_; }
    Currency GetLJFY() override { return ljfy_; }
    Currency GetLJJCFY() override { return ljjcfy_; }
    Currency GetLJZXKC() override { return ljzxkc_; }
    Currency GetLJQTKC() override { return ljqtkc_; }
    Currency GetLJZYKCDJZE() override { return ljzykcdjze_; }
    Currency GetYNSSDE() override { return ynssde_; }
    Currency GetSL() override { return sl_; }
    Currency GetSSKCS() override { return sskcs_; }
    Currency GetYNSE() override { return ynse_; }
    Currency GetYBTSE() override { return ybtse_; }
    void GetBQZXKC(ComPtr<IQWT_YKYJ_BQZXKC>& out) override { out = bqzxkc_; }
    void GetLJZXFJKC(ComPtr<IQWT_YKYJ_BQZXFJKC>& out) override { out = ljzxfjkc_; }
    void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) override { out = bqqtkc_; }
    void SetYJCFY(Currency v) override { yjcfy_ = v; }
    void SetFY(Currency v) override { fy_ = v; }
    void SetLJSRE(Currency v) override { ljsre_ = v; }
    void SetLJFY(Currency v) override { ljfy_ = v; }
    void SetLJJCFY(Currency v) override { ljjcfy_ = v; }
    void SetLJZXKC(Currency v) override { ljzxkc_ = v; }
    void SetLJQTKC(Currency v) override { ljqtkc_ = v; }
    void SetLJZYKCDJZE(Currency v) override { ljzykcdjze_ = v; }
    void SetYNSSDE(Currency v) override { ynssde_ = v; }
    void SetSL(Currency v) override { sl_ = v; }
    void SetSSKCS(Currency v) override { sskcs_ = v; }
    void SetYNSE(Currency v) override { ynse_ = v; }
    void SetYBTSE(Currency v) override { ybtse_ = v; }

private:
    void derive();
    void checks(const std::string& rowId, std::int32_t& result);

    Currency yjcfy_, fy_, ljsre_, ljfy_, ljjcfy_, ljzxkc_, ljqtkc_, ljzykcdjze_, ynssde_, sl_, sskcs_, ynse_,
        ybtse_;
    ComPtr<TQWT_YKYJ_BQZXKC> bqzxkc_;
    ComPtr<TQWT_YKYJ_BQQTKC> bqqtkc_;
    ComPtr<TQWT_YKYJ_BQZXFJKC> ljzxfjkc_;  // the accumulated additional deductions (children, elderly, housing...)

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemHZXM, TQWT_YKYJ_TaxItem, prop("YJCFY", &TQWT_YKYJ_TaxItemHZXM::yjcfy_),
                   prop("FY", &TQWT_YKYJ_TaxItemHZXM::fy_), prop("LJSRE", &TQWT_YKYJ_TaxItemHZXM::ljsre_),
                   prop("LJFY", &TQWT_YKYJ_TaxItemHZXM::ljfy_), prop("LJJCFY", &TQWT_YKYJ_TaxItemHZXM::ljjcfy_),
                   prop("LJZXKC", &TQWT_YKYJ_TaxItemHZXM::ljzxkc_), prop("LJQTKC", &TQWT_YKYJ_TaxItemHZXM::ljqtkc_),
                   prop("LJZYKCDJZE", &TQWT_YKYJ_TaxItemHZXM::ljzykcdjze_),
                   prop("YNSSDE", &TQWT_YKYJ_TaxItemHZXM::ynssde_), prop("SL", &TQWT_YKYJ_TaxItemHZXM::sl_),
                   prop("SSKCS", &TQWT_YKYJ_TaxItemHZXM::sskcs_), prop("YNSE", &TQWT_YKYJ_TaxItemHZXM::ynse_),
                   prop("YBTSE", &TQWT_YKYJ_TaxItemHZXM::ybtse_),
                   readonlyProp("LJZXFJKC", &TQWT_YKYJ_TaxItemHZXM::ljzxfjkc_),
                   readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemHZXM::bqqtkc_),
                   readonlyProp("BQZXKC", &TQWT_YKYJ_TaxItemHZXM::bqzxkc_))
};

// The rate group of an income item for the quick-deduction tables.
enum class HzxmRateGroup { None, Yearly, Monthly, Labour, Flat20, Flat10 };
HzxmRateGroup HzxmRateGroupOf(const std::string& sdxm);

// A rate of the tax-formula dictionary (a fraction, at most 1) as summary records hold it, in
// percent: 0.03 gives 3.00. A value above 1 is taken as already in percent.
Currency PercentOfRate(Currency rate);

// One row of a group's quick-deduction table: the rate in percent and its quick deduction.
struct HzxmRateRow {
    const char* rate;
    const char* quickDeduction;
};
// The rows of a group in the order the editor offers them; empty for None.
std::vector<HzxmRateRow> HzxmRateTable(HzxmRateGroup group);

// The text a rate takes in the record keys and filters: the shortest decimal text (10.00 gives
// "10", 2.50 gives "2.5").
inline std::string RateKeyText(Currency rate) { return rate.toPlainString(); }

}  // namespace qwt::wagetax
