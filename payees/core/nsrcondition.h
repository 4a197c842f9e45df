/*
 * Gives the kernel query condition its payee names: the three named filters read and write
 * tristate slots 1, 2 and 4 of the base and hold no state of their own, while the one added field
 * tells BuildFilter whether to apply the advanced filters.
 */
#pragma once
// The staff query condition: the kernel condition plus the advanced-option flag, with the
// register's names for the tristate filters.
#include "kernel/bo/querycondition.h"
#include "kernel/intf/payees.h"

namespace qwt::payees {

class TNsrQueryCondition : public BusinessObjectOn<TQueryCondition, INsrQueryCondition> {
    QWT_PROPERTIES(TNsrQueryCondition, TQueryCondition,
        qwt::prop("HasAdvOption", &TNsrQueryCondition::hasAdvOption_))

public:
    TNsrQueryCondition() { TNsrQueryCondition::InitDefaults(); }
    // Resets a used condition as well as a new one: the base first, then the flag.
    void InitDefaults() override {
        TQueryCondition::InitDefaults();
        hasAdvOption_ = true;
    }
    std::uint8_t GetSFCJLSGL() override { return GetTriFilter1(); }
    void SetSFCJLSGL(std::uint8_t v) override { SetTriFilter1(v); }
    std::uint8_t GetSFGDTZZ() override { return GetTriFilter2(); }
    void SetSFGDTZZ(std::uint8_t v) override { SetTriFilter2(v); }
    std::uint8_t GetSFWJR() override { return GetTriFilter4(); }
    void SetSFWJR(std::uint8_t v) override { SetTriFilter4(v); }
    bool GetHasAdvOption() override { return hasAdvOption_; }
    void SetHasAdvOption(bool v) override { hasAdvOption_ = v; }

private:
    bool hasAdvOption_ = true;
};

}  // namespace qwt::payees
