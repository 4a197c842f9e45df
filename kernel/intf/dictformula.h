#pragma once
// The tax-formula dictionary (rates, quick deductions, formula brackets per income item, the
// cumulative basic deduction) and the comprehensive tax parameters (average wages, caps, the
// monthly basic deduction). Both derive from ICodeDict; their own operations follow its five in
// slot order. Months are "yyyyMM" texts compared as plain strings; amounts are Currency.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dictbase.h"
#include "kernel/rtl/currency.h"

namespace qwt {

struct IJSGSCodeDict : virtual ICodeDict {
    static constexpr Guid IID = Guid::parse("{0B63F279-613A-4580-B19D-CE4D7678E11F}");
    using Parent = ICodeDict;
    // Monthly table of the month (before 201710 the older one). Kind 1 tax, 2 income after tax,
    // 3 taxable income; X <= 0 counts as 1. Rate in percent; both 0 for another kind.
    virtual void GetMonthTaxRate(std::int32_t kind, const std::string& month, double x, Currency& rate,
                                 Currency& quickDeduction) = 0;
    // Tax, rate (a fraction) and quick deduction of an amount of an income item; month empty:
    // the current income month. 0, or -1 with the reason in the error information.
    virtual std::int32_t GetSeSlSskcs(const std::string& itemCode, Currency& tax, Currency amount, Currency& rate,
                                      Currency& quickDeduction, const std::string& month, const std::string& kind,
                                      const std::string& params) = 0;
    // The item's bracket rates valid in the month as two-digit percentages, "00" first, sorted,
    // each line ended by CR LF.
    virtual void GetTaxRateList(const std::string& itemCode, const std::string& month, std::string& out) = 0;
    // The item's rate as a fraction (1 when unknown, 0 for an empty code).
    virtual Currency GetItemTaxRate(const std::string& itemCode, const std::string& month) = 0;
    virtual bool IsNewRatePeriod(const std::string& month) = 0;
    // Annual table; false (error 1) for a month before 201710.
    virtual bool GetYearTaxRate(std::int32_t kind, const std::string& month, double x, Currency& rate,
                                Currency& quickDeduction) = 0;
    // Cumulative basic deduction of a wage earner from January (or the employment start) to the
    // month; Params is a key-value text with RZRQ, LZRQ, RZNDJYQK and SFKC6W.
    virtual bool CalcWageAnnualAccumulateJCFY(const std::string& month, Currency& amount,
                                              const std::string& params) = 0;

protected:
    ~IJSGSCodeDict() = default;
};

struct IZHCSCodeDict : virtual ICodeDict {
    static constexpr Guid IID = Guid::parse("{0FB7BA89-3BAB-40E4-9FA2-AB25AA6CB4C2}");
    using Parent = ICodeDict;
    virtual Currency GetZHCSValueA() = 0;
    virtual Currency GetDDZGPJGZ() = 0;  // local average monthly wage
    virtual Currency GetZYKCGJJ() = 0;   // housing-fund cap
    virtual Currency GetZHCSValueB() = 0;
    virtual Currency GetZHCSValueC() = 0;
    virtual Currency GetYZSFYKCS() = 0;     // monthly basic deduction (5000)
    virtual Currency GetWZSFYKCS() = 0;     // second deduction (5000)
    virtual Currency GetYYCYFYFJJCS() = 0;  // third deduction (0)
    virtual Currency GetDDZGPJGZBySDYF(const std::string& month) = 0;
    virtual Currency GetZYKCGJJBySDYF(const std::string& month) = 0;
    virtual Currency GetYZSFYKCSBySDYF(const std::string& month) = 0;
    virtual Currency GetWZSFYKCSBySDYF(const std::string& month) = 0;
    virtual Currency GetYYCYFYFJJCSBySDYF(const std::string& month) = 0;
    // Validity start / end of the average wages for the month.
    virtual void GetDDZGPJGZ_YXQQ(const std::string& month, std::string& date) = 0;
    virtual void GetDDZGPJGZ_YXQZ(const std::string& month, std::string& date) = 0;
    // The declaration deadline: always empty (no rules are delivered for it).
    virtual void GetSBQX(std::int32_t kind, std::string& out) = 0;
    virtual Currency GetSYJKBXKCSX() = 0;     // 200
    virtual Currency GetTDHYSYJKBXKCSX() = 0; // 2400
    virtual Currency GetDDZGNDPJGZ() = 0;     // local annual average wage
    virtual Currency GetZYKCNJBySDYF(const std::string& month) = 0;
    virtual Currency GetCJRJMSX() = 0;
    // -1 no rule, 2 no entry for the agent's area, else the entry's rule.
    virtual std::int32_t GetZFGJJNJJYGZ() = 0;

protected:
    ~IZHCSCodeDict() = default;
};

}  // namespace qwt
