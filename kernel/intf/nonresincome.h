#pragma once
// The non-resident income records of labour and royalty payments, the non-labour family
// (interest and dividends, lease, transfer, incidental income), the annual one-off bonus and the
// tax-deferred pension. Each interface adds its operations, in slot order, after those of its
// parent; writers store the value unchecked.
#include <cstdint>
#include <string>

#include "kernel/intf/nonres.h"

namespace qwt {

// Labour remuneration (0401, 0402, 0403, 0499). FY reads as 20 % of SRE whatever was written.
struct IQWT_FJM_TaxItemLWBC : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{65D372F4-2476-4E0B-9383-17805D3B3E43}");
    using Parent = IQWT_FJM_TaxItem;
    virtual Currency GetFY() = 0;
    virtual void SetFY(Currency v) = 0;
    virtual Currency GetYXKCSF() = 0;
    virtual Currency GetZYCB() = 0;
    virtual void SetYXKCSF(Currency v) = 0;
    virtual void SetZYCB(Currency v) = 0;

protected:
    ~IQWT_FJM_TaxItemLWBC() = default;
};

// Author's remuneration (0500).
struct IQWT_FJM_TaxItemGCSD : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{DD0622EC-8346-4230-9105-3ADFC228DF96}");
    using Parent = IQWT_FJM_TaxItem;
    virtual Currency GetFY() = 0;
    virtual void SetFY(Currency v) = 0;

protected:
    ~IQWT_FJM_TaxItemGCSD() = default;
};

// Royalties (0600); XDSL -1 claims no treaty rate.
struct IQWT_FJM_TaxItemTXQSYFSD : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{390D2CE5-6180-4692-A587-77931F9573CC}");
    using Parent = IQWT_FJM_TaxItem;
    virtual Currency GetXDSL() = 0;
    virtual void SetXDSL(Currency v) = 0;
    virtual Currency GetFY() = 0;
    virtual void SetFY(Currency v) = 0;

protected:
    ~IQWT_FJM_TaxItemTXQSYFSD() = default;
};

// The non-labour record: IsLDSD answers false and the record is keyed by its WYID. Its own two
// operations, GetWYID and SetWYID, are the base interface's: one id, reached either way.
struct IQWT_FJM_TaxItemFLDSD : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{604202C3-CFCD-411F-B9B3-55DCCA3E9C73}");
    using Parent = IQWT_FJM_TaxItem;

protected:
    ~IQWT_FJM_TaxItemFLDSD() = default;
};

// Interest, dividends and bonuses (0701-0707, 0799, 0708, 0709).
struct IQWT_FJM_TaxItemLGH : virtual IQWT_FJM_TaxItemFLDSD {
    static constexpr Guid IID = Guid::parse("{3082448D-F43C-483B-8F86-3495258D85F9}");
    using Parent = IQWT_FJM_TaxItemFLDSD;
    virtual Currency GetXDSL() = 0;
    virtual void SetXDSL(Currency v) = 0;
    // "0", "50" and "100" joined by CR LF, index 2; 0, or -1 after a failure.
    virtual std::int32_t GetJJBLList(std::string& list, std::int32_t& index) = 0;
    virtual Currency GetJJBL() = 0;
    virtual bool GetNCXYS() = 0;
    virtual void SetJJBL(Currency v) = 0;
    virtual void SetNCXYS(bool v) = 0;

protected:
    ~IQWT_FJM_TaxItemLGH() = default;
};

// Property lease (0801, 0899).
struct IQWT_FJM_TaxItemCCZL : virtual IQWT_FJM_TaxItemFLDSD {
    static constexpr Guid IID = Guid::parse("{96AA6F82-3C48-414C-BCA8-A694D67ECE61}");
    using Parent = IQWT_FJM_TaxItemFLDSD;
    virtual Currency GetYXKCSF() = 0;
    virtual void SetYXKCSF(Currency v) = 0;

protected:
    ~IQWT_FJM_TaxItemCCZL() = default;
};

// Property transfer (0904, 0905, 0999).
struct IQWT_FJM_TaxItemCCZRSD : virtual IQWT_FJM_TaxItemFLDSD {
    static constexpr Guid IID = Guid::parse("{51106276-4CDE-45E7-B6BE-249B17806E0E}");
    using Parent = IQWT_FJM_TaxItemFLDSD;
    virtual Currency GetYXKCSF() = 0;
    virtual Currency GetCCYZ() = 0;
    virtual std::int32_t GetSFTGCCYZPZ() = 0;
    virtual Currency GetTZDK() = 0;
    virtual Currency GetQTHJ() = 0;
    virtual void SetYXKCSF(Currency v) = 0;
    virtual void SetCCYZ(Currency v) = 0;
    virtual void SetSFTGCCYZPZ(std::int32_t v) = 0;
    virtual void SetTZDK(Currency v) = 0;
    virtual void SetQTHJ(Currency v) = 0;

protected:
    ~IQWT_FJM_TaxItemCCZRSD() = default;
};

// Incidental income (1001-1006, 1008, 1099): nothing beyond the non-labour record.
struct IQWT_FJM_TaxItemORSD : virtual IQWT_FJM_TaxItemFLDSD {
    static constexpr Guid IID = Guid::parse("{82EB2EF1-D7A2-442B-93D0-E88B8B22F0CB}");
    using Parent = IQWT_FJM_TaxItemFLDSD;

protected:
    ~IQWT_FJM_TaxItemORSD() = default;
};

// The annual one-off bonus (0103), taxed with the payee's wage record of the month.
struct IQWT_FJM_TaxItemQNJ : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{7C4FBE71-876F-4083-A00D-98CC95EB3897}");
    using Parent = IQWT_FJM_TaxItem;
    virtual Currency GetDYGZ() = 0;
    virtual Currency GetDYGZJCFY() = 0;
    virtual Currency GetYGZXJSDYJCFYECE() = 0;
    virtual Currency GetYXKCSF() = 0;
    virtual void SetYXKCSF(Currency v) = 0;
    virtual void SetDYGZ(Currency v) = 0;
    virtual void SetDYGZJCFY(Currency v) = 0;
    virtual void SetYGZXJSDYJCFYECE(Currency v) = 0;
    // 0 when the payee has a wage record in the current income month, else -1 and the reason.
    virtual std::int32_t CheckGzxjExist(std::string& msg) = 0;

protected:
    ~IQWT_FJM_TaxItemQNJ() = default;
};

// The tax-deferred commercial pension (0114).
struct IQWT_FJM_TaxItemSSDYXSYYLJ : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{17FAA79D-EBEE-4E0D-A446-BA68910B1CDC}");
    using Parent = IQWT_FJM_TaxItem;
    // The exempt quarter of SRE, rounded to two places; changes nothing.
    virtual Currency CalcMSSD() = 0;

protected:
    ~IQWT_FJM_TaxItemSSDYXSYYLJ() = default;
};

}  // namespace qwt
