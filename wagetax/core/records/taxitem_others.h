#pragma once
// The six smaller income items of comprehensive income: contract-termination compensation,
// early-retirement subsidy, deferred pay of state-enterprise heads, housing sold below cost,
// internal-retirement compensation and tax-deferred commercial pension. Each is the base record
// plus the other-deductions sub-object BQQTKC; five of them share its totals, Reset and CopyFrom
// (TQWT_YKYJ_OtherItem), the early-retirement record keeps the base's.
#include <cstdint>
#include <string>

#include "kernel/intf/ykyjitems.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

// Copies "BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX", "BQQTKC.QT" and "BQQTKC.JCFY" from
// `source` into `target` by text; a text that is no amount raises std::invalid_argument.
void CopyOtherDeductions(IBusinessObject* source, IBusinessObject* target);

// A record of interface I that owns its other deductions and hands them out.
template <class I>
class TQWT_YKYJ_BQQTKCItem : public BusinessObjectOn<TQWT_YKYJ_TaxItem, I> {
public:
    explicit TQWT_YKYJ_BQQTKCItem(bool countsJcfy) { bqqtkc_->SetTJJCFY(countsJcfy); }

    void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) override { out = bqqtkc_; }

protected:
    ComPtr<TQWT_YKYJ_BQQTKC> bqqtkc_ = makeCom<TQWT_YKYJ_BQQTKC>();
};

// The shape five items share: every entered deduction counts in KCJJCHJ, QTJE is the "other"
// deduction, Reset and CopyFrom reach into BQQTKC.
template <class I>
class TQWT_YKYJ_OtherItem : public TQWT_YKYJ_BQQTKCItem<I> {
public:
    using TQWT_YKYJ_BQQTKCItem<I>::TQWT_YKYJ_BQQTKCItem;

    // BQQTKCHJ already holds JCFY where the item counts it; it is never added a second time.
    Currency GetKCJJCHJ() override { return this->bqqtkc_->total(); }
    Currency GetQTJE() override { return this->bqqtkc_->GetQT(); }
    // JCFY and TJJCFY stay: the basic deduction belongs to the item, not to what was entered.
    void Reset() override {
        TQWT_YKYJ_TaxItem::Reset();
        this->bqqtkc_->Clear();
    }
    void CopyFrom(IBusinessObject* source) override {
        TQWT_YKYJ_TaxItem::CopyFrom(source);
        CopyOtherDeductions(source, this);
    }
};

// One-off compensation on termination of a labour contract ("0108").
class TQWT_YKYJ_TaxItemJCLDHTYCXBC : public TQWT_YKYJ_OtherItem<IQWT_YKYJ_TaxItemJCLDHTYCXBC> {
public:
    TQWT_YKYJ_TaxItemJCLDHTYCXBC() : TQWT_YKYJ_OtherItem(true) {}

    // The lesser of SRE and three local annual average wages; 0 when the dictionary fails.
    Currency CalcMSSD() override;
    // With "SAVETYPE=IMPORT_EXCEL" an empty MSSD takes CalcMSSD.
    void Calc(const std::string& params) override;
    std::int32_t Verify(const std::string& rowId) override;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemJCLDHTYCXBC, TQWT_YKYJ_TaxItem,
                   readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemJCLDHTYCXBC::bqqtkc_))
};

// One-off subsidy for early retirement ("0111"): the basic deduction is the annual one times
// the years the subsidy is spread over.
class TQWT_YKYJ_TaxItemTQTX : public TQWT_YKYJ_BQQTKCItem<IQWT_YKYJ_TaxItemTQTX> {
public:
    TQWT_YKYJ_TaxItemTQTX();

    Currency GetNJJCFY() override { return njjcfy_; }
    std::int32_t GetYearNum() override { return yearNum_; }
    Currency GetJCFY() override { return jcfy_; }
    void SetNJJCFY(Currency v) override { njjcfy_ = v; }
    void SetYearNum(std::int32_t v) override { yearNum_ = v; }
    void SetJCFY(Currency v) override { jcfy_ = v; }

    // YearNum, JCFY and BQQTKC.QT by text; BQQTKC.JCFY then follows JCFY.
    void CopyFrom(IBusinessObject* source) override;
    // JCFY := round2(YearNum x NJJCFY), copied into BQQTKC.JCFY.
    void Calc(const std::string& params) override;
    std::int32_t Verify(const std::string& rowId) override;

private:
    Currency njjcfy_;
    Currency jcfy_;
    std::int32_t yearNum_ = 0;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemTQTX, TQWT_YKYJ_TaxItem, prop("NJJCFY", &TQWT_YKYJ_TaxItemTQTX::njjcfy_),
                   prop("YearNum", &TQWT_YKYJ_TaxItemTQTX::yearNum_), prop("JCFY", &TQWT_YKYJ_TaxItemTQTX::jcfy_),
                   readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemTQTX::bqqtkc_))
};

// Deferred performance pay and term rewards of heads of central state enterprises ("0112").
class TQWT_YKYJ_TaxItemYQFZRSR : public TQWT_YKYJ_OtherItem<IQWT_YKYJ_TaxItemYQFZRSR> {
public:
    TQWT_YKYJ_TaxItemYQFZRSR() : TQWT_YKYJ_OtherItem(true) {}

    void Calc(const std::string&) override {}
    std::int32_t Verify(const std::string& rowId) override;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemYQFZRSR, TQWT_YKYJ_TaxItem,
                   readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemYQFZRSR::bqqtkc_))
};

// Housing sold by the employer to employees below cost ("0113").
class TQWT_YKYJ_TaxItemDWDJXZGSF : public TQWT_YKYJ_OtherItem<IQWT_YKYJ_TaxItemDWDJXZGSF> {
public:
    TQWT_YKYJ_TaxItemDWDJXZGSF() : TQWT_YKYJ_OtherItem(false) {}

    void Calc(const std::string&) override {}
    std::int32_t Verify(const std::string& rowId) override;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemDWDJXZGSF, TQWT_YKYJ_TaxItem,
                   readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemDWDJXZGSF::bqqtkc_))
};

// One-off compensation for internal retirement ("0107"), spread over FTYFS months. Its basic
// deduction is the month's from the comprehensive parameters.
class TQWT_YKYJ_TaxItemNTBC : public TQWT_YKYJ_OtherItem<IQWT_YKYJ_TaxItemNTBC> {
public:
    // BQQTKC.JCFY starts as the monthly basic deduction of the declaration manager's month.
    TQWT_YKYJ_TaxItemNTBC();

    std::int32_t GetFTYFS() override { return ftyfs_; }
    Currency GetFTYSRE() override { return ftysre(); }
    void SetFTYFS(std::int32_t v) override { ftyfs_ = v; }
    void SetFTYSRE(Currency) override {}

    void Calc(const std::string&) override {}
    std::int32_t Verify(const std::string& rowId) override;

private:
    // SRE / FTYFS to four places; 0 when FTYFS is 0.
    Currency ftysre() const;
    void ignoreFtysre(Currency) {}

    std::int32_t ftyfs_ = 0;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemNTBC, TQWT_YKYJ_TaxItem, prop("FTYFS", &TQWT_YKYJ_TaxItemNTBC::ftyfs_),
                   readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemNTBC::bqqtkc_),
                   prop("FTYSRE", &TQWT_YKYJ_TaxItemNTBC::ftysre, &TQWT_YKYJ_TaxItemNTBC::ignoreFtysre))
};

// Tax-deferred commercial pension received ("0114"): a quarter of it is free of tax.
class TQWT_YKYJ_TaxItemSSDYXSYYLJ : public TQWT_YKYJ_OtherItem<IQWT_YKYJ_TaxItemSSDYXSYYLJ> {
public:
    TQWT_YKYJ_TaxItemSSDYXSYYLJ() : TQWT_YKYJ_OtherItem(false) {}

    // round2(SRE x 25 %); 0 when the host's rounding fails.
    Currency CalcMSSD() override;
    // MSSD := the greater of MSSD and CalcMSSD.
    void Calc(const std::string& params) override;
    std::int32_t Verify(const std::string& rowId) override;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemSSDYXSYYLJ, TQWT_YKYJ_TaxItem,
                   readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemSSDYXSYYLJ::bqqtkc_))
};

}  // namespace qwt::wagetax
