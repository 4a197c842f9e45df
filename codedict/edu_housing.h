#pragma once
// The code lists of the housing, elder-support and deduction-item forms: house certificates,
// loan kinds, lessor kinds, elder-support sharing, only-child status and the deduction-item
// codes, built into the program, and the housing-rent amount of each working city, read from
// the newest yearly file "ZFZJDKJE_yyyy.dat" of the Configs folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codedict/edu_base.h"
#include "codedict/smalldicts.h"
#include "kernel/intf/dicts_edu.h"

namespace qwt {

class TFWZSLXCodeDict : public TBuiltInCodeDict<IFWZSLXCodeDict> {
    QWT_CLASS_NAME(TFWZSLXCodeDict)
public:
    TFWZSLXCodeDict();
};

class TDKFSCodeDict : public TEduBuiltInDict<IDKFSCodeDict> {
    QWT_CLASS_NAME(TDKFSCodeDict)

public:
    TDKFSCodeDict();

    // IDKFSCodeDict
    void GetProvidentFundLoanCode(std::string& out) override { out = providentFundCode_; }
    void GetCommercialLoanCode(std::string& out) override { out = commercialCode_; }
    void SetProvidentFundLoanCode(const std::string& code) override { providentFundCode_ = code; }
    void SetCommercialLoanCode(const std::string& code) override { commercialCode_ = code; }

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    std::int32_t PraseGzxx_NZ();

    std::string providentFundCode_ = "1";
    std::string commercialCode_ = "2";
    std::string combinedCode_ = "3";  // no accessor; the row of 组合贷款 is built from it
};

class TCZFLXCodeDict : public TBuiltInCodeDict<ICZFLXCodeDict> {
    QWT_CLASS_NAME(TCZFLXCodeDict)

public:
    TCZFLXCodeDict();

    // ICZFLXCodeDict: empty until the first load.
    void GetPersonLessorCode(std::string& out) override { out = personCode_; }
    void GetOrganizationLessorCode(std::string& out) override { out = organizationCode_; }

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    std::string personCode_;
    std::string organizationCode_;
};

class TSYLRFTFSCodeDict : public TBuiltInCodeDict<ISYLRFTFSCodeDict> {
    QWT_CLASS_NAME(TSYLRFTFSCodeDict)

public:
    TSYLRFTFSCodeDict();

    // ISYLRFTFSCodeDict: fixed, independent of the load.
    void GetAverageShareCode(std::string& out) override { out = "1"; }
    void GetAverageShareName(std::string& out) override { out = "赡养人平均分摊"; }
    void GetAgreedShareCode(std::string& out) override { out = "2"; }
    void GetAgreedShareName(std::string& out) override { out = "赡养人约定分摊"; }
    void GetDesignatedShareCode(std::string& out) override { out = "3"; }
    void GetDesignatedShareName(std::string& out) override { out = "被赡养人指定分摊"; }
};

class TNSRSFCodeDict : public TBuiltInCodeDict<INSRSFCodeDict> {
    QWT_CLASS_NAME(TNSRSFCodeDict)

public:
    TNSRSFCodeDict();

    // INSRSFCodeDict: fixed, independent of the load.
    void GetOnlyChildCode(std::string& out) override { out = "10"; }
    void GetOnlyChildName(std::string& out) override { out = "独生子女"; }
    void GetNonOnlyChildCode(std::string& out) override { out = "20"; }
    void GetNonOnlyChildName(std::string& out) override { out = "非独生子女"; }
};

// Rows: city code, city name (alias empty); one amount text per row. Lines of the file are
// "name|code|amount".
class TZFZJDKJECodeDict : public BusinessObjectOn<TBaseCodeDict, IZFZJDKJECodeDict> {
    QWT_CLASS_NAME(TZFZJDKJECodeDict)

public:
    // The income year "yyyy"; none: SDNF of the system business information.
    using YearSource = std::function<std::string()>;
    explicit TZFZJDKJECodeDict(YearSource incomeYear = {});

    // IZFZJDKJECodeDict
    Currency GetDeductionAmount(const std::string& cityCode) override;
    Currency GetMaxDeductionAmount() override { return maxAmount_; }

    // The rows, the amounts and the largest amount.
    void Clear() override;

protected:
    // The newest file from the income year down to 2019; -1 without a message when there is none.
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    std::string incomeYear() const;

    YearSource incomeYear_;
    std::vector<std::string> amounts_;  // parallel to the codes
    Currency maxAmount_;
};

// Fixed codes only: the service never loads it, and its rows stay empty.
class TZXFJKCCodeDict : public BusinessObjectOn<TBaseCodeDict, IZXFJKCCodeDict> {
    QWT_CLASS_NAME(TZXFJKCCodeDict)

public:
    void Get0203DM(std::string& out) override { out = "0203"; }
    void Get0204DM(std::string& out) override { out = "0204"; }
    void Get0202DM(std::string& out) override { out = "0202"; }
    void Get0206DM(std::string& out) override { out = "0206"; }
    void Get0205DM(std::string& out) override { out = "0205"; }
    void Get0201DM(std::string& out) override { out = "0201"; }
};

}  // namespace qwt
