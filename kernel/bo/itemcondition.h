#pragma once
// The selection of an income family's item manager, for every family whose condition interface
// has these fields (income item, period dates, payee, month range, income and tax bounds): the
// kernel's person filters and the record's own fields. Every reset puts both months back to the
// family's current income month (Month), the dates to "no date" and the amounts to -1 (no bound).
#include <string>

#include "kernel/bo/querycondition.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

template <class I, std::string (*Month)()>
class TItemQueryCondition : public BusinessObjectOn<TQueryCondition, I> {
public:
    TItemQueryCondition() { ClearConditions(true); }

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
    void ClearConditions(bool clearSDXM) override {
        TQueryCondition::InitDefaults();  // not the override: it would come back here
        if (clearSDXM) sdxm_.clear();
        qsrq_ = zzrq_ = NoDate;
        nsrid_.clear();
        sdyfQ_ = Month();
        sdyfZ_ = sdyfQ_;
        seQ_ = seZ_ = sreQ_ = sreZ_ = Currency::fromInt(-1);
    }
    // The person filters' defaults, then every own field's, the income item included.
    void InitDefaults() override {
        TQueryCondition::InitDefaults();
        ClearConditions(true);
    }

private:
    static constexpr TDateTime NoDate{I::NoConditionDate};

    std::string nsrid_, sdxm_;
    TDateTime qsrq_ = NoDate, zzrq_ = NoDate;
    Currency seQ_ = Currency::fromInt(-1), seZ_ = Currency::fromInt(-1);
    Currency sreQ_ = Currency::fromInt(-1), sreZ_ = Currency::fromInt(-1);
    std::string sdyfQ_, sdyfZ_;

    QWT_PROPERTIES(TItemQueryCondition, TQueryCondition, prop("SDXM", &TItemQueryCondition::sdxm_),
                   prop("QSRQ", &TItemQueryCondition::qsrq_, PropKind::DateTime),
                   prop("ZZRQ", &TItemQueryCondition::zzrq_, PropKind::DateTime),
                   prop("SDYF_Q", &TItemQueryCondition::sdyfQ_), prop("SDYF_Z", &TItemQueryCondition::sdyfZ_),
                   prop("NSRID", &TItemQueryCondition::nsrid_), prop("SRE_Q", &TItemQueryCondition::sreQ_),
                   prop("SRE_Z", &TItemQueryCondition::sreZ_), prop("SE_Q", &TItemQueryCondition::seQ_),
                   prop("SE_Z", &TItemQueryCondition::seZ_))
};

}  // namespace qwt
