#pragma once
// The selection of a non-resident item manager: the common person filters and the record's own
// fields. Every reset puts both months back to the current income month, the dates to "no date"
// and the amounts to -1 (no filter).
#include <string>

#include "kernel/bo/querycondition.h"
#include "kernel/intf/nonres.h"

namespace qwt::nonres {

class TQWT_FJM_TaxQueryCondition : public BusinessObjectOn<TQueryCondition, IQWT_FJM_TaxQueryCondition> {
public:
    TQWT_FJM_TaxQueryCondition();

    void GetSDXM(std::string& out) override { out = sdxm_; }
    TDateTime GetQSRQ() override { return qsrq_; }
    TDateTime GetZZRQ() override { return zzrq_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetSDYF_Q(std::string& out) override { out = sdyfQ_; }
    void GetSDYF_Z(std::string& out) override { out = sdyfZ_; }
    Currency GetSRE_Q() override { return sreQ_; }
    Currency GetSRE_Z() override { return sreZ_; }
    Currency GetSE_Q() override { return seQ_; }
    Currency GetSE_Z() override { return seZ_; }
    void SetSDXM(const std::string& v) override { sdxm_ = v; }
    void SetQSRQ(TDateTime v) override { qsrq_ = v; }
    void SetZZRQ(TDateTime v) override { zzrq_ = v; }
    void SetNSRID(const std::string& v) override { nsrid_ = v; }
    void SetSDYF_Q(const std::string& v) override { sdyfQ_ = v; }
    void SetSDYF_Z(const std::string& v) override { sdyfZ_ = v; }
    void SetSRE_Q(Currency v) override { sreQ_ = v; }
    void SetSRE_Z(Currency v) override { sreZ_ = v; }
    void SetSE_Q(Currency v) override { seQ_ = v; }
    void SetSE_Z(Currency v) override { seZ_ = v; }
    void ClearConditions(bool clearSDXM) override;
    // The person filters' defaults, then every own field's, the income item included.
    void InitDefaults() override;

private:
    static constexpr TDateTime NoDate{IQWT_FJM_TaxQueryCondition::NoConditionDate};

    std::string nsrid_, sdxm_;
    TDateTime qsrq_ = NoDate, zzrq_ = NoDate;
    Currency seQ_ = Currency::fromInt(-1), seZ_ = Currency::fromInt(-1);
    Currency sreQ_ = Currency::fromInt(-1), sreZ_ = Currency::fromInt(-1);
    std::string sdyfQ_, sdyfZ_;

    QWT_PROPERTIES(TQWT_FJM_TaxQueryCondition, TQueryCondition, prop("SDXM", &TQWT_FJM_TaxQueryCondition::sdxm_),
                   prop("QSRQ", &TQWT_FJM_TaxQueryCondition::qsrq_, PropKind::DateTime),
                   prop("ZZRQ", &TQWT_FJM_TaxQueryCondition::zzrq_, PropKind::DateTime),
                   prop("SDYF_Q", &TQWT_FJM_TaxQueryCondition::sdyfQ_),
                   prop("SDYF_Z", &TQWT_FJM_TaxQueryCondition::sdyfZ_),
                   prop("NSRID", &TQWT_FJM_TaxQueryCondition::nsrid_),
                   prop("SRE_Q", &TQWT_FJM_TaxQueryCondition::sreQ_),
                   prop("SRE_Z", &TQWT_FJM_TaxQueryCondition::sreZ_),
                   prop("SE_Q", &TQWT_FJM_TaxQueryCondition::seQ_), prop("SE_Z", &TQWT_FJM_TaxQueryCondition::seZ_))
};

}  // namespace qwt::nonres
