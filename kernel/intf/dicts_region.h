#pragma once
// The interfaces of the dictionaries that describe a payee and the reliefs a return may claim:
// countries or regions, administrative divisions, payee states, sexes, the exemption information
// (with the tax-treaty contents and treaties), the exemption information by preference type,
// the foreigners' tax formulas, positions, treaty tax rates and the yes/no choice.
// Each interface's own operations follow those of its parent in slot order. Text arguments and
// results are UTF-8; "lines" means every entry followed by CR LF; empty means nothing to give.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dictbase.h"

namespace qwt {

// Countries or regions of nationality (国家或地区): code, name and short name (the alias).
struct IGJDQCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{558AD0C5-DAF5-4A02-9CF9-3D2DD95002C3}");
    using Parent = IBaseCodeDict;
    // The fixed codes of China and its regions and the short names the last good load gave them.
    virtual void Get156DM(std::string& out) = 0;
    virtual void Get156JC(std::string& out) = 0;
    virtual void Get344DM(std::string& out) = 0;
    virtual void Get344JC(std::string& out) = 0;
    virtual void Get446DM(std::string& out) = 0;
    virtual void Get446JC(std::string& out) = 0;
    virtual void Get158DM(std::string& out) = 0;
    virtual void Get158JC(std::string& out) = 0;
    // Exactly one of "156", "344", "446", "158".
    virtual bool IsZGDM(const std::string& code) = 0;
    virtual bool IsZGMC(const std::string& name) = 0;
    // The short names a payee with that identity-document type may hold, as lines.
    virtual void GetGJJCTextByZZLX(const std::string& documentType, std::string& out) = 0;

protected:
    ~IGJDQCodeDict() = default;
};

// Administrative divisions (行政区划代码): four-character codes, "xx00" the provinces.
struct IXZQHDMCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{C040963A-9DA1-44B0-8F09-3926B939C956}");
    using Parent = IBaseCodeDict;
    // Province name, two blanks, division name; trimmed.
    virtual void GetSSMCByDM(const std::string& code, std::string& out) = 0;

protected:
    ~IXZQHDMCodeDict() = default;
};

// Payee state (纳税人状态).
struct INSRZTCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{2B14ECFC-2C41-4552-B78F-69FB8F3D5894}");
    using Parent = IBaseCodeDict;

protected:
    ~INSRZTCodeDict() = default;
};

// Sex (性别), with the prompt row "-1" of a selection box first.
struct INSRXBCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{1A1882EB-956A-4B26-A33F-337F8CEF956D}");
    using Parent = IBaseCodeDict;

protected:
    ~INSRXBCodeDict() = default;
};

// Exemption information (减免信息): exemption items with their natures, the tax-treaty contents
// and treaties, and the fixed treaty relief table. Loaded when created and by Update.
struct IJMXXCodeDict : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{B0537904-AF81-411C-A932-58A11DBCE252}");
    virtual void GetJMSXDMText(std::string& out) = 0;
    virtual void GetJMSXMCText(std::string& out) = 0;
    virtual void GetJMXZDMText(const std::string& itemCode, std::string& out) = 0;
    virtual void GetJMXZMCText(const std::string& itemCode, std::string& out) = 0;
    virtual void GetYXJMSXDMText(std::string& out) = 0;
    virtual void GetYXJMSXMCText(std::string& out) = 0;
    virtual void GetYXJMXZDMText(const std::string& itemCode, std::string& out) = 0;
    virtual void GetYXJMXZMCText(const std::string& itemCode, std::string& out) = 0;
    virtual void GetXDNRDMText(std::string& out) = 0;
    virtual void GetXDNRMCText(std::string& out) = 0;
    virtual bool IsLoaded() = 0;
    virtual void GetLXXDNRDM(std::string& out) = 0;   // interest "11"
    virtual void GetGXXDNRDM(std::string& out) = 0;   // dividends "10"
    virtual void GetTXQXDNRDM(std::string& out) = 0;  // royalties "12"
    virtual void GetStartMonth(std::string& out) = 0;
    virtual void GetJMSXMCByDM(const std::string& itemCode, std::string& out) = 0;
    virtual void GetYXJMSXDMByMC(const std::string& itemName, std::string& out) = 0;
    virtual void GetJMXZMCByDM(const std::string& itemCode, const std::string& natureCode, std::string& out) = 0;
    virtual void GetYXJMXZDMByMC(const std::string& itemCode, const std::string& natureName, std::string& out) = 0;
    virtual void GetXDNRMCByDM(const std::string& contentCode, std::string& out) = 0;
    virtual void GetXDNRDMByMC(const std::string& contentName, std::string& out) = 0;
    // Reloads both files; the month (empty: the income month in force) decides the loaded flag.
    virtual void Update(const std::string& month) = 0;
    // A new instance, loaded on its own.
    virtual void NewJMXXCodeDict(ComPtr<IJMXXCodeDict>& out) = 0;
    virtual void GetLoadedJMSXDM(std::string& out) = 0;
    virtual void GetXDJMSXDMByXDNR(const std::string& contentCode, std::string& out) = 0;
    virtual void GetXDJMSXDMByXDNR2(const std::string& contentCode, std::string& out) = 0;
    virtual void GetXDJMSXMCByXDNR(const std::string& contentCode, std::string& out) = 0;
    virtual void GetXDJMSXMCByXDNR2(const std::string& contentCode, std::string& out) = 0;
    virtual void GetXDJMXZDM(const std::string& contentCode, const std::string& itemCode, std::string& out) = 0;
    virtual void GetXDJMXZDM2(const std::string& contentCode, const std::string& itemCode, std::string& out) = 0;
    virtual void GetXDJMXZMC(const std::string& contentCode, const std::string& itemCode, std::string& out) = 0;
    virtual void GetXDJMXZMC2(const std::string& contentCode, const std::string& itemCode, std::string& out) = 0;
    virtual void GetSSXDDMText(std::string& out) = 0;
    virtual void GetXYSSXDDMText(std::string& out) = 0;
    virtual void GetSSXDMCText(std::string& out) = 0;
    virtual void GetXYSSXDMCText(std::string& out) = 0;
    virtual void GetSSXDMCByDM(const std::string& treatyCode, std::string& out) = 0;
    virtual void GetSSXDDMByMC(const std::string& treatyName, std::string& out) = 0;
    virtual void GetXDJMSXMCByDM(const std::string& contentCode, const std::string& itemCode, std::string& out) = 0;
    virtual void GetXDJMSXDMByMC(const std::string& contentCode, const std::string& itemName, std::string& out) = 0;
    virtual void GetXDJMXZMCByDM(const std::string& contentCode, const std::string& itemCode,
                                 const std::string& natureCode, std::string& out) = 0;
    virtual void GetXDJMXZDMByMC(const std::string& contentCode, const std::string& itemCode,
                                 const std::string& natureName, std::string& out) = 0;
    virtual void GetCJGLJMSXDM(std::string& out) = 0;
    virtual void GetCJGLJMSXMC(std::string& out) = 0;
    virtual void GetSSYHSXDMByXDNR(const std::string& contentCode, std::string& out) = 0;
    virtual void GetSSYHSXMCByXDNR(const std::string& contentCode, std::string& out) = 0;
    virtual void GetJMJZDMByXDNR(const std::string& contentCode, std::string& out) = 0;
    virtual void GetJMJZMCByXDNR(const std::string& contentCode, std::string& out) = 0;

protected:
    ~IJMXXCodeDict() = default;
};

// Exemption information by preference type (减免信息优惠类型): exemption items per preference flag
// and income-item category, each nature with its period of validity. Every operation but
// GetYHJMSXMCByDM and GetYHJMSXDMByMC takes the preference flag (0 or 1) and an income-item code
// first; periods are "yyyy-MM-dd" texts.
struct IJMXXYHCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{2FA779A9-8366-48D3-854F-96A2F79F6D28}");
    using Parent = IBaseCodeDict;
    virtual void GetYHJMSXDMText(std::int32_t flag, const std::string& incomeItem, std::string& out) = 0;
    virtual void GetYHJMSXMCText(std::int32_t flag, const std::string& incomeItem, std::string& out) = 0;
    virtual void GetYHYXJMXZDMText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                   std::string& out) = 0;
    virtual void GetYHYXJMXZMCText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                   std::string& out) = 0;
    virtual void GetYHJMXZDMText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                 std::string& out) = 0;
    virtual void GetYHJMXZMCText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                 std::string& out) = 0;
    virtual void GetYHJMSXMCByDM(const std::string& itemCode, std::string& out) = 0;
    virtual void GetYHJMSXDMByMC(const std::string& itemName, std::string& out) = 0;
    virtual void GetYHJMXZMCByDM(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                 const std::string& natureCode, std::string& out) = 0;
    virtual void GetYHYXJMXZDMByMC(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                   const std::string& natureName, std::string& out) = 0;
    // 0 when a matching item exists, -1 otherwise.
    virtual std::int32_t VerifyJMSXDM(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode) = 0;
    virtual void GetQJJMSXDMText(std::int32_t flag, const std::string& incomeItem, const std::string& periodStart,
                                 const std::string& periodEnd, std::string& out) = 0;
    virtual void GetQJJMSXMCText(std::int32_t flag, const std::string& incomeItem, const std::string& periodStart,
                                 const std::string& periodEnd, std::string& out) = 0;
    virtual void GetQJJMXZDMText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                 const std::string& periodStart, const std::string& periodEnd, std::string& out) = 0;
    virtual void GetQJJMXZMCText(std::int32_t flag, const std::string& incomeItem, const std::string& itemCode,
                                 const std::string& periodStart, const std::string& periodEnd, std::string& out) = 0;

protected:
    ~IJMXXYHCodeDict() = default;
};

// The formulas by which foreigners' wages are taxed (外籍人员适用公式) and the choice of formula.
struct ISYGSCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{3658AFF7-1DD8-4998-889C-C5043E981063}");
    using Parent = IBaseCodeDict;
    virtual void GetSYGS0DM(std::string& out) = 0;
    virtual void GetSYGS0MC(std::string& out) = 0;
    virtual void GetSYGS1DM(std::string& out) = 0;
    virtual void GetSYGS1MC(std::string& out) = 0;
    virtual void GetSYGS2DM(std::string& out) = 0;
    virtual void GetSYGS2MC(std::string& out) = 0;
    virtual void GetSYGS3DM(std::string& out) = 0;
    virtual void GetSYGS3MC(std::string& out) = 0;
    virtual void GetSYGS4DM(std::string& out) = 0;
    virtual void GetSYGS4MC(std::string& out) = 0;
    virtual void GetSYGS5DM(std::string& out) = 0;
    virtual void GetSYGS5MC(std::string& out) = 0;
    virtual void GetSYGS6DM(std::string& out) = 0;
    virtual void GetSYGS6MC(std::string& out) = 0;
    virtual void GetSYGS7DM(std::string& out) = 0;
    virtual void GetSYGS7MC(std::string& out) = 0;
    virtual void GetSYGS8DM(std::string& out) = 0;
    virtual void GetSYGS8MC(std::string& out) = 0;
    // The formula code for a payee; empty when no formula fits the residence-days code.
    virtual void GetSYGSDM(bool hasDomicile, bool treatyResident, bool seniorExecutive,
                           const std::string& residenceDaysCode, std::string& out) = 0;

protected:
    ~ISYGSCodeDict() = default;
};

// Position level (职务).
struct IZIWUCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{648C5159-A1D8-4E2A-9473-AE1555970722}");
    using Parent = IBaseCodeDict;
    virtual void GetGCZWDM(std::string& out) = 0;
    virtual void GetGCZWMC(std::string& out) = 0;
    virtual void GetZCZWDM(std::string& out) = 0;
    virtual void GetZCZWMC(std::string& out) = 0;
    virtual void GetPTZWDM(std::string& out) = 0;
    virtual void GetPTZWMC(std::string& out) = 0;

protected:
    ~IZIWUCodeDict() = default;
};

// Treaty tax rates (协定税率) allowed per income item, as percent texts with two decimals.
struct IXDSLCodeDict : virtual ICodeDict {
    static constexpr Guid IID = Guid::parse("{C26D9606-A2B3-4778-A577-0305DC1EB1BA}");
    using Parent = ICodeDict;
    // The rates joined by commas; empty when no record applies.
    virtual void GetXDSLText(const std::string& incomeItem, const std::string& period, std::string& out) = 0;
    virtual void GetXDSLLines(const std::string& incomeItem, const std::string& period, std::string& out) = 0;
    // Position of the rate, -1 when it is not listed, 0 when no record applies.
    virtual std::int32_t IndexOfXDSL(const std::string& rate, const std::string& incomeItem,
                                     const std::string& period) = 0;

protected:
    ~IXDSLCodeDict() = default;
};

// The yes/no choice (是否) and the reading of yes/no texts.
struct ISIFUCodeDict : virtual ICodeDict {
    static constexpr Guid IID = Guid::parse("{AB95B6E4-2AE3-4ACF-ADBD-F2A83A5046B5}");
    using Parent = ICodeDict;
    virtual void GetQXZMC(std::string& out) = 0;
    virtual void GetShiMC(std::string& out) = 0;
    virtual void GetFouMC(std::string& out) = 0;
    virtual void GetSFCaption(std::string& out) = 0;
    virtual void GetSFMCText(std::string& out) = 0;
    // 1 yes, 0 no, -1 neither.
    virtual std::int8_t StrToSF(const std::string& text) = 0;
    virtual std::int32_t StrToSFInt(const std::string& text) = 0;
    virtual void GetMCBySF(std::int8_t value, std::string& out) = 0;
    virtual void GetMCBySFDM(const std::string& text, std::string& out) = 0;
    virtual void GetSFDMText(std::string& out) = 0;
    virtual void GetAllSFMCText(std::string& out) = 0;
    virtual void SetQXZMC(const std::string& text) = 0;
    virtual void SetShiMC(const std::string& text) = 0;
    virtual void SetFouMC(const std::string& text) = 0;

protected:
    ~ISIFUCodeDict() = default;
};

}  // namespace qwt
