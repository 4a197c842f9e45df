#pragma once
// The non-labour family of non-resident income: income from property and chance rather than
// from work, kept in the non-labour table and keyed by the record's WYID so that a payee may
// have several records of one item in one month. Interest and dividends (0701-0709, 0799),
// property lease (0801, 0899), property transfer (0904, 0905, 0999) and incidental income
// (1001-1006, 1008, 1099).
#include <cstdint>
#include <string>

#include "kernel/intf/nonresincome.h"
#include "nonres/core/records/taxitem.h"
#include "nonres/core/records/typecalc.h"

namespace qwt::nonres {

// The non-labour record; a bare one verifies and calculates as the base record does.
template <class Iface>
class TQWT_FJM_TaxItemFLDSDOf : public BusinessObjectOn<TQWT_FJM_TaxItem, Iface> {
public:
    bool IsLDSD() override { return false; }
    void GetUniqueKey(std::string& out) override { this->GetWYID(out); }

protected:
    // The tax-formula dictionary's tax of YNSSDE under the item's formula: on success SL in per
    // cent and YNSE to two places; else SL and YNSE as the dictionary left them.
    void taxByFormula(const std::string& itemCode) {
        Currency quick;
        if (FormulaTax(itemCode, this->sdyf_, this->ynssde_, this->ynse_, this->sl_, quick) == 0) {
            this->sl_ = this->sl_.mulInt(100);
            this->ynse_ = Round2(this->ynse_);
        }
    }
    // The end of the lease, transfer and incidental calculations: the tax to pay (may be
    // negative), the tax to withhold (not below zero), the deductions besides exempt income.
    void settleTax() {
        this->ybtse_ = this->ynse_ - this->jmse_ - this->ykjse_;
        this->yingkjse_ = Max0(this->ynse_ - this->jmse_);
        this->kcjjcxmhj_ = this->msxmhj_ - this->mssd_;
    }
};

class TQWT_FJM_TaxItemFLDSD : public TQWT_FJM_TaxItemFLDSDOf<IQWT_FJM_TaxItemFLDSD> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemFLDSD)
};

class TQWT_FJM_TaxItemLGH : public TQWT_FJM_TaxItemFLDSDOf<IQWT_FJM_TaxItemLGH> {
public:
    // SL 20.00, no treaty rate claimed, JJBL 0 until an item is set.
    TQWT_FJM_TaxItemLGH();

    // A different item sets JJBL to 100.00 before it is stored.
    void SetSDXM(const std::string& v) override;
    std::int32_t Verify(const std::string& rowId) override;
    // List "XDSL" (any case): "不享受" and the treaty rates, index 0; otherwise the treaty rates
    // with the index of the statutory rate (20.00, or 10.00 for 0708).
    std::int32_t GetSLList(std::string& list, std::int32_t& index) override;
    // JJBL and XDSL keep their values.
    void ClearData() override;

    Currency GetXDSL() override { return xdsl_; }
    void SetXDSL(Currency v) override { xdsl_ = v; }
    std::int32_t GetJJBLList(std::string& list, std::int32_t& index) override;
    Currency GetJJBL() override { return jjbl_; }
    // Set by hand, or the held payee is the rural-credit-cooperative group.
    bool GetNCXYS() override { return ncxysValue(); }
    void SetJJBL(Currency v) override { jjbl_ = v; }
    void SetNCXYS(bool v) override { ncxys_ = v; }

protected:
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    bool ncxysValue() const;
    bool takesReducedShare() const;

    Currency jjbl_;
    Currency xdsl_;
    bool ncxys_ = false;

    QWT_PROPERTIES(TQWT_FJM_TaxItemLGH, TQWT_FJM_TaxItem, prop("XDSL", &TQWT_FJM_TaxItemLGH::xdsl_),
                   prop("NCXYS", &TQWT_FJM_TaxItemLGH::ncxysValue, &TQWT_FJM_TaxItemLGH::SetNCXYS),
                   prop("JJBL", &TQWT_FJM_TaxItemLGH::jjbl_))
};

class TQWT_FJM_TaxItemCCZL : public TQWT_FJM_TaxItemFLDSDOf<IQWT_FJM_TaxItemCCZL> {
public:
    // JCFY 800.00 and SL 20.00.
    TQWT_FJM_TaxItemCCZL();

    std::int32_t Verify(const std::string& rowId) override;
    // 0801: "10.00" and "20.00", index 1; else "20.00", index 0.
    std::int32_t GetSLList(std::string& list, std::int32_t& index) override;
    // JCFY 0 until the next calculation; YXKCSF stays.
    void ClearData() override;

    Currency GetYXKCSF() override { return yxkcsf_; }
    void SetYXKCSF(Currency v) override { yxkcsf_ = v; }

protected:
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    Currency yxkcsf_;

    QWT_PROPERTIES(TQWT_FJM_TaxItemCCZL, TQWT_FJM_TaxItem, prop("YXKCSF", &TQWT_FJM_TaxItemCCZL::yxkcsf_))
};

class TQWT_FJM_TaxItemCCZRSD : public TQWT_FJM_TaxItemFLDSDOf<IQWT_FJM_TaxItemCCZRSD> {
public:
    std::int32_t Verify(const std::string& rowId) override;
    // 0904: "3.00", "2.00" and "20.00"; else "20.00"; index 0.
    std::int32_t GetSLList(std::string& list, std::int32_t& index) override;
    // YXKCSF and CCYZ to 0; the voucher flag, TZDK and QTHJ stay.
    void ClearData() override;

    Currency GetYXKCSF() override { return yxkcsf_; }
    Currency GetCCYZ() override { return ccyz_; }
    std::int32_t GetSFTGCCYZPZ() override { return sftgccyzpz_; }
    Currency GetTZDK() override { return tzdk_; }
    Currency GetQTHJ() override { return qthj_; }
    void SetYXKCSF(Currency v) override { yxkcsf_ = v; }
    void SetCCYZ(Currency v) override { ccyz_ = v; }
    void SetSFTGCCYZPZ(std::int32_t v) override { sftgccyzpz_ = v; }
    void SetTZDK(Currency v) override { tzdk_ = v; }
    void SetQTHJ(Currency v) override { qthj_ = v; }

protected:
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    Currency yxkcsf_;
    Currency ccyz_;
    std::int32_t sftgccyzpz_ = 0;  // 0 no voucher of the original value, else one is provided
    Currency tzdk_;
    Currency qthj_;

    QWT_PROPERTIES(TQWT_FJM_TaxItemCCZRSD, TQWT_FJM_TaxItem, prop("YXKCSF", &TQWT_FJM_TaxItemCCZRSD::yxkcsf_),
                   prop("CCYZ", &TQWT_FJM_TaxItemCCZRSD::ccyz_),
                   prop("SFTGCCYZPZ", &TQWT_FJM_TaxItemCCZRSD::sftgccyzpz_),
                   prop("TZDK", &TQWT_FJM_TaxItemCCZRSD::tzdk_), prop("QTHJ", &TQWT_FJM_TaxItemCCZRSD::qthj_))
};

class TQWT_FJM_TaxItemORSD : public TQWT_FJM_TaxItemFLDSDOf<IQWT_FJM_TaxItemORSD> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemORSD)
public:
    std::int32_t Verify(const std::string& rowId) override;
    // Always "20.00", index 0.
    std::int32_t GetSLList(std::string& list, std::int32_t& index) override;

protected:
    // Taxed with the flat formula of 1001 whatever its own item.
    std::int32_t CalcTax_HS(const std::string& text) override;
};

}  // namespace qwt::nonres
