#pragma once
// The apportioned wage of a payee without domicile, as the wage and equity-incentive records of
// both income families carry it: the formula code SYGS, the working days inside and outside the
// country (Currency, so that half days can be held) and the pay from inside and outside. GZTS
// and SRZE are computed on every read. A record class derives from it over its family's record
// base and its own interface, which declares the twelve accessors.
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/rules/itemrules.h"

namespace qwt {

template <class Base, class I>
class TApportionedPay : public BusinessObjectOn<Base, I> {
public:
    void GetSYGS(std::string& out) override { out = sygs_; }
    void SetSYGS(const std::string& v) override { sygs_ = v; }
    Currency GetJNTS() override { return jnts_; }
    void SetJNTS(Currency v) override { jnts_ = v; }
    Currency GetJWTS() override { return jwts_; }
    void SetJWTS(Currency v) override { jwts_ = v; }
    Currency GetJNZF() override { return jnzf_; }
    void SetJNZF(Currency v) override { jnzf_ = v; }
    Currency GetJWZF() override { return jwzf_; }
    void SetJWZF(Currency v) override { jwzf_ = v; }
    Currency GetGZTS() override { return gzts(); }
    Currency GetSRZE() override { return srze(); }

protected:
    Currency gzts() const { return jnts_ + jwts_; }
    Currency srze() const { return jnzf_ + jwzf_; }
    // The income by the formula of SYGS; `current` for formula (5), an empty or unknown code.
    Currency apportionedIncome(Currency current) const {
        return ApportionedIncome(ApportionRuleOf(sygs_), jnts_, jwts_, jnzf_, jwzf_, current);
    }
    // The day rules, when the formula needs days (a code other than empty, "7" and "8"); each
    // failure reported as a property and its message.
    void checkApportionedDays(const std::function<void(const char* prop, const char* message)>& error) const {
        if (ApportionChecked(sygs_)) CheckApportionmentDays(error, jnts_, jwts_, jnzf_, jwzf_);
    }

    std::string sygs_;
    Currency jnts_, jwts_, jnzf_, jwzf_;
};

}  // namespace qwt
