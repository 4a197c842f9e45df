/*
 * Declares the income record that each item's own record builds on, with three small objects that
 * hold deduction amounts and add them up. A record is reached in two ways, through its interface
 * getters and setters and by property name through the tables at the end of each class, and both
 * work on the same fields. Payee details have two sources: the linked payee record, found by id
 * through a lookup function, and the record's own copies, which serve when there is none. Verify
 * and AddError fill one message text, HasError reads it, and a derived record supplies Calc.
 */
#pragma once
// The income-item record base of comprehensive-income withholding and its three deduction
// sub-objects. Each income item derives its record from TQWT_YKYJ_TaxItem and adds its fields,
// checks (run after the common ones, into the same ErrorMsg) and derivations (Calc).
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/payeelink.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/bo/itemmgr/importedcells.h"
#include "wagetax/core/records/sharedtext.h"

namespace qwt::wagetax {

// The total has no setter and no field; it is added up on each read, so it cannot fall behind the
// amounts. With 800, 200, 50 and 1000 it gives 2050.
class TQWT_YKYJ_BQZXKC : public BusinessObject<IQWT_YKYJ_BQZXKC> {
public:
    Currency GetJBYLAOBXF() override { return jbylaobxf_; }
    Currency GetJBYLBXF() override { return jbylbxf_; }
    Currency GetSYBXF() override { return sybxf_; }
    Currency GetZFGJJ() override { return zfgjj_; }
    Currency GetBQZXKCHJ() override { return total(); }
    void SetJBYLAOBXF(Currency v) override { jbylaobxf_ = v; }
    void SetJBYLBXF(Currency v) override { jbylbxf_ = v; }
    void SetSYBXF(Currency v) override { sybxf_ = v; }
    void SetZFGJJ(Currency v) override { zfgjj_ = v; }
    void Clear() override;
    // A further amount has to be added here, in Clear and in the property table, or the total, the
    // clearing and access by name would disagree.
    Currency total() const { return jbylaobxf_ + jbylbxf_ + sybxf_ + zfgjj_; }

private:
    Currency jbylaobxf_, jbylbxf_, sybxf_, zfgjj_;

    // Properties bound to a field are read and written directly, past the setters, so a rule put
    // into a setter would not hold for writes by name.
    QWT_PROPERTIES(TQWT_YKYJ_BQZXKC, TBusinessObject, prop("JBYLAOBXF", &TQWT_YKYJ_BQZXKC::jbylaobxf_),
                   prop("JBYLBXF", &TQWT_YKYJ_BQZXKC::jbylbxf_), prop("SYBXF", &TQWT_YKYJ_BQZXKC::sybxf_),
                   prop("ZFGJJ", &TQWT_YKYJ_BQZXKC::zfgjj_),
                   readonlyProp("BQZXKCHJ", &TQWT_YKYJ_BQZXKC::total))
};

// Works like the object above with six amounts, every one of which counts in the total and is
// emptied by Clear.
class TQWT_YKYJ_BQZXFJKC : public BusinessObject<IQWT_YKYJ_BQZXFJKC> {
public:
    Currency GetZNJYZC() override { return znjyzc_; }
    Currency GetDBYLZC() override { return dbylzc_; }
    Currency GetJXJYZC() override { return jxjyzc_; }
    Currency GetZFDKLXZC() override { return zfdklxzc_; }
    Currency GetZFZJZC() override { return zfzjzc_; }
    Currency GetBQZXFJKCHJ() override { return total(); }
    Currency GetSYLRZC() override { return sylrzc_; }
    void SetZNJYZC(Currency v) override { znjyzc_ = v; }
    void SetDBYLZC(Currency v) override { dbylzc_ = v; }
    void SetJXJYZC(Currency v) override { jxjyzc_ = v; }
    void SetZFDKLXZC(Currency v) override { zfdklxzc_ = v; }
    void SetZFZJZC(Currency v) override { zfzjzc_ = v; }
    void SetSYLRZC(Currency v) override { sylrzc_ = v; }
    void Clear() override;
    // SYLRZC is part of the sum like the other five: 1000 of ZNJYZC and 2000 of SYLRZC give 3000.
    Currency total() const { return znjyzc_ + dbylzc_ + jxjyzc_ + zfdklxzc_ + zfzjzc_ + sylrzc_; }

private:
    Currency znjyzc_, dbylzc_, jxjyzc_, zfdklxzc_, zfzjzc_, sylrzc_;

    // The total is published for reading only, since a value written to it would have no field to
    // go to.
    QWT_PROPERTIES(TQWT_YKYJ_BQZXFJKC, TBusinessObject, prop("ZNJYZC", &TQWT_YKYJ_BQZXFJKC::znjyzc_),
                   prop("DBYLZC", &TQWT_YKYJ_BQZXFJKC::dbylzc_), prop("JXJYZC", &TQWT_YKYJ_BQZXFJKC::jxjyzc_),
                   prop("SYLRZC", &TQWT_YKYJ_BQZXFJKC::sylrzc_),
                   prop("ZFDKLXZC", &TQWT_YKYJ_BQZXFJKC::zfdklxzc_), prop("ZFZJZC", &TQWT_YKYJ_BQZXFJKC::zfzjzc_),
                   readonlyProp("BQZXFJKCHJ", &TQWT_YKYJ_BQZXFJKC::total))
};

// Differs from the other two in holding one amount, JCFY, that counts only on demand, so its total
// is not simply the sum of its amounts.
class TQWT_YKYJ_BQQTKC : public BusinessObject<IQWT_YKYJ_BQQTKC> {
public:
    Currency GetNJ() override { return nj_; }
    Currency GetSYJKBX() override { return syjkbx_; }
    Currency GetSYYLBX() override { return syylbx_; }
    Currency GetQT() override { return qt_; }
    Currency GetJCFY() override { return jcfy_; }
    // Tells whether JCFY is counted in the total; the amount itself can be read and set whatever
    // the flag says.
    bool GetTJJCFY() override { return tjjcfy_; }
    Currency GetBQQTKCHJ() override { return total(); }
    void SetNJ(Currency v) override { nj_ = v; }
    void SetSYJKBX(Currency v) override { syjkbx_ = v; }
    void SetSYYLBX(Currency v) override { syylbx_ = v; }
    void SetQT(Currency v) override { qt_ = v; }
    void SetJCFY(Currency v) override { jcfy_ = v; }
    // Takes effect on the next read of the total, as nothing is stored.
    void SetTJJCFY(bool v) override { tjjcfy_ = v; }
    Currency GetYXKCDSF() override { return yxkcdsf_; }
    Currency GetZYCB() override { return zycb_; }
    void SetYXKCDSF(Currency v) override { yxkcdsf_ = v; }
    void SetZYCB(Currency v) override { zycb_ = v; }
    // JCFY and TJJCFY stay: they belong to the item, not to the entered deductions.
    void Clear() override;
    Currency total() const;

private:
    Currency nj_, syjkbx_, syylbx_, qt_, jcfy_;
    // Off at first, so a JCFY that was set without the flag does not change the total.
    bool tjjcfy_ = false;
    Currency yxkcdsf_, zycb_;

    // JCFY and its flag are published separately from the total, so a reader by name can tell
    // whether BQQTKCHJ contains the amount.
    QWT_PROPERTIES(TQWT_YKYJ_BQQTKC, TBusinessObject, prop("NJ", &TQWT_YKYJ_BQQTKC::nj_),
                   prop("SYJKBX", &TQWT_YKYJ_BQQTKC::syjkbx_), prop("SYYLBX", &TQWT_YKYJ_BQQTKC::syylbx_),
                   prop("QT", &TQWT_YKYJ_BQQTKC::qt_), prop("JCFY", &TQWT_YKYJ_BQQTKC::jcfy_),
                   readonlyProp("BQQTKCHJ", &TQWT_YKYJ_BQQTKC::total), prop("TJJCFY", &TQWT_YKYJ_BQQTKC::tjjcfy_),
                   prop("YXKCDSF", &TQWT_YKYJ_BQQTKC::yxkcdsf_), prop("ZYCB", &TQWT_YKYJ_BQQTKC::zycb_))
};

// The base of every income-item record; abstract (Calc belongs to the item).
class TQWT_YKYJ_TaxItem : public BusinessObject<IQWT_YKYJ_TaxItem> {
public:
    TQWT_YKYJ_TaxItem() = default;

    // IBusinessObject: the published values, then the source's payee record.
    void CopyFrom(IBusinessObject* source) override;

    // Gives the raw text: normally the JSON array AddError builds, but whatever was put in through
    // SetErrorMsg or the ErrorMsg property if nothing was added since.
    void GetErrorMsg(std::string& out) override { out = errorMsg_; }
    std::int32_t GetKJYWRID() override { return kjywrid_; }
    std::int32_t GetGXBZ() override { return gxbz_; }
    // The id serves twice here, as the key for finding the payee and as the value given when there
    // is none.
    void GetNSRID(std::string& out) override { payee_.readThrough(nsrid_, nsrid_, &INsrItem::GetNSRID, out); }
    // Not a plain read: it may run the lookup function to find the payee.
    void GetNsrItem(ComPtr<INsrItem>& out) override { out = payee(); }
    void GetGH(std::string& out) override { payee_.readThrough(nsrid_, gh_, &INsrItem::GetGH, out); }
    void GetXM(std::string& out) override { payee_.readThrough(nsrid_, xm_, &INsrItem::GetXM, out); }
    void GetZZLX(std::string& out) override { payee_.readThrough(nsrid_, zzlx_, &INsrItem::GetZZLX, out); }
    void GetZZHM(std::string& out) override { payee_.readThrough(nsrid_, zzhm_, &INsrItem::GetZZHM, out); }
    void GetGJ(std::string& out) override { payee_.readThrough(nsrid_, gj_, &INsrItem::GetGJ, out); }
    TDateTime GetQSRQ() override { return qsrq_; }
    TDateTime GetZZRQ() override { return zzrq_; }
    void GetSDXM(std::string& out) override { out = sdxm_; }
    void GetSDYF(std::string& out) override { out = sdyf_; }
    void GetKJYF(std::string& out) override { out = kjyf_; }
    std::int32_t GetSJLY() override { return sjly_; }
    Currency GetSRE() override { return sre_; }
    Currency GetMSSD() override { return mssd_; }
    void GetBZ(std::string& out) override { out = bz_; }
    Currency GetJMSE() override { return jmse_; }
    // Zero here and in QTJE below; an item that has such amounts overrides the getter, and the
    // published property follows the override.
    Currency GetKCJJCHJ() override { return Currency(); }
    Currency GetQTJE() override { return Currency(); }

    NsrLookupFunc GetNsrLookup() override { return payee_.loader(); }
    Currency GetYKJSE() override { return ykjse_; }
    void GetKey(std::string& out) override;
    // The key GetKey gives for these values (the agent, payee id, month and item), into out.
    static void KeyOf(std::int32_t agent, std::string_view nsrid, std::string_view sdyf, std::string_view sdxm,
                      std::string& out);
    // Hands out a copy, so changing it does not touch the text shared with other records.
    void GetTag(std::string& out) override { out = tag_.str(); }
    void GetExcelContent(std::string& out) override { out = excelContentText(); }
    Currency GetZYKCDJZE() override { return zykcdjze_; }
    void GetWYID(std::string& out) override { out = wyid_; }

    void SetZYKCDJZE(Currency v) override { zykcdjze_ = v; }
    // Replaces the whole text. A plain sentence is allowed: HasError then counts it as an error,
    // and AddError keeps it as the first entry of its array.
    void SetErrorMsg(const std::string& v) override { errorMsg_ = v; }
    void SetExcelContent(const std::string& v) override { setExcelContentProp(v); }
    void SetMSSD(Currency v) override { mssd_ = v; }
    void SetSRE(Currency v) override { sre_ = v; }
    void SetSJLY(std::int32_t v) override { sjly_ = v; }
    void SetKJYF(const std::string& v) override { kjyf_ = v; }
    void SetSDYF(const std::string& v) override { sdyf_ = v; }
    void SetSDXM(const std::string& v) override { sdxm_ = v; }
    void SetZZRQ(TDateTime v) override { zzrq_ = v; }
    void SetQSRQ(TDateTime v) override { qsrq_ = v; }
    // Settable through the interface only, as the published GJ is read-only.
    void SetGJ(const std::string& v) override { gj_ = v; }
    void SetZZHM(const std::string& v) override { zzhm_ = v; }
    void SetZZLX(const std::string& v) override { zzlx_ = v; }
    // Sets the record's own copy. While a payee is linked, GetXM goes on giving the payee's name:
    // with own text A and payee text B it gives B. The same holds for GH, ZZLX, ZZHM and GJ.
    void SetXM(const std::string& v) override { xm_ = v; }
    void SetGH(const std::string& v) override { gh_ = v; }
    void SetNsrItem(INsrItem* item) override;
    // Can also drop the linked payee, when that one has a different id.
    void SetNSRID(const std::string& v) override;
    void SetGXBZ(std::int32_t v) override { gxbz_ = v; }
    void SetKJYWRID(std::int32_t v) override { kjywrid_ = v; }
    void SetBZ(const std::string& v) override { bz_ = v; }
    void SetJMSE(Currency v) override { jmse_ = v; }
    void SetYKJSE(Currency v) override { ykjse_ = v; }
    void SetNsrLookup(NsrLookupFunc f) override { payee_.setLoader(f); }
    // Shared with the records of the same tag (an import's rows mostly have one).
    void SetTag(const std::string& v) override { tag_.assign(v); }
    void SetWYID(const std::string& v) override { wyid_ = v; }

    void Reset() override;
    // Gives up this record's share only; other records with the same text keep theirs.
    void ClearTag() override { tag_.clear(); }
    void SetTagValue(const std::string& key, const std::string& value) override;
    void GetTagValue(const std::string& key, std::string& out) override;
    bool HasTagValue(const std::string& key) override;
    void DeleteTagValue(const std::string& key) override;
    // Appends to the messages and leaves the earlier ones in place. It does not change the result
    // of a running check, so a derived check has to set its own return value.
    void AddError(const std::string& propName, const std::string& message, const std::string& rowId, bool hint,
                  bool confirm) override;
    // Gives -1 when a check failed, else 0. An override has to run verifyCommon before its own
    // checks, because that call empties the message text.
    std::int32_t Verify(const std::string& rowId) override;
    bool HasError() override;
    // Gives zero both for a zero income and when the rule could not be worked out; the log tells
    // the two apart.
    Currency GetDefaultFY() override;
    // Each item derives its own; published, so that it is also reached by name.
    void Calc(const std::string& params) override = 0;

    // The record was made from row `row` of an import's batch: its ExcelContent is that row's
    // cells, written when asked for.
    void SetImportedRow(std::shared_ptr<const ImportedCells> batch, std::size_t row);
    // The sheet row (from 0) of the import row the record was made from; -1 for none.
    int ImportedSheetRow() const { return excelContent_.sheetRow(); }

protected:
    // The row id messages carry: the given one, "-1" when empty.
    static std::string messageRowId(const std::string& rowId) { return rowId.empty() ? "-1" : rowId; }
    // The common checks into ErrorMsg (emptied first); -1 when one failed, else 0.
    std::int32_t verifyCommon(const std::string& rowId);

private:
    // The held payee record, looked up once through the lookup function.
    ComPtr<INsrItem> payee() const { return payee_.get(nsrid_); }
    Currency defaultFY();  // raises ServiceError when the dictionary or base functions are gone
    // The payee record's value when one is held or found, else the record's own.
    std::string throughPayee(const std::string& own, void (INsrItem::*reader)(std::string&)) const {
        // Returns a new string on each call; the interface getters use readThrough to fill the
        // caller's buffer instead.
        return payee_.through(nsrid_, own, reader);
    }
    std::string nsridText() const { return throughPayee(nsrid_, &INsrItem::GetNSRID); }
    std::string ghText() const { return throughPayee(gh_, &INsrItem::GetGH); }
    std::string xmText() const { return throughPayee(xm_, &INsrItem::GetXM); }
    std::string zzlxText() const { return throughPayee(zzlx_, &INsrItem::GetZZLX); }
    std::string zzhmText() const { return throughPayee(zzhm_, &INsrItem::GetZZHM); }
    std::string gjText() const { return throughPayee(gj_, &INsrItem::GetGJ); }
    std::string nsridValue() const { return nsridText(); }
    // Property readers are const while the interface getter is not, hence the cast. The call is
    // virtual and so reaches the item's override, which must not change the record, as reading a
    // property by name would then alter it.
    Currency kcjjchjValue() const { return const_cast<TQWT_YKYJ_TaxItem*>(this)->GetKCJJCHJ(); }
    Currency qtjeValue() const { return const_cast<TQWT_YKYJ_TaxItem*>(this)->GetQTJE(); }
    // Writes the record's own copy, although the matching reader prefers the payee's value; a
    // write by name may therefore not show when read back.
    void setGhProp(const std::string& v) { gh_ = v; }
    void setXmProp(const std::string& v) { xm_ = v; }
    void setZzlxProp(const std::string& v) { zzlx_ = v; }
    void setZzhmProp(const std::string& v) { zzhm_ = v; }
    // Goes through SetNSRID rather than to the field, so that an id written by name also lets go
    // of a payee with another id.
    void setNsridProp(const std::string& v) { SetNSRID(v); }
    std::string tagText() const { return tag_.str(); }
    // Uses assign, so tags written by name are shared between records just like those set through
    // the interface.
    void setTagProp(const std::string& v) { tag_.assign(v); }
    std::string excelContentText() const;
    void setExcelContentProp(const std::string& v);

    // Empty means no messages; otherwise a JSON array or a plain text, and readers have to cope
    // with both.
    std::string errorMsg_;
    std::int32_t kjywrid_ = 0;
    std::int32_t gxbz_ = 0;
    // The record's own id, used to find the payee and given when there is none.
    std::string nsrid_;
    PayeeLink payee_;  // the payee's record of the staff register, or none
    // The record's own payee details, which getters give only without a linked payee.
    std::string gh_, xm_, zzlx_, zzhm_, gj_;
    // Both start at zero, so a record without dates passes the check that the start is not after
    // the end.
    TDateTime qsrq_{0.0}, zzrq_{0.0};
    std::string sdxm_, sdyf_, kjyf_;
    std::int32_t sjly_ = 0;
    Currency sre_, mssd_, jmse_, ykjse_;
    std::string bz_;
    // Copying the member shares the text rather than duplicating it; that is sound because a
    // change makes a new text and leaves the shared one alone.
    SharedText tag_;
    ImportedContent excelContent_;
    Currency zykcdjze_;
    std::string wyid_;

    // Payee details are read through the payee and written to the own fields, so they need a
    // reader and a writer instead of a bare field. KCJJCHJ and QTJE are derived and read-only.
    // Calc is bound as a virtual method, so a call by name runs the item's own version. A new
    // field left out of this table is not reachable by name.
    QWT_PROPERTIES(TQWT_YKYJ_TaxItem, TBusinessObject, prop("KJYWRID", &TQWT_YKYJ_TaxItem::kjywrid_),
                   prop("GXBZ", &TQWT_YKYJ_TaxItem::gxbz_),
                   prop("NSRID", &TQWT_YKYJ_TaxItem::nsridValue, &TQWT_YKYJ_TaxItem::setNsridProp),
                   prop("GH", &TQWT_YKYJ_TaxItem::ghText, &TQWT_YKYJ_TaxItem::setGhProp),
                   prop("XM", &TQWT_YKYJ_TaxItem::xmText, &TQWT_YKYJ_TaxItem::setXmProp),
                   prop("ZZLX", &TQWT_YKYJ_TaxItem::zzlxText, &TQWT_YKYJ_TaxItem::setZzlxProp),
                   prop("ZZHM", &TQWT_YKYJ_TaxItem::zzhmText, &TQWT_YKYJ_TaxItem::setZzhmProp),
                   readonlyProp("GJ", &TQWT_YKYJ_TaxItem::gjText),
                   prop("QSRQ", &TQWT_YKYJ_TaxItem::qsrq_, PropKind::Date),
                   prop("ZZRQ", &TQWT_YKYJ_TaxItem::zzrq_, PropKind::Date), prop("SDXM", &TQWT_YKYJ_TaxItem::sdxm_),
                   prop("SDYF", &TQWT_YKYJ_TaxItem::sdyf_), prop("KJYF", &TQWT_YKYJ_TaxItem::kjyf_),
                   prop("SJLY", &TQWT_YKYJ_TaxItem::sjly_), prop("SRE", &TQWT_YKYJ_TaxItem::sre_),
                   prop("MSSD", &TQWT_YKYJ_TaxItem::mssd_),
                   readonlyProp("KCJJCHJ", &TQWT_YKYJ_TaxItem::kcjjchjValue),
                   readonlyProp("QTJE", &TQWT_YKYJ_TaxItem::qtjeValue), prop("JMSE", &TQWT_YKYJ_TaxItem::jmse_),
                   prop("ZYKCDJZE", &TQWT_YKYJ_TaxItem::zykcdjze_), prop("YKJSE", &TQWT_YKYJ_TaxItem::ykjse_),
                   prop("BZ", &TQWT_YKYJ_TaxItem::bz_), prop("Tag", &TQWT_YKYJ_TaxItem::tagText, &TQWT_YKYJ_TaxItem::setTagProp),
                   prop("ErrorMsg", &TQWT_YKYJ_TaxItem::errorMsg_),
                   prop("ExcelContent", &TQWT_YKYJ_TaxItem::excelContentText, &TQWT_YKYJ_TaxItem::setExcelContentProp), prop("WYID", &TQWT_YKYJ_TaxItem::wyid_),
                   publishedMethod("Calc", &TQWT_YKYJ_TaxItem::Calc))
};

}  // namespace qwt::wagetax
