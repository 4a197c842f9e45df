#pragma once
// The non-resident income record every income type derives from: one payee, one income item,
// one income month, one agent, with every amount of its tax calculation. It keeps the payee
// link, the message list (one message per property), the tag, the key, the common checks
// (Verify) and the expense-deduction standard check; each income type overrides CalcTax_HS with
// its calculation and Verify with its rules after the common ones.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/itemmgr/importedcells.h"
#include "kernel/bo/payeelink.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/nonres.h"

namespace qwt::nonres {

class TQWT_FJM_TaxItem : public BusinessObject<IQWT_FJM_TaxItem> {
public:
    // A new record with a fresh unique id WYID from the host's base functions.
    TQWT_FJM_TaxItem();

    // IBusinessObject: the published values, then the source's payee (shared, not copied).
    void CopyFrom(IBusinessObject* source) override;

    // IQWT_FJM_TaxItem
    void GetUniqueKey(std::string& out) override;
    void GetErrorMsg(std::string& out) override { out = errorMsg_; }
    void GetNsr(ComPtr<INsrItem>& out) override { out = payee_.get(nsrid_); }
    void GetGH(std::string& out) override { out = ghText(); }
    void GetXM(std::string& out) override { out = xmText(); }
    void GetZZLX(std::string& out) override { out = zzlxText(); }
    void GetZZHM(std::string& out) override { out = zzhmText(); }
    void GetGJ(std::string& out) override { out = gjText(); }
    void GetNSRID(std::string& out) override { out = nsridText(); }
    void GetTag(std::string& out) override { out = tag_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetKJYF(std::string& out) override { out = kjyf_; }
    TDateTime GetQSRQ() override { return qsrq_; }
    void GetSDXM(std::string& out) override { out = sdxm_; }
    TDateTime GetZZRQ() override { return zzrq_; }
    Currency GetSRE() override { return sre_; }
    Currency GetSREHS() override { return srehs_; }
    std::int32_t GetSJLY() override { return sjly_; }
    Currency GetSL() override { return sl_; }
    Currency GetYBTSE() override { return ybtse_; }
    Currency GetSJJZE() override { return sjjze_; }
    Currency GetYKJSE() override { return ykjse_; }
    Currency GetZYKCDJZE() override { return zykcdjze_; }
    Currency GetZYKCJZE_SX() override { return zykcjzeSx_; }
    Currency GetYNSSDE() override { return ynssde_; }
    Currency GetYNSE() override { return ynse_; }
    Currency GetJMSE() override { return jmse_; }
    NsrLookupFunc GetNsrLoader() override { return payee_.loader(); }
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    bool IsLDSD() override { return true; }
    Currency GetMSSD() override { return mssd_; }
    void GetBZ(std::string& out) override { out = bz_; }
    Currency GetKCJJCXMHJ() override { return kcjjcxmhj_; }
    Currency GetSQKCXMHJ() override { return sqkcxmhj_; }
    std::int32_t GetJZLX() override { return jzlx_; }
    Currency GetMSXMHJ() override { return msxmhj_; }
    Currency GetSSKCS() override { return sskcs_; }
    Currency GetJCFY() override { return jcfy_; }
    Currency GetQT() override { return qt_; }
    Currency GetYINGKJSE() override { return yingkjse_; }
    void GetExcelContent(std::string& out) override { out = excelContent_.text(); }
    void SetYINGKJSE(Currency v) override { yingkjse_ = v; }
    void SetExcelContent(const std::string& v) override { excelContent_.set(v); }
    void SetErrorMsg(const std::string& v) override { errorMsg_ = v; }
    void SetQT(Currency v) override { qt_ = v; }
    void SetJCFY(Currency v) override { jcfy_ = v; }
    void SetSSKCS(Currency v) override { sskcs_ = v; }
    void SetMSXMHJ(Currency v) override { msxmhj_ = v; }
    void SetJZLX(std::int32_t v) override { jzlx_ = v; }
    void SetSQKCXMHJ(Currency v) override { sqkcxmhj_ = v; }
    void SetKCJJCXMHJ(Currency v) override { kcjjcxmhj_ = v; }
    void SetBZ(const std::string& v) override { bz_ = v; }
    void SetNsr(INsrItem* v) override { payee_.set(v); }
    void SetGH(const std::string& v) override { gh_ = v; }
    void SetXM(const std::string& v) override { xm_ = v; }
    void SetZZLX(const std::string& v) override { zzlx_ = v; }
    void SetZZHM(const std::string& v) override { zzhm_ = v; }
    void SetNSRID(const std::string& v) override { nsrid_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetKJYF(const std::string& v) override { kjyf_ = v; }
    void SetSDXM(const std::string& v) override { sdxm_ = v; }
    void SetQSRQ(TDateTime v) override { qsrq_ = v; }
    void SetZZRQ(TDateTime v) override { zzrq_ = v; }
    void SetTag(const std::string& v) override { tag_ = v; }
    void SetSRE(Currency v) override { sre_ = v; }
    void SetSREHS(Currency v) override { srehs_ = v; }
    void SetSJLY(std::int32_t v) override { sjly_ = v; }
    void SetSL(Currency v) override { sl_ = v; }
    void SetYBTSE(Currency v) override { ybtse_ = v; }
    void SetSJJZE(Currency v) override { sjjze_ = v; }
    void SetYKJSE(Currency v) override { ykjse_ = v; }
    void SetZYKCDJZE(Currency v) override { zykcdjze_ = v; }
    void SetZYKCJZE_SX(Currency v) override { zykcjzeSx_ = v; }
    void SetYNSSDE(Currency v) override { ynssde_ = v; }
    void SetYNSE(Currency v) override { ynse_ = v; }
    void SetJMSE(Currency v) override { jmse_ = v; }
    void SetNsrLoader(NsrLookupFunc v) override { payee_.setLoader(v); }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetMSSD(Currency v) override { mssd_ = v; }
    // The common rules, in their order; every income type runs them first.
    std::int32_t Verify(const std::string& rowId) override;
    std::int32_t CalcTax(const std::string& text) override { return CalcTax_HS(text); }
    std::int32_t GetSLList(std::string& list, std::int32_t& code) override;
    void ClearData() override;
    void ClearTag() override { tag_.clear(); }
    void SetTagValue(const std::string& key, const std::string& value) override;
    void GetTagValue(const std::string& key, std::string& out) override;
    std::int32_t HasTagValue(const std::string& key) override;
    void DeleteTagValue(const std::string& key) override;
    std::int32_t GetExtValue() override { return 0; }
    void AddError(const std::string& propName, const std::string& message, const std::string& rowId,
                  bool hint) override;
    void GetFirstError(std::string& out) override;
    void GetWYID(std::string& out) override { out = wyid_; }
    void SetWYID(const std::string& v) override { wyid_ = v; }
    Currency GetXDJM() override { return xdjm_; }
    void SetXDJM(Currency v) override { xdjm_ = v; }

    // The caption of SRE in messages ("收入" here).
    virtual void GetSRECaption(std::string& out) { out = "收入"; }
    // The deduction of expenses against the official standards (items 0107 and 0111 only); adds
    // its message on JCFY. 0 or -1.
    std::int32_t CheckJCFYBZ(const std::string& rowId);
    // Whether the key-value text's "COL_USERCHANGE" names the property (the user typed it).
    bool UserChangeProp(const std::string& tagText, const std::string& propName);
    // Each line of a rate list as "0.00"; a line that is no number raises std::invalid_argument.
    static void FormatSLList(std::string& list);
    // Index of the first message of the property in a message list's text; -1.
    static int IndexOfErrorProp(const std::string& listJson, const std::string& propName);

    // The record was made from row `row` of an import's batch: its ExcelContent is that row's
    // cells, written when asked for.
    void SetImportedRow(std::shared_ptr<const ImportedCells> batch, std::size_t row) {
        excelContent_.setImported(std::move(batch), row);
    }
    // The sheet row (from 0) of the import row the record was made from; -1 for none.
    int ImportedSheetRow() const { return excelContent_.sheetRow(); }

protected:
    // The income type's calculation; 0, or -1 after a failure (logged by the type).
    virtual std::int32_t CalcTax_HS(const std::string& text) {
        (void)text;
        return 0;
    }

    // ---- for the income types ----------------------------------------------------------
    // The row id messages carry: the given one, "-1" when empty.
    static std::string messageRowId(const std::string& rowId) { return rowId.empty() ? "-1" : rowId; }
    // An error message on the property.
    void fail(const char* prop, const std::string& message, const std::string& rowId, std::int32_t& result);
    // Whether SDXM is one of the dictionary's codes.
    bool itemIs(std::initializer_list<void (ISDXMCodeDict::*)(std::string&)> readers) const {
        return IsItemCode(sdxm_, readers);
    }
    // The tax-formula dictionary's answer for an amount of the record's item and month: true with
    // the rate as a fraction, the quick deduction and the tax; false when the dictionary has no
    // formula for it. Raises ServiceError when the dictionary cannot be had.
    bool formulaTax(Currency amount, const char* mode, Currency& rate, Currency& quick, Currency& tax) const;
    // The dictionary's rate of the record's item in its month, in per cent.
    Currency itemRatePercent() const;
    // The payee's record as held (the loader not asked).
    INsrItem* heldPayee() const { return payee_.held(); }

    std::int32_t kjywrid_ = 0;
    std::string gh_, xm_, zzlx_, zzhm_, gj_, nsrid_;
    std::string sdxm_;
    TDateTime qsrq_{0.0}, zzrq_{0.0};
    std::string sdyf_, kjyf_;
    Currency sre_, mssd_, srehs_, sjjze_;
    std::int32_t jzlx_ = 0;
    Currency zykcdjze_, zykcjzeSx_, kcjjcxmhj_, ynssde_, jcfy_, qt_, sqkcxmhj_, msxmhj_;
    Currency sl_, sskcs_, ynse_, jmse_, yingkjse_, ykjse_, ybtse_;
    std::string bz_;
    std::int32_t sjly_ = 0;
    std::string tag_, errorMsg_, wyid_;
    ImportedContent excelContent_;
    Currency xdjm_;

private:
    std::string nsridText() const { return payee_.through(nsrid_, nsrid_, &INsrItem::GetNSRID); }
    std::string ghText() const { return payee_.through(nsrid_, gh_, &INsrItem::GetGH); }
    std::string xmText() const { return payee_.through(nsrid_, xm_, &INsrItem::GetXM); }
    std::string zzlxText() const { return payee_.through(nsrid_, zzlx_, &INsrItem::GetZZLX); }
    std::string zzhmText() const { return payee_.through(nsrid_, zzhm_, &INsrItem::GetZZHM); }
    std::string gjText() const { return payee_.through(nsrid_, gj_, &INsrItem::GetGJ); }
    ComPtr<INsrItem> nsrValue() const { return payee_.get(nsrid_); }
    void setNsrValue(ComPtr<INsrItem> v) { payee_.set(v.get()); }
    void setGhProp(const std::string& v) { gh_ = v; }
    void setXmProp(const std::string& v) { xm_ = v; }
    void setZzlxProp(const std::string& v) { zzlx_ = v; }
    void setZzhmProp(const std::string& v) { zzhm_ = v; }
    void setNsridProp(const std::string& v) { nsrid_ = v; }
    std::string sdxmValue() const { return sdxm_; }
    void setSdxmProp(const std::string& v) { SetSDXM(v); }  // the income type may override it
    std::string excelContentText() const { return excelContent_.text(); }
    void setExcelContentProp(const std::string& v) { excelContent_.set(v); }
    void verifyRules(const std::string& rowId, std::int32_t& result);

    PayeeLink payee_;

    QWT_PROPERTIES(TQWT_FJM_TaxItem, TBusinessObject, prop("KJYWRID", &TQWT_FJM_TaxItem::kjywrid_),
                   prop("Nsr", &TQWT_FJM_TaxItem::nsrValue, &TQWT_FJM_TaxItem::setNsrValue),
                   prop("GH", &TQWT_FJM_TaxItem::ghText, &TQWT_FJM_TaxItem::setGhProp),
                   prop("XM", &TQWT_FJM_TaxItem::xmText, &TQWT_FJM_TaxItem::setXmProp),
                   prop("ZZLX", &TQWT_FJM_TaxItem::zzlxText, &TQWT_FJM_TaxItem::setZzlxProp),
                   prop("ZZHM", &TQWT_FJM_TaxItem::zzhmText, &TQWT_FJM_TaxItem::setZzhmProp),
                   readonlyProp("GJ", &TQWT_FJM_TaxItem::gjText),
                   prop("NSRID", &TQWT_FJM_TaxItem::nsridText, &TQWT_FJM_TaxItem::setNsridProp),
                   prop("SDXM", &TQWT_FJM_TaxItem::sdxmValue, &TQWT_FJM_TaxItem::setSdxmProp),
                   prop("QSRQ", &TQWT_FJM_TaxItem::qsrq_, PropKind::Date),
                   prop("ZZRQ", &TQWT_FJM_TaxItem::zzrq_, PropKind::Date), prop("SDYF", &TQWT_FJM_TaxItem::sdyf_),
                   prop("KJYF", &TQWT_FJM_TaxItem::kjyf_), prop("SRE", &TQWT_FJM_TaxItem::sre_),
                   prop("MSSD", &TQWT_FJM_TaxItem::mssd_), prop("SREHS", &TQWT_FJM_TaxItem::srehs_),
                   prop("SJJZE", &TQWT_FJM_TaxItem::sjjze_), prop("JZLX", &TQWT_FJM_TaxItem::jzlx_),
                   prop("ZYKCDJZE", &TQWT_FJM_TaxItem::zykcdjze_),
                   prop("ZYKCJZE_SX", &TQWT_FJM_TaxItem::zykcjzeSx_),
                   prop("KCJJCXMHJ", &TQWT_FJM_TaxItem::kcjjcxmhj_), prop("YNSSDE", &TQWT_FJM_TaxItem::ynssde_),
                   prop("JCFY", &TQWT_FJM_TaxItem::jcfy_), prop("QT", &TQWT_FJM_TaxItem::qt_),
                   prop("SQKCXMHJ", &TQWT_FJM_TaxItem::sqkcxmhj_), prop("MSXMHJ", &TQWT_FJM_TaxItem::msxmhj_),
                   prop("SL", &TQWT_FJM_TaxItem::sl_), prop("SSKCS", &TQWT_FJM_TaxItem::sskcs_),
                   prop("YNSE", &TQWT_FJM_TaxItem::ynse_), prop("JMSE", &TQWT_FJM_TaxItem::jmse_),
                   prop("YINGKJSE", &TQWT_FJM_TaxItem::yingkjse_), prop("YKJSE", &TQWT_FJM_TaxItem::ykjse_),
                   prop("YBTSE", &TQWT_FJM_TaxItem::ybtse_), prop("BZ", &TQWT_FJM_TaxItem::bz_),
                   prop("SJLY", &TQWT_FJM_TaxItem::sjly_), prop("Tag", &TQWT_FJM_TaxItem::tag_),
                   prop("ExcelContent", &TQWT_FJM_TaxItem::excelContentText, &TQWT_FJM_TaxItem::setExcelContentProp),
                   prop("ErrorMsg", &TQWT_FJM_TaxItem::errorMsg_), prop("WYID", &TQWT_FJM_TaxItem::wyid_),
                   prop("XDJM", &TQWT_FJM_TaxItem::xdjm_))
};

}  // namespace qwt::nonres
