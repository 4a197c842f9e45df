#pragma once
// The extended code lists: rows of code and name from the rules JSON ("gzLb" of "dm"/"mc") with,
// beside them, the codes and names of the rows the rules mark in use ("xybz" = "Y"); and the four
// dictionaries built on them: education degrees (a file of the program only), banks (file, else
// the rules), relationships (built in) and special deductions (the rules, top-level rows only).
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "codedict/dictbase.h"
#include "kernel/intf/dicts_deduct.h"

namespace qwt {

class TBaseCodeDictEx : public BusinessObjectOn<TBaseCodeDict, IBaseCodeDictEx> {
    QWT_CLASS_NAME(TBaseCodeDictEx)

public:
    TBaseCodeDictEx(std::string caption, std::string typeId);

    // IBaseCodeDictEx
    void GetInUseCodeList(std::string& out) override { out = inUseCodes_.text(); }
    void GetInUseNameList(std::string& out) override { out = inUseNames_.text(); }
    std::int32_t IndexOfInUseCode(const std::string& code) override { return inUseCodes_.indexOf(code); }
    std::int32_t IndexOfInUseName(const std::string& name) override { return inUseNames_.indexOf(name); }

    // The base's rows and the in-use lists.
    void Clear() override;
    // The rules' rows of the type id whose flag, trimmed, is "Y" in any case, trimmed; 0 or -1.
    std::int32_t PraseGzxx(const std::string& arrayName) override;

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

    // Adds the rows of Array whose flag, trimmed and upper-cased, is "Y", with trimmed texts.
    void addRowsInUse(const nlohmann::json& array);
    void addInUse(std::string code, std::string name);

    static constexpr const char* kArrayKey = "gzLb";
    static constexpr const char* kFlagKey = "xybz";
    static constexpr const char* kFlagInUse = "Y";

    THashedStrings inUseCodes_;
    THashedStrings inUseNames_;
};

// Education degrees: from the file "xlGz.dat" of the Configs folder only, every row, untrimmed.
class TXELICodeDict : public BusinessObjectOn<TBaseCodeDictEx, IXELICodeDict> {
    QWT_CLASS_NAME(TXELICodeDict)

public:
    TXELICodeDict();
    std::int32_t PraseGzxx(const std::string& arrayName) override;
};

// Banks: the file "khyhGz.dat" of the Configs folder when it holds JSON, else the rules.
class TBanksCodeDict : public BusinessObjectOn<TBaseCodeDictEx, IBanksCodeDict> {
    QWT_CLASS_NAME(TBanksCodeDict)

public:
    TBanksCodeDict();
    std::int32_t PraseGzxx(const std::string& arrayName) override;
};

// Relationship to the payee: nine built-in rows, all in use; the rules are not read.
class TRelationShipCodeDict : public BusinessObjectOn<TBaseCodeDictEx, IRelationShipCodeDict> {
    QWT_CLASS_NAME(TRelationShipCodeDict)

public:
    TRelationShipCodeDict();

    void GetSelfCode(std::string& out) override { out = "0"; }
    void GetSpouseCode(std::string& out) override { out = "1"; }
    void GetSonCode(std::string& out) override { out = "2"; }
    void GetDaughterCode(std::string& out) override { out = "3"; }
    void GetGrandparentCode(std::string& out) override { out = "6"; }
    void GetParentCode(std::string& out) override { out = "5"; }
    void GetSiblingCode(std::string& out) override { out = "7"; }
    void GetElderCodeList(std::string& out) override { out = elderCodes_.text(); }
    void GetChildCodeList(std::string& out) override { out = childCodes_.text(); }
    void GetOtherCodeList(std::string& out) override { out = otherCodes_.text(); }
    void GetElderNameList(std::string& out) override { out = elderNames_.text(); }
    std::int32_t IndexOfElderCode(const std::string& code) override { return elderCodes_.indexOf(code); }

    void Clear() override;

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    std::int32_t loadBuiltIn();

    THashedStrings elderCodes_;
    THashedStrings elderNames_;
    THashedStrings childCodes_;
    THashedStrings otherCodes_;  // no load fills it
};

// Special deductions: the top-level rows of the rules (no "sjdm"), with children's education
// (0100) and serious-illness medical costs (0200) named after the load.
class TTaxDeductCodeDict : public BusinessObjectOn<TBaseCodeDictEx, ITaxDeductCodeDict> {
public:
    TTaxDeductCodeDict();

    void ZNJYZCDM(std::string& out) override { out = znjyzcdm_; }
    void ZNJYZCMC(std::string& out) override { out = znjyzcmc_; }
    void DBYLCZDM(std::string& out) override { out = dbylczdm_; }
    void DBYLCZMC(std::string& out) override { out = dbylczmc_; }

    std::int32_t PraseGzxx(const std::string& arrayName) override;

    QWT_PROPERTIES(TTaxDeductCodeDict, TBusinessObject,
                   qwt::readonlyProp("ZNJYZCDM", &TTaxDeductCodeDict::znjyzcdm_),
                   qwt::readonlyProp("ZNJYZCMC", &TTaxDeductCodeDict::znjyzcmc_),
                   qwt::readonlyProp("DBYLCZDM", &TTaxDeductCodeDict::dbylczdm_),
                   qwt::readonlyProp("DBYLCZMC", &TTaxDeductCodeDict::dbylczmc_))

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    std::string znjyzcdm_ = "0100";  // fixed
    std::string znjyzcmc_;
    std::string dbylczdm_ = "0200";  // fixed
    std::string dbylczmc_;
};

}  // namespace qwt
