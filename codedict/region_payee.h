#pragma once
// The code lists that describe a payee of the staff register: country or region of nationality
// (from the JSON file "gjhdqGz.dat" of the Configs folder), administrative division (from the
// text file "CantonCode4.dat" of the reports folder), payee state and sex (built in).
#include <string>

#include "codedict/dictbase.h"
#include "codedict/smalldicts.h"
#include "kernel/intf/dicts_region.h"

namespace qwt {

class TGJDQCodeDict : public BusinessObjectOn<TBaseCodeDict, IGJDQCodeDict> {
    QWT_CLASS_NAME(TGJDQCodeDict)

public:
    TGJDQCodeDict();

    // IGJDQCodeDict
    void Get156DM(std::string& out) override { out = "156"; }
    void Get156JC(std::string& out) override { out = jc156_; }
    void Get344DM(std::string& out) override { out = "344"; }
    void Get344JC(std::string& out) override { out = jc344_; }
    void Get446DM(std::string& out) override { out = "446"; }
    void Get446JC(std::string& out) override { out = jc446_; }
    void Get158DM(std::string& out) override { out = "158"; }
    void Get158JC(std::string& out) override { out = jc158_; }
    bool IsZGDM(const std::string& code) override;
    bool IsZGMC(const std::string& name) override;
    void GetGJJCTextByZZLX(const std::string& documentType, std::string& out) override;

    // Reads the country file into the rows; 0, or -1 with code 1 and the reason.
    std::int32_t PraseGzxx(const std::string& arrayName) override;

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    void setAlias(int row, const std::string& alias);

    std::string jc156_, jc344_, jc446_, jc158_;  // as the last good load left them
};

class TXZQHDMCodeDict : public BusinessObjectOn<TBaseCodeDict, IXZQHDMCodeDict> {
    QWT_CLASS_NAME(TXZQHDMCodeDict)

public:
    TXZQHDMCodeDict();

    void GetSSMCByDM(const std::string& code, std::string& out) override;

protected:
    // A missing file leaves the dictionary empty and still succeeds.
    std::int32_t DoUpdateDict(std::int32_t force) override;
};

class TNSRZTCodeDict : public TBuiltInCodeDict<INSRZTCodeDict> {
    QWT_CLASS_NAME(TNSRZTCodeDict)
public:
    TNSRZTCodeDict();
};

class TNSRXBCodeDict : public TBuiltInCodeDict<INSRXBCodeDict> {
    QWT_CLASS_NAME(TNSRXBCodeDict)
public:
    TNSRXBCodeDict();
};

}  // namespace qwt
