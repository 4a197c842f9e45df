/*
 * Declares four record classes that put item-specific deductions on the shared tax item, so that
 * callers work through one set of virtual methods. Setters of the added amounts only store; the
 * derived amounts follow when the protected CalcTax_HS runs. Each itemBase is the amount a
 * donation ceiling is measured on, and it leaves the donation out because that is what the ceiling
 * limits.
 */
#pragma once
// The four classified-income items: property lease (0801, 0899), property transfer (0901-0999),
// interest, dividends and bonuses (0701-0799) and incidental income (1001-1099). Each adds its
// amounts and replaces the checks, the calculation, the donation ceiling and the rate list.
#include <cstdint>
#include <string>

#include "classinc/core/records/taxitem.h"

namespace qwt::classinc {

class TQWT_FLSD_TaxItemCCZL : public BusinessObjectOn<TQWT_FLSD_TaxItem, IQWT_FLSD_TaxItemCCZL> {
public:
    TQWT_FLSD_TaxItemCCZL() { sl_ = Currency::fromInt(20); }

    Currency GetYXKCSF() override { return yxkcsf_; }
    Currency GetJCFY() override { return jcfy_; }
    void SetYXKCSF(Currency v) override { yxkcsf_ = v; }
    // CalcTax_HS overwrites a value stored here with the expense it derives.
    void SetJCFY(Currency v) override { jcfy_ = v; }

    std::int32_t Verify(std::string& prop, const std::string& params) override;
    std::int32_t GetSLList(std::string& list, std::int32_t& defaultIndex) override;
    void ResetAmounts() override {
        TQWT_FLSD_TaxItem::ResetAmounts();
        yxkcsf_ = Currency();
    }
    void CalcZYKCJZE() override;
    void CalcZYKCJZE_SX() override;
    // Equals msxmhj_ without the donation once CalcTax_HS has put yxkcsf_ into sqkcxmhj_.
    Currency GetOtherDeductions() override { return mssd_ + sqkcxmhj_ + jcfy_; }

protected:
    std::int32_t CalcTax_HS() override;

private:
    // With income 5000, fees 200 and the resulting expense 960 this is 3840.
    Currency itemBase() const { return sre_ - mssd_ - yxkcsf_ - jcfy_; }

    Currency yxkcsf_, jcfy_;
    QWT_PROPERTIES(TQWT_FLSD_TaxItemCCZL, TQWT_FLSD_TaxItem, prop("YXKCSF", &TQWT_FLSD_TaxItemCCZL::yxkcsf_),
                   prop("JCFY", &TQWT_FLSD_TaxItemCCZL::jcfy_))
};

class TQWT_FLSD_TaxItemCCZRSD : public BusinessObjectOn<TQWT_FLSD_TaxItem, IQWT_FLSD_TaxItemCCZRSD> {
public:
    Currency GetYXKCSF() override { return yxkcsf_; }
    Currency GetCCYZ() override { return ccyz_; }
    std::int32_t GetSFTGCCYZPZ() override { return sftgccyzpz_; }
    Currency GetTZDK() override { return tzdk_; }
    void SetYXKCSF(Currency v) override { yxkcsf_ = v; }
    void SetCCYZ(Currency v) override { ccyz_ = v; }
    // Changes the flag alone; ApplyProofRule must be called to bring the amounts and the rate in
    // line with it.
    void SetSFTGCCYZPZ(std::int32_t v) override { sftgccyzpz_ = v; }
    void SetTZDK(Currency v) override { tzdk_ = v; }

    std::int32_t Verify(std::string& prop, const std::string& params) override;
    std::int32_t GetSLList(std::string& list, std::int32_t& defaultIndex) override;
    // Without proof: no acquisition value, fees or other deductions, 20 % becomes 3 %; with proof 20 %.
    std::int32_t ApplyProofRule() override;
    // The proof flag is kept, so the record stays under the same proof rule.
    void ResetAmounts() override {
        TQWT_FLSD_TaxItem::ResetAmounts();
        yxkcsf_ = ccyz_ = Currency();
    }
    void CalcZYKCJZE() override;
    void CalcZYKCJZE_SX() override;

protected:
    std::int32_t CalcTax_HS() override;

private:
    // Takes the deductions from the sqkcxmhj_ that CalcTax_HS stores, so a change of ccyz_,
    // yxkcsf_ or qt_ shows only after that has run.
    Currency itemBase() const { return sre_ - mssd_ - sqkcxmhj_; }

    Currency yxkcsf_, ccyz_, tzdk_;
    // 0 is without proof, 1 with. The initial 0 passes Verify only for item 0904.
    std::int32_t sftgccyzpz_ = 0;
    QWT_PROPERTIES(TQWT_FLSD_TaxItemCCZRSD, TQWT_FLSD_TaxItem, prop("CCYZ", &TQWT_FLSD_TaxItemCCZRSD::ccyz_),
                   prop("YXKCSF", &TQWT_FLSD_TaxItemCCZRSD::yxkcsf_),
                   prop("SFTGCCYZPZ", &TQWT_FLSD_TaxItemCCZRSD::sftgccyzpz_),
                   prop("TZDK", &TQWT_FLSD_TaxItemCCZRSD::tzdk_))
};

// The taxed share and the holding period reduce one after the other: income 10000 with jjbl_ 50
// and cgyfs_ 13 becomes 5000, then 1250, when nothing else is deducted and the agent is listed.
class TQWT_FLSD_TaxItemLGH : public BusinessObjectOn<TQWT_FLSD_TaxItem, IQWT_FLSD_TaxItemLGH> {
public:
    TQWT_FLSD_TaxItemLGH() { sl_ = Currency::fromInt(20); }

    // Another item sets JJBL to 100 before it is stored.
    void SetSDXM(const std::string& v) override;
    std::int32_t GetCGYFS() override { return cgyfs_; }
    bool GetNCXYS() override { return ncxys_; }
    void SetCGYFS(std::int32_t v) override { cgyfs_ = v; }
    void SetNCXYS(bool v) override { ncxys_ = v; }
    std::int32_t GetCGYFSList(std::string& list, std::int32_t& defaultIndex) override;
    std::int32_t CGYFSFromText(const std::string& text) override;
    void CGYFSToText(std::int32_t months, std::string& out) override;
    Currency GetJJBL() override { return jjbl_; }
    void SetJJBL(Currency v) override { jjbl_ = v; }
    std::int32_t GetJJBLList(std::string& list, std::int32_t& defaultIndex) override;

    std::int32_t Verify(std::string& prop, const std::string& params) override;
    std::int32_t GetSLList(std::string& list, std::int32_t& defaultIndex) override;
    // jjbl_ keeps its share here; SetSDXM resets it when the item changes.
    void ResetAmounts() override {
        TQWT_FLSD_TaxItem::ResetAmounts();
        cgyfs_ = 0;
        ncxys_ = false;
    }
    void CalcZYKCJZE() override;
    void CalcZYKCJZE_SX() override;

protected:
    std::int32_t CalcTax_HS() override;

private:
    // (SRE - MSSD) x JJBL %, exact.
    Currency itemBase() const { return PercentOf(sre_ - mssd_, jjbl_); }
    bool isPension() const;

    // Months held: 2 to 12 halve the taxable amount, 13 leaves a quarter, other values do not
    // reduce it.
    std::int32_t cgyfs_ = 0;
    // Takes effect only while the configuration's GetNCXYSJB is true, and then goes before cgyfs_.
    bool ncxys_ = false;
    // A percent figure; 0 brings the taxable amount to zero.
    Currency jjbl_;
    QWT_PROPERTIES(TQWT_FLSD_TaxItemLGH, TQWT_FLSD_TaxItem, prop("CGYFS", &TQWT_FLSD_TaxItemLGH::cgyfs_),
                   prop("NCXYS", &TQWT_FLSD_TaxItemLGH::ncxys_), prop("JJBL", &TQWT_FLSD_TaxItemLGH::jjbl_))
};

class TQWT_FLSD_TaxItemORSD : public BusinessObjectOn<TQWT_FLSD_TaxItem, IQWT_FLSD_TaxItemORSD> {
public:
    std::int32_t Verify(std::string& prop, const std::string& params) override;
    std::int32_t GetSLList(std::string& list, std::int32_t& defaultIndex) override {
        list = "20.00";
        defaultIndex = 0;
        return 0;
    }
    void CalcZYKCJZE() override;
    void CalcZYKCJZE_SX() override;

protected:
    std::int32_t CalcTax_HS() override;

private:
    // Uses no deduction total from CalcTax_HS, so unlike lease and transfer the base is current as
    // soon as the income and mssd_ are set.
    Currency itemBase() const { return sre_ - mssd_; }
    QWT_CLASS_NAME(TQWT_FLSD_TaxItemORSD)
};

}  // namespace qwt::classinc
