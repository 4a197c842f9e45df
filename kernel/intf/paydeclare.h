#pragma once
// What the payment core asks of an income family's declarations. Each family offers it as a
// service of the factory under the family's own GUID below (its declaration manager may simply
// implement this interface too: the operations are those of every declaration manager, with the
// same arguments). A family whose library is not installed registers nothing and is left out.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"

namespace qwt {

struct IPayDeclareFamily : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6F0B2D5E-3C41-4E8A-9B17-52D8A0C4E911}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // Appends every declaration record of the current agent (per income month the latest one);
    // creates the list when none is given. 0, or -1 with the reason in the error information.
    virtual std::int32_t LoadDataList(std::int32_t unused, ComPtr<IQWT_DeclareInfos>& list) = 0;
    // Writes the record back (its payment flag and text changed); -1 with the reason.
    virtual std::int32_t SaveDeclareInfo(IQWT_DeclareInfo* info) = 0;
    // Asks the servers for the record's declaration feedback and stores it; -1 with the reason.
    virtual std::int32_t FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) = 0;
    // Asks the servers for the record's payment result and stores its payment flag; -1 with the
    // reason.
    virtual std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView* progress) = 0;

protected:
    ~IPayDeclareFamily() = default;
};

// The service names under which the families offer IPayDeclareFamily, by report category.
inline constexpr Guid PayFamilySB0701 = Guid::parse("{6F0B2D5E-3C41-4E8A-9B17-52D8A0C4E901}");  // comprehensive
inline constexpr Guid PayFamilySB0702 = Guid::parse("{6F0B2D5E-3C41-4E8A-9B17-52D8A0C4E902}");  // classified
inline constexpr Guid PayFamilySB0703 = Guid::parse("{6F0B2D5E-3C41-4E8A-9B17-52D8A0C4E903}");  // non-resident
inline constexpr Guid PayFamilySB0636 = Guid::parse("{6F0B2D5E-3C41-4E8A-9B17-52D8A0C4E904}");  // restricted shares

}  // namespace qwt
