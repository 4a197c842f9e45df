#pragma once
// The non-resident records of labour remuneration (0401, 0402, 0403, 0499), author's
// remuneration (0500) and royalties (0600): each payment taxed by itself with the monthly table
// after a flat 20 % of expenses. Labour and royalties carry a treaty relief XDJM; the commission
// kinds of labour also deduct a business-development cost.
#include <cstdint>
#include <string>

#include "kernel/intf/nonresincome.h"
#include "nonres/core/records/taxitem.h"

namespace qwt::nonres {

class TQWT_FJM_TaxItemLWBC : public BusinessObjectOn<TQWT_FJM_TaxItem, IQWT_FJM_TaxItemLWBC> {
public:
    // One-off kinds (0401, 0499) are keyed by WYID: several payments of a payee in a month.
    void GetUniqueKey(std::string& out) override;
    std::int32_t Verify(const std::string& rowId) override;
    std::int32_t GetSLList(std::string& list, std::int32_t& code) override;

    // 20 % of SRE at every read; what is written is kept but never read back.
    Currency GetFY() override { return fyOfIncome(); }
    void SetFY(Currency v) override { fy_ = v; }
    Currency GetYXKCSF() override { return yxkcsf_; }
    Currency GetZYCB() override { return zycb_; }
    void SetYXKCSF(Currency v) override { yxkcsf_ = v; }
    void SetZYCB(Currency v) override { zycb_ = v; }

protected:
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    bool isOneOff() const;
    Currency fyOfIncome() const;
    void checkEmployment(const std::string& rowId, std::int32_t& result);

    Currency fy_;
    Currency yxkcsf_;
    Currency zycb_;

    QWT_PROPERTIES(TQWT_FJM_TaxItemLWBC, TQWT_FJM_TaxItem,
                   prop("FY", &TQWT_FJM_TaxItemLWBC::fyOfIncome, &TQWT_FJM_TaxItemLWBC::SetFY),
                   prop("YXKCSF", &TQWT_FJM_TaxItemLWBC::yxkcsf_), prop("ZYCB", &TQWT_FJM_TaxItemLWBC::zycb_))
};

class TQWT_FJM_TaxItemGCSD : public BusinessObjectOn<TQWT_FJM_TaxItem, IQWT_FJM_TaxItemGCSD> {
public:
    void GetUniqueKey(std::string& out) override { GetWYID(out); }
    std::int32_t Verify(const std::string& rowId) override;
    std::int32_t GetSLList(std::string& list, std::int32_t& code) override;

    Currency GetFY() override { return fy_; }
    void SetFY(Currency v) override { fy_ = v; }

protected:
    // Text: the key-value text of the calculation; its "COL_USERCHANGE" decides MSSD.
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    Currency fy_;

    QWT_PROPERTIES(TQWT_FJM_TaxItemGCSD, TQWT_FJM_TaxItem, prop("FY", &TQWT_FJM_TaxItemGCSD::fy_))
};

class TQWT_FJM_TaxItemTXQSYFSD : public BusinessObjectOn<TQWT_FJM_TaxItem, IQWT_FJM_TaxItemTXQSYFSD> {
public:
    // SL 20.00 and no treaty rate claimed.
    TQWT_FJM_TaxItemTXQSYFSD();

    void GetUniqueKey(std::string& out) override { GetWYID(out); }
    std::int32_t Verify(const std::string& rowId) override;
    // List "XDSL" (any case) on entry: the treaty rates headed by "不享受"; else the monthly rates.
    std::int32_t GetSLList(std::string& list, std::int32_t& code) override;

    Currency GetXDSL() override { return xdsl_; }
    void SetXDSL(Currency v) override { xdsl_ = v; }
    Currency GetFY() override { return fy_; }
    void SetFY(Currency v) override { fy_ = v; }

protected:
    std::int32_t CalcTax_HS(const std::string& text) override;

private:
    Currency xdsl_;
    Currency fy_;

    QWT_PROPERTIES(TQWT_FJM_TaxItemTXQSYFSD, TQWT_FJM_TaxItem, prop("XDSL", &TQWT_FJM_TaxItemTXQSYFSD::xdsl_),
                   prop("FY", &TQWT_FJM_TaxItemTXQSYFSD::fy_))
};

// The rates of the regular wage of individuals without domicile (0102) in the month, formatted
// "0.00" a line: the list the labour and royalty records offer.
std::string WageRateList(const std::string& sdyf);

}  // namespace qwt::nonres
