#pragma once
// The comprehensive tax parameters "综合参数" (type id "1016"): average wages, housing-fund,
// annuity and disabled-person caps from the rules of PZB_NEW, the fixed basic deductions and
// health-insurance caps, and the housing-fund and annuity check rule of the agent's region.
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "codedict/dictbase.h"
#include "kernel/intf/dictformula.h"

namespace qwt {

// What the dictionary asks of other services; tests put their own answers in.
struct TZHCSNeighbours {
    std::function<std::string(const std::string& typeId)> ruleText;  // rules of the current agent
    std::function<std::string()> incomeMonth;                        // current SDYF
    std::function<std::string()> agentAreaCode;                      // the current agent's area
    std::function<std::string(const std::string& swjgDm)> areaCodeOfTaxOffice;
    std::function<std::string()> currentYear;                        // "yyyy" of today

    static TZHCSNeighbours fromServices();
};

class TZHCSCodeDict : public BusinessObjectOn<TCodeDict, IZHCSCodeDict> {
    QWT_CLASS_NAME(TZHCSCodeDict)

public:
    explicit TZHCSCodeDict(TZHCSNeighbours neighbours = TZHCSNeighbours::fromServices());

    // IZHCSCodeDict
    Currency GetZHCSValueA() override { return valueA_; }
    Currency GetDDZGPJGZ() override { return monthWage_; }
    Currency GetZYKCGJJ() override { return fundCap_; }
    Currency GetZHCSValueB() override { return valueB_; }
    Currency GetZHCSValueC() override { return valueC_; }
    Currency GetYZSFYKCS() override { return basicDeduction_; }
    Currency GetWZSFYKCS() override { return secondDeduction_; }
    Currency GetYYCYFYFJJCS() override { return thirdDeduction_; }
    Currency GetDDZGPJGZBySDYF(const std::string& month) override;
    Currency GetZYKCGJJBySDYF(const std::string& month) override;
    Currency GetYZSFYKCSBySDYF(const std::string&) override { return Currency::fromInt(5000); }
    Currency GetWZSFYKCSBySDYF(const std::string&) override { return Currency::fromInt(5000); }
    Currency GetYYCYFYFJJCSBySDYF(const std::string&) override { return Currency(); }
    void GetDDZGPJGZ_YXQQ(const std::string& month, std::string& date) override;
    void GetDDZGPJGZ_YXQZ(const std::string& month, std::string& date) override;
    void GetSBQX(std::int32_t kind, std::string& out) override;
    Currency GetSYJKBXKCSX() override { return healthCap_; }
    Currency GetTDHYSYJKBXKCSX() override { return industryHealthCap_; }
    Currency GetDDZGNDPJGZ() override { return yearWage_; }
    Currency GetZYKCNJBySDYF(const std::string& month) override;
    Currency GetCJRJMSX() override { return disabledCap_; }
    std::int32_t GetZFGJJNJJYGZ() override { return checkRule_; }

    // Sets every number to 0, the check rule to -1 and the deadline flag; resets the error.
    void Clear() override;
    bool deadlineFlag() const { return deadline_; }

protected:
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    // The member of the first element of the array whose validity covers the month, to four
    // places; 0 when none. Remembers the validity of the last element examined.
    Currency valueForMonth(const nlohmann::json& rule, const std::string& arrayName, const std::string& member,
                           const std::string& month);
    nlohmann::json ruleObject(const std::string& typeId) const;  // raises when absent or no JSON
    nlohmann::json ruleOrNull(const std::string& typeId) const;  // a discarded value when absent
    void validityDate(const std::string& month, bool start, std::string& date);

    bool loadPjgzxx(const std::string& month);
    bool loadGjjxx(const std::string& month);
    bool loadJcfyxx();
    bool loadSyjkbx();
    bool loadNjxx(const std::string& month);
    bool loadCjrjmxx(const std::string& month);
    bool loadZfgjjNjJyGz();

    TZHCSNeighbours neighbours_;
    Currency valueA_, valueB_, valueC_;
    Currency monthWage_, yearWage_, fundCap_;
    Currency basicDeduction_, secondDeduction_, thirdDeduction_;
    Currency healthCap_, industryHealthCap_;
    Currency annuityCap_, disabledCap_;
    std::int32_t checkRule_ = -1;
    std::string validFrom_, validTo_;
    bool deadline_ = true;
};

}  // namespace qwt
