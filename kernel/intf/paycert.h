#pragma once
// Tax payment certificates: the servers' record of one electronic tax ticket (number, deadline,
// amount, dates, state and the declaration form kinds it settles). Listed by the agreement-
// deduction payment service; kept in memory only.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/rtl/currency.h"

namespace qwt {

struct ITaxPayJSPZItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{49363097-22C9-4955-B65B-8E528544E711}");
    virtual void GetDZSPHM(std::string& out) = 0;
    virtual void SetDZSPHM(const std::string& value) = 0;
    virtual void GetXJQX(std::string& out) = 0;
    virtual void SetXJQX(const std::string& value) = 0;
    virtual Currency GetSJZJE() = 0;
    virtual void SetSJZJE(Currency value) = 0;
    virtual void GetKJRQ(std::string& out) = 0;
    virtual void SetKJRQ(const std::string& value) = 0;
    virtual void GetJKRQ(std::string& out) = 0;
    virtual void SetJKRQ(const std::string& value) = 0;
    // "01" not paid, "02" paid, "03" voided, "04" in process.
    virtual void GetJKZT(std::string& out) = 0;
    virtual void SetJKZT(const std::string& value) = 0;
    // The settled form kinds' codes joined by ",".
    virtual void GetYZPZZLDM(std::string& out) = 0;
    virtual void SetYZPZZLDM(const std::string& value) = 0;
    virtual void GetJKZTMC(std::string& out) = 0;  // empty for an unknown state
    virtual void GetBBMC(std::string& out) = 0;    // the form kinds' names joined by ",", each once

protected:
    ~ITaxPayJSPZItem() = default;
};

struct ITaxPayJSPZItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{5D545583-511B-403E-8D22-519097C46AEA}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<ITaxPayJSPZItem>& out) = 0;  // none outside the list
    virtual void SetItem(int index, ITaxPayJSPZItem* item) = 0;

protected:
    ~ITaxPayJSPZItems() = default;
};

}  // namespace qwt
