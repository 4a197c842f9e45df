#pragma once
// The interfaces of the non-resident income types of wages, termination compensation and equity
// incentive: each derives from IQWT_FJM_TaxItem and appends its operations after the record's.
// Day counts are Currency so that half days can be held; GZTS = JNTS + JWTS and SRZE = JNZF +
// JWZF are computed on every read.
#include <cstdint>
#include <string>

#include "kernel/intf/nonres.h"

namespace qwt {

// Regular wage of an individual without domicile (0102).
struct IQWT_FJM_TaxItemWJRZCGZXJ : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{A9C17327-9AA9-4711-8FA8-4FFC7D40B48F}");
    using Parent = IQWT_FJM_TaxItem;
    // The apportioned wage of a payee without domicile: the formula code, days and payments.
    virtual void GetSYGS(std::string& out) = 0;
    virtual void SetSYGS(const std::string& v) = 0;
    virtual Currency GetJNTS() = 0;
    virtual void SetJNTS(Currency v) = 0;
    virtual Currency GetJWTS() = 0;
    virtual void SetJWTS(Currency v) = 0;
    virtual Currency GetJNZF() = 0;
    virtual void SetJNZF(Currency v) = 0;
    virtual Currency GetJWZF() = 0;
    virtual void SetJWZF(Currency v) = 0;
    virtual Currency GetGZTS() = 0;
    virtual Currency GetSRZE() = 0;

protected:
    ~IQWT_FJM_TaxItemWJRZCGZXJ() = default;
};

// Bonus of several months received in one month (0104); YXKCSF is reached by name only.
struct IQWT_FJM_TaxItemWJRYSYJJ : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{8F9421F7-0334-4ACB-98C9-4BAE53816D7F}");
    using Parent = IQWT_FJM_TaxItem;
    // The apportioned wage of a payee without domicile: the formula code, days and payments.
    virtual void GetSYGS(std::string& out) = 0;
    virtual void SetSYGS(const std::string& v) = 0;
    virtual Currency GetJNTS() = 0;
    virtual void SetJNTS(Currency v) = 0;
    virtual Currency GetJWTS() = 0;
    virtual void SetJWTS(Currency v) = 0;
    virtual Currency GetJNZF() = 0;
    virtual void SetJNZF(Currency v) = 0;
    virtual Currency GetJWZF() = 0;
    virtual void SetJWZF(Currency v) = 0;
    virtual Currency GetGZTS() = 0;
    virtual Currency GetSRZE() = 0;

protected:
    ~IQWT_FJM_TaxItemWJRYSYJJ() = default;
};

// One-off compensation for terminating a labour contract (0108).
struct IQWT_FJM_TaxItemJCLDHTYCXBC : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{22E5ABC6-A17F-4C6F-8BA2-511FE0864CD5}");
    using Parent = IQWT_FJM_TaxItem;
    virtual Currency GetSJGZNXS() = 0;
    virtual void SetSJGZNXS(Currency v) = 0;
    // "－请选择－,0.50,1.00,...,12.00"; 0 (code 0) or -1.
    virtual std::int32_t GetSJGZNXSList(std::string& list, std::int32_t& code) = 0;

protected:
    ~IQWT_FJM_TaxItemJCLDHTYCXBC() = default;
};

// Equity-incentive income (0109), taxed cumulatively over the year.
struct IQWT_FJM_TaxItemGPQQXQSR : virtual IQWT_FJM_TaxItem {
    static constexpr Guid IID = Guid::parse("{E14FAAF9-A463-4F91-8D5E-47E221DD1D8A}");
    using Parent = IQWT_FJM_TaxItem;
    virtual Currency GetLJXQSR() = 0;
    virtual std::int32_t GetGDYFS() = 0;
    virtual Currency GetBCYNSSDE() = 0;
    virtual void SetBCYNSSDE(Currency v) = 0;
    virtual void SetLJXQSR(Currency v) = 0;
    virtual void SetGDYFS(std::int32_t v) = 0;
    // "－请选择－", "1个月" ... "12个月", "12个月以上", one a line; 0 (code 0) or -1.
    virtual std::int32_t GetGDYFSList(std::string& list, std::int32_t& code) = 0;
    virtual std::int32_t GDYFSFromText(const std::string& text) = 0;
    virtual void GDYFSToText(std::int32_t value, std::string& out) = 0;
    // The apportioned wage of a payee without domicile: the formula code, days and payments.
    virtual void GetSYGS(std::string& out) = 0;
    virtual void SetSYGS(const std::string& v) = 0;
    virtual Currency GetJNTS() = 0;
    virtual void SetJNTS(Currency v) = 0;
    virtual Currency GetJWTS() = 0;
    virtual void SetJWTS(Currency v) = 0;
    virtual Currency GetJNZF() = 0;
    virtual void SetJNZF(Currency v) = 0;
    virtual Currency GetJWZF() = 0;
    virtual void SetJWZF(Currency v) = 0;
    virtual Currency GetGZTS() = 0;
    virtual Currency GetSRZE() = 0;

protected:
    ~IQWT_FJM_TaxItemGPQQXQSR() = default;
};

}  // namespace qwt
