#pragma once
// The classified-income record every item derives from: one payee, one income item, one income
// month, one agent, with the amounts its tax calculation works out. It keeps the payee link, the
// message list of the last check (one message per property), the tag, the common checks, the
// donation deduction and the closing steps of the tax; each item overrides the checks, the
// calculation, the donation ceiling and the rate list.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/payeelink.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/classinc.h"
#include "kernel/intf/dicts.h"

namespace qwt::classinc {

class TQWT_FLSD_TaxItem : public BusinessObject<IQWT_FLSD_TaxItem> {
public:
    // A fresh WYID from the host's base functions and an error info of the host.
    TQWT_FLSD_TaxItem();

    // IBusinessObject: the published values, then the source's payee (shared, not copied).
    void CopyFrom(IBusinessObject* source) override;

    // IQWT_FLSD_ImportRow
    void GetErrorMsg(std::string& out) override { out = errorMsg_; }
    void GetExcelContent(std::string& out) override { out = excelContent_; }

    // IQWT_FLSD_TaxItem
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    void GetWYID(std::string& out) override { out = wyid_; }
    void GetNSRID(std::string& out) override { out = nsridText(); }
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee_.get(nsrid_); }
    void GetGH(std::string& out) override { out = ghText(); }
    void GetXM(std::string& out) override { out = xmText(); }
    void GetZZLX(std::string& out) override { out = zzlxText(); }
    void GetZZHM(std::string& out) override { out = zzhmText(); }
    void GetGJ(std::string& out) override { out = gjText(); }
    TDateTime GetQSRQ() override { return qsrq_; }
    TDateTime GetZZRQ() override { return zzrq_; }
    void GetSDXM(std::string& out) override { out = sdxm_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetKJYF(std::string& out) override { out = kjyf_; }
    std::int32_t GetSJLY() override { return sjly_; }
    Currency GetSRE() override { return sre_; }
    Currency GetSREHS() override { return srehs_; }
    Currency GetMSSD() override { return mssd_; }
    Currency GetSJJZE() override { return sjjze_; }
    std::int32_t GetJZLX() override { return jzlx_; }
    Currency GetZYKCJZE() override { return zykcjze_; }
    Currency GetZYKCJZE_SX() override { return zykcjzeSx_; }
    Currency GetKCJJCXMHJ() override { return kcjjcxmhj_; }
    Currency GetYNSSDE() override { return ynssde_; }
    Currency GetSL() override { return sl_; }
    Currency GetYNSE() override { return ynse_; }
    Currency GetJMSE() override { return jmse_; }
    Currency GetYINGKJSE() override { return yingkjse_; }
    Currency GetYKJSE() override { return ykjse_; }
    Currency GetYBTSE() override { return ybtse_; }
    Currency GetReservedAmount() override { return reserved_; }
    void GetBZ(std::string& out) override { out = bz_; }
    bool GetCanSelectSl() override { return canSelectSl_; }
    void GetTag(std::string& out) override { out = tag_; }
    NsrLookupFunc GetNsrItemProc() override { return payee_.loader(); }
    Currency GetSQKCXMHJ() override { return sqkcxmhj_; }
    Currency GetMSXMHJ() override { return msxmhj_; }
    Currency GetQT() override { return qt_; }
    Currency GetQTHJ() override { return qthj_; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetWYID(const std::string& v) override { wyid_ = v; }
    void SetNSRID(const std::string& v) override;
    void SetNsrItem(INsrItem* v) override { payee_.set(v); }
    void SetGH(const std::string& v) override { gh_ = v; }
    void SetXM(const std::string& v) override { xm_ = v; }
    void SetZZLX(const std::string& v) override { zzlx_ = v; }
    void SetZZHM(const std::string& v) override { zzhm_ = v; }
    void SetGJ(const std::string& v) override { gj_ = v; }
    void SetQSRQ(TDateTime v) override { qsrq_ = v; }
    void SetZZRQ(TDateTime v) override { zzrq_ = v; }
    void SetSDXM(const std::string& v) override { sdxm_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetKJYF(const std::string& v) override { kjyf_ = v; }
    void SetSJLY(std::int32_t v) override { sjly_ = v; }
    void SetSRE(Currency v) override { sre_ = v; }
    void SetSREHS(Currency v) override { srehs_ = v; }
    void SetMSSD(Currency v) override { mssd_ = v; }
    void SetSJJZE(Currency v) override { sjjze_ = v; }
    void SetJZLX(std::int32_t v) override { jzlx_ = v; }
    void SetZYKCJZE(Currency v) override { zykcjze_ = v; }
    void SetZYKCJZE_SX(Currency v) override { zykcjzeSx_ = v; }
    void SetKCJJCXMHJ(Currency v) override { kcjjcxmhj_ = v; }
    void SetYNSSDE(Currency v) override { ynssde_ = v; }
    void SetSL(Currency v) override { sl_ = v; }
    void SetYNSE(Currency v) override { ynse_ = v; }
    void SetJMSE(Currency v) override { jmse_ = v; }
    void SetYINGKJSE(Currency v) override { yingkjse_ = v; }
    void SetYKJSE(Currency v) override { ykjse_ = v; }
    void SetYBTSE(Currency v) override { ybtse_ = v; }
    void SetReservedAmount(Currency v) override { reserved_ = v; }
    void SetBZ(const std::string& v) override { bz_ = v; }
    void SetCanSelectSl(bool v) override { canSelectSl_ = v; }
    void SetTag(const std::string& v) override { tag_ = v; }
    void SetNsrItemProc(NsrLookupFunc v) override { payee_.setLoader(v); }
    void SetSQKCXMHJ(Currency v) override { sqkcxmhj_ = v; }
    void SetMSXMHJ(Currency v) override { msxmhj_ = v; }
    void SetQT(Currency v) override { qt_ = v; }
    void SetQTHJ(Currency v) override { qthj_ = v; }
    // The common rules; a subclass empties ErrorMsg first and runs these before or after its own.
    std::int32_t Verify(std::string& prop, const std::string& params) override;
    std::int32_t CalcTax(const std::string& params) override;
    std::int32_t ApplyProofRule() override { return 0; }
    std::int32_t GetSLList(std::string&, std::int32_t&) override { return 0; }
    void ResetAmounts() override;
    void ClearTag() override { tag_.clear(); }
    void SetTagValue(const std::string& key, const std::string& value) override;
    void GetTagValue(const std::string& key, std::string& out) override;
    std::int32_t FindTagKey(const std::string& key) override;
    void DeleteTagValue(const std::string& key) override;
    void GetUniqueID(std::string& out) override { out = wyid_; }
    void SetErrorMsg(const std::string& v) override { errorMsg_ = v; }
    void SetExcelContent(const std::string& v) override { excelContent_ = v; }
    void AddErrorInfo(const std::string& propName, const std::string& message, bool hint,
                      const std::string& rowId) override;
    void GetFirstErrorMsg(std::string& out) override { out = FirstRecordMessage(errorMsg_); }

    // The deductible donation and its ceiling; the ceiling alone.
    virtual void CalcZYKCJZE();
    virtual void CalcZYKCJZE_SX();
    // The deductions other than the donation, which the 30 % limit is taken after.
    virtual Currency GetOtherDeductions() { return mssd_ + sqkcxmhj_; }
    // Whether the tag's "COL_USERCHANGE" names the property (the agent typed it).
    static bool UserChangeProp(const std::string& tagText, const std::string& propName);

protected:
    // The item's tax; 0, or -1 after an exception (logged and left in the error info).
    virtual std::int32_t CalcTax_HS() { return 0; }

    // ---- for the items ------------------------------------------------------------------------
    // The row id the messages of a check carry: "EXCEL_ROW" of the parameters, "-1" without.
    static std::string rowIdOf(const std::string& params);
    // An error on the property: added, named in `prop`, the result -1.
    void fail(const char* propName, const std::string& message, const std::string& rowId, std::string& prop,
              std::int32_t& result);
    // Records a caught exception: logged as "[tag]message", code 1000001 in the error info.
    void recordFailure(const std::string& tag, const std::exception& e);
    bool itemIs(std::initializer_list<void (ISDXMCodeDict::*)(std::string&)> readers) const {
        return IsItemCode(sdxm_, readers);
    }
    // The donation methods of the dictionary: limited (30 %) and full deduction.
    static bool isLimitedDonation(std::int32_t jzlx);
    static bool isFullDonation(std::int32_t jzlx);
    // 30 % of the amount to two places, no more than the actual donation; 0 when either is not
    // above zero.
    Currency limitedDonation(Currency base) const;
    // The ceiling for the other methods: the actual donation, at most the item's base (not below 0).
    Currency cappedDonation(Currency itemBase) const;
    // The donation steps the items share: the ceiling, and the deductible amount unless the agent
    // typed it or the method is mixed.
    void applyDonationCeiling(Currency ceiling);
    // The items whose limited method takes 30 % after the other deductions and whose other methods
    // are capped by the item's base: the ceiling alone, and the ceiling with the deductible amount
    // (a failure logged under the class name).
    void ceilingByItemBase(Currency itemBase) {
        zykcjzeSx_ = isLimitedDonation(jzlx_) ? zykcjze_ : cappedDonation(itemBase);
    }
    void donationByItemBase(Currency itemBase, const char* className);
    // YNSE by the tax-formula dictionary for the code: on success SL in per cent and YNSE to two
    // places; else both as the dictionary left them.
    void taxByFormula(const std::string& itemCode);
    // The closing steps: YBTSE, YINGKJSE and KCJJCXMHJ.
    void closeTax();

    std::int32_t kjywrid_ = 0;
    std::string wyid_, nsrid_, gh_, xm_, zzlx_, zzhm_, gj_;
    TDateTime qsrq_{0.0}, zzrq_{0.0};
    std::string sdxm_, sdyf_, kjyf_;
    std::int32_t sjly_ = 0;
    Currency sre_, mssd_, srehs_, sjjze_;
    std::int32_t jzlx_ = 0;
    Currency zykcjze_, zykcjzeSx_, kcjjcxmhj_, ynssde_, sqkcxmhj_, msxmhj_;
    Currency sl_, ynse_, jmse_, yingkjse_, ykjse_, ybtse_;
    std::string bz_;
    Currency qt_, qthj_;
    bool canSelectSl_ = false;
    std::string tag_, errorMsg_, excelContent_;
    Currency reserved_;
    ComPtr<IErrorInfo> errorInfo_;

private:
    std::string nsridText() const { return payee_.through(nsrid_, nsrid_, &INsrItem::GetNSRID); }
    std::string ghText() const { return payee_.through(nsrid_, gh_, &INsrItem::GetGH); }
    std::string xmText() const { return payee_.through(nsrid_, xm_, &INsrItem::GetXM); }
    std::string zzlxText() const { return payee_.through(nsrid_, zzlx_, &INsrItem::GetZZLX); }
    std::string zzhmText() const { return payee_.through(nsrid_, zzhm_, &INsrItem::GetZZHM); }
    std::string gjText() const { return payee_.through(nsrid_, gj_, &INsrItem::GetGJ); }
    void setNsridProp(const std::string& v) { SetNSRID(v); }
    void setGhProp(const std::string& v) { gh_ = v; }
    void setXmProp(const std::string& v) { xm_ = v; }
    void setZzlxProp(const std::string& v) { zzlx_ = v; }
    void setZzhmProp(const std::string& v) { zzhm_ = v; }
    std::string sdxmValue() const { return sdxm_; }
    void setSdxmProp(const std::string& v) { SetSDXM(v); }  // the item may override it
    std::string uniqueIdValue() const { return wyid_; }
    void verifyRules(const std::string& rowId, std::string& prop, std::int32_t& result);

    PayeeLink payee_;

    QWT_PROPERTIES(TQWT_FLSD_TaxItem, TBusinessObject, prop("KJYWRID", &TQWT_FLSD_TaxItem::kjywrid_),
                   prop("WYID", &TQWT_FLSD_TaxItem::wyid_),
                   prop("NSRID", &TQWT_FLSD_TaxItem::nsridText, &TQWT_FLSD_TaxItem::setNsridProp),
                   prop("GH", &TQWT_FLSD_TaxItem::ghText, &TQWT_FLSD_TaxItem::setGhProp),
                   prop("XM", &TQWT_FLSD_TaxItem::xmText, &TQWT_FLSD_TaxItem::setXmProp),
                   prop("ZZLX", &TQWT_FLSD_TaxItem::zzlxText, &TQWT_FLSD_TaxItem::setZzlxProp),
                   prop("ZZHM", &TQWT_FLSD_TaxItem::zzhmText, &TQWT_FLSD_TaxItem::setZzhmProp),
                   readonlyProp("GJ", &TQWT_FLSD_TaxItem::gjText),
                   prop("QSRQ", &TQWT_FLSD_TaxItem::qsrq_, PropKind::Date),
                   prop("ZZRQ", &TQWT_FLSD_TaxItem::zzrq_, PropKind::Date),
                   prop("SDXM", &TQWT_FLSD_TaxItem::sdxmValue, &TQWT_FLSD_TaxItem::setSdxmProp),
                   prop("SDYF", &TQWT_FLSD_TaxItem::sdyf_), prop("KJYF", &TQWT_FLSD_TaxItem::kjyf_),
                   prop("SJLY", &TQWT_FLSD_TaxItem::sjly_), prop("SRE", &TQWT_FLSD_TaxItem::sre_),
                   prop("MSSD", &TQWT_FLSD_TaxItem::mssd_), prop("SREHS", &TQWT_FLSD_TaxItem::srehs_),
                   prop("SJJZE", &TQWT_FLSD_TaxItem::sjjze_), prop("JZLX", &TQWT_FLSD_TaxItem::jzlx_),
                   prop("ZYKCJZE", &TQWT_FLSD_TaxItem::zykcjze_),
                   prop("ZYKCJZE_SX", &TQWT_FLSD_TaxItem::zykcjzeSx_),
                   prop("KCJJCXMHJ", &TQWT_FLSD_TaxItem::kcjjcxmhj_), prop("YNSSDE", &TQWT_FLSD_TaxItem::ynssde_),
                   prop("SQKCXMHJ", &TQWT_FLSD_TaxItem::sqkcxmhj_), prop("MSXMHJ", &TQWT_FLSD_TaxItem::msxmhj_),
                   prop("SL", &TQWT_FLSD_TaxItem::sl_), prop("YNSE", &TQWT_FLSD_TaxItem::ynse_),
                   prop("JMSE", &TQWT_FLSD_TaxItem::jmse_), prop("YINGKJSE", &TQWT_FLSD_TaxItem::yingkjse_),
                   prop("YKJSE", &TQWT_FLSD_TaxItem::ykjse_), prop("YBTSE", &TQWT_FLSD_TaxItem::ybtse_),
                   prop("BZ", &TQWT_FLSD_TaxItem::bz_), prop("QT", &TQWT_FLSD_TaxItem::qt_),
                   prop("QTHJ", &TQWT_FLSD_TaxItem::qthj_), prop("CanSelectSl", &TQWT_FLSD_TaxItem::canSelectSl_),
                   prop("Tag", &TQWT_FLSD_TaxItem::tag_),
                   readonlyProp("UniqueID", &TQWT_FLSD_TaxItem::uniqueIdValue),
                   prop("ErrorMsg", &TQWT_FLSD_TaxItem::errorMsg_),
                   prop("ExcelContent", &TQWT_FLSD_TaxItem::excelContent_))
};

}  // namespace qwt::classinc
