/*
 * Holds the pension data between the platform's download, the stored table and the income records.
 * Setters take values as they come, and a record is judged only when Verify runs. Each field can
 * be reached through a typed accessor and by property name, both ending at the same member. The
 * query condition supplies text filters for the loading query and a deduction state that is
 * compared after the rows have been read.
 */
#pragma once
// The insurance information platform's pension records: a record of one payee and month with
// its check against the income records, their list and the manager's loading filter.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/schedzbxyl.h"
#include "wagetax/core/schedules/zbx_common.h"

namespace qwt::wagetax {

// The monthly cap of one income record's pension deduction: 6 % of its income, at most 1,000.00.
Currency ZbxSyylbxLimit(Currency income);
// The deduction a record with that premium gets from an income record: the premium within the cap.
Currency ZbxSyylbxDeduction(Currency premium, Currency income);

// One record passes through several stages. A download fills the platform's fields, loading adds
// the payee's identifiers and the deduction state, and Verify then uses the document, the amount
// and the account fields.
class TQWT_YKYJ_ZBXSYYLBXItem : public BusinessObject<IQWT_YKYJ_ZBXSYYLBXItem> {
    // The names are bound to the members, not to the setters, so logic added to a setter would not
    // apply to a write by name. A new field needs an entry here as well as its member and
    // accessors.
    QWT_PROPERTIES(TQWT_YKYJ_ZBXSYYLBXItem, TBusinessObject,
        prop("PushtotaxID", &TQWT_YKYJ_ZBXSYYLBXItem::pushtotaxId_),
        prop("NsrID", &TQWT_YKYJ_ZBXSYYLBXItem::nsrId_),
        prop("XM", &TQWT_YKYJ_ZBXSYYLBXItem::xm_),
        prop("GJ", &TQWT_YKYJ_ZBXSYYLBXItem::gj_),
        prop("ZZLX", &TQWT_YKYJ_ZBXSYYLBXItem::zzlx_),
        prop("ZZHM", &TQWT_YKYJ_ZBXSYYLBXItem::zzhm_),
        prop("SYYLZHBH", &TQWT_YKYJ_ZBXSYYLBXItem::syylzhbh_),
        prop("BSJYM", &TQWT_YKYJ_ZBXSYYLBXItem::bsjym_),
        prop("NDBF", &TQWT_YKYJ_ZBXSYYLBXItem::ndbf_),
        prop("YDBF", &TQWT_YKYJ_ZBXSYYLBXItem::ydbf_),
        prop("JFQQ", &TQWT_YKYJ_ZBXSYYLBXItem::jfqq_),
        prop("JFQZ", &TQWT_YKYJ_ZBXSYYLBXItem::jfqz_),
        prop("SBKCYF", &TQWT_YKYJ_ZBXSYYLBXItem::sbkcyf_),
        prop("BQKCJE", &TQWT_YKYJ_ZBXSYYLBXItem::bqkcje_),
        prop("SJXGSJ", &TQWT_YKYJ_ZBXSYYLBXItem::sjxgsj_),
        prop("BDZT", &TQWT_YKYJ_ZBXSYYLBXItem::bdzt_),
        prop("DKZT", &TQWT_YKYJ_ZBXSYYLBXItem::dkzt_),
        readonlyProp("DKZTCaption", &TQWT_YKYJ_ZBXSYYLBXItem::caption),
        prop("YDPJBF", &TQWT_YKYJ_ZBXSYYLBXItem::ydpjbf_),
        prop("GH", &TQWT_YKYJ_ZBXSYYLBXItem::gh_))

public:
    void GetBDZT(std::string& out) override { out = bdzt_; }
    void GetBSJYM(std::string& out) override { out = bsjym_; }
    void GetDKZT(std::string& out) override { out = dkzt_; }
    // Worked out from the code at each call, so it follows SetDKZT at once; this is why the
    // property is read-only.
    void GetDKZTCaption(std::string& out) override { out = caption(); }
    void GetGJ(std::string& out) override { out = gj_; }
    void GetJFQQ(std::string& out) override { out = jfqq_; }
    void GetJFQZ(std::string& out) override { out = jfqz_; }
    Currency GetNDBF() override { return ndbf_; }
    void GetNsrID(std::string& out) override { out = nsrId_; }
    void GetPushtotaxID(std::string& out) override { out = pushtotaxId_; }
    void GetSBKCYF(std::string& out) override { out = sbkcyf_; }
    void GetSJXGSJ(std::string& out) override { out = sjxgsj_; }
    void GetSYYLZHBH(std::string& out) override { out = syylzhbh_; }
    void GetXM(std::string& out) override { out = xm_; }
    Currency GetYDBF() override { return ydbf_; }
    void GetZZHM(std::string& out) override { out = zzhm_; }
    void GetZZLX(std::string& out) override { out = zzlx_; }
    // The amount the record asks to deduct. Verify compares it with the cap but leaves it
    // unchanged: only the income record receives the reduced figure.
    Currency GetBQKCJE() override { return bqkcje_; }
    void SetBQKCJE(Currency v) override { bqkcje_ = v; }
    void SetBDZT(const std::string& v) override { bdzt_ = v; }
    void SetBSJYM(const std::string& v) override { bsjym_ = v; }
    void SetDKZT(const std::string& v) override { dkzt_ = v; }
    void SetGJ(const std::string& v) override { gj_ = v; }
    void SetJFQQ(const std::string& v) override { jfqq_ = v; }
    void SetJFQZ(const std::string& v) override { jfqz_ = v; }
    void SetNDBF(Currency v) override { ndbf_ = v; }
    void SetNsrID(const std::string& v) override { nsrId_ = v; }
    void SetPushtotaxID(const std::string& v) override { pushtotaxId_ = v; }
    void SetSBKCYF(const std::string& v) override { sbkcyf_ = v; }
    void SetSJXGSJ(const std::string& v) override { sjxgsj_ = v; }
    void SetSYYLZHBH(const std::string& v) override { syylzhbh_ = v; }
    void SetXM(const std::string& v) override { xm_ = v; }
    void SetYDBF(Currency v) override { ydbf_ = v; }
    void SetZZHM(const std::string& v) override { zzhm_ = v; }
    void SetZZLX(const std::string& v) override { zzlx_ = v; }
    // Returns 0 when the record may be deducted and -1 when it is refused; a message with 0 is a
    // warning. The income item is read from params under "SDXM". Matching records in taxItems are
    // modified even though the name suggests a pure check.
    std::int32_t Verify(IQWT_YKYJ_TaxItems* taxItems, std::string& fieldName, const std::string& params,
                        std::string& message) override;
    Currency GetYDPJBF() override { return ydpjbf_; }
    void SetYDPJBF(Currency v) override { ydpjbf_ = v; }
    void GetGH(std::string& out) override { out = gh_; }
    void SetGH(const std::string& v) override { gh_ = v; }

private:
    std::string caption() const { return ZbxDKZTCaption(dkzt_); }
    // Covers the account number, the deduction month and the check code, without looking at
    // income. Verify calls it only after an income record has been matched and has accepted the
    // deduction.
    std::int32_t verifyOwnFields(std::string& fieldName, std::string& message) const;

    // zzlx_ and zzhm_ together identify the payee: Verify, the list's look-up and the search for
    // gh_ all use the pair. nsrId_ stays empty in a freshly converted download element and is what
    // the loading query joins on.
    std::string pushtotaxId_, nsrId_, xm_, gj_, zzlx_, zzhm_, syylzhbh_, bsjym_;
    Currency ndbf_, ydbf_;
    // Dates and months are kept as text and not validated by the setters. A downloaded record gets
    // sbkcyf_ as "yyyyMM", for example "202405".
    std::string jfqq_, jfqz_, sbkcyf_;
    // A download sets this to the sum of ydbf_ and ydpjbf_, at most 1,000.00. The limit that
    // depends on income comes later, in Verify.
    Currency bqkcje_;
    // dkzt_ has no column in the insert statement. Loading derives it afresh as "1" or "0" from
    // the deductions found in the income tables, so it can't go stale in storage.
    std::string sjxgsj_, bdzt_, dkzt_;
    Currency ydpjbf_;
    // Not stored either: loading takes it from the payee list and leaves it empty when the
    // document isn't found there.
    std::string gh_;
};

// A typed layer over the general list. The using declarations keep the base overloads visible,
// which the typed methods of the same name would otherwise hide.
class TQWT_YKYJ_ZBXSYYLBXItems : public ComImplements<TItems, IQWT_YKYJ_ZBXSYYLBXItems> {
public:
    using TItems::Add;
    using TItems::GetItem;
    // The qualified call matters: a plain Add(item) would pick this overload again and recurse
    // without end.
    int Add(IQWT_YKYJ_ZBXSYYLBXItem* item) override { return TItems::Add(item); }
    void GetItem(int index, ComPtr<IQWT_YKYJ_ZBXSYYLBXItem>& out) override;
    // Needs type and number together, since a number alone need not be unique across document
    // types. Gives a zero-based index, or -1 when none matches.
    int IndexOfZZLXZZHM(const std::string& zzlx, const std::string& zzhm) override;
};

// An empty field means no restriction, so a fresh condition loads the whole month. Name, account
// and check code match as parts of the stored text, whereas the deduction state must be equal.
class TQWT_YKYJ_ZBXSYYLBXQueryCondition : public BusinessObject<IQWT_YKYJ_ZBXSYYLBXQueryCondition> {
    QWT_PROPERTIES(TQWT_YKYJ_ZBXSYYLBXQueryCondition, TBusinessObject,
        prop("XM", &TQWT_YKYJ_ZBXSYYLBXQueryCondition::xm_),
        prop("SYYLZHBH", &TQWT_YKYJ_ZBXSYYLBXQueryCondition::syylzhbh_),
        prop("BSJYM", &TQWT_YKYJ_ZBXSYYLBXQueryCondition::bsjym_),
        prop("DKZT", &TQWT_YKYJ_ZBXSYYLBXQueryCondition::dkzt_))

public:
    void GetDKZT(std::string& out) override { out = dkzt_; }
    void GetSYYLZHBH(std::string& out) override { out = syylzhbh_; }
    void GetXM(std::string& out) override { out = xm_; }
    void GetBSJYM(std::string& out) override { out = bsjym_; }
    void SetBSJYM(const std::string& v) override { bsjym_ = v; }
    void SetDKZT(const std::string& v) override { dkzt_ = v; }
    void SetSYYLZHBH(const std::string& v) override { syylzhbh_ = v; }
    void SetXM(const std::string& v) override { xm_ = v; }

private:
    std::string xm_, syylzhbh_, bsjym_, dkzt_;
};

}  // namespace qwt::wagetax
