#pragma once
// The per-item tax formulas: one calculation-row class per comprehensive-income item, on the
// common cumulative formula of TYKYJCalcItemBase. Nothing here touches the database.
#include <cstdint>
#include <string>

#include "kernel/intf/dictbase.h"
#include "wagetax/core/calc/calckind.h"
#include "wagetax/core/calc/calcrecord.h"

namespace qwt::wagetax {

// A new row of the item's class, its SDXM set from the income-item dictionary; with a seed, its
// agent, error information and SDXM taken from the seed.
ComPtr<TYKYJCalcItem> MakeCalcItem(CalcItemKind kind);
ComPtr<TYKYJCalcItem> MakeCalcItem(CalcItemKind kind, const CalcRowSeed& seed);

// The common cumulative formula; CalcParams keeps the parameter text of the last CalcTax.
// Amounts stay exact until stored; every Round2 goes through the host's rounding.
class TYKYJCalcItemBase : public TYKYJCalcItem {
    QWT_CLASS_NAME(TYKYJCalcItemBase)
public:
    using TYKYJCalcItem::TYKYJCalcItem;
    std::int32_t CalcTax(const std::string& params) override;
    virtual bool CheckJMSE();
    const std::string& CalcParams() const { return calcParams_; }

protected:
    // The base formula after taking the parameters: 0, or -1 when a step fails. Without the
    // floor (`floorWithheld` false) the tax to withhold may fall below zero.
    std::int32_t runBaseFormula(bool floorWithheld);
    // YINGKJSE (with or without the floor at zero) and YBTSE from YNSE, JMSE and YKJSE.
    void settleWithheld(bool floorWithheld);
    // The cumulative basic deduction of wages and continuous labour (the labour form passes
    // the hire date always, never before 2019-01-01).
    bool cumulativeJCFY(bool labourHireDate);
    // SL and SSKCS from the annual table for YNSSDE; the lookup's answer.
    bool annualRate();
    // SL (rounded) and SSKCS from the normal-wage formula for an amount; false when the
    // lookup fails.
    bool normalWageRate(Currency amount, Currency& rate, Currency& quick, bool roundRate);
    void setLastError(std::int32_t code, const std::string& message);
    // The dictionary's own message of a failed lookup, so the payee's failure says why.
    void takeDictError(ICodeDict* dict);
    // "姓名【%s】证件类型【%s】证件号码【%s】" of the payee.
    std::string payeeTitle();
    // The own formulas: traced, exceptions logged with the tag (and put into LastError with
    // code 1000001 when `recordException`); `body` answers 0 or -1.
    template <class Body>
    std::int32_t guardedCalc(const char* tag, bool recordException, Body&& body);

    std::string calcParams_;
};

class TYKYJCalcItemWage : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemWage)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemWage();
    bool CalcJCFY() override;
    bool CalcSL() override;
    bool CheckJMSE() override { return true; }
};

class TYKYJCalcItemLabor : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemLabor)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemLabor();
    bool CalcJCFY() override;
    bool CalcSL() override;
    bool CheckJMSE() override;

private:
    // Every sub-item that is not continuous is taxed one-off, each payment on its own.
    bool oneOff();
    // The answer for the sub-item oneOffFor_.
    bool oneOffKnown_ = false;
    bool oneOff_ = false;
    std::string oneOffFor_;
};

class TYKYJCalcItemRoyalty : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemRoyalty)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemRoyalty();
    bool CalcJCFY() override;
    bool CalcSL() override;
};

class TYKYJCalcItemFranchise : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemFranchise)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemFranchise();
    bool CalcJCFY() override;
    bool CalcSL() override;
};

class TYKYJCalcItemQNJ : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemQNJ)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemQNJ();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;
};

class TYKYJCalcItemNJLQ : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemNJLQ)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemNJLQ();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;
};

class TYKYJCalcItemJCLDHTYCXBC : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemJCLDHTYCXBC)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemJCLDHTYCXBC();
    bool CalcJCFY() override;
    bool CalcSL() override;
};

class TYKYJCalcItemTQTX : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemTQTX)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemTQTX();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;
};

class TYKYJCalcItemGQJL : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemGQJL)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemGQJL();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;
};

class TYKYJCalcItemYQFZRSR : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemYQFZRSR)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemYQFZRSR();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;  // the base formula without the floor
};

class TYKYJCalcItemDWDJXZGSF : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemDWDJXZGSF)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemDWDJXZGSF();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;  // the base formula without the floor
};

class TYKYJCalcItemNTBC : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemNTBC)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemNTBC();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;
    Currency DYGZSL() const { return dygzsl_; }
    Currency DYGZSSKCS() const { return dygzsskcs_; }

private:
    Currency dygzsl_;    // rate in percent of the month's wage alone
    Currency dygzsskcs_; // its quick deduction
};

class TYKYJCalcItemSSDYXSYYLJ : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemSSDYXSYYLJ)
public:
    using TYKYJCalcItemBase::TYKYJCalcItemBase;
    TYKYJCalcItemSSDYXSYYLJ();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;  // the base formula without the floor
};

}  // namespace qwt::wagetax
