#pragma once
// Tax payment certificates (NA012): the records and their listing for the agreement-deduction
// payment service, which passes its batch query condition's state, period and payment-method
// filters.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/paycert.h"

namespace qwt::pay {

class TTaxPayJSPZItem : public BusinessObject<ITaxPayJSPZItem> {
    QWT_CLASS_NAME(TTaxPayJSPZItem)

public:
    void GetDZSPHM(std::string& out) override { out = dzsphm_; }
    void SetDZSPHM(const std::string& value) override { dzsphm_ = value; }
    void GetXJQX(std::string& out) override { out = xjqx_; }
    void SetXJQX(const std::string& value) override { xjqx_ = value; }
    Currency GetSJZJE() override { return sjzje_; }
    void SetSJZJE(Currency value) override { sjzje_ = value; }
    void GetKJRQ(std::string& out) override { out = kjrq_; }
    void SetKJRQ(const std::string& value) override { kjrq_ = value; }
    void GetJKRQ(std::string& out) override { out = jkrq_; }
    void SetJKRQ(const std::string& value) override { jkrq_ = value; }
    void GetJKZT(std::string& out) override { out = jkzt_; }
    void SetJKZT(const std::string& value) override { jkzt_ = value; }
    void GetYZPZZLDM(std::string& out) override { out = yzpzzldm_; }
    void SetYZPZZLDM(const std::string& value) override { yzpzzldm_ = value; }
    void GetJKZTMC(std::string& out) override;
    void GetBBMC(std::string& out) override;

private:
    std::string dzsphm_, xjqx_, kjrq_, jkrq_, jkzt_, yzpzzldm_;
    Currency sjzje_;
};

class TTaxPayJSPZItems : public ComImplements<TItems, ITaxPayJSPZItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<ITaxPayJSPZItem>& out) override { out = queryAs<ITaxPayJSPZItem>(item(index)); }
    void SetItem(int index, ITaxPayJSPZItem* value) override { TItems::SetItem(index, value); }
};

// The display name of a declaration form kind a certificate settles; empty for another code.
std::string CertificateFormName(const std::string& code);

// The filters of a listing, as the batch query condition holds them.
struct CertificateFilter {
    std::int32_t jkzt = -1;  // -1 any state; n keeps "0" + n
    std::string sdyfQ, sdyfZ;
    std::string skjnfs;  // empty: any payment method
};
// The agent's certificates of the period into list (made when none, emptied first): 0, or -1
// with the reason in error. The progress view may be none.
std::int32_t DownLoadJSPZItems(ComPtr<ITaxPayJSPZItems>& list, const CertificateFilter& filter,
                               IProgressView* progress, IErrorInfo* error);

}  // namespace qwt::pay
