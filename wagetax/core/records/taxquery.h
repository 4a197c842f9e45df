#pragma once
// The filter of an income-item manager's records: a new one covers the declaration month, with
// empty texts, the smallest date (no date filter) and -1 in SRE_Q, SRE_Z and SL (no filter).
#include <string>

#include "kernel/bo/querycondition.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

class TQWT_YKYJ_TaxQueryCondition : public BusinessObjectOn<TQueryCondition, IQWT_YKYJ_TaxQueryCondition> {
public:
    // The month comes from the declaration manager (asked again by every reset).
    TQWT_YKYJ_TaxQueryCondition();
    explicit TQWT_YKYJ_TaxQueryCondition(const std::string& sdyf);

    void GetSDXM(std::string& out) override { out = sdxm_; }
    TDateTime GetQSRQ() override { return qsrq_; }
    TDateTime GetZZRQ() override { return zzrq_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetSDYF_Q(std::string& out) override { out = sdyfQ_; }
    void GetSDYF_Z(std::string& out) override { out = sdyfZ_; }
    Currency GetSRE_Q() override { return sreQ_; }
    Currency GetSRE_Z() override { return sreZ_; }
    void SetSDXM(const std::string& value) override { sdxm_ = value; }
    void SetQSRQ(TDateTime value) override { qsrq_ = value; }
    void SetZZRQ(TDateTime value) override { zzrq_ = value; }
    void SetNSRID(const std::string& value) override { nsrid_ = value; }
    void SetSDYF_Q(const std::string& value) override { sdyfQ_ = value; }
    void SetSDYF_Z(const std::string& value) override { sdyfZ_ = value; }
    void SetSRE_Q(Currency value) override { sreQ_ = value; }
    void SetSRE_Z(Currency value) override { sreZ_ = value; }
    void ResetCondition(bool clearSDXM) override;
    void GetWYID(std::string& out) override { out = wyid_; }
    void SetWYID(const std::string& value) override { wyid_ = value; }
    Currency GetSL() override { return sl_; }
    void SetSL(Currency value) override { sl_ = value; }
    // The kernel condition's defaults, then the reset that also empties SDXM.
    void InitDefaults() override;

private:
    void resetTo(const std::string& sdyf, bool clearSDXM);

    std::string nsrid_, sdxm_, sdyfQ_, sdyfZ_, wyid_;
    TDateTime qsrq_ = MinDateTime, zzrq_ = MinDateTime;
    Currency sreQ_ = Currency::fromInt(-1), sreZ_ = Currency::fromInt(-1);
    Currency sl_ = Currency::fromInt(-1);

    QWT_PROPERTIES(TQWT_YKYJ_TaxQueryCondition, TQueryCondition,
                   prop("SDXM", &TQWT_YKYJ_TaxQueryCondition::sdxm_),
                   prop("QSRQ", &TQWT_YKYJ_TaxQueryCondition::qsrq_, PropKind::DateTime),
                   prop("ZZRQ", &TQWT_YKYJ_TaxQueryCondition::zzrq_, PropKind::DateTime),
                   prop("SDYF_Q", &TQWT_YKYJ_TaxQueryCondition::sdyfQ_),
                   prop("SDYF_Z", &TQWT_YKYJ_TaxQueryCondition::sdyfZ_),
                   prop("NSRID", &TQWT_YKYJ_TaxQueryCondition::nsrid_),
                   prop("SRE_Q", &TQWT_YKYJ_TaxQueryCondition::sreQ_),
                   prop("SRE_Z", &TQWT_YKYJ_TaxQueryCondition::sreZ_),
                   prop("WYID", &TQWT_YKYJ_TaxQueryCondition::wyid_),
                   prop("SL", &TQWT_YKYJ_TaxQueryCondition::sl_))
};

}  // namespace qwt::wagetax
