#pragma once
// UnionPay payment of the payment library: one payment record per declaration with the arrears
// lines it owes, the payment page's content and the payment result written back into the
// declaration of its income family.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// One arrears line as the servers report it.
struct ITaxPayYLQsxxItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{87C1156D-9C4C-4994-9F61-35601C3246D7}");
    virtual void GetSBXH(std::string& out) = 0;
    virtual void GetSKSSSWJGDM(std::string& out) = 0;
    virtual void GetVERSION(std::string& out) = 0;
    virtual void GetYBTSKXH(std::string& out) = 0;
    virtual Currency GetYBTYE() = 0;
    virtual Currency GetZNJ() = 0;
    virtual void GetJKQX(std::string& out) = 0;
    virtual void GetWYSBH(std::string& out) = 0;
    virtual void SetWYSBH(const std::string& value) = 0;
    virtual void SetJKQX(const std::string& value) = 0;
    virtual void SetSBXH(const std::string& value) = 0;
    virtual void SetSKSSSWJGDM(const std::string& value) = 0;
    virtual void SetVERSION(const std::string& value) = 0;
    virtual void SetYBTSKXH(const std::string& value) = 0;
    virtual void SetYBTYE(Currency value) = 0;
    virtual void SetZNJ(Currency value) = 0;
    virtual void GetSKZLDM(std::string& out) = 0;
    virtual void GetZSSBXH(std::string& out) = 0;
    virtual void SetSKZLDM(const std::string& value) = 0;
    virtual void SetZSSBXH(const std::string& value) = 0;

protected:
    ~ITaxPayYLQsxxItem() = default;
};

struct ITaxPayYLQsxxItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{98494A19-568C-411E-82FA-D7B484904CF9}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<ITaxPayYLQsxxItem>& out) = 0;  // none outside the list
    virtual void SetItem(int index, ITaxPayYLQsxxItem* item) = 0;

protected:
    ~ITaxPayYLQsxxItems() = default;
};

// One UnionPay payment of one declaration. JKZT holds the declaration's payment flag values:
// 0 not paid, 1 paid, 2 failed, 3 no payment needed, 4 frozen, 5 in processing, 6 unclear.
struct ITaxPayYLJkxxItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{C4357DBD-ACA1-40FB-9162-89E79425C6A6}");
    virtual void GetBBLB(std::string& out) = 0;
    virtual void GetJKFKXX(std::string& out) = 0;
    virtual void GetJKSJ(std::string& out) = 0;
    virtual std::int32_t GetJKZT() = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetQsxxItems(ComPtr<ITaxPayYLQsxxItems>& out) = 0;
    virtual std::int32_t GetSBLX() = 0;
    virtual void GetSBXH(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    // The principal tax owed: lines of the principal-tax kind (or none).
    virtual Currency GetYBTYE() = 0;
    // The late fee: late-fee lines' YBTYE and every other line's ZNJ.
    virtual Currency GetZNJ() = 0;
    virtual void GetWYSBH(std::string& out) = 0;
    virtual void SetWYSBH(const std::string& value) = 0;
    virtual void SetBBLB(const std::string& value) = 0;
    virtual void SetJKFKXX(const std::string& value) = 0;
    virtual void SetJKSJ(const std::string& value) = 0;
    virtual void SetJKZT(std::int32_t value) = 0;
    virtual void SetKJYWRID(std::int32_t value) = 0;
    virtual void SetQsxxItems(ITaxPayYLQsxxItems* value) = 0;
    virtual void SetSBLX(std::int32_t value) = 0;
    virtual void SetSBXH(const std::string& value) = 0;
    virtual void SetSDYF(const std::string& value) = 0;

protected:
    ~ITaxPayYLJkxxItem() = default;
};

struct ITaxPayYLJkxxItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{74D3A239-7A75-405E-86C9-30AED2EEA5BE}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual int IndexOfWYSBH(const std::string& wysbh) = 0;  // exact; -1 when none
    virtual void GetItem(int index, ComPtr<ITaxPayYLJkxxItem>& out) = 0;
    virtual void SetItem(int index, ITaxPayYLJkxxItem* item) = 0;

protected:
    ~ITaxPayYLJkxxItems() = default;
};

struct ITaxPayYLManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{C757F73E-7AD1-409E-9EAF-12DABE11490D}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void CreateQsxxItem(ComPtr<ITaxPayYLQsxxItem>& out) = 0;
    virtual void CreateQsxxItems(ComPtr<ITaxPayYLQsxxItems>& out) = 0;
    virtual void CreateJkxxItem(ComPtr<ITaxPayYLJkxxItem>& out) = 0;
    virtual void CreateJkxxItems(ComPtr<ITaxPayYLJkxxItems>& out) = 0;
    // 0 downloaded, 1 no declaration qualifies (nothing sent), -1 failure.
    virtual std::int32_t DownLoadQsxx(ComPtr<ITaxPayYLJkxxItems>& list, IProgressView* progress) = 0;
    // 0 with the payment page's content, 1 refused by the servers, -1 failure.
    virtual std::int32_t PayTax(ITaxPayYLJkxxItem* item, std::string& page, IProgressView* progress) = 0;
    virtual std::int32_t SaveJkxx(ITaxPayYLJkxxItem* item, IProgressView* progress) = 0;
    virtual std::int32_t FeedBack(ITaxPayYLJkxxItem* item, IProgressView* progress) = 0;
    virtual std::int32_t LoadJkxx(ComPtr<ITaxPayYLJkxxItems>& list, IProgressView* progress) = 0;
    virtual bool CanPayTax(ITaxPayYLJkxxItem* item) = 0;
    virtual std::int32_t LoadDeclareInfos(ComPtr<IQWT_DeclareInfos>& list) = 0;

protected:
    ~ITaxPayYLManager() = default;
};

}  // namespace qwt
