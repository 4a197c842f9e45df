/*
 * Declares a record whose state is plain fields, reached by name through the property table or
 * through typed getters. Inputs arrive by property writes, by SetNsrItem, which takes over the
 * payee's staff data, or by CopyFrom. CalcTax_HS then derives the amounts in place. Verify tests
 * the amounts as they stand and recalculates nothing, so changed inputs need CalcTax_HS first.
 * Both answer 0 or -1 and leave the reason for a failure in the one error information the record
 * holds.
 */
#pragma once
// The restricted-share transfer record: one payee's transfer in one income month, its amounts
// worked out from shares, price and costs (CalcTax_HS) and its 31 ordered checks (Verify).
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/payeelink.h"
#include "kernel/intf/sharexfer.h"

namespace qwt::sharexfer {

class TQWT_FLSD_XSGItem : public BusinessObject<IQWT_FLSD_XSGItem> {
public:
    // A fresh WYID from the host's base functions and an error information of the host.
    TQWT_FLSD_XSGItem();

    // IBusinessObject: the published values, then the source's payee (shared, not copied).
    void CopyFrom(IBusinessObject* source) override;

    // Hands out the record's own object, not a copy. The next failure overwrites it and a success
    // does not clear it, so it is meaningful only after a -1.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    std::int32_t Verify(std::string& fieldName) override;
    std::int32_t CalcTax_HS() override;
    // The link is asked with the current nsrid_. A null answer is possible, and Verify reports it
    // as an unknown payee.
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee_.get(nsrid_); }
    // Copies staff number, nationality, name, document number and type and the payee id.
    void SetNsrItem(INsrItem* payee) override;
    NsrLookupFunc GetOnLoadNsr() override { return payee_.loader(); }
    void SetOnLoadNsr(NsrLookupFunc loader) override { payee_.setLoader(loader); }
    void GetExcelContent(std::string& out) override { out = excelContent_; }
    void SetExcelContent(const std::string& v) override { excelContent_ = v; }
    void GetContentValue(const std::string& key, std::string& out) override;
    void SetContentValue(const std::string& key, const std::string& value) override;
    void GetWYID(std::string& out) override { out = wyid_; }
    void GetNSRID(std::string& out) override { out = nsrid_; }
    void GetXM(std::string& out) override { out = xm_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    Currency GetSRE() override { return sre_; }
    Currency GetYNSE() override { return ynse_; }
    Currency GetSJYNSE() override { return sjynse_; }

private:
    std::string mgjsjgText() const;
    void setMgjsjgText(const std::string& text);
    void fail(std::int32_t code, const std::string& message, const char* field, std::string& fieldName);

    std::int32_t kjywrid_ = 0;
    std::string wyid_, nsrid_, gh_, xm_, zzlx_, zzlxmc_, zzhm_, gj_, gzdw_;
    TDateTime qsrq_{0.0}, zzrq_{0.0};
    std::string sdyf_, sdxm_, sdzm_, kjyf_;
    std::int32_t gxbz_ = 0, sjly_ = 0;
    std::string zqzh_, gpmc_, gpdm_;
    // A double, unlike the amounts: the price keeps six decimals, while Currency counts in steps
    // of 0.0001 and could not hold 12.345678.
    double mgjsjg_ = 0.0;
    std::int32_t zrgs_ = 0;
    // xsgyz_, hlsf_, mssd_ and jmse_ are inputs of CalcTax_HS. It overwrites sreCj_, sre_,
    // yzsfhj_, ynssde_, sl_, ynse_, sjynse_ and kcjjcxmhj_ on each successful run, so a value set
    // there by hand does not last.
    Currency xsgyz_, sreCj_, sre_, hlsf_, yzsfhj_, ynssde_, sl_, sskcs_, ynse_, jmse_, mssd_, kcjjcxmhj_, ysbsre_,
        cbynse_, sjynse_;
    std::int32_t sfdy_ = 0;
    Currency msxmhj_;
    std::string bz_;
    std::int32_t xzcs_ = 0;

    std::string excelContent_;
    PayeeLink payee_;
    // Assigned once, in the constructor, and used without a null test by fail and CalcTax_HS.
    ComPtr<IErrorInfo> errorInfo_;

    // The names match columns of the record table, except ZZLXMC, which has no column and is
    // filled from the code dictionary. MGJSJG goes through its text methods, so a price written by
    // name is parsed and rounded.
    QWT_PROPERTIES(TQWT_FLSD_XSGItem, TBusinessObject,
        prop("KJYWRID", &TQWT_FLSD_XSGItem::kjywrid_), prop("WYID", &TQWT_FLSD_XSGItem::wyid_),
        prop("NSRID", &TQWT_FLSD_XSGItem::nsrid_), prop("GH", &TQWT_FLSD_XSGItem::gh_),
        prop("XM", &TQWT_FLSD_XSGItem::xm_), prop("ZZLX", &TQWT_FLSD_XSGItem::zzlx_),
        prop("ZZLXMC", &TQWT_FLSD_XSGItem::zzlxmc_), prop("ZZHM", &TQWT_FLSD_XSGItem::zzhm_),
        prop("GJ", &TQWT_FLSD_XSGItem::gj_), prop("GZDW", &TQWT_FLSD_XSGItem::gzdw_),
        prop("QSRQ", &TQWT_FLSD_XSGItem::qsrq_, PropKind::Date), prop("ZZRQ", &TQWT_FLSD_XSGItem::zzrq_, PropKind::Date),
        prop("SDYF", &TQWT_FLSD_XSGItem::sdyf_), prop("SDXM", &TQWT_FLSD_XSGItem::sdxm_),
        prop("SDZM", &TQWT_FLSD_XSGItem::sdzm_), prop("KJYF", &TQWT_FLSD_XSGItem::kjyf_),
        prop("GXBZ", &TQWT_FLSD_XSGItem::gxbz_), prop("SJLY", &TQWT_FLSD_XSGItem::sjly_),
        prop("ZQZH", &TQWT_FLSD_XSGItem::zqzh_), prop("GPMC", &TQWT_FLSD_XSGItem::gpmc_),
        prop("GPDM", &TQWT_FLSD_XSGItem::gpdm_),
        prop("MGJSJG", &TQWT_FLSD_XSGItem::mgjsjgText, &TQWT_FLSD_XSGItem::setMgjsjgText),
        prop("ZRGS", &TQWT_FLSD_XSGItem::zrgs_), prop("XSGYZ", &TQWT_FLSD_XSGItem::xsgyz_),
        prop("SRE_CJ", &TQWT_FLSD_XSGItem::sreCj_), prop("SRE", &TQWT_FLSD_XSGItem::sre_),
        prop("HLSF", &TQWT_FLSD_XSGItem::hlsf_), prop("YZSFHJ", &TQWT_FLSD_XSGItem::yzsfhj_),
        prop("YNSSDE", &TQWT_FLSD_XSGItem::ynssde_), prop("SL", &TQWT_FLSD_XSGItem::sl_),
        prop("SSKCS", &TQWT_FLSD_XSGItem::sskcs_), prop("YNSE", &TQWT_FLSD_XSGItem::ynse_),
        prop("JMSE", &TQWT_FLSD_XSGItem::jmse_), prop("MSSD", &TQWT_FLSD_XSGItem::mssd_),
        prop("KCJJCXMHJ", &TQWT_FLSD_XSGItem::kcjjcxmhj_), prop("YSBSRE", &TQWT_FLSD_XSGItem::ysbsre_),
        prop("CBYNSE", &TQWT_FLSD_XSGItem::cbynse_), prop("SJYNSE", &TQWT_FLSD_XSGItem::sjynse_),
        prop("SFDY", &TQWT_FLSD_XSGItem::sfdy_), prop("MSXMHJ", &TQWT_FLSD_XSGItem::msxmhj_),
        prop("BZ", &TQWT_FLSD_XSGItem::bz_), prop("XZCS", &TQWT_FLSD_XSGItem::xzcs_))
};

// The status code of a declaration's three flags (SBBZ, SBFKBZ, KKFKBZ), logged with them.
std::int32_t SBStatus(std::int32_t sbbz, std::int32_t sbfkbz, std::int32_t kkfkbz);
std::int32_t SBStatus(IQWT_DeclareInfo* info);

}  // namespace qwt::sharexfer
