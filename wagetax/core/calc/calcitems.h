#pragma once
// The per-item tax formulas: one calculation-row class per comprehensive-income item, on the
// common cumulative formula of TYKYJCalcItemBase. Nothing here touches the database.
#include <cstdint>
#include <string>

#include "wagetax/core/calc/calcrecord.h"

namespace qwt::wagetax {

// The items the engine calculates, in the order of the manager's valid codes.
enum class CalcItemKind {
    Wage,        // wage group "0100"
    Labor,       // labour remuneration (every sub-item)
    Royalty,     // author's remuneration
    Franchise,   // royalties
    QNJ,         // annual one-off bonus "0103"
    NJLQ,        // annuity receipts "0110"
    JCLDHTYCXBC, // contract-termination compensation "0108"
    TQTX,        // early-retirement one-off payment "0111"
    GQJL,        // equity incentive "0109"
    YQFZRSR,     // deferred pay of central-enterprise heads "0112"
    DWDJXZGSF,   // low-price housing sold to staff "0113"
    NTBC,        // internal-retirement compensation "0107"
    SSDYXSYYLJ,  // tax-deferred commercial pension "0114"
};
inline constexpr int kCalcItemKindCount = 13;

// A new row of the item's class, its SDXM set from the income-item dictionary.
ComPtr<TYKYJCalcItem> MakeCalcItem(CalcItemKind kind);

// The common cumulative formula; CalcParams keeps the parameter text of the last CalcTax.
class TYKYJCalcItemBase : public TYKYJCalcItem {
    QWT_CLASS_NAME(TYKYJCalcItemBase)
public:
    std::int32_t CalcTax(const std::string& params) override;
    virtual bool CheckJMSE();
    const std::string& CalcParams() const { return calcParams_; }

protected:
    std::string calcParams_;
};

class TYKYJCalcItemWage : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemWage)
public:
    TYKYJCalcItemWage();
    bool CalcJCFY() override;
    bool CalcSL() override;
    bool CheckJMSE() override { return true; }
};

class TYKYJCalcItemLabor : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemLabor)
public:
    TYKYJCalcItemLabor();
    bool CalcJCFY() override;
    bool CalcSL() override;
    bool CheckJMSE() override;
};

class TYKYJCalcItemRoyalty : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemRoyalty)
public:
    TYKYJCalcItemRoyalty();
    bool CalcJCFY() override;
    bool CalcSL() override;
};

class TYKYJCalcItemFranchise : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemFranchise)
public:
    TYKYJCalcItemFranchise();
    bool CalcJCFY() override;
    bool CalcSL() override;
};

class TYKYJCalcItemQNJ : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemQNJ)
public:
    TYKYJCalcItemQNJ();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;
};

class TYKYJCalcItemNJLQ : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemNJLQ)
public:
    TYKYJCalcItemNJLQ();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;
};

class TYKYJCalcItemJCLDHTYCXBC : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemJCLDHTYCXBC)
public:
    TYKYJCalcItemJCLDHTYCXBC();
    bool CalcJCFY() override;
    bool CalcSL() override;
};

class TYKYJCalcItemTQTX : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemTQTX)
public:
    TYKYJCalcItemTQTX();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;
};

class TYKYJCalcItemGQJL : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemGQJL)
public:
    TYKYJCalcItemGQJL();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;
};

class TYKYJCalcItemYQFZRSR : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemYQFZRSR)
public:
    TYKYJCalcItemYQFZRSR();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;  // the base formula without the floor
};

class TYKYJCalcItemDWDJXZGSF : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemDWDJXZGSF)
public:
    TYKYJCalcItemDWDJXZGSF();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;  // the base formula without the floor
};

class TYKYJCalcItemNTBC : public TYKYJCalcItemBase {
    QWT_CLASS_NAME(TYKYJCalcItemNTBC)
public:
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
    TYKYJCalcItemSSDYXSYYLJ();
    bool CalcJCFY() override;
    bool CalcSL() override;
    std::int32_t CalcTax(const std::string& params) override;  // the base formula without the floor
};

}  // namespace qwt::wagetax
