#pragma once
// The interfaces of the filing-type and donation dictionaries, the extended code lists with rows
// in use (education degrees, banks, relationships, special deductions) and the residence-address
// tree. Each dictionary's own operations follow those of its parent in slot order. Text
// arguments and results are UTF-8; lists are texts with every entry followed by CR LF.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dictbase.h"

namespace qwt {

// ---- filing types and donations ----------------------------------------------------------------

// Instalment filing forms (分期备案类型): the rows only.
struct IFQBALXCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{BBC96BEA-949E-4A2C-AE21-9C8BDD189AAD}");
    using Parent = IBaseCodeDict;

protected:
    ~IFQBALXCodeDict() = default;
};

// Donation deduction modes (捐赠方式) with their deduction ratios.
struct IYXLZJZECodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{DF0A5DF1-5382-464E-9605-2A810DFE5525}");
    using Parent = IBaseCodeDict;
    // Row of "限额扣除", "全额扣除" and "混合" in the names; -1 before a load.
    virtual std::int32_t LZBLCode_30() = 0;
    virtual std::int32_t LZBLCode_100() = 0;
    virtual std::int32_t LZBLCode_HH() = 0;
    // The ratio text ("0.30") of the row with that code; empty for an absent code.
    virtual void GetBLByDM(const std::string& code, std::string& out) = 0;

protected:
    ~IYXLZJZECodeDict() = default;
};

// Deferred-tax filing forms (递延纳税申报类型): the codes DYBA01 to DYBA04, empty before a load.
struct IDYBASBLBCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{DF68D7DB-D207-4DAF-B9B2-071AC3B433C5}");
    using Parent = IBaseCodeDict;
    virtual void BALB_FSSGS(std::string& out) = 0;
    virtual void BALB_SSGS(std::string& out) = 0;
    virtual void BALB_JSRG(std::string& out) = 0;
    virtual void BALB_NDBGB(std::string& out) = 0;

protected:
    ~IDYBASBLBCodeDict() = default;
};

// Deferred-tax data kinds (递延纳税数据类型): the codes DYBA0101 to DYBA0401, empty before a load.
struct IDYBASJLBCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{194945B8-2FCB-4FA4-BBBB-B5807A85242E}");
    using Parent = IBaseCodeDict;
    virtual void FSSGS_GPQQ(std::string& out) = 0;
    virtual void FSSGS_GQJL(std::string& out) = 0;
    virtual void FSSGS_XZXGP(std::string& out) = 0;
    virtual void SSGS_GPQQ(std::string& out) = 0;
    virtual void SSGS_GQJL(std::string& out) = 0;
    virtual void SSGS_XZXGP(std::string& out) = 0;
    virtual void JSRG_BASE(std::string& out) = 0;
    virtual void NDBGB(std::string& out) = 0;

protected:
    ~IDYBASJLBCodeDict() = default;
};

// Kinds of technology contributed for deferred tax (递延纳税备案技术成果类型): 1 to 6 after a load.
struct IDYBAJSCGCodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{A990D459-8C6A-48D6-A786-81699F066E5E}");
    using Parent = IBaseCodeDict;
    virtual std::int32_t JSZL() = 0;
    virtual std::int32_t JSJZZ() = 0;
    virtual std::int32_t JCDL() = 0;
    virtual std::int32_t ZWPZ() = 0;
    virtual std::int32_t SWYY() = 0;
    virtual std::int32_t QTCG() = 0;

protected:
    ~IDYBAJSCGCodeDict() = default;
};

// ---- extended code lists -----------------------------------------------------------------------

// A code list that also keeps the codes and names of the rows marked in use.
struct IBaseCodeDictEx : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{29B4D49B-206A-4A49-8F25-D3FFF507609A}");
    using Parent = IBaseCodeDict;
    virtual void GetInUseCodeList(std::string& out) = 0;
    virtual void GetInUseNameList(std::string& out) = 0;
    // Index from 0 in the in-use lists, or -1.
    virtual std::int32_t IndexOfInUseCode(const std::string& code) = 0;
    virtual std::int32_t IndexOfInUseName(const std::string& name) = 0;

protected:
    ~IBaseCodeDictEx() = default;
};

// Education degrees (学历). The object answers IBaseCodeDictEx too; its in-use lists stay empty.
struct IXELICodeDict : virtual IBaseCodeDict {
    static constexpr Guid IID = Guid::parse("{8637B00A-0986-452B-A35E-2080CA79140D}");
    using Parent = IBaseCodeDict;

protected:
    ~IXELICodeDict() = default;
};

// Banks (开户银行).
struct IBanksCodeDict : virtual IBaseCodeDictEx {
    static constexpr Guid IID = Guid::parse("{FD53748F-AA04-487B-BF99-D88038030EF9}");
    using Parent = IBaseCodeDictEx;

protected:
    ~IBanksCodeDict() = default;
};

// Relationship to the payee (与纳税人关系), with the fixed codes and the elder-support and child
// code lists.
struct IRelationShipCodeDict : virtual IBaseCodeDictEx {
    static constexpr Guid IID = Guid::parse("{D8026A65-2852-4AD8-994F-4AA0D9E86147}");
    using Parent = IBaseCodeDictEx;
    virtual void GetSelfCode(std::string& out) = 0;
    virtual void GetSpouseCode(std::string& out) = 0;
    virtual void GetSonCode(std::string& out) = 0;
    virtual void GetDaughterCode(std::string& out) = 0;
    virtual void GetGrandparentCode(std::string& out) = 0;
    virtual void GetParentCode(std::string& out) = 0;
    virtual void GetSiblingCode(std::string& out) = 0;
    virtual void GetElderCodeList(std::string& out) = 0;
    virtual void GetChildCodeList(std::string& out) = 0;
    // A list no load fills: always empty.
    virtual void GetOtherCodeList(std::string& out) = 0;
    virtual void GetElderNameList(std::string& out) = 0;
    virtual std::int32_t IndexOfElderCode(const std::string& code) = 0;

protected:
    ~IRelationShipCodeDict() = default;
};

// Special deductions (专项扣除): the top-level rows of the rules, with the codes and names of
// children's education (0100) and serious-illness medical costs (0200).
struct ITaxDeductCodeDict : virtual IBaseCodeDictEx {
    static constexpr Guid IID = Guid::parse("{B24AB744-248A-451E-B24A-968BF75C12F8}");
    using Parent = IBaseCodeDictEx;
    virtual void ZNJYZCDM(std::string& out) = 0;
    virtual void ZNJYZCMC(std::string& out) = 0;
    virtual void DBYLCZDM(std::string& out) = 0;
    virtual void DBYLCZMC(std::string& out) = 0;

protected:
    ~ITaxDeductCodeDict() = default;
};

// ---- residence address -------------------------------------------------------------------------

// The four-level tree of provinces, cities, districts and streets behind residence addresses.
// Operations by name find each level by its name among the children of the level above, those by
// code by its code; a miss at any step gives empty text. UpdateDict reads the data on the
// caller's thread and returns once the tree is being built in the background; look-ups meanwhile
// answer from the tree of the previous load, never from a half-built one.
struct IJZDZCodeDict : virtual ICodeDict {
    static constexpr Guid IID = Guid::parse("{1AF84379-E198-4604-A278-6F89163F9078}");
    using Parent = ICodeDict;
    virtual void GetProvinceCodeList(std::string& out) = 0;
    virtual void GetProvinceNameList(std::string& out) = 0;
    virtual void GetProvinceNameByCode(const std::string& provinceCode, std::string& out) = 0;
    virtual void GetProvinceCodeByName(const std::string& provinceName, std::string& out) = 0;
    virtual void GetCityCodeByName(const std::string& provinceName, const std::string& cityName,
                                   std::string& out) = 0;
    virtual void GetCityCodeList(const std::string& provinceName, std::string& out) = 0;
    virtual void GetCityNameByCode(const std::string& provinceCode, const std::string& cityCode,
                                   std::string& out) = 0;
    virtual void GetCityNameList(const std::string& provinceName, std::string& out) = 0;
    virtual void GetDistrictCodeByName(const std::string& provinceName, const std::string& cityName,
                                       const std::string& districtName, std::string& out) = 0;
    virtual void GetDistrictCodeList(const std::string& provinceName, const std::string& cityName,
                                     std::string& out) = 0;
    virtual void GetDistrictNameByCode(const std::string& provinceCode, const std::string& cityCode,
                                       const std::string& districtCode, std::string& out) = 0;
    virtual void GetDistrictNameList(const std::string& provinceName, const std::string& cityName,
                                     std::string& out) = 0;
    virtual void GetStreetCodeByName(const std::string& provinceName, const std::string& cityName,
                                     const std::string& districtName, const std::string& streetName,
                                     std::string& out) = 0;
    virtual void GetStreetCodeList(const std::string& provinceName, const std::string& cityName,
                                   const std::string& districtName, std::string& out) = 0;
    virtual void GetStreetNameByCode(const std::string& provinceCode, const std::string& cityCode,
                                     const std::string& districtCode, const std::string& streetCode,
                                     std::string& out) = 0;
    virtual void GetStreetNameList(const std::string& provinceName, const std::string& cityName,
                                   const std::string& districtName, std::string& out) = 0;
    // Provinces without Hong Kong (810000), Macau (820000) and Taiwan (710000).
    virtual void GetProvincesCodeListWithoutGAT(std::string& out) = 0;
    virtual void GetProvincesNameListWithoutGAT(std::string& out) = 0;
    // Every province, then 深圳市, 大连市, 青岛市, 宁波市 and 厦门市.
    virtual void GetProvinceAndCityCodeList(std::string& out) = 0;
    virtual void GetProvinceAndCityNameList(std::string& out) = 0;
    virtual void GetProvinceAndCityNameByCode(const std::string& code, std::string& out) = 0;
    virtual void GetProvinceAndCityCodeByName(const std::string& name, std::string& out) = 0;
    // A 6-character code among the regions, a code of 7 or more characters among the streets;
    // shorter codes are false.
    virtual bool AddressCodeExist(const std::string& code) = 0;
    // Waits until every load started so far has been built and swapped in; the result of the
    // last one (0, or -1 with the reason in the error information; 0 when none was started).
    virtual std::int32_t WaitForUpdate() = 0;

protected:
    ~IJZDZCodeDict() = default;
};

}  // namespace qwt
