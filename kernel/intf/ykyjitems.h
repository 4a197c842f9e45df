#pragma once
// The per-item income records of comprehensive-income withholding and the summary record. Each
// interface adds its operations, in slot order, after those of IQWT_YKYJ_TaxItem; writers store
// the value unchecked. Readers of a deduction sub-object hand out a further reference to the one
// the record owns.
#include <cstdint>
#include <string>

#include "kernel/intf/ykyjrecords.h"

namespace qwt {

// Wages and salaries: the deductions of the month, the accumulated special additional deductions
// and the apportionment data of an individual without domicile.
struct IQWT_YKYJ_TaxItemGZXJ : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{574CF7D2-6403-4DA9-BC63-7CF21A47E825}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual void GetBQZXKC(ComPtr<IQWT_YKYJ_BQZXKC>& out) = 0;
    virtual void GetBQZXFJKC(ComPtr<IQWT_YKYJ_BQZXFJKC>& out) = 0;
    virtual void GetLJZXFJKC(ComPtr<IQWT_YKYJ_BQZXFJKC>& out) = 0;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual void GetSYGS(std::string& out) = 0;
    virtual void SetSYGS(const std::string& v) = 0;
    virtual Currency GetJNTS() = 0;
    virtual void SetJNTS(Currency v) = 0;
    virtual Currency GetJWTS() = 0;
    virtual void SetJWTS(Currency v) = 0;
    virtual Currency GetJNZF() = 0;
    virtual void SetJNZF(Currency v) = 0;
    virtual Currency GetJWZF() = 0;
    virtual void SetJWZF(Currency v) = 0;
    virtual Currency GetGZTS() = 0;  // JNTS + JWTS
    virtual Currency GetSRZE() = 0;  // JNZF + JWZF

protected:
    ~IQWT_YKYJ_TaxItemGZXJ() = default;
};

// Labour remuneration (0401, 0402, 0403, 0489, 0499).
struct IQWT_YKYJ_TaxItemLWBC : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{3D475958-8D5F-4227-9D52-FC6FA9A47032}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual Currency GetFY() = 0;
    virtual void SetFY(Currency v) = 0;
    virtual Currency GetJCFY() = 0;
    virtual void SetJCFY(Currency v) = 0;

protected:
    ~IQWT_YKYJ_TaxItemLWBC() = default;
};

// Author's remuneration.
struct IQWT_YKYJ_TaxItemGCSD : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{1C2E05CA-AD65-486D-AF48-4995E79065F8}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual Currency GetFY() = 0;
    virtual void SetFY(Currency v) = 0;
    // max(0, round2((SRE - FY) x 30 %)): the part free of tax by default.
    virtual Currency GetDefaultMSSD() = 0;

protected:
    ~IQWT_YKYJ_TaxItemGCSD() = default;
};

// Royalties.
struct IQWT_YKYJ_TaxItemTXQSYFSD : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{2A84B64A-39C3-4181-98C2-372B03FD4BD7}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual Currency GetFY() = 0;
    virtual void SetFY(Currency v) = 0;

protected:
    ~IQWT_YKYJ_TaxItemTXQSYFSD() = default;
};

// Annual one-off bonus.
struct IQWT_YKYJ_TaxItemQNJ : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{EF49FDDD-DE2D-4151-8101-A7560726573A}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual Currency GetDYGZ() = 0;
    virtual Currency GetDYGZJCFY() = 0;
    virtual Currency GetYGZXJSDYJCFYECE() = 0;
    virtual void SetDYGZ(Currency v) = 0;
    virtual void SetDYGZJCFY(Currency v) = 0;
    virtual void SetYGZXJSDYJCFYECE(Currency v) = 0;
    // 0 when the payee has a normal-wage record, else -1 with the reason.
    virtual std::int32_t CheckGzxjExist(std::string& message) = 0;
    // 0 when the payee has no bonus in another month of the year, else -1 with the reason.
    virtual std::int32_t CheckQnjExist(std::string& message) = 0;

protected:
    ~IQWT_YKYJ_TaxItemQNJ() = default;
};

// Annuity receipts.
struct IQWT_YKYJ_TaxItemNJLQ : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{AF40569E-7192-4C72-8C14-2D9EB656F7D8}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual Currency GetYWSJFE() = 0;
    virtual Currency GetQBJFE() = 0;
    virtual std::int32_t GetFTYFS() = 0;
    virtual std::int32_t GetSFYCXLQ() = 0;  // 1 lump sum, 0 not, -1 not chosen
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual void SetYWSJFE(Currency v) = 0;
    virtual void SetQBJFE(Currency v) = 0;
    virtual void SetFTYFS(std::int32_t v) = 0;
    virtual void SetSFYCXLQ(std::int32_t v) = 0;
    virtual void GetLQFS(std::string& out) = 0;
    virtual void GetLQYY(std::string& out) = 0;
    virtual void SetLQFS(const std::string& v) = 0;
    virtual void SetLQYY(const std::string& v) = 0;

protected:
    ~IQWT_YKYJ_TaxItemNJLQ() = default;
};

// Equity incentives.
struct IQWT_YKYJ_TaxItemGQJL : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{61B94478-39AD-4069-BE2B-A46D6EA7646B}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual Currency GetLJSRE() = 0;
    virtual void SetLJSRE(Currency v) = 0;
    virtual Currency GetQT() = 0;
    virtual void SetQT(Currency v) = 0;
    virtual void LoadPreMonthLJSRE() = 0;
    virtual void GetSYGS(std::string& out) = 0;
    virtual void SetSYGS(const std::string& v) = 0;
    virtual Currency GetJNTS() = 0;
    virtual void SetJNTS(Currency v) = 0;
    virtual Currency GetJWTS() = 0;
    virtual void SetJWTS(Currency v) = 0;
    virtual Currency GetJNZF() = 0;
    virtual void SetJNZF(Currency v) = 0;
    virtual Currency GetJWZF() = 0;
    virtual void SetJWZF(Currency v) = 0;
    virtual Currency GetGZTS() = 0;
    virtual Currency GetSRZE() = 0;
    virtual void LoadPreMonthYKJSE() = 0;

protected:
    ~IQWT_YKYJ_TaxItemGQJL() = default;
};

// One-off compensation on termination of a labour contract.
struct IQWT_YKYJ_TaxItemJCLDHTYCXBC : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{AA453642-FC13-4234-A896-9AADA5C962C1}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual Currency CalcMSSD() = 0;  // the lesser of SRE and three local annual average wages

protected:
    ~IQWT_YKYJ_TaxItemJCLDHTYCXBC() = default;
};

// One-off subsidy for early retirement.
struct IQWT_YKYJ_TaxItemTQTX : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{1598BDA3-2EFA-4DEE-85D1-5747EDB928D6}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual Currency GetNJJCFY() = 0;
    virtual std::int32_t GetYearNum() = 0;
    virtual Currency GetJCFY() = 0;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual void SetNJJCFY(Currency v) = 0;
    virtual void SetYearNum(std::int32_t v) = 0;
    virtual void SetJCFY(Currency v) = 0;

protected:
    ~IQWT_YKYJ_TaxItemTQTX() = default;
};

// Deferred performance pay and term rewards of heads of central state enterprises.
struct IQWT_YKYJ_TaxItemYQFZRSR : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{FDE16A49-5760-490D-902E-499A18309EBC}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;

protected:
    ~IQWT_YKYJ_TaxItemYQFZRSR() = default;
};

// Housing sold by the employer to employees below cost.
struct IQWT_YKYJ_TaxItemDWDJXZGSF : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{245FCEDC-600D-4DBD-9423-51DBA0803F3D}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;

protected:
    ~IQWT_YKYJ_TaxItemDWDJXZGSF() = default;
};

// One-off compensation for internal retirement.
struct IQWT_YKYJ_TaxItemNTBC : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{C89C5F72-D4CB-46A9-A953-D364E9B1347C}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual std::int32_t GetFTYFS() = 0;
    virtual Currency GetFTYSRE() = 0;  // SRE / FTYFS to four places; 0 when FTYFS is 0
    virtual void SetFTYFS(std::int32_t v) = 0;
    virtual void SetFTYSRE(Currency v) = 0;  // accepted and ignored: the value is derived

protected:
    ~IQWT_YKYJ_TaxItemNTBC() = default;
};

// Tax-deferred commercial pension received.
struct IQWT_YKYJ_TaxItemSSDYXSYYLJ : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{62196489-C56C-4F13-B768-E4E68DE25847}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual Currency CalcMSSD() = 0;  // round2(SRE x 25 %)
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;

protected:
    ~IQWT_YKYJ_TaxItemSSDYXSYYLJ() = default;
};

// The summary record: one agent's month totals of one income item at one rate. SL is a
// percentage (3.00 means 3 %).
struct IQWT_YKYJ_TaxItemHZXM : virtual IQWT_YKYJ_TaxItem {
    static constexpr Guid IID = Guid::parse("{7EBB3EC3-AC28-403C-82DB-300750419C38}");
    using Parent = IQWT_YKYJ_TaxItem;
    virtual Currency GetYJCFY() = 0;
    virtual Currency GetFY() = 0;
    virtual Currency GetLJSRE() = 0;
    virtual Currency GetLJFY() = 0;
    virtual Currency GetLJJCFY() = 0;
    virtual Currency GetLJZXKC() = 0;
    virtual Currency GetLJQTKC() = 0;
    virtual Currency GetLJZYKCDJZE() = 0;
    virtual Currency GetYNSSDE() = 0;
    virtual Currency GetSL() = 0;
    virtual Currency GetSSKCS() = 0;
    virtual Currency GetYNSE() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual void GetBQZXKC(ComPtr<IQWT_YKYJ_BQZXKC>& out) = 0;
    virtual void GetLJZXFJKC(ComPtr<IQWT_YKYJ_BQZXFJKC>& out) = 0;
    virtual void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) = 0;
    virtual void SetYJCFY(Currency v) = 0;
    virtual void SetFY(Currency v) = 0;
    virtual void SetLJSRE(Currency v) = 0;
    virtual void SetLJFY(Currency v) = 0;
    virtual void SetLJJCFY(Currency v) = 0;
    virtual void SetLJZXKC(Currency v) = 0;
    virtual void SetLJQTKC(Currency v) = 0;
    virtual void SetLJZYKCDJZE(Currency v) = 0;
    virtual void SetYNSSDE(Currency v) = 0;
    virtual void SetSL(Currency v) = 0;
    virtual void SetSSKCS(Currency v) = 0;
    virtual void SetYNSE(Currency v) = 0;
    virtual void SetYBTSE(Currency v) = 0;

protected:
    ~IQWT_YKYJ_TaxItemHZXM() = default;
};

}  // namespace qwt
