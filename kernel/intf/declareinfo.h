#pragma once
// The declaration record every income family shares, its list, and the declaration-manager
// interface of every family. Operations in slot order.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// ---- declaration record ------------------------------------------------------------------------

// The actions a declaration's state allows; ordinal n is bit n of TDeclareActions.
enum class TDeclareAction : std::uint8_t { daDeclare, daFeedback, daCancel, daPay, daStartAmend, daRevokeAmend, daNull };
using TDeclareActions = std::uint8_t;
constexpr TDeclareActions declareActionBit(TDeclareAction a) {
    return static_cast<TDeclareActions>(1u << static_cast<unsigned>(a));
}

// One declaration of one income family for one agent and income month. Writers store unchecked.
struct IQWT_DeclareInfo : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{826FF7ED-F212-4BA9-8674-138896FFA500}");
    using Parent = IBusinessObject;
    virtual void GetWYSBH(std::string& out) = 0;
    virtual void GetBBLB(std::string& out) = 0;  // the family's declaration kind ("SB0701", ...)
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetKJYF(std::string& out) = 0;
    virtual std::int32_t GetSBRS() = 0;
    virtual std::int32_t GetSBRC() = 0;
    virtual std::int32_t GetSBCS() = 0;
    virtual std::int32_t GetSBBZ() = 0;
    virtual std::int32_t GetZFBZ() = 0;
    virtual TDateTime GetSBSJ() = 0;
    virtual TDateTime GetFKSJ() = 0;
    virtual std::int32_t GetSBLX() = 0;
    virtual Currency GetSRE() = 0;
    virtual Currency GetYNSE() = 0;
    virtual Currency GetYINGKJSE() = 0;
    virtual Currency GetYKJSE() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual std::int32_t GetSBFKBZ() = 0;
    virtual void GetSBFKXX(std::string& out) = 0;
    virtual std::int32_t GetKKFKBZ() = 0;
    virtual void GetKKFKXX(std::string& out) = 0;
    virtual void GetZFPCH(std::string& out) = 0;
    virtual void GetYZPZXH(std::string& out) = 0;
    virtual TDeclareActions GetAllowedActions() = 0;
    virtual void GetStatusText(std::string& out) = 0;
    virtual void GetYHDZSPHM(std::string& out) = 0;
    virtual void GetMD5BM(std::string& out) = 0;
    virtual void SetWYSBH(const std::string& value) = 0;
    virtual void SetKJYWRID(std::int32_t value) = 0;
    virtual void SetSDYF(const std::string& value) = 0;
    virtual void SetKJYF(const std::string& value) = 0;
    virtual void SetSBRS(std::int32_t value) = 0;
    virtual void SetSBRC(std::int32_t value) = 0;
    virtual void SetSBCS(std::int32_t value) = 0;
    virtual void SetSBBZ(std::int32_t value) = 0;
    virtual void SetZFBZ(std::int32_t value) = 0;
    virtual void SetSBSJ(TDateTime value) = 0;
    virtual void SetFKSJ(TDateTime value) = 0;
    virtual void SetSBLX(std::int32_t value) = 0;
    virtual void SetSRE(Currency value) = 0;
    virtual void SetYNSE(Currency value) = 0;
    virtual void SetYINGKJSE(Currency value) = 0;
    virtual void SetYKJSE(Currency value) = 0;
    virtual void SetYBTSE(Currency value) = 0;
    virtual void SetSBFKBZ(std::int32_t value) = 0;
    virtual void SetSBFKXX(const std::string& value) = 0;
    virtual void SetKKFKBZ(std::int32_t value) = 0;
    virtual void SetKKFKXX(const std::string& value) = 0;
    virtual void SetZFPCH(const std::string& value) = 0;
    virtual void SetYZPZXH(const std::string& value) = 0;
    virtual void SetYHDZSPHM(const std::string& value) = 0;
    virtual void SetMD5BM(const std::string& value) = 0;
    virtual void GetSBLSH(std::string& out) = 0;
    virtual void SetSBLSH(const std::string& value) = 0;
    virtual void GetYBLSH(std::string& out) = 0;
    virtual void GetSBXH(std::string& out) = 0;
    virtual void GetYSBLSH(std::string& out) = 0;
    virtual std::int32_t GetSYBZ() = 0;
    virtual void SetYBLSH(const std::string& value) = 0;
    virtual void SetSBXH(const std::string& value) = 0;
    virtual void SetYSBLSH(const std::string& value) = 0;
    virtual void SetSYBZ(std::int32_t value) = 0;
    virtual std::int32_t GetQDSY() = 0;  // always 1
    virtual void SetQDSY(std::int32_t value) = 0;

protected:
    ~IQWT_DeclareInfo() = default;
};

// The comprehensive-income kind of the declaration record ("SB0701"): its creation time, a
// further time kept and stored, and an integer held in memory only (0 when made, never stored).
struct IYKYJDeclareInfo : virtual IQWT_DeclareInfo {
    static constexpr Guid IID = Guid::parse("{0614F64D-AB62-4FCA-A891-8676E7EE4DF7}");
    using Parent = IQWT_DeclareInfo;
    virtual TDateTime GetSCSJ() = 0;
    virtual TDateTime GetZFSJ() = 0;
    virtual std::int32_t GetExtValue() = 0;
    virtual void SetSCSJ(TDateTime value) = 0;
    virtual void SetZFSJ(TDateTime value) = 0;
    virtual void SetExtValue(std::int32_t value) = 0;

protected:
    ~IYKYJDeclareInfo() = default;
};

// The list of declaration records. Typed forms beside those of IItems; SetItem with an index
// outside the list changes nothing.
struct IQWT_DeclareInfos : virtual IItems {
    static constexpr Guid IID = Guid::parse("{213F6F10-AD07-499B-AAA4-2C4EE24EA657}");
    using Parent = IItems;
    using IItems::Add;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual int Add(IQWT_DeclareInfo* info) = 0;
    virtual void GetItem(int index, ComPtr<IQWT_DeclareInfo>& out) = 0;  // none outside the list
    virtual void SetItem(int index, IQWT_DeclareInfo* info) = 0;
    virtual int IndexOfWYSBH(const std::string& wysbh) = 0;  // exact; -1 when none

protected:
    ~IQWT_DeclareInfos() = default;
};

// ---- declaration manager -------------------------------------------------------------------------

// The declaration manager of an income family, in the shape every family shares. Integer results:
// 0 done, -1 failed with the reason in the error information, unless said otherwise. A null
// progress view is allowed. A family offers these operations under its own identity as well.
struct IQWT_DeclareManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{C7825ACD-BDDD-44C9-92E7-1669F85A5193}");
    virtual std::int32_t Init() = 0;
    virtual void GetSDYF(std::string& out) = 0;  // the income month it works on, "yyyyMM"
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) = 0;  // the current month's record
    virtual void SetSDYF(const std::string& sdyf) = 0;
    virtual void NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) = 0;  // none on failure
    virtual void NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) = 0;
    virtual std::int32_t SaveDeclareInfo(IQWT_DeclareInfo* info) = 0;
    virtual void LoadData(const std::string& sdyf, ComPtr<IQWT_DeclareInfo>& out) = 0;  // none when absent
    virtual std::int32_t LoadDataList(std::int32_t unused, ComPtr<IQWT_DeclareInfos>& list) = 0;
    virtual std::int32_t Declare(IQWT_DeclareInfo* info, IProgressView* progress) = 0;
    virtual std::int32_t FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) = 0;
    virtual std::int32_t StartAmend(IQWT_DeclareInfo* info, IProgressView* progress) = 0;
    virtual std::int32_t RevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) = 0;
    virtual std::int32_t InvalidDeclare(IQWT_DeclareInfo* info, IProgressView* progress) = 0;
    virtual bool IsDeclared() = 0;
    virtual bool CanDeclare() = 0;
    virtual void ResetDeclareInfo() = 0;  // forgets the cached record; the next request loads it
    virtual bool GenerateQueryFile(IQWT_DeclareInfo* info, std::string& fileName, std::int32_t unused) = 0;
    virtual std::int32_t GenerateReport(IQWT_DeclareInfo* info, const std::string& fileName,
                                        IProgressView* progress) = 0;
    virtual std::int32_t CanDeclareEx(IProgressView* progress, const std::string& params) = 0;
    virtual std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView* progress) = 0;
    virtual std::int32_t LoadAllNsridListBySDYF(const std::string& sdyf, ComPtr<IStringList>& list,
                                                IProgressView* progress) = 0;
    // 1 when the next month is declared, 0 when not, -1 when the family cannot tell or fails.
    virtual std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo* info) = 0;
    virtual void GetNormalDeclareByAmend(IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out) = 0;

protected:
    ~IQWT_DeclareManager() = default;
};

}  // namespace qwt
