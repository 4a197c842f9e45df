#pragma once
// Four small dictionaries built into the program: the formulas by which foreigners' wages are
// taxed with the choice of formula, the position levels, the treaty tax rates per income item and
// the yes/no choice with the reading of yes/no texts.
#include <functional>
#include <string>
#include <vector>

#include "codedict/dictbase.h"
#include "codedict/smalldicts.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"

namespace qwt {

class TSYGSCodeDict : public TBuiltInCodeDict<ISYGSCodeDict> {
    QWT_CLASS_NAME(TSYGSCodeDict)

public:
    // Where the residence-days codes come from; none: the accumulated-residence-days dictionary
    // of the code-dictionary service (a local instance when the service cannot be reached).
    using ResidenceDaysSource = std::function<ComPtr<ILJJZTSCodeDict>()>;
    explicit TSYGSCodeDict(ResidenceDaysSource source = {});

    void GetSYGS0DM(std::string& out) override { out = "0"; }
    void GetSYGS0MC(std::string& out) override { out = "公式(1) 不超过90天(非高管)"; }
    void GetSYGS1DM(std::string& out) override { out = "1"; }
    void GetSYGS1MC(std::string& out) override { out = "公式(4) 不超过90天(高管)"; }
    void GetSYGS2DM(std::string& out) override { out = "2"; }
    void GetSYGS2MC(std::string& out) override { out = "公式(2) 超过90天不满183天(非高管)"; }
    void GetSYGS3DM(std::string& out) override { out = "3"; }
    void GetSYGS3MC(std::string& out) override { out = "公式(3) 超过90天不满183天(高管)"; }
    void GetSYGS4DM(std::string& out) override { out = "4"; }
    void GetSYGS4MC(std::string& out) override { out = "公式(1) 税收协定居民不超过183天"; }
    void GetSYGS5DM(std::string& out) override { out = "5"; }
    void GetSYGS5MC(std::string& out) override { out = "公式(3) 满183天的年度连续不满六年"; }
    void GetSYGS6DM(std::string& out) override { out = "6"; }
    void GetSYGS6MC(std::string& out) override { out = "公式(2) 税收协定居民超过183天，但满183天的年度连续不满六年"; }
    void GetSYGS7DM(std::string& out) override { out = "7"; }
    void GetSYGS7MC(std::string& out) override { out = "公式(5) 满183天的年度连续满六年"; }
    void GetSYGS8DM(std::string& out) override { out = "8"; }
    void GetSYGS8MC(std::string& out) override { out = "公式(5) 有住所居民"; }
    void GetSYGSDM(bool hasDomicile, bool treatyResident, bool seniorExecutive, const std::string& residenceDaysCode,
                   std::string& out) override;

private:
    ResidenceDaysSource source_;
};

class TZIWUCodeDict : public TBuiltInCodeDict<IZIWUCodeDict> {
    QWT_CLASS_NAME(TZIWUCodeDict)

public:
    TZIWUCodeDict();
    void GetGCZWDM(std::string& out) override { out = "1"; }
    void GetGCZWMC(std::string& out) override { out = "高层"; }
    // The middle level is known to the getters but is no row.
    void GetZCZWDM(std::string& out) override { out = "2"; }
    void GetZCZWMC(std::string& out) override { out = "中层"; }
    void GetPTZWDM(std::string& out) override { out = "3"; }
    void GetPTZWMC(std::string& out) override { out = "普通"; }
};

class TXDSLCodeDict : public BusinessObjectOn<TCodeDict, IXDSLCodeDict> {
    QWT_CLASS_NAME(TXDSLCodeDict)

public:
    // One income item's rates, optionally bounded by validity texts.
    struct RateRecord {
        std::string incomeItem;
        std::string validFrom;
        std::string validTo;
        std::vector<std::string> rates;  // percent texts with two decimals
    };

    TXDSLCodeDict();
    ~TXDSLCodeDict() override;

    void GetXDSLText(const std::string& incomeItem, const std::string& period, std::string& out) override;
    void GetXDSLLines(const std::string& incomeItem, const std::string& period, std::string& out) override;
    std::int32_t IndexOfXDSL(const std::string& rate, const std::string& incomeItem,
                             const std::string& period) override;
    // Drops the records as well.
    void Clear() override;

    // For tests of the record choice with bounded records.
    void setRecords(std::vector<RateRecord> records) { records_ = std::move(records); }

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    const RateRecord* applying(const std::string& incomeItem, const std::string& period) const;

    std::vector<RateRecord> records_;
};

class TSIFUCodeDict : public BusinessObjectOn<TCodeDict, ISIFUCodeDict> {
    QWT_CLASS_NAME(TSIFUCodeDict)

public:
    TSIFUCodeDict();

    void GetQXZMC(std::string& out) override { out = prompt_; }
    void GetShiMC(std::string& out) override { out = yes_; }
    void GetFouMC(std::string& out) override { out = no_; }
    void GetSFCaption(std::string& out) override { out = "是否"; }
    void GetSFMCText(std::string& out) override { out = yes_ + "\r\n" + no_; }
    std::int8_t StrToSF(const std::string& text) override;
    std::int32_t StrToSFInt(const std::string& text) override { return StrToSF(text); }
    void GetMCBySF(std::int8_t value, std::string& out) override;
    void GetMCBySFDM(const std::string& text, std::string& out) override;
    void GetSFDMText(std::string& out) override { out = "-1\r\n1\r\n0"; }
    void GetAllSFMCText(std::string& out) override { out = prompt_ + "\r\n" + yes_ + "\r\n" + no_; }
    void SetQXZMC(const std::string& text) override { prompt_ = text; }
    void SetShiMC(const std::string& text) override { yes_ = text; }
    void SetFouMC(const std::string& text) override { no_ = text; }

protected:
    // Nothing to load: only logs.
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    std::string prompt_ = "－请选择－";
    std::string yes_ = "是";
    std::string no_ = "否";
};

}  // namespace qwt
