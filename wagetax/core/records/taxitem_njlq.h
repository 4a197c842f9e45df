#pragma once
// The annuity-receipt record: the income-item record with the contributions, the way the annuity
// is received (lump sum or not, receiving mode, receiving reason) and the other deductions. The
// tax is the calculation engine's; Calc only drops the receiving field that does not apply.
#include <cstdint>
#include <string>

#include "kernel/intf/ykyjitems.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

class RecordChecks;

class TQWT_YKYJ_TaxItemNJLQ : public BusinessObjectOn<TQWT_YKYJ_TaxItem, IQWT_YKYJ_TaxItemNJLQ> {
public:
    TQWT_YKYJ_TaxItemNJLQ();

    // IQWT_YKYJ_TaxItem (Reset stays the base's: the fields of this class survive it)
    Currency GetKCJJCHJ() override;  // BQQTKCHJ, never JCFY
    Currency GetQTJE() override;     // QT
    std::int32_t Verify(const std::string& rowId) override;
    void CopyFrom(IBusinessObject* source) override;
    void Calc(const std::string& params) override;

    // IQWT_YKYJ_TaxItemNJLQ
    Currency GetYWSJFE() override { return ywsjfe_; }
    Currency GetQBJFE() override { return qbjfe_; }
    std::int32_t GetFTYFS() override { return ftyfs_; }
    std::int32_t GetSFYCXLQ() override { return sfycxlq_; }
    void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) override { out = bqqtkc_; }
    void SetYWSJFE(Currency v) override { ywsjfe_ = v; }
    void SetQBJFE(Currency v) override { qbjfe_ = v; }
    void SetFTYFS(std::int32_t v) override { ftyfs_ = v; }
    void SetSFYCXLQ(std::int32_t v) override { sfycxlq_ = v; }
    void GetLQFS(std::string& out) override { out = lqfs_; }
    void GetLQYY(std::string& out) override { out = lqyy_; }
    void SetLQFS(const std::string& v) override { lqfs_ = v; }
    void SetLQYY(const std::string& v) override { lqyy_ = v; }

private:
    // The receiving-choice check: the field that applies must hold a code.
    void checkReceivingChoice(RecordChecks& checks);

    Currency ywsjfe_, qbjfe_;
    std::int32_t ftyfs_ = 0;
    std::int32_t sfycxlq_ = -1;  // not chosen
    ComPtr<TQWT_YKYJ_BQQTKC> bqqtkc_;
    std::string lqfs_, lqyy_;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemNJLQ, TQWT_YKYJ_TaxItem, prop("YWSJFE", &TQWT_YKYJ_TaxItemNJLQ::ywsjfe_),
                   prop("QBJFE", &TQWT_YKYJ_TaxItemNJLQ::qbjfe_), prop("FTYFS", &TQWT_YKYJ_TaxItemNJLQ::ftyfs_),
                   prop("SFYCXLQ", &TQWT_YKYJ_TaxItemNJLQ::sfycxlq_),
                   readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemNJLQ::bqqtkc_),
                   prop("LQFS", &TQWT_YKYJ_TaxItemNJLQ::lqfs_), prop("LQYY", &TQWT_YKYJ_TaxItemNJLQ::lqyy_))
};

}  // namespace qwt::wagetax
